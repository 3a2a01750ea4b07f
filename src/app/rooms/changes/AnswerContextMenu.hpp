#pragma once

// The context menu of an answered note as a plain list, worked out once each
// time the menu opens; the view shows it through its menu control.

#include "app/models/FilmModel.hpp"

#include <functional>
#include <string>
#include <vector>

namespace korvessan {

struct AnswerMenuEntry {
  std::string title;  // empty for the divider
  bool shown = true;
  bool enabled = true;
  bool divider = false;
  std::function<void()> action;
};

std::vector<AnswerMenuEntry> answerContextMenu(FilmModel& model, const ReviewComment& note);

}  // namespace korvessan
