/*
 * Turns runs, activity steps and turnovers into the short English phrases the director reads. The
 * functions are pure: time and list sizes come in as arguments, so the same input gives the same
 * words. `row` puts a step together from an age made by `ago`, a verb put through `past` and an
 * outcome from `suffix`, while the others stand alone.
 */
#include "editor/runs/EditorActivityText.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan::EditorActivityText {

std::string title(EditorJob job, std::size_t keptCuts, const std::optional<std::string>& filmName) {
  switch (job) {
    case EditorJob::logFootage:
      return "Logging footage";
    case EditorJob::assemble:
      return "Building the assembly";
    case EditorJob::turnover:
      // The cut being made comes after the kept ones, so two kept cuts read "Cutting Cut 3".
      return "Cutting Cut " + std::to_string(keptCuts + 1);
    case EditorJob::finish:
      return "Finishing " + filmName.value_or("Film");
    case EditorJob::style:
      return "Making a style";
    case EditorJob::technique:
      return "Learning a technique";
    case EditorJob::script:
      return "Writing the picture";
    case EditorJob::breakdown:
      return "Breaking down the script";
  }
  return {};
}

std::string ago(double at, double now) {
  const double d = now - at;
  // A moment in the future gives a negative age and also reads "now", as does NaN.
  if (std::isnan(d) || d < 5) return "now";
  // Whole units, truncated; an age beyond any clock's reach still reads in hours.
  if (d < 60) return std::to_string(int64_t(d)) + " s";
  if (d < 3600) return std::to_string(int64_t(d / 60)) + " min";
  // The cap keeps the value within int64_t, where converting a larger double would be undefined.
  // Truncation makes 7199 s read "1 h".
  const double hours = std::min(d / 3600, 9.0e15);
  return std::to_string(int64_t(hours)) + " h";
}

const std::vector<std::pair<std::string_view, std::string_view>>& pastTable() {
  static const std::vector<std::pair<std::string_view, std::string_view>> table = {
      {"Adding", "Added"},         {"Placing", "Placed"},         {"Trimming", "Trimmed"},   {"Removing", "Removed"},
      {"Moving", "Moved"},         {"Splitting", "Split"},        {"Rolling", "Rolled"},     {"Slipping", "Slipped"},
      {"Sliding", "Slid"},         {"Overlapping", "Overlapped"}, {"Swapping", "Swapped"},   {"Cutting", "Cut"},
      {"Tightening", "Tightened"}, {"Retiming", "Retimed"},       {"Holding", "Held"},       {"Reframing", "Reframed"},
      {"Balancing", "Balanced"},   {"Matching", "Matched"},       {"Adjusting", "Adjusted"}, {"Mixing", "Mixed"},
      {"Fading", "Faded"},         {"Ducking", "Ducked"},         {"Changing", "Changed"},   {"Copying", "Copied"},
      {"Titling", "Titled"},       {"Renaming", "Renamed"},       {"Making", "Made"},        {"Drawing", "Drew"},
      {"Asking", "Asked"},         {"Delivering", "Delivered"},   {"Logging", "Logged"},     {"Finishing", "Finished"},
      {"Bringing", "Brought"},     {"Exporting", "Exported"},     {"Saving", "Saved"},       {"Restoring", "Restored"},
      {"Answering", "Answered"},   {"Writing", "Wrote"},          {"Running", "Ran"},        {"Inserting", "Inserted"},
      {"Editing", "Edited"},
  };
  return table;
}

std::string past(std::string_view verb) {
  // Handled first because the lookup below sees just the first word, and "Reading" is not in the
  // table.
  if (verb == "Reading back") return "Read back";
  const auto space = verb.find(' ');
  const std::string_view first = verb.substr(0, space);
  const auto& table = pastTable();
  const auto found = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == first; });
  if (first.empty() || found == table.end()) return std::string(verb);
  // The rest is taken from the space onward, so "Trimming the end" becomes "Trimmed the end".
  return std::string(found->second) + std::string(space == std::string_view::npos ? "" : verb.substr(space));
}

std::optional<std::string> suffix(const EditorActivity& activity, const std::optional<std::string>& runTurnoverID,
                                  const std::vector<Turnover>& turnovers) {
  if (activity.verb != "Reading back") return std::nullopt;
  // The step's own turnover wins over the run's.
  const auto id = activity.turnoverID ? activity.turnoverID : runTurnoverID;
  if (!id) return std::nullopt;
  const auto t = std::find_if(turnovers.begin(), turnovers.end(), [&](const Turnover& x) { return x.id == *id; });
  // Before approval there is no outcome to tell, even if adjustments exist.
  if (t == turnovers.end() || !t->readBackApproved) return std::nullopt;
  if (t->adjustments.empty()) return "you said OK";
  return "you adjusted " + std::to_string(t->adjustments.size());
}

std::optional<std::string> spend(const std::optional<double>& dollars) {
  // Zero, negative, infinite and NaN amounts all give no text.
  if (!dollars || !std::isfinite(*dollars) || !(*dollars > 0)) return std::nullopt;
  return fmt::format("${:.2f}", *dollars);
}

std::size_t shownCount(std::size_t all, bool showsAll) {
  // Six steps are shown in full; with seven, a collapsed list shows six and `offersShowAll`
  // becomes true.
  return showsAll || all <= collapsedRows ? all : collapsedRows;
}

bool offersShowAll(std::size_t all, bool showsAll) {
  return !showsAll && all > collapsedRows;
}

std::optional<std::string> stuckHint(EditorRunState state, std::optional<double> newestAt, double now) {
  const bool active = state == EditorRunState::starting || state == EditorRunState::working;
  // The negated comparison makes a NaN age give no hint. At exactly 600 s the hint appears,
  // reading "10 min".
  if (!active || !newestAt || !(now - *newestAt >= stuckSeconds)) return std::nullopt;
  return "This step has taken " + ago(*newestAt, now) +
         ". If nothing moves in a few minutes, Stop and turn over again.";
}

Row row(const EditorActivity& activity, bool inProgress, const std::string& age,
        const std::optional<std::string>& suffix) {
  Row r;
  r.verb = inProgress ? activity.verb : past(activity.verb);
  std::vector<std::string> extras;
  if (activity.detail) extras.push_back(*activity.detail);
  if (suffix) extras.push_back(*suffix);
  std::string spoken;
  for (std::size_t i = 0; i < extras.size(); ++i) {
    // The visible text joins its parts with a dot, the spoken label with commas.
    r.extras += (i ? " · " : "") + extras[i];
    spoken += (i ? ", " : "") + extras[i];
  }
  // A step in progress for 42 s is labelled "Now, for 42 s: Trimming ..."; one finished two
  // minutes ago "2 min ago: Trimmed ...".
  const std::string when = inProgress ? (age == "now" ? "Now" : "Now, for " + age) : age + " ago";
  r.label = when + ": " + r.verb + " " + activity.object + (spoken.empty() ? "" : ", " + spoken);
  return r;
}

}  // namespace korvessan::EditorActivityText
