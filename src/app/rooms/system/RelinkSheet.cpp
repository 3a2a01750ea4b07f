/*
 * Turns the state of a RelinkSearch into texts and numbers for a view, and writes the result to
 * the film's store. Changes in the search and in the film's derived state are both passed on as
 * the one signal that the properties share. appear() fills the rows, choose() starts a search in a
 * picked folder, and relink() stores what was found, refreshes the film and closes the sheet.
 * Leaving by any of the other ways stops the search first.
 */
#include "app/rooms/system/RelinkSheet.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/rooms/system/MissingFootage.hpp"
#include "app/rooms/system/SystemPreview.hpp"
#include "core/store/MovedFootageStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QUuid>
#include <QVariantMap>

#include <filesystem>

namespace korvessan {

RelinkSheet::RelinkSheet(QObject* parent) : QObject(parent) {
  connect(&search_, &RelinkSearch::changed, this, &RelinkSheet::changed);
}

RelinkSheet::~RelinkSheet() {
  search_.cancel();
}

QObject* RelinkSheet::filmObject() const {
  return film_.data();
}

void RelinkSheet::setFilmObject(QObject* object) {
  setFilm(qobject_cast<FilmModel*>(object));
}

// The old film's connection is dropped before the new one is made, so a film no longer shown can't
// cause updates here. A null film leaves no connection.
void RelinkSheet::setFilm(FilmModel* film) {
  if (film_ == film) return;
  QObject::disconnect(link_);
  film_ = film;
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &RelinkSheet::changed);
  Q_EMIT changed();
}

std::vector<MediaAsset> RelinkSheet::missing() const {
  if (!film_) return {};
  return MissingFootage::shown(*film_);
}

QString RelinkSheet::statusName(const RelinkSearch::Status& status) {
  // The numbers are positions in the RelinkSearch::Status variant, so reordering its alternatives
  // means changing these cases too.
  switch (status.index()) {
    case 0:
      return "found";
    case 1:
      return "wrongLength";
    case 2:
      return "waiting";
    case 3:
      return "searching";
    default:
      return "notFound";
  }
}

QVariantList RelinkSheet::rows() const {
  static const std::map<QString, std::pair<QString, QString>> words{
      {"found", {"Found", "found"}},
      {"wrongLength", {"Different length", "different length"}},
      {"waiting", {"Offline", "offline"}},
      {"searching", {"Searching", "searching"}},
      {"notFound", {"Not in this folder", "not in this folder"}}};
  QVariantList out;
  for (const auto& row : search_.rows()) {
    const QString status = statusName(row.status);
    // at() throws for a name without an entry, so each name statusName can return needs its words
    // in the table above.
    const auto& [chip, spoken] = words.at(status);
    const QString label = QString::fromStdString(row.label);
    out.push_back(QVariantMap{{"id", QString::fromStdString(row.id)},
                              {"label", label},
                              {"displayPath", QString::fromStdString(row.displayPath())},
                              {"status", status},
                              {"chip", chip},
                              {"accessible", label + ", " + spoken}});
  }
  return out;
}

QString RelinkSheet::folderText() const {
  if (!search_.folder()) return "Choose the folder or drive with the originals";
  return QString::fromStdString(*search_.folder());
}

QString RelinkSheet::progressText() const {
  const auto found = search_.found().size();
  const QString count = QString("%1 of %2 found").arg(found).arg(search_.rows().size());
  if (!search_.running()) return count;
  // The folder the worker last reported comes first; until one arrives, the last part of the
  // chosen path stands in, as in "Searching day1… 0 of 8 found".
  std::string name;
  if (search_.current())
    name = *search_.current();
  else if (search_.folder())
    name = std::filesystem::path(*search_.folder()).filename().string();
  return "Searching " + QString::fromStdString(name) + "… " + count;
}

double RelinkSheet::progress() const {
  // Avoids dividing by zero with no rows. The value counts takes found, not folders walked: 3 of 8
  // gives 0.375, and it stays below 1 when a take isn't found.
  if (search_.rows().empty()) return 0;
  return double(search_.found().size()) / double(search_.rows().size());
}

QString RelinkSheet::relinkTitle() const {
  const auto found = search_.found().size();
  if (found == 1) return "Relink 1 take";
  return QString("Relink %1 takes").arg(found);
}

double RelinkSheet::topOffset() const {
  if (!film_) return 52;
  // Each of the two conditions adds 36: neither gives 52, one gives 88, both give 124.
  double top = 52;
  if (film_->layers().offline()) top += 36;
  if (!missing().empty()) top += 36;
  return top;
}

void RelinkSheet::appear() {
  if (!film_) return;
  if (auto snapshot = SystemPreview::relink(*film_)) return search_.load(*snapshot);
  search_.reset(missing(), film_->dailies());
}

std::string RelinkSheet::startFolder(const std::vector<MediaAsset>& missing) {
  if (missing.empty()) return {};
  if (auto volume = MissingFootage::volume(missing.front().path))
    if (MissingFootage::connected(*volume)) return volume->mountFolder;
  return {};
}

void RelinkSheet::choose() {
  if (!film_ || !film_->platform) return;
  PanelRequest request(PanelRequest::Mode::openFolder, "Find missing footage", "Search Here");
  request.folder = startFolder(missing());
  // The film is held weakly across the panel and tested afterwards, since it may be gone by the
  // time a folder is picked. The missing takes are then read afresh for the search.
  QPointer<FilmModel> film(film_);
  auto picked = film_->platform->choosePath(request);
  if (!picked || !film) return;
  search_.start(picked->string(), missing(), film->dailies());
}

void RelinkSheet::cancel() {
  search_.cancel();
  if (film_ && film_->sheet()) film_->state().setSheet(std::nullopt);
}

void RelinkSheet::disappear() {
  search_.cancel();
}

void RelinkSheet::relink() {
  if (!film_) return;
  FilmModel& film = *film_;
  const auto found = search_.found();
  if (found.empty()) return;
  // A preview closes the sheet as a finished relink would, but writes nothing and shows no toast.
  if (film.isPreview()) return film.state().setSheet(std::nullopt);
  if (!film.runtime()) {
    // Nothing was written, so saying the takes were relinked would be false.
    film.state().setError("This film isn’t open from disk");
    return;
  }
  // Cleared before the attempt, because the test after the refresh reads this same error to tell
  // whether to go on; an old message would otherwise pass for a failed relink.
  film.state().setError(std::nullopt);
  try {
    film.runtime()->store().movedFootage().relink(found,
                                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
  } catch (const std::exception& e) {
    film.state().setError(std::string(e.what()));
  }
  film.refresh(true);
  // After a failure the sheet stays open with its rows and the search result is kept, so Relink
  // can be tried again.
  if (film.error()) return;
  const std::size_t rows = search_.rows().size();
  Toast toast = Toast::make(found.size() == 1 ? "1 take relinked." : std::to_string(found.size()) + " takes relinked.");
  // With 5 rows and 3 takes found the detail reads "2 still missing."
  if (rows > found.size()) toast.detail = std::to_string(rows - found.size()) + " still missing.";
  film.layers().setToast(std::move(toast));
  film.playback().loadDisplayed(true);
  search_.cancel();
  film.state().setSheet(std::nullopt);
}

}  // namespace korvessan
