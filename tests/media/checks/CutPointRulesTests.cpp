// The face, blink, action and pause rules of cut points, on samples made here.

#include "media/checks/CutPoints.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace korvessan {
namespace {

using namespace CutPoints;

// Answers the faces it is given, and records the pictures it was shown.
struct GivenFaces : vision::FaceDetector {
  // These come back whole from landmarks() and stripped of their landmarks from rectangles(), so
  // an eye can be measured only if the code under test makes the second call.
  std::vector<vision::Face> faces;
  bool failRectangles = false;
  bool failLandmarks = false;
  std::vector<std::pair<int, int>> shown;
  std::vector<vision::Face> rectangles(const vision::Picture& picture) override {
    // The size is recorded before the failure flag is looked at, so a call that throws is on
    // record as well.
    shown.push_back({picture.width, picture.height});
    if (failRectangles) throw std::runtime_error("no");
    std::vector<vision::Face> boxes = faces;
    for (auto& f : boxes) f.landmarks.reset();
    return boxes;
  }
  // Both arguments are ignored: the answer is the configured faces, even those whose landmarks a
  // test has reset.
  std::vector<vision::Face> landmarks(const vision::Picture&, const std::vector<vision::Face>&) override {
    if (failLandmarks) throw std::runtime_error("no");
    return faces;
  }
};

vision::Picture blank(int w, int h) {
  // Black pixels are enough, since GivenFaces never looks at them; only the size matters to the
  // rules. The cast makes the product a size_t before it can overflow an int.
  return {w, h, std::vector<unsigned char>(static_cast<size_t>(w) * h * 4, 0)};
}

// An eye outline `wide` × `high` fractions of the picture at (x, y).
std::vector<vision::Point> eyeAt(double x, double y, double wide, double high, int points = 6) {
  // The first four points set the extent: two corners `wide` apart, one point `high` above them
  // and one on their line. Extra points lie inside that box, so their number doesn't change the
  // openness. Fewer than four points would cut off part of the extent.
  std::vector<vision::Point> out{{x, y}, {x + wide, y}, {x + wide / 2, y + high}, {x + wide / 2, y - 0.0}};
  for (int i = 4; i < points; ++i) out.push_back({x + wide / 3, y + high / 2});
  out.resize(points);
  return out;
}

vision::Face face(vision::Box box, double yaw = 0, double pitch = 0, double confidence = 1) {
  vision::Face f;
  f.box = box;
  f.yaw = yaw;
  f.pitch = pitch;
  // Both eyes 40 × 10 pixels of a 400 × 400 picture: openness 0.25.
  f.landmarks = vision::FaceLandmarks{confidence, eyeAt(0.4, 0.6, 0.1, 0.025), eyeAt(0.55, 0.6, 0.1, 0.025)};
  return f;
}

// Each row breaks one condition or sits at its limit. A face that fails still gives a sample with
// position and height, only without an openness, so its track can go on.
TEST(CutPointFaces, EyesAreMeasuredOnlyOnFacesFitForIt) {
  struct Case {
    std::string name;
    vision::Face face;
    int w = 400, h = 400;
    Orientation orientation = Orientation::up;
    bool measured;
  };
  vision::Face threePoints = face({0.3, 0.3, 0.4, 0.4});
  // Only one eye is spoiled here and in the narrow face below: one bad eye is enough to leave the
  // whole face unmeasured.
  threePoints.landmarks->leftEye.resize(3);
  vision::Face narrow = face({0.3, 0.3, 0.4, 0.4});
  // 0.5 / 400 of a picture 400 pixels wide is half a pixel.
  narrow.landmarks->rightEye = eyeAt(0.55, 0.6, 0.5 / 400, 0.02);
  vision::Face noLandmarks = face({0.3, 0.3, 0.4, 0.4});
  noLandmarks.landmarks.reset();
  const std::vector<Case> cases = {
      {"fit", face({0.3, 0.3, 0.4, 0.4}), 400, 400, Orientation::up, true},
      {"reaches 0.995 across", face({0.595, 0.3, 0.4, 0.4}), 400, 400, Orientation::up, false},
      {"at the bottom edge", face({0.3, 0.005, 0.4, 0.4}), 400, 400, Orientation::up, false},
      {"49 pixels high", face({0.3, 0.3, 0.4, 49.0 / 400}), 400, 400, Orientation::up, false},
      {"50 pixels high", face({0.3, 0.3, 0.4, 50.0 / 400}), 400, 400, Orientation::up, true},
      // Stored 400 × 100 and turned right, the picture is 400 high: 0.125 of it is 50 pixels.
      {"turned right", face({0.3, 0.3, 0.4, 0.125}), 400, 100, Orientation::right, true},
      {"not turned", face({0.3, 0.3, 0.4, 0.125}), 400, 100, Orientation::up, false},
      {"turned too far", face({0.3, 0.3, 0.4, 0.4}, 0.61), 400, 400, Orientation::up, false},
      {"tilted too far", face({0.3, 0.3, 0.4, 0.4}, 0, -0.51), 400, 400, Orientation::up, false},
      {"turned at the limit", face({0.3, 0.3, 0.4, 0.4}, 0.6, 0.5), 400, 400, Orientation::up, true},
      {"uncertain landmarks", face({0.3, 0.3, 0.4, 0.4}, 0, 0, 0.49), 400, 400, Orientation::up, false},
      {"eye of three points", threePoints, 400, 400, Orientation::up, false},
      {"eye under a pixel wide", narrow, 400, 400, Orientation::up, false},
      {"no landmarks", noLandmarks, 400, 400, Orientation::up, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GivenFaces detector;
    detector.faces = {c.face};
    auto samples = eyes(blank(c.w, c.h), 2.5, c.orientation, detector);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].open.has_value(), c.measured);
    EXPECT_DOUBLE_EQ(samples[0].t, 2.5);
    EXPECT_DOUBLE_EQ(samples[0].x, c.face.box.midX());
    // Boxes count y from the bottom of the picture and samples count it from the top. The box at
    // the bottom edge has its middle at 0.005 + 0.2 = 0.205, which becomes 0.795.
    EXPECT_DOUBLE_EQ(samples[0].y, 1 - c.face.box.midY());
    EXPECT_DOUBLE_EQ(samples[0].h, c.face.box.height);
    // The detector must be shown the upright picture, here 100 × 400 for a stored 400 × 100. Face
    // heights in pixels are taken from that turned size as well.
    if (c.orientation == Orientation::right) {
      EXPECT_EQ(detector.shown.front(), std::make_pair(c.h, c.w));
    }
  }

