#pragma once

// The volume curve of one placed sound stream over the stretch of the cut
// where it is heard: a short list of points joined by straight lines in
// linear gain. Fades need only their ends; changes in dB are cut into steps of
// about one dB, so a line between two points stays close to the curve.

#include "core/model/Clip.hpp"
#include "core/model/Sequence.hpp"

#include <vector>

namespace korvessan::AudioEnvelope {

struct Point {
  double t = 0;    // seconds on the cut
  float gain = 0;  // linear, never below 0

  bool operator==(const Point&) const = default;
};

// Stream, clip, track and mix gains with the clip's and track's keys and the
// longer of the stream's and the clip's fade at each end. `track` is null when
// no track settings apply. An empty list unless from < to.
std::vector<Point> points(const Clip& clip, double streamDB, double streamFadeIn, double streamFadeOut,
                          const TrackSettings* track, double mixDB, double from, double to);

}  // namespace korvessan::AudioEnvelope
