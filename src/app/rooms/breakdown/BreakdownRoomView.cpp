#include "app/rooms/breakdown/BreakdownRoomView.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FilmRooms.hpp"

#include <QQmlEngine>

namespace korvessan {

namespace {

QVariantList rows(const std::vector<BreakdownPage::SetupRow>& list) {
  QVariantList out;
  for (const auto& r : list)
    out.append(QVariantMap{{"setupID", QString::fromStdString(r.setupID)},
                           {"title", QString::fromStdString(r.title)},
                           {"count", QString::fromStdString(r.count)},
                           {"on", r.on}});
  return out;
}

bool hasFootage(const FilmModel& film) {
  return film.project() && !film.project()->assets.empty();
}

}  // namespace

QObject* BreakdownRoomView::filmObject() const {
  return film_.data();
}

void BreakdownRoomView::setFilmObject(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  QObject::disconnect(link_);
  film_ = film;
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &BreakdownRoomView::filmUpdated);
  filmUpdated();
}

void BreakdownRoomView::setPreviewShot(const QString& code) {
  if (code == previewShot_) return;
  previewShot_ = code;
  // Set once by a scene, before or after the film: the page opens on it.
  onPage_ = false;
  filmUpdated();
}

void BreakdownRoomView::filmUpdated() {
  follow();
  Q_EMIT changed();
}

void BreakdownRoomView::follow() {
  FilmModel* f = film();
  if (!f || state().shows != BreakdownPage::RoomState::Shows::page) {
    onPage_ = false;
    values_ = {};
    return;
  }
  const Breakdown& breakdown = *f->breakdown();
  values_ = BreakdownPage::Values::make(breakdown, f->script(), f->dailies());
  if (onPage_) return;
  onPage_ = true;
  order_ = BreakdownOrder::setup;
  jump_.reset();
  selected_ = BreakdownPage::initialSelection(
      breakdown, previewShot_.isEmpty() ? std::nullopt : std::optional(previewShot_.toStdString()));
}

BreakdownPage::RoomState BreakdownRoomView::state() const {
  FilmModel* f = film();
  if (!f) return BreakdownPage::roomState(std::nullopt, false);
  auto active = f->runs().active();
  return BreakdownPage::roomState(f->breakdown(), active && active->job == EditorJob::breakdown);
}

BreakdownPage::Nav BreakdownRoomView::nav() const {
  FilmModel* f = film();
  if (!f || !onPage_) return {};
  return BreakdownPage::nav(*f->breakdown(), values_, hasFootage(*f), selected_);
}

QString BreakdownRoomView::shows() const {
  switch (state().shows) {
    case BreakdownPage::RoomState::Shows::empty:
      return "empty";
    case BreakdownPage::RoomState::Shows::waiting:
      return "waiting";
    case BreakdownPage::RoomState::Shows::page:
      return "page";
  }
  return "empty";
}

QString BreakdownRoomView::emptyTitle() const {
  return QString::fromStdString(state().title);
}

QString BreakdownRoomView::emptyMessage() const {
  return QString::fromStdString(state().message);
}

QString BreakdownRoomView::order() const {
  return order_ == BreakdownOrder::script ? "script" : "setup";
}

void BreakdownRoomView::setOrder(const QString& order) {
  // Any other text names no order and changes nothing.
  if (order != "setup" && order != "script") return;
  BreakdownOrder next = order == "script" ? BreakdownOrder::script : BreakdownOrder::setup;
  if (next == order_) return;
  order_ = next;
  Q_EMIT changed();
}

void BreakdownRoomView::setAvailable(double width) {
  if (width == available_) return;
  available_ = width;
  Q_EMIT availableChanged();
}

QString BreakdownRoomView::widthClass() const {
  switch (BreakdownPage::widthClass(available_)) {
    case PageWidth::narrow:
      return "narrow";
    case PageWidth::medium:
      return "medium";
    case PageWidth::wide:
      return "wide";
  }
  return "narrow";
}

QVariantList BreakdownRoomView::toShoot() const {
  return rows(nav().toShoot);
}

QVariantList BreakdownRoomView::noCamera() const {
  return rows(nav().noCamera);
}

bool BreakdownRoomView::nextShoot() const {
  return nav().nextShoot;
}

QString BreakdownRoomView::pickups() const {
  return QString::number(nav().pickups);
}

bool BreakdownRoomView::canPrint() const {
  return nav().print;
}

QString BreakdownRoomView::help() const {
  return QString::fromStdString(nav().help);
}

QString BreakdownRoomView::selectedCode() const {
  FilmModel* f = film();
  if (!f || !f->breakdown() || !selected_) return {};
  const BreakdownShot* shot = f->breakdown()->shot(*selected_);
  return shot ? QString::fromStdString(shot->code) : QString();
}

void BreakdownRoomView::apply(const BreakdownPage::Move& move) {
  order_ = move.order;
  selected_ = move.selected;
  jump_ = move.jump;
  Q_EMIT changed();
}

void BreakdownRoomView::chooseSetup(const QString& setupID) {
  if (!onPage_) return;
  apply(BreakdownPage::chooseSetup(values_, setupID.toStdString(), order_, selected_));
}

void BreakdownRoomView::choosePickups() {
  if (!onPage_) return;
  apply(BreakdownPage::choosePickups(*film()->breakdown(), order_, selected_));
}

void BreakdownRoomView::select(const QString& shotID) {
  selected_ = shotID.isEmpty() ? std::nullopt : std::optional(shotID.toStdString());
  Q_EMIT changed();
}

void BreakdownRoomView::jumped() {
  if (!jump_) return;
  jump_.reset();
  Q_EMIT changed();
}

void BreakdownRoomView::openScript() {
  if (FilmModel* f = film()) f->rooms().go(Room::script);
}

void BreakdownRoomView::printShootList() {
  if (FilmModel* f = film()) f->prep().printShootList();
}

void BreakdownRoomView::registerType() {
  qmlRegisterType<BreakdownRoomView>("Korvessan.Prep", 1, 0, "BreakdownRoomView");
}

}  // namespace korvessan
