// The shots row on screen over a film whose take has eight shots: the strip
// follows the shot under the playhead, and the arrow keys seek from shot to
// shot once a card has been clicked.
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* rowScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property real position: 0
    property real sought: -1
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: DailiesShotsRow {
            film: root.film
            takeID: "take"
            position: root.position
            onSeek: time => root.sought = time
        }
    }
}
)";

// An 80-second take of eight 10-second shots.
void eightShots(FilmModel& film) {
  Project p;
  MediaAsset take;
  take.id = "take";
  take.name = "take.mov";
  take.duration = MediaTime(80 * 600, 600);
  take.video = {VideoStream(1, 1920, 1080, 24)};
  p.assets = {take};
  film.state().setProject(p);
  std::vector<Shot> shots;
  for (int i = 0; i < 8; ++i) {
    Shot s;
    s.id = "shot-" + std::to_string(i);
    s.assetID = "take";
    s.number = i + 1;
    s.start = i * 10;
    s.end = i * 10 + 10;
    shots.push_back(s);
  }
  film.index().setPreviewShots({{"take", shots}});
}

}  // namespace

TEST(DailiesShotsRowView, TheStripFollowsThePlayheadAndTheArrowsStepShots) {
  Shell::registerTypes();
  registerApplicationViews();
  FilmModel film;
  eightShots(film);

  KitView view(rowScene, QSize(500, 300), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* strip = view.object("shotsStrip");
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->property("contentX").toDouble(), 0);

  // The last shot is off the strip's right end until the playhead reaches it.
  view.set("position", 75);
  ASSERT_TRUE(view.runUntil([&] { return strip->property("contentX").toDouble() > 900; }));

  // A click on a card seeks to it and gives the row the keys.
  auto* card = qobject_cast<QQuickItem*>(view.object("shotCard-shot-7"));
  ASSERT_TRUE(card);
  view.click(card->mapToScene(QPointF(20, 20)));
  EXPECT_EQ(view.get("sought").toDouble(), 70);
  QTest::keyClick(&view.window(), Qt::Key_Left);
  view.run();
  EXPECT_EQ(view.get("sought").toDouble(), 60);
  QTest::keyClick(&view.window(), Qt::Key_Right);
  view.run();
  EXPECT_EQ(view.get("sought").toDouble(), 70);  // the last shot's own start again
}

// With the row holding the keys, only Left and Right step: Up and Down do
// nothing, and reach no view round it (the take viewer would open the take
// above or below).
TEST(DailiesShotsRowView, UpAndDownDoNothingWhileTheRowHasTheKeys) {
  Shell::registerTypes();
  registerApplicationViews();
  FilmModel film;
  eightShots(film);
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property real sought: -1
    property string heard: ""
    Keys.onPressed: event => root.heard += event.key === Qt.Key_Up ? "up " : event.key === Qt.Key_Down ? "down " : "other "
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: DailiesShotsRow {
            film: root.film; takeID: "take"; position: Math.max(0, root.sought); onSeek: time => root.sought = time
        }
    }
}
)",
               QSize(500, 300), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* card = qobject_cast<QQuickItem*>(view.object("shotCard-shot-2"));
  ASSERT_TRUE(card);
  view.click(card->mapToScene(QPointF(20, 20)));
  ASSERT_EQ(view.get("sought").toDouble(), 20);
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
    QTest::keyClick(&view.window(), key);
    view.run();
  }
  EXPECT_EQ(view.get("heard").toString().toStdString(), "") << "Up or Down went past the row";
  EXPECT_EQ(view.get("sought").toDouble(), 20);
  QTest::keyClick(&view.window(), Qt::Key_Right);
  view.run();
  EXPECT_EQ(view.get("sought").toDouble(), 30);
}

TEST(DailiesShotsRowView, TheStripMovesToTheShotThroughThePlacesBetween) {
  Shell::registerTypes();
  registerApplicationViews();
  FilmModel film;
  eightShots(film);
  KitView view(rowScene, QSize(500, 300), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  auto* strip = view.object("shotsStrip");
  ASSERT_TRUE(strip);
  // The last card's right end comes to the strip's right end.
  const double target = 7 * 178 + 168 + 4 - qobject_cast<QQuickItem*>(strip)->width();
  view.set("position", 75);
  std::vector<double> between;
  ASSERT_TRUE(view.runUntil([&] { return std::abs(strip->property("contentX").toDouble() - target) < 1e-6; },
                            [&] {
                              const double x = strip->property("contentX").toDouble();
                              if (x > 0 && x < target && (between.empty() || between.back() != x)) between.push_back(x);
                            }));
  // On its way, only forward, over more than one frame.
  ASSERT_GE(between.size(), 2u) << "the strip jumped to the last shot";
  EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
}

// A header too narrow for its words gives them way before the space of at
// least 8 before the contact sheet's button, the row's 8 on either side of
// that space: the line that sums the shots ends 24 before the button.
TEST(DailiesShotsRowView, TheHeadersWordsGiveWayTwentyFourBeforeTheContactSheet) {
  Shell::registerTypes();
  registerApplicationViews();
  FilmModel film;
  eightShots(film);
  KitView view(rowScene, QSize(300, 300), QStringLiteral("rooms/index"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem *label = nullptr, *line = nullptr, *button = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    label = qobject_cast<QQuickItem*>(view.object("shotsLabel"));
    line = qobject_cast<QQuickItem*>(view.object("shotsLine"));
    button = qobject_cast<QQuickItem*>(view.object("contactSheetButton"));
    return label && line && button && button->width() > 0 && line->width() > 0;
  }));
  view.run();
  (void)view.window().grabWindow();
  ASSERT_TRUE(label->property("truncated").toBool()) << "the words fit: it proves nothing";
  EXPECT_NEAR(button->mapToScene(QPointF(0, 0)).x() - line->mapToScene(QPointF(line->width(), 0)).x(), 8 + 8 + 8, 0.01);
}
