#pragma once

// A take's slate: the planned shot (12A) and often the take number, read from
// the words said at the head of the take or from the start of its file name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct Slate {
  struct Mark {
    std::string code;  // digits and one upper-case letter
    std::optional<int64_t> take;
    bool operator==(const Mark&) const = default;
  };

  // Only words starting this early in a take are read for a spoken slate.
  static constexpr double headSeconds = 10;

  static const std::map<std::string, int64_t>& numbers();
  static const std::map<std::string, std::string>& letters();

  // The mark said in the first 16 words.
  static std::optional<Mark> spoken(const std::vector<std::string>& words);
  // The mark at the start of a file name, its extension aside.
  static std::optional<Mark> fileName(std::string_view name);
};

}  // namespace korvessan
