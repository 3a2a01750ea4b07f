#pragma once

// The short count and duration texts of the dailies views, and what a take's
// record says in short: the editor's suggestion cut down and split, and the
// number that orders takes within a setup.

#include "core/directing/Dailies.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace korvessan {

namespace DailiesFormat {

// "1 take", "0 takes", "3 scenes".
std::string count(int64_t n, const std::string& singular, const std::optional<std::string>& plural = std::nullopt);
// "45 m", "2 h 5 m"; minutes rounded with halves away from zero. Not-a-number
// reads as 0 and a total past what the minutes can hold as the largest.
std::string hoursMinutes(double seconds);

}  // namespace DailiesFormat

struct SuggestionReason {
  std::string main;
  std::optional<std::string> more;
  friend bool operator==(const SuggestionReason&, const SuggestionReason&) = default;
};

// The suggestion cut to its first phrase, lower-cased at its start.
std::optional<std::string> suggestionShort(const TakeInfo& take);
// The suggestion's first sentence and the rest.
std::optional<SuggestionReason> suggestionReason(const TakeInfo& take);
// The digits of the code read as one number; no digits, or none that read, sort last.
int64_t takeNumber(const TakeInfo& take);

}  // namespace korvessan
