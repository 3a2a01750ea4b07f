// The editor pill: what the film's editor is doing, in one line, and the
// footage still to log.

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmQueries.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace korvessan {

namespace {

using Pill = EditorPillState;
using C = EditorPillState::Case;

bool byEditor(const FinishingItem& item) {
  return std::find(item.by.begin(), item.by.end(), "editor") != item.by.end();
}

std::string of(int k, int n) {
  return std::to_string(k) + " of " + std::to_string(n);
}

}  // namespace

// The first case that holds decides the pill, so the order of the tests is the order of
// importance. Moving one changes what hides what: offline, paused and missing takes cover
// everything below them, and "Ready" remains when nothing else applies.
EditorPillState FilmQueries::pill() const {
  int cant = 0;
  int asked = 0;
  // Questions are split up front because several cases below need the two counts. In those cases
  // "cant" is tested first, so it hides ordinary questions.
  for (const auto& q : openQuestions()) (q.kind == "cant" ? cant : asked)++;

  if (film_.layers().offline()) return Pill::of(C::offline);
  if (film_.directing().editorPaused) return Pill::of(C::paused);
  const auto current = film_.runs().current();
  if (current && current->state == EditorRunState::paused) return Pill::of(C::paused);
  if (film_.layers().missingTakes() >= 1) return Pill::of(C::needsFootage);
  const auto turnover = openTurnover();
  // These states concern films that start the editor themselves. A failed run is tested before the
  // setup, so "stopped" shows even when the editor is also not ready.
  if (film_.runs().startsEditor()) {
    if (current && current->state == EditorRunState::failed) return Pill::of(C::stopped);
    if (!film_.runs().ready()) return Pill::of(C::notSetUp);
    // A held job waits for a go-ahead; its kind decides between "Ready to log" and "Ready to cut".
    if (auto held = film_.runs().held())
      return Pill::withText(C::readyToCut, held->job == EditorJob::logFootage ? "Ready to log" : "Ready to cut");
    if (film_.runs().stoppedLogging()) return Pill::withText(C::readyToCut, "Ready to log");
    if (turnover) {
      auto run = film_.runs().run(turnover);
      if (run && run->state == EditorRunState::stopped) return Pill::withText(C::readyToCut, "Ready to cut");
    }
  }
  if (turnover) {
    // Every branch returns, so while a turnover is open nothing below this switch can show, not
    // the prep questions, a delivery or the logging either.
    switch (turnover->state) {
      case TurnoverState::waiting:
        // The turnover is still waiting and no run is working on it, so the pill must not claim
        // that reading back has begun.
        if (!film_.runs().isWorking()) return Pill::of(C::waiting);
        return turnover->kind == "assembly" ? Pill::withText(C::assembling, "Building the assembly")
                                            : Pill::withText(C::readingBack, "Reading back");
      case TurnoverState::readBack:
        // The approval can be set while the state is still `readBack`. "Starting" covers that gap,
        // and it also goes before any questions.
        if (turnover->readBackApproved) return Pill::withText(C::working, "Starting");
        if (asked >= 1) return Pill::counting(C::asks, asked);
        return Pill::of(C::readBackReady);
      case TurnoverState::cutting: {
        if (cant >= 1) return Pill::counting(C::cant, cant);
        if (asked >= 1) return Pill::counting(C::asks, asked);
        if (turnover->kind == "assembly")
          return Pill::withText(C::assembling, turnover->phase.value_or("Assembling"), turnover->percent);
        // At least 1, so that a turnover without notes neither divides by zero nor reads "1 of 0".
        const int n = std::max<int>(int(turnover->noteIDs.size()), 1);
        const int done = int(std::count_if(turnover->progress.begin(), turnover->progress.end(),
                                           [](const auto& p) { return p.second == NoteProgress::done; }));
        // Names the note under way, while the bar counts those done: 4 notes with 1 done read
        // "Cutting 2 of 4" at 0.25. With all 4 done the minimum keeps it at "4 of 4". A percentage
        // on the turnover goes before this computed value.
        const int k = std::min(done + 1, n);
        return Pill::withText(C::working, "Cutting " + of(k, n), turnover->percent.value_or(double(done) / n));
      }
      case TurnoverState::blocked:
        if (cant >= 1) return Pill::counting(C::cant, cant);
        if (asked >= 1) return Pill::counting(C::asks, asked);
        return Pill::of(C::stopped);
      default:
        return Pill::of(C::stopped);
    }
  }
  if (cant >= 1) return Pill::counting(C::cant, cant);
  // Questions from the script and breakdown are added to the film's own: 1 asked and 2 in prep
  // show as 3.
  const int prep = prepQuestions().count;
  if (asked + prep >= 1) return Pill::counting(C::asks, asked + prep);
  if (film_.delivery().isRunning()) {
    const int items = int(film_.delivery().items().size());
    std::optional<double> progress;
    // An empty delivery list leaves the progress unset instead of dividing by zero.
    if (items > 0) progress = double(film_.delivery().doneCount()) / items;
    return Pill::withText(C::working, "Delivering " + of(film_.delivery().doneCount() + 1, items), progress);
  }
  const auto active = film_.runs().active();
  // A missing list becomes an empty one, so the two finishing cases below find nothing and fall
  // through.
  const auto finishing = film_.directing().finishing.value_or(std::vector<FinishingItem>{});
  if (film_.directing().pictureLocked && active && active->job == EditorJob::finish) {
    // The editor's items alone are counted, the program's own finishing pass
    // before the agent starts as much as the agent's work after it.
    int n = 0;
    int f = 0;
    for (const auto& item : finishing)
      if (byEditor(item)) {
        ++n;
        // An item that "needsYou" counts as through, like a done one. With 5 editor items, 2 done
        // and 1 needing the director, the pill reads "Finishing 4 of 5" at 0.6.
        f += item.state == "done" || item.state == "needsYou";
      }
    // The bar counts the items through, the one under way not yet among them.
    if (n > 0) return Pill::withText(C::working, "Finishing " + of(std::min(f + 1, n), n), double(f) / n);
  }
  // A "working" item that no run works on any more is not shown at work.
  if (film_.directing().pictureLocked && finishingAtWork())
    for (const auto& item : finishing)
      if (item.state == "working" && byEditor(item))
        return Pill::withText(C::working, item.title == "Sound mix" ? "Mixing sound" : item.title, item.progress);
  if (auto latest = latestCut(); latest && !unreviewedAnswers().empty())
    return Pill::withText(C::cutReady, latest->name + " ready");
  if (assemblyAwaitsScreening()) return Pill::withText(C::cutReady, "Assembly ready");
  if (auto looking = film_.index().looking()) return Pill::counting(C::looking, looking->done, looking->total);
  // The footage list reads the library's settings: read it once per pill.
  const auto footageNow = footage();
  const int logged = int(std::count_if(footageNow.begin(), footageNow.end(),
                                       [&](const MediaAsset& a) { return film_.dailies().isLogged(a.id); }));
  const int all = int(footageNow.size());
  // `logged < all` also rules out an empty footage list, so the division by `all` below can't be
  // by zero.
  const bool logging = film_.project() && !film_.project()->assets.empty() && logged < all;
  if (auto listening = film_.index().listening(); listening && logging)
    return Pill::counting(C::listening, listening->done, listening->total);
  // Before the first cut, any unlogged footage shows as logging. Once there are cuts, it takes an
  // active logging run, so that late footage doesn't hide the states further down.
  if (logging && (film_.cuts().empty() || (active && active->job == EditorJob::logFootage))) {
    return Pill::withText(C::working, "Logging " + of(logged, all), double(logged) / all);
  }
  if (active && active->job == EditorJob::script && film_.script()) {
    const int rows = int(film_.script()->rows.size());
    const int pictured = int(std::count_if(film_.script()->rows.begin(), film_.script()->rows.end(),
                                           [](const AVRow& r) { return !r.picture.isEmpty(); }));
    // When all rows have pictures the pill falls through to the general text. A script without
    // rows does too, as 0 < 0 is false, which keeps the division valid.
    if (pictured < rows)
      return Pill::withText(C::working, "Writing pictures " + of(pictured, rows), double(pictured) / rows);
  }
  if (active && active->job == EditorJob::breakdown && film_.script() && !film_.script()->rows.empty()) {
    // A set, because several shots may cover the same row. Shots on rows {a, b} and {b, c} of a
    // 6-row script cover 3 rows, so the pill reads "Breaking down 3 of 6" at 0.5.
    std::set<std::string> covered;
    if (film_.breakdown())
      for (const auto& shot : film_.breakdown()->shots) covered.insert(shot.rowIDs.begin(), shot.rowIDs.end());
    const int rows = int(film_.script()->rows.size());
    return Pill::withText(C::working, "Breaking down " + of(int(covered.size()), rows), double(covered.size()) / rows);
  }
  // Wall-clock seconds since the epoch, to the millisecond. It is read once so that both calls
  // below judge the same moment.
  const double now =
      double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count()) /
      1000.0;
  if (!film_.runs().isWorking() && !film_.runs().ownSession(now)) return Pill::of(C::ready);
  return Pill::withText(C::working, film_.runs().activityText(now).value_or("Starting"));
}