  GivenFaces detector;
  detector.faces = {face({0.3, 0.3, 0.4, 0.4}, 0.1, -0.2)};
  auto measured = eyes(blank(400, 400), 1, Orientation::up, detector);
  ASSERT_TRUE(measured[0].open);
  EXPECT_NEAR(*measured[0].open, 0.25, 1e-9);
  EXPECT_DOUBLE_EQ(measured[0].yaw, 0.1);
  EXPECT_DOUBLE_EQ(measured[0].pitch, -0.2);
  // Without landmarks the rectangles stand, unmeasured; without rectangles there is nothing.
  detector.failLandmarks = true;
  measured = eyes(blank(400, 400), 1, Orientation::up, detector);
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_FALSE(measured[0].open);
  // Both flags are set now, and the rectangles fail first. The exception must not leave eyes(); it
  // turns into an empty list.
  detector.failRectangles = true;
  EXPECT_TRUE(eyes(blank(400, 400), 1, Orientation::up, detector).empty());
}

TEST(CutPointFaces, EyeOpennessIsHeightOverWidthInPixels) {
  EXPECT_EQ(eyeOpen({{0, 0}, {10, 0}, {5, 3}}), std::nullopt);
  // Four points are enough, but a width of exactly one pixel is still refused, so the division
  // never has a tiny divisor.
  EXPECT_EQ(eyeOpen({{0, 0}, {1, 0}, {0.5, 3}, {0.5, -1}}), std::nullopt);
  // The height is the full extent from -2 to 3, not the distance from the corners: 5 / 20 = 0.25.
  EXPECT_DOUBLE_EQ(*eyeOpen({{0, 0}, {20, 0}, {10, 3}, {10, -2}}), 0.25);
}

