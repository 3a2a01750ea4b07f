/*
 * Covers the operations that put one picture over another: cutaway, pin and zoomThrough, and then
 * what the batch reducer does to them when the clips below change. The Layers fixture sets up two
 * story clips on V1 and a second angle in sync with them, and the tests add what else they need.
 * Measurements such as screen corners are passed in under resolved, in cut seconds, and are
 * checked after conversion to each clip's source seconds. The last test sends several operations
 * through EditReducer, which returns its own project and adds warnings that single operations
 * don't give.
 */
#include "EditFixture.hpp"

#include "core/edit/EditBatch.hpp"
#include "core/edit/EditReducer.hpp"

#include <fmt/format.h>

namespace korvessan::edittest::layersopstest {

namespace {

// Hall plays the take's 0–4 at 0, Kitchen its 2–6 at 4. A wide angle with
// picture and sound shares the take's clock: take time t is wide time t + 5.
struct Layers : EditFixture {
  Layers() {
    work.project.assets.push_back(makeAsset("wide", "Wide", 30, true, true));
    place("a", 0, 0, 4).title = "Hall";
    place("b", 4, 2, 4).title = "Kitchen";
    work.context = EditContext{};
    SyncGroup g;
    g.id = "group-1";
    g.soundAssetID = "take";
    // The offsets put both recordings on one clock: take time t is at t + 5 and wide time is
    // unchanged. Take 1 s is therefore wide 6 s, which the cutaway tests count on.
    g.takes = {SyncedTake{"take", 5, 0}, SyncedTake{"wide", 0, 0}};
    work.context->dailies.syncGroups = std::vector<SyncGroup>{g};
  }
  const Clip& last() const { return work.clips().back(); }
  // For operations put together in code, where a resolved part is attached to a JSON value before
  // it is read.
  Outcome perform(JSONValue op) { return work.perform(EditOperation::read(op)); }
};

using Cutaway = Layers;
using Pin = Layers;
using ZoomThrough = Layers;

using Keys = std::map<std::string, std::vector<Keyframe>>;

// --- Cutaway ---------------------------------------------------------------------

TEST_F(Cutaway, WithoutASourceRangeItPlaysTheMomentInSyncAndIsMuted) {
  // Hall starts at 0 in both the cut and its take, so 1 s in the cut is take 1 s and wide 6 s. The
  // two seconds asked for give 6 to 8. The start is snapped to a whole frame first, from 1.01 to
  // 1.
  Outcome out = run(R"({"op":"cutaway","assetID":"wide","seconds":2,"at":1.01})");
  const Clip& c = last();
  EXPECT_EQ(out.clipIDs, std::vector<std::string>{c.id});
  EXPECT_EQ(c.trackName(), "V2");
  EXPECT_EQ(c.start, sec(1));
  EXPECT_EQ(c.sourceRange, MediaRange::fromSeconds(6, 8));  // take 1 s is wide 6 s
  EXPECT_EQ(c.synced, true);
  EXPECT_EQ(c.assetID, "wide");
  EXPECT_EQ(c.speed, 1);
  ASSERT_EQ(c.audioOverrides.size(), 1u);
  // The sound of the shot below goes on under a cutaway, so the angle's own sound is silenced.
  // Without this, the same moment would be heard from both recordings.
  EXPECT_TRUE(c.audioOverrides.at("2").muted);
  EXPECT_EQ(out.summary, "Cut away to Wide at 00:01:00");
  EXPECT_EQ(out.changes, (std::vector<LocalChange>{{{1, 3}, SecondsSpan{1, 3}, {"V2"}}}));
  // No splices, because the cutaway lies on top and nothing on V1 is cut or moved.
  EXPECT_TRUE(out.splices.empty());

  // The next one over the same stretch goes a layer up.
  run(R"({"op":"cutaway","assetID":"wide","seconds":1,"at":2})");
  // This one needs 2 to 3, which the first cutaway occupies on V2.
  EXPECT_EQ(last().trackName(), "V3");
}

TEST_F(Cutaway, ASourceRangeIsPlayedAsItIsAndCoverCentresItOnTheCut) {
  Outcome out = run(R"({"op":"cutaway","assetID":"mute","sourceRange":{"start":1,"end":3},"cover":"a|b","at":9})");
  // The cut between Hall and Kitchen is at 4 and the cutaway is 2 s long, so centring it gives a
  // start of 3.
  EXPECT_EQ(last().start, sec(3));  // cover wins over at
  EXPECT_EQ(last().sourceRange, MediaRange::fromSeconds(1, 3));
  // A source range chosen by the caller is not tied to the take, so the clip isn't marked as
  // synced and won't follow a later slip.
  EXPECT_FALSE(last().synced);
  EXPECT_TRUE(last().audioOverrides.empty());  // the mute take has no sound to silence
  EXPECT_EQ(out.summary, "Cut away to Mute take at 00:03:00, over the jump cut");

  // A clip id covers that clip's head; "range" stands in for sourceRange.
  // Half of 1 s before 4 s is 87.5 frames, and halves round away from zero.
  run(R"({"op":"cutaway","assetID":"mute","range":{"start":0,"end":1},"cover":"b"})");
  EXPECT_EQ(last().start, sec(3.52));
  // Centred on the first clip it would start before 0: it starts at 0 and keeps its length.
  run(R"({"op":"cutaway","assetID":"mute","sourceRange":{"start":0,"end":3},"cover":"a"})");
  EXPECT_EQ(last().start, MediaTime::zero);
  EXPECT_EQ(last().duration(), sec(3));
}

// The lookup of the moment in sync fails in two ways: mute is in no sync group with the take, and
// at 9 s there is no story clip, since Kitchen ends at 8. Both need a cutaway without sourceRange;
// with one, no sync is looked for.
TEST_F(Cutaway, Refusals) {
  const std::string noLength =
      "Without sourceRange, seconds says how long the cutaway runs; it plays the same moment from a take in sync "
      "with V1.";
  struct Case {
    const char* op;
    std::string code;
    std::string message;
  } cases[] = {
      {R"({"op":"cutaway","assetID":"wide","at":1})", "bad_argument", noLength},
      {R"({"op":"cutaway","assetID":"wide","seconds":0,"at":1})", "bad_argument", noLength},
      {R"({"op":"cutaway","assetID":"wide","seconds":-2,"at":1})", "bad_argument", noLength},
      {R"({"op":"cutaway","assetID":"sound","seconds":2,"at":1})", "bad_argument",
       "Room tone has no picture to cut away to."},
      {R"({"op":"cutaway","seconds":2,"at":1})", "bad_argument", "assetID is required."},
      {R"({"op":"cutaway","assetID":"gone","seconds":2,"at":1})", "missing_media",
       "There's no footage or made clip gone in this film."},
      {R"({"op":"cutaway","assetID":"wide","seconds":2})", "bad_argument",
       "at, or cover with an edit point, says where the cutaway goes."},
      {R"({"op":"cutaway","assetID":"wide","seconds":2,"cover":"zz"})", "bad_argument",
       "There's no clip zz in this cut. Read korvessan_timeline for ids."},
      {R"({"op":"cutaway","assetID":"mute","seconds":2,"at":1})", "not_in_sync",
       "Mute take isn't in sync with Hall. Give sourceRange, or see korvessan_dailies \u203a syncGroups."},
      {R"({"op":"cutaway","assetID":"wide","seconds":2,"at":9})", "bad_argument",
       "There's no story clip on V1 at 00:09:00 to line Wide up with."},
  };
  // Compared after the whole table, so a refusal that had already placed a clip or changed a track
  // would show.
  const Sequence before = work.sequence();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, c.code, c.message);
  }
  EXPECT_EQ(work.sequence(), before);
}

