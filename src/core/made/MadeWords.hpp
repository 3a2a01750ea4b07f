#pragma once

// The small text tests the catalogue and the routing read model names with.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::made {

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool holds(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace korvessan::made
