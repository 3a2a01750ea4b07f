/*
 * Turns the host's loose QML values into typed inputs, lays the strip out from them and passes
 * pointer input to the gesture object. A setter that takes a new value emits `inputsChanged`,
 * which runs `relayout`; that rebuilds the tiles, marks and stretch and emits `laidOut` for the
 * view. Pointer events go to `gestures_` with the current layout and inputs, and its answers come
 * back through the callbacks of `host` as signals or a cursor. A drag therefore shows on the strip
 * only once the host has set the range or playhead in return.
 */
#include "app/kit/SceneStripCore.hpp"

#include <QCursor>
#include <QMetaMethod>
#include <QMouseEvent>

#include <cmath>

namespace korvessan {

namespace {

// Undefined, null, unconvertible text, NaN and infinity all come back as no number, so none of
// them reaches the layout as a playhead or a range end.
std::optional<double> number(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  double d = v.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

SceneStripCore::SceneStripCore(QQuickItem* parent) : QQuickItem(parent) {
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  connect(this, &SceneStripCore::inputsChanged, this, &SceneStripCore::relayout);
  relayout();
}

StripScene SceneStripCore::sceneFrom(const QVariantMap& map) {
  StripScene s;
  s.id = map.value("id").toString().toStdString();
  s.number = map.value("number").toInt();
  s.title = map.value("title").toString().toStdString();
  s.start = map.value("start").toDouble();
  s.end = map.value("end").toDouble();
  // An unknown or missing art name falls back to dusk instead of dropping the scene.
  s.art = footageArtNamed(map.value("art").toString().toStdString()).value_or(FootageArt::dusk);
  if (auto t = map.value("thumbnail"); t.isValid() && !t.isNull() && !t.toString().isEmpty())
    s.thumbnail = t.toString().toStdString();
  s.locked = map.value("locked").toBool();
  s.changed = map.value("changed").toBool();
  s.passage = map.value("passage").toBool();
  return s;
}

QVariantMap SceneStripCore::sceneValue(const StripScene& s) {
  QVariantMap m;
  m["id"] = QString::fromStdString(s.id);
  m["number"] = s.number;
  m["title"] = QString::fromStdString(s.title);
  m["start"] = s.start;
  m["end"] = s.end;
  m["art"] = QString::fromStdString(footageArtName(s.art));
  m["thumbnail"] = s.thumbnail ? QVariant(QString::fromStdString(*s.thumbnail)) : QVariant();
  m["locked"] = s.locked;
  m["changed"] = s.changed;
  m["passage"] = s.passage;
  m["label"] = QString::fromStdString(s.label());
  return m;
}

void SceneStripCore::setScenes(const QVariantList& v) {
  // The list is kept as given for the getter, beside the parsed scenes. There is no test for
  // equality here, so setting the same list again still lays out anew.
  sceneValues_ = v;
  scenes_.clear();
  scenes_.reserve(v.size());
  for (const auto& s : v) scenes_.push_back(sceneFrom(s.toMap()));
  Q_EMIT inputsChanged();
}

void SceneStripCore::setDuration(double v) {
  if (v == duration_) return;
  duration_ = v;
  Q_EMIT inputsChanged();
}

void SceneStripCore::setPlayhead(const QVariant& v) {
  auto p = number(v);
  if (p == playhead_) return;
  playhead_ = p;
  Q_EMIT inputsChanged();
}

void SceneStripCore::setMarks(const QVariantList& v) {
  marks_ = v;
  Q_EMIT inputsChanged();
}

QVariant SceneStripCore::range() const {
  if (!range_) return {};
  return QVariantList{range_->lower, range_->upper};
}

// Whatever is not two finite numbers in order clears the stretch: [2, 5] sets it, [3, 3] is kept
// as an empty one, and [5, 2] or undefined leaves none.
void SceneStripCore::setRange(const QVariant& v) {
  std::optional<StripRange> r;
  QVariantList pair = v.toList();
  if (pair.size() == 2) {
    auto a = number(pair[0]), b = number(pair[1]);
    // A closed range: lower never above upper.
    if (a && b && *a <= *b) r = StripRange{*a, *b};
  }
  if (r == range_) return;
  range_ = r;
  Q_EMIT inputsChanged();
}

// Each flag setter returns early on an equal value, which keeps a binding that writes the same
// flag again from causing a relayout.
#define KORVESSAN_STRIP_FLAG(setter, member) \
  void SceneStripCore::setter(bool v) {      \
    if (v == member) return;                 \
    member = v;                              \
    Q_EMIT inputsChanged();                  \
  }
KORVESSAN_STRIP_FLAG(setTall, tall_)
KORVESSAN_STRIP_FLAG(setShowsNames, showsNames_)
KORVESSAN_STRIP_FLAG(setRangeEditable, rangeEditable_)
KORVESSAN_STRIP_FLAG(setDrawsOnDrag, drawsOnDrag_)
KORVESSAN_STRIP_FLAG(setOffersRange, offersRange_)
#undef KORVESSAN_STRIP_FLAG

void SceneStripCore::componentComplete() {
  QQuickItem::componentComplete();
  // The host's handlers are connected by now: whether it takes stretches is known.
  relayout();
}

void SceneStripCore::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  // The layout depends on the width alone, so a change of height or position needs no new one.
  if (now.width() != before.width()) relayout();
}

bool SceneStripCore::takesRange() const {
  // The connection is looked up on each call, so a gesture sees a handler that was connected late.
  // The handles in `stretch_` keep the answer of the last relayout.
  return offersRange_ && isSignalConnected(QMetaMethod::fromSignal(&SceneStripCore::rangeAsked));
}

void SceneStripCore::relayout() {
  // The layout and the current scene come first, as the loops below read both.
  layout_ = StripLayout(scenes_, duration_, width());
  current_ = currentScene(scenes_, playhead_);
  tiles_.clear();
  for (std::size_t i = 0; i < scenes_.size(); ++i) {
    const auto& s = scenes_[i];
    // Compared by id, not by index: scenes that share the current one's id are all marked current.
    const bool isCurrent = current_ && scenes_[*current_].id == s.id;
    const double w = layout_.drawnWidth(i);
    const auto label = tileLabel(w, s.locked, showsNames_);
    QVariantMap t = sceneValue(s);
    t["index"] = int(i);
    t["x"] = layout_.left(i);
    t["width"] = w;
    t["current"] = isCurrent;
    t["showsLock"] = label.lock;
    t["showsText"] = label.text;
    t["pictureOpacity"] = s.locked ? 0.3 : isCurrent ? 0.8 : 0.55;
    tiles_.append(t);
  }
  markItems_.clear();
  for (const auto& m : marks_) {
    QVariantMap in = m.toMap();
    QVariantMap out;
    out["id"] = in.value("id");
    out["kind"] = in.value("kind").toString().isEmpty() ? QString("director") : in.value("kind").toString();
    out["fresh"] = in.value("fresh").toBool();
    out["x"] = layout_.x(in.value("time").toDouble());
    markItems_.append(out);
  }
  stretch_.clear();
  stretch_["visible"] = range_.has_value();
  if (range_) {
    const double xa = layout_.x(range_->lower), xb = layout_.x(range_->upper);
    // A short stretch is still drawn at least 3 wide, and handles need more than 14: from x 100 to
    // 101 it gets width 3 and no handles, from 100 to 120 width 20 and handles if the host takes
    // ranges and they are editable.
    const double w = std::max(xb - xa, 3.0);
    stretch_["x"] = xa;
    stretch_["width"] = w;
    stretch_["handles"] = takesRange() && rangeEditable_ && w > 14;
  }
  // Emitted last, once the tiles, marks and stretch are all new, since the view reads them in
  // answer to it.
  Q_EMIT laidOut();
}

QString SceneStripCore::accessibleValue() const {
  if (!current_) return {};
  return QStringLiteral("In scene ") + QString::fromStdString(scenes_[*current_].label());
}

StripGestureInputs SceneStripCore::inputs() const {
  return {takesRange(), rangeEditable_, drawsOnDrag_, range_};
}

// The callbacks hold a bare `this`, and a fresh set is made for each event.
StripGestureHost SceneStripCore::host() {
  return {
      [this](double t) { Q_EMIT seekAsked(t); },
      [this](double a, double b) { Q_EMIT rangeAsked(a, b); },
      [this](bool drawn) { Q_EMIT rangeEnded(drawn); },
      [this](StripCursor c) { setCursorTo(c); },
  };
}

void SceneStripCore::setCursorTo(StripCursor c) {
  static const std::pair<Qt::CursorShape, const char*> shapes[] = {{Qt::ArrowCursor, "arrow"},
                                                                   {Qt::CrossCursor, "crosshair"},
                                                                   {Qt::SizeHorCursor, "resize"},
                                                                   {Qt::OpenHandCursor, "openHand"},
                                                                   {Qt::ClosedHandCursor, "closedHand"}};
  // The enum's value is the index, so the table must keep the order of `StripCursor` and have a
  // row for each of its values.
  const auto& [shape, name] = shapes[int(c)];
  setCursor(QCursor(shape));
  if (cursorName_ != QLatin1String(name)) {
    cursorName_ = QLatin1String(name);
    Q_EMIT cursorChanged();
  }
}

void SceneStripCore::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  pressX_ = event->position().x();
  // The modifier is read at the press and kept for the whole drag: letting go of Shift or Alt
  // midway does not change what the drag does.
  pressShift_ = event->modifiers().testAnyFlags(Qt::ShiftModifier | Qt::AltModifier);
  event->accept();
  // The press is sent as a change with equal start and end, so a click without a move already
  // reaches the gestures.
  gestures_.change(layout_, inputs(), host(), pressX_, pressX_, pressShift_);
}

void SceneStripCore::mouseMoveEvent(QMouseEvent* event) {
  if (!gestures_.dragging()) return event->ignore();
  gestures_.change(layout_, inputs(), host(), pressX_, event->position().x(), pressShift_);
}

void SceneStripCore::mouseReleaseEvent(QMouseEvent* event) {
  if (!gestures_.dragging()) return event->ignore();
  gestures_.release(host());
}

void SceneStripCore::mouseUngrabEvent() {
  // Another item took the pointer: the drag ends without a word to the host.
  if (gestures_.dragging()) gestures_.cancel();
}

void SceneStripCore::hoverEnterEvent(QHoverEvent* event) {
  gestures_.hover(layout_, inputs(), host(), event->position().x());
}
void SceneStripCore::hoverMoveEvent(QHoverEvent* event) {
  gestures_.hover(layout_, inputs(), host(), event->position().x());
}
void SceneStripCore::hoverLeaveEvent(QHoverEvent*) {
  // No position tells the gestures that the pointer has left.
  gestures_.hover(layout_, inputs(), host(), std::nullopt);
}

void SceneStripCore::increment() {
  // With no time to step to, nothing is asked of the host.
  if (auto t = stripIncrement(scenes_, playhead_)) Q_EMIT seekAsked(*t);
}
void SceneStripCore::decrement() {
  if (auto t = stripDecrement(scenes_, playhead_)) Q_EMIT seekAsked(*t);
}

}  // namespace korvessan
