/*
 * Exercises sound from a separate recorder being laid under story clips on V1 and kept in line as
 * the story changes. The tests place clips, then send a syncSound operation through run(), call
 * syncedSource or relineSynced on the work object, or, in the last one, drive EditReducer over a
 * batch. The sync group in work.context ties the assets to one clock, so its offsets decide which
 * part of the recording belongs under a given take time.
 */
#include "EditFixture.hpp"

#include "core/edit/EditBatch.hpp"
#include "core/edit/EditReducer.hpp"

namespace korvessan::edittest::syncedsoundtest {

namespace {

// The camera take and the sound recorder share a clock: take time t is
// recorder time t + 5.
struct Synced : EditFixture {
  void SetUp() override {
    work.context = EditContext{};
    group(5, 0, "sound");
  }
  // Replaces the whole list of sync groups, so a second call in a test moves the recorder instead
  // of adding a group. Time in the sound is take time + takeOffset - soundOffset: with 5 and 0,
  // take second 1 is sound second 6. work.context must hold a value.
  void group(double takeOffset, double soundOffset, const std::string& soundAsset) {
    SyncGroup g;
    g.id = "group-1";
    g.soundAssetID = soundAsset;
    g.takes = {SyncedTake{"take", takeOffset, 0}, SyncedTake{"sound", soundOffset, 0}, SyncedTake{"mute", 0, 0}};
    work.context->dailies.syncGroups = std::vector<SyncGroup>{g};
  }
  std::vector<std::string> warnings;
  // Keeps the warnings of the latest pass only; those of an earlier call are overwritten.
  std::vector<LocalChange> reline() {
    auto [changes, said] = work.relineSynced();
    warnings = said;
    return changes;
  }
};

using SyncSound = Synced;
using Reline = Synced;

TEST_F(SyncSound, PutsTheRecorderUnderTheStoryAndBack) {
  place("a", 0, 1, 4);
  place("room", 0, 0, 4, 1, ClipKind::audio, "sound");  // plain sound on A2 already
  Outcome out = run(R"({"op":"syncSound","clipID":"a"})");
  EXPECT_EQ(out.summary, "take plays Room tone\u2019s sound, in sync");
  ASSERT_EQ(out.clipIDs.size(), 1u);
  const Clip& s = clip(out.clipIDs[0]);
  // A2 is taken by room for the same four seconds, so the new clip goes to the next track. Its
  // source is the story clip's 1–5 moved by 5.
  EXPECT_EQ(s.trackName(), "A3");
  EXPECT_TRUE(*s.synced);
  EXPECT_EQ(s.sourceRange, MediaRange::fromSeconds(6, 10));
  // A1 is listed too because the take's own sound, which plays there, was muted by the same
  // operation.
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 4}, SecondsSpan{0, 4}, {"A1", "A3"}}));
  EXPECT_TRUE(clip("a").audioOverrides.at("2").muted);

  // Naming the clip's own asset undoes the pairing: the mute is lifted and no synced clip remains,
  // so asking again is refused.
  out = run(R"({"op":"syncSound","clipID":"a","assetID":"take"})");
  EXPECT_EQ(out.summary, "take plays its own sound again");
  EXPECT_EQ(out.changes[0].tracks, std::vector<std::string>{"A1"});
  EXPECT_FALSE(clip("a").audioOverrides.at("2").muted);
  for (const Clip& c : work.clips()) EXPECT_FALSE(c.synced.value_or(false)) << c.id;
  expectRefusal([&] { run(R"({"op":"syncSound","clipID":"a","assetID":"take"})"); }, "bad_argument",
                "take already plays its own sound.");
}

// The story clip covers 2–4 and the old synced sound 0–6. Just the stretch under the story is
// replaced, leaving the old clip as 0–2 and 4–6, found through lineageID because a split gives one
// piece a new id. The hole on A2 takes the new sound. The clip starting at exactly 4 meets the
// story's end without overlapping it and must not move.
TEST_F(SyncSound, SyncedSoundReachingPastTheStoryKeepsItsEnds) {
  place("a", 2, 3, 2);
  Clip& old = place("old", 0, 4, 6, 1, ClipKind::audio, "sound");
  old.synced = true;
  Clip& touching = place("touch", 4, 9, 1, 2, ClipKind::audio, "sound");
  touching.synced = true;
  Outcome out = run(R"({"op":"syncSound","clipID":"a"})");
  int pieces = 0;
  for (const Clip& c : work.clips())
    if (c.lineageID == "old") {
      ++pieces;
      EXPECT_TRUE(*c.synced);
      EXPECT_TRUE(c.end().seconds() <= 2 || c.start.seconds() >= 4) << c.id;
    }
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(start("touch"), 4);
  EXPECT_EQ(clip(out.clipIDs[0]).trackName(), "A2");
}

