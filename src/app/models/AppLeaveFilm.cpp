// What the shell asks of the application model: the film menu's films, the
// way back to the films screen and the badge count.
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/OnboardingSession.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/CacheCleanup.hpp"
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

namespace {

// An untitled film the director put nothing into: leaving it throws it away.
bool isEmptyUntitled(FilmModel& film) {
  // What an agent wrote moments ago counts too.
  film.refresh(true);
  if (!film.queries().isUntitled()) return false;
  if (film.project() && !film.project()->assets.empty()) return false;
  if (!film.brief().logline.empty() || !film.brief().feeling.empty()) return false;
  if (!film.notes().empty() || !film.cuts().empty()) return false;
  // Footage on its way is footage: an import still running, or files waiting
  // for the brief before they go in.
  if (film.imports().importingFootage() > 0) return false;
  if (!OnboardingSession::of(film).pending().empty()) return false;
  return true;
}

}  // namespace

void AppModel::leaveFilm() {
  if (!film_ || !film_->runtime()) {
    closeFilm();
    return;
  }
  const std::filesystem::path folder = film_->runtime()->store().url();
  std::optional<std::string> projectID;
  if (film_->project()) projectID = film_->project()->id;
  const bool empty = isEmptyUntitled(*film_);
  if (!closeFilm() || !empty) return;
  // Compared before the move, while the folder's links can still be resolved.
  const bool wasLast = isLastFilm(folder);
  std::optional<std::filesystem::path> moved;
  try {
    moved = Trash::move(folder);
  } catch (const std::exception& e) {
    KorvessanLog::error(std::string("Couldn’t move the empty film to the Trash: ") + e.what(), "app");
  }
  if (!moved) return;
  AppPreferences::noteTrashed(folder);
  forgetTrashedFilm(folder, projectID, wasLast);
}

void AppModel::forgetTrashedFilm(const std::filesystem::path& folder, const std::optional<std::string>& projectID,
                                 bool wasLast) {
  // Reopening at launch must not bring back a film that was thrown away, nor
  // a new film made later at the same path.
  if (wasLast) AppPreferences::remove(AppPreferences::Key::lastFilm);
  std::unique_ptr<ProjectLibrary> library;
  try {
    library = std::make_unique<ProjectLibrary>();
  } catch (const std::exception&) {
  }
  CacheCleanup::forget(folder, projectID, library.get());
  reloadFilms();
}

}  // namespace korvessan
