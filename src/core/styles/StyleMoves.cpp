/*
 * Turns a style's camera moves to and from JSON and fills the gaps in one set of moves from
 * another. Each move has its own pair of functions, and the pair for the whole set leans on them
 * under the same keys, so a key must change on both sides at once. Reading marks as optional the
 * five moves, "keepIn" and "everySeconds"; the numbers that define a move are required once it is
 * present.
 */
#include "core/styles/StyleMoves.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const StyleMoves::PunchIn& v) {
  out = JSONValue::object();
  put(out, "scales", v.scales);
  put(out, "keepIn", v.keepIn);
}

void fromJSON(const JsonIn& in, StyleMoves::PunchIn& v) {
  in.expectObject();
  in.req("scales", v.scales);
  in.opt("keepIn", v.keepIn);
}

void toJSON(JSONValue& out, const StyleMoves::Emphasis& v) {
  out = JSONValue::object();
  put(out, "scale", v.scale);
  put(out, "everySeconds", v.everySeconds);
}

void fromJSON(const JsonIn& in, StyleMoves::Emphasis& v) {
  in.expectObject();
  in.req("scale", v.scale);
  in.opt("everySeconds", v.everySeconds);
}

void toJSON(JSONValue& out, const StyleMoves::Push& v) {
  out = JSONValue::object();
  put(out, "from", v.from);
  put(out, "to", v.to);
  put(out, "longerThan", v.longerThan);
}

void fromJSON(const JsonIn& in, StyleMoves::Push& v) {
  in.expectObject();
  in.req("from", v.from);
  in.req("to", v.to);
  in.req("longerThan", v.longerThan);
}

void toJSON(JSONValue& out, const StyleMoves::Pauses& v) {
  out = JSONValue::object();
  put(out, "longerThan", v.longerThan);
  put(out, "to", v.to);
}

void fromJSON(const JsonIn& in, StyleMoves::Pauses& v) {
  in.expectObject();
  in.req("longerThan", v.longerThan);
  in.req("to", v.to);
}

void toJSON(JSONValue& out, const StyleMoves::Zoom& v) {
  out = JSONValue::object();
  put(out, "min", v.min);
  put(out, "max", v.max);
  put(out, "in", v.in);
  put(out, "out", v.out);
  put(out, "hold", v.hold);
}

void fromJSON(const JsonIn& in, StyleMoves::Zoom& v) {
  in.expectObject();
  in.req("min", v.min);
  in.req("max", v.max);
  in.req("in", v.in);
  in.req("out", v.out);
  in.req("hold", v.hold);
}

void toJSON(JSONValue& out, const StyleMoves& v) {
  out = JSONValue::object();
  put(out, "punchIn", v.punchIn);
  put(out, "emphasisPunch", v.emphasisPunch);
  put(out, "slowPush", v.slowPush);
  put(out, "tightenPauses", v.tightenPauses);
  put(out, "screenZoom", v.screenZoom);
}

void fromJSON(const JsonIn& in, StyleMoves& v) {
  in.expectObject();
  in.opt("punchIn", v.punchIn);
  in.opt("emphasisPunch", v.emphasisPunch);
  in.opt("slowPush", v.slowPush);
  in.opt("tightenPauses", v.tightenPauses);
  in.opt("screenZoom", v.screenZoom);
}

// Built once, on the first call, and shared from then on; the reference stays good until the
// program ends. With all five moves set, using it as the last base leaves no move empty.
const StyleMoves& StyleMoves::standard() {
  static const StyleMoves moves = [] {
    StyleMoves m;
    m.punchIn = PunchIn{{1.0, 1.15}, std::string("thirds")};
    m.emphasisPunch = Emphasis{1.3, 45.0};
    m.slowPush = Push{1.0, 1.05, 8};
    m.tightenPauses = Pauses{0.35, 0.15};
    m.screenZoom = Zoom{1.4, 2.0, 0.6, 0.5, 1.5};
    return m;
  }();
  return moves;
}

// Works on a copy, so neither side changes, and chained calls let the earlier style win. Fields
// are not merged within a move: a punch-in with scales 1.0 and 1.2 but no keepIn stays without
// one, even over the standard "thirds".
StyleMoves StyleMoves::over(const StyleMoves& base) const {
  StyleMoves m = *this;
  if (!m.punchIn) m.punchIn = base.punchIn;
  if (!m.emphasisPunch) m.emphasisPunch = base.emphasisPunch;
  if (!m.slowPush) m.slowPush = base.slowPush;
  if (!m.tightenPauses) m.tightenPauses = base.tightenPauses;
  if (!m.screenZoom) m.screenZoom = base.screenZoom;
  return m;
}

}  // namespace korvessan