// --- Pin ----------------------------------------------------------------------------

TEST_F(Pin, FixedCornersBecomeTheEffectsParameters) {
  place("phone", 1, 0, 2, 1, ClipKind::video, "mute").title = "Phone";
  // The corners go clockwise from top left, and the list order decides the names: the third point
  // becomes br and the fourth bl. The values −1 and 2 are the ends of the allowed range, so a
  // corner can lie outside the frame.
  Outcome out = run(R"({"op":"pin","clipID":"phone","corners":[[-1,0.1],[2,0.1],[0.9,0.8],[0.1,0.8]]})");
  const Clip& c = clip("phone");
  ASSERT_TRUE(c.effects);
  ASSERT_EQ(c.effects->size(), 1u);
  // A copy on purpose. The second pin rewrites the effect in place, and its id is compared with
  // this one to show that no second pin was added.
  const ClipEffect e = c.effects->front();
  EXPECT_EQ(e.name, "pin");
  EXPECT_EQ(e.params, (std::map<std::string, JSONValue>{{"tl.x", -1},
                                                        {"tl.y", 0.1},
                                                        {"tr.x", 2},
                                                        {"tr.y", 0.1},
                                                        {"br.x", 0.9},
                                                        {"br.y", 0.8},
                                                        {"bl.x", 0.1},
                                                        {"bl.y", 0.8}}));
  EXPECT_FALSE(e.keys);
  EXPECT_EQ(out.effectID, e.id);
  EXPECT_EQ(out.summary, "Pinned Phone into the shot under it");
  EXPECT_EQ(out.changes, (std::vector<LocalChange>{{{1, 3}, SecondsSpan{1, 3}, {"V2"}}}));

  // Measured paths replace the corners on the same effect, in the clip's source seconds.
  JSONValue op = json::parse(R"({"op":"pin","clipID":"phone","corners":[[0,0],[1,0],[1,1],[0,1]],"follow":"screen"})");
  // Corners are given here as well, but the measured paths win, so params must end up empty and
  // keys filled.
  op["resolved"] =
      json::parse(R"({"keys":{"tl.x":[{"t":1.5,"v":0.2}]},"warnings":["The screen leaves the frame at 00:02:10."]})");
  out = perform(op);
  const ClipEffect& followed = clip("phone").effects->front();
  EXPECT_EQ(followed.id, e.id);
  EXPECT_TRUE(followed.params.empty());
  ASSERT_TRUE(followed.keys);
  // The clip starts at 1 in the cut and at 0 in its source, so the key at 1.5 is stored at 0.5.
  EXPECT_DOUBLE_EQ(followed.keys->at("tl.x").at(0).t, 0.5);
  EXPECT_EQ(out.summary, "Pinned Phone into the shot under it, following it");
  EXPECT_TRUE(out.warnings.empty());  // the measured warnings are the reducer's to add
}

