// The film model's editor pill, its room bar and the onboarding step.

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace korvessan {

namespace {

using Pill = EditorPillState;
using C = EditorPillState::Case;

// An item can carry several names in its by list; it counts as the editor's as soon as one of them
// is exactly "editor".
bool byEditor(const FinishingItem& item) {
  return std::find(item.by.begin(), item.by.end(), "editor") != item.by.end();
}

std::string of(int k, int n) {
  return std::to_string(k) + " of " + std::to_string(n);
}

}  // namespace

// The checks run from most to least urgent and the first match returns, so their order is the
// pill's priority. Moving one changes what the director sees when two conditions hold at once:
// offline hides a pause, and a pause hides missing takes.
EditorPillState FilmModel::pill() const {
  int cant = 0;
  int asked = 0;
  // Every open question whose kind isn't "cant" counts as asked, including kinds added later.
  for (const auto& q : openQuestions()) (q.kind == "cant" ? cant : asked)++;

  if (window_->offline()) return Pill::of(C::offline);
  if (directing_.editorPaused) return Pill::of(C::paused);
  const auto current = runs_->current();
  if (current && current->state == EditorRunState::paused) return Pill::of(C::paused);
  if (window_->missingTakes() >= 1) return Pill::of(C::needsFootage);
  const auto turnover = openTurnover();
  // These states matter only when the runs start the editor themselves. When none of them matches,
  // control falls through to the turnover's own state below.
  if (runs_->startsEditor()) {
    if (current && current->state == EditorRunState::failed) return Pill::of(C::stopped);
    if (!runs_->ready()) return Pill::of(C::notSetUp);
    // A held run names its job: logging footage reads "Ready to log", any other job "Ready to
    // cut".
    if (auto held = runs_->held())
      return Pill::withText(C::readyToCut, held->job == EditorJob::logFootage ? "Ready to log" : "Ready to cut");
    if (runs_->stoppedLogging()) return Pill::withText(C::readyToCut, "Ready to log");
    if (turnover) {
      auto run = runs_->run(turnover);
      if (run && run->state == EditorRunState::stopped) return Pill::withText(C::readyToCut, "Ready to cut");
    }
  }
  // Every branch of this switch returns, so the checks after it can count on there being no open
  // turnover.
  if (turnover) {
    switch (turnover->state) {
      case TurnoverState::waiting:
        if (!runs_->isWorking()) return Pill::of(C::waiting);
        return turnover->kind == "assembly" ? Pill::withText(C::assembling, "Building the assembly")
                                            : Pill::withText(C::readingBack, "Reading back");
      case TurnoverState::readBack:
        // An approved read-back is tested before its questions, so leftover questions don't bring
        // the pill back to asking.
        if (turnover->readBackApproved) return Pill::withText(C::working, "Starting");
        if (asked >= 1) return Pill::counting(C::asks, asked);
        return Pill::of(C::readBackReady);
      case TurnoverState::cutting: {
        if (cant >= 1) return Pill::counting(C::cant, cant);
        if (asked >= 1) return Pill::counting(C::asks, asked);
        if (turnover->kind == "assembly")
          return Pill::withText(C::assembling, turnover->phase.value_or("Assembling"), turnover->percent);
        // At least 1, since n is a divisor below and a turnover can come without notes.
        const int n = std::max<int>(int(turnover->noteIDs.size()), 1);
        const int done = int(std::count_if(turnover->progress.begin(), turnover->progress.end(),
                                           [](const auto& p) { return p.second == NoteProgress::done; }));
        // The pill names the note being cut, not the number finished. With 4 notes and 1 done it
        // reads "Cutting 2 of 4" at 0.25; with all 4 done, min(5, 4) keeps it at "Cutting 4 of 4".
        // A percent on the turnover replaces the computed fraction but not the words.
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
  // Outside a turnover the prep questions join the count: 2 asked and 1 from prep show as 3.
  const int prep = prepQuestions().count;
  if (asked + prep >= 1) return Pill::counting(C::asks, asked + prep);
  if (delivery_.isRunning) {
    const int items = int(delivery_.items.size());
    // Progress stays unset for an empty delivery, which avoids dividing by zero.
    std::optional<double> progress;
    if (items > 0) progress = double(delivery_.doneCount) / items;
    return Pill::withText(C::working, "Delivering " + of(delivery_.doneCount + 1, items), progress);
  }
  const auto active = runs_->active();
  const auto finishing = directing_.finishing.value_or(std::vector<FinishingItem>{});
  if (directing_.pictureLocked && active && active->job == EditorJob::finish) {
    int n = 0;
    int f = 0;
    for (const auto& item : finishing)
      if (byEditor(item)) {
        ++n;
        // An item that needs the director is over as far as the editor is concerned, so it counts
        // as finished. With 3 editor items, one done, one needsYou and one working, f is 2 and the
        // pill reads "Finishing 3 of 3" at two thirds.
        f += item.state == "done" || item.state == "needsYou";
      }
    // With no items for the editor this falls through to the later checks, and the division is
    // skipped.
    if (n > 0) return Pill::withText(C::working, "Finishing " + of(std::min(f + 1, n), n), double(f) / n);
  }
  // Without an active finish run, the first item the editor is working on gives the pill its words
  // and its own progress.
  if (directing_.pictureLocked)
    for (const auto& item : finishing)
      if (item.state == "working" && byEditor(item))
        return Pill::withText(C::working, item.title == "Sound mix" ? "Mixing sound" : item.title, item.progress);
  if (auto latest = latestCut(); latest && !unreviewedAnswers().empty())
    return Pill::withText(C::cutReady, latest->name + " ready");
  if (assemblyAwaitsScreening()) return Pill::withText(C::cutReady, "Assembly ready");
  if (auto looking = index_->looking()) return Pill::counting(C::looking, looking->done, looking->total);
  // The footage list reads the library's settings: read it once per pill.
  const auto footageNow = footage();
  const int logged = int(std::count_if(footageNow.begin(), footageNow.end(),
                                       [&](const MediaAsset& a) { return dailies_.isLogged(a.id); }));
  const int all = int(footageNow.size());
  // When logged is below all, all is at least 1, so the division further down never meets a zero.
  const bool logging = project_ && !project_->assets.empty() && logged < all;
  if (auto listening = index_->listening(); listening && logging)
    return Pill::counting(C::listening, listening->done, listening->total);
  // Once a cut exists, unlogged takes show here only while a logging run is active; otherwise they
  // would hide the later states.
  if (logging && (cuts_.empty() || (active && active->job == EditorJob::logFootage))) {
    return Pill::withText(C::working, "Logging " + of(logged, all), double(logged) / all);
  }
  if (active && active->job == EditorJob::script && script_) {
    const int rows = int(script_->rows.size());
    const int pictured = int(
        std::count_if(script_->rows.begin(), script_->rows.end(), [](const AVRow& r) { return !r.picture.isEmpty(); }));
    // Needing fewer pictured rows than rows also rules out an empty script. When every row has its
    // picture, the pill falls through to the run's activity text.
    if (pictured < rows)
      return Pill::withText(C::working, "Writing pictures " + of(pictured, rows), double(pictured) / rows);
  }
  if (active && active->job == EditorJob::breakdown && script_ && !script_->rows.empty()) {
    // A set, because several shots can cover the same row. Shots over rows {a, b} and {b, c} cover
    // 3 rows, so a script of 10 reads "Breaking down 3 of 10" at 0.3.
    std::set<std::string> covered;
    if (breakdown_)
      for (const auto& shot : breakdown_->shots) covered.insert(shot.rowIDs.begin(), shot.rowIDs.end());
    const int rows = int(script_->rows.size());
    return Pill::withText(C::working, "Breaking down " + of(int(covered.size()), rows), double(covered.size()) / rows);
  }
  // Seconds since the epoch, with milliseconds as the fraction. Taken once, so the session check
  // and the activity text judge the same moment.
  const double now =
      double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count()) /
      1000.0;
  if (!runs_->isWorking() && !runs_->ownSession(now)) return Pill::of(C::ready);
  return Pill::withText(C::working, runs_->activityText(now).value_or("Starting"));
}

// Three sources in falling order: the active run's program, then the chosen one or the default for
// the installed programs, then the agent named in the editor's status. A name that isn't
// recognised passes on to the next source.
std::optional<EditorProgram> FilmModel::editorProgram() const {
  if (auto active = runs_->active())
    if (auto program = editorProgramFromRaw(active->program)) return program;
  if (auto program =
          editorProgramFromRaw(rawValue(runs_->choice().value_or(EditorSetup::runsOn(applicationEditorPrograms())))))
    return program;
  // Lowercased so the searches below match however the agent writes its name; a missing status
  // becomes an empty text that matches neither.
  const std::string agent = text::lowercased(editorStatus_ ? editorStatus_->agent.value_or("") : "");
  if (agent.find("claude") != std::string::npos) return EditorProgram::claudeCode;
  if (agent.find("codex") != std::string::npos) return EditorProgram::codex;
  return std::nullopt;
}

// True only while the film's single cut is the one an assembly turnover delivered and no note
// exists yet. A second cut or a first note ends it, whatever the screening count says.
bool FilmModel::assemblyAwaitsScreening() const {
  if (cuts_.size() != 1 || !notes_.empty()) return false;
  const auto& only = cuts_.front();
  const bool delivered = std::any_of(turnovers_.begin(), turnovers_.end(), [&](const Turnover& t) {
    return t.kind == "assembly" && t.state == TurnoverState::delivered && t.resultCutID == only.id;
  });
  if (!delivered) return false;
  if (isPreview_) return window_->previewAssemblyReady();
  if (!project_) return false;
  auto screenings = AppPreferences::value("screenings." + project_->id);
  const auto* count = screenings ? std::get_if<std::int64_t>(&*screenings) : nullptr;
  // A count that is absent or not stored as an integer reads as never screened.
  return !count || *count == 0;
}

bool FilmModel::isLogging() const {
  if (!project_ || project_->assets.empty()) return false;
  for (const auto& a : footage())
    if (!dailies_.isLogged(a.id)) return true;
  return false;
}

int FilmModel::loggedCount() const {
  int logged = 0;
  for (const auto& a : footage()) logged += dailies_.isLogged(a.id);
  return logged;
}

// Dailies, cut and finish are always shown. The other rooms show once there is a script or a
// breakdown, or while the film has neither footage nor a cut; a film begun from footage does
// without them.
bool FilmModel::isShown(Room room) const {
  if (room == Room::dailies || room == Room::cut || room == Room::finish) return true;
  if (script_ || breakdown_) return true;
  if (project_ && !project_->assets.empty()) return false;
  return cuts_.empty();
}

bool FilmModel::isEnabled(Room room) const {
  if (!isShown(room)) return false;
  switch (room) {
    case Room::breakdown:
      // An existing breakdown opens its room even when the script has not been okayed.
      return (script_ && script_->okAt) || breakdown_;
    case Room::cut:
      return !cuts_.empty();
    case Room::finish:
      return directing_.pictureLocked;
    default:
      return true;
  }
}

// The text is the count and the flag tells whose move it is, true for the director's own notes. A
// count of zero gives no badge at all.
std::optional<std::pair<std::string, bool>> FilmModel::badge(Room room) const {
  auto count = [](size_t n, bool director) -> std::optional<std::pair<std::string, bool>> {
    if (n == 0) return std::nullopt;
    return std::pair{std::to_string(n), director};
  };
  switch (room) {
    case Room::script:
      return script_ ? count(script_->openQuestions().size(), false) : std::nullopt;
    case Room::breakdown: {
      if (!breakdown_) return std::nullopt;
      return count(std::count_if(breakdown_->shots.begin(), breakdown_->shots.end(),
                                 [](const BreakdownShot& s) { return s.question && s.question->isOpen(); }),
                   false);
    }
    case Room::cut: {
      // The two counts are never added together. With 2 unreviewed answers, 1 open question and 5
      // drafts the badge is 3 and false; the drafts and the inbox show only when the first sum is
      // 0.
      if (auto waiting = count(unreviewedAnswers().size() + openQuestions().size(), false)) return waiting;
      return count(draftNotes().size() + inbox().size(), true);
    }
    default:
      return std::nullopt;
  }
}

// Force skips only the enabled check; a running screening and playback are still wound up before
// the room changes.
void FilmModel::go(Room room, bool force) {
  if (!force && !isEnabled(room)) return;
  // False because the screening was left early; a cut that plays to its end passes true.
  if (screenings_->watchingCut() && room != Room::cut) screenings_->endScreening(false);
  // Going to the room already open leaves playback running.
  if (room != room_ && (playback_->playing() || changes_->playingChanges())) {
    if (changes_->playingChanges()) {
      changes_->stopChanges();
    } else {
      // The player itself stops too: the next tick would read it playing again.
      if (playback_->player()) playback_->player()->pause();
      playback_->setPlaying(false);
    }
  }
  setRoom(room);
}

// Steps come in order, brief before footage, and no value means there is nothing to show. A
// script, a cut or an open assembly turnover ends onboarding even with an incomplete brief. The
// footage step stays until takes exist, all are logged and no import is running.
std::optional<OnboardingStep> FilmModel::onboardingStep() const {
  if (window_->onboardingDismissed() || script_ || !cuts_.empty()) return std::nullopt;
  if (auto open = openTurnover(); open && open->kind == "assembly") return std::nullopt;
  if (!brief_.isComplete()) return OnboardingStep::brief;
  if (!project_ || project_->assets.empty() || isLogging()) return OnboardingStep::footage;
  if (imports_->importingFootage() >= 1) return OnboardingStep::footage;
  return std::nullopt;
}

}  // namespace korvessan
