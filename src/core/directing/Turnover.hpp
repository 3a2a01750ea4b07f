#pragma once

// A turnover as the edit engine reads it: what kind it is, how far the editor
// may go and where it stands. Other members of a stored value are ignored.

#include "core/directing/DirectingState.hpp"
#include "core/json/Coding.hpp"

#include <string>

namespace korvessan {

enum class TurnoverState { waiting, readBack, cutting, blocked, failed, delivered, cancelled };

template <>
struct EnumNames<TurnoverState> {
  static constexpr std::pair<TurnoverState, std::string_view> names[] = {
      {TurnoverState::waiting, "waiting"},     {TurnoverState::readBack, "readBack"},
      {TurnoverState::cutting, "cutting"},     {TurnoverState::blocked, "blocked"},
      {TurnoverState::failed, "failed"},       {TurnoverState::delivered, "delivered"},
      {TurnoverState::cancelled, "cancelled"}};
};

struct Turnover {
  std::string kind;  // "notes" for a turnover of notes
  Latitude latitude = Latitude::faithful;
  TurnoverState state = TurnoverState::waiting;
};

inline void toJSON(JSONValue& out, const Turnover& v) {
  out = JSONValue::object();
  put(out, "kind", v.kind);
  put(out, "latitude", v.latitude);
  put(out, "state", v.state);
}

inline void fromJSON(const JsonIn& in, Turnover& v) {
  in.req("kind", v.kind);
  in.req("latitude", v.latitude);
  in.req("state", v.state);
}

}  // namespace korvessan