TEST_F(Pin, Refusals) {
  place("phone", 1, 0, 2, 1, ClipKind::video, "mute");
  // A title with no asset behind it. It gets the same refusal as Hall on V1, so being above V1 is
  // not enough for a pin.
  work.clips().push_back(
      Clip("card", std::nullopt, "Card", ClipKind::title, 1, sec(5), MediaRange::fromSeconds(0, 2), 1));
  const std::string v2 = "pin puts a clip on V2 or above into the shot under it.";
  const std::string corners =
      "corners is four [x, y] points, fractions of the frame from its top left: top left, top right, bottom right, "
      "bottom left.";
  const std::string measured =
      "Without corners, pin finds and follows the screen with Korvessan's tools; send it through korvessan_edit.";
  // Following the screen always needs measured keys: follow with good corners but no resolved part
  // is still sent back. Measured keys are not taken on trust either, and a corner at 3 is refused
  // against the same −1 to 2 range as fixed corners.
  struct Case {
    const char* op;
    std::string message;
  } cases[] = {
      {R"({"op":"pin","clipID":"a","corners":[[0,0],[1,0],[1,1],[0,1]]})", v2},
      {R"({"op":"pin","clipID":"card","corners":[[0,0],[1,0],[1,1],[0,1]]})", v2},
      {R"({"op":"pin","clipID":"phone","follow":"camera"})", "follow is screen."},
      {R"({"op":"pin","clipID":"phone","corners":[[0,0],[1,0],[1,1]]})", corners},
      {R"({"op":"pin","clipID":"phone","corners":[[0,0],[1,0],[1,1],[0,1],[0,0]]})", corners},
      {R"({"op":"pin","clipID":"phone","corners":[[0,0,0],[1,0],[1,1],[0,1]]})", corners},
      {R"({"op":"pin","clipID":"phone","corners":[[0,0],[2.5,0],[1,1],[0,1]]})", corners},
      {R"({"op":"pin","clipID":"phone","corners":[[0,-1.5],[1,0],[1,1],[0,1]]})", corners},
      {R"({"op":"pin","clipID":"phone"})", measured},
      {R"({"op":"pin","clipID":"phone","follow":"screen"})", measured},
      {R"({"op":"pin","clipID":"phone","corners":[[0,0],[1,0],[1,1],[0,1]],"follow":"screen"})", measured},
      {R"({"op":"pin","clipID":"phone","resolved":{"keys":{"tl.x":[{"t":1,"v":3}]}}})",
       "Keys for tl.x are -1\u20132, at times in cut seconds."},
      {R"({"op":"pin","corners":[[0,0],[1,0],[1,1],[0,1]]})", "clipID is required."},
  };
  const Sequence before = work.sequence();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, "bad_argument", c.message);
  }
  EXPECT_EQ(work.sequence(), before);
}