bool FilmQueries::finishingAtWork() const {
  // A sample film without runs shows its list as drawn; any other film
  // follows its runs.
  return editorAtWork() || (film_.isPreview() && film_.runs().runs().empty());
}

bool FilmQueries::editorAtWork() const {
  const double now =
      double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count()) /
      1000.0;
  return film_.runs().isWorking() || film_.runs().ownSession(now).has_value();
}

// Goes from the surest source to the weakest: the active run's program, then the chosen program or
// the one the setup picks, then the agent name in the editor's status. A program value that can't
// be read falls through to the next source.
std::optional<EditorProgram> FilmQueries::editorProgram() const {
  if (auto active = film_.runs().active())
    if (auto program = editorProgramFromRaw(active->program)) return program;
  if (auto program = editorProgramFromRaw(
          rawValue(film_.runs().choice().value_or(EditorSetup::runsOn(applicationEditorPrograms())))))
    return program;
  // Lowercased so that the search ignores case. A missing status or agent gives an empty text,
  // which matches neither name.
  const std::string agent = text::lowercased(film_.editorStatus() ? film_.editorStatus()->agent.value_or("") : "");
  if (agent.find("claude") != std::string::npos) return EditorProgram::claudeCode;
  if (agent.find("codex") != std::string::npos) return EditorProgram::codex;
  return std::nullopt;
}

