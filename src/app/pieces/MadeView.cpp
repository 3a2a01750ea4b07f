/*
 * Flattens the film's made records into variant maps for QML and turns button calls into changes
 * of the film's made model. Nothing about open cards or playback is stored here: every getter
 * reads the model, and its signals come back as the single changed signal that refreshes all
 * properties. Dailies rows are told apart by asset ID, chips by place and asset ID together.
 * Without a film the getters return empty values and the calls do nothing.
 */
#include "app/pieces/MadeView.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/MadeModel.hpp"
#include "app/pieces/MadeCard.hpp"
#include "core/made/MadeEstimator.hpp"

#include <QQmlEngine>

#include <algorithm>

namespace korvessan {

namespace {

QString q(const std::optional<std::string>& s) {
  return s ? QString::fromStdString(*s) : QString();
}

}  // namespace

MadeView::MadeView(QObject* parent) : QObject(parent) {}

QObject* MadeView::filmObject() const {
  return film_.data();
}

void MadeView::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void MadeView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // The old film's links go first; otherwise its changes would still refresh a view that shows
  // another film.
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
  film_ = film;
  if (film_) {
    auto& made = film_->made();
    for (auto signal : {&MadeModel::recordsChanged, &MadeModel::provenanceIDChanged, &MadeModel::dailiesIDChanged,
                        &MadeModel::playingIDChanged})
      links_.push_back(connect(&made, signal, this, &MadeView::changed));
    // Cards also read the film's notes, assets and sequence, so a change there must refresh them
    // as well as one in the made model.
    links_.push_back(connect(film_, &FilmModel::derivedChanged, this, &MadeView::changed));
  }
  Q_EMIT changed();
}

// The pointer is borrowed from the film's records and holds only while that list stays unchanged.
// A result that is not null also means film_ is set, which card, chipFor and playAlone rely on.
const MadeRecord* MadeView::record(const QString& assetID) const {
  if (!film_) return nullptr;
  const std::string id = assetID.toStdString();
  for (const auto& r : film_->made().records())
    if (r.assetID == id) return &r;
  return nullptr;
}

QVariantList MadeView::rows() const {
  QVariantList out;
  if (!film_) return out;
  // Rows keep the order of the records.
  for (const auto& r : film_->made().records()) {
    const std::string help = std::string(r.kind.label()) + " made with " + r.versionName;
    out.push_back(QVariantMap{{"assetID", q(r.assetID)},
                              {"asked", q(r.asked)},
                              {"length", r.seconds ? q(MadeFormat::length(*r.seconds)) : QString()},
                              {"symbol", q(MadeCard::symbol(r.kind))},
                              {"help", q(help)},
                              {"spoken", q(help + ", " + r.asked)},
                              {"selected", film_->made().dailiesID() == r.assetID}});
  }
  return out;
}

QString MadeView::dailiesID() const {
  return film_ ? q(film_->made().dailiesID()) : QString();
}

QString MadeView::provenanceID() const {
  return film_ ? q(film_->made().provenanceID()) : QString();
}

QString MadeView::playingID() const {
  return film_ ? q(film_->made().playingID()) : QString();
}

bool MadeView::isPreview() const {
  return film_ && film_->isPreview();
}

FrameMailbox* MadeView::surface() const {
  return film_ ? film_->made().surface() : nullptr;
}

QVariantMap MadeView::card(const QString& assetID) const {
  const MadeRecord* r = record(assetID);
  if (!r) return {};
  QVariantList facts;
  for (const auto& f : MadeCard::facts(*film_, *r))
    facts.push_back(QVariantMap{{"label", q(f.label)}, {"value", q(f.value)}, {"help", q(f.help)}});
  const bool playing = film_->made().playingID() == r->assetID;
  // The shape used when the film has no sequence, about 1.78.
  double aspect = 1920.0 / 1080.0;
  // The height is held to at least 1 so that a zero never divides; 1080 by 1920 gives 0.5625.
  if (const auto sequence = film_->queries().sequence())
    aspect = double(sequence->width) / std::max<double>(1, double(sequence->height));
  // The inline player needs three things at once: this item is the one playing, its kind is a
  // picture, and the film is no preview.
  return {{"assetID", q(r->assetID)},
          {"title", q(MadeCard::title(*r))},
          {"line", q(MadeTexts::provenanceLine(*r))},
          {"asked", q(MadeCard::asked(*r))},
          {"facts", facts},
          {"playable", r->kind != MadeKind::still},
          {"playing", playing},
          {"showsPlayer", playing && r->kind.isPicture() && !film_->isPreview()},
          {"aspect", aspect}};
}

QVariantMap MadeView::chipFor(const QString& place, const QString& assetID) const {
  const MadeRecord* r = record(assetID);
  if (!r) return {};
  // The place is part of the key, so the same asset shown in two places has two chips that open
  // separately. toggleChip and chipClosed must build the key in the same form.
  const std::string key = place.toStdString() + ":" + r->assetID;
  const std::string title = MadeCard::title(*r);
  return {{"assetID", q(r->assetID)},
          {"title", q(title)},
          {"help", q(title + ". Where it came from")},
          {"key", q(key)},
          {"open", film_->made().provenanceID() == key}};
}

void MadeView::toggleRow(const QString& assetID) {
  if (!film_) return;
  const std::string id = assetID.toStdString();
  // Choosing the open row again closes it; choosing another replaces the ID, which closes the
  // first.
  film_->made().setDailiesID(film_->made().dailiesID() == id ? std::nullopt : std::optional(id));
}

void MadeView::rowClosed(const QString& assetID) {
  // Opening another row may already have replaced the ID by the time this one reports its closing.
  // The check keeps the late report from closing the new card.
  if (film_ && film_->made().dailiesID() == assetID.toStdString()) film_->made().setDailiesID(std::nullopt);
}

void MadeView::toggleChip(const QString& place, const QString& assetID) {
  if (!film_) return;
  const std::string key = place.toStdString() + ":" + assetID.toStdString();
  film_->made().setProvenanceID(film_->made().provenanceID() == key ? std::nullopt : std::optional(key));
}

void MadeView::chipClosed(const QString& place, const QString& assetID) {
  if (!film_) return;
  const std::string key = place.toStdString() + ":" + assetID.toStdString();
  if (film_->made().provenanceID() == key) film_->made().setProvenanceID(std::nullopt);
}

void MadeView::playAlone(const QString& assetID) {
  if (const MadeRecord* r = record(assetID)) {
    // The call gets its own copy, since the borrowed record would dangle if the records changed
    // while it runs.
    const MadeRecord copy = *r;
    film_->made().playAlone(copy, *film_);
  }
}

void MadeView::showInDailies(const QString& assetID) {
  if (!film_) return;
  // The chip's card and any open take are closed and the row is chosen around the move, so dailies
  // opens with just this row's card selected.
  film_->made().setProvenanceID(std::nullopt);
  film_->made().setDailiesID(assetID.toStdString());
  film_->layers().setOpenTakeID(std::nullopt);
  film_->rooms().go(Room::dailies, false);
}

}  // namespace korvessan