// --- Zoom through ------------------------------------------------------------------------

JSONValue pushKeys() {
  // Builds the eleven paths a push needs: scale, x and y for the shot being pushed into, and eight
  // corner values for the screen in it. They run from 3 to 4 in cut seconds, the last second of
  // Hall.
  JSONValue keys = JSONValue::object();
  auto path = [](double from, double to) {
    // The doubled braces are how fmt writes a literal brace; the single pairs are filled with from
    // and to.
    return json::parse(fmt::format(R"([{{"t":3,"v":{}}},{{"t":4,"v":{}}}])", from, to));
  };
  keys["scale"] = path(1, 4);
  keys["x"] = path(0, 0.1);
  keys["y"] = path(0, -0.1);
  for (const char* corner : {"tl", "tr", "br", "bl"}) {
    keys[std::string(corner) + ".x"] = path(0.4, 0);
    keys[std::string(corner) + ".y"] = path(0.4, 0);
  }
  return keys;
}

TEST_F(ZoomThrough, PushesIntoTheScreenAndHoldsTheNextShotsFirstFrameInIt) {
  // A reference into the clip list, used up before the operation runs, because placing the still
  // adds a clip and can move the others.
  Clip& kitchen = work.clips()[work.clipIndex("b", "clipID")];
  kitchen.grade.exposure = 0.5;
  // The transform mixes something the still must keep, the crop, with something it must drop, the
  // scale. The screen's corners already decide how large the still appears, so the scale would be
  // applied on top of them.
  kitchen.effects =
      std::vector<ClipEffect>{ClipEffect("fx-crop", "transform", {{"crop", JSONValue{{"l", 0.1}}}, {"scale", 1.2}})};
  JSONValue op = json::parse(R"({"op":"zoomThrough","editPoint":"a|b"})");
  op["resolved"] = JSONValue{{"keys", pushKeys()}};
  Outcome out = perform(op);

  const Clip& hall = clip("a");
  ASSERT_TRUE(hall.effects);
  const ClipEffect& push = hall.effects->front();
  EXPECT_EQ(push.name, "transform");
  EXPECT_TRUE(push.params.empty());
  ASSERT_TRUE(push.keys);
  // The paths are shared out: three go on Hall as a transform, and the eight for the corners go on
  // the still as a pin. A corner path left on the transform would be a key it doesn't have.
  EXPECT_EQ(push.keys->size(), 3u);  // scale, x and y only
  EXPECT_DOUBLE_EQ(push.keys->at("scale").back().v, 4);

  const Clip& still = last();
  EXPECT_EQ(out.clipIDs, std::vector<std::string>{still.id});
  EXPECT_EQ(still.assetID, "take");
  EXPECT_EQ(still.trackName(), "V2");
  EXPECT_EQ(still.start, sec(3));
  // The still's second on screen comes from hold, while its source range is a single frame, 0.04 s
  // from Kitchen's in point at 2. The duration therefore can't be worked out from the source range
  // here.
  EXPECT_EQ(still.hold, sec(1));
  EXPECT_EQ(still.duration(), sec(1));
  EXPECT_EQ(still.sourceRange, MediaRange(sec(2), sec(0.04)));  // one frame of the next shot's head
  EXPECT_EQ(still.grade.exposure, 0.5);
  EXPECT_EQ(still.framing, Framing());
  EXPECT_TRUE(still.audioOverrides.at("2").muted);
  ASSERT_TRUE(still.effects);
  ASSERT_EQ(still.effects->size(), 2u);
  EXPECT_EQ((*still.effects)[0].name, "transform");
  EXPECT_EQ((*still.effects)[0].params, (std::map<std::string, JSONValue>{{"crop", JSONValue{{"l", 0.1}}}}));
  const ClipEffect& screen = (*still.effects)[1];
  EXPECT_EQ(screen.name, "pin");
  ASSERT_TRUE(screen.keys);
  EXPECT_EQ(screen.keys->size(), 8u);
  // The still starts at 3 in the cut and at 2 in its source, so the first key, at 3, is stored at
  // 2.
  EXPECT_DOUBLE_EQ(screen.keys->at("tl.x").front().t, 2);  // the still's source seconds

  EXPECT_EQ(out.summary, "Pushed into the screen in Hall and through to Kitchen over 1.0 s");
  // One change names both tracks, as the push on V1 and the still on V2 cover the same second.
  EXPECT_EQ(out.changes, (std::vector<LocalChange>{{{3, 4}, SecondsSpan{3, 4}, {"V1", "V2"}}}));
  EXPECT_TRUE(out.splices.empty());
  // Effects are made on two clips, so no single effect id is given back.
  EXPECT_FALSE(out.effectID);
}

