// What the shell asks of the application model: the film menu's films, the
// way back to the films screen and the badge count.
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/Trash.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan {

std::vector<ProjectEntry> AppModel::openableFilms() const {
  std::vector<ProjectEntry> out;
  // A preview list stands for films that can't be opened.
  if (previewFilms_) return out;
  // The library lists the most recently opened first.
  for (const auto& entry : films_)
    if (entry.available) out.push_back(entry);
  return out;
}

void AppModel::leaveFilm() {
  if (!film_) return;
  const bool empty = film_->isUntitled() && (!film_->project() || film_->project()->assets.empty());
  std::optional<std::filesystem::path> folder;
  if (film_->runtime()) folder = film_->runtime()->store().url();
  if (!closeFilm()) return;
  if (!empty || !folder) return;
  try {
    if (!Trash::move(*folder)) return;
    AppPreferences::noteTrashed(*folder);
    reloadFilms();
  } catch (const std::exception& e) {
    KorvessanLog::error(std::string("Couldn’t move the empty film to the Trash: ") + e.what(), "app");
  }
}

void AppModel::updateDockBadge() {
  std::string badge;
  if (film_) {
    const auto sum = film_->openQuestions().size() + film_->unreviewedAnswers().size();
    if (sum >= 1) badge = std::to_string(sum);
  }
  dockBadge_ = badge;
}

}  // namespace korvessan
