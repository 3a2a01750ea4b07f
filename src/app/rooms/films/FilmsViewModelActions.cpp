// Starting films from the films screen, showing a film's footage and moving
// a film to the trash.

#include "app/kit/FileReveal.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/FilmLibraryIndex.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/rooms/films/FilmsViewModel.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/Trash.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace korvessan {

namespace {

// The same words as the default name of withNewFilm, so a film from the card and one from a
// duplicated brief start out with the same name.
const char* const kUntitled = "Untitled film";

}  // namespace

void FilmsViewModel::newCard() {
  if (!app_ || app_->previewFilms()) return;
  app_->newFilm(kUntitled);
}

void FilmsViewModel::startFromScript(AppModel& app, ScriptKind kind) {
  if (app.previewFilms()) return;
  PanelRequest request(PanelRequest::Mode::openFile,
                       kind == ScriptKind::story ? "Start from a story" : "Start from a script", "Start");
  request.nameFilters = FilmPrep::scriptTypes();
  // When the panel yields no path, no film is made.
  if (auto file = app.platform().choosePath(request)) startFromScript(*file, app, kind);
}

// The film is named by the file's stem, so "Harbour.v2.fdx" makes "Harbour.v2". File and kind are
// captured by value because the follow-up waits for the new film and can outlive this call.
void FilmsViewModel::startFromScript(const std::filesystem::path& file, AppModel& app, ScriptKind kind) {
  if (app.previewFilms()) return;
  withNewFilm(
      app, [file, kind](FilmModel& made) { made.prep().bringScript(file, kind); }, file.stem().string());
}

void FilmsViewModel::startFromFolder(AppModel& app) {
  if (app.previewFilms()) return;
  // Going through received gives the folder the same order of checks as a drop: one that counts as
  // a film is opened, otherwise its contents decide what starts.
  if (auto folder = app.chooseFolder("Start from a folder")) received({*folder}, app);
}

void FilmsViewModel::startFromFolder() {
  if (app_) startFromFolder(*app_);
}

bool FilmsViewModel::showItems(const std::vector<std::string>& uris) {
  return revealInFileManager(uris);
}

// Takes the paths from the film's index card, keeps those still on disk and hands them to the file
// manager as URIs. With no card, or with every file gone, the director sees the error instead.
void FilmsViewModel::showFootage(const FilmSummary& film) {
  if (!app_) return;
  std::vector<std::string> found;
  std::vector<std::filesystem::path> paths;
  if (const FilmIndexCard* card = FilmLibraryIndex::shared().card(film.path))
    for (const std::string& path : card->footage) {
      // With an error code, a path that can't be checked counts as missing instead of throwing.
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) continue;
      paths.emplace_back(path);
      found.push_back(QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString());
    }
  if (found.empty()) {
    app_->setError(std::string("This film's footage isn't where it was."));
    return;
  }
  if (showItems(found)) return;
  // No file manager on the bus: open the first file's folder instead.
  try {
    ChildLaunch how;
    how.program = "xdg-open";
    // Both lists grow together, so a non-empty found means paths has a first entry.
    how.arguments = {paths.front().parent_path().string()};
    how.output = ChildStream::null;
    how.errors = ChildStream::null;
    ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    app_->setError(std::string(e.what()));
  }
}

// Closes the sheet at once, moves the folder on a pool thread, then comes back to the main thread.
// There a refusal is shown and nothing else changes; only a finished move is noted in the index
// and forgotten by the app.
void FilmsViewModel::trash(const FilmSummary& chosen) {
  // A copy: the film given is often the one the sheet holds, cleared here.
  const FilmSummary film = chosen;
  trashing.reset();
  update();
  if (!app_ || app_->previewFilms()) return;
  const std::filesystem::path folder = film.path;
  // Read while the folder is still there.
  const std::optional<std::string> projectID = ProjectLibrary::projectID(folder);
  const bool wasLast = AppModel::isLastFilm(folder);
  QPointer<AppModel> app(app_);
  QThreadPool::globalInstance()->start([app, folder, projectID, wasLast] {
    // The trash's own words for a refusal, as the director sees it.
    std::string failure;
    // An exception that left a pool task would end the program, so it travels on as text.
    try {
      Trash::moveOrFail(folder);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [app, folder, projectID, wasLast, failure] {
          // The app may have gone while the folder was moving; the QPointer is then null.
          if (!app) return;
          if (!failure.empty()) {
            app->setError(failure);
            return;
          }
          KorvessanLog::info("Moved " + folder.string() + " to the Trash", "films");
          FilmLibraryIndex::noteTrashed(folder.string());
          app->forgetTrashedFilm(folder, projectID, wasLast);
        },
        Qt::QueuedConnection);
  });
}

void FilmsViewModel::duplicateBrief(const FilmSummary& film) {
  if (!app_ || app_->previewFilms()) return;
  const FilmIndexCard* card = FilmLibraryIndex::shared().card(film.path);
  if (!card) return;
  // Copied out of the card, because the follow-up runs once the new film shows and shouldn't lean
  // on the index's pointer.
  Brief copy = card->brief;
  withNewFilm(*app_, [copy](FilmModel& made) { OnboardingSession::of(made).setBrief(Brief(copy)); });
}

void FilmsViewModel::withNewFilm(AppModel& app, std::function<void(FilmModel&)> then, const std::string& name) {
  // The follow-up of a start goes only to the film this call opened.
  app.newFilm(name, std::move(then));
}

// One drop leads to one thing at most. The first film among the paths is opened and the rest
// ignored; failing that, footage starts a film; scripts count only when there is no footage, and
// then just the first.
void FilmsViewModel::received(const std::vector<std::filesystem::path>& urls, AppModel& app) {
  if (app.previewFilms()) return;
  for (const auto& url : urls)
    if (FootageFiles::isFilm(url)) {
      app.open(url);
      return;
    }
  FootageFiles::Expanded sorted = FootageFiles::expand(urls);
  if (!sorted.footage.empty()) {
    withNewFilm(app,
                [sorted](FilmModel& made) { OnboardingSession::of(made).add(sorted.footage, sorted.places, false); });
    return;
  }
  if (sorted.scripts.empty()) return;
  const auto& first = sorted.scripts.front();
  if (auto kind = FilmPrep::askKind(app.platform(), first)) startFromScript(first, app, *kind);
}

}  // namespace korvessan
