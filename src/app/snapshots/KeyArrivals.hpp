#pragma once

// Test aid: how many key presses each of the application's windows has
// taken from the X server, so a test that presses a key again when nothing
// showed can tell a press the window never got from one it is still
// answering.

#include <QAbstractNativeEventFilter>
#include <QJsonObject>
#include <QWindow>

#include <map>

namespace korvessan {

// Counts while it lives, from the application's own event filter; made
// only for the test's application, after the application object.
class KeyArrivals : public QAbstractNativeEventFilter {
public:
  KeyArrivals();
  ~KeyArrivals() override;
  KeyArrivals(const KeyArrivals&) = delete;
  KeyArrivals& operator=(const KeyArrivals&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  // Each window's count, by its X window id in decimal (as xdotool names
  // it); empty while none counts.
  static QJsonObject counts();

private:
  std::map<WId, int> taken_;
};

}  // namespace korvessan
