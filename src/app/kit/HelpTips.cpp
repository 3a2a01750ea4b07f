#include "app/kit/HelpTips.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <functional>
#include <memory>

namespace korvessan::Kit {

namespace {

HelpTips* installed = nullptr;

bool isToolTip(const QObject* popup) {
  return popup && popup->inherits("QQuickToolTip");
}

// A popup's own item on the window's overlay is made by, and belongs to, its
// popup.
QObject* popupOf(const QQuickItem* item) {
  return item->inherits("QQuickPopupItem") ? item->parent() : nullptr;
}

bool isOverlay(const QQuickItem* item) {
  return item->inherits("QQuickOverlay");
}

bool hasPointerHandler(const QQuickItem* item) {
  for (const QObject* child : item->children())
    if (child->inherits("QQuickPointerHandler") && child->property("enabled").toBool()) return true;
  return false;
}

bool takesPointer(const QQuickItem* item) {
  return item->acceptHoverEvents() || item->acceptedMouseButtons() != Qt::NoButton || hasPointerHandler(item) ||
         !HelpTips::helpOf(item).isEmpty();
}

// A popup that holds the rest of the window back: whatever lies outside it
// is covered.
bool holdsWindowBack(const QObject* popup) {
  return popup && !isToolTip(popup) && popup->property("visible").toBool() &&
         (popup->property("modal").toBool() || popup->property("dim").toBool());
}

// The topmost item at `at` (the scene's coordinates) that takes the pointer,
// in the order the items are painted; a clipping item hides what lies
// outside it, and a hidden one everything in it. As for Qt's own presses, a
// clear item still stands there: a sheet fading in covers at once, and a
// row's actions shown only under the pointer are there to be found.
// Tooltips take nothing.
QList<QQuickItem*> paintOrder(QQuickItem* item) {
  QList<QQuickItem*> children = item->childItems();
  std::stable_sort(children.begin(), children.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
  return children;
}

bool carriesHelp(const QQuickItem* item) {
  return !HelpTips::helpOf(item).isEmpty();
}

QQuickItem* topmost(QQuickItem* item, QPointF at, bool (*takes)(const QQuickItem*) = takesPointer) {
  if (!item->isVisible()) return nullptr;
  if (isToolTip(popupOf(item))) return nullptr;
  const bool inside = item->contains(item->mapFromScene(at));
  if (item->clip() && !inside) return nullptr;
  const QList<QQuickItem*> children = paintOrder(item);
  for (auto child = children.rbegin(); child != children.rend(); ++child)
    if (QQuickItem* found = topmost(*child, at, takes)) return found;
  if (isOverlay(item)) {
    // The overlay stands over the whole window while any popup is open; it
    // covers what is under it only for a popup that holds the window back.
    for (QQuickItem* child : children)
      if (holdsWindowBack(popupOf(child))) return item;
    return nullptr;
  }
  return inside && takes(item) ? item : nullptr;
}

QQmlEngine* engineOf(QQuickWindow& window, QQuickItem* near) {
  if (near)
    if (QQmlEngine* engine = qmlEngine(near)) return engine;
  if (QQmlEngine* engine = qmlEngine(&window)) return engine;
  std::function<QQmlEngine*(QQuickItem*)> search = [&](QQuickItem* item) -> QQmlEngine* {
    if (QQmlEngine* engine = qmlEngine(item)) return engine;
    for (QQuickItem* child : item->childItems())
      if (QQmlEngine* engine = search(child)) return engine;
    return nullptr;
  };
  return search(window.contentItem());
}

// Whether one item is the other or holds it.
bool related(const QQuickItem* a, const QQuickItem* b) {
  if (!a || !b) return false;
  for (const QQuickItem* at = a; at; at = at->parentItem())
    if (at == b) return true;
  for (const QQuickItem* at = b; at; at = at->parentItem())
    if (at == a) return true;
  return false;
}

int openPopups(QQuickWindow& window) {
  int n = 0;
  for (QQuickItem* item : window.contentItem()->childItems())
    if (isOverlay(item))
      for (QQuickItem* child : item->childItems())
        if (QObject* popup = popupOf(child); popup && !isToolTip(popup) && popup->property("visible").toBool()) ++n;
  return n;
}

}  // namespace

HelpTips::HelpTips(QObject* parent) : QObject(parent) {
  wait_.setSingleShot(true);
  connect(&wait_, &QTimer::timeout, this, &HelpTips::showDue);
  look_.setInterval(100);
  connect(&look_, &QTimer::timeout, this, &HelpTips::check);
}

void HelpTips::install() {
  if (installed || !QCoreApplication::instance()) return;
  installed = new HelpTips(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(installed);
}

HelpTips* HelpTips::instance() {
  return installed;
}

QString HelpTips::helpOf(const QObject* item) {
  const int index = item->metaObject()->indexOfProperty("help");
  if (index < 0) return {};
  const QVariant help = item->metaObject()->property(index).read(item);
  return help.metaType().id() == QMetaType::QString ? help.toString() : QString();
}

QQuickItem* HelpTips::itemAt(QQuickWindow& window, QPointF at) {
  return topmost(window.contentItem(), at);
}

QQuickItem* HelpTips::helpAt(QQuickWindow& window, QPointF at) {
  QQuickItem* over = itemAt(window, at);
  if (!over) return nullptr;
  if (!helpOf(over).isEmpty()) return over;
  // A mouse area spread over its neighbours (a row's, a strip's) hides none
  // of their help texts: the one under the pointer shows.
  if (QQuickItem* parent = over->parentItem()) {
    QList<QQuickItem*> siblings = paintOrder(parent);
    for (auto below = std::find(siblings.rbegin(), siblings.rend(), over); below != siblings.rend(); ++below)
      if (*below != over)
        if (QQuickItem* found = topmost(*below, at, carriesHelp)) return found;
  }
  for (QQuickItem* item = over->parentItem(); item; item = item->parentItem())
    if (!helpOf(item).isEmpty()) return item;
  return nullptr;
}

bool HelpTips::under(QQuickWindow& window, QPointF at, const QQuickItem* item) {
  return helpAt(window, at) == item || related(itemAt(window, at), item);
}

QObject* HelpTips::toolTipOf(QQmlEngine& engine) {
  if (auto at = tips_.find(&engine); at != tips_.end()) return at->second;
  QQmlComponent asking(&engine);
  asking.setData("import QtQuick\nimport QtQuick.Controls\nItem { readonly property var tip: ToolTip.toolTip }",
                 QUrl());
  std::unique_ptr<QObject> item(asking.create());
  QObject* tip = item ? item->property("tip").value<QObject*>() : nullptr;
  tips_[&engine] = tip;
  // A new engine may come at a freed one's address.
  connect(&engine, &QObject::destroyed, this, [this, e = &engine] { tips_.erase(e); });
  if (tip) watch(tip);
  return tip;
}

void HelpTips::watch(QObject* tip) {
  // A view's own tip that opens while the pointer rests where a tip gave way
  // goes again at once.
  connect(tip, SIGNAL(aboutToShow()), this, SLOT(tipShowing()));
}

void HelpTips::tipShowing() {
  QObject* tip = sender();
  // Nor does a tip show for an item that something has come over.
  auto* standsOn = tip->property("parent").value<QQuickItem*>();
  const bool covered =
      window_ && known_ && standsOn && standsOn->window() == window_ && !under(*window_, at_, standsOn);
  if (quiet_ || covered) {
    // Closed once its opening is through; shown to no one meanwhile.
    refused_ = tip;
    QMetaObject::invokeMethod(
        this,
        [this, tip = QPointer<QObject>(tip)] {
          if (tip && refused_ == tip) {
            refused_ = nullptr;
            QMetaObject::invokeMethod(tip, "close");
          }
        },
        Qt::QueuedConnection);
    return;
  }
  refused_ = nullptr;
  if (window_) popupsAtShow_ = openPopups(*window_);
  look_.start();
}

QObject* HelpTips::openTip() const {
  for (const auto& [engine, tip] : tips_)
    if (tip && tip != refused_ && tip->property("visible").toBool()) return tip;
  return nullptr;
}

QString HelpTips::shownOn(const QQuickItem* item) const {
  QObject* tip = openTip();
  if (!tip || tip->property("parent").value<QQuickItem*>() != item) return {};
  return tip->property("text").toString();
}

void HelpTips::closeTip(QObject* tip) {
  if (tip && tip->property("visible").toBool()) QMetaObject::invokeMethod(tip, "close");
}

void HelpTips::giveWay() {
  wait_.stop();
  closeTip(openTip());
  quiet_ = true;
  quieted_ = target_ ? target_ : over_;
}

void HelpTips::pointerAt(QQuickWindow& window, QPointF at, bool buttonDown) {
  window_ = &window;
  at_ = at;
  known_ = true;
  QQuickItem* over = itemAt(window, at);
  // The shared tip is watched from the first move, before any view shows it.
  if (over)
    if (QQmlEngine* engine = qmlEngine(over)) toolTipOf(*engine);
  QQuickItem* target = helpAt(window, at);
  over_ = over;
  if (quiet_ && (target ? target : over) != quieted_) quiet_ = false;
  if (target != target_) {
    if (ownTip_ && shownFor_ && shownFor_ == target_ && ownTip_->property("parent").value<QQuickItem*>() == shownFor_)
      closeTip(ownTip_);
    target_ = target;
    wait_.stop();
  }
  if (buttonDown || quiet_ || !target) {
    wait_.stop();
    return;
  }
  if (!wait_.isActive() && shownOn(target) != helpOf(target)) wait_.start(delay_);
}

void HelpTips::showDue() {
  if (!window_ || !known_ || quiet_) return;
  QQuickItem* target = helpAt(*window_, at_);
  if (!target || target != target_) return;
  QQmlEngine* engine = engineOf(*window_, target);
  QObject* tip = engine ? toolTipOf(*engine) : nullptr;
  if (!tip) return;
  // As Qt's attached tip shows itself: sized afresh for the new text.
  const QMetaObject* meta = tip->metaObject();
  for (const char* size : {"width", "height"})
    if (int index = meta->indexOfProperty(size); index >= 0) meta->property(index).reset(tip);
  tip->setProperty("parent", QVariant::fromValue(target));
  tip->setProperty("delay", 0);
  tip->setProperty("timeout", -1);
  tip->setProperty("text", helpOf(target));
  ownTip_ = tip;
  shownFor_ = target;
  refused_ = nullptr;
  QMetaObject::invokeMethod(tip, "open");
}

void HelpTips::check() {
  QObject* tip = openTip();
  if (!tip) {
    look_.stop();
    return;
  }
  if (!window_ || !known_) return;
  auto* standsOn = tip->property("parent").value<QQuickItem*>();
  // A menu, sheet or alert came over the item, by a key or by itself.
  const bool covered = !under(*window_, at_, standsOn);
  if (covered || openPopups(*window_) > popupsAtShow_) giveWay();
}

bool HelpTips::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::Leave:
      break;
    default:
      return false;
  }
  auto* window = qobject_cast<QQuickWindow*>(watched);
  if (!window) return false;
  // Qt hands a disabled item no press, and so gives it to whatever lies
  // under it; a disabled control takes the press and does nothing with it.
  bool swallow = false;
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
      event->type() == QEvent::MouseButtonDblClick)
    swallow = disabledControlAt(*window, static_cast<QMouseEvent*>(event)->scenePosition());
  if (event->type() == QEvent::MouseButtonRelease) return swallow;
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* move = static_cast<QMouseEvent*>(event);
      pointerAt(*window, move->scenePosition(), move->buttons() != Qt::NoButton);
      break;
    }
    case QEvent::Leave:
      if (window == window_) {
        wait_.stop();
        if (ownTip_ && shownFor_ && ownTip_->property("parent").value<QQuickItem*>() == shownFor_) closeTip(ownTip_);
        known_ = false;
        target_ = nullptr;
        over_ = nullptr;
      }
      break;
    case QEvent::Wheel:
      // What was under the pointer has scrolled away from it.
      wait_.stop();
      closeTip(openTip());
      target_ = nullptr;
      break;
    default:
      // A press of a button or a key.
      if (!window_ || window == window_) {
        if (QQmlEngine* engine = engineOf(*window, over_)) toolTipOf(*engine);
        giveWay();
      }
      break;
  }
  return swallow;
}

bool HelpTips::disabledControlAt(QQuickWindow& window, QPointF at) {
  for (QQuickItem* item = itemAt(window, at); item; item = item->parentItem())
    if (item->metaObject()->indexOfProperty("help") >= 0) return !item->isEnabled();
  return false;
}

}  // namespace korvessan::Kit
