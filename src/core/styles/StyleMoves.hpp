#pragma once

// The camera moves a style asks for: the framings of punch-ins, emphasis
// punches and slow pushes, tightened pauses and screen zooms. A style may
// leave any move out; the moves in force take each whole from the first style
// that has it, else from the standard ones.

#include "core/json/Coding.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct StyleMoves {
  struct PunchIn {
    std::vector<double> scales;
    std::optional<std::string> keepIn;
    bool operator==(const PunchIn&) const = default;
  };
  struct EmphasisPunch {
    double scale = 0;
    std::optional<double> everySeconds;
    bool operator==(const EmphasisPunch&) const = default;
  };
  struct SlowPush {
    double from = 0;
    double to = 0;
    double longerThan = 0;
    bool operator==(const SlowPush&) const = default;
  };
  struct TightenPauses {
    double longerThan = 0;
    double to = 0;
    bool operator==(const TightenPauses&) const = default;
  };
  struct Zoom {
    double min = 0;
    double max = 0;
    double in = 0;
    double out = 0;
    double hold = 0;
    bool operator==(const Zoom&) const = default;
  };

  PunchIn punchIn;
  EmphasisPunch emphasisPunch;
  SlowPush slowPush;
  TightenPauses tightenPauses;
  Zoom screenZoom;

  // The built-in moves.
  static StyleMoves standard();
  // The moves of style documents in order of precedence ("moves" of each),
  // each move taken whole from the first document whose move reads, else the
  // standard one. A move that doesn't read counts as left out.
  static StyleMoves inForce(const std::vector<const JSONValue*>& documents);

  bool operator==(const StyleMoves&) const = default;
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
