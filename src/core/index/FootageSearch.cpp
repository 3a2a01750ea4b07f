#include "core/index/FootageSearch.hpp"

namespace korvessan::FootageSearch {

std::optional<std::vector<float>> vector(std::string_view) {
  return std::nullopt;
}

}  // namespace korvessan::FootageSearch