TEST_F(SyncSound, Refusals) {
  place("a", 0, 1, 4);
  place("top", 0, 0, 4, 1);
  place("f", 4, 0, 0.04).hold = sec(1);
  place("s", 0, 0, 4, 0, ClipKind::audio, "sound");
  // One message covers three causes: top lies on V2, f is a held frame and s is an audio clip.
  for (const char* id : {"top", "f", "s"}) {
    SCOPED_TRACE(id);
    expectRefusal([&] { run(std::string(R"({"op":"syncSound","clipID":")") + id + R"("})"); }, "bad_argument",
                  "syncSound plays sound in sync under a story clip on V1.");
  }
  expectRefusal([&] { run(R"({"op":"syncSound","clipID":"a","assetID":"still"})"); }, "not_in_sync",
                "That take isn't in sync with take.");
  expectRefusal([&] { run(R"({"op":"syncSound","clipID":"a","assetID":"mute"})"); }, "bad_argument",
                "Mute take has no sound.");
  work.clips()[0].speed = 2;
  expectRefusal([&] { run(R"({"op":"syncSound","clipID":"a"})"); }, "bad_argument",
                "take plays at 2\u00d7; sound in sync needs it at normal speed.");
  work.clips()[0].speed = 1;
  // Take second 1 now falls at 1 + 5 - 12 = -6, before the recording begins.
  group(5, 12, "sound");  // the recorder started late
  expectRefusal([&] { run(R"({"op":"syncSound","clipID":"a"})"); }, "bad_argument",
                "Room tone wasn't recording for all of " + work.tc(0.0) + "\u2013" + work.tc(4.0) + ".");
  work.context->dailies.syncGroups.reset();
  expectRefusal([&] { run(R"({"op":"syncSound","clipID":"a"})"); }, "not_in_sync",
                "take isn't in sync with another take. See korvessan_dailies \u203a syncGroups.");
  work.context.reset();
  expectRefusal([&] { run(R"({"op":"syncSound","clipID":"a"})"); }, "not_in_sync",
                "take isn't in sync with another take. See korvessan_dailies \u203a syncGroups.");
}

TEST_F(SyncSound, SyncedSourceSlack) {
  place("a", 0, 0, 4);
  group(0, 0.01, "sound");  // the recorder started 0.01 s after the take: less than half a frame
  // The sound would have to start at -0.01 s. A shortfall under half a frame (0.02 s) is pulled up
  // to 0, whereas the 0.03 s below is refused.
  EXPECT_EQ(work.syncedSource(work.project.assets[1], sec(0), sec(4)).start.seconds(), 0);
  group(0, 0.03, "sound");
  expectRefusal([&] { work.syncedSource(work.project.assets[1], sec(0), sec(4)); }, "bad_argument",
                "Room tone wasn't recording for all of " + work.tc(0.0) + "\u2013" + work.tc(4.0) + ".");
  expectRefusal([&] { work.syncedSource(work.project.assets[1], sec(5), sec(1)); }, "bad_argument",
                "There's no story clip on V1 at " + work.tc(5.0) + " to line Room tone up with.");
  expectRefusal([&] { work.syncedSource(work.project.assets[3], sec(1), sec(1)); }, "not_in_sync",
                "Poster isn't in sync with take. Give sourceRange, or see korvessan_dailies \u203a syncGroups.");
}

TEST_F(Reline, FollowsTheStoryClip) {
  place("a", 0, 1, 4);
  Clip& s = place("s", 0, 6, 4, 1, ClipKind::audio, "sound");
  s.synced = true;
  EXPECT_TRUE(reline().empty());
  work.clips()[0].sourceRange.start = sec(2);  // the story was slipped
  auto changes = reline();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (LocalChange{{0, 4}, SecondsSpan{0, 4}, {"A2"}}));
  EXPECT_EQ(clip("s").sourceRange.start.seconds(), 7);
  // Within a quarter frame nothing moves.
  work.clips()[0].sourceRange.start = sec(2.009);
  // Source 2.009 asks for sound from 7.009, and 0.009 s is less than a quarter of a 0.04 s frame.
  EXPECT_TRUE(reline().empty());
  EXPECT_TRUE(warnings.empty());
}