EyeSample at(double t, double x, double y, std::optional<double> open = 0.3) {
  return {t, open, x, y, 0.2, 0, 0};
}

// The wanted list has one entry per sample, A and then B: the index of the track it continues, or
// nothing when it must start a new one. In the first row B is nearer to track 0 (0.08) than to
// track 1 (0.12), but A is nearer still (0.05) and takes it, so B goes to track 1. No track is
// given out twice.
TEST(CutPointFaces, SamplesFollowTheNearestTrackOnce) {
  const EyeSample A = at(1, 0.55, 0.5), B = at(1, 0.5, 0.58);
  struct Case {
    std::string name;
    std::vector<Track> tracks;
    std::vector<std::optional<size_t>> want;
  };
  const std::vector<Case> cases = {
      // A: 0.05 from track 0 and 0.10 from track 1; B: 0.08 and 0.12.
      {"nearest first", {{at(0.9, 0.5, 0.5)}, {at(0.9, 0.6197122795586907, 0.5716951747241817)}}, {0, 1}},
      // B 0.16 from track 1 starts a track of its own.
      {"too far", {{at(0.9, 0.5, 0.5)}, {at(0.9, 0.6480935306817817, 0.5194334566761135)}}, {0, std::nullopt}},
      // A track whose last sample is at the same time is never continued.
      {"same time", {{at(1, 0.5, 0.5)}, {at(0.9, 0.55, 0.5)}}, {1, std::nullopt}},
      {"empty track", {{}, {at(0.9, 0.5, 0.5)}}, {1, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(match({A, B}, c.tracks), c.want);
  }

  // The walk appends matched samples, starts tracks for the others, and keeps the most measured faces.
  Walk walk;
  // The second face has no measured eyes, yet it starts a track, which the next call continues.
  walk.add({at(0, 0.2, 0.5), at(0, 0.8, 0.5, std::nullopt)});
  walk.add({at(0.1, 0.21, 0.5), at(0.1, 0.79, 0.5), at(0.1, 0.5, 0.1)});
  ASSERT_EQ(walk.tracks.size(), 3u);
  EXPECT_EQ(walk.tracks[0].size(), 2u);
  EXPECT_EQ(walk.tracks[1].size(), 2u);
  // This is the highest number of measured faces in one call, not a sum: the first call has one
  // and the second has three.
  EXPECT_EQ(walk.faces, 3);
}

// With five measured samples the unmeasured one brings the track to six, so a rule that counted
// all samples would wrongly answer true in the first round.
TEST(CutPointFaces, ClosingNeedsSixMeasuredSamplesOfTheTrack) {
  for (int measured : {5, 6}) {
    SCOPED_TRACE(measured);
    Walk walk;
    for (int i = 0; i < measured; ++i) walk.add({at(0.1 * i, 0.5, 0.5, 0.3)});
    // Unmeasured samples of the track don't count.
    walk.add({at(0.1 * measured, 0.5, 0.5, std::nullopt)});
    // One step after the unmeasured sample, because a track can't be continued at the time of its
    // own last sample.
    const double t = 0.1 * (measured + 1);
    // The usual openness of the track is 0.3. At 0.23 the eye is at about 77% of it and counts as
    // closing; at 0.25 it is at about 83% and doesn't.
    EXPECT_EQ(walk.closing({at(t, 0.5, 0.5, 0.23)}), measured >= 6);
    EXPECT_FALSE(walk.closing({at(t, 0.5, 0.5, 0.25)}));
    EXPECT_FALSE(walk.closing({at(t, 0.5, 0.5, std::nullopt)}));
    // Nearly shut, but too far from the track to continue it, so there is no usual openness to
    // compare with.
    EXPECT_FALSE(walk.closing({at(t, 0.9, 0.9, 0.1)}));
  }
  // An even count gives the mean of the middle two. The input needn't be sorted, and an empty list
  // gives 0 instead of failing.
  EXPECT_DOUBLE_EQ(median({1, 2, 3, 4}), 2.5);
  EXPECT_DOUBLE_EQ(median({3, 1, 2}), 2);
  EXPECT_DOUBLE_EQ(median({}), 0);
}

// Samples every 0.1 s from 0 to 2 s at openness 0.3, with some replaced.
Track openTrack(std::map<int, double> closed = {}, double step = 0.1, int count = 21) {
  Track track;
  for (int i = 0; i < count; ++i) {
    // The count check comes first because operator[] would add a missing index with openness 0, a
    // fully shut eye.
    double open = closed.count(i) ? closed[i] : 0.3;
    track.push_back({i * step, open, 0.4, 0.5, 0.3, 0, 0});
  }
  return track;
}

// Wanted blinks read t, start, end, depth, x. The time is that of the deepest sample, and depth is
// 1 - openness / 0.3, so 0.06 gives 0.8. The start lies midway between the last measured sample
// before the closure and its first closed one, (0.9 + 1.0) / 2 = 0.95. The end is the first open
// sample after it, 1.1.
TEST(CutPointBlinks, ShortDeepClosuresWhileTheHeadHoldsStill) {
  struct Case {
    std::string name;
    Track track;
    std::vector<Blink> want;
  };
  // The closure is deep and has open samples on both sides, so only the length of the track can
  // rule it out.
  Track sparse = openTrack({{3, 0.06}}, 0.1, 7);
  Track split = openTrack();
  // Closed at 1.0 and at 1.2 with an unmeasured sample between: two closures.
  split[10].open = 0.12;
  split[11].open.reset();
  // The start of this closure is midway between the measured samples at 1.0 and 1.2, which is 1.1.
  // It also wins over the one at 1.0, as its depth is 0.9 against 0.6.
  split[12].open = 0.03;
  Track turning = openTrack({{10, 0.06}});
  // The yaw, position or height changes in the sample right after the closure, so the head must
  // hold still around the blink and not just during it.
  turning[11].yaw = 0.3;
  Track moving = openTrack({{10, 0.06}});
  moving[11].x = 0.6;
  Track growing = openTrack({{10, 0.06}});
  growing[11].h = 0.35;
  // A closure with no open sample before or after it is dropped, as its start or end can't be
  // known. Of two blinks 0.2 s apart the deeper stays, and on a tie the earlier; 1 s apart, both
  // stay.
  const std::vector<Case> cases = {
      {"one blink", openTrack({{10, 0.06}}), {{1.0, 0.95, 1.1, 0.8, 0.4}}},
      {"seven samples", sparse, {}},
      {"at the start", openTrack({{0, 0.03}}), {}},
      {"at the end", openTrack({{20, 0.03}}), {}},
      {"closure 0.4", openTrack({{10, 0.18}}), {}},
      {"closure 0.45", openTrack({{10, 0.165}}), {{1.0, 0.95, 1.1, 0.45, 0.4}}},
      {"two closures", split, {{1.2, 1.1, 1.3, 0.9, 0.4}}},
      {"0.5 s closed", openTrack({{10, 0.06}, {11, 0.06}, {12, 0.06}, {13, 0.06}, {14, 0.06}, {15, 0.06}}), {}},
      {"0.4 s closed",
       openTrack({{10, 0.06}, {11, 0.03}, {12, 0.06}, {13, 0.06}, {14, 0.06}}),
       {{1.1, 0.95, 1.5, 0.9, 0.4}}},
      {"head turns", turning, {}},
      {"head moves", moving, {}},
      {"face grows", growing, {}},
      {"close pair, deeper later", openTrack({{10, 0.12}, {12, 0.03}}), {{1.2, 1.15, 1.3, 0.9, 0.4}}},
      {"close pair, equal", openTrack({{10, 0.06}, {12, 0.06}}), {{1.0, 0.95, 1.1, 0.8, 0.4}}},
      {"apart", openTrack({{5, 0.06}, {15, 0.06}}), {{0.5, 0.45, 0.6, 0.8, 0.4}, {1.5, 1.45, 1.6, 0.8, 0.4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = blinks(c.track);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].t, c.want[i].t, 1e-9);
      EXPECT_NEAR(got[i].start, c.want[i].start, 1e-9);
      EXPECT_NEAR(got[i].end, c.want[i].end, 1e-9);
      EXPECT_NEAR(got[i].depth, c.want[i].depth, 1e-9);
      EXPECT_DOUBLE_EQ(got[i].x, c.want[i].x);
    }
  }
}

std::vector<std::pair<double, double>> series(std::map<int, double> at, double base = 0.001, int count = 20) {
  std::vector<std::pair<double, double>> out;
  // Times are 0.1 s apart, so index 5 in the rows below is 0.5 s.
  for (int i = 0; i < count; ++i) out.push_back({0.1 * i, at.count(i) ? at[i] : base});
  return out;
}

TEST(CutPointActions, ClearPeaksAwayFromHardChanges) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> energy;
    std::vector<Action> want;
  };
  const std::vector<Case> cases = {
      {"too few", series({{2, 0.05}}, 0.001, 4), {}},
      {"all small", series({}, 0.001, 5), {}},
      {"one peak", series({{5, 0.05}}), {{0.5, 0.0255 / 0.04}}},
      {"a cut", series({{5, 0.5}}), {}},
      // A broad peak beside the cut, 0.3 s and then 0.4 s after it.
      {"a peak near a cut", series({{5, 0.5}, {7, 0.15}, {8, 0.19}, {9, 0.15}}), {}},
      {"a peak past a cut", series({{5, 0.5}, {8, 0.15}, {9, 0.19}, {10, 0.15}}), {{0.9, 1}}},
      {"two 0.4 s apart, stronger later", series({{5, 0.04}, {9, 0.05}}), {{0.9, 0.0255 / 0.04}}},
      {"two 0.4 s apart, equal", series({{5, 0.05}, {9, 0.05}}), {{0.5, 0.0255 / 0.04}}},
      {"two 0.6 s apart", series({{5, 0.05}, {11, 0.05}}), {{0.5, 0.0255 / 0.04}, {1.1, 0.0255 / 0.04}}},
      {"smoothed 0.02", series({{5, 0.04}}, 0), {{0.5, 0.5}}},
      {"smoothed 0.04", series({{5, 0.08}}, 0), {{0.5, 1}}},
      {"smoothed 0.06", series({{5, 0.12}}, 0), {{0.5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = actions(c.energy);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].t, c.want[i].t, 1e-9);
      EXPECT_NEAR(got[i].strength, c.want[i].strength, 1e-9);
    }
  }
}

