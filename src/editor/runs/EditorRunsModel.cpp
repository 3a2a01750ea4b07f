/*
 * Mirrors a film's runs and activity for the director's window, queues the editor work the film
 * calls for, and carries out the director's start, pause, stop and retry. `refresh` is the main
 * path: it reads the store into `runs_` and `activity_`, then cleans up, announces failures, looks
 * for work, offers setup and pumps the runner. The derived values are worked out from those two
 * lists, with the newest run taken from the back and the newest activity from the front. Actions
 * write to the store or go through the runner, and the lists catch up at the next refresh.
 */
#include "editor/runs/EditorRunsModel.hpp"

#include "core/Ids.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/jobs/FootageIndexReads.hpp"
#include "editor/jobs/PrepValues.hpp"
#include "editor/programs/EditorPicks.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/EditorStopCopy.hpp"
#include "editor/runner/EventLoop.hpp"
#include "tools/runtime/ActivityRecording.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace korvessan {

namespace fs = std::filesystem;

// The runner may be null: runs are then still read and queued, but nothing is launched, paused or
// stopped through it.
EditorRunsModel::EditorRunsModel(EditorPrograms& programs, EventLoop& loop, EditorRunner* runner)
    : programs_(programs), loop_(loop), runner_(runner) {
  // The agents' own tool calls are recorded by the runner; the director's
  // window must not record them a second time.
  EditorActivityLog::isEnabled = false;
}

// Timers and the stop question hold a weak pointer to `alive_` and test it before they touch the
// model, so a late callback does nothing.
EditorRunsModel::~EditorRunsModel() {
  *alive_ = false;
  if (staleTask_) loop_.cancel(*staleTask_);
}

void EditorRunsModel::changed(Field field) {
  if (onChange) onChange(field);
}

void EditorRunsModel::setRuns(std::vector<EditorRun> runs) {
  // An equal list raises no change, so repeated refreshes of an idle film don't make the view
  // rebuild.
  if (runs == runs_) return;
  runs_ = std::move(runs);
  changed(Field::runs);
}

void EditorRunsModel::setActivity(std::vector<EditorActivity> activity) {
  if (activity == activity_) return;
  activity_ = std::move(activity);
  changed(Field::activity);
}

void EditorRunsModel::setPreviewStarts(std::optional<bool> value) {
  if (previewStarts_ == value) return;
  previewStarts_ = value;
  changed(Field::previewStarts);
}

void EditorRunsModel::setChoice(std::optional<EditorRunsOn> value) {
  if (choice_ == value) return;
  choice_ = value;
  changed(Field::choice);
}

void EditorRunsModel::setShowsAllActivity(bool value) {
  if (showsAllActivity_ == value) return;
  showsAllActivity_ = value;
  changed(Field::showsAllActivity);
}

void EditorRunsModel::setPreviewPillOpen(bool value) {
  if (previewPillOpen_ == value) return;
  previewPillOpen_ = value;
  changed(Field::previewPillOpen);
}

// --- Refresh -----------------------------------------------------------------------

void EditorRunsModel::refresh(RunsFilm& film) {
  auto store = film.runsStore();
  // A preview film, or one without a store, leaves the lists as they are.
  if (film.isPreview() || !store) return;
  const auto& editor = film.directing().editor;
  setChoice(editor ? editorRunsOnFromRaw(*editor) : std::nullopt);
  if (runner_) runner_->stores[store->url().string()] = store;
  if (!recovered_) {
    // Recovery happens once in the model's life, at the first refresh with a store. The flag is
    // set before the calls, so a refresh entered from one of them would not recover twice.
    recovered_ = true;
    if (runner_) runner_->recover(store);
    if (!programs_.checked) programs_.refresh();
  }
  std::vector<EditorRun> runs;
  std::vector<EditorActivity> activity;
  // A failed read shows no runs rather than an error.
  try {
    runs = store->runs().runs();
  } catch (const std::exception&) {
  }
  try {
    activity = store->runs().activity(std::nullopt, 200);
  } catch (const std::exception&) {
  }
  setRuns(std::move(runs));
  setActivity(std::move(activity));
  // This works on the list just read. The fields it clears in the store stay set in `runs_` until
  // the next refresh.
  cleanUpStudies(runs_, *store, store->url());
  watchOwnSession();
  // Comes before `findWork`, so it compares the states as the store gave them.
  announce(film);
  findWork(film, store);
  offerSetup(film);
  // Follows `findWork`, so that runs queued in this pass are already saved when the runner looks.
  if (runner_) runner_->pump();
  if (onRefreshed) onRefreshed();
}

namespace {

// Whether `path` lies inside the folder `root` (lexically, after `..` and `.`
// are resolved), so nothing outside the film is ever deleted.
bool inside(const fs::path& path, const fs::path& root) {
  auto p = path.lexically_normal().string();
  auto r = root.lexically_normal().string();
  if (r.empty()) return false;
  // The trailing slash keeps sibling names apart: with the root "/films/a", "/films/ab/x" is
  // refused. "/films/a/../b" becomes "/films/b" and is refused too, and so is the root itself,
  // because the path must be longer than the root.
  if (r.back() != '/') r += '/';
  return p.size() > r.size() && p.compare(0, r.size(), r) == 0;
}

}  // namespace

