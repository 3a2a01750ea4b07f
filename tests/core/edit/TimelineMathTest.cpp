/*
 * Checks the arithmetic that edits rest on: snapping times to frames, writing timecode, finding
 * clips, tracks and edit points, and opening or closing stretches of the timeline. The tests call
 * the work object directly instead of sending operations, mostly at 25 fps, where a frame lasts
 * 0.04 s. Clips that merely meet don't overlap: at 5, one ending there is over and one starting
 * there has begun. insertGap, removeRange and shift describe what they did to time as a Splice,
 * which maps times across the edit both ways.
 */
#include "EditFixture.hpp"

#include "core/edit/CutTimecode.hpp"

#include <limits>

namespace korvessan::edittest::timelinemathtest {

namespace {

using TimelineMath = EditFixture;

// Halves go away from zero: 9.5 s is 237.5 frames and becomes 238, and -0.02 s becomes frame -1.
// Rounding down forgives a tiny error, so 0.0799999999 s still counts as 2 frames, while 0.0401 s
// is far enough past frame 1 to round up to 2. At 30000/1001 one second is nearest to 30 frames of
// 1001/30000 s.
TEST_F(TimelineMath, SnapsToFramesHalvesAwayFromZero) {
  struct Case {
    FrameRate rate;
    double seconds;
    const char* how;
    MediaTime expected;
  } cases[] = {
      {{25, 1}, 9.5, "snap", MediaTime(238, 25)},
      {{25, 1}, 0.02, "snap", MediaTime(1, 25)},
      {{25, 1}, -0.02, "snap", MediaTime(-1, 25)},
      {{25, 1}, 0.04, "up", MediaTime(1, 25)},
      {{25, 1}, 0.0401, "up", MediaTime(2, 25)},
      {{25, 1}, 0.0799999999, "down", MediaTime(2, 25)},
      {{30000, 1001}, 1.0, "snap", MediaTime(30030, 30000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.seconds));
    work.sequence().frameRate = c.rate;
    MediaTime t = sec(c.seconds);
    MediaTime got = std::string(c.how) == "snap" ? work.snap(t)
                    : std::string(c.how) == "up" ? work.snapUp(t)
                                                 : work.snapDown(t);
    // Comparing value and timescale separately makes an equal time in other units, such as
    // 1001/1000 for 30030/30000, fail.
    EXPECT_EQ(got.value, c.expected.value);
    EXPECT_EQ(got.timescale, c.expected.timescale);
  }
}

// The largest int64 in whole seconds can't be counted in frames at 25 fps without overflowing, so
// it is refused like an invalid time.
TEST_F(TimelineMath, RefusesTimesAndCountsThatCannotBeCounted) {
  const double inf = std::numeric_limits<double>::infinity();
  for (MediaTime t : {MediaTime::invalid(), MediaTime(std::numeric_limits<int64_t>::max(), 1)}) {
    SCOPED_TRACE(t.seconds());
    EXPECT_THROW(work.snap(t), KorvessanError);
    EXPECT_THROW(work.snapUp(t), KorvessanError);
    EXPECT_THROW(work.snapDown(t), KorvessanError);
  }
  try {
    work.snap(MediaTime(std::numeric_limits<int64_t>::max(), 1));
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
  }
  // The smallest int64 has no positive counterpart, and frameAmount drops the sign, as -3 giving
  // 3/25 shows.
  expectRefusal([&] { work.frameAmount(std::numeric_limits<int64_t>::min()); }, "bad_argument",
                "frames is too large for this cut.");
  EXPECT_EQ(work.frameAmount(-3), MediaTime(3, 25));
  (void)inf;
}

TEST_F(TimelineMath, SourceChangesAtSpeed) {
  // Ten frames of the cut at speed 3 and 0.7, in the take's own time.
  MediaTime ten = work.frameAmount(10);
  EXPECT_EQ(ten.scaled(3), MediaTime(30, 25));
  EXPECT_EQ(ten.scaled(0.7), MediaTime(7, 25));
  // Scaling keeps the timescale and rounds the value: 5005 × 0.7 is 3503.5, which becomes 3504.
  EXPECT_EQ(MediaTime(5005, 30000).scaled(0.7), MediaTime(3504, 30000));
}

TEST_F(TimelineMath, FrameTexts) {
  EXPECT_EQ(work.framesText(0.04), "1 frame");
  // Part frames are dropped, not rounded: 0.079 s is 1.975 frames and reads as 1.
  EXPECT_EQ(work.framesText(0.079), "1 frame");
  EXPECT_EQ(work.framesText(0.0), "0 frames");
  EXPECT_EQ(work.framesText(0.08), "2 frames");
  EXPECT_EQ(work.framesText(-0.12), "-3 frames");
  EXPECT_DOUBLE_EQ(work.secs(50), 2.0);
  EXPECT_EQ(work.tc(sec(3600)), "1:00:00:00");
  EXPECT_EQ(work.tc(sec(10.48)), "00:10:12");
}

// The hour field appears from 3600 s on. A negative time, a rate of 0 and a NaN read as zero
// instead of failing. Frames go to the nearest: 1.99 s at 120 fps is 238.8 frames, so 239, written
// as 1 second and 119 frames.
TEST(CutTimecode, Texts) {
  struct Case {
    double seconds, rate;
    const char* text;
  } cases[] = {
      {0, 25, "00:00:00"},        {61.5, 24, "01:01:12"},
      {3599.96, 25, "59:59:24"},  {3600, 25, "1:00:00:00"},
      {36000, 25, "10:00:00:00"}, {-2, 25, "00:00:00"},
      {10, 29.97, "00:10:00"},    {7, 0, "00:00:00"},
      {1.99, 120, "00:01:119"},   {std::numeric_limits<double>::quiet_NaN(), 25, "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(CutTimecode::string(c.seconds, c.rate), c.text);
  }
  EXPECT_EQ(CutTimecode::length(61.5, 24), "1:01:12");
  EXPECT_EQ(CutTimecode::length(5, 25), "0:05:00");
  EXPECT_EQ(CutTimecode::length(3600, 25), "1:00:00:00");
  for (auto [fps, text] :
       {std::pair{24.0, "24"}, {29.97, "29.97"}, {23.976, "23.976"}, {59.94, "59.94"}, {25.5, "25.5"}})
    EXPECT_EQ(CutTimecode::rate(fps), text);
}

// The layer is the number less one, and 1001 is the highest number taken. A leading zero or plus
// sign is accepted; lower case, inner spaces and numbers below 1 are not. The twenty-digit number
// must be refused, not wrapped into a valid layer.
TEST_F(TimelineMath, ReadsTrackNames) {
  for (auto [name, audio, layer] :
       {std::tuple{"V1", false, 0}, {"A12", true, 11}, {"V1001", false, 1000}, {"V01", false, 0}, {"A+3", true, 2}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EditWork::parseTrack(std::string(name)), (Track{audio, layer}));
  }
  for (const char* bad : {"v1", "V0", "V1002", "V", "A 2", "B1", "", "V-1", "V99999999999999999999"}) {
    SCOPED_TRACE(bad);
    expectRefusal([&] { EditWork::parseTrack(std::string(bad)); }, "bad_argument",
                  "Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound.");
  }
  expectRefusal([&] { EditWork::parseTrack(std::nullopt); }, "bad_argument",
                "Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound.");
}

TEST_F(TimelineMath, FindsClipsAssetsAndLabels) {
  place("clip-1", 0, 0, 5);
  expectRefusal([&] { work.clipIndex(std::nullopt, "clipID"); }, "bad_argument", "clipID is required.");
  expectRefusal([&] { work.clipIndex("clip-9", "clipID"); }, "bad_argument",
                "There's no clip clip-9 in this cut. Read korvessan_timeline for ids.");
  work.project.assets[1].madeID = "made-7";
  EXPECT_EQ(work.asset("made-7", "assetID").id, "sound");
  expectRefusal([&] { work.asset("", "assetID"); }, "bad_argument", "assetID is required.");
  expectRefusal([&] { work.asset("nope", "assetID"); }, "missing_media",
                "There's no footage or made clip nope in this film.");

  Clip& c = work.clips()[0];
  EXPECT_EQ(work.label(c), "take");
  c.title = "Opening";
  EXPECT_EQ(work.label(c), "Opening");
  work.context = EditContext();
  work.context->dailies.takes["take"] = TakeInfo{std::nullopt, "12A", "3"};
  // The take's codes win over the title. With the setup code gone the other stands alone, and with
  // both gone the title returns.
  EXPECT_EQ(work.label(c), "12A 3");
  work.context->dailies.takes["take"].setupCode.reset();
  EXPECT_EQ(work.label(c), "3");
  work.context->dailies.takes["take"].code.reset();
  EXPECT_EQ(work.label(c), "Opening");
}

TEST_F(TimelineMath, TracksTouchingAndStory) {
  place("clip-1", 0, 0, 5);
  place("clip-2", 5, 0, 4);
  place("clip-3", 2, 0, 6, 1, ClipKind::audio, "sound");
  place("clip-4", 0, 0, 5, 9, ClipKind::video, "mute");
  using Names = std::vector<std::string>;
  // An empty span at 5 touches clips that start or run there but not clip-4, which ends at 5, so
  // V10 is absent. A picture clip with sound also counts for the audio track of its layer; the
  // mute one on V10 adds no A10.
  EXPECT_EQ(work.tracksTouching({5, 5}), (Names{"A1", "A2", "V1"}));
  EXPECT_EQ(work.tracksTouching({0, 1}), (Names{"A1", "V1", "V10"}));
  work.clips()[0].hold = sec(5);
  // A held frame is silent, so clip-1 no longer touches A1.
  EXPECT_EQ(work.tracksTouching({0, 1}), (Names{"V1", "V10"}));
  EXPECT_EQ(work.story(sec(5)), std::optional<size_t>(1));
  EXPECT_EQ(work.story(sec(4.9)), std::optional<size_t>(0));
  EXPECT_EQ(work.story(sec(9)), std::nullopt);
}

TEST_F(TimelineMath, EditPoints) {
  place("clip-3", 0, 0, 4);
  place("clip-7", 4.08, 0, 2);
  place("clip-8", 6.1, 0, 2);
  place("clip-9", 6.08, 0, 1, 0, ClipKind::audio, "sound");
  // With false the left side may be left out; with true the same text is refused.
  EditPoint p = work.editPoint("|clip-7", false);
  EXPECT_FALSE(p.left);
  EXPECT_EQ(p.right, 1u);
  expectRefusal([&] { work.editPoint("|clip-7", true); }, "bad_argument", "Name both clips at the edit point.");
  expectRefusal([&] { work.editPoint("clip-3 clip-7", true); }, "bad_argument",
                "editPoint is \"<left clip>|<right clip>\".");
  expectRefusal([&] { work.editPoint(std::nullopt, true); }, "bad_argument",
                "editPoint is \"<left clip>|<right clip>\".");
  expectRefusal([&] { work.editPoint("clip-3|", true); }, "bad_argument", "editPoint is required.");
  expectRefusal([&] { work.editPoint("clip-3|clip-7", true); }, "bad_argument",
                "clip-3 and clip-7 don't meet at a cut on one track.");
  // Under half a frame apart meets; picture and sound never do.
  EditPoint q = work.editPoint("clip-7|clip-8", true);
  EXPECT_EQ(q.left, std::optional<size_t>(1));
  // clip-9 starts at exactly the 6.08 where clip-7 ends, so the refusal comes from pairing picture
  // with sound.
  expectRefusal([&] { work.editPoint("clip-7|clip-9", true); }, "bad_argument",
                "clip-7 and clip-9 don't meet at a cut on one track.");
}

// The take lasts 10 s. An end of 10.6 is refused, but 10.03, less than a frame over, is cut back
// to 10. Starts are snapped: 9.5 s is frame 237.5 and moves to 9.52. A range starting at 10.02 has
// nothing left inside the take. For the still, 5 s is just the default length, and 60 s is
// accepted.
TEST_F(TimelineMath, SourceRangesHeldInsideTheTake) {
  const MediaAsset& take = work.project.assets[0];
  EXPECT_EQ(work.sourceRange(std::nullopt, take), MediaRange(sec(0), sec(10)));
  expectRefusal([&] { work.sourceRange(MediaRange::fromSeconds(9.52, 10.6), take); }, "bad_argument",
                "Take is only 10.00 s long.");
  EXPECT_EQ(work.sourceRange(MediaRange::fromSeconds(9.52, 10.03), take), MediaRange(sec(9.52), sec(0.48)));
  EXPECT_EQ(work.sourceRange(MediaRange::fromSeconds(9.5, 9.8), take), MediaRange(sec(9.52), sec(0.28)));
  expectRefusal([&] { work.sourceRange(MediaRange(sec(10.02), sec(0.01)), take); }, "bad_argument",
                "sourceRange needs a start and a later end, inside Take.");
  const MediaAsset& still = work.project.assets[3];
  EXPECT_EQ(work.sourceRange(std::nullopt, still), MediaRange(sec(0), sec(5)));
  EXPECT_EQ(work.sourceRange(MediaRange::fromSeconds(0, 60), still), MediaRange(sec(0), sec(60)));
}

TEST_F(TimelineMath, HandlesAndPlacedWarning) {
  Clip& c = place("clip-1", 0, 2, 5);
  c.speed = 2;
  // Handles are in timeline seconds. The source runs 2–7 of 10 s at double speed, so the 3 s after
  // it last 1.5 and the 2 s before it last 1. A held frame can be stretched without end.
  EXPECT_DOUBLE_EQ(work.handleAfter(work.clips()[0]), 1.5);
  EXPECT_DOUBLE_EQ(work.handleBefore(work.clips()[0]), 1.0);
  work.clips()[0].hold = sec(1);
  EXPECT_EQ(work.handleAfter(work.clips()[0]), std::numeric_limits<double>::infinity());

  EXPECT_FALSE(work.placedForFrame("16:9"));
  place("t1", 0, 0, 3, 100, ClipKind::title, "");
  place("t2", 3, 0, 3, 100, ClipKind::title, "");
  ClipLayout layout;
  work.clips()[0].layout = layout;
  EXPECT_EQ(work.placedForFrame("16:9"), "2 titles and 1 layout were placed for 16:9. Look at them in the new shape.");
}

TEST_F(TimelineMath, OneClipOutcome) {
  Clip& c = place("clip-1", 2, 0, 4);
  // The last argument picks the part reported: false gives the whole clip, true its start. That is
  // one frame for a plain cut, or the reach of the transition, 0.2 s each way from 2, giving
  // 1.8–2.2.
  Outcome whole = work.change("Framed", c, false);
  ASSERT_EQ(whole.changes.size(), 1u);
  EXPECT_EQ(whole.changes[0], (LocalChange{{2, 6}, SecondsSpan{2, 6}, {"V1"}}));
  EXPECT_EQ(work.change("x", c, true).changes[0].before, (SecondsSpan{2, 2.04}));
  c.transition = ClipTransition{"dissolve", 10, 0.2, 0.2};
  EXPECT_EQ(work.change("x", c, true).changes[0].before, (SecondsSpan{1.8, 2.2}));
}

// A Splice holds the place, the length removed and the length added. With 2 s removed at 4, times
// inside 4–6 collapse to 4 and 7 becomes 5. Going back through 2 s added at 4, 4.5 lies in new
// time and returns 4. Where 1 s is replaced by 3 s, 4.5 lies within both stretches and keeps its
// offset either way.
TEST_F(TimelineMath, SplicesMapTimesBothWays) {
  struct Case {
    Splice s;
    double t, forward, back;
  } cases[] = {
      {{4, 2, 0}, 3, 3, 3},     {{4, 2, 0}, 5, 4, 7}, {{4, 2, 0}, 7, 5, 9},       {{4, 0, 2}, 4, 4, 4},
      {{4, 0, 2}, 4.5, 6.5, 4}, {{4, 0, 2}, 7, 9, 5}, {{4, 1, 3}, 4.5, 4.5, 4.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_DOUBLE_EQ(c.s.forward(c.t), c.forward);
    EXPECT_DOUBLE_EQ(c.s.back(c.t), c.back);
  }
}

// clip-1 covers 3–9 and is cut at 5: the first part keeps the id, the second gets a new one,
// starts at 7 and follows directly in the list. The list isn't sorted by time, since clip-1 stays
// first although clip-0 starts earlier.
TEST_F(TimelineMath, InsertGapSplitsWhatStraddles) {
  place("clip-1", 3, 0, 6);
  place("clip-2", 9, 0, 1);
  place("clip-0", 0, 0, 3);
  Splice s = work.insertGap(sec(5), sec(2));
  EXPECT_EQ(s, (Splice{5, 0, 2}));
  ASSERT_EQ(work.clips().size(), 4u);
  EXPECT_EQ(work.clips()[0].id, "clip-1");
  EXPECT_EQ(work.clips()[0].range(), MediaRange(sec(3), sec(2)));
  EXPECT_EQ(work.clips()[1].range(), MediaRange(sec(7), sec(4)));
  EXPECT_NE(work.clips()[1].id, "clip-1");
  EXPECT_EQ(start("clip-2"), 11);
  EXPECT_EQ(start("clip-0"), 0);
  // At a clip's start the whole clip moves; at its end it stays.
  work.insertGap(sec(3), sec(1));
  EXPECT_EQ(start("clip-1"), 4);
  EXPECT_EQ(start("clip-0"), 0);
}

TEST_F(TimelineMath, RemoveRangeAndShift) {
  place("clip-1", 0, 0, 3);
  place("clip-2", 3, 0, 3);
  work.sequence().tracks = std::map<std::string, TrackSettings>{{"A1", TrackSettings()}};
  (*work.sequence().tracks)["A1"].gainKeys = std::vector<Keyframe>{{3, 0}, {5, -6}, {7, 0}};
  Film copy;
  copy.work = work;

  // Closing up after removing 2–4 brings the rest of clip-2 from 4 to 2. The gain keys follow the
  // same mapping: 3 lies inside the removed stretch and lands on 2, 5 becomes 3 and 7 becomes 5.
  EXPECT_EQ(work.removeRange(MediaRange(sec(2), sec(2)), true), (Splice{2, 2, 0}));
  EXPECT_EQ(work.clips()[0].range(), MediaRange(sec(0), sec(2)));
  EXPECT_EQ(work.clips()[1].range(), MediaRange(sec(2), sec(2)));
  std::vector<Keyframe> moved = *(*work.sequence().tracks)["A1"].gainKeys;
  EXPECT_EQ(moved[0].t, 2);
  EXPECT_EQ(moved[1].t, 3);
  EXPECT_EQ(moved[2].t, 5);

  // Without closing up no time is lost, so there is no Splice, and the keys stay where they were.
  EXPECT_FALSE(copy.work.removeRange(MediaRange(sec(2), sec(2)), false));
  EXPECT_EQ(copy.work.clips()[1].range(), MediaRange(sec(4), sec(2)));
  EXPECT_EQ((*(*copy.work.sequence().tracks)["A1"].gainKeys)[1].t, 5);

  Film other;
  other.work = copy.work;
  // An excepted clip is neither cut nor moved, although the range covers it and the Splice reports
  // 6 s gone.
  Splice kept = other.work.removeRange(MediaRange(sec(0), sec(6)), EditWork::Except{"clip-2"});
  EXPECT_EQ(kept, (Splice{0, 6, 0}));
  ASSERT_EQ(other.work.clips().size(), 1u);
  EXPECT_EQ(other.work.clips()[0].id, "clip-2");
  EXPECT_EQ(other.work.clips()[0].start, sec(4));

  Film shifting;
  shifting.place("a", 0, 0, 10);
  shifting.place("b", 10, 0, 2);
  shifting.place("c", 12, 0, 2, 1);
  // Moving everything from 10 on by -2 s amounts to removing 8–10, hence a Splice at 8; moving it
  // later adds time at 10.
  EXPECT_EQ(shifting.work.shift(sec(10), sec(-2), std::nullopt, std::nullopt), (Splice{8, 2, 0}));
  EXPECT_EQ(shifting.start("b"), 8);
  EXPECT_EQ(shifting.start("c"), 10);
  EXPECT_EQ(shifting.work.shift(sec(10), sec(3), std::nullopt, std::nullopt), (Splice{10, 0, 3}));
  EXPECT_EQ(shifting.start("c"), 13);
  // Limited to one track, the shift doesn't hold for the film as a whole, so no Splice is
  // returned.
  EXPECT_FALSE(shifting.work.shift(sec(0), sec(1), "a", Track{false, 1}));
  EXPECT_EQ(shifting.start("c"), 14);
  EXPECT_EQ(shifting.start("a"), 0);
}

// Layers count from 0, so the search starts at A2. Ranges that just meet don't collide, and a clip
// named as the exception doesn't block the space it occupies itself.
TEST_F(TimelineMath, FreeTrackSpace) {
  EXPECT_EQ(work.firstFree(true, 1, MediaRange(sec(0), sec(1))), 1);
  place("a", 0, 0, 2, 1, ClipKind::audio, "sound");
  EXPECT_TRUE(work.free(Track{true, 1}, MediaRange(sec(2), sec(1)), std::nullopt));
  EXPECT_FALSE(work.free(Track{true, 1}, MediaRange(sec(1), sec(1)), std::nullopt));
  EXPECT_TRUE(work.free(Track{true, 1}, MediaRange(sec(1), sec(1)), "a"));
  EXPECT_EQ(work.firstFree(true, 1, MediaRange(sec(1), sec(1))), 2);
  EXPECT_EQ(work.firstFree(true, 1, MediaRange(sec(2), sec(1))), 1);
  for (int64_t layer = 2; layer <= 1000; ++layer)
    place("a" + std::to_string(layer), 0, 0, 2, layer, ClipKind::audio, "sound");
  // With layers 1 to 1000 full the search returns the last one although it is taken, so its answer
  // alone is no proof of free space.
  EXPECT_EQ(work.firstFree(true, 1, MediaRange(sec(1), sec(1))), 1000);
}

}  // namespace

}  // namespace korvessan::edittest::timelinemathtest