TEST_F(ZoomThrough, PushLengthsAndRefusals) {
  place("c", 8, 0, 6).title = "Porch";
  place("d", 14, 0, 2);
  place("up1", 20, 0, 1, 1);
  place("up2", 21, 0, 1, 1);
  // Leaves seconds out of the operation when none is given, so that the default length can be
  // tried too. The keys are the same whatever the edit point, since these cases check lengths and
  // refusals and not the stored times.
  auto zoom = [&](const std::string& point, std::optional<double> seconds, JSONValue keys = pushKeys()) {
    JSONValue op{{"op", "zoomThrough"}, {"editPoint", point}};
    if (seconds) op["seconds"] = *seconds;
    op["resolved"] = JSONValue{{"keys", keys}};
    return perform(op);
  };
  const std::string porch = "seconds is how long the push takes, 0.2\u20135, and no longer than Porch.";
  const std::string hall = "seconds is how long the push takes, 0.2\u20135, and no longer than Hall.";
  // One corner path of the eight is enough to refuse the whole set. A pin with a missing corner
  // value could not follow the screen.
  JSONValue noCorners = pushKeys();
  noCorners.erase("tl.x");
  const std::string measured =
      "zoomThrough finds the screen and works out the push with Korvessan's tools; send it through korvessan_edit.";
  const Sequence before = work.sequence();
  expectRefusal([&] { zoom("b|c", 0.1); }, "bad_argument",
                "seconds is how long the push takes, 0.2\u20135, and no longer than Kitchen.");
  // Porch is 6 s long, so 5.01 fails on the fixed limit of 5 alone. Hall is 4 s, so 4.5 is within
  // the fixed limits and fails on the length of the shot.
  expectRefusal([&] { zoom("c|d", 5.01); }, "bad_argument", porch);
  expectRefusal([&] { zoom("a|b", 4.5); }, "bad_argument", hall);
  expectRefusal([&] { zoom("|b", 1); }, "bad_argument", "Name both clips at the edit point.");
  // The two clips do meet at a cut, at 21, but on V2.
  expectRefusal([&] { zoom("up1|up2", 1); }, "bad_argument", "zoomThrough works at a cut on V1.");
  expectRefusal([&] { zoom("a|b", 1, noCorners); }, "bad_argument", measured);
  expectRefusal([&] { zoom("a|b", 1, JSONValue::object()); }, "bad_argument", measured);
  expectRefusal([&] { perform(JSONValue{{"op", "zoomThrough"}, {"editPoint", "a|b"}}); }, "bad_argument", measured);
  EXPECT_EQ(work.sequence(), before);

  // The ends of the range pass when the shot is long enough; the push lands on whole frames.
  Outcome five = zoom("c|d", 5);
  EXPECT_EQ(five.summary, "Pushed into the screen in Porch and through to take over 5.0 s");
  EXPECT_EQ(last().hold, sec(5));
  Outcome short_ = zoom("a|b", 0.2);
  // Hall ends at 4 and the push takes 0.2 s, five frames, so the still starts at 3.8.
  EXPECT_EQ(last().start, sec(3.8));
  EXPECT_EQ(short_.summary, "Pushed into the screen in Hall and through to Kitchen over 0.2 s");

  // Hall now carries the push's transform; a second push is refused.
  expectRefusal([&] { zoom("a|b", 1); }, "bad_argument",
                "Hall already has a transform. Take it off with removeEffect, then zoom through.");
}

