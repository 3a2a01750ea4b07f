#pragma once

// The camera moves a style asks for. Only the screen zoom travels with edit
// operations so far.

#include "core/json/Coding.hpp"

namespace korvessan {

struct StyleMoves {
  struct Zoom {
    double min = 0;
    double max = 0;
    double in = 0;
    double out = 0;
    double hold = 0;
    bool operator==(const Zoom&) const = default;
  };
};

inline void toJSON(JSONValue& out, const StyleMoves::Zoom& v) {
  out = JSONValue::object();
  put(out, "min", v.min);
  put(out, "max", v.max);
  put(out, "in", v.in);
  put(out, "out", v.out);
  put(out, "hold", v.hold);
}

inline void fromJSON(const JsonIn& in, StyleMoves::Zoom& v) {
  in.req("min", v.min);
  in.req("max", v.max);
  in.req("in", v.in);
  in.req("out", v.out);
  in.req("hold", v.hold);
}

}  // namespace korvessan