// Applies to a film with exactly one cut and no notes at all; a second cut or a first note ends
// the wait.
bool FilmQueries::assemblyAwaitsScreening() const {
  if (film_.cuts().size() != 1 || !film_.notes().empty()) return false;
  const auto& only = film_.cuts().front();
  // The delivered turnover must name this very cut as its result, so a single cut that came about
  // another way doesn't count as an assembly.
  const bool delivered = std::any_of(film_.turnovers().begin(), film_.turnovers().end(), [&](const Turnover& t) {
    return t.kind == "assembly" && t.state == TurnoverState::delivered && t.resultCutID == only.id;
  });
  if (!delivered) return false;
  if (film_.isPreview()) return film_.layers().previewAssemblyReady();
  if (!film_.project()) return false;
  auto screenings = AppPreferences::value("screenings." + film_.project()->id);
  const auto* count = screenings ? std::get_if<std::int64_t>(&*screenings) : nullptr;
  // A missing count, or a stored value that isn't an integer, is read as not screened yet.
  return !count || *count == 0;
}

// Tests the project's assets first, which spares building the footage list when there are none,
// and stops at the first unlogged item.
bool FilmQueries::isLogging() const {
  if (!film_.project() || film_.project()->assets.empty()) return false;
  for (const auto& a : footage())
    if (!film_.dailies().isLogged(a.id)) return true;
  return false;
}

int FilmQueries::loggedCount() const {
  int logged = 0;
  for (const auto& a : footage()) logged += film_.dailies().isLogged(a.id);
  return logged;
}

}  // namespace korvessan
