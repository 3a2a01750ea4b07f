#pragma once

#include "core/json/Coding.hpp"

#include <array>
#include <string_view>

namespace korvessan {

// How freely the editor may read the notes of a turnover.
enum class Latitude { exact, faithful, free };

template <>
struct EnumNames<Latitude> {
  static constexpr std::pair<Latitude, std::string_view> names[] = {
      {Latitude::exact, "exact"}, {Latitude::faithful, "faithful"}, {Latitude::free, "free"}};
};

inline constexpr std::array<Latitude, 3> allLatitudes = {Latitude::exact, Latitude::faithful, Latitude::free};

// The title of the choice.
inline std::string_view label(Latitude latitude) {
  switch (latitude) {
    case Latitude::exact: return "Do what I wrote";
    case Latitude::faithful: return "Read between the lines";
    case Latitude::free: return "Take a pass";
  }
  return {};
}

// The one line under the title.
inline std::string_view detail(Latitude latitude) {
  switch (latitude) {
    case Latitude::exact: return "Change only what each note names. No options.";
    case Latitude::faithful: return "Interpret the intent. Try Feeling notes two ways.";
    case Latitude::free: return "Also suggest changes you didn't ask for, marked Unasked.";
  }
  return {};
}

}  // namespace korvessan
