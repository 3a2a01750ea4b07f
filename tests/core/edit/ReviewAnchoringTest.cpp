/*
 * Ties review notes to the clips they were made on and finds them again after the cut has changed.
 * A moment or range becomes anchors, one for each clip playing there; project looks for an
 * anchor's footage in a later sequence, and markerTime turns a whole comment into one time or
 * none. The tests start from the cut built by scene and edit only copies of it.
 */
#include "core/edit/ReviewAnchoring.hpp"

#include "EditFixtures.hpp"

namespace korvessan::testing::reviewanchoringtest {

namespace {

// clip takes source in and out points, so v1 plays 10 to 14 of its take. The order of the clips
// matters, because the tests expect anchors in that order and index into them.
Project scene() {
  // Picture on V1 0–4 and 4–8, sound on A1 0–8, a title over 2–3.
  Project p = film({take("a", 20), take("s", 20, true, false)},
                   {clip("v1", "a", 0, 10, 14), clip("v2", "a", 4, 0, 4), clip("snd", "s", 0, 0, 8, 0, ClipKind::audio),
                    clip("t", "", 2, 0, 1, 1, ClipKind::title)});
  return p;
}

std::vector<std::string> clipIDs(const std::vector<SourceAnchor>& anchors) {
  std::vector<std::string> out;
  for (const auto& a : anchors) out.push_back(a.clipID);
  return out;
}

}  // namespace

TEST(ReviewAnchoring, AMomentAnchorsToTheClipsPlayingThenForOneFrame) {
  Project p = scene();
  const Sequence& s = p.sequences[0];
  // Clip ends are exclusive: v1 ends at 4, so the moment at 4 belongs to v2.
  auto atCut = ReviewAnchoring::anchors(p, s, std::nullopt, sec(4));
  EXPECT_EQ(clipIDs(atCut), (std::vector<std::string>{"v2", "snd"}));
  EXPECT_EQ(atCut[0].sequenceRange.duration, MediaTime::fromSeconds(1.0 / 30));
  EXPECT_EQ(atCut[0].kind, ClipKind::video);
  EXPECT_EQ(atCut[1].kind, ClipKind::audio);
  EXPECT_EQ(atCut[0].audioTrackIDs, std::vector<int32_t>{1});

  auto withTitle = ReviewAnchoring::anchors(p, s, std::nullopt, sec(2.5));
  ASSERT_EQ(clipIDs(withTitle), (std::vector<std::string>{"v1", "snd", "t"}));
  EXPECT_FALSE(withTitle[2].assetID);
  EXPECT_TRUE(withTitle[2].audioTrackIDs.empty());
  EXPECT_EQ(withTitle[0].sourceRange.start.seconds(), 12.5);

  // Half a frame before v1 ends, the one-frame anchor is cut to the 1/60 s that is left of the
  // clip.
  auto nearEnd = ReviewAnchoring::anchors(p, s, std::nullopt, sec(4) - MediaTime::fromSeconds(1.0 / 60));
  EXPECT_EQ(nearEnd[0].clipID, "v1");
  EXPECT_EQ(nearEnd[0].sequenceRange.duration, MediaTime::fromSeconds(1.0 / 60));
}

TEST(ReviewAnchoring, StretchesAndWholeCutNotes) {
  Project p = scene();
  const Sequence& s = p.sequences[0];
  EXPECT_EQ(clipIDs(ReviewAnchoring::anchors(p, s, span(4, 6), std::nullopt)), (std::vector<std::string>{"v2", "snd"}));
  // Neither a range nor a moment means the whole cut, so all four clips get an anchor.
  EXPECT_EQ(ReviewAnchoring::anchors(p, s, std::nullopt, std::nullopt).size(), 4u);

  Project fast = p;
  fast.sequences[0].clips[0].speed = 2;  // v1 now plays source 10–14 over 0–2
  auto a = ReviewAnchoring::anchors(fast, fast.sequences[0], span(0, 1), std::nullopt);
  EXPECT_EQ(a[0].sourceRange, span(10, 12));
}

TEST(ReviewAnchoring, ProjectionFollowsTheLineageThroughLaterCuts) {
  Project p = scene();
  SourceAnchor anchor = ReviewAnchoring::anchors(p, p.sequences[0], span(0, 4), std::nullopt)[0];
  Sequence later = p.sequences[0];
  Clip left = clip("v1", "a", 0, 10, 12);
  Clip right = clip("v1b", "a", 6, 12, 14);
  // The id differs from the anchored clip's; lineageID is what ties this second half back to v1.
  right.lineageID = "v1";
  later.clips = {left, right};
  AnchorProjection split = ReviewAnchoring::project(anchor, later);
  EXPECT_EQ(split.status, "split");
  EXPECT_EQ(split.clipIDs, (std::vector<std::string>{"v1", "v1b"}));
  EXPECT_EQ(split.ranges[1], span(6, 8));

  later.clips = {right};
  // A single surviving clip is exact, even though it holds just the second half of the anchored
  // source.
  EXPECT_EQ(ReviewAnchoring::project(anchor, later).status, "exact");
  later.clips = {};
  AnchorProjection gone = ReviewAnchoring::project(anchor, later);
  EXPECT_EQ(gone.status, "removed");
  EXPECT_TRUE(gone.ranges.empty());
  Clip twice = clip("v1c", "a", 9, 11, 13);
  twice.lineageID = "v1";
  // Source 11 to 12 now plays in both clips, which makes the place ambiguous; the halves of the
  // split above met at 12 without overlapping.
  later.clips = {left, twice};
  EXPECT_EQ(ReviewAnchoring::project(anchor, later).status, "ambiguous");
}

TEST(ReviewAnchoring, MarkerTimes) {
  Project p = scene();
  ReviewComment note;
  note.sequenceID = "sequence-1";
  note.editRevision = 7;
  note.scope = "range";
  note.range = span(4.5, 5);
  note.anchors = ReviewAnchoring::anchors(p, p.sequences[0], note.range, std::nullopt);
  EXPECT_EQ(ReviewAnchoring::markerTime(note, p.sequences[0], 7), 4.5);

  Sequence later = p.sequences[0];
  later.clips[1].start = sec(10);  // v2 moved later; the sound stayed
  // The anchors now disagree: v2 puts the note at 10.5 and the sound at 4.5, and the earlier time
  // is reported.
  EXPECT_EQ(ReviewAnchoring::markerTime(note, later, 8), 4.5);
  // Drops the sound, which is the last anchor. That leaves v2, with the note 0.5 s into it: 10 +
  // 0.5 = 10.5.
  note.anchors.pop_back();
  EXPECT_EQ(ReviewAnchoring::markerTime(note, later, 8), 10.5);

  ReviewComment other = note;
  other.sequenceID = "sequence-2";
  EXPECT_FALSE(ReviewAnchoring::markerTime(other, later, 7));
  ReviewComment whole = note;
  whole.scope = "cut";
  EXPECT_FALSE(ReviewAnchoring::markerTime(whole, later, 8));
  Clip copy = later.clips[1];
  copy.id = "v2b";
  copy.start = sec(20);
  // A second copy of the same footage gives the note two possible places, so it gets no time at
  // all.
  later.clips.push_back(copy);
  EXPECT_FALSE(ReviewAnchoring::markerTime(note, later, 8));
}

}  // namespace korvessan::testing::reviewanchoringtest
