#pragma once

// Recognised lines of text in a frame, as the footage analysis and the
// checks describe them, and the cleaning every reader of screens shares.

#include "media/vision/Vision.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace korvessan::ScreenReader {

struct Read {
  std::string text;  // cleaned
  vision::Box rect;  // fractions of the picture, origin bottom left
  bool operator==(const Read&) const = default;
};

// The line without the recognition's noise: whitespace collapsed, words
// without a letter or number dropped at both ends, a misread "AI" mended;
// none when two letters and numbers or fewer remain.
std::optional<std::string> clean(std::string_view recognised);

}  // namespace korvessan::ScreenReader
