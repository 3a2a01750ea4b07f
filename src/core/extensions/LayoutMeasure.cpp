/*
 * Narrows a face track to the samples that a stretch of a take needs, and turns the measured
 * values into JSON and back. A LayoutMeasure nests its tracks and they nest their samples, so the
 * key names in a writer and its reader must stay the same for a value to survive the trip.
 * Activity samples have their own pair and are not part of a LayoutMeasure.
 */
#include "core/extensions/LayoutMeasure.hpp"

#include <algorithm>
#include <cstddef>

namespace korvessan {

std::vector<FaceSample> FaceTrack::within(double from, double to) const {
  if (samples.empty()) return {};
  size_t lo = 0;
  // Relies on samples in rising time. With samples at 0, 1, 2 and 3 s, a stretch of 1.2–1.8 s
  // returns those at 1 and 2.
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].t <= from) lo = i;
  size_t hi = samples.size() - 1;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].t >= to) {
      hi = i;
      break;
    }
  // Repeated times can put hi before lo; the max then still returns one sample.
  return std::vector<FaceSample>(samples.begin() + static_cast<std::ptrdiff_t>(lo),
                                 samples.begin() + static_cast<std::ptrdiff_t>(std::max(lo, hi)) + 1);
}

void toJSON(JSONValue& out, const FaceSample& v) {
  out = JSONValue::object();
  put(out, "t", v.t);
  put(out, "x", v.x);
  put(out, "y", v.y);
  put(out, "h", v.h);
}

void fromJSON(const JsonIn& in, FaceSample& v) {
  in.req("t", v.t);
  in.req("x", v.x);
  in.req("y", v.y);
  in.req("h", v.h);
}

void toJSON(JSONValue& out, const FaceTrack& v) {
  out = JSONValue::object();
  put(out, "samples", v.samples);
}

void fromJSON(const JsonIn& in, FaceTrack& v) {
  in.req("samples", v.samples);
}

void toJSON(JSONValue& out, const ActivitySample& v) {
  out = JSONValue::object();
  put(out, "t", v.t);
  put(out, "amount", v.amount);
  put(out, "cx", v.cx);
  put(out, "cy", v.cy);
  put(out, "x", v.x);
  put(out, "y", v.y);
  put(out, "w", v.w);
  put(out, "h", v.h);
}

void fromJSON(const JsonIn& in, ActivitySample& v) {
  in.req("t", v.t);
  in.req("amount", v.amount);
  in.req("cx", v.cx);
  in.req("cy", v.cy);
  in.req("x", v.x);
  in.req("y", v.y);
  in.req("w", v.w);
  in.req("h", v.h);
}

void toJSON(JSONValue& out, const LayoutMeasure& v) {
  out = JSONValue::object();
  put(out, "cameras", v.cameras);
  put(out, "screens", v.screens);
  put(out, "faces", v.faces);
}

void fromJSON(const JsonIn& in, LayoutMeasure& v) {
  in.req("cameras", v.cameras);
  in.req("screens", v.screens);
  in.req("faces", v.faces);
}

}  // namespace korvessan