// --- In a batch ------------------------------------------------------------------------

TEST_F(Layers, TheReducerKeepsCutawaysInSyncAndTakesOutTransitionsThatLostASide) {
  work.project.assets[3].duration = sec(5);  // the film's validation wants every asset to last
  EditBatch batch;
  batch.baseEditRevision = work.project.editRevision;
  batch.idempotencyKey = "k";
  batch.summary = "cutaway, slip, dissolve, lift";
  // The order matters. The cutaway has to be there before the slip for it to follow, and the
  // dissolve has to be made while Hall is still there, so that lifting Hall takes away its side of
  // it.
  for (const char* op :
       {R"({"op":"cutaway","assetID":"wide","seconds":2,"at":1})", R"({"op":"slip","clipID":"a","frames":25})",
        R"({"op":"transition","editPoint":"a|b","type":"dissolve","frames":10})", R"({"op":"remove","clipID":"a"})"})
    batch.operations.push_back(EditOperation::read(json::parse(op)));
  EditRun ran = EditReducer::run(batch, work.project, work.context);
  const EditResult& result = ran.result;
  ASSERT_EQ(result.operations.size(), 4u);

  const Clip* cutaway = nullptr;
  const Clip* kitchen = nullptr;
  // The result is read from the project the run returns. The cutaway's id is made during the run,
  // so it is found by its asset, while Kitchen keeps the id it was placed with.
  for (const Clip& c : ran.project.sequences[0].clips) {
    if (c.assetID == std::optional<std::string>("wide")) cutaway = &c;
    if (c.id == "b") kitchen = &c;
  }
  ASSERT_TRUE(cutaway && kitchen);
  // Hall slipped a second later in its take, so the angle in sync with it did too.
  EXPECT_EQ(cutaway->sourceRange, MediaRange::fromSeconds(7, 9));
  // One change for Hall and one for the cutaway that followed it. The slip of 25 frames is 1 s,
  // which moves the angle from 6–8 to 7–9.
  EXPECT_EQ(result.operations[1].changes.size(), 2u);
  // With Hall lifted the dissolve has nothing to come from, and the cutaway nothing to follow.
  EXPECT_FALSE(kitchen->transition);
  // The cutaway stays where it was with the range it last had. Clearing the mark stops later edits
  // from trying to line it up with a clip that is gone.
  EXPECT_FALSE(cutaway->synced);
  ASSERT_TRUE(result.operations[3].warnings);
  // The warnings belong to the fourth operation, the one that broke the two links, and their order
  // is part of the check.
  EXPECT_EQ(*result.operations[3].warnings,
            (std::vector<std::string>{
                "The dissolve into Kitchen no longer had picture on both sides, so it's a straight cut now.",
                "Wide at 00:01:00 isn't over a take it's in sync with; it plays what it did and isn't kept in sync "
                "any more. Cut away again without sourceRange to line it up."}));
}

}  // namespace

}  // namespace korvessan::edittest::layersopstest