TEST(CutPointChunks, StrideSizesAndOrientation) {
  // The stride is a tenth of the frame rate, rounded and at least 1, for about ten samples a
  // second: 24 gives 2.4 and so 2, 25 gives 2.5 and so 3.
  for (auto [fps, want] :
       std::vector<std::pair<double, int>>{{30, 3}, {29.97, 3}, {24, 2}, {25, 3}, {14.9, 1}, {1, 1}}) {
    SCOPED_TRACE(fps);
    EXPECT_EQ(stride(fps), want);
  }
  struct Size {
    int w, h, wantW, wantH;
  };
  // The longer side is brought down to 960 and small pictures are never enlarged. Odd sides go up
  // to the next even number, and no side is under 2, even for a size of 0.
  for (Size s : std::vector<Size>{{3840, 2160, 960, 540},
                                  {1080, 1920, 540, 960},
                                  {1920, 1080, 960, 540},
                                  {100, 50, 100, 50},
                                  {101, 51, 102, 52},
                                  {1, 1, 2, 2},
                                  {0, 0, 2, 2}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    EXPECT_EQ(decodedSize(s.w, s.h), std::make_pair(s.wantW, s.wantH));
  }
  EXPECT_EQ(orientation(0, 1, -1, 0), Orientation::right);
  // Slightly inexact matrices must still be recognised, so the entries can't be compared exactly.
  EXPECT_EQ(orientation(0.0001, 0.9999, -1.0001, 0.0002), Orientation::right);
  EXPECT_EQ(orientation(0, -1, 1, 0), Orientation::left);
  EXPECT_EQ(orientation(-1, 0, 0, -1), Orientation::down);
  // A mirrored picture is none of the turns handled here and falls back to up.
  EXPECT_EQ(orientation(-1, 0, 0, 1), Orientation::up);
  EXPECT_EQ(orientation(1, 0, 0, 1), Orientation::up);
}

TEST(CutPointChunks, ThumbnailsAreMeanBrightnessOfNinePoints) {
  // Left half white, right half pure red.
  vision::Picture picture = blank(128, 72);
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 128; ++x) {
      unsigned char* p = &picture.rgba[(static_cast<size_t>(y) * 128 + x) * 4];
      p[0] = 255;
      p[1] = p[2] = x < 64 ? 255 : 0;
    }
  // The grid is 64 × 36 = 2304 cells in rows, so each cell covers 2 × 2 pixels of this picture.
  auto cells = thumbnail(picture);
  ASSERT_EQ(cells.size(), 2304u);
  EXPECT_NEAR(cells[0], 1, 1e-6);
  EXPECT_NEAR(cells[31], 1, 1e-6);
  // Cells 31 and 32 lie on either side of the colour border at x = 64, which shows that no cell
  // takes in pixels of its neighbour. Pure red has brightness 0.299, its weight in the luma sum.
  EXPECT_NEAR(cells[32], 0.299, 1e-6);
  EXPECT_NEAR(cells[35 * 64 + 63], 0.299, 1e-6);
  // A picture without pixels gives no cells, so callers must allow for an empty thumbnail.
  EXPECT_TRUE(thumbnail(vision::Picture{}).empty());
}

