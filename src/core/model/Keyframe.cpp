/*
 * Reads an animated value off a list of points, and feeds the points to hashes and JSON.
 */
#include "core/model/Keyframe.hpp"

namespace korvessan {

std::optional<double> Keyframe::value(const std::vector<Keyframe>& keys, double at) {
  if (keys.empty()) return std::nullopt;
  if (keys.size() == 1 || at <= keys[0].t) return keys[0].v;
  for (size_t k = 1; k < keys.size(); ++k) {
    // A time equal to a point's moves on, so of two points at one time the later gives the value.
    if (!(at < keys[k].t)) continue;
    const Keyframe& a = keys[k - 1];
    const Keyframe& b = keys[k];
    double span = b.t - a.t;
    if (!(span > 0)) return b.v;
    double f = (at - a.t) / span;
    // The earlier point's ease shapes the stretch; smooth turns 0.25 into 0.0625 * 2.5 = 0.15625.
    if (a.ease == "hold")
      f = 0;
    else if (a.ease == "smooth")
      f = f * f * (3 - 2 * f);
    return a.v + (b.v - a.v) * f;
  }
  return keys.back().v;
}

void feed(HashFeed& h, const Keyframe& k) {
  h(k.t, k.v, k.ease);
}

void toJSON(JSONValue& out, const Keyframe& k) {
  out = JSONValue::object();
  put(out, "t", k.t);
  put(out, "v", k.v);
  put(out, "ease", k.ease);
}

void fromJSON(const JsonIn& in, Keyframe& k) {
  in.req("t", k.t);
  in.req("v", k.v);
  in.opt("ease", k.ease);
}

}  // namespace korvessan
