/*
 * Keeps a copy of an open film's editor runs and activity, and answers from it which run is
 * working, waiting or stopped. refresh() reads the store and passes the rows through setters that
 * signal only on a difference; the run and activity lookups then work on that copy without reading
 * the store. runs_ is searched from its back for the newest run, while activity_ has its newest
 * row at the front. The actions hand a run to the application's runner and end with
 * film.refresh(true).
 */
#include "app/models/EditorRunsModel.hpp"

#include "app/models/FilmModel.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

void EditorRunsModel::setPreviewStarts(std::optional<bool> value) {
  if (previewStarts_ == value) return;
  previewStarts_ = value;
  Q_EMIT previewStartsChanged();
}

void EditorRunsModel::setChoice(std::optional<EditorRunsOn> value) {
  if (choice_ == value) return;
  choice_ = value;
  Q_EMIT choiceChanged();
}

void EditorRunsModel::refresh(FilmModel& film) {
  if (film.isPreview() || !film.runtime()) return;
  const auto& editor = film.directing().editor;
  setChoice(editor ? editorRunsOnFromRaw(*editor) : std::nullopt);
  auto& store = film.runtime()->store();
  // The two reads fail separately: an exception in one leaves its own list empty and still lets
  // the other's rows through.
  std::vector<EditorRun> runs;
  std::vector<EditorActivity> activity;
  // A failed read shows no runs rather than an error.
  try {
    runs = store.runs().runs();
  } catch (const std::exception&) {
  }
  try {
    activity = store.runs().activity(std::nullopt, 200);
  } catch (const std::exception&) {
  }
  setRuns(std::move(runs));
  setActivity(std::move(activity));
  Q_EMIT refreshed();
}

void EditorRunsModel::setRuns(std::vector<EditorRun> runs) {
  if (runs == runs_) return;
  runs_ = std::move(runs);
  Q_EMIT runsChanged();
}

void EditorRunsModel::setActivity(std::vector<EditorActivity> activity) {
  if (activity == activity_) return;
  activity_ = std::move(activity);
  Q_EMIT activityChanged();
}

// The last match in runs_ wins. The parameter is a plain function pointer, so the lambdas passed
// in can't capture anything.
std::optional<EditorRun> EditorRunsModel::newest(bool (*matches)(const EditorRun&)) const {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if (matches(*it)) return *it;
  return std::nullopt;
}

std::optional<EditorRun> EditorRunsModel::active() const {
  return newest([](const EditorRun& r) { return editorRunState::isActive(r.state); });
}

std::optional<EditorRun> EditorRunsModel::held() const {
  return newest([](const EditorRun& r) { return r.state == EditorRunState::queued && r.held; });
}

// A working run comes first even when a later one failed or is held; the others count only when
// none is working.
std::optional<EditorRun> EditorRunsModel::current() const {
  if (auto a = active()) return a;
  return newest([](const EditorRun& r) {
    return r.state == EditorRunState::waitingForYou || r.state == EditorRunState::paused ||
           r.state == EditorRunState::failed || (r.state == EditorRunState::queued && r.held);
  });
}

// Looks at the newest logging run alone: a stopped one no longer counts once a later logging run
// exists in another state.
std::optional<EditorRun> EditorRunsModel::stoppedLogging() const {
  auto logging = newest([](const EditorRun& r) { return r.job == EditorJob::logFootage; });
  if (logging && logging->state == EditorRunState::stopped) return logging;
  return std::nullopt;
}

// A preview's value wins, then the film's own choice; only without either does the answer come
// from the programs found.
bool EditorRunsModel::startsEditor() const {
  if (previewStarts_) return *previewStarts_;
  return choice_.value_or(EditorSetup::runsOn(applicationEditorPrograms())) != EditorRunsOn::yourOwn;
}

bool EditorRunsModel::ready() const {
  if (previewStarts_) return previewReady;
  return applicationEditorPrograms().checked;
}

std::optional<EditorActivity> EditorRunsModel::ownSession(double now) const {
  if (activity_.empty()) return std::nullopt;
  const auto& newest = activity_.front();
  // A row exactly 20 s old is already too old: at now = 100, one from 80 gives 80 > 80, which is
  // false.
  if (newest.runID || !(newest.at > now - 20)) return std::nullopt;
  return newest;
}

std::optional<std::string> EditorRunsModel::activityText(double now) const {
  std::optional<EditorActivity> row;
  if (auto a = active()) {
    for (const auto& r : activity_)
      if (r.runID == a->id) {
        row = r;
        break;
      }
  } else {
    row = ownSession(now);
  }
  if (!row) return std::nullopt;
  std::string object = row->object;
  // Up to 18 graphemes stay whole; 19 or more become 17 and the ellipsis, so the result is no
  // longer than 18. Cutting by grapheme keeps a combined character in one piece.
  if (text::graphemeCount(object) > 18) object = text::graphemePrefix(object, 17) + "…";
  return row->verb + " " + object;
}

std::optional<EditorRun> EditorRunsModel::run(const std::optional<Turnover>& turnover) const {
  if (!turnover) return std::nullopt;
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if (it->turnoverID == turnover->id) return *it;
  return std::nullopt;
}

std::vector<EditorActivity> EditorRunsModel::activityOf(const std::optional<EditorRun>& run) const {
  // No run means the whole activity, not an empty list.
  if (!run) return activity_;
  std::vector<EditorActivity> rows;
  for (const auto& r : activity_)
    if (r.runID == run->id) rows.push_back(r);
  return rows;
}

// The runs of a film are the runner's to change: the model only hands them
// over and reloads the film.
void EditorRunsModel::pause(FilmModel& film) {
  if (!film.runtime()) return;
  auto run = active();
  // With nothing working, the waiting or held run is taken instead, but it reaches the runner only
  // while its state is open.
  if (!run) run = current();
  if (run && editorRunState::isOpen(run->state))
    applicationEditorRunner().pause(run->id, film.runtime()->sharedStore());
  film.refresh(true);
}

void EditorRunsModel::resume(FilmModel& film) {
  if (!film.runtime()) return;
  if (auto paused = newest([](const EditorRun& r) { return r.state == EditorRunState::paused; }))
    applicationEditorRunner().launch(*paused, film.runtime()->sharedStore(),
                                     std::string("Continue where you stopped."));
  film.refresh(true);
}

void EditorRunsModel::retry(FilmModel& film, const std::string& continuation) {
  if (!film.runtime()) return;
  if (auto failed = newest([](const EditorRun& r) { return r.state == EditorRunState::failed; }))
    applicationEditorRunner().launch(*failed, film.runtime()->sharedStore(), continuation);
  film.refresh(true);
}

void EditorRunsModel::takeTurnoverBack(FilmModel& film, const Turnover& turnover) {
  if (!film.runtime()) return;
  const auto& store = film.runtime()->sharedStore();
  // The run is stopped before its turnover is cancelled. A cancel that throws sets the film's
  // error and still goes on to the refresh, since the run may have been stopped by then.
  if (auto live = run(turnover); live && editorRunState::isOpen(live->state))
    applicationEditorRunner().stop(live->id, store);
  try {
    store->turnovers().cancelTurnover(turnover.id);
  } catch (const std::exception& e) {
    film.setError(std::string(e.what()));
  }
  film.refresh(true);
}

}  // namespace korvessan
