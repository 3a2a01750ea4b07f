/*
 * Connects the film model to QML for the breakdown room: it listens for film changes, keeps the
 * order, selection and pending jump, and hands out strings, lists and maps. A film change runs
 * follow(), which refreshes the values and decides whether the page is up, and then touch(), which
 * rebuilds the cached items and emits changed(). Clicks that alter the order, selection or jump go
 * through touch() as well, so the cache and the signal stay together. onPage_ is the guard the
 * getters share: while it is true there is a film with a breakdown that has shots, and code behind
 * it dereferences both without checking again. Wording and derivation are left to BreakdownPage
 * and BreakdownList.
 */
#include "app/rooms/breakdown/BreakdownRoomView.hpp"

#include "app/kit/KitValues.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/models/FilmRooms.hpp"
#include "app/rooms/breakdown/ShotPicture.hpp"
#include "app/rooms/breakdown/TakesStrip.hpp"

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

// The project can be null, so it is tested before its assets are read.
bool hasFootage(const FilmModel& film) {
  return film.project() && !film.project()->assets.empty();
}

QVariantMap chip(const BreakdownList::Chip& c) {
  return {{"text", q(c.text)}, {"style", q(c.style)}, {"icon", q(c.icon)}};
}

}  // namespace

QObject* BreakdownRoomView::filmObject() const {
  return film_.data();
}

// Setting the same film again does nothing, which keeps the selection. For a new one the old
// connection is cut first, or changes in the former film would still refresh this room. A null
// film, or an object of another type, ends up as no film and clears the page through
// filmUpdated().
void BreakdownRoomView::setFilmObject(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  QObject::disconnect(link_);
  film_ = film;
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &BreakdownRoomView::filmUpdated);
  filmUpdated();
}

// Lowering onPage_ makes follow() treat the next update as a fresh arrival: the order goes back to
// setup, a pending jump is dropped and the selection is chosen again with this code first.
void BreakdownRoomView::setPreviewShot(const QString& code) {
  if (code == previewShot_) return;
  previewShot_ = code;
  // Set once by a scene, before or after the film: the page opens on it.
  onPage_ = false;
  filmUpdated();
}

// The order matters: touch() builds the items from values_ and onPage_, which follow() has to
// bring up to date first.
void BreakdownRoomView::filmUpdated() {
  follow();
  touch();
}

// The items are replaced before the signal goes out, so a handler that reads them during changed()
// gets the new ones.
void BreakdownRoomView::touch() {
  // Built once per change: the list and the scroll both read it.
  items_ = buildItems();
  Q_EMIT changed();
}

// Tells arriving on the page from staying on it. Each film change rebuilds the values, but order,
// jump and selection are set only on arrival, so an edit elsewhere in the film doesn't throw away
// what the user picked.
void BreakdownRoomView::follow() {
  FilmModel* f = film();
  if (!f || state().shows != BreakdownPage::RoomState::Shows::page) {
    // Leaving the page clears the flag, so when shots appear again the room picks its first
    // selection anew. The old values are dropped with it, as they describe a breakdown that is no
    // longer shown.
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
  // Only an active breakdown run counts as waiting; a run of another job leaves an empty room on
  // "empty".
  auto active = f->runs().active();
  return BreakdownPage::roomState(f->breakdown(), active && active->job == EditorJob::breakdown);
}

// Computed afresh on each call, and the getters below each take one field from it. Off the page it
// is a default Nav: empty lists, false flags and zero pickups.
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
  // Choosing the order already in use returns early, which saves rebuilding the items.
  if (next == order_) return;
  order_ = next;
  touch();
}

// Has a signal of its own, so a resize updates the width class without rebuilding the items or
// emitting changed().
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

// The selected id can outlive its shot when the breakdown changes; the lookup then finds nothing
// and the code is empty.
QString BreakdownRoomView::selectedCode() const {
  FilmModel* f = film();
  if (!f || !f->breakdown() || !selected_) return {};
  const BreakdownShot* shot = f->breakdown()->shot(*selected_);
  return shot ? QString::fromStdString(shot->code) : QString();
}

// All three parts are stored before the single touch(), so QML never sees a new selection with the
// old order or jump.
void BreakdownRoomView::apply(const BreakdownPage::Move& move) {
  order_ = move.order;
  selected_ = move.selected;
  jump_ = move.jump;
  touch();
}

void BreakdownRoomView::chooseSetup(const QString& setupID) {
  if (!onPage_) return;
  apply(BreakdownPage::chooseSetup(values_, setupID.toStdString(), order_, selected_));
}

