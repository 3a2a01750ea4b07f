#pragma once

// The directing state as the edit engine reads it (picture lock), and the
// latitude a notes turnover gives the editor.

#include "core/directing/Latitude.hpp"
#include "core/json/Coding.hpp"

namespace korvessan {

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
