#pragma once

// What the runs model reads of an open film and asks of its window: the
// application's film model answers it, tests answer it over a real film.

#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/directing/EditorQuestion.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/prep/PrepDocuments.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

class RunsFilm {
public:
  virtual ~RunsFilm() = default;

  virtual bool isPreview() const = 0;
  // The film's store; none while the film has no tool runtime.
  virtual std::shared_ptr<ProjectStore> runsStore() const = 0;

  virtual const std::optional<Project>& project() const = 0;
  virtual const DirectingState& directing() const = 0;
  virtual const std::vector<Turnover>& turnovers() const = 0;
  virtual const std::vector<ReviewComment>& notes() const = 0;
  virtual const std::vector<ReviewCut>& cuts() const = 0;
  virtual const std::vector<EditorQuestion>& questions() const = 0;
  virtual const Dailies& dailies() const = 0;
  // The film's two-column script and its breakdown, when it has them.
  virtual const std::optional<AVScript>& script() const = 0;
  virtual const std::optional<Breakdown>& breakdown() const = 0;
  virtual std::vector<MediaAsset> footage() const = 0;
  virtual std::optional<Turnover> openTurnover() const = 0;
  virtual bool isLogging() const = 0;
  virtual bool offline() const = 0;

  // Those of the takes the footage index is done with, so the editor may log them.
  virtual std::set<std::string> readyToLog(const std::vector<std::string>& assetIDs) const = 0;

  // The window's sheets: any at all, and the editor set-up sheet.
  virtual bool anySheetOpen() const = 0;
  virtual bool setupSheetOpen() const = 0;
  virtual void openSetupSheet() = 0;

  virtual void notify(const std::string& title, const std::string& body, const std::string& key) = 0;
  virtual void showError(const std::string& text) = 0;
  // Asks "Stop the editor?" with `detail`; only "Stop" calls `stop`.
  virtual void askToStop(const std::string& detail, std::function<void()> stop) = 0;
  // Reloads the whole film, which refreshes its runs model too.
  virtual void reload() = 0;
};

}  // namespace korvessan
