/*
 * Runs the speed and freeze operations on placed clips and checks the new lengths, the pieces left
 * behind and how later clips move. Speed changes how long a clip lasts in the cut, and freeze
 * splits a clip and puts a held frame between the halves. Both report their effect on the timeline
 * as splices, written as position, seconds removed and seconds put in. Several tests set 24 fps
 * first, because times and lengths are rounded to frames of the cut.
 */
#include "EditFixture.hpp"

namespace korvessan::edittest::speedfreezetest {

namespace {

using SpeedOp = EditFixture;
using FreezeOp = EditFixture;

// Gives a fractional count on purpose, so a length that isn't whole frames fails the comparison
// instead of being rounded into a pass.
double frames(const MediaTime& t, double fps) {
  return t.seconds() * fps;
}

TEST_F(SpeedOp, RateBounds) {
  place("a", 0, 0, 4);
  // The order counts: the last entry has only "speed", so the check after the loop shows it is
  // read when "rate" is missing.
  for (const char* good : {R"("rate":8)", R"("rate":0.1)", R"("rate":2,"speed":3)", R"("speed":1.5)"}) {
    SCOPED_TRACE(good);
    run(std::string(R"({"op":"speed","clipID":"a",)") + good + "}");
  }
  EXPECT_EQ(clip("a").speed, 1.5);
  run(R"({"op":"speed","clipID":"a","rate":2,"speed":3})");
  // With both given, "rate" wins.
  EXPECT_EQ(clip("a").speed, 2);
  // The last entry has no rate at all and gets the same message as one out of range.
  for (const char* bad : {R"("rate":8.01)", R"("rate":0.09)", R"("ripple":true)"}) {
    SCOPED_TRACE(bad);
    expectRefusal([&] { run(std::string(R"({"op":"speed","clipID":"a",)") + bad + "}"); }, "bad_argument",
                  "rate is 0.1 to 8; 2 plays twice as fast.");
  }
}

TEST_F(SpeedOp, LengthIsWholeFramesOfTheCut) {
  work.sequence().frameRate = FrameRate(24, 1);
  work.project.assets.push_back(makeAsset("long", "Long take", 60, true, true));
  place("a", 0, 10, 3, 0, ClipKind::video, "long");
  Outcome out = run(R"({"op":"speed","clipID":"a","rate":0.7})");
  EXPECT_EQ(out.summary, "Set long to 0.7\u00d7 speed");
  // 3 s at 0.7 would last 102.86 frames, rounded to 103. The source range then grows to 0.7 × 103
  // / 24, a little over 3 s, which the longer take can supply.
  EXPECT_NEAR(frames(clip("a").duration(), 24), 103, 1e-9);
  EXPECT_NEAR(clip("a").sourceRange.duration.seconds(), 0.7 * 103 / 24, 1e-6);

  // The take ends exactly 3 s after the in point: the length comes down to 102 frames.
  place("b", 20, 7, 3);
  run(R"({"op":"speed","clipID":"b","rate":0.7})");
  // Here 103 frames would need 3.004 s, past the end of the take, so one frame is given up: 0.7 ×
  // 102 / 24 = 2.975.
  EXPECT_NEAR(clip("b").sourceRange.duration.seconds(), 2.975, 1e-6);
  EXPECT_NEAR(frames(clip("b").duration(), 24), 102, 1e-9);

  // A still has no end of media.
  place("s", 40, 0, 5, 1, ClipKind::video, "still");
  run(R"({"op":"speed","clipID":"s","rate":0.5})");
  EXPECT_NEAR(clip("s").duration().seconds(), 10, 1e-6);
}

// The take has 0.01 s left and a frame at 24 fps lasts about 0.042 s, so rounding down to what is
// left would give a clip of no length. The refusal comes before anything is written.
TEST_F(SpeedOp, NeverLeavesAClipWithoutMedia) {
  work.sequence().frameRate = FrameRate(24, 1);
  place("end", 0, 9.99, 0.01);
  expectRefusal([&] { run(R"({"op":"speed","clipID":"end","rate":1})"); }, "bad_argument",
                "take has less than one frame of media left after its in point at 1\u00d7 speed; trim its head "
                "earlier or choose a slower rate.");
  EXPECT_EQ(clip("end").speed, 1);
  EXPECT_NEAR(clip("end").sourceRange.duration.seconds(), 0.01, 1e-9);
}

// A speed change on V1 carries every track along, while one on an upper track moves only the later
// clips of that track. Each step starts from the positions the step before it left.
TEST_F(SpeedOp, RipplesByTrack) {
  place("a", 0, 0, 4);
  place("b", 4, 0, 4);
  place("top", 5, 0, 2, 1);
  place("music", 4, 0, 10, 1, ClipKind::audio, "sound");
  Outcome out = run(R"({"op":"speed","clipID":"a","rate":2})");
  ASSERT_EQ(out.splices.size(), 1u);
  // At 0, 4 s are replaced by 2, so everything from 4 on moves 2 s earlier, including the picture
  // on V2 and the music.
  EXPECT_EQ(out.splices[0], (Splice{0, 4, 2}));
  EXPECT_EQ(out.changes[0], (LocalChange{{0, 4}, SecondsSpan{0, 2}, {"V1"}}));
  EXPECT_EQ(start("b"), 2);
  EXPECT_EQ(start("top"), 3);
  EXPECT_EQ(start("music"), 2);

  // On V2 only the later V2 clips move, and nothing is spliced.
  place("top2", 6, 0, 1, 1);
  out = run(R"({"op":"speed","clipID":"top","rate":2})");
  EXPECT_TRUE(out.splices.empty());
  // top now lasts 1 s instead of 2, which brings top2 from 6 to 5.
  EXPECT_EQ(start("top2"), 5);
  EXPECT_EQ(start("b"), 2);
  EXPECT_EQ(start("music"), 2);

  // Without ripple a gap opens after the clip.
  out = run(R"({"op":"speed","clipID":"b","rate":2,"ripple":false})");
  EXPECT_TRUE(out.splices.empty());
  EXPECT_EQ(end("b"), 4);
  EXPECT_EQ(start("top2"), 5);
}

TEST_F(SpeedOp, LegacyKeepsTheSourceAndRipplesEveryTrack) {
  place("a", 0, 0, 4);
  place("top", 1, 0, 3, 1);
  place("later", 6, 0, 1);
  // Sent with "type" instead of "op", which selects the older behaviour: the source range stays at
  // exactly 3 s, and even a change on V2 moves later clips on V1.
  Outcome out = run(R"({"type":"speed","clipID":"top","rate":3})");
  EXPECT_EQ(clip("top").sourceRange.duration.seconds(), 3);
  EXPECT_EQ(end("top"), 2);
  ASSERT_EQ(out.splices.size(), 1u);
  // 3 s at triple speed last 1 s, so 2 s go and later moves from 6 to 4.
  EXPECT_EQ(out.splices[0], (Splice{1, 3, 1}));
  EXPECT_EQ(start("later"), 4);
}

TEST_F(SpeedOp, FreezesAndSongPartsRefuse) {
  work.project.assets.push_back(makeAsset("drums", "drums.wav", 30, false, true));
  work.project.assets.back().song = "Night Drive";
  place("d", 0, 0, 10, 1, ClipKind::audio, "drums");
  // The hold gives f its length in the cut, whatever its short source range says.
  place("f", 0, 0, 0.04).hold = sec(2);
  expectRefusal([&] { run(R"({"op":"speed","clipID":"d","rate":2})"); }, "bad_argument",
                "Night Drive plays at its own speed, so its parts stay in time.");
  expectRefusal([&] { run(R"({"op":"speed","clipID":"f","rate":2})"); }, "bad_argument", "A freeze has no speed.");
  expectRefusal([&] { run(R"({"op":"speed","rate":2})"); }, "bad_argument", "clipID is required.");
}

// The time is brought to a frame first: 3.01 × 24 is 72.24, so frame 72, at 3 s, is held.
TEST_F(FreezeOp, HoldsAFrameAndPlaysOn) {
  work.sequence().frameRate = FrameRate(24, 1);
  place("a", 0, 2, 6);
  place("b", 6, 0, 2);
  Outcome out = run(R"({"op":"freeze","clipID":"a","at":3.01,"seconds":2})");
  EXPECT_EQ(out.summary, "Held take\u2019s frame at " + work.tc(3.0) + " for 2.0 s");
  ASSERT_EQ(out.clipIDs.size(), 1u);
  const Clip& still = clip(out.clipIDs[0]);
  EXPECT_EQ(still.start.seconds(), 3);
  EXPECT_EQ(*still.hold, MediaTime(48, 24));
  // The clip starts 2 s into the take, so cut time 3 shows source time 5. The range covers one
  // frame, and the length of the still comes from hold.
  EXPECT_EQ(still.sourceRange.start.seconds(), 5);
  EXPECT_NEAR(still.sourceRange.duration.seconds(), 1.0 / 24, 1e-12);
  // The still starts a lineage of its own, which keeps it out of the count of pieces of a further
  // down.
  EXPECT_EQ(still.lineageID, still.id);
  // A pure insertion: nothing is removed and 2 s go in, so b moves from 6 to 8.
  EXPECT_EQ(out.splices[0], (Splice{3, 0, 2}));
  EXPECT_EQ(out.changes[0], (LocalChange{{3, 3}, SecondsSpan{3, 5}, {"V1"}}));
  EXPECT_EQ(end("a"), 3);
  EXPECT_EQ(start("b"), 8);
  // The second half has a new id, so it is found by its lineage and by its start, 3 + 2.
  int pieces = 0;
  for (const Clip& c : work.clips())
    if (c.lineageID == "a" && c.start.seconds() == 5) ++pieces;
  EXPECT_EQ(pieces, 1);
}

TEST_F(FreezeOp, EdgesOfTheClipAndOfTheLength) {
  work.sequence().frameRate = FrameRate(24, 1);
  place("a", 0, 0, 2);
  Outcome head = run(R"({"op":"freeze","clipID":"a","at":0,"seconds":0.01})");
  // 0.01 s is less than a frame, so the hold is raised to one, 1/24 s. The summary rounds that to
  // 0.0 s.
  EXPECT_EQ(*clip(head.clipIDs[0]).hold, MediaTime(24, 24 * 24));
  EXPECT_TRUE(head.summary.ends_with("for 0.0 s"));
  EXPECT_NEAR(start("a"), 1.0 / 24, 1e-12);  // the whole clip moved after the hold

  // The start of the clip's last frame. Freezing there has to leave that one frame after the hold,
  // and the loop below looks for it.
  double last = end("a") - 1.0 / 24;
  Outcome tail = run(R"({"op":"freeze","clipID":"a","at":)" + std::to_string(last) + R"(,"seconds":600})");
  EXPECT_EQ(clip(tail.clipIDs[0]).hold->seconds(), 600);
  bool rest = false;
  for (const Clip& c : work.clips())
    if (c.lineageID == "a" && std::fabs(c.duration().seconds() - 1.0 / 24) < 1e-9) rest = true;
  EXPECT_TRUE(rest);

  // Built from the clip's present edges. The first hold pushed it to start at 1/24, so a time of 0
  // now lies outside it.
  std::string inside = "at must be inside take, " + work.tc(1.0 / 24) + "\u2013" + work.tc(end("a")) + ".";
  expectRefusal([&] { run(R"({"op":"freeze","clipID":"a","at":0,"seconds":1})"); }, "bad_argument", inside);
  for (const char* bad : {"600.1", "0", "-1"}) {
    SCOPED_TRACE(bad);
    expectRefusal([&] { run(std::string(R"({"op":"freeze","clipID":"a","at":1,"seconds":)") + bad + "}"); },
                  "bad_argument", "seconds is how long to hold, up to 600.");
  }
  expectRefusal([&] { run(R"({"op":"freeze","clipID":"a","seconds":1})"); }, "bad_argument",
                "at is the cut time of the frame to hold.");
}

TEST_F(FreezeOp, WhatCanBeFrozen) {
  place("s", 0, 0, 4, 0, ClipKind::audio, "sound");
  Clip& t = place("t", 0, 0, 3, 1, ClipKind::title);
  // A title has no media behind it, and it can be frozen all the same.
  t.assetID.reset();
  expectRefusal([&] { run(R"({"op":"freeze","clipID":"s","at":1,"seconds":1})"); }, "bad_argument",
                "Freeze holds a frame of picture.");
  Outcome out = run(R"({"op":"freeze","clipID":"t","at":1,"seconds":1})");
  // The still runs from 1 to 2, so the time itself is fine. It is refused for being a freeze
  // already.
  expectRefusal([&] { run(R"({"op":"freeze","clipID":")" + out.clipIDs[0] + R"(","at":1,"seconds":1})"); },
                "bad_argument", "Freeze holds a frame of picture.");
}

// Halfway between scale 1 at 0 and 2 at 4, the held frame gets 1.5 as a fixed parameter and loses
// its keys. The stabilize effect keeps its keys. The copied effect gets a new id, so that the
// still and the clip don't share one.
TEST_F(FreezeOp, MovingEffectsStandStill) {
  Clip& a = place("a", 0, 0, 4);
  a.effects = std::vector<ClipEffect>{
      ClipEffect("fx-t", "transform", {}, std::map<std::string, std::vector<Keyframe>>{{"scale", {{0, 1}, {4, 2}}}}),
      ClipEffect("fx-s", "stabilize", {}, std::map<std::string, std::vector<Keyframe>>{{"dx", {{0, 1}, {4, 2}}}})};
  Outcome out = run(R"({"op":"freeze","clipID":"a","at":2,"seconds":1})");
  const Clip& still = clip(out.clipIDs[0]);
  const auto& fx = *still.effects;
  EXPECT_NE(fx[0].id, "fx-t");
  EXPECT_FALSE(fx[0].keys);
  EXPECT_DOUBLE_EQ(fx[0].params.at("scale").get<double>(), 1.5);
  EXPECT_TRUE(fx[1].keys);
}

TEST_F(FreezeOp, ASlowClipStillHoldsAFrameOfMedia) {
  // One frame at 0.3× is a fraction of a frame of the take; it must not round away to nothing.
  work.sequence().frameRate = FrameRate(24, 1);
  Clip& a = place("a", 0, 0, 3);
  // At this speed the 3 s of source last 10 s, so a freeze at 2 is well inside the clip. One frame
  // of the cut covers 0.3 / 24 = 0.0125 s of the take.
  a.speed = 0.3;
  Outcome out = run(R"({"op":"freeze","clipID":"a","at":2,"seconds":1})");
  const Clip& still = clip(out.clipIDs[0]);
  EXPECT_NEAR(still.sourceRange.duration.seconds(), 0.3 / 24, 1e-9);
  EXPECT_TRUE(still.sourceRange.isValid());
}

}  // namespace

}  // namespace korvessan::edittest::speedfreezetest
