#pragma once

// The directing state as the edit engine reads it (picture lock), and the
// latitude a notes turnover gives the editor.

#include "core/json/Coding.hpp"

namespace korvessan {

// How far the editor may go beyond the notes: "free" is shown to the director
// as “Take a pass”.
enum class Latitude { exact, faithful, free };

template <>
struct EnumNames<Latitude> {
  static constexpr std::pair<Latitude, std::string_view> names[] = {
      {Latitude::exact, "exact"}, {Latitude::faithful, "faithful"}, {Latitude::free, "free"}};
};

struct DirectingState {
  bool pictureLocked = false;

  bool operator==(const DirectingState&) const = default;
};

inline void toJSON(JSONValue& out, const DirectingState& v) {
  out = JSONValue::object();
  put(out, "pictureLocked", v.pictureLocked);
}

inline void fromJSON(const JsonIn& in, DirectingState& v) {
  in.opt("pictureLocked", v.pictureLocked);
}

}  // namespace korvessan