TranscriptWord word(const std::string& text, double start, double end) {
  // All words share one id, so only their text and times can tell them apart.
  return {"w", text, MediaRange::fromSeconds(start, end)};
}

// The flag of a pause is true at either end of the take and after a word that closes a sentence.
// Spaces and tabs after the mark are skipped but a line break isn't, so "why?\n" gives false.
// Without a length neither end gives a pause, and without words there is none at all.
TEST(CutPointPauses, GapsBetweenWordsAndAtTheEnds) {
  struct Case {
    std::string name;
    std::vector<TranscriptWord> words;
    double from, to;
    std::optional<double> length;
    std::vector<Pause> want;
  };
  // A pause that only touches the asked stretch is included, and it comes back whole: asking from
  // 2 still gives 1.5 to 2. Words may come in any order.
  const std::vector<Case> cases = {
      {"no words", {}, 0, 10, 10, {}},
      {"one word", {word("Yes.", 1, 1.5)}, 0, 10, 10, {{0, 1, true}, {1.5, 10, true}}},
      {"one word, no length", {word("Yes.", 1, 1.5)}, 0, 10, std::nullopt, {}},
      {"too short", {word("a", 2, 2.3), word("b", 2.45, 2.8)}, 0, 10, std::nullopt, {}},
      {"ellipsis and space", {word("so… ", 1, 1.5), word("b", 2, 2.5)}, 0, 10, std::nullopt, {{1.5, 2, true}}},
      {"question then line break", {word("why?\n", 1, 1.5), word("b", 2, 2.5)}, 0, 10, std::nullopt, {{1.5, 2, false}}},
      {"question and tab", {word("\twhy? \t", 1, 1.5), word("b", 2, 2.5)}, 0, 10, std::nullopt, {{1.5, 2, true}}},
      {"ends at from", {word("a", 1, 1.5), word("b", 2, 2.5)}, 2, 10, std::nullopt, {{1.5, 2, false}}},
      {"starts at to", {word("a", 1, 1.5), word("b", 2, 2.5)}, 0, 1.5, std::nullopt, {{1.5, 2, false}}},
      {"outside", {word("a", 1, 1.5), word("b", 2, 2.5)}, 2.1, 10, std::nullopt, {}},
      {"out of order",
       {word("b!", 2, 2.5), word("a", 1, 1.5)},
       0,
       3,
       3,
       {{0, 1, true}, {1.5, 2, false}, {2.5, 3, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument is the shortest gap that counts: the 0.15 s between 2.3 and 2.45 falls
    // below it.
    EXPECT_EQ(pauses(c.words, c.from, c.to, c.length, 0.25), c.want);
  }
  EXPECT_DOUBLE_EQ((Pause{1, 2, false}).middle(), 1.5);
}

}  // namespace
}  // namespace korvessan
