/*
 * Places rendered graphics, made clips, captions and credits into a cut and checks which asset,
 * track and length each one gets. The tests first put assets into the project, because the
 * operations look them up by graphic name, made id or asset id. Graphics look for a free layer,
 * made clips must fit on the track they name, and captions and credits first take out the earlier
 * clips of their family. The refusal tables also check that the cut is left untouched.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::graphicsopstest {

namespace {

struct GraphicsOps : EditFixture {
  // The returned reference points into the project's asset vector, so it holds only until the next
  // asset is added. Callers use it at once, as in setting isImage on the card.
  MediaAsset& rendered(std::string id, std::string graphic, double seconds, bool sound = false) {
    MediaAsset a = makeAsset(id, id + ".mov", seconds, true, sound);
    a.graphic = std::move(graphic);
    work.project.assets.push_back(std::move(a));
    return work.project.assets.back();
  }

  // New clips are appended, so the back of the list is the one placed most recently, not the one
  // latest in the cut.
  const Clip& last() const { return work.clips().back(); }
};

using PlaceGraphic = GraphicsOps;
using PlaceMade = GraphicsOps;
using CaptionsAndCredits = GraphicsOps;

TEST_F(PlaceGraphic, LatestRenderingOnTheFirstFreeLayer) {
  rendered("g1", "lower-third", 3);
  rendered("g2", "lower-third", 3, true);
  place("a", 0, 0, 10);
  // Both renderings carry the same graphic name and the later one in the asset list, g2, wins. The
  // start 1.01 is 25.25 frames at 25 a second and snaps to frame 25, which is 1 s. With no seconds
  // given, the graphic runs for its full 3 s.
  Outcome out = run(R"({"op":"placeGraphic","graphic":"lower-third","at":1.01})");
  EXPECT_EQ(out.summary, "Placed the graphic \u201clower-third\u201d at 00:01:00\u201300:04:00");
  EXPECT_EQ(out.changes[0], (LocalChange{{1, 4}, SecondsSpan{1, 4}, {"V2"}}));
  ASSERT_EQ(out.clipIDs, std::vector<std::string>{last().id});
  EXPECT_EQ(last().assetID, "g2");
  EXPECT_EQ(last().name, "lower-third");
  EXPECT_EQ(last().aboveLook, true);
  EXPECT_EQ(last().sourceRange, MediaRange(MediaTime::zero, sec(3)));
  EXPECT_TRUE(last().audioOverrides.at("2").muted);

  // Half a frame past the rendering is let through and held to it; the next
  // graphic over the same stretch goes a layer up.
  run(R"({"op":"placeGraphic","graphic":"lower-third","at":2,"seconds":3.02,"aboveLook":false,
          "resolved":{"assetID":"g1"}})");
  EXPECT_EQ(last().assetID, "g1");
  // The graphic wants 2 to 5 and the first one holds V2 from 1 to 4, so this one goes to layer 2,
  // which is V3. It has no sound, so there is no override to write.
  EXPECT_EQ(last().layer, 2);
  EXPECT_EQ(last().duration(), sec(3));
  EXPECT_EQ(last().aboveLook, false);
  EXPECT_TRUE(last().audioOverrides.empty());
}

TEST_F(PlaceGraphic, StillsAndRefusals) {
  rendered("g1", "lower-third", 3);
  // A still has no length of its own, so its duration of 0 sets no upper limit and 100 s is
  // accepted.
  rendered("card", "card", 0).isImage = true;
  run(R"({"op":"placeGraphic","graphic":"card","at":0,"seconds":100})");
  EXPECT_EQ(last().duration(), sec(100));
  // Shared by lengths that are too long, zero and negative. 3.08 s is two frames past the
  // rendering, beyond the half frame that is let through.
  const std::string tooLong = "\u201clower-third\u201d is rendered for 3.00 s.";
  struct Case {
    const char* op;
    std::string code;
    std::string message;
  } cases[] = {
      {R"({"op":"placeGraphic","graphic":"","at":0})", "bad_argument", "graphic names a checked graphic."},
      {R"({"op":"placeGraphic","at":0})", "bad_argument", "graphic names a checked graphic."},
      {R"({"op":"placeGraphic","graphic":"nope","at":0})", "missing_media",
       "There's no checked graphic \u201cnope\u201d. Run korvessan_graphic on it first."},
      {R"({"op":"placeGraphic","graphic":"lower-third","at":0,"resolved":{"assetID":"gone"}})", "missing_media",
       "There's no checked graphic \u201clower-third\u201d. Run korvessan_graphic on it first."},
      {R"({"op":"placeGraphic","graphic":"lower-third"})", "bad_argument",
       "at is where the graphic starts, in cut seconds."},
      {R"({"op":"placeGraphic","graphic":"lower-third","at":0,"seconds":3.08})", "bad_argument", tooLong},
      {R"({"op":"placeGraphic","graphic":"lower-third","at":0,"seconds":0})", "bad_argument", tooLong},
      {R"({"op":"placeGraphic","graphic":"lower-third","at":0,"seconds":-1})", "bad_argument", tooLong},
      {R"({"op":"placeGraphic","graphic":"card","at":0,"seconds":0.01})", "bad_argument",
       "\u201ccard\u201d is rendered for 0.00 s."},  // nothing left once snapped to a frame
  };
  // Taken after the card is placed, so the comparison covers the refusals alone and shows that
  // none of them leaves a partial edit.
  Sequence before = work.sequence();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, c.code, c.message);
  }
  EXPECT_EQ(work.sequence(), before);
}

TEST_F(PlaceMade, OnTheNamedTrackWithoutCovering) {
  MediaAsset made = makeAsset("asset-made", "Skyline", 6, true, true);
  made.madeID = "made-1";
  work.project.assets.push_back(made);
  place("a", 0, 0, 10);
  place("v2", 0, 0, 1, 1);
  // Both ids are given and madeID wins over assetID. The clip runs from 1 to 7, and the one
  // already on V2 ends at 1, so they touch without overlapping.
  Outcome out = run(R"({"op":"placeMade","madeID":"made-1","assetID":"take","track":"V2","at":1})");
  EXPECT_EQ(out.summary, "Placed Skyline (made) on V2 at 00:01:00");
  EXPECT_EQ(out.changes[0], (LocalChange{{1, 7}, SecondsSpan{1, 7}, {"V2"}}));
  EXPECT_EQ(last().assetID, "asset-made");
  EXPECT_EQ(last().kind, ClipKind::video);
  EXPECT_TRUE(last().audioOverrides.empty());  // a made clip keeps its sound
  // Starting at 6.8 would overlap the last 0.2 s of the clip that ends at 7. Unlike a graphic, a
  // made clip isn't moved up a layer. The same start is fine on A2 below, since tracks are checked
  // separately.
  expectRefusal([&] { run(R"({"op":"placeMade","madeID":"made-1","track":"V2","at":6.8})"); }, "overlap",
                "V2 already has a clip at 00:06:20\u201300:12:20.");
  run(R"({"op":"placeMade","assetID":"sound","track":"A2","at":6.8,"sourceRange":{"start":0,"end":2}})");
  EXPECT_EQ(last().kind, ClipKind::audio);
  EXPECT_EQ(last().trackName(), "A2");
  run(R"({"op":"placeMade","madeID":"made-1","track":"V2","at":7})");  // touches the clip before
  EXPECT_EQ(last().start, sec(7));
}

// The madeID field also finds ordinary footage by its asset id: take, sound and mute get past the
// lookup and fail on the track, the missing picture or sound, or the missing start.
TEST_F(PlaceMade, Refusals) {
  struct Case {
    const char* op;
    std::string code;
    std::string message;
  } cases[] = {
      {R"({"op":"placeMade","track":"V2","at":0})", "bad_argument", "madeID is required."},
      {R"({"op":"placeMade","madeID":"ghost","track":"V2","at":0})", "missing_media",
       "There's no footage or made clip ghost in this film."},
      {R"({"op":"placeMade","madeID":"take","at":0})", "bad_argument",
       "track is where the made clip goes: V2, A2\u2026"},
      {R"({"op":"placeMade","madeID":"take","track":"X2","at":0})", "bad_argument",
       "Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound."},
      {R"({"op":"placeMade","madeID":"sound","track":"V3","at":0})", "bad_argument", "Room tone has no picture."},
      {R"({"op":"placeMade","madeID":"mute","track":"A2","at":0})", "bad_argument", "Mute take has no sound."},
      {R"({"op":"placeMade","madeID":"take","track":"V2"})", "bad_argument", "at is where it starts, in cut seconds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run(c.op); }, c.code, c.message);
  }
  EXPECT_TRUE(work.clips().empty());
}

TEST_F(CaptionsAndCredits, TakesOutTheFamilyAndPlacesTheNew) {
  rendered("c1", "captions-1", 3);
  rendered("c2", "captions-2", 3);
  rendered("cr", "credits", 10);
  rendered("cr2", "credits-2", 10);
  // Begins with the word credits but has no dash and number after it, so it is not one of the
  // credits family. Matching on the bare prefix would take it out too.
  rendered("roll", "creditsroll", 10);
  place("a", 0, 0, 10);
  place("cap1", 0, 0, 3, 1, ClipKind::video, "c1");
  place("cap2", 5, 0, 3, 1, ClipKind::video, "c2");
  place("capV1", 10, 0, 3, 0, ClipKind::video, "c1");  // on V1: never taken out
  place("credits", 20, 0, 10, 1, ClipKind::video, "cr");
  place("credits2", 20, 0, 10, 2, ClipKind::video, "cr2");
  place("roll", 20, 0, 10, 3, ClipKind::video, "roll");

  // The range takes out cap2, at 5 to 8, and leaves cap1, at 0 to 3. An empty list of placed
  // graphics is valid, so this run just removes.
  Outcome out = run(R"({"op":"captions","range":{"start":4,"end":9},"resolved":{"placed":[]}})");
  EXPECT_EQ(out.summary, "Laid captions from the words in 0 graphics");
  EXPECT_EQ(out.changes, (std::vector<LocalChange>{{{5, 8}, SecondsSpan{5, 8}, {"V2"}}}));
  // clip throws when the id isn't in the cut, so not throwing is the test that the clip is still
  // there.
  EXPECT_NO_THROW(clip("cap1"));

  // Without a range the whole cut is searched. The old caption has to go before the new one is
  // placed: left at 0 to 3, it would push the new one at 1 to 3 up a layer.
  out = run(R"({"op":"captions","resolved":{"placed":[{"graphic":"captions-2","assetID":"c2","at":1,"seconds":2}]}})");
  EXPECT_EQ(out.summary, "Laid captions from the words in 1 graphic");
  ASSERT_EQ(out.changes.size(), 2u);
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 3}, SecondsSpan{0, 3}, {"V2"}}));
  EXPECT_EQ(out.changes[1], (LocalChange{{1, 3}, SecondsSpan{1, 3}, {"V2"}}));  // the old one made room
  EXPECT_EQ(out.clipIDs, std::vector<std::string>{last().id});
  EXPECT_EQ(last().aboveLook, true);
  EXPECT_NO_THROW(clip("capV1"));

  out = run(R"({"op":"credits","resolved":{"placed":[{"graphic":"credits","assetID":"cr","at":20,"seconds":10},
                                                   {"graphic":"credits-2","assetID":"cr2","at":30,"seconds":5}]}})");
  EXPECT_EQ(out.summary, "Rolled the credits at 00:20:00");
  // Two old credits out and two new ones in, reported as separate changes.
  EXPECT_EQ(out.changes.size(), 4u);
  EXPECT_EQ(out.clipIDs.size(), 2u);
  EXPECT_NO_THROW(clip("roll"));
  EXPECT_THROW(clip("credits"), KorvessanError);
  EXPECT_THROW(clip("credits2"), KorvessanError);

  // With nothing placed there is no first graphic to take a time from, and the summary falls back
  // to 0.
  out = run(R"({"op":"credits","resolved":{"placed":[]}})");
  EXPECT_EQ(out.summary, "Rolled the credits at 00:00:00");
  expectRefusal([&] { run(R"({"op":"captions","range":{"start":0,"end":1}})"); }, "bad_argument",
                "captions is laid out and checked by Korvessan\u2019s tools; send it through korvessan_edit.");
}

}  // namespace

}  // namespace korvessan::edittest::graphicsopstest
