/*
 * Exercises the clip arithmetic that larger edits are built from: trimming, splitting, removing a
 * range, cutting a range out, and shifting keyframes through a splice. Each call takes clips by
 * value or as a list and the test reads the returned pieces, so times, ids and attachments can be
 * checked without a whole film. The recurring rule is that an untouched clip edge keeps what
 * belongs to it, while a new edge starts bare.
 */
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include "EditFixtures.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Four seconds of source, 5 to 9, at speed 2 fill two seconds of the cut, 10 to 12. Something is
// attached at both ends so a test can see which side was lost.
Clip dressed() {
  Clip c = clip("c", "a", 10, 5, 9);
  c.speed = 2;
  c.fadeIn = 0.5;
  c.fadeOut = 0.5;
  c.soundLead = 0.2;
  c.soundTail = 0.2;
  c.joined = true;
  c.transition = ClipTransition{"dissolve", 6, 0.1, 0.1};
  ClipEffect blur;
  blur.id = "fx-1";
  blur.name = "blur";
  c.effects = std::vector<ClipEffect>{blur};
  return c;
}

std::pair<double, double> where(const Clip& c) {
  return {c.start.seconds(), c.end().seconds()};
}

}  // namespace

TEST(ClipPrimitives, TrimmingMovesTheSourceAndDropsWhatTheCutEndsLose) {
  // Cut time is scaled by speed on its way to the source: 0.5 s off the head moves the source
  // start from 5 to 6, and the 1 s that remains uses 2 s of source.
  Clip t = EditReducer::trimmed(dressed(), span(10.5, 11.5));
  EXPECT_EQ(t.sourceRange.start.seconds(), 6);
  EXPECT_EQ(t.sourceRange.duration.seconds(), 2);
  EXPECT_EQ(t.start.seconds(), 10.5);
  EXPECT_EQ(t.id, "c");
  EXPECT_FALSE(t.fadeIn || t.soundLead || t.transition || t.joined || t.fadeOut || t.soundTail);

  // The head edge at 10 isn't moved, so what hangs on it survives; only the tail is new.
  Clip head = EditReducer::trimmed(dressed(), span(10, 11));
  EXPECT_TRUE(head.fadeIn && head.transition && head.joined);
  EXPECT_FALSE(head.fadeOut);

  // A held frame gets its length from hold, not from its source. Trimming therefore shortens the
  // hold from 3 s to 1 s and leaves the source range alone.
  Clip freeze = clip("f", "a", 0, 4, 4.04);
  freeze.hold = sec(3);
  Clip last = EditReducer::trimmed(freeze, span(2, 3));
  EXPECT_EQ(last.hold->seconds(), 1);
  EXPECT_EQ(last.sourceRange, freeze.sourceRange);
  EXPECT_EQ(last.start.seconds(), 2);
}

TEST(ClipPrimitives, SplittingGivesTwoPiecesOfOneLineage) {
  auto [left, right] = EditReducer::split(dressed(), sec(11));
  EXPECT_EQ(left.id, "c");
  EXPECT_EQ(right.id.rfind("clip-", 0), 0u);
  // The right piece has a new id but names the original in its lineage. Its effects get new ids
  // too, since the left piece keeps "fx-1".
  EXPECT_EQ(right.lineageID, "c");
  EXPECT_EQ(left.duration() + right.duration(), dressed().duration());
  EXPECT_NE(right.effects->at(0).id, "fx-1");
  EXPECT_EQ(right.effects->at(0).id.rfind("fx-", 0), 0u);
  EXPECT_EQ(left.effects->at(0).id, "fx-1");
  EXPECT_FALSE(right.transition || right.fadeIn);
  EXPECT_TRUE(left.transition && left.fadeIn);
  EXPECT_FALSE(left.fadeOut || left.soundTail);
}

TEST(ClipPrimitives, RemovingARangeTrimsSplitsAndRipples) {
  std::vector<Clip> two = {clip("A", "a", 0, 0, 3), clip("B", "a", 3, 3, 6)};
  // Removing 2–4 cuts A to 0–2 and the first second from B, which stays at 4–6. With ripple B also
  // moves back by the removed 2 s, to 2–4.
  auto still = EditReducer::removing(span(2, 4), two, false);
  ASSERT_EQ(still.size(), 2u);
  EXPECT_EQ(still[0].id, "A");
  EXPECT_EQ(where(still[0]), std::pair(0.0, 2.0));
  EXPECT_EQ(still[1].id, "B");
  EXPECT_EQ(where(still[1]), std::pair(4.0, 6.0));
  EXPECT_EQ(where(EditReducer::removing(span(2, 4), two, true)[1]), std::pair(2.0, 4.0));

  std::vector<Clip> one = {clip("L", "a", 0, 0, 6)};
  // The range lies inside one clip, so one clip becomes two. The second starts at 3, or at 2 once
  // the gap closes.
  auto pieces = EditReducer::removing(span(2, 3), one, false);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].id, "L");
  EXPECT_NE(pieces[1].id, "L");
  EXPECT_EQ(pieces[1].start.seconds(), 3);
  EXPECT_EQ(EditReducer::removing(span(2, 3), one, true)[1].start.seconds(), 2);

  // Edges that only touch the range don't count as overlap: X fills 2–4 and disappears, while Y
  // starts at 4 and just slides to 2.
  std::vector<Clip> exact = {clip("X", "a", 2, 0, 2), clip("Y", "a", 4, 0, 1)};
  auto gone = EditReducer::removing(span(2, 4), exact, true);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].id, "Y");
  EXPECT_EQ(gone[0].start.seconds(), 2);
}

TEST(ClipPrimitives, CutOutRebasesPiecesToTheRangeStart) {
  std::vector<Clip> clips = {clip("P", "a", 0, 0, 3), clip("Q", "a", 3, 0, 1)};
  // Cut time 2 becomes 0 in the result. Only the last second of P is taken, so that piece gets a
  // new id; Q lies wholly inside and keeps its own.
  auto out = EditReducer::cutOut(span(2, 5), clips);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NE(out[0].id, "P");
  EXPECT_EQ(where(out[0]), std::pair(0.0, 1.0));
  EXPECT_EQ(out[1].id, "Q");
  EXPECT_EQ(where(out[1]), std::pair(1.0, 2.0));
}

TEST(ClipPrimitives, EffectIDsAndTrackKeysThroughASplice) {
  // An absent effect list stays absent and an empty one stays empty.
  EXPECT_FALSE(EditReducer::reIDed(std::nullopt));
  EXPECT_TRUE(EditReducer::reIDed(std::vector<ClipEffect>{})->empty());

  std::map<std::string, TrackSettings> tracks;
  tracks["A1"].gainKeys = std::vector<Keyframe>{{9, 0, std::nullopt}, {11, 1, std::nullopt}, {15, 2, "in"}};
  // The splice takes 2 s out at 10. The key at 9 stays, the one at 11 falls inside and lands on
  // 10, and the one at 15 moves to 13 with its ease intact.
  auto moved = EditWork::spliced(tracks, Splice{10, 2, 0});
  std::vector<double> times;
  for (const Keyframe& k : *moved->at("A1").gainKeys) times.push_back(k.t);
  EXPECT_EQ(times, (std::vector<double>{9, 10, 13}));
  EXPECT_EQ(moved->at("A1").gainKeys->at(2).ease, "in");
  EXPECT_FALSE(EditWork::spliced(std::nullopt, Splice{1, 1, 0}));
}
