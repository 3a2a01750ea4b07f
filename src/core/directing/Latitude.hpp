#pragma once

#include "core/directing/DirectingState.hpp"

#include <array>
#include <string_view>

namespace korvessan {

// What the director sees of each `Latitude` (declared with the directing state).

inline constexpr std::array<Latitude, 3> allLatitudes = {Latitude::exact, Latitude::faithful, Latitude::free};

// The title of the choice.
inline std::string_view label(Latitude latitude) {
  switch (latitude) {
    case Latitude::exact:
      return "Do what I wrote";
    case Latitude::faithful:
      return "Read between the lines";
    case Latitude::free:
      return "Take a pass";
  }
  return {};
}

// The one line under the title.
inline std::string_view detail(Latitude latitude) {
  switch (latitude) {
    case Latitude::exact:
      return "Change only what each note names. No options.";
    case Latitude::faithful:
      return "Interpret the intent. Try Feeling notes two ways.";
    case Latitude::free:
      return "Also suggest changes you didn't ask for, marked Unasked.";
  }
  return {};
}

}  // namespace korvessan
