#pragma once

// What the editor's runs read of the film and ask of its window: the film's
// store and fields, the takes ready to log, the sheets, notifications, the
// error line, and the question whether to stop the editor, which the window
// shows as an alert and answers once. Owned by the film model and reached as
// `film.runsLink()`, the film the runs model's operations take.

#include "editor/runs/RunsFilm.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class FilmRunsLink : public QObject, public RunsFilm {
  Q_OBJECT
public:
  // Tells `editorRunsChanged` on every change of the film's runs.
  explicit FilmRunsLink(FilmModel& film);

  bool isPreview() const override;
  std::shared_ptr<ProjectStore> runsStore() const override;
  const std::optional<Project>& project() const override;
  const DirectingState& directing() const override;
  const std::vector<Turnover>& turnovers() const override;
  const std::vector<ReviewComment>& notes() const override;
  const std::vector<ReviewCut>& cuts() const override;
  const std::vector<EditorQuestion>& questions() const override;
  const Dailies& dailies() const override;
  const std::optional<AVScript>& script() const override;
  const std::optional<Breakdown>& breakdown() const override;
  std::vector<MediaAsset> footage() const override;
  std::optional<Turnover> openTurnover() const override;
  bool isLogging() const override;
  bool offline() const override;
  std::set<std::string> readyToLog(const std::vector<std::string>& assetIDs) const override;
  bool anySheetOpen() const override;
  bool setupSheetOpen() const override;
  void openSetupSheet() override;
  void notify(const std::string& title, const std::string& body, const std::string& key) override;
  void showError(const std::string& text) override;
  void askToStop(const std::string& detail, std::function<void()> stop) override;
  void reload() override;

  const std::optional<std::string>& stopQuestion() const { return stopQuestion_; }
  void answerStopQuestion(bool stop);

Q_SIGNALS:
  // The editor's runs or their activity changed.
  void editorRunsChanged();
  void stopQuestionChanged();

private:
  void told(void (FilmRunsLink::*signal)());

  FilmModel& film_;
  std::optional<std::string> stopQuestion_;
  std::function<void()> stopAnswer_;
};

}  // namespace korvessan
