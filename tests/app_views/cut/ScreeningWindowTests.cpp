// The screening's window pieces in a real Qt Quick window: the window reader's
// reports, one per move and one main-loop turn after it, and the stage's
// fading of the window's buttons through the window's "chromeOpacity".

#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/ScreeningStage.hpp"
#include "app/rooms/cut/WindowReader.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvessan {
namespace {

TEST(WindowReader, ReportsTheWindowThenNoneInOrderAfterTheMoves) {
  QQuickWindow first, second;
  WindowReader reader;
  std::vector<QWindow*> reports;
  QObject::connect(&reader, &WindowReader::windowReported, [&](QWindow* w) { reports.push_back(w); });

  // Put in and taken out before the main loop runs: two reports, in order.
  reader.setParentItem(first.contentItem());
  reader.setParentItem(nullptr);
  EXPECT_TRUE(reports.empty());  // never from inside the move
  QCoreApplication::processEvents();
  EXPECT_EQ(reports, (std::vector<QWindow*>{&first, nullptr}));

  // Between windows: Qt takes the item out of one window, then puts it in
  // the other, and each change is told in its turn.
  reports.clear();
  reader.setParentItem(first.contentItem());
  QCoreApplication::processEvents();
  reader.setParentItem(second.contentItem());
  QCoreApplication::processEvents();
  EXPECT_EQ(reports, (std::vector<QWindow*>{&first, nullptr, &second}));
  EXPECT_EQ(reader.reports(), 5);
  reader.setParentItem(nullptr);
}

TEST(ScreeningStageWindow, TheWindowButtonsFadeWithTheControlsAndComeBackAtTheEnd) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nWindow { property real chromeOpacity: 1 }", QUrl());
  std::unique_ptr<QObject> made(component.create());
  auto* window = qobject_cast<QQuickWindow*>(made.get());
  ASSERT_TRUE(window) << component.errorString().toStdString();

  FilmModel film;
  film.playback().setPlaying(true);
  ScreeningStage stage;
  auto clock = std::make_shared<ManualClock>();
  stage.setClock(clock, [c = clock.get()] { return c->now(); });
  ScreeningDesk desk;
  desk.screenReader = [] { return false; };
  desk.hidePointer = [](bool) {};
  desk.keyWindow = [] { return nullptr; };
  stage.setDesk(desk);
  stage.setFilm(&film);
  stage.appear();
  stage.setWindow(window);
  EXPECT_FALSE(stage.fullScreen());

  auto settles = [&](double expected) {
    QElapsedTimer waited;
    waited.start();
    while (window->property("chromeOpacity").toDouble() != expected && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window->property("chromeOpacity").toDouble() == expected;
  };
  clock->advance(2);  // idle while playing: hidden
  ASSERT_FALSE(stage.chromeVisible());
  EXPECT_TRUE(settles(0));
  stage.disappear();
  EXPECT_TRUE(settles(1));
}

}  // namespace
}  // namespace korvessan
