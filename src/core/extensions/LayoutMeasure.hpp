#pragma once

// What the layout and zoom operations need measured on the footage: which
// takes are cameras and which are screens, where faces sit, and how busy a
// screen recording is over time. Carried inside an operation's measured values.

#include "core/json/Coding.hpp"

#include <map>
#include <string>
#include <vector>

namespace korvessan {

// Where a face is at one moment of a take: time in take seconds, the face's
// centre and height as fractions of the frame.
struct FaceSample {
  double t = 0;
  double x = 0;
  double y = 0;
  double h = 0;
  bool operator==(const FaceSample&) const = default;
};

struct FaceTrack {
  using Sample = FaceSample;
  std::vector<FaceSample> samples;

  // The samples over [from, to] in take seconds, with the last one at or
  // before `from` and the first at or after `to` so a caller can interpolate
  // across the whole stretch; never empty for a track that is not.
  std::vector<FaceSample> within(double from, double to) const;
  bool operator==(const FaceTrack&) const = default;
};

struct ActivitySample {
  double t = 0;
  double amount = 0;
  double cx = 0;
  double cy = 0;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  bool operator==(const ActivitySample&) const = default;
};

struct LayoutMeasure {
  std::vector<std::string> cameras;
  std::vector<std::string> screens;
  std::map<std::string, FaceTrack> faces;
  bool operator==(const LayoutMeasure&) const = default;
};

void toJSON(JSONValue& out, const FaceSample& v);
void fromJSON(const JsonIn& in, FaceSample& v);
void toJSON(JSONValue& out, const FaceTrack& v);
void fromJSON(const JsonIn& in, FaceTrack& v);
void toJSON(JSONValue& out, const ActivitySample& v);
void fromJSON(const JsonIn& in, ActivitySample& v);
void toJSON(JSONValue& out, const LayoutMeasure& v);
void fromJSON(const JsonIn& in, LayoutMeasure& v);

}  // namespace korvessan
