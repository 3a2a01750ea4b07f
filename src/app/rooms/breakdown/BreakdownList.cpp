/*
 * Turns a breakdown, its looked-up values and the film's context into the words and chips the
 * breakdown list shows. These are free functions that keep no state: the room view passes in the
 * breakdown, the Values built for it and a Context, and gets back plain structs and strings. Two
 * inputs steer most of the wording: whether the breakdown is OK'd and whether the film is in the
 * footage stage. Coverage is read through Values::coverageOf, or handed in for the functions that
 * deal with a single shot. An empty optional means there is nothing to show.
 */
#include "app/rooms/breakdown/BreakdownList.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>

namespace korvessan::BreakdownList {

namespace {

// A shot without a coverage entry reads as planned, so it counts as not got.
bool isGot(const BreakdownPage::Values& values, const BreakdownShot& shot) {
  return values.coverageOf(shot.id).kind == ShotCoverage::Case::got;
}

// A question stays on the shot after it is answered; answeredAt is what closes it.
bool openQuestion(const BreakdownShot& shot) {
  return shot.question && !shot.question->answeredAt;
}

// The separator goes before each part but the first, so one part stands alone and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view with) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += with;
    out += parts[i];
  }
  return out;
}

}  // namespace

// The choice is made on the unrounded value: 9.999 is below 10 and prints "$10.00", while 10
// prints "$10".
std::string amount(double dollars) {
  // fmt never reads the locale here: "$4.50" everywhere.
  return dollars < 10 ? fmt::format("${:.2f}", dollars) : fmt::format("${:.0f}", dollars);
}

std::string subtitle(const Breakdown& breakdown, const Context& context) {
  const std::string n = std::to_string(breakdown.shots.size());
  if (!breakdown.isOK()) return n + " shots from the script you OK\u2019d \u00B7 OK it and the numbers become slates";
  if (context.footageStage) return n + " shots \u00B7 " + std::to_string(context.footageCount) + " takes in";
  return n + " shots \u00B7 nothing shot yet";
}

// The count goes up only for open questions, because the && skips the increment for the others.
// The first hit sees 0 and stores its id, later hits only count. With open questions on the second
// and fifth shots the chip reads "2 questions" and carries the second shot's id.
std::optional<QuestionChip> questionChip(const Breakdown& breakdown) {
  std::size_t count = 0;
  std::string first;
  for (const BreakdownShot& shot : breakdown.shots)
    if (openQuestion(shot) && count++ == 0) first = shot.id;
  if (count == 0) return std::nullopt;
  return QuestionChip{count == 1 ? "1 question" : std::to_string(count) + " questions", first};
}

std::vector<Chip> sourceChips(const Breakdown& breakdown) {
  std::vector<Chip> out;
  for (ShotSource source :
       {ShotSource::shoot, ShotSource::screen, ShotSource::sound, ShotSource::make, ShotSource::have}) {
    const auto n = std::count_if(breakdown.shots.begin(), breakdown.shots.end(),
                                 [&](const BreakdownShot& s) { return s.source == source; });
    // A source without shots gets no chip, so the row holds between zero and five.
    if (n == 0) continue;
    std::string text = label(source) + " " + std::to_string(n);
    // The estimate is the whole breakdown's and is left off when it is zero, so the chip never
    // says "about $0.00".
    if (source == ShotSource::make && breakdown.estimate() > 0) text += " \u00B7 about " + amount(breakdown.estimate());
    out.push_back({std::move(text),
                   source == ShotSource::make   ? "agent"
                   : source == ShotSource::have ? "ok"
                                                : "plain",
                   ""});
  }
  return out;
}

Progress progress(const Breakdown& breakdown, const BreakdownPage::Values& values) {
  const auto got =
      std::count_if(breakdown.shots.begin(), breakdown.shots.end(), [&](const auto& s) { return isGot(values, s); });
  const std::size_t total = breakdown.shots.size();
  // An empty breakdown divides by 1 instead of 0 and gives "0 of 0 in" with value 0, where 0/0
  // would hand the progress bar a NaN. With 5 of 12 got the value is about 0.417.
  return {std::to_string(got) + " of " + std::to_string(total) + " in", double(got) / double(total ? total : 1)};
}

std::optional<UpdateBanner> updateBanner(const Breakdown& breakdown, const AVScript& script, const Context& context) {
  // A breakdown without a stored revision counts as revision 0. Made at revision 3, it shows no
  // banner while the script is at 3 and shows one once the script reaches 4.
  if (breakdown.scriptRevision.value_or(0) >= script.revision) return std::nullopt;
  // A queued, waiting, paused or failed breakdown run doesn't hide it.
  if (context.active && context.active->job == EditorJob::breakdown) return std::nullopt;
  return UpdateBanner{
      "The script changed after this breakdown was made.",
      breakdown.isOK() ? "Shot numbers and your edits stay." : "The editor brings the shots up to date."};
}

