#include "app/kit/TabOrder.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

namespace korvessan::Kit {

namespace {

bool isTextField(const QQuickItem* item) {
  return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// A control drawn only while its row is hovered or typed in (`showsOnFocus`)
// is still walked: it shows itself once it holds the keyboard.
bool shown(const QQuickItem* item) {
  return item->isVisible() && item->isEnabled() && (item->opacity() > 0 || item->property("showsOnFocus").toBool());
}

void collect(QQuickItem* item, std::vector<QQuickItem*>& out) {
  if (!shown(item)) return;
  if (TabOrder::stopsAt(item) && item->width() > 0 && item->height() > 0) out.push_back(item);
  for (QQuickItem* child : item->childItems()) collect(child, out);
}

void collectJoining(QQuickItem* item, std::vector<QQuickItem*>& out) {
  if (!shown(item)) return;
  if (item->property("tabJoins").toBool() && item->width() > 0 && item->height() > 0) out.push_back(item);
  for (QQuickItem* child : item->childItems()) collectJoining(child, out);
}

// The nearest scope around the item that holds more than the item itself:
// a sheet, a popup, a pane; the whole window when none does.
QQuickItem* holder(QQuickItem* item, std::vector<QQuickItem*>& stops) {
  QQuickItem* top = item;
  for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
    top = at;
    // A loader, a place that shows another room's panel, or a scope that
    // says it is part of the form around it (`tabThrough`: a sheet's
    // scrolling body above its buttons) is a focus scope for its keyboard,
    // not a sheet or a pane: the part of a form it holds is walked with the
    // rest of the form.
    if (!(at->flags() & QQuickItem::ItemIsFocusScope) || at->inherits("QQuickLoader") ||
        at->inherits("korvessan::PanelPlace") || at->property("tabThrough").toBool())
      continue;
    stops.clear();
    collect(at, stops);
    if (stops.size() > 1) return at;
  }
  stops.clear();
  collect(top, stops);
  return top;
}

// The sheet or window around the item that walks its fields with Tab even
// before one of them holds the keyboard, or none.
QQuickItem* formAround(QQuickItem* item, QQuickWindow* window) {
  for (QQuickItem* at = item; at; at = at->parentItem())
    if (at->property("tabForm").toBool()) return at;
  return window->property("tabForm").toBool() ? window->contentItem() : nullptr;
}

void moveTo(QQuickItem* to, bool forward) {
  to->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // A line field reached by Tab has its words selected, to type over.
  if (to->inherits("QQuickTextInput")) QMetaObject::invokeMethod(to, "selectAll");
}

}  // namespace

void TabOrder::install() {
  static bool done = false;
  if (done || !QCoreApplication::instance()) return;
  done = true;
  QCoreApplication::instance()->installEventFilter(new TabOrder(QCoreApplication::instance()));
}

void TabOrder::keepTab(QObject* field, bool keep) {
  if (field) field->setProperty("keepsTab", keep);
}

bool TabOrder::moveFrom(QQuickItem* from, bool forward) {
  if (!from) return false;
  QQuickItem* to = next(from, forward);
  if (!to || to == from) return false;
  moveTo(to, forward);
  return true;
}

bool TabOrder::stopsAt(const QQuickItem* item) {
  if (isTextField(item)) return !item->property("readOnly").toBool();
  // The kit's buttons and switches say so themselves: outside Qt's own chain,
  // which a Tab pressed in a room with no focused field would take to them.
  return item->activeFocusOnTab() || item->property("tabStop").toBool();
}

QQuickItem* TabOrder::next(QQuickItem* from, bool forward) {
  // The form the window's main button was last reached from: Tab and
  // Shift+Tab on the button go back into it, so a turn round a form is the
  // same both ways.
  static QPointer<QQuickItem> joinedFrom;
  std::vector<QQuickItem*> stops;
  QQuickItem* scope = nullptr;
  const bool onJoining = from->property("tabJoins").toBool();
  if (onJoining && joinedFrom && joinedFrom->window() == from->window() && shown(joinedFrom)) {
    scope = joinedFrom;
    collect(scope, stops);
  } else {
    scope = holder(from, stops);
  }
  // The window's main button (its `tabJoins`) follows the last field of a
  // page's form, as it carries the form on; a sheet over the page keeps to
  // itself.
  const size_t own = stops.size();
  if (scope && from->window() && !formAround(scope, from->window())) {
    std::vector<QQuickItem*> joining;
    collectJoining(from->window()->contentItem(), joining);
    for (QQuickItem* item : joining)
      if (std::find(stops.begin(), stops.end(), item) == stops.end()) stops.push_back(item);
  }
  if (stops.empty()) return nullptr;
  QQuickItem* to = nullptr;
  {
    long at = -1;
    for (QQuickItem* i = from; i && at < 0; i = i->parentItem())
      for (size_t n = 0; n < stops.size(); ++n)
        if (stops[n] == i) at = long(n);
    const long count = long(stops.size());
    to = at < 0 ? (forward ? stops.front() : stops.back())
                : stops[size_t(((at + (forward ? 1 : -1)) % count + count) % count)];
  }
  const bool joins = std::find(stops.begin() + long(own), stops.end(), to) != stops.end();
  joinedFrom = joins ? scope : nullptr;
  return to;
}

bool TabOrder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* window = qobject_cast<QQuickWindow*>(watched);
  if (!window) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  QQuickItem* focus = window->activeFocusItem();
  const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
  if (focus && focus->property("keepsTab").toBool()) return false;
  if (!focus || !stopsAt(focus)) {
    QQuickItem* form = formAround(focus ? focus : window->contentItem(), window);
    if (!form) return false;
    std::vector<QQuickItem*> stops;
    collect(form, stops);
    if (stops.empty()) return false;
    moveTo(forward ? stops.front() : stops.back(), forward);
    return true;
  }
  QQuickItem* to = next(focus, forward);
  if (!to || to == focus) return true;
  moveTo(to, forward);
  return true;
}

}  // namespace korvessan::Kit
