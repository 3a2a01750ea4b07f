#pragma once

// The film's editor runs as the film window shows them: the runs and the
// newest activity, reloaded on every refresh that found new events. Pausing,
// resuming and retrying hand the run to the application's editor runner.

#include "app/models/EditorSetup.hpp"
#include "core/directing/Turnover.hpp"
#include "core/store/EditorRun.hpp"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class EditorRunsModel : public QObject {
  Q_OBJECT
public:
  explicit EditorRunsModel(QObject* parent = nullptr) : QObject(parent) {}

  const std::vector<EditorRun>& runs() const { return runs_; }
  const std::vector<EditorActivity>& activity() const { return activity_; }
  // Previews fill these in directly.
  void setRuns(std::vector<EditorRun> runs);
  void setActivity(std::vector<EditorActivity> activity);
  const std::optional<bool>& previewStarts() const { return previewStarts_; }
  void setPreviewStarts(std::optional<bool> value);
  bool previewReady = true;
  const std::optional<EditorRunsOn>& choice() const { return choice_; }
  void setChoice(std::optional<EditorRunsOn> value);

  // Reloads the runs and the activity of an open film; previews never read.
  void refresh(FilmModel& film);

  std::optional<EditorRun> active() const;
  std::optional<EditorRun> current() const;
  std::optional<EditorRun> held() const;
  std::optional<EditorRun> stoppedLogging() const;
  bool isWorking() const { return active().has_value(); }
  bool startsEditor() const;
  // No program has been checked yet, so only a preview can be ready.
  bool ready() const;
  // The newest activity row when it belongs to no run and is under 20 s old.
  std::optional<EditorActivity> ownSession(double now) const;
  std::optional<std::string> activityText(double now) const;
  std::optional<EditorRun> run(const std::optional<Turnover>& turnover) const;
  std::vector<EditorActivity> activityOf(const std::optional<EditorRun>& run) const;

  void pause(FilmModel& film);
  void resume(FilmModel& film);
  void retry(FilmModel& film, const std::string& continuation);
  // Starts the run the pill calls ready: the held run, else a stopped
  // logging run, else the open turnover's stopped run (EditorRunsStart.cpp).
  void start(FilmModel& film);
  // Stops the turnover's run and takes its notes back from the editor.
  void takeTurnoverBack(FilmModel& film, const Turnover& turnover);

Q_SIGNALS:
  void runsChanged();
  void activityChanged();
  void previewStartsChanged();
  void choiceChanged();
  // After each reload of an open film.
  void refreshed();

private:
  std::optional<EditorRun> newest(bool (*matches)(const EditorRun&)) const;

  std::vector<EditorRun> runs_;
  std::vector<EditorActivity> activity_;
  std::optional<bool> previewStarts_;
  std::optional<EditorRunsOn> choice_;
};

}  // namespace korvessan
