#pragma once

// The tabs of the answers list and the state of one note's answer in a cut.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

enum class AnswersTab { review, accepted, all };

inline constexpr std::array<AnswersTab, 3> allAnswersTabs{AnswersTab::review, AnswersTab::accepted, AnswersTab::all};

// The raw value is the tab's identity; any other string names no tab.
inline std::string answersTabName(AnswersTab tab) {
  switch (tab) {
    case AnswersTab::review:
      return "review";
    case AnswersTab::accepted:
      return "accepted";
    case AnswersTab::all:
      return "all";
  }
  return "review";
}
inline std::optional<AnswersTab> answersTabNamed(std::string_view name) {
  for (auto tab : allAnswersTabs)
    if (answersTabName(tab) == name) return tab;
  return std::nullopt;
}

// Worked out on demand, never stored.
enum class AnswerStatus { toLook = 0, accepted = 1, reopened = 2 };

}  // namespace korvessan
