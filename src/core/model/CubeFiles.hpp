#pragma once

// Whether a camera LUT setting names a ".cube" file. The edit, the renderer
// and the hand-off must agree, or a LUT set as "Red.CUBE" is reported set and
// never drawn; the suffix is compared without case everywhere.

#include <string_view>

namespace korvessan {

inline bool namesCubeFile(std::string_view path) {
  constexpr std::string_view suffix = ".cube";
  if (path.size() < suffix.size()) return false;
  std::string_view end = path.substr(path.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = end[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace korvessan
