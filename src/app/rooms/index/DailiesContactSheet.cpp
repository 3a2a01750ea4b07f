/*
 * Works out what the contact sheet of one take shows: its label, frame times, cell rectangles and
 * the picture or art behind them. Setting another film, take id or preview emits changed(), and
 * the getters then compute from the film's current state. Cells and sheet height both come from
 * layoutOf() with the same inputs, so they share one grid, and times() supplies the moment for
 * each cell.
 */
#include "app/rooms/index/DailiesContactSheet.hpp"

#include "app/kit/KitValues.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/index/DailiesSearchResult.hpp"
#include "core/index/IndexRecords.hpp"
#include "media/index/ContactSheet.hpp"

#include <cmath>

namespace korvessan {

namespace {

constexpr int frames = 16;

ContactSheet::Layout layoutOf(const FilmModel* film, const std::string& takeID, double duration) {
  // Without a film or an asset the cells are shaped 16:9, so there is still a grid to draw.
  std::optional<MediaAsset> asset = film ? film->queries().asset(takeID) : std::nullopt;
  const double aspect = asset ? ContactSheet::aspect(*asset) : 16.0 / 9.0;
  // A length that is no number puts every frame at the start.
  return ContactSheet::layout(frames, 0, std::isfinite(duration) ? duration : 0, aspect);
}

}  // namespace

QObject* DailiesContactSheet::filmObject() const {
  return film_.data();
}

void DailiesContactSheet::setFilmObject(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (film_ == model) return;
  // Otherwise the previous film's changes would still refresh this sheet.
  if (derived_) disconnect(derived_);
  film_ = model;
  if (film_) derived_ = connect(film_, &FilmModel::derivedChanged, this, &DailiesContactSheet::changed);
  Q_EMIT changed();
}

void DailiesContactSheet::setTakeID(const QString& id) {
  if (takeID_ == id) return;
  takeID_ = id;
  Q_EMIT changed();
}

void DailiesContactSheet::setPreview(const QVariantMap& value) {
  if (preview_ == value) return;
  preview_ = value;
  Q_EMIT changed();
}

double DailiesContactSheet::duration() const {
  if (!film_) return 0;
  const auto asset = film_->queries().asset(takeID_.toStdString());
  if (!asset) return 0;
  // The cast keeps the fraction: 100 at a time scale of 24 is about 4.17 seconds, not 4.
  // layoutOf() turns the NaN into 0, but countLine() passes it on to the formatter as it is.
  return asset->duration.timescale < 1 ? std::nan("") : double(asset->duration.value) / asset->duration.timescale;
}

std::vector<double> DailiesContactSheet::times() const {
  if (film_) {
    const auto& takes = film_->index().takes();
    const auto found = takes.find(takeID_.toStdString());
    // A stored list of any other size is passed over, since its times would not pair up with the
    // 16 cells.
    if (found != takes.end() && found->second.sheetTimes.size() == frames) return found->second.sheetTimes;
  }
  return layoutOf(film_, takeID_.toStdString(), duration()).times;
}

QString DailiesContactSheet::label() const {
  if (!film_) return {};
  const auto& takes = film_->dailies().takes;
  const auto found = takes.find(takeID_.toStdString());
  if (found == takes.end()) return {};
  return QString::fromStdString(FilmDailies(*film_).dailiesLabel(found->second));
}

QString DailiesContactSheet::countLine() const {
  return QString::number(times().size()) + " frames \u00B7 " + QString::fromStdString(Timecode::duration(duration()));
}

QString DailiesContactSheet::art() const {
  // Preview art for this take wins, even when there is no film.
  const QVariantMap painted = preview_.value("art").toMap();
  if (painted.contains(takeID_)) return painted.value(takeID_).toString();
  if (!film_) return "room";
  return QString::fromStdString(footageArtName(FilmDailies(*film_).dailiesArt(takeID_.toStdString())));
}

QString DailiesContactSheet::picture() const {
  // A preview film gives no file even when its index has one, so the placeholder is drawn.
  if (!film_ || film_->isPreview()) return {};
  const auto& takes = film_->index().takes();
  const auto found = takes.find(takeID_.toStdString());
  if (found == takes.end() || !found->second.contactSheet) return {};
  return QString::fromStdString(*found->second.contactSheet);
}

double DailiesContactSheet::sheetHeight() const {
  const auto layout = layoutOf(film_, takeID_.toStdString(), duration());
  // Scales the height by the same factor as the width: a layout of 1256 × 800 is shown 628 wide
  // and 400 high.
  return shownWidth / layout.width * layout.height;
}

QVariantList DailiesContactSheet::cells() const {
  QVariantList out;
  const auto layout = layoutOf(film_, takeID_.toStdString(), duration());
  const auto at = times();
  // The rate only shapes the timecode text; the cell's time stays in seconds.
  const double fps = film_ ? DailiesSearchResult::frameRate(*film_, takeID_.toStdString()) : 24;
  const double scale = shownWidth / layout.width;
  // Stops at the shorter list, so neither index can run past its end.
  for (size_t i = 0; i < layout.cells.size() && i < at.size(); ++i) {
    const auto& r = layout.cells[i];
    const QString code = QString::fromStdString(SourceTimecode::format(at[i], fps));
    // The layout measures y upwards from the bottom and the view downwards from the top, so a
    // cell's top edge is the height less maxY. With a height of 800, a maxY of 790 and a scale of
    // 0.5, y is 5.
    out.push_back(QVariantMap{{"x", scale * r.x},
                              {"y", scale * (layout.height - r.maxY())},
                              {"width", scale * r.width},
                              {"height", scale * r.height},
                              {"time", at[i]},
                              {"timecode", code},
                              {"help", "Play from " + code},
                              {"accessibleName", "Frame at " + code}});
  }
  return out;
}

}  // namespace korvessan