// The cases are tried in order of urgency: a breakdown run in progress, then missing shots in the
// footage stage, then the summary of the last finished breakdown. Each falls through to the next
// when it has nothing to say.
std::optional<std::string> editorSays(const Breakdown& breakdown, const BreakdownPage::Values& values,
                                      const Context& context) {
  if (context.active && context.active->job == EditorJob::breakdown) {
    // A set, because several shots can play in the same row: shots on rows {a, b} and {b, c} name
    // 3 moments, not 4.
    std::set<std::string> named;
    for (const BreakdownShot& shot : breakdown.shots) named.insert(shot.rowIDs.begin(), shot.rowIDs.end());
    return "Breaking down the script: " + std::to_string(named.size()) + " of its " +
           std::to_string(values.script.rows.size()) + " moments have a shot so far.";
  }
  if (context.footageStage) {
    std::vector<std::string> missing;
    for (const BreakdownShot& shot : breakdown.shots)
      if (values.coverageOf(shot.id).kind == ShotCoverage::Case::missing) missing.push_back(shot.code);
    if (!missing.empty())
      return joined(missing, ", ") +
             " didn\u2019t come in. Choose what to do with each: make it, pick it up on the next shoot, or do without.";
  }
  // Runs are stored oldest first, so walking backwards finds the newest finished breakdown; runs
  // of other jobs and unfinished ones are passed over. The pointer is null when there is no film.
  if (context.runs)
    for (auto it = context.runs->rbegin(); it != context.runs->rend(); ++it)
      if (it->job == EditorJob::breakdown && it->state == EditorRunState::done) return it->summary;
  return std::nullopt;
}

std::string groupCount(const std::vector<BreakdownShot>& shots, const BreakdownPage::Values& values,
                       bool footageStage) {
  if (footageStage) {
    const auto got = std::count_if(shots.begin(), shots.end(), [&](const auto& s) { return isGot(values, s); });
    return std::to_string(got) + " of " + std::to_string(shots.size());
  }
  return shots.size() == 1 ? "1 shot" : std::to_string(shots.size()) + " shots";
}

std::vector<BreakdownShot> inScriptOrder(const Breakdown& breakdown, const BreakdownPage::Values& values) {
  std::vector<std::pair<int64_t, const BreakdownShot*>> keyed;
  for (const BreakdownShot& shot : breakdown.shots) {
    // Starts at the largest value so that a shot whose rows are not in the script, or that names
    // none, sorts after the others. A shot in rows 7 and 3 gets key 3.
    int64_t key = std::numeric_limits<int64_t>::max();
    for (const auto& id : shot.rowIDs)
      if (auto it = values.rowNumber.find(id); it != values.rowNumber.end()) key = std::min(key, it->second);
    // Pointers keep the sort from moving whole shots. They point into breakdown.shots, which stays
    // unchanged until the copies are made below.
    keyed.emplace_back(key, &shot);
  }
  // Codes as plain text here: 10A before 2A.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second->code < b.second->code;
  });
  std::vector<BreakdownShot> out;
  for (const auto& [_, shot] : keyed) out.push_back(*shot);
  return out;
}

std::string caption(const Breakdown& breakdown, const BreakdownShot& shot, const ShotCoverage& coverage,
                    const Dailies& dailies) {
  // Takes are named only once the breakdown is OK'd; before that a got shot is described by its
  // source, size and move like the others.
  if (coverage.kind == ShotCoverage::Case::got && breakdown.isOK()) {
    std::string text = coverage.got.size() == 1 ? "1 take" : std::to_string(coverage.got.size()) + " takes";
    for (const auto& id : coverage.got) {
      auto it = dailies.takes.find(id);
      // An id without a take in the dailies still counts in the number above but can't supply the
      // circled code.
      if (it == dailies.takes.end() || !it->second.circled) continue;
      // The first circled take decides, code or none.
      if (it->second.code) text += " \u00B7 " + *it->second.code + " circled";
      break;
    }
    return text;
  }
  if (coverage.kind == ShotCoverage::Case::needsFootage) return "Not added yet";
  if (shot.source == ShotSource::make)
    return shot.estimate ? "Made shot \u00B7 about " + amount(*shot.estimate) : "Made in Korvessan \u00B7 free";
  // Each part is optional, so a shot with no size or move, and not sound only, gets an empty
  // caption.
  std::vector<std::string> parts;
  if (shot.source == ShotSource::sound) parts.push_back("Sound only");
  if (shot.size) parts.push_back(label(*shot.size));
  if (shot.move) parts.push_back(label(*shot.move));
  return joined(parts, " \u00B7 ");
}

// Coverage picks the chip, and the footage stage changes only the got case: the same shot reads
// "Got it" there and shows its source label before it. Footage the film already has keeps its
// checkmark in both.
Chip status(const BreakdownShot& shot, const ShotCoverage& coverage, bool footageStage) {
  const bool have = shot.source == ShotSource::have;
  switch (coverage.kind) {
    case ShotCoverage::Case::got:
      if (footageStage) return {have ? "Have it" : "Got it", "ok", "checkmark"};
      return {label(shot.source), have ? "ok" : "plain", have ? "checkmark" : ""};
    case ShotCoverage::Case::planned:
      return {label(shot.source), "plain", ""};
    case ShotCoverage::Case::missing:
      if (!shot.missing) return {"Missing", "bad", "exclamationmark.triangle"};
      // A missing shot shows the choice made for it; until one is made it stays "Missing" in the
      // bad style.
      switch (*shot.missing) {
        case MissingChoice::make:
          return {"Make", "agent", ""};
        case MissingChoice::pickup:
          return {"Pick up", "plain", ""};
        case MissingChoice::without:
          return {"Without", "label", ""};
      }
      break;
    case ShotCoverage::Case::needsFootage:
      return {"Add footage", "plain", ""};
    case ShotCoverage::Case::toMake:
      return {"Make", "agent", ""};
  }
  return {label(shot.source), "plain", ""};
}

bool marked(const Breakdown& breakdown, const BreakdownShot& shot) {
  // The pass test needs pass > 1 because in the first pass all the shots are new and a mark would
  // single out none. In pass 2 a shot with pass 2 is marked and one with pass 1 is not.
  return shot.addedAfterOK == true || (breakdown.pass > 1 && shot.pass == breakdown.pass);
}

}  // namespace korvessan::BreakdownList
