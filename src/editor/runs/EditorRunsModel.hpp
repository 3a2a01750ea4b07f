#pragma once

// One open film's editor runs as its window shows them, and the director's
// actions on them. Every refresh reloads the runs and the newest activity,
// hands the store to the application's runner, decides which job runs next
// and lets the runner start what is queued. Lives on the runner's loop (the
// application's main thread); `onChange` tells of every real change.

#include "core/store/EditorRun.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/runs/LogBatch.hpp"
#include "editor/runs/RunsFilm.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class EditorRunner;
class EventLoop;
class ProjectStore;

class EditorRunsModel {
public:
  enum class Field { runs, activity, previewStarts, showsAllActivity, previewPillOpen, choice, tick };

  // `runner` may be none for a model that never refreshes (previews).
  EditorRunsModel(EditorPrograms& programs, EventLoop& loop, EditorRunner* runner);
  ~EditorRunsModel();
  EditorRunsModel(const EditorRunsModel&) = delete;
  EditorRunsModel& operator=(const EditorRunsModel&) = delete;

  std::function<void(Field)> onChange;
  // After each reload of an open film.
  std::function<void()> onRefreshed;

  // --- Fields -------------------------------------------------------------------

  const std::vector<EditorRun>& runs() const { return runs_; }
  EditorPrograms& programs() const { return programs_; }
  const std::vector<EditorActivity>& activity() const { return activity_; }
  const std::optional<bool>& previewStarts() const { return previewStarts_; }
  const std::optional<EditorRunsOn>& choice() const { return choice_; }
  bool showsAllActivity() const { return showsAllActivity_; }
  bool previewPillOpen() const { return previewPillOpen_; }
  bool offeredSetup() const { return offeredSetup_; }
  int64_t tick() const { return tick_; }
  bool previewReady = true;
  // Previews and snapshots set these directly.
  void setRuns(std::vector<EditorRun> runs);
  void setActivity(std::vector<EditorActivity> activity);
  void setPreviewStarts(std::optional<bool> value);
  void setChoice(std::optional<EditorRunsOn> value);
  void setShowsAllActivity(bool value);
  void setPreviewPillOpen(bool value);

  void refresh(RunsFilm& film);

  // --- Derived values -------------------------------------------------------------

  std::optional<EditorRun> active() const;
  std::optional<EditorRun> current() const;
  std::optional<EditorRun> held() const;
  std::optional<EditorRun> stoppedLogging() const;
  std::optional<EditorRun> pausedByQuit() const;
  bool isWorking() const { return active().has_value(); }
  bool startsEditor() const;
  bool ready() const;
  // The newest activity row when it belongs to no run and is under 20 s old
  // (now on the loop's wall clock, or the given one).
  std::optional<EditorActivity> ownSession() const;
  std::optional<EditorActivity> ownSession(double now) const;
  std::optional<EditorActivity> playhead() const;
  std::optional<std::string> activityText() const;
  std::optional<std::string> activityText(double now) const;
  std::optional<EditorRun> run(const std::optional<Turnover>& turnover) const;
  std::vector<EditorActivity> activityOf(const std::optional<EditorRun>& run) const;
  std::string programLine(const EditorRun& run, double now) const;
  static std::string stopDetail(const EditorRun& run, const RunsFilm& film);
  // Why a stopped run stopped, with the sentence about a turnover it left
  // unfinished where that helps; empty when the title says it all.
  std::string stopBody(const EditorRun& run, const RunsFilm& film) const;
  // The turnover's notes by number: "note 5", "notes 2–4", "notes 1, 3 and 6".
  static std::string noteRange(const Turnover& turnover, const RunsFilm& film);

  // --- Finding work ----------------------------------------------------------------

  std::optional<std::vector<std::string>> nextLogBatch(RunsFilm& film, ProjectStore& store);
  std::optional<std::string> continuation(const EditorRun& run, const RunsFilm& film);

  // --- The director's actions --------------------------------------------------------

  void start(RunsFilm& film);
  void pause(RunsFilm& film);
  void resume(RunsFilm& film);
  void stop(RunsFilm& film);
  void confirmStop(RunsFilm& film);
  void retry(RunsFilm& film, const std::string& text);
  void takeTurnoverBack(RunsFilm& film);
  void dismissQuitBanner(RunsFilm& film);
  bool makeStyle(RunsFilm& film, const std::string& request, bool fromFilm, const std::vector<std::string>& studies);
  bool learnTechnique(RunsFilm& film, const std::string& request, const std::string& folder, const std::string& video);
  void finishAgain(RunsFilm& film);
  void stopPrep(EditorJob job, RunsFilm& film);
  bool updateBreakdown(RunsFilm& film);

  // How long an activity row of the director's own agent counts as live.
  static constexpr double ownSessionSeconds = 20;

private:
  void changed(Field field);
  void watchOwnSession();
  void announce(RunsFilm& film);
  void findWork(RunsFilm& film, const std::shared_ptr<ProjectStore>& store);
  // The picture locked again since the finish run found no editor to start:
  // the programs are looked for again and that run is queued once more, so
  // an editor installed meanwhile takes up the finishing.
  void takeUpFinishAfterRelock(RunsFilm& film, ProjectStore& store);
  void offerSetup(RunsFilm& film);
  // Opens the pass (a failure is ignored, the next refresh looks again) and queues its run.
  EditorRun& startPrep(EditorJob job, RunsFilm& film, EditorProgram program, ProjectStore& store);
  static void cleanUpStudies(const std::vector<EditorRun>& runs, ProjectStore& store,
                             const std::filesystem::path& film);
  void discardUnfinishedCut(const Turnover& turnover, ProjectStore& store);
  // The chosen program: this film's choice, else the application's.
  EditorRunsOn runsOn() const;
  std::optional<EditorProgram> chosenProgram() const;
  FilmQuality storedQuality(ProjectStore& store) const;
  EditorRun& queue(EditorJob job, EditorProgram program, FilmQuality quality, ProjectStore& store,
                   const std::function<void(EditorRun&)>& fill = nullptr);
  void release(ProjectStore& store, const std::string& runID);
  void relaunch(const EditorRun& run, const std::shared_ptr<ProjectStore>& store, const std::string& text);
  std::optional<EditorRun> newest(const std::function<bool(const EditorRun&)>& matches) const;

  EditorPrograms& programs_;
  EventLoop& loop_;
  EditorRunner* runner_;

  std::vector<EditorRun> runs_;
  std::vector<EditorActivity> activity_;
  std::optional<bool> previewStarts_;
  bool showsAllActivity_ = false;
  bool previewPillOpen_ = false;
  bool offeredSetup_ = false;
  std::map<std::string, EditorRunState> known_;
  bool recovered_ = false;
  std::map<std::string, std::map<std::string, std::string>> sentCorrections_;
  int64_t tick_ = 0;
  std::optional<uint64_t> staleTask_;
  std::optional<EditorRunsOn> choice_;
  // Cleared when the model goes, so a timer left on the loop does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvessan
