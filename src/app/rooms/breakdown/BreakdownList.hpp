#pragma once

// What the breakdown list says: the head's subtitle, chips and progress, the
// update banner, the editor's line, each setup's head and each shot row's
// caption, status and place in the script.

#include "app/rooms/breakdown/BreakdownPage.hpp"
#include "core/store/EditorRun.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan::BreakdownList {

// What the film adds to the breakdown: whether footage is in, how many
// takes, the runs (oldest first) and the script.
struct Context {
  bool footageStage = false;  // OK'd and the film has assets
  int64_t footageCount = 0;
  std::optional<EditorRun> active;  // starting or working
  const std::vector<EditorRun>* runs = nullptr;
};

// "$4.50" below 10, else "$12".
std::string amount(double dollars);

std::string subtitle(const Breakdown& breakdown, const Context& context);

struct Chip {
  std::string text;
  std::string style;  // "plain", "agent", "ok", "bad", "label"
  std::string icon;   // "" for none
  bool operator==(const Chip&) const = default;
};
// "1 question" / "3 questions" and the first asked shot in stored order.
struct QuestionChip {
  std::string text;
  std::string shotID;
};
std::optional<QuestionChip> questionChip(const Breakdown& breakdown);
// One chip per source that has shots: shoot, screen, sound, make, have.
std::vector<Chip> sourceChips(const Breakdown& breakdown);
// "5 of 12 in" and its fraction.
struct Progress {
  std::string text;
  double value = 0;
};
Progress progress(const Breakdown& breakdown, const BreakdownPage::Values& values);

struct UpdateBanner {
  std::string title;
  std::string detail;
};
std::optional<UpdateBanner> updateBanner(const Breakdown& breakdown, const AVScript& script, const Context& context);
std::optional<std::string> editorSays(const Breakdown& breakdown, const BreakdownPage::Values& values,
                                      const Context& context);

// "3 of 5" in the footage stage, else "1 shot" / "4 shots".
std::string groupCount(const std::vector<BreakdownShot>& shots, const BreakdownPage::Values& values, bool footageStage);
// By the first row each plays in; the rest after; then by code as text.
std::vector<BreakdownShot> inScriptOrder(const Breakdown& breakdown, const BreakdownPage::Values& values);

std::string caption(const Breakdown& breakdown, const BreakdownShot& shot, const ShotCoverage& coverage,
                    const Dailies& dailies);
Chip status(const BreakdownShot& shot, const ShotCoverage& coverage, bool footageStage);
// The gem before a code: added after the OK, or new in this pass.
bool marked(const Breakdown& breakdown, const BreakdownShot& shot);

}  // namespace korvessan::BreakdownList