void EditorRunsModel::cleanUpStudies(const std::vector<EditorRun>& runs, ProjectStore& store, const fs::path& film) {
  for (const auto& run : runs) {
    // Just finished runs are cleaned up. A failed or stopped one keeps its material, which a
    // relaunch may need.
    if (run.state != EditorRunState::done) continue;
    if (run.job == EditorJob::style && run.studies && !run.studies->empty()) {
      for (const auto& path : *run.studies) {
        std::error_code ignored;
        // A path outside the film stays on disk but is still dropped from the record below.
        if (inside(path, film)) fs::remove_all(path, ignored);
      }
      try {
        // Clearing the list marks the cleanup as done, so later refreshes pass this run by.
        store.runs().updateRun(run.id, [](EditorRun& r) { r.studies.reset(); });
      } catch (const std::exception&) {
      }
    } else if (run.job == EditorJob::technique && run.learnFolder) {
      std::error_code ignored;
      if (inside(*run.learnFolder, film)) fs::remove_all(*run.learnFolder, ignored);
      try {
        // The folder is the mark of pending cleanup, so it goes from the record together with the
        // video inside the same update.
        store.runs().updateRun(run.id, [](EditorRun& r) {
          r.learnFolder.reset();
          r.learnVideo.reset();
        });
      } catch (const std::exception&) {
      }
    }
  }
}

// Sets one timer for the moment the director's own session grows too old to show. That change
// comes from time passing, not from new data, so without the timer nothing would tell the view to
// ask again.
void EditorRunsModel::watchOwnSession() {
  if (staleTask_) {
    loop_.cancel(*staleTask_);
    staleTask_.reset();
  }
  auto own = ownSession();
  if (!own) return;
  double delay = own->at + ownSessionSeconds - loop_.wall();
  std::weak_ptr<bool> alive = alive_;
  // The floor of 0.1 s keeps the delay positive when the expiry is just about reached.
  staleTask_ = loop_.postAfter(std::max(delay, 0.1), [this, alive] {
    auto still = alive.lock();
    if (!still || !*still) return;
    // The timer has fired, so its id is dropped before anyone could cancel it.
    staleTask_.reset();
    ++tick_;
    changed(Field::tick);
  });
}

void EditorRunsModel::announce(RunsFilm& film) {
  for (const auto& run : runs_) {
    auto before = known_.find(run.id);
    std::optional<EditorRunState> previous;
    if (before != known_.end()) previous = before->second;
    // The state is recorded before the checks, so a failure is announced once and not at each
    // refresh.
    known_[run.id] = run.state;
    // A run met for the first time is just remembered. Failures from before the window opened
    // therefore raise no notice; a change from working to failed does.
    if (!previous || *previous == run.state || run.state != EditorRunState::failed) continue;
    if (!run.reason || *run.reason == EditorRunReason::pausedByQuit) continue;
    film.notify("The editor stopped", EditorStopCopy::title(*run.reason, &run), "notifyEditorStopped");
  }
}

void EditorRunsModel::offerSetup(RunsFilm& film) {
  const auto& project = film.project();
  // Setup is worth offering once there is work for an editor: footage to log, or a script row with
  // an empty picture.
  bool waiting = project && !project->assets.empty() && film.isLogging();
  if (!waiting && film.script()) {
    const auto& rows = film.script()->rows;
    waiting = std::any_of(rows.begin(), rows.end(), [](const AVRow& r) { return r.picture.isEmpty(); });
  }
  // A choice made for this film or in the settings makes the offer needless, and an open sheet
  // postpones it to a later refresh.
  if (offeredSetup_ || choice_ || EditorSetup::value(programs_, "editorRunsOn") || !waiting || film.anySheetOpen())
    return;
  // Set before the sheet opens, so the model makes the offer at most once.
  offeredSetup_ = true;
  film.openSetupSheet();
}

// --- Derived values ------------------------------------------------------------------