// a ends at take second 3 and b starts there, so the sound runs across that cut unbroken. From 4
// the story shows a still outside the group, and the sound is split: 0–4 keeps its id and its
// sync, 4–6 becomes a plain clip of the same lineage. No change is reported because the sound
// plays what it did.
TEST_F(Reline, SplitsWhereTheStoryJumps) {
  place("a", 0, 1, 2);
  place("b", 2, 3, 2);  // the same take, the same moment: no jump here
  place("c", 4, 0, 2, 0, ClipKind::video, "still");
  Clip& s = place("s", 0, 6, 6, 1, ClipKind::audio, "sound");
  s.synced = true;
  auto changes = reline();
  EXPECT_TRUE(changes.empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "sound at " + work.tc(4.0) +
                             " isn't over a take it's in sync with; it plays what it did and isn't kept in sync any "
                             "more. Cut away again without sourceRange to line it up.");
  EXPECT_EQ(end("s"), 4);
  EXPECT_TRUE(*clip("s").synced);
  int plain = 0;
  for (const Clip& c : work.clips())
    if (c.lineageID == "s" && !c.synced) ++plain;
  EXPECT_EQ(plain, 1);
}

TEST_F(Reline, LetsGoWhatItCannotFollow) {
  place("f", 0, 1, 0.04).hold = sec(2);
  Clip& s = place("s", 0, 6, 2, 1, ClipKind::audio, "sound");
  s.synced = true;
  reline();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("isn't over a take it's in sync with"), std::string::npos);
  // Losing sync empties the flag, so the next pass doesn't warn about this clip again.
  EXPECT_FALSE(clip("s").synced);

  place("a", 10, 9, 1);
  Clip& late = place("late", 10, 14, 7, 2, ClipKind::audio, "sound");
  late.synced = true;
  reline();
  // Take second 9 needs the recording from second 14, which is reported as outside it. One warning
  // stands for the whole clip, though the sound runs to 17 and the story clip ends at 11.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "sound at " + work.tc(10.0) +
                             " needs Room tone from before it started or after it stopped recording; it plays what "
                             "it did and isn't kept in sync any more. Cut away again without sourceRange to line it "
                             "up.");

  // Without its take in the film a synced clip quietly stops being synced.
  Clip& lost = place("lost", 20, 0, 1, 3, ClipKind::audio, "gone");
  lost.synced = true;
  reline();
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(clip("lost").synced);
}

TEST_F(Synced, TheReducerRelinesAfterEveryOperation) {
  work.project.assets[3].duration = sec(5);  // the film's validation wants every asset to last
  place("a", 0, 1, 4);
  place("b", 4, 0, 4);
  EditBatch batch;
  batch.baseEditRevision = work.project.editRevision;
  batch.idempotencyKey = "k";
  batch.summary = "sync then slip";
  batch.operations = {EditOperation::read(json::parse(R"({"op":"syncSound","clipID":"a"})")),
                      EditOperation::read(json::parse(R"({"op":"slip","clipID":"a","frames":25})"))};
  EditRun ran = EditReducer::run(batch, work.project, work.context);
  const Project& film = ran.project;
  const EditResult& result = ran.result;
  const Sequence& seq = film.sequences[0];
  const Clip* sound = nullptr;
  for (const Clip& c : seq.clips)
    if (c.kind == ClipKind::audio) sound = &c;
  ASSERT_TRUE(sound);
  EXPECT_TRUE(*sound->synced);
  // The slip names just the story clip and moves its source by 25 frames, one second. The sound
  // starting at 6 + 1 = 7 shows that the reducer realigned it, which is why the slip reports two
  // changes.
  EXPECT_NEAR(sound->sourceRange.start.seconds(), 7, 1e-9);
  ASSERT_EQ(result.operations.size(), 2u);
  EXPECT_EQ(result.operations[1].changes.size(), 2u);
}

}  // namespace

}  // namespace korvessan::edittest::syncedsoundtest