void BreakdownRoomView::choosePickups() {
  if (!onPage_) return;
  apply(BreakdownPage::choosePickups(*film()->breakdown(), order_, selected_));
}

// An empty id clears the selection. The order and a pending jump are left alone, so a plain click
// on a row doesn't scroll the list.
void BreakdownRoomView::select(const QString& shotID) {
  selected_ = shotID.isEmpty() ? std::nullopt : std::optional(shotID.toStdString());
  touch();
}

// Takes back the jump target once it has been used; otherwise later updates would still carry it.
// Without a pending jump it returns early and emits nothing.
void BreakdownRoomView::jumped() {
  if (!jump_) return;
  jump_.reset();
  touch();
}

void BreakdownRoomView::openScript() {
  if (FilmModel* f = film()) f->rooms().go(Room::script);
}

void BreakdownRoomView::printShootList() {
  if (FilmModel* f = film()) f->prep().printShootList();
}

// Collects what the list's texts need from the film. Without a film the defaults stand, with a
// null runs pointer that editorSays() tests for.
BreakdownList::Context BreakdownRoomView::context() const {
  FilmModel* f = film();
  BreakdownList::Context c;
  if (!f) return c;
  // The footage stage needs both an OK'd breakdown and at least one asset, so footage added before
  // the OK doesn't start it.
  c.footageStage = f->breakdown() && f->breakdown()->isOK() && hasFootage(*f);
  c.footageCount = int64_t(f->queries().footage().size());
  c.active = f->runs().active();
  // Borrowed from the film's run store, not copied, so a Context should be used at once and not
  // kept across film changes.
  c.runs = &f->runs().runs();
  return c;
}

bool BreakdownRoomView::footageStage() const {
  return onPage_ && context().footageStage;
}

// The "question" and "progress" keys are present only when there is an open question or the
// footage stage has begun; QML has to allow for their absence. "sources" is set whenever the page
// is up, even as an empty list.
QVariantMap BreakdownRoomView::head() const {
  if (!onPage_) return {};
  const Breakdown& b = *film()->breakdown();
  const BreakdownList::Context c = context();
  QVariantMap out{{"subtitle", q(BreakdownList::subtitle(b, c))}};
  if (auto chipped = BreakdownList::questionChip(b))
    out["question"] = QVariantMap{{"text", q(chipped->text)}, {"shotID", q(chipped->shotID)}};
  QVariantList sources;
  for (const auto& s : BreakdownList::sourceChips(b)) sources.append(chip(s));
  out["sources"] = sources;
  if (c.footageStage) {
    auto p = BreakdownList::progress(b, values_);
    out["progress"] = QVariantMap{{"text", q(p.text)}, {"value", p.value}};
  }
  return out;
}

// An invalid QVariant stands for no banner, which QML reads as undefined.
QVariant BreakdownRoomView::banner() const {
  if (!onPage_) return {};
  auto shown = BreakdownList::updateBanner(*film()->breakdown(), values_.script, context());
  if (!shown) return {};
  return QVariantMap{{"title", q(shown->title)}, {"detail", q(shown->detail)}};
}

QString BreakdownRoomView::editorSays() const {
  if (!onPage_) return {};
  return q(BreakdownList::editorSays(*film()->breakdown(), values_, context()).value_or(""));
}

// Searches the cached items, so the entry matches what the list shows. The kind is compared too,
// because group items carry setup ids in the same "id" field. An unknown id gives an empty map.
QVariantMap BreakdownRoomView::shotEntry(const QString& shotID) const {
  for (const QVariant& item : items_) {
    QVariantMap entry = item.toMap();
    if (entry.value("kind") == "shot" && entry.value("id") == shotID) return entry;
  }
  return {};
}