std::optional<EditorRun> EditorRunsModel::newest(const std::function<bool(const EditorRun&)>& matches) const {
  // Newest means last in `runs_`, so new runs must be appended at the end. The result is a copy
  // and stays valid when a refresh replaces the list.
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

// The run the director's controls act on: an active one first, otherwise the newest that waits for
// the director, is paused, has failed or is held. A queued run that is not held doesn't count.
std::optional<EditorRun> EditorRunsModel::current() const {
  if (auto a = active()) return a;
  return newest([](const EditorRun& r) {
    return r.state == EditorRunState::waitingForYou || r.state == EditorRunState::paused ||
           r.state == EditorRunState::failed || (r.state == EditorRunState::queued && r.held);
  });
}

std::optional<EditorRun> EditorRunsModel::stoppedLogging() const {
  // Just the newest logging run is looked at, so an older stopped one no longer matters once
  // another has been queued.
  auto logging = newest([](const EditorRun& r) { return r.job == EditorJob::logFootage; });
  if (logging && logging->state == EditorRunState::stopped) return logging;
  return std::nullopt;
}

std::optional<EditorRun> EditorRunsModel::pausedByQuit() const {
  return newest([](const EditorRun& r) { return r.state == EditorRunState::paused && r.pausedByQuit; });
}

EditorRunsOn EditorRunsModel::runsOn() const {
  // The film's own choice goes before the general setting.
  return choice_.value_or(EditorSetup::runsOn(programs_));
}

std::optional<EditorProgram> EditorRunsModel::chosenProgram() const {
  return program(runsOn());
}

bool EditorRunsModel::startsEditor() const {
  // A preview value, when set, replaces the real setup here and in `ready`.
  if (previewStarts_) return *previewStarts_;
  return runsOn() != EditorRunsOn::yourOwn;
}

bool EditorRunsModel::ready() const {
  if (previewStarts_) return previewReady;
  // Tells a choice somebody made from the value `runsOn` gives without one.
  bool chosen = choice_.has_value() || EditorSetup::value(programs_, "editorRunsOn").has_value();
  return EditorSetup::ready(programs_, runsOn(), chosen);
}

std::optional<EditorActivity> EditorRunsModel::ownSession() const {
  return ownSession(loop_.wall());
}

std::optional<EditorActivity> EditorRunsModel::ownSession(double now) const {
  if (activity_.empty()) return std::nullopt;
  const auto& newest = activity_.front();
  // A row with a run id belongs to an agent's run, so just a newest row without one can mean the
  // director's own session. The negated comparison also refuses a NaN time.
  if (newest.runID || !(newest.at > now - ownSessionSeconds)) return std::nullopt;
  return newest;
}

std::optional<std::string> EditorRunsModel::activityText() const {
  return activityText(loop_.wall());
}

std::optional<std::string> EditorRunsModel::activityText(double now) const {
  std::optional<EditorActivity> row;
  if (auto a = active()) {
    // Rows are newest first, so the first match is the run's latest step. An active run without a
    // step yet gives no text, and the own session is not used in its place.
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
  // Counted in graphemes, so an accent or emoji is not cut apart. An object of 18 stays whole; one
  // of 19 is cut to 17 plus the ellipsis, again 18.
  if (text::graphemeCount(object) > 18) object = text::graphemePrefix(object, 17) + "…";
  return row->verb + " " + object;
}

std::optional<EditorActivity> EditorRunsModel::playhead() const {
  auto a = active();
  if (!a && !ownSession()) return std::nullopt;
  std::optional<std::string> runID;
  if (a) runID = a->id;
  // With no active run `runID` is empty and matches the rows of the own session. Steps without a
  // time are skipped, so the position may come from an older row than the newest.
  for (const auto& r : activity_)
    if (r.time && r.runID == runID) return r;
  return std::nullopt;
}

std::optional<EditorRun> EditorRunsModel::run(const std::optional<Turnover>& turnover) const {
  if (!turnover) return std::nullopt;
  return newest([&](const EditorRun& r) { return r.turnoverID == turnover->id; });
}

std::vector<EditorActivity> EditorRunsModel::activityOf(const std::optional<EditorRun>& run) const {
  // Without a run the whole activity list is returned, not an empty one.
  if (!run) return activity_;
  std::vector<EditorActivity> rows;
  for (const auto& r : activity_)
    if (r.runID == run->id) rows.push_back(r);
  return rows;
}

std::string EditorRunsModel::programLine(const EditorRun& run, double now) const {
  std::vector<std::string> parts;
  if (auto p = editorProgramFromRaw(run.program))
    parts.push_back(run.version.empty() ? std::string(p->displayName()) : p->versionName(run.version));
  if (run.effort && !run.effort->empty()) parts.push_back(EditorProgram::effortName(*run.effort) + " effort");
  if (run.startedAt) {
    // A run that has not ended is measured up to `now`.
    double seconds = run.endedAt.value_or(now) - *run.startedAt;
    // Whole minutes with a minimum of one: 20 s gives 1 and 150 s gives 2. A time that is not
    // finite also gives 1, since converting it to an integer would be undefined.
    int64_t minutes = std::isfinite(seconds) ? std::max<int64_t>(1, int64_t(std::floor(seconds / 60))) : 1;
    parts.push_back(std::to_string(minutes) + " min");
  }
  std::string line;
  for (const auto& part : parts) line += (line.empty() ? "" : " · ") + part;
  return line;
}

std::string EditorRunsModel::stopDetail(const EditorRun& run, const RunsFilm& film) {
  switch (run.job) {
    case EditorJob::logFootage:
      return "Logging isn’t finished. Your footage stays, and you can start again.";
    case EditorJob::assemble:
      return "The assembly isn’t finished. Your circles stay, and you can start again.";
    case EditorJob::turnover:
      // The unfinished cut is the one after those kept, so with two cuts the text speaks of Cut 3.
      return "Cut " + std::to_string(film.cuts().size() + 1) +
             " isn’t finished. Your notes stay turned over, and you can start again.";
    case EditorJob::finish:
      return "Finishing isn’t done. Picture stays locked, and you can start again.";
    case EditorJob::style:
      return "The style isn’t saved. Your film is as it was, and you can ask again.";
    case EditorJob::technique:
      return "The technique isn’t saved. Your film is as it was, and you can ask again.";
    case EditorJob::script:
      return "The picture column isn’t finished. What’s written stays, and you can start again.";
    case EditorJob::breakdown:
      return "The breakdown isn’t finished. What’s there stays, and you can start again.";
  }
  return {};
}

// --- Queuing --------------------------------------------------------------------------

FilmQuality EditorRunsModel::storedQuality(ProjectStore& store) const {
  try {
    // An unset quality and a failed read both give balanced, so neither keeps work from being
    // queued.
    return store.directing().directingState().quality.value_or(FilmQuality::balanced);
  } catch (const std::exception&) {
    return FilmQuality::balanced;
  }
}

// Builds a run, saves it and adds it to `runs_` at once, so later checks in the same pass see it.
// The returned reference points into the vector: another `queue` or a refresh can invalidate it,
// so callers must take what they need, such as the id, first.
EditorRun& EditorRunsModel::queue(EditorJob job, EditorProgram program, FilmQuality quality, ProjectStore& store,
                                  const std::function<void(EditorRun&)>& fill) {
  auto pick = EditorPicks::pick(program, job, quality, EditorPicks::processEnvironment());
  double now = loop_.wall();
  EditorRun run(newID("run"), job, EditorRunState::queued, std::string(program.rawValue()), pick.version, std::nullopt,
                std::nullopt, std::nullopt, now);
  run.effort = pick.effort;
  run.held = EditorSetup::asksFirst(programs_);
  // Called after the defaults are set, so the caller can override them; `makeStyle` clears `held`
  // this way.
  if (fill) fill(run);
  try {
    store.runs().saveRun(run);
  } catch (const std::exception&) {
    // The next refresh finds the work again.
  }
  runs_.push_back(std::move(run));
  changed(Field::runs);
  return runs_.back();
}

// Changes just the stored record. The copy in `runs_` stays held until the next refresh, which is
// why callers refresh or reload afterwards.
void EditorRunsModel::release(ProjectStore& store, const std::string& runID) {
  try {
    store.runs().updateRun(runID, [](EditorRun& r) { r.held = false; });
  } catch (const std::exception&) {
  }
}

void EditorRunsModel::relaunch(const EditorRun& run, const std::shared_ptr<ProjectStore>& store,
                               const std::string& text) {
  if (runner_) runner_->launch(run, store, EditorJobs::continuation(text, run.job));
}

// --- Finding work ----------------------------------------------------------------------

void EditorRunsModel::takeUpFinishAfterRelock(RunsFilm& film, ProjectStore& store) {
  const DirectingState& directing = film.directing();
  if (!directing.pictureLocked || !directing.pictureLockedAt) return;
  // Finish runs tied to a turnover are left out; this is about the film's own finish.
  auto last = newest([](const EditorRun& r) { return r.job == EditorJob::finish && !r.turnoverID; });
  if (!last || last->state != EditorRunState::failed || last->reason != EditorRunReason::notInstalled) return;
  // The lock must be newer than the failure. After a failure at 600, a lock at 500 does nothing
  // and one at 700 queues the run again. If that fails at 705, the lock at 700 is too old to
  // trigger another try.
  if (*directing.pictureLockedAt <= last->endedAt.value_or(last->updatedAt)) return;
  // The runner starts it once the programs have been looked for: found, it
  // runs; still missing, it fails again, after this lock, and stays so.
  programs_.refresh();
  try {
    // The same record is queued again rather than a new one made, and any hold is lifted.
    store.runs().updateRun(last->id, [](EditorRun& r) {
      r.state = EditorRunState::queued;
      r.reason.reset();
      r.held = false;
    });
  } catch (const std::exception&) {
  }
  // The store's event brings the queued run back at the next poll.
}

// Looks for work that has no run yet and queues it: turnovers, logging, script, breakdown and
// finish, in that order. Last, it relaunches at most one waiting run that has an answer. It runs
// at each refresh, so each part must recognize work already queued or done, or runs would pile up.
void EditorRunsModel::findWork(RunsFilm& film, const std::shared_ptr<ProjectStore>& store) {
  if (!startsEditor()) return;
  // Tried before the `ready` check, so a finish that failed on a missing program can be queued
  // again even while the editor is not ready.
  takeUpFinishAfterRelock(film, *store);
  if (!ready()) return;
  if (film.offline()) return;
  if (film.directing().editorPaused) return;
  if (film.setupSheetOpen()) return;
  auto program = chosenProgram();
  if (!program) return;
  std::optional<FilmQuality> quality;
  // The quality is read from the store when the first run needs it and then kept for the rest of
  // the pass.
  auto qualityNow = [&] {
    if (!quality) quality = storedQuality(*store);
    return *quality;
  };

  for (const auto& turnover : film.turnovers()) {
    if (!isOpen(turnover.state)) continue;
    // A run in any state blocks another here. A stopped or failed one is therefore not repeated by
    // itself; `start` and `retry` are the ways back.
    bool has = std::any_of(runs_.begin(), runs_.end(), [&](const EditorRun& r) { return r.turnoverID == turnover.id; });
    if (has) continue;
    auto job = turnover.kind == "assembly" ? EditorJob::assemble : EditorJob::turnover;
    queue(job, *program, qualityNow(), *store, [&](EditorRun& r) { r.turnoverID = turnover.id; });
  }

  if (film.isLogging())
    if (auto batch = nextLogBatch(film, *store)) {
      // The count covers all the film's footage, while the ids below name just this batch.
      auto count = int64_t(film.footage().size());
      queue(EditorJob::logFootage, *program, qualityNow(), *store, [&](EditorRun& r) {
        r.assetCount = count;
        r.assetIDs = *batch;
      });
    }

  if (const auto& script = film.script()) {
    auto scriptRun = newest([](const EditorRun& r) { return r.job == EditorJob::script && !r.turnoverID; });
    const auto& rows = script->rows;
    bool emptyPicture = std::any_of(rows.begin(), rows.end(), [](const AVRow& r) { return r.picture.isEmpty(); });
    double importedAt = script->source ? script->source->importedAt : 0;
    // A script pass is wanted for empty pictures if none has run since the import, or for rows
    // turned over again. For a script imported at 900, a run created at 800 is out of date, but
    // one created at 950 means rows still empty don't start another.
    bool wanted = (emptyPicture && (!scriptRun || scriptRun->createdAt < importedAt)) || !script->turnedOver().empty();
    // An open pass holds back a second one.
    if (wanted && (!scriptRun || !editorRunState::isOpen(scriptRun->state)))
      startPrep(EditorJob::script, film, *program, *store);

    // The breakdown waits until the script has its OK.
    if (script->okAt) {
      auto breakdownRun = newest([](const EditorRun& r) { return r.job == EditorJob::breakdown && !r.turnoverID; });
      const auto& breakdown = film.breakdown();
      // The first breakdown is wanted if there are no shots yet; after that, only shots turned
      // over bring another pass.
      bool wantedBreakdown = (!breakdownRun && (!breakdown || breakdown->shots.empty())) ||
                             (breakdown && !breakdown->turnedOver().empty());
      if (wantedBreakdown && (!breakdownRun || !editorRunState::isOpen(breakdownRun->state)))
        startPrep(EditorJob::breakdown, film, *program, *store);
    }
  }

  if (film.directing().pictureLocked) {
    bool hasFinish = std::any_of(runs_.begin(), runs_.end(),
                                 [](const EditorRun& r) { return r.job == EditorJob::finish && !r.turnoverID; });
    if (!hasFinish) {
      // This record is never saved. It exists so that the runner's own test can say whether the
      // finish is already done. If the test throws, the finish counts as not done and is queued.
      EditorRun provisional("run-provisional", EditorJob::finish, EditorRunState::queued,
                            std::string(program->rawValue()), "", std::nullopt, std::nullopt, std::nullopt,
                            loop_.wall());
      bool done = false;
      try {
        done = EditorRunner::finished(provisional, *store);
      } catch (const std::exception&) {
      }
      if (!done) queue(EditorJob::finish, *program, qualityNow(), *store);
    }
  }

  // Goes through a copy, so a change to `runs_` during a relaunch cannot invalidate the iteration.
  for (const auto& run : std::vector<EditorRun>(runs_)) {
    if (run.state != EditorRunState::waitingForYou) continue;
    // The runner already has this one in hand, and launching it again would double it.
    if (runner_ && (runner_->live.count(run.id) || runner_->preparing.count(run.id))) continue;
    if (active()) break;
    auto text = continuation(run, film);
    if (!text) continue;
    relaunch(run, store, *text);
    // One relaunch a pass; other answered runs wait for a later refresh.
    break;
  }
}

std::optional<std::vector<std::string>> EditorRunsModel::nextLogBatch(RunsFilm& film, ProjectStore& store) {
  std::vector<const EditorRun*> logging;
  for (const auto& r : runs_)
    if (r.job == EditorJob::logFootage) logging.push_back(&r);
  // Logging goes one batch at a time. A logging run that is queued, working, failed or stopped
  // holds back the next batch until it is done.
  for (const auto* r : logging)
    if (r->state != EditorRunState::done) return std::nullopt;
  const auto& dailies = film.dailies();
  auto footage = film.footage();
  std::vector<std::string> unlogged;
  for (const auto& a : footage)
    if (!dailies.isLogged(a.id)) unlogged.push_back(a.id);
  // Counts how many finished runs were given each asset. An asset still unlogged after being in
  // two batches has two tries, which helps decide when to give up on it.
  std::map<std::string, int> tries;
  for (const auto* r : logging)
    if (r->assetIDs)
      for (const auto& id : *r->assetIDs) ++tries[id];
  auto ready = film.readyToLog(unlogged);
  // Names the takes synced with an asset, so the batching can take them into account together.
  auto partners = [&](const std::string& id) {
    std::vector<std::string> ids;
    if (const auto* group = dailies.syncGroup(id))
      for (const auto& take : group->takes) ids.push_back(take.assetID);
    return ids;
  };
  auto answer = LogBatching::logBatch(unlogged, ready, tries, logging.empty(), partners);
  if (answer.kind == LogBatch::Kind::batch) return answer.assetIDs;
  if (answer.kind == LogBatch::Kind::giveUp) {
    for (const auto& id : answer.assetIDs) {
      // The caption is the first shot's description if there is one, then the asset's name, then
      // plain "Take".
      std::string caption = "Take";
      std::optional<std::string> look;
      try {
        auto shots = FilmIndexReads(store).shots(id);
        if (!shots.empty() && shots.front().look) look = shots.front().look->description;
      } catch (const std::exception&) {
      }
      if (look && !look->empty()) {
        caption = *look;
      } else {
        for (const auto& a : footage)
          if (a.id == id && !a.name.empty()) caption = a.name;
      }
      try {
        store.dailies().logUnplaced(id, caption);
      } catch (const std::exception&) {
      }
    }
  }
  // Reached also after giving up on assets: no batch is queued in this pass.
  return std::nullopt;
}

// Builds what a waiting run is told when it goes on: approval, corrections, answered questions and
// prep answers. No text means the director has said nothing new, and the run keeps waiting.
std::optional<std::string> EditorRunsModel::continuation(const EditorRun& run, const RunsFilm& film) {
  // The moment the run began waiting, taken from the best record there is. Answers are compared
  // with it to leave out those the run already had.
  double since = run.askedAt ? *run.askedAt : run.endedAt ? *run.endedAt : run.updatedAt;
  std::vector<std::string> lines;
  if (run.turnoverID) {
    const Turnover* turnover = nullptr;
    for (const auto& t : film.turnovers())
      if (t.id == *run.turnoverID) {
        turnover = &t;
        break;
      }
    if (turnover) {
      std::vector<std::string> noteLines;
      for (const auto& noteID : turnover->noteIDs) {
        auto adjustment = turnover->adjustments.find(noteID);
        if (adjustment == turnover->adjustments.end()) continue;
        // A note that has no number, or is no longer in the film, is shown with a dash.
        std::string number = "–";
        for (const auto& n : film.notes())
          if (n.id == noteID && n.number) number = std::to_string(*n.number);
        noteLines.push_back("For note " + number + " I said: “" + adjustment->second + "”");
      }
      auto withNotes = [&](std::string head) {
        lines.push_back(std::move(head));
        lines.insert(lines.end(), noteLines.begin(), noteLines.end());
      };
      if (turnover->readBackApproved && turnover->state == TurnoverState::cutting) {
        // The recorded flag decides if there is one. Otherwise a turnover changed after the run
        // began waiting is taken as the approval it was waiting for.
        bool asked = run.askedForOK ? *run.askedForOK : since < turnover->updatedAt;
        if (asked) withNotes("I approved your read-back. Cut it.");
      } else if (turnover->state == TurnoverState::readBack && !turnover->readBackApproved &&
                 !turnover->adjustments.empty()) {
        auto sent = sentCorrections_.find(run.id);
        // Remembers the corrections sent to each run, so the same ones don't relaunch it at each
        // refresh. If the director changes any of them, the maps differ and the new set goes out.
        if (sent == sentCorrections_.end() || sent->second != turnover->adjustments) {
          sentCorrections_[run.id] = turnover->adjustments;
          withNotes("I corrected your read-back. Post a new one that honors what I said, then wait for my OK again.");
        }
      }
      // Once the corrections are gone the memory is cleared, so the same words given again later
      // are sent again.
      if (turnover->adjustments.empty()) sentCorrections_.erase(run.id);
    }
  }
  for (const auto& q : film.questions()) {
    // Comparing the optional ids pairs a run without a turnover with questions that have none.
    if (q.turnoverID != run.turnoverID || !q.answer) continue;
    // Taken if the answer came after the wait began, or the question was asked at that moment or
    // later. With the wait from 100, an answer at 120 counts; one at 90 to a question from 80 was
    // known already and is left out.
    if (!(since < q.answer->at || !(q.createdAt < since))) continue;
    std::vector<std::string> parts;
    if (q.answer->choiceID)
      for (const auto& c : q.choices)
        if (c.id == *q.answer->choiceID) {
          parts.push_back("I chose “" + c.label + "”.");
          break;
        }
    if (q.answer->text) parts.push_back("I said: “" + *q.answer->text + "”");
    std::string line = "You asked: “" + q.text + "” ";
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? " " : "") + parts[i];
    lines.push_back(line);
  }
  for (auto& line : EditorJobs::prepAnswers(run.job, film.script(), film.breakdown(), since))
    lines.push_back(std::move(line));
  if (lines.empty()) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

// --- The director's actions ---------------------------------------------------------------

void EditorRunsModel::start(RunsFilm& film) {
  auto store = film.runsStore();
  if (!store) return;
  // A held run comes first, then stopped logging, then a stopped turnover. One call handles just
  // the first that applies.
  if (auto h = held()) {
    release(*store, h->id);
    refresh(film);
    return;
  }
  if (auto stopped = stoppedLogging()) {
    try {
      // The stopped logging run goes back to the queue as the same record, so its batch of assets
      // is kept.
      store->runs().updateRun(stopped->id, [](EditorRun& r) {
        r.state = EditorRunState::queued;
        r.reason.reset();
        r.held = false;
      });
    } catch (const std::exception&) {
    }
    refresh(film);
    return;
  }
  auto turnover = film.openTurnover();
  auto program = chosenProgram();
  if (!turnover || !program) return;
  auto existing = run(turnover);
  // Applies when the newest run of the open turnover was stopped. With no run at all, `findWork`
  // is what queues one.
  if (!existing || existing->state != EditorRunState::stopped) return;
  auto job = turnover->kind == "assembly" ? EditorJob::assemble : EditorJob::turnover;
  auto& made = queue(job, *program, storedQuality(*store), *store, [&](EditorRun& r) { r.turnoverID = turnover->id; });
  // The director has just asked for this run, so it needn't be held for a further go-ahead. The id
  // is read before `refresh` replaces the list that `made` points into.
  release(*store, made.id);
  refresh(film);
}

void EditorRunsModel::pause(RunsFilm& film) {
  auto store = film.runsStore();
  if (!store) return;
  auto inHand = active() ? active() : current();
  // A failed run can be the current one, but there is nothing open in it to pause.
  if (!inHand || !editorRunState::isOpen(inHand->state)) return;
  if (runner_) runner_->pause(inHand->id, store);
  film.reload();
}

void EditorRunsModel::resume(RunsFilm& film) {
  auto store = film.runsStore();
  // Finds a paused run whether quitting or the director paused it.
  auto paused = newest([](const EditorRun& r) { return r.state == EditorRunState::paused; });
  if (store && paused) relaunch(*paused, store, "Continue where you stopped.");
  film.reload();
}

// Takes the film back to the revision the turnover started from. With a base of 12 and the film
// now at 15, it restores 12; with the base at 15 there is nothing to undo. If the revision can't
// be read, the film is left alone.
void EditorRunsModel::discardUnfinishedCut(const Turnover& turnover, ProjectStore& store) {
  int64_t revision = 0;
  try {
    revision = store.read(std::nullopt).editRevision;
  } catch (const std::exception&) {
    return;
  }
  if (turnover.baseRevision >= revision) return;
  try {
    // The id is built from the turnover and the current revision, so repeating the same discard
    // gives the same id.
    store.restore(turnover.baseRevision, revision, "discard-" + turnover.id + "-" + std::to_string(revision), false);
  } catch (const std::exception&) {
  }
}

void EditorRunsModel::stop(RunsFilm& film) {
  auto store = film.runsStore();
  if (!store) return;
  auto inHand = active() ? active() : current();
  if (!inHand) return;
  // The run is stopped before its cut is discarded. In the other order it could still add edits
  // after the restore.
  if (runner_) runner_->stop(inHand->id, store);
  if (inHand->turnoverID) {
    try {
      auto turnover = store->turnovers().turnover(*inHand->turnoverID);
      // Read fresh from the store: a turnover that closed meanwhile keeps its cut and its state.
      if (isOpen(turnover.state)) {
        discardUnfinishedCut(turnover, *store);
        store->turnovers().modifyTurnover(turnover.id, "Stopped the editor", [](Turnover& t) {
          // Back to waiting, with the progress cleared and each note queued, so the turnover can
          // be started again from the beginning.
          t.state = TurnoverState::waiting;
          t.phase.reset();
          t.percent.reset();
          t.message.reset();
          for (const auto& id : t.noteIDs) t.progress[id] = NoteProgress::queued;
        });
      }
    } catch (const std::exception&) {
    }
  }
  film.reload();
}

void EditorRunsModel::confirmStop(RunsFilm& film) {
  auto inHand = active() ? active() : current();
  if (!inHand) return;
  std::weak_ptr<bool> alive = alive_;
  // `stop` looks up the run again when the director confirms. The film is captured by reference
  // and must outlive the question; the model's own lifetime is covered by `alive_`.
  film.askToStop(stopDetail(*inHand, film), [this, alive, &film] {
    if (auto still = alive.lock(); still && *still) stop(film);
  });
}

void EditorRunsModel::retry(RunsFilm& film, const std::string& text) {
  auto store = film.runsStore();
  if (!store) return;
  auto failed = newest([](const EditorRun& r) { return r.state == EditorRunState::failed; });
  if (!failed) return;
  // There is no session to continue when the program was missing, so the run is queued again after
  // a new look for programs.
  if (failed->reason == EditorRunReason::notInstalled) {
    programs_.refresh();
    try {
      store->runs().updateRun(failed->id, [](EditorRun& r) {
        r.state = EditorRunState::queued;
        r.reason.reset();
        r.held = false;
      });
    } catch (const std::exception&) {
    }
    film.reload();
    return;
  }
  if (failed->reason == EditorRunReason::notSignedIn)
    if (auto p = editorProgramFromRaw(failed->program)) {
      // `RunEnd::end` stored false for this program. Forgetting that value first means the old
      // failure doesn't stand while the sign-in is checked again.
      EditorSetup::put(programs_, "editorSignedIn." + std::string(p->rawValue()), std::nullopt);
      programs_.checkSignIn(*p, false);
    }
  relaunch(*failed, store, text);
  film.reload();
}

void EditorRunsModel::takeTurnoverBack(RunsFilm& film) {
  auto store = film.runsStore();
  if (!store) return;
  auto turnover = film.openTurnover();
  if (!turnover) return;
  // Here too the run is stopped before the film is restored.
  if (auto r = run(turnover); r && editorRunState::isOpen(r->state) && runner_) runner_->stop(r->id, store);
  discardUnfinishedCut(*turnover, *store);
  try {
    store->turnovers().modifyTurnover(turnover->id, "Took the notes back", [](Turnover& t) {
      // An open turnover goes back to waiting before it is canceled. An error in this step is
      // passed over, while a failed cancel is shown to the director.
      if (isOpen(t.state)) t.state = TurnoverState::waiting;
    });
  } catch (const std::exception&) {
  }
  try {
    store->turnovers().cancelTurnover(turnover->id);
  } catch (const std::exception& e) {
    film.showError(e.what());
  }
  film.reload();
}

void EditorRunsModel::dismissQuitBanner(RunsFilm& film) {
  auto store = film.runsStore();
  if (!store) return;
  auto paused = pausedByQuit();
  if (!paused) return;
  try {
    // Clears just the mark and the reason. The run stays paused, so the banner goes but `resume`
    // can still continue it.
    store->runs().updateRun(paused->id, [](EditorRun& r) {
      r.pausedByQuit = false;
      r.reason.reset();
    });
  } catch (const std::exception&) {
  }
  film.reload();
}

bool EditorRunsModel::makeStyle(RunsFilm& film, const std::string& request, bool fromFilm,
                                const std::vector<std::string>& studies) {
  auto store = film.runsStore();
  auto program = chosenProgram();
  // False means nothing was queued, so the caller can keep the request.
  if (!startsEditor() || !ready() || !store || !program) return false;
  auto quality = film.directing().quality.value_or(FilmQuality::balanced);
  queue(EditorJob::style, *program, quality, *store, [&](EditorRun& r) {
    // An explicit request needs no second go-ahead, whatever the setting says.
    r.held = false;
    r.request = request;
    r.fromFilm = fromFilm;
    // Left unset when empty. Once the run is done, `cleanUpStudies` deletes those of these files
    // that lie inside the film.
    if (!studies.empty()) r.studies = studies;
  });
  film.reload();
  return true;
}

bool EditorRunsModel::learnTechnique(RunsFilm& film, const std::string& request, const std::string& folder,
                                     const std::string& video) {
  auto store = film.runsStore();
  auto program = chosenProgram();
  if (!startsEditor() || !ready() || !store || !program) return false;
  auto quality = film.directing().quality.value_or(FilmQuality::balanced);
  queue(EditorJob::technique, *program, quality, *store, [&](EditorRun& r) {
    r.held = false;
    r.request = request;
    // This folder is temporary: inside the film, it is deleted after the run is done, so it must
    // not hold anything the director wants to keep.
    r.learnFolder = folder;
    r.learnVideo = video;
  });
  film.reload();
  return true;
}

void EditorRunsModel::finishAgain(RunsFilm& film) {
  auto store = film.runsStore();
  auto program = chosenProgram();
  // Refused while the picture is unlocked or a run is active. An earlier finish run is no obstacle
  // here, unlike in `findWork`.
  if (!store || !program || !film.directing().pictureLocked || active()) return;
  auto& made = queue(EditorJob::finish, *program, storedQuality(*store), *store);
  release(*store, made.id);
  film.reload();
}

void EditorRunsModel::stopPrep(EditorJob job, RunsFilm& film) {
  auto store = film.runsStore();
  if (!store) return;
  // Just an open run of this job is stopped; an ended one is left as it is.
  auto r = newest([&](const EditorRun& x) { return x.job == job && editorRunState::isOpen(x.state); });
  if (r && runner_) runner_->stop(r->id, store);
}

bool EditorRunsModel::updateBreakdown(RunsFilm& film) {
  auto store = film.runsStore();
  auto program = chosenProgram();
  if (!startsEditor() || !ready() || !store || !program) return false;
  auto last = newest([](const EditorRun& r) { return r.job == EditorJob::breakdown; });
  // An open breakdown will do the work, so a second is refused.
  if (last && editorRunState::isOpen(last->state)) return false;
  auto& made = startPrep(EditorJob::breakdown, film, *program, *store);
  // The id is taken from `made` before `reload`, which may lead to a refresh that replaces the
  // list.
  release(*store, made.id);
  film.reload();
  return true;
}

EditorRun& EditorRunsModel::startPrep(EditorJob job, RunsFilm& film, EditorProgram program, ProjectStore& store) {
  (void)film;
  // The pass is opened in the store before its run is queued, so the run finds it begun. If that
  // fails the run is queued all the same. The returned reference is the one from `queue`, with the
  // same short life.
  try {
    if (job == EditorJob::script)
      store.prep().beginScriptPass();
    else
      store.prep().beginBreakdownPass();
  } catch (const std::exception&) {
  }
  return queue(job, program, storedQuality(store), store);
}

}  // namespace korvessan
