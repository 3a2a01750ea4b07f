/*
 * Sends hand-timed mouse presses to a drag area filling a 400 by 52 window and counts the two
 * signals it answers with, one for a started move and one for a double click. The presses build on
 * each other, so their order and timestamps matter: each is judged by what came before it.
 */
#include "app/shell/WindowChrome.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// Sends a whole click, the release 1 ms after the press. The timestamps are set by hand, so the
// spacing doesn't hang on how fast the test runs, and sendEvent returns after delivery, so the
// spies can be read at once.
void press(QQuickWindow& window, QPointF at, ulong timestamp) {
  auto* device = QPointingDevice::primaryPointingDevice();
  QMouseEvent down(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier, device);
  down.setTimestamp(timestamp);
  QCoreApplication::sendEvent(&window, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier, device);
  up.setTimestamp(timestamp + 1);
  QCoreApplication::sendEvent(&window, &up);
}

TEST(TitlebarDragArea, OneAndThreePressesMoveTwoDoTheDesktopsAction) {
  QQuickWindow window;
  window.resize(400, 52);
  TitlebarDragArea area(window.contentItem());
  area.setSize(QSizeF(400, 52));
  window.show();
  QSignalSpy moves(&area, &TitlebarDragArea::moveStarted);
  QSignalSpy doubles(&area, &TitlebarDragArea::doubleClicked);
  // The offsets below scale with the platform's setting. With an interval of 400 ms the presses
  // fall at 10000, 10100, 10200 and 11200.
  const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());

  press(window, {100, 20}, 10'000);
  EXPECT_EQ(moves.count(), 1);
  press(window, {101, 20}, 10'000 + interval / 4);
  EXPECT_EQ(moves.count(), 1);
  ASSERT_EQ(doubles.count(), 1);
  // No desktop word in the test's settings: maximise is toggled.
  auto word = WindowChrome::desktopDoubleClickPreference();
  // The expected action is worked out from the current preference, so the test follows the desktop
  // it runs on.
  EXPECT_EQ(doubles.at(0).at(0).toInt(), int(WindowChrome::doubleClickAction(word)));
  press(window, {101, 21}, 10'000 + interval / 2);
  EXPECT_EQ(moves.count(), 2);  // the third press drags
  EXPECT_EQ(doubles.count(), 1);
  press(window, {101, 21}, 10'000 + interval * 3);
  EXPECT_EQ(moves.count(), 3);  // a press long after starts afresh
}

}  // namespace
}  // namespace korvessan
