#pragma once

// The sentence embedding search rows carry.

#include <optional>
#include <string_view>
#include <vector>

namespace korvessan::FootageSearch {

// None for blank text, and none in this copy: it has no sentence embedding
// yet, so search rows are stored without vectors.
std::optional<std::vector<float>> vector(std::string_view text);

}  // namespace korvessan::FootageSearch
