#include "core/styles/StyleMoves.hpp"

#include "core/json/Json.hpp"

namespace korvessan {

namespace {

template <class T>
std::optional<T> read(const JSONValue& value, void (*decodeInto)(const JsonIn&, T&)) {
  if (!value.is_object()) return std::nullopt;
  try {
    T out{};
    decodeInto(JsonIn(value), out);
    return out;
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

void punchInFrom(const JsonIn& in, StyleMoves::PunchIn& v) {
  in.req("scales", v.scales);
  in.opt("keepIn", v.keepIn);
}

void emphasisFrom(const JsonIn& in, StyleMoves::EmphasisPunch& v) {
  in.req("scale", v.scale);
  in.opt("everySeconds", v.everySeconds);
}

void pushFrom(const JsonIn& in, StyleMoves::SlowPush& v) {
  in.req("from", v.from);
  in.req("to", v.to);
  in.req("longerThan", v.longerThan);
}

void pausesFrom(const JsonIn& in, StyleMoves::TightenPauses& v) {
  in.req("longerThan", v.longerThan);
  in.req("to", v.to);
}

void zoomFrom(const JsonIn& in, StyleMoves::Zoom& v) {
  fromJSON(in, v);
}

template <class T>
void first(T& out, const std::vector<const JSONValue*>& documents, const char* key,
           void (*decodeInto)(const JsonIn&, T&)) {
  for (const JSONValue* document : documents) {
    if (!document) continue;
    if (auto v = read(json::member(json::member(*document, "moves"), key), decodeInto)) {
      out = std::move(*v);
      return;
    }
  }
}

}  // namespace

StyleMoves StyleMoves::standard() {
  StyleMoves m;
  m.punchIn = PunchIn{{1, 1.15}, std::string("thirds")};
  m.emphasisPunch = EmphasisPunch{1.3, 45};
  m.slowPush = SlowPush{1, 1.05, 8};
  m.tightenPauses = TightenPauses{0.35, 0.15};
  m.screenZoom = Zoom{1.4, 2, 0.6, 0.5, 1.5};
  return m;
}

StyleMoves StyleMoves::inForce(const std::vector<const JSONValue*>& documents) {
  StyleMoves m = standard();
  first(m.punchIn, documents, "punchIn", &punchInFrom);
  first(m.emphasisPunch, documents, "emphasisPunch", &emphasisFrom);
  first(m.slowPush, documents, "slowPush", &pushFrom);
  first(m.tightenPauses, documents, "tightenPauses", &pausesFrom);
  first(m.screenZoom, documents, "screenZoom", &zoomFrom);
  return m;
}

}  // namespace korvessan
