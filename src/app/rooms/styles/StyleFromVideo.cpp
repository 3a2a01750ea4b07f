/*
 * Keeps the rows of links and files a style is to be made from and decides when they may be handed
 * to the film. The free functions judge and filter plain row lists, and the model applies them to
 * its own rows, telling QML about changes through its signals. Edits go into the rows, ready() and
 * canMake() are worked out from them on each call, and make() passes on the rows that name a
 * video.
 */
#include "app/rooms/styles/StyleFromVideo.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "core/text/Unicode.hpp"

#include <QUrl>

#include <algorithm>

namespace korvessan {

namespace StyleFromVideo {

// The spaces are trimmed first because strict parsing would refuse them. The host check turns away
// a scheme with nothing after it, and a bare host name fails for want of a scheme.
bool isWebLink(const std::string& link) {
  const QUrl url(QString::fromStdString(text::trimmed(link)), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  return (scheme == "http" || scheme == "https") && !url.host(QUrl::FullyEncoded).isEmpty();
}

std::vector<StyleVideo> chosen(const std::vector<StyleVideo>& rows) {
  std::vector<StyleVideo> out;
  for (const StyleVideo& row : rows)
    if (row.isFile() || isWebLink(row.link)) out.push_back(row);
  return out;
}

// One web link beside an empty row is ready, but the same link beside a half-typed "htt" is not. A
// row holding only spaces isn't empty, so it blocks too.
bool ready(const std::vector<StyleVideo>& rows) {
  if (chosen(rows).empty()) return false;
  return std::all_of(rows.begin(), rows.end(),
                     [](const StyleVideo& row) { return row.isFile() || row.link.empty() || isWebLink(row.link); });
}

std::vector<StyleVideo> removed(const std::vector<StyleVideo>& rows, const std::string& id) {
  // With one row left the id isn't looked at, and the list never drops to nothing.
  if (rows.size() < 2) return {StyleVideo::ofLink("")};
  std::vector<StyleVideo> out;
  for (const StyleVideo& row : rows)
    if (row.id != id) out.push_back(row);
  return out;
}

}  // namespace StyleFromVideo

StyleFromVideoModel::StyleFromVideoModel(QObject* parent) : QObject(parent) {}

QObject* StyleFromVideoModel::film() const {
  return film_.data();
}

void StyleFromVideoModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // The old film's connection goes first, or its progress would keep raising `changed` here after
  // the switch.
  disconnect(learning_);
  film_ = model;
  if (film_) learning_ = connect(&film_->layers(), &FilmLayers::learningChanged, this, &StyleFromVideoModel::changed);
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QVariantList StyleFromVideoModel::rows() const {
  QVariantList out;
  for (const StyleVideo& row : videos_)
    out.push_back(QVariantMap{{"id", q(row.id)},
                              {"link", q(row.link)},
                              {"isFile", row.isFile()},
                              {"name", row.file ? q(row.file->filename().string()) : QString()},
                              {"removable", videos_.size() > 1 || row.isFile()}});
  return out;
}

QString StyleFromVideoModel::videosLabel() const {
  return videos_.size() == 1 ? QStringLiteral("The video") : QStringLiteral("The videos");
}

bool StyleFromVideoModel::canAdd() const {
  return videos_.size() < StyleFromVideo::mostRows;
}

bool StyleFromVideoModel::ready() const {
  return StyleFromVideo::ready(videos_);
}

bool StyleFromVideoModel::canMake() const {
  return ready() && !(film_ && film_->layers().learning());
}

void StyleFromVideoModel::setAsk(const QString& ask) {
  const std::string value = ask.toStdString();
  if (value == ask_) return;
  ask_ = value;
  Q_EMIT changed();
}

void StyleFromVideoModel::startWith(const QString& path, const QString& ask) {
  const std::string p = path.toStdString();
  if (p.empty())
    videos_ = {StyleVideo::ofLink("")};
  else if (p.find("://") != std::string::npos)
    videos_ = {StyleVideo::ofLink(p)};
  else
    videos_ = {StyleVideo::ofFile(p)};
  ask_ = ask.toStdString();
  Q_EMIT rowsChanged();
  Q_EMIT changed();
}

void StyleFromVideoModel::setLink(const QString& id, const QString& link) {
  for (StyleVideo& row : videos_)
    if (row.id == id.toStdString() && row.link != link.toStdString()) {
      row.link = link.toStdString();
      Q_EMIT changed();
    }
}

void StyleFromVideoModel::setFile(const QString& id, const QUrl& file) {
  if (!file.isLocalFile()) return;
  for (StyleVideo& row : videos_)
    if (row.id == id.toStdString()) row.file = std::filesystem::path(file.toLocalFile().toStdString());
  Q_EMIT rowsChanged();
  Q_EMIT changed();
}

void StyleFromVideoModel::add() {
  if (!canAdd()) return;
  videos_.push_back(StyleVideo::ofLink(""));
  Q_EMIT rowsChanged();
  Q_EMIT changed();
}

void StyleFromVideoModel::remove(const QString& id) {
  videos_ = StyleFromVideo::removed(videos_, id.toStdString());
  Q_EMIT rowsChanged();
  Q_EMIT changed();
}

bool StyleFromVideoModel::make() {
  // canMake() can be true without a film, so the film is checked separately before it is used.
  if (!film_ || !canMake()) return false;
  film_->styles().makeStyle(StyleFromVideo::chosen(videos_), text::trimmed(ask_));
  return true;
}

}  // namespace korvessan
