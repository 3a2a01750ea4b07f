/*
 * Turns the state of a film's footage search into the text, counts and grouped cards a panel binds
 * to, and passes the panel's actions back. The getters read the film's index at each call, and the
 * view learns that they are worth reading again from changed, which relays the film's
 * derivedChanged. An action first writes its query or filter to the index and then starts the
 * search. Without a film the actions do nothing.
 */
#include "app/rooms/index/DailiesSearchModel.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/index/DailiesSearchResult.hpp"

namespace korvessan {

namespace {

QString shots(size_t n) {
  return QString::number(n) + (n == 1 ? " shot" : " shots");
}

}  // namespace

QObject* DailiesSearchModel::filmObject() const {
  return film_.data();
}

// An object that is no FilmModel casts to null, so passing one clears the film.
void DailiesSearchModel::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void DailiesSearchModel::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // The old film's connections go first, or its changes would still be announced as the new
  // film's.
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  film_ = film;
  if (film_) {
    connections_.push_back(connect(film_, &FilmModel::derivedChanged, this, &DailiesSearchModel::changed));
    connections_.push_back(connect(&film_->index(), &FootageIndexModel::searchFocusChanged, this,
                                   &DailiesSearchModel::searchFocusChanged));
  }
  // A newly set film has not signalled anything itself, so all three are sent here to have every
  // property read again.
  Q_EMIT filmChanged();
  Q_EMIT changed();
  Q_EMIT searchFocusChanged();
}

void DailiesSearchModel::setPreview(const QVariantMap& value) {
  if (preview_ == value) return;
  preview_ = value;
  Q_EMIT changed();
}

bool DailiesSearchModel::previewFilm() const {
  return !film_ || film_->isPreview();
}

QString DailiesSearchModel::query() const {
  return film_ ? QString::fromStdString(film_->index().query()) : QString();
}

bool DailiesSearchModel::circledOnly() const {
  return film_ && film_->index().circledOnly();
}

bool DailiesSearchModel::wordsOnly() const {
  return film_ && film_->index().wordsOnly();
}

// Quotes searchedQuery rather than the query being typed, so the count stays beside the words it
// was counted for. One words-only result for rain reads: 1 shot for “rain” in the words.
QString DailiesSearchModel::countLine() const {
  if (!film_ || film_->index().searchedQuery().empty()) return {};
  const auto& index = film_->index();
  QString line =
      shots(index.results().size()) + " for \u201C" + QString::fromStdString(index.searchedQuery()) + "\u201D";
  if (index.wordsOnly()) line += " in the words";
  return line;
}

int DailiesSearchModel::stillLooking() const {
  return film_ ? film_->index().stillLooking() : 0;
}

bool DailiesSearchModel::showsStillLooking() const {
  return film_ && stillLooking() > 0 && !film_->index().searchedQuery().empty();
}

QString DailiesSearchModel::resultState() const {
  if (!film_ || film_->index().searchedQuery().empty()) return "none";
  return film_->index().results().empty() ? "empty" : "results";
}

QString DailiesSearchModel::emptyMessage() const {
  if (!film_) return {};
  return "No shots look like \u201C" + QString::fromStdString(film_->index().searchedQuery()) + "\u201D";
}

QVariantList DailiesSearchModel::groups() const {
  QVariantList out;
  if (!film_) return out;
  // A preview without an art entry gives an empty map, and card then uses the film's own art
  // names.
  const QVariantMap art = preview_.value("art").toMap();
  for (const auto& group : film_->index().groups(*film_)) {
    QVariantList cards;
    for (const auto& hit : group.hits) cards.push_back(DailiesSearchResult::card(*film_, hit, art));
    out.push_back(QVariantMap{
        {"number", group.scene ? QString::number(group.scene->number) : QString("\u2014")},
        {"title", group.scene ? QString::fromStdString(group.scene->title) : QString("Not in a scene")},
        {"count", shots(group.hits.size())},
        {"label", group.scene ? QString::fromStdString(group.scene->label()) : QString("Not in a scene")},
        {"hits", cards},
    });
  }
  return out;
}

int DailiesSearchModel::searchFocus() const {
  return film_ ? film_->index().searchFocus() : 0;
}

// The search call gets only the film and a flag, so the query and filter have to be on the index
// before it. The flag is false here, where the search waits for a pause in typing; the two filter
// methods pass true.
void DailiesSearchModel::type(const QString& text) {
  if (!film_) return;
  auto& index = film_->index();
  index.setQuery(text.toStdString());
  index.setWordsOnly(false);
  index.search(*film_, false);
}

void DailiesSearchModel::setCircled(bool on) {
  if (!film_) return;
  film_->index().setCircledOnly(on);
  film_->index().search(*film_, true);
}

void DailiesSearchModel::searchWordsOnly() {
  if (!film_) return;
  film_->index().setWordsOnly(true);
  film_->index().search(*film_, true);
}

// Takes the hit from groups, the order the cards are listed in, not from the order of results.
void DailiesSearchModel::openFirst() {
  if (!film_) return;
  const auto groups = film_->index().groups(*film_);
  if (groups.empty() || groups.front().hits.empty()) return;
  open(QString::fromStdString(groups.front().hits.front().shotID));
}

void DailiesSearchModel::open(const QString& shotID) {
  if (!film_) return;
  for (const auto& hit : film_->index().results()) {
    if (hit.shotID != shotID.toStdString()) continue;
    // The start is stored before the take is opened, so whatever reacts to the open take can
    // already find it. An id that is not among the results changes nothing.
    film_->index().setOpenAt(SearchOpenAt{hit.assetID, hit.start});
    film_->layers().setOpenTakeID(hit.assetID);
    return;
  }
}

void DailiesSearchModel::clear() {
  if (film_) film_->index().clearSearch();
}

}  // namespace korvessan
