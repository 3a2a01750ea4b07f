// The application model's list of films for the films screen.

#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLibraryIndex.hpp"
#include "app/models/PlatformServices.hpp"

#include <set>

namespace korvessan {

void AppModel::setPreviewFilms(std::optional<std::vector<FilmSummary>> films) {
  previewFilms_ = std::move(films);
  Q_EMIT filmsChanged();
}

void AppModel::reloadFilmsIfChanged() {
  std::vector<ProjectEntry> read;
  try {
    read = ProjectLibrary().list();
  } catch (const std::exception&) {
  }
  if (read == films_) return;
  films_ = std::move(read);
  Q_EMIT filmsChanged();
}

std::vector<FilmSummary> AppModel::summaries() const {
  if (previewFilms_) return *previewFilms_;
  auto trashedList = AppPreferences::trashedFilms();
  std::set<std::string> trashed(trashedList.begin(), trashedList.end());
  const FilmLibraryIndex& index = FilmLibraryIndex::shared();
  std::vector<FilmSummary> out;
  for (const ProjectEntry& entry : films_) {
    // A trashed film put back from the Trash is listed again.
    if (trashed.count(entry.path) && !entry.available) continue;
    out.push_back(index.summary(entry));
  }
  return out;
}

int AppModel::waitingCount() const {
  int count = 0;
  if (previewFilms_) {
    for (const FilmSummary& film : *previewFilms_)
      if (film.waiting) ++count;
    return count;
  }
  const FilmLibraryIndex& index = FilmLibraryIndex::shared();
  for (const FilmSummary& film : summaries())
    if (auto* card = index.card(film.path); card && card->needsYou) ++count;
  return count;
}

double AppModel::lastOpened(const std::string& path) const {
  for (const ProjectEntry& entry : films_)
    if (entry.path == path) return entry.lastOpened;
  return 0;
}

std::optional<std::filesystem::path> AppModel::chooseFolder(const std::string& title) {
  // Its one caller starts a film from the folder, and the button says so.
  return platform_.choosePath(PanelRequest(PanelRequest::Mode::openFolder, title, "Start"));
}

}  // namespace korvessan
