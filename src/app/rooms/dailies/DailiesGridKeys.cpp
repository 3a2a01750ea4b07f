// The take grids' picking rules and keys, and the bar and move picker they feed.

#include "app/rooms/dailies/DailiesGridKeys.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmDirector.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesSceneViewModel.hpp"

#include "app/kit/QtText.hpp"

#include <QVariantList>

#include <algorithm>

namespace korvessan {

namespace {

// Keeps the order it is given, so callers that pass grid order get grid order back.
QStringList list(const std::vector<std::string>& ids) {
  QStringList out;
  for (const auto& id : ids) out << q(id);
  return out;
}

// std::set::erase returns how many entries it removed, so a zero means the id was not picked and
// has to be added.
void toggle(std::set<std::string>& selection, const std::string& id) {
  if (!selection.erase(id)) selection.insert(id);
}

// Gives -1 both for no id and for an id the order does not hold, so callers test one value to
// learn that there is nothing to measure from.
ptrdiff_t indexOf(const std::vector<std::string>& order, const std::optional<std::string>& id) {
  if (!id) return -1;
  auto found = std::find(order.begin(), order.end(), *id);
  return found == order.end() ? -1 : found - order.begin();
}

}  // namespace

namespace DailiesGrid {

// The selection is a set sorted by id, so walking the order instead is what puts the result in
// grid order. Picks the order does not hold stay in the state and are only left out of this
// result.
std::vector<std::string> picked(const DailiesPicking& state, const std::vector<std::string>& order) {
  std::vector<std::string> out;
  for (const auto& id : order)
    if (state.selection.count(id)) out.push_back(id);
  return out;
}

bool click(DailiesPicking& state, const std::vector<std::string>& order, const std::string& id, bool shift,
           bool command) {
  const ptrdiff_t from = indexOf(order, state.anchor);
  const ptrdiff_t to = indexOf(order, id);
  // A range needs both ends in the current order. With no anchor, or one the grid does not show, a
  // Shift click falls through and is treated by the rules below, so outside select mode it opens
  // the take.
  if (shift && from >= 0 && to >= 0) {
    // The range runs either way and includes both ends: with the anchor at 4 and a click at 1 it
    // takes positions 1 to 4, the added 1 making up for the exclusive end. The anchor is left
    // alone, so the next Shift click measures from 4 again.
    state.selection = {order.begin() + std::min(from, to), order.begin() + std::max(from, to) + 1};
    state.selecting = true;
    return false;
  }
  if (command) {
    // Outside select mode the selection is what a plain click or an arrow left behind. It is
    // dropped first, so a Command click on b after a plain click on a picks b alone.
    if (!state.selecting) state.selection.clear();
    toggle(state.selection, id);
    state.anchor = id;
    state.selecting = true;
    return false;
  }
  if (state.selecting) {
    toggle(state.selection, id);
    state.anchor = id;
    return false;
  }
  // A plain click replaces whatever was picked and moves the anchor, so later arrows and ranges
  // start from this card.
  state.selection = {id};
  state.anchor = id;
  return true;
}

// Picked ids are joined with newlines, and DailiesRoomView::drop splits on the same character, so
// the two must change together. With a and c picked, dragging c carries a, then c, in grid order.
std::string payload(const DailiesPicking& state, const std::vector<std::string>& order, const std::string& id) {
  if (!state.selection.count(id)) return id;
  std::string out;
  for (const auto& shown : picked(state, order)) out += (out.empty() ? "" : "\n") + shown;
  return out;
}

void arrow(DailiesPicking& state, const std::vector<std::string>& order, int step) {
  // An empty order has to leave here: last would be -1, below the clamp's lower bound, and there
  // would be no element to read.
  if (order.empty()) return;
  const ptrdiff_t at = indexOf(order, state.anchor);
  const ptrdiff_t last = ptrdiff_t(order.size()) - 1;
  // Without a usable anchor any arrow lands on the first card, whatever the step. Otherwise the
  // step is held inside the grid: with 10 takes in 4 columns, Down from position 8 aims at 12 and
  // stops at 9, and Up from 2 stops at 0.
  const ptrdiff_t target = at < 0 ? 0 : std::clamp(at + step, ptrdiff_t(0), last);
  state.anchor = order[size_t(target)];
  state.selection = {order[size_t(target)]};
}

// An empty grid still enters select mode, with nothing picked and no anchor.
void selectAll(DailiesPicking& state, const std::vector<std::string>& order) {
  state.selecting = true;
  state.selection = {order.begin(), order.end()};
  state.anchor = order.empty() ? std::nullopt : std::optional(order.front());
}

// Only select mode gives Escape something to do. A single pick made by a plain click is left as it
// is, and the anchor survives so the arrows can go on from it.
bool escape(DailiesPicking& state, bool textFocus) {
  if (!state.selecting || textFocus) return false;
  state.selecting = false;
  state.selection.clear();
  return true;
}

void toggleSelecting(DailiesPicking& state) {
  state.selecting = !state.selecting;
  state.selection.clear();
}

// Only decides and changes nothing; DailiesGridKeys::keyPress carries the decision out. Opening
// works from the anchor even with nothing picked, while the letter keys need at least one shown
// pick.
KeyDecision key(const DailiesPicking& state, const std::vector<std::string>& order, const std::string& text,
                bool openKey, bool modifiersAllowed, bool textFocus) {
  if (textFocus || !modifiersAllowed) return {};
  const auto chosen = picked(state, order);
  if (openKey) {
    // Only one take can open, so the first in grid order wins: with positions 5 and 2 picked, the
    // one at 2 opens.
    if (!chosen.empty()) return {KeyAction::open, {chosen.front()}};
    if (state.anchor) return {KeyAction::open, {*state.anchor}};
    return {};
  }
  if (chosen.empty()) return {};
  std::string lower = text;
  // Shift is an allowed modifier, so a capital C must match as well as a small one. The unsigned
  // char parameter matters because std::tolower is undefined for negative values, which the bytes
  // of non-ASCII text can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "c") return {KeyAction::circle, chosen};
  if (lower == "x") return {KeyAction::unusable, chosen};
  // Move carries no ids because it only opens the picker; moveTo later reads the selection itself.
  if (lower == "m") return {KeyAction::move, {}};
  return {};
}

}  // namespace DailiesGrid

namespace DailiesSelectionBar {

QVariantMap bar(const FilmModel& film, const std::vector<std::string>& ids, bool available, bool selecting) {
  QVariantMap out;
  out["visible"] = available;
  std::vector<TakeInfo> logged;
  // Ids the film no longer has are skipped, so the title, labels and enabled flags count only
  // takes that exist.
  for (const auto& id : ids) {
    auto found = film.dailies().takes.find(id);
    if (found != film.dailies().takes.end()) logged.push_back(found->second);
  }
  const bool any = !logged.empty();
  // std::all_of is true for an empty list, so the any check keeps an empty pick from reading as
  // all circled. With three picked and two circled the button says Circle; it says Uncircle once
  // the third is circled too.
  const bool allCircled = any && std::all_of(logged.begin(), logged.end(), [](const TakeInfo& t) { return t.circled; });
  const bool allUnusable =
      any && std::all_of(logged.begin(), logged.end(), [](const TakeInfo& t) { return t.unusable; });
  QString title;
  if (!any)
    title = selecting ? "Click takes to pick them" : "Click a take to watch it";
  else if (logged.size() == 1)
    title = q(FilmDailies(const_cast<FilmModel&>(film)).dailiesLabel(logged.front()));
  else
    title = QString::number(qulonglong(logged.size())) + " takes";
  out["title"] = title;
  out["mono"] = any;
  out["opacity"] = any ? 1.0 : 0.7;
  out["circle"] = allCircled ? "Uncircle" : "Circle";
  // One usable take among the picks is enough to keep circling enabled.
  out["circleEnabled"] = any && !allUnusable;
  out["middle"] = selecting ? "Move…" : "Watch";
  out["middleKey"] = selecting ? "M" : "↩";
  // Watching needs exactly one take, while moving works with one or more.
  out["middleEnabled"] = selecting ? any : logged.size() == 1;
  out["usable"] = allUnusable ? "Usable Again" : "Not Usable";
  out["usableEnabled"] = any;
  return out;
}

}  // namespace DailiesSelectionBar

namespace DailiesMovePicker {

std::string title(size_t count) {
  return "Move " + (count == 1 ? std::string("take") : std::to_string(count) + " takes") + " to";
}

QVariantList rows(const FilmModel& film, const std::vector<std::string>& ids) {
  QVariantList out;
  std::vector<DailiesScene> scenes = film.dailies().scenes;
  // The stable sort keeps scenes that share a number in the film's own order.
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
  std::optional<std::string> guess;
  // A guess belongs to one take, so with several picked no row is marked. An empty guess compares
  // unequal to every scene id below.
  if (ids.size() == 1) {
    auto found = film.dailies().takes.find(ids.front());
    if (found != film.dailies().takes.end()) guess = found->second.guessSceneID;
  }
  for (const auto& scene : scenes) {
    QVariantMap row;
    row["id"] = q(scene.id);
    row["title"] = q(scene.label());
    row["guess"] = guess == scene.id;
    out << row;
  }
  QVariantMap unsorted;
  // The empty id is what DailiesGridKeys::moveTo turns into no scene.
  unsorted["id"] = QString();
  unsorted["title"] = "Unsorted";
  unsorted["guess"] = false;
  out << unsorted;
  return out;
}

}  // namespace DailiesMovePicker

// The signals are chained so that each change of picks or takes also refreshes the bar. Nothing
// here may call order() or columns(), which are pure virtual and have no implementation until the
// derived class is built.
DailiesGridKeys::DailiesGridKeys(QObject* parent) : QObject(parent) {
  connect(this, &DailiesGridKeys::pickingChanged, this, &DailiesGridKeys::barChanged);
  connect(this, &DailiesGridKeys::changed, this, &DailiesGridKeys::barChanged);
  // Qt runs slots in the order they were connected, so a listener attached to this signal after
  // construction already reads the raised revision.
  connect(
      this, &DailiesGridKeys::changed, this, [this] { ++revision_; }, Qt::DirectConnection);
}

QObject* DailiesGridKeys::filmObject() const {
  return film_.data();
}

void DailiesGridKeys::setFilmObject(QObject* object) {
  // An object of another type casts to null and so clears the film, just as passing null does.
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  // The old film's connection has to go first, or its reloads would keep refreshing this grid
  // after the switch.
  if (derived_) disconnect(derived_);
  film_ = film;
  if (film_) derived_ = connect(film_, &FilmModel::derivedChanged, this, &DailiesGridKeys::changed);
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QVariantMap DailiesGridKeys::card(const QString& id) const {
  if (!film_) return {};
  return DailiesTakeCard::card(*film_, film_->dailies().take(id.toStdString()), preview_);
}

void DailiesGridKeys::setPreviewMap(const QVariantMap& value) {
  DailiesPreview next = DailiesPreview::fromVariant(value);
  if (next == preview_) return;
  preview_ = std::move(next);
  // The pick is applied after the new preview is stored, so a slot on pickingChanged already sees
  // both.
  if (preview_.selectedTakeID) pickOnly(*preview_.selectedTakeID);
  Q_EMIT changed();
}

// The one place that writes the picking state. The other methods edit a copy and hand it in, so a
// press that changes nothing emits nothing and a change of several fields emits once.
void DailiesGridKeys::setPicking(DailiesPicking state) {
  if (state == picking_) return;
  picking_ = std::move(state);
  Q_EMIT pickingChanged();
}

QStringList DailiesGridKeys::selectionList() const {
  QStringList out;
  for (const auto& id : picking_.selection) out << q(id);
  return out;
}

void DailiesGridKeys::setShowMove(bool on) {
  DailiesPicking next = picking_;
  next.showMove = on;
  setPicking(next);
}

QStringList DailiesGridKeys::pickedShown() const {
  return list(DailiesGrid::picked(picking_, order()));
}

QStringList DailiesGridKeys::orderList() const {
  return list(order());
}

QVariantMap DailiesGridKeys::bar() const {
  if (!film_) return {{"visible", false}};
  return DailiesSelectionBar::bar(*film_, DailiesGrid::picked(picking_, order()), available(), picking_.selecting);
}

QString DailiesGridKeys::moveTitle() const {
  // Counts the whole selection, as moveTo does, not only the picks now shown.
  return q(DailiesMovePicker::title(picking_.selection.size()));
}

QVariantList DailiesGridKeys::moveRows() const {
  if (!film_) return {};
  return DailiesMovePicker::rows(*film_, {picking_.selection.begin(), picking_.selection.end()});
}

bool DailiesGridKeys::click(const QString& id, bool shift, bool command) {
  DailiesPicking next = picking_;
  const bool open = DailiesGrid::click(next, order(), id.toStdString(), shift, command);
  // The picks are stored before the take opens, so listeners to opened see the new selection.
  // Clicking the card that is already the only pick changes no state but still opens it.
  setPicking(next);
  if (open && film_) {
    film_->layers().setOpenTakeID(id.toStdString());
    Q_EMIT opened(id);
  }
  return open;
}

QString DailiesGridKeys::payload(const QString& id) const {
  return q(DailiesGrid::payload(picking_, order(), id.toStdString()));
}

bool DailiesGridKeys::arrowKey(int key) {
  int step = 0;
  switch (key) {
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Right:
      step = 1;
      break;
    case Qt::Key_Up:
      step = -columns();
      break;
    case Qt::Key_Down:
      step = columns();
      break;
    default:
      return false;
  }
  DailiesPicking next = picking_;
  DailiesGrid::arrow(next, order(), step);
  setPicking(next);
  // An arrow counts as taken even when the grid is empty or the pick is already at the edge.
  return true;
}

bool DailiesGridKeys::keyPress(int key, const QString& text, int modifiers) {
  if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) return arrowKey(key);
  const int held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool allowed = held == 0 || held == Qt::ShiftModifier;
  const bool openKey = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  // The grid's views hold the keyboard only while no text field does.
  const auto decision = DailiesGrid::key(picking_, order(), text.toStdString(), openKey, allowed, false);
  // Without a film nothing can be acted on, so the press is passed on, and the cases below may use
  // the film freely.
  if (!film_ && decision.action != DailiesGrid::KeyAction::none) return false;
  switch (decision.action) {
    case DailiesGrid::KeyAction::none:
      return false;
    case DailiesGrid::KeyAction::open:
      // key() answers open only together with one id, so front() has something to read.
      film_->layers().setOpenTakeID(decision.ids.front());
      Q_EMIT opened(q(decision.ids.front()));
      return true;
    case DailiesGrid::KeyAction::circle:
      FilmDailies(*film_).toggleCircles(decision.ids);
      return true;
    case DailiesGrid::KeyAction::unusable:
      FilmDailies(*film_).toggleUnusable(decision.ids);
      return true;
    case DailiesGrid::KeyAction::move:
      setShowMove(true);
      return true;
  }
  return false;
}

bool DailiesGridKeys::escape() {
  DailiesPicking next = picking_;
  const bool taken = DailiesGrid::escape(next, false);
  setPicking(next);
  return taken;
}

void DailiesGridKeys::selectAll() {
  DailiesPicking next = picking_;
  DailiesGrid::selectAll(next, order());
  setPicking(next);
}

void DailiesGridKeys::toggleSelecting() {
  DailiesPicking next = picking_;
  DailiesGrid::toggleSelecting(next);
  setPicking(next);
}

void DailiesGridKeys::circlePicked() {
  if (film_) FilmDailies(*film_).toggleCircles(DailiesGrid::picked(picking_, order()));
}

void DailiesGridKeys::usablePicked() {
  if (film_) FilmDailies(*film_).toggleUnusable(DailiesGrid::picked(picking_, order()));
}

void DailiesGridKeys::openPicked() {
  const auto shown = DailiesGrid::picked(picking_, order());
  if (!film_ || shown.empty()) return;
  film_->layers().setOpenTakeID(shown.front());
  Q_EMIT opened(q(shown.front()));
}

void DailiesGridKeys::moveTo(const QString& sceneID) {
  if (film_)
    FilmDailies(*film_).moveTakes({picking_.selection.begin(), picking_.selection.end()},
                                  sceneID.isEmpty() ? std::nullopt : std::optional(sceneID.toStdString()));
  // Closing comes last and also happens without a film. It starts from a fresh copy of the state,
  // so changes to the picks made during the move are kept.
  setShowMove(false);
}

void DailiesGridKeys::setCircle(const QString& id, bool circled) {
  if (film_) film_->director().setCircle(id.toStdString(), circled);
}

void DailiesGridKeys::setUnusable(const QString& id, bool unusable) {
  if (film_) film_->director().setUnusable(id.toStdString(), unusable);
}

void DailiesGridKeys::openTake(const QString& id) {
  if (!film_) return;
  film_->layers().setOpenTakeID(id.toStdString());
  Q_EMIT opened(id);
}

// As the anchor stays, the next arrow key moves from the old anchor rather than from this take.
void DailiesGridKeys::pickOnly(const std::string& id) {
  DailiesPicking next = picking_;
  next.selection = {id};
  setPicking(next);
}

}  // namespace korvessan
