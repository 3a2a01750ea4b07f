// Every scene strip, wherever it stands: the editor's playhead mark drawn
// from the value a window up the tree gives, and the screening dock's strip
// offering a scene's menu on a right click, as the film's transport does;
// the dock's play button, which stays a button while the picture is prepared.
#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/ScreeningFixtures.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan::testing {
namespace {

TEST(StripEditorPlayhead, AnyStripUnderAGivenValueDrawsTheMarkOnItsBandAndNoneWithout) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property bool given: true
    Item {
        EditorPlayhead.value: parent.given ? ({ "time": 5, "at": 0, "hold": true }) : null
        SceneStrip {
            objectName: "strip"
            width: 200
            duration: 10
            playhead: 5
            showsNames: false
            scenes: [{ id: "s1", number: 1, title: "", start: 0, end: 10, art: "night" }]
        }
    }
}
)",
               QSize(240, 100));
  ASSERT_TRUE(view.root());
  view.run();
  auto* strip = qobject_cast<QQuickItem*>(view.object("strip"));
  ASSERT_TRUE(strip);
  auto* mark = strip->findChild<QQuickItem*>("editorPlayheadMark");
  ASSERT_TRUE(mark) << "the strip drew no mark for the value it was given";
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->opacity(), 1);  // a held value stays shown
  // Height 24 from y 8 puts the band between 8 and 32; the right-click test below aims at its
  // middle, 8 + 12 = 20.
  EXPECT_EQ(mark->height(), 24);
  EXPECT_EQ(mark->y(), 8);
  // The expected place comes from the strip's own mapping of time to x, so the check needs no
  // knowledge of the strip's insets. It is the mark's centre that stands on the time, hence half
  // its width is added to x.
  double five = 0;
  QMetaObject::invokeMethod(strip, "xOf", Q_RETURN_ARG(double, five), Q_ARG(double, 5.0));
  EXPECT_NEAR(mark->x() + mark->width() / 2, five, 0.01);
  // The director's playhead is drawn over the editor's mark, where both stand.
  auto* playhead = strip->findChild<QQuickItem*>("playhead");
  ASSERT_TRUE(playhead);
  const QList<QQuickItem*> layers = strip->childItems();
  // Stacking order is only comparable between siblings, and the mark may sit deeper than the
  // playhead. The climb ends at the ancestor that is a direct child of the strip, or at null if
  // there is none.
  QQuickItem* markLayer = mark;
  while (markLayer && markLayer->parentItem() != strip) markLayer = markLayer->parentItem();
  ASSERT_TRUE(markLayer);
  // With equal z, Qt Quick draws later siblings over earlier ones, so the index comparison that
  // follows settles which is on top. With different z values the index would prove nothing.
  EXPECT_EQ(playhead->z(), markLayer->z());
  EXPECT_LT(layers.indexOf(markLayer), layers.indexOf(playhead));
  // This turns the attached value to null. The mark must then leave the object tree, since
  // findChild would still find one that was merely hidden.
  view.set("given", false);
  view.run();
  EXPECT_FALSE(strip->findChild<QQuickItem*>("editorPlayheadMark"));
}

// The Loader stays inactive while film is null, so the stage is built only once a test sets the
// property.
const char* screeningScene = R"(
import QtQuick
import Korvessan
import Korvessan.Shell
Item {
    id: root
    property var film: null
    FilmWindowView { id: window; film: root.film }
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: ScreeningStage { view: window }
    }
}
)";

