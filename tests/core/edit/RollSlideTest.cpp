/*
 * Checks the edits that move a cut, a clip or its sound by whole frames: roll, slip, slide and
 * splitEdit. A frame is 0.04 s, so 25 frames in a request are 1 s in the expected values. Many
 * tests run several edits on one layout, and each edit starts from where the last one left the
 * clips, so the limits have to be worked out in sequence.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::rollslidetest {

namespace {

using RollSlip = EditFixture;
using SlideOp = EditFixture;
using SplitEditOp = EditFixture;

TEST_F(RollSlip, RollMovesOnlyTheCut) {
  place("l", 0, 5, 4);  // take [5, 9): 1 s after its out point
  place("r", 4, 2, 2);  // take [2, 4): 2 s before its in point
  place("other", 0, 0, 6, 1, ClipKind::audio, "sound");
  work.context = EditContext();
  work.context->dailies.takes["take"] = TakeInfo{std::nullopt, std::nullopt, "Wide 1"};
  Outcome out = run(R"({"op":"roll","editPoint":"l|r","frames":4})");
  EXPECT_EQ(out.summary, "Rolled the cut from Wide 1 to Wide 1 4 frames later");
  EXPECT_EQ(out.changes[0], (LocalChange{{4, 4.16}, SecondsSpan{4, 4.16}, {"V1"}}));
  EXPECT_EQ(end("l"), 4.16);
  EXPECT_EQ(start("r"), 4.16);
  // The far end of r holds still: its in point moves from 2 to 2.16 while it gets 0.16 s shorter.
  EXPECT_EQ(end("r"), 6);
  EXPECT_EQ(clip("r").sourceRange.start, sec(2.16));
  EXPECT_EQ(start("other"), 0);
  EXPECT_EQ(work.sequence().duration(), sec(6));
  // Exactly the media left succeeds; one frame more is refused.
  run(R"({"op":"roll","editPoint":"l|r","frames":21})");
  // l had 1 s, or 25 frames, after its out point, and 4 + 21 uses them up.
  expectRefusal([&] { run(R"({"op":"roll","editPoint":"l|r","frames":1})"); }, "bad_argument",
                "Wide 1 has only 0 frames after its out point.");
  // The cut is now 25 frames later than at first, so r starts at source 3, and 75 frames back
  // brings it to 0.
  run(R"({"op":"roll","editPoint":"l|r","frames":-75})");
  expectRefusal([&] { run(R"({"op":"roll","editPoint":"l|r","frames":-1})"); }, "bad_argument",
                "Wide 1 has only 0 frames before its in point.");
  expectRefusal([&] { run(R"({"op":"roll","editPoint":"l|r","frames":0})"); }, "bad_argument",
                "frames moves the cut: positive later, negative earlier.");
  expectRefusal([&] { run(R"({"op":"roll","editPoint":"|r","frames":1})"); }, "bad_argument",
                "Name both clips at the edit point.");
}

TEST_F(RollSlip, RollKeepsAFrameAndFreezesAbsorbIt) {
  place("l", 0, 0, 4);
  Clip& r = place("r", 4, 0, 0.04);
  r.hold = sec(1);
  // The hold lasts 1 s, which is 25 frames. A roll must leave at least one frame, so 24 is the
  // most it can take.
  expectRefusal([&] { run(R"({"op":"roll","editPoint":"l|r","frames":25})"); }, "bad_argument",
                "take is only 25 frames long.");
  run(R"({"op":"roll","editPoint":"l|r","frames":24})");
  EXPECT_EQ(clip("r").hold, sec(0.04));
  // Rolling back 2 s lengthens the hold from 0.04 to 2.04. A frozen frame needs no extra source,
  // so its source range stays put.
  run(R"({"op":"roll","editPoint":"l|r","frames":-50})");
  EXPECT_EQ(clip("r").hold, sec(2.04));
  EXPECT_EQ(clip("r").sourceRange, MediaRange(sec(0), sec(0.04)));
}

TEST_F(RollSlip, Slip) {
  place("c", 3, 0.2, 2);  // take [0.2, 2.2)
  Outcome out = run(R"({"op":"slip","clipID":"c","frames":-5})");
  EXPECT_EQ(out.summary, "Slipped take 5 frames earlier in the take");
  EXPECT_EQ(clip("c").sourceRange, MediaRange(sec(0), sec(2)));
  EXPECT_EQ(start("c"), 3);
  EXPECT_EQ(out.changes[0], (LocalChange{{3, 5}, SecondsSpan{3, 5}, {"V1"}}));
  expectRefusal([&] { run(R"({"op":"slip","clipID":"c","frames":-1})"); }, "bad_argument",
                "take has only 0 frames before its in point.");
  // 200 frames are 8 s, which puts the clip at [8, 10), the end of the 10 s take.
  run(R"({"op":"slip","clipID":"c","frames":200})");
  expectRefusal([&] { run(R"({"op":"slip","clipID":"c","frames":1})"); }, "bad_argument",
                "take has only 0 frames after its out point.");
  expectRefusal([&] { run(R"({"op":"slip","clipID":"c"})"); }, "bad_argument",
                "frames slips the take: positive shows later footage.");
  Clip& f = place("f", 6, 9.96, 0.04);
  f.hold = sec(2);
  run(R"({"op":"slip","clipID":"f","frames":50})");
  EXPECT_EQ(clip("f").sourceRange.start, sec(11.96));  // a freeze is never short of media
}

TEST_F(RollSlip, SlipMovesEverySongPart) {
  work.project.assets.push_back(makeAsset("drums", "drums.wav", 30, false, true));
  work.project.assets.push_back(makeAsset("bass", "bass.wav", 30, false, true));
  // The indexes count on the fixture already holding four assets before these two. Sharing a song
  // name is what makes their clips slip together.
  work.project.assets[4].song = "Night Drive";
  work.project.assets[5].song = "Night Drive";
  place("d", 2, 1, 10, 1, ClipKind::audio, "drums");
  place("b", 2, 1, 10, 2, ClipKind::audio, "bass");
  Outcome out = run(R"({"op":"slip","clipID":"d","frames":25})");
  EXPECT_EQ(out.summary, "Slipped Night Drive 25 frames later in the song");
  EXPECT_EQ(out.changes[0], (LocalChange{{2, 12}, SecondsSpan{2, 12}, {"A2", "A3"}}));
  EXPECT_EQ(clip("b").sourceRange.start, sec(2));
  // Both parts now start 2 s in, or 50 frames. The request names b, but the refusal speaks of
  // drums, the other part.
  expectRefusal([&] { run(R"({"op":"slip","clipID":"b","frames":-51})"); }, "bad_argument",
                "drums has only 50 frames before its in point.");
}

TEST_F(SlideOp, BetweenTouchingNeighbours) {
  place("l", 0, 0, 4);
  place("c", 4, 0, 2);
  place("r", 6, 2, 2);
  // The neighbours absorb the move: l grows by 0.2 s, r loses 0.2 s at its head, and r still ends
  // at 8.
  Outcome out = run(R"({"op":"slide","clipID":"c","frames":5})");
  EXPECT_EQ(out.summary, "Slid take 5 frames later");
  EXPECT_EQ(end("l"), 4.2);
  EXPECT_EQ(start("c"), 4.2);
  EXPECT_EQ(start("r"), 6.2);
  EXPECT_EQ(end("r"), 8);
  EXPECT_EQ(out.changes[0], (LocalChange{{4, 6.2}, SecondsSpan{4, 6.2}, {"V1"}}));
  run(R"({"op":"slide","clipID":"c","frames":-10})");
  EXPECT_EQ(end("l"), 3.8);
  EXPECT_EQ(start("r"), 5.8);
  // 2 + 0.2 - 0.4: the second slide counts from the first one's result.
  EXPECT_EQ(clip("r").sourceRange.start, sec(1.8));
  // r now runs from 5.8 to 8, which is 55 frames, and a slide can't use up the whole clip.
  expectRefusal([&] { run(R"({"op":"slide","clipID":"c","frames":55})"); }, "bad_argument",
                "take is only 55 frames long.");
  expectRefusal([&] { run(R"({"op":"slide","clipID":"c","frames":0})"); }, "bad_argument",
                "frames slides the clip: positive later, negative earlier.");
}

TEST_F(SlideOp, WithoutNeighbours) {
  place("c", 0, 0, 2);
  place("gap", 2.03, 0, 1);  // more than half a frame away: not a neighbour
  expectRefusal([&] { run(R"({"op":"slide","clipID":"c","frames":-1})"); }, "bad_argument",
                "That would slide take before the cut starts.");
  // One frame is 0.04 s and the gap only 0.03 s.
  expectRefusal([&] { run(R"({"op":"slide","clipID":"c","frames":1})"); }, "overlap", "There's no room after take.");
  place("v2", 1, 0, 1, 1);
  run(R"({"op":"slide","clipID":"v2","frames":25})");
  EXPECT_EQ(start("v2"), 2);
  run(R"({"op":"slide","clipID":"v2","frames":-50})");
  EXPECT_EQ(start("v2"), 0);
  place("v2b", 1.5, 0, 1, 1);
  // 13 frames earlier would put v2b at 0.98, inside v2, which now ends at 1.
  expectRefusal([&] { run(R"({"op":"slide","clipID":"v2b","frames":-13})"); }, "overlap",
                "There's no room before take.");
}

TEST_F(SplitEditOp, JAndLCuts) {
  place("l", 0, 0, 4);
  place("r", 4, 1, 3);  // 1 s before its in point
  work.context = EditContext();
  work.context->dailies.takes["take"] = TakeInfo{std::nullopt, std::nullopt, "Reply"};
  Outcome j = run(R"({"op":"splitEdit","editPoint":"l|r","lead":"sound","frames":12})");
  EXPECT_EQ(j.summary, "J-cut: Reply\u2019s sound starts 12 frames early");
  EXPECT_EQ(j.changes[0], (LocalChange{{3.52, 4.48}, SecondsSpan{3.52, 4.48}, {"A1"}}));
  // The two offsets mirror each other: 12 frames are 0.48 s, r's sound starts that much early and
  // l's ends that much early. When the picture leads, both signs flip.
  EXPECT_EQ(clip("r").soundLead, 0.48);
  EXPECT_EQ(clip("l").soundTail, -0.48);
  run(R"({"op":"splitEdit","editPoint":"l|r","lead":"picture","frames":12})");
  EXPECT_EQ(clip("l").soundTail, 0.48);
  EXPECT_EQ(clip("r").soundLead, -0.48);
  Outcome straight = run(R"({"op":"splitEdit","editPoint":"l|r","lead":"sound","frames":0})");
  EXPECT_EQ(straight.summary, "Made the cut into Reply straight");
  // A straight cut clears both offsets instead of storing 0.
  EXPECT_FALSE(clip("l").soundTail);
  EXPECT_FALSE(clip("r").soundLead);

  run(R"({"op":"splitEdit","editPoint":"l|r","lead":"sound","frames":25})");
  expectRefusal([&] { run(R"({"op":"splitEdit","editPoint":"l|r","lead":"sound","frames":26})"); }, "bad_argument",
                "Reply has only 25 frames before its in point for its sound to lead.");
  // r lasts 3 s, or 75 frames, so holding its sound back that long would leave none of it.
  expectRefusal([&] { run(R"({"op":"splitEdit","editPoint":"l|r","lead":"picture","frames":75})"); }, "bad_argument",
                "Reply is shorter than that.");
  expectRefusal([&] { run(R"({"op":"splitEdit","editPoint":"l|r","lead":"music","frames":1})"); }, "bad_argument",
                "lead is sound (a J-cut) or picture (an L-cut).");
  expectRefusal([&] { run(R"({"op":"splitEdit","editPoint":"l|r","lead":"sound","frames":-1})"); }, "bad_argument",
                "frames is how far the sound leads or carries; 0 makes it a straight cut again.");
}

TEST_F(SplitEditOp, NeedsSoundOnOneSide) {
  place("l", 0, 0, 4, 0, ClipKind::video, "mute");
  place("r", 4, 1, 3, 0, ClipKind::video, "mute");
  expectRefusal([&] { run(R"({"op":"splitEdit","editPoint":"l|r","lead":"sound","frames":2})"); }, "bad_argument",
                "Neither clip has sound.");
  // Sound on the right-hand clip is enough, while the left one stays mute.
  work.clips()[1].assetID = "take";
  EXPECT_NO_THROW(run(R"({"op":"splitEdit","editPoint":"l|r","lead":"sound","frames":2})"));
}

}  // namespace

}  // namespace korvessan::edittest::rollslidetest
