#pragma once

// The camera moves a style asks for: the framings of punch-ins, emphasis
// punches and slow pushes, tightened pauses and screen zooms. A style may
// leave any move out; the moves in force take each whole from the first
// style that has it, else from the standard ones.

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
  struct Emphasis {
    double scale = 0;
    std::optional<double> everySeconds;
    bool operator==(const Emphasis&) const = default;
  };
  struct Push {
    double from = 0;
    double to = 0;
    double longerThan = 0;
    bool operator==(const Push&) const = default;
  };
  struct Pauses {
    double longerThan = 0;
    double to = 0;
    bool operator==(const Pauses&) const = default;
  };
  struct Zoom {
    double min = 0;
    double max = 0;
    double in = 0;
    double out = 0;
    double hold = 0;
    bool operator==(const Zoom&) const = default;
  };

  std::optional<PunchIn> punchIn;
  std::optional<Emphasis> emphasisPunch;
  std::optional<Push> slowPush;
  std::optional<Pauses> tightenPauses;
  std::optional<Zoom> screenZoom;

  // The built-in moves, all five.
  static const StyleMoves& standard();
  // These moves, each one they lack taken whole from `base`.
  StyleMoves over(const StyleMoves& base) const;

  bool operator==(const StyleMoves&) const = default;
};

void toJSON(JSONValue& out, const StyleMoves::PunchIn& v);
void fromJSON(const JsonIn& in, StyleMoves::PunchIn& v);
void toJSON(JSONValue& out, const StyleMoves::Emphasis& v);
void fromJSON(const JsonIn& in, StyleMoves::Emphasis& v);
void toJSON(JSONValue& out, const StyleMoves::Push& v);
void fromJSON(const JsonIn& in, StyleMoves::Push& v);
void toJSON(JSONValue& out, const StyleMoves::Pauses& v);
void fromJSON(const JsonIn& in, StyleMoves::Pauses& v);
void toJSON(JSONValue& out, const StyleMoves::Zoom& v);
void fromJSON(const JsonIn& in, StyleMoves::Zoom& v);
// Strict: an object whose every present move reads whole.
void toJSON(JSONValue& out, const StyleMoves& v);
void fromJSON(const JsonIn& in, StyleMoves& v);

}  // namespace korvessan
