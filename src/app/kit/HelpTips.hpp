#pragma once

// The kit's help texts: any item with a non-empty `help` shows it in the
// engine's one tooltip once the pointer has rested on it for the desktop's
// delay, whatever view it stands in and whether or not it is enabled. The
// item is found by where the pointer is, not by a mouse area of the item's
// own, so a disabled control (which Qt hands no events) still tells why.
//
// A tip gives way: pressing a button or a key, or a menu, sheet or alert
// coming over its item, closes it, and it does not come back, nor any other
// tip for the item, until the pointer moves onto something else. This holds
// for the tips that views show with Qt's attached tooltip too.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <unordered_map>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace korvessan::Kit {

class HelpTips : public QObject {
  Q_OBJECT
public:
  // Once per application; nothing without one.
  static void install();
  static HelpTips* instance();

  // How long the pointer rests before a tip shows, in milliseconds.
  static constexpr int desktopDelay = 600;
  int delay() const { return delay_; }
  void setDelay(int milliseconds) { delay_ = milliseconds; }

  // The item whose help a pointer at `at` (in the window) shows, or none.
  static QQuickItem* helpAt(QQuickWindow& window, QPointF at);
  // The item a pointer at `at` is over: the topmost one that takes the
  // pointer (hover, presses, a pointer handler) or carries a help text.
  static QQuickItem* itemAt(QQuickWindow& window, QPointF at);
  // Whether a press at `at` lands on a disabled control: the nearest item
  // under the pointer that declares a `help`, disabled.
  static bool disabledControlAt(QQuickWindow& window, QPointF at);
  // Whether the pointer at `at` is over `item`: its help is the one that
  // shows there, or what takes the pointer is it, in it or holds it.
  static bool under(QQuickWindow& window, QPointF at, const QQuickItem* item);
  // An item's help text, empty when it has none.
  static QString helpOf(const QObject* item);

  // Whether a tip is waiting out its delay.
  bool pending() const { return wait_.isActive(); }
  // The text of the tip shown standing on `item`, empty when none is.
  QString shownOn(const QQuickItem* item) const;
  // The shared tip, if this engine has made it.
  QObject* toolTipOf(QQmlEngine& engine);

  // Closes the shown tip and keeps it closed while the pointer stays.
  void giveWay();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
  void tipShowing();

private:
  explicit HelpTips(QObject* parent);
  void pointerAt(QQuickWindow& window, QPointF at, bool buttonDown);
  void showDue();
  void check();
  void closeTip(QObject* tip);
  void watch(QObject* tip);
  QObject* openTip() const;

  int delay_ = desktopDelay;
  QPointer<QQuickWindow> window_;
  QPointF at_;
  bool known_ = false;
  // What the pointer is over, and the help item among it and its ancestors.
  QPointer<QQuickItem> over_;
  QPointer<QQuickItem> target_;
  // The item the pointer was over when its tip gave way; no tip shows
  // while it still is.
  QPointer<QQuickItem> quieted_;
  bool quiet_ = false;
  // The tip this class opened, and the item it stands on.
  QPointer<QObject> ownTip_;
  QPointer<QQuickItem> shownFor_;
  // A view's own tip refused as it opened, until its close lands.
  QPointer<QObject> refused_;
  // The popups open when the tip showed: one more comes over it.
  int popupsAtShow_ = 0;
  QTimer wait_;
  // Looks again while a tip shows, for what came over its item.
  QTimer look_;
  std::unordered_map<QQmlEngine*, QPointer<QObject>> tips_;
};

}  // namespace korvessan::Kit