// Requires the page to be up, since it dereferences the film and its breakdown unchecked;
// buildItems() tests onPage_ before calling it. In the footage stage "how" is blank and the item
// gains "takes"; before that it has no such key.
QVariantMap BreakdownRoomView::shotItem(const BreakdownShot& shot, bool footage) const {
  const Breakdown& b = *film()->breakdown();
  const ShotCoverage c = values_.coverageOf(shot.id);
  QVariantMap item{{"kind", "shot"},
                   {"id", q(shot.id)},
                   {"code", q(shot.code)},
                   {"marked", BreakdownList::marked(b, shot)},
                   {"what", q(shot.what)},
                   {"how", footage ? QString() : q(shot.how.value_or(""))},
                   {"caption", q(BreakdownList::caption(b, shot, c, film()->dailies()))},
                   {"status", chip(BreakdownList::status(shot, c, footage))},
                   {"playsName", q(values_.plays.name(shot.rowIDs).value_or(""))},
                   {"playsTimes", q(values_.plays.times(shot.rowIDs))},
                   {"length", q(Timecode::duration(shot.seconds))},
                   {"selected", selected_ && *selected_ == shot.id},
                   {"question", shot.question && !shot.question->answeredAt ? q(shot.question->text) : QString()}};
  ShotPicture::Choice pick = ShotPicture::choose(shot, c);
  // Indexed by the enum's value, so these names have to stay in the order of
  // ShotPicture::Choice::Shows, and a new enumerator needs a name here.
  const char* shows[] = {"take", "sound", "drop", "board"};
  QVariantMap picture{{"shows", shows[int(pick.shows)]},
                      {"assetID", q(pick.assetID)},
                      {"board", q(std::string(enumName(pick.board)))},
                      {"move", pick.move ? q(std::string(enumName(*pick.move))) : QString()}};
  // Only a take has an asset to look up. An asset that isn't found leaves "thumbnail" unset, while
  // "art" is filled in either way as the fallback.
  if (pick.shows == ShotPicture::Choice::Shows::take) {
    if (auto asset = film()->queries().asset(pick.assetID)) picture["thumbnail"] = q(asset->thumbnailPath.value_or(""));
    picture["art"] = q(footageArtName(FilmDailies(*film()).dailiesArt(pick.assetID)));
  }
  item["picture"] = picture;
  if (footage) {
    TakesStrip::Strip strip = TakesStrip::make(c, film()->dailies());
    QVariantList tiles;
    for (const auto& t : strip.tiles) {
      QVariantMap tile{{"id", q(t.assetID)}, {"code", q(t.code)}, {"circled", t.circled}};
      if (auto asset = film()->queries().asset(t.assetID)) tile["thumbnail"] = q(asset->thumbnailPath.value_or(""));
      // What the tile paints while the take has no picture of its own.
      tile["art"] = q(footageArtName(FilmDailies(*film()).dailiesArt(t.assetID)));
      tiles.append(tile);
    }
    item["takes"] = QVariantMap{{"dash", strip.dash}, {"tiles", tiles}, {"more", qlonglong(strip.more)}};
  }
  return item;
}

// Gives one flat list for both orders. Script order holds shots only; setup order puts a group
// item before each setup's shots.
QVariantList BreakdownRoomView::buildItems() const {
  QVariantList out;
  if (!onPage_) return out;
  const Breakdown& b = *film()->breakdown();
  const bool footage = context().footageStage;
  if (order_ == BreakdownOrder::script) {
    for (const BreakdownShot& shot : BreakdownList::inScriptOrder(b, values_)) out.append(shotItem(shot, footage));
    return out;
  }
  bool first = true;
  for (const BreakdownSetup& setup : BreakdownPage::setups(b)) {
    auto shots = values_.shotsIn.find(setup.id);
    // Stands in for a setup without shots, so the reference below binds to a lasting vector and
    // neither case copies a list. Such a setup still gets its group item, with the count of an
    // empty list.
    static const std::vector<BreakdownShot> none;
    const auto& list = shots == values_.shotsIn.end() ? none : shots->second;
    out.append(QVariantMap{{"kind", "group"},
                           {"id", q(setup.id)},
                           {"number", qlonglong(setup.number)},
                           {"name", q(setup.name)},
                           {"count", q(BreakdownList::groupCount(list, values_, footage))},
                           {"needs", q(setup.needs.value_or(""))},
                           {"first", first}});
    // Only the first group carries the flag, so QML can tell it from those that follow.
    first = false;
    for (const BreakdownShot& shot : list) out.append(shotItem(shot, footage));
  }
  return out;
}

// Selects the first shot with an open question and jumps to it in the current order. The chip is
// worked out again at the click, so if no question is open any more nothing happens.
void BreakdownRoomView::chooseQuestion() {
  if (!onPage_) return;
  if (auto chipped = BreakdownList::questionChip(*film()->breakdown()))
    apply({order_, chipped->shotID, chipped->shotID});
}

void BreakdownRoomView::updateBreakdown() {
  if (FilmModel* f = film()) f->prep().updateBreakdownFromScript();
}

// Has to run before QML that imports Korvessan.Prep is loaded, or the type is unknown there.
void BreakdownRoomView::registerType() {
  qmlRegisterType<BreakdownRoomView>("Korvessan.Prep", 1, 0, "BreakdownRoomView");
}

}  // namespace korvessan
