#pragma once

// The words of the editor's activity as the director reads them: a job's
// heading, a step's age, its verb in the past once it is done, the outcome
// of a read-back, what the run spent, and which steps the list shows. No Qt.

#include "core/directing/Turnover.hpp"
#include "core/store/EditorRun.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::EditorActivityText {

// "Cutting Cut 3", "Finishing Launch film", ...; `filmName` none: no film loaded.
std::string title(EditorJob job, std::size_t keptCuts, const std::optional<std::string>& filmName);

// "now", "42 s", "59 min", "2 h" for a moment (seconds since 1970) against now.
std::string ago(double at, double now);

// "Trimming" → "Trimmed", "Reading back" → "Read back"; the first word of a
// longer verb changes and the rest stays; an unknown word stays as it is.
std::string past(std::string_view verb);
// The table `past` reads, present form to past form.
const std::vector<std::pair<std::string_view, std::string_view>>& pastTable();

// "you said OK" or "you adjusted N" after an approved read-back step.
std::optional<std::string> suffix(const EditorActivity& activity, const std::optional<std::string>& runTurnoverID,
                                  const std::vector<Turnover>& turnovers);

// "$0.84"; none when nothing was spent.
std::optional<std::string> spend(const std::optional<double>& dollars);

// The steps a collapsed list shows: every one up to six, else the six newest.
inline constexpr std::size_t collapsedRows = 6;
std::size_t shownCount(std::size_t all, bool showsAll);
bool offersShowAll(std::size_t all, bool showsAll);

// A step counts as stuck after ten minutes without a new line.
inline constexpr double stuckSeconds = 600;
// "This step has taken … If nothing moves …" when the newest step (`newestAt`)
// of an active, unpaused run is that old; none otherwise.
std::optional<std::string> stuckHint(EditorRunState state, std::optional<double> newestAt, double now);

// One row's sentence parts and its accessibility label.
struct Row {
  std::string verb;    // present while in progress, else past
  std::string extras;  // detail and suffix joined with " · "; may be empty
  std::string label;
};
Row row(const EditorActivity& activity, bool inProgress, const std::string& age,
        const std::optional<std::string>& suffix);

}  // namespace korvessan::EditorActivityText