TEST(ScreeningDockStrip, ARightClickOnASceneTileOpensThatScenesMenu) {
  registerApplicationViews();
  // Declared before the view and so destroyed after it: the scene is handed only a bare pointer to
  // the film.
  auto film = ScreeningFixtures::screening(2, 72);
  film->playback().setPlaying(false);
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Shell
Item {
    id: root
    property var film: null
    FilmWindowView { id: window; film: root.film }
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: ScreeningStage { view: window }
    }
}
)",
               QSize(1440, 900), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* strip = nullptr;
  // The strip is looked up again on each pass because it does not exist at first. Waiting for a
  // real width matters, as xOf is used on it below to find where to click.
  ASSERT_TRUE(view.runUntil([&] {
    strip = qobject_cast<QQuickItem*>(view.object("screeningStrip"));
    return strip && strip->width() > 100 && strip->isVisible();
  }));
  const auto scenes = film->queries().stripScenes();
  ASSERT_FALSE(scenes.empty());
  double at = 0;
  // Aiming at the middle keeps the click off the borders between tiles: a scene from 4 to 10 is
  // clicked at 7.
  const double middle = (scenes[0].start + scenes[0].end) / 2;
  QMetaObject::invokeMethod(strip, "xOf", Q_RETURN_ARG(double, at), Q_ARG(double, middle));
  const QPointF pointer = strip->mapToScene(QPointF(at, 8 + 12));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, pointer.toPoint());
  view.run();
  QObject* menu = strip->findChild<QObject*>("nativeMenu");
  ASSERT_TRUE(menu) << "the dock's strip has no scene menu";
  ASSERT_TRUE(view.runUntil([&] { return menu->property("opened").toBool(); })) << "no scene menu opened";
  QStringList titles;
  for (const QVariant& entry : menu->property("entries").toList()) titles << entry.toMap().value("title").toString();
  EXPECT_TRUE(titles.contains("Play from Here")) << titles.join(", ").toStdString();
  EXPECT_TRUE(titles.contains("Mark Here")) << titles.join(", ").toStdString();
  // It opens at the pointer.
  auto* card = qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>());
  ASSERT_TRUE(card);
  const QPointF corner = card->mapToScene(QPointF(0, 0));
  // Only the horizontal distance is checked, with less than 12 points allowed to either side.
  EXPECT_LT(std::abs(corner.x() - pointer.x()), 12) << corner.x() << " against " << pointer.x();
}

// While the picture is prepared the play button shows the spinner as its
// look and a click still plays or pauses; once ready it shows its symbol.
TEST(ScreeningDockPlay, WhilePreparingTheButtonShowsTheSpinnerAndAClickStillPlays) {
  registerApplicationViews();
  auto film = ScreeningFixtures::screening(2, 72);
  film->playback().setPlaying(false);
  // Set before the view is built, so the button is in its preparing state from the start.
  film->playback().setIsPreparing(true);
  KitView view(QString::fromUtf8(screeningScene), QSize(1440, 900), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* play = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    play = qobject_cast<QQuickItem*>(view.object("screeningPlay"));
    return play && play->isVisible() && play->width() > 0;
  }));
  // Attached after the wait, so it counts only changes made from the clicks on.
  QSignalSpy toggles(&film->playback(), &FilmPlayback::playingChanged);
  view.click(view.centre("screeningPlay"));
  EXPECT_TRUE(film->playback().playing()) << "a click on the preparing play button did nothing";
  view.click(view.centre("screeningPlay"));
  EXPECT_FALSE(film->playback().playing());
  // The playing checks alone would miss a click that toggled three times, since that ends in the
  // same state as one toggle; the count would then be more than 2.
  EXPECT_EQ(toggles.count(), 2) << "one click toggled playback more than once";

  auto* button = qobject_cast<QQuickItem*>(view.object("screeningPlayButton"));
  ASSERT_TRUE(button && button->isVisible()) << "no button while the picture is prepared";
  // Searching from the button rather than the whole view proves that the spinner lies inside it.
  auto* spinner = button->findChild<QQuickItem*>("screeningPlaySpinner");
  ASSERT_TRUE(spinner) << "the spinner is not the button's look";
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_EQ(button->property("icon").toString(), QString());
  film->playback().setIsPreparing(false);
  // The same spinner pointer is read on each pass, so this relies on the item being hidden and not
  // destroyed when preparing ends.
  ASSERT_TRUE(view.runUntil([&] { return !spinner->isVisible(); }));
  // The second click left the film paused, so the symbol to come back is the one for play.
  EXPECT_EQ(button->property("icon").toString(), QStringLiteral("play.fill"));
}

}  // namespace
}  // namespace korvessan::testing
