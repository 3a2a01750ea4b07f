// The finish room's pieces in a window of their own: the delivery strip's
// Stop says what it does on hover, and the credits field takes a click
// anywhere in it.
#include "app/fixtures/SampleFilm.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/HelpTips.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmChanges.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPlayback.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/finish/FinishFixtures.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QAccessible>
#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPointer>
#include <QQmlProperty>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing::finishviewtests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

QQuickItem* item(KitView& view, const char* name) {
  return qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(name)));
}

// The film's window, once a film is set.
constexpr const char* filmWindowScene = R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: FilmWindow { film: root.film }
    }
}
)qml";

QPointF centreOf(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

}  // namespace

TEST(FinishViews, TheDeliveryStripsStopSaysItStopsAfterTheCurrentFile) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    DeliveryProgress {
        width: 560
        finish: QtObject {
            property bool running: true
            property string stripTitle: "Delivering 1 of 3"
            property var stripRows: []
            function stop() {}
        }
    }
}
)qml"),
               QSize(600, 200), QStringLiteral("rooms/finish"));
  view.move({5, 190});
  QQuickItem* stop = item(view, "stop");
  ASSERT_TRUE(stop && stop->isVisible());
  view.move(centreOf(stop));
  EXPECT_TRUE(view.runUntil([&] { return !Kit::HelpTips::instance()->shownOn(stop).isEmpty(); }, {}, 3000));
  EXPECT_EQ(Kit::HelpTips::instance()->shownOn(stop).toStdString(), "Stop after the current file");
}

// The strip's header: the title and Stop centred on each other, the taller
// of them 14 under the strip's top and 8 over its first row; without Stop
// the title alone stands there.
TEST(FinishViews, TheDeliveryStripsTitleAndStopStandCentredFourteenDown) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property bool running: true
    DeliveryProgress {
        objectName: "strip"
        width: 560
        finish: QtObject {
            property bool running: root.running
            property string stripTitle: running ? "Delivering 1 of 3" : "0 of 3 delivered"
            property var stripRows: []
            function stop() {}
        }
    }
}
)qml"),
               QSize(600, 200), QStringLiteral("rooms/finish"));
  QQuickItem* strip = item(view, "strip");
  QQuickItem* title = item(view, "stripTitle");
  QQuickItem* stop = item(view, "stop");
  ASSERT_TRUE(strip && title && stop && stop->isVisible());
  const auto top = [&](QQuickItem* i) { return i->mapToItem(strip, QPointF(0, 0)).y(); };
  ASSERT_GT(stop->height(), title->height());
  EXPECT_DOUBLE_EQ(top(stop), 14);
  EXPECT_DOUBLE_EQ(top(title) + title->height() / 2, top(stop) + stop->height() / 2);
  EXPECT_DOUBLE_EQ(strip->height(), 14 + stop->height() + 8 + 8);
  view.set("running", false);
  // Laid out as the next frame draws it.
  (void)view.window().grabWindow();
  EXPECT_FALSE(stop->isVisible());
  EXPECT_DOUBLE_EQ(top(title), 14);
  EXPECT_DOUBLE_EQ(strip->height(), 14 + title->height() + 8 + 8);
}

// The lock stage's words in the kit's small font, and the notice while the
// picture prepares on the kit's glass, as the window draws them.
TEST(FinishViews, TheLockStageSpeaksInTheSmallFontAndPreparesOnGlass) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
  film->playback().setIsPreparing(true);
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* help = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (help = item(view, "help")) && help->isVisible(); }));
  const QFont small = Gate().property("font").toMap().value("small").value<QFont>();
  EXPECT_EQ(help->property("font").value<QFont>(), small);
  QQuickItem* notice = item(view, "preparing");
  ASSERT_TRUE(notice && notice->isVisible());
  QQuickItem* words = item(view, "preparingText");
  ASSERT_TRUE(words);
  EXPECT_EQ(words->property("font").value<QFont>(), small);
  QQuickItem* glass = item(view, "preparingGlass");
  ASSERT_TRUE(glass);
  EXPECT_TRUE(QString::fromLatin1(glass->metaObject()->className()).startsWith("GlassBackground"))
      << glass->metaObject()->className();
  EXPECT_EQ(glass->property("radius").toDouble(), 10);
  EXPECT_EQ(glass->width(), notice->width());
  // Inset 12 around the spinner and the words.
  EXPECT_NEAR(notice->width(), words->mapToItem(notice, QPointF(words->width(), 0)).x() + 12, 0.5);
}

// "Preparing picture" stands over the picture's centre, which lies 12
// points below the middle of the area the picture is fitted in.
TEST(FinishViews, ThePreparingNoticeStandsOverThePicturesCentre) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
  film->playback().setIsPreparing(true);
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* notice = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (notice = item(view, "preparing")) && notice->isVisible(); }));
  QQuickItem* picture = item(view, "picture");
  QQuickItem* area = item(view, "pictureArea");
  ASSERT_TRUE(picture && area);
  ASSERT_GT(picture->height(), 100);
  EXPECT_NEAR(centreOf(picture).y() - area->mapToScene(QPointF(0, area->height() / 2)).y(), 12, 0.01);
  // Whole points, as the kit centres.
  EXPECT_NEAR(centreOf(notice).x(), centreOf(picture).x(), 0.5);
  EXPECT_NEAR(centreOf(notice).y(), centreOf(picture).y(), 0.5);
}

// Done takes the lock stage away on the glide, or the reduced motion while
// reduce motion holds: it fades out over the cut's stage, which fades in
// under it. "Lock scenes" brings it back the same way, and Escape ends it
// at once.
TEST(FinishViews, DoneAndLockScenesGlideTheLockStageAndEscapeEndsItAtOnce) {
  registerApplicationViews();
  struct Case {
    const char* preference;
    int stillMoving;  // ms: short of the motion's end
    int ended;        // ms: past it
  };
  for (const Case& c : {Case{"off", 300, 380}, Case{"on", 200, 240}}) {
    SCOPED_TRACE(std::string("reduce motion ") + c.preference);
    AppPreferences::set("reduceMotion", std::string(c.preference));
    SteppedAnimationTime steps;
    std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    ASSERT_TRUE(view.runUntil([&] {
      QQuickItem* stage = item(view, "lockStage");
      return stage && stage->isVisible();
    }));
    QPointer<QQuickItem> layer = item(view, "lockLayer");
    QPointer<QQuickItem> under = item(view, "stageLoader");
    ASSERT_TRUE(layer && under);
    const auto lockStage = [&] { return item(view, "lockStage"); };
    const auto stageUnder = [&] { return under->property("item").value<QObject*>(); };
    EXPECT_FALSE(stageUnder()) << "the stage the lock stage covers is kept";

    view.click(view.centre("done"));
    EXPECT_FALSE(film->changes().lockingScenes());
    steps.step(0);
    steps.step(c.stillMoving);
    ASSERT_TRUE(lockStage()) << "the lock stage went at once";
    EXPECT_GT(layer->opacity(), 0);
    EXPECT_LT(layer->opacity(), 1);
    EXPECT_TRUE(stageUnder()) << "no stage under it";
    EXPECT_LT(under->opacity(), 1) << "the cut's stage is there whole";
    steps.step(c.ended - c.stillMoving);
    view.run();
    EXPECT_FALSE(lockStage());
    EXPECT_DOUBLE_EQ(under->opacity(), 1);

    QQuickItem* lockButton = nullptr;
    ASSERT_TRUE(
        view.runUntil([&] { return (lockButton = item(view, "lockScenesButton")) && lockButton->isVisible(); }));
    view.click(centreOf(lockButton));
    EXPECT_TRUE(film->changes().lockingScenes());
    steps.step(0);
    steps.step(c.stillMoving);
    ASSERT_TRUE(lockStage());
    EXPECT_GT(layer->opacity(), 0);
    EXPECT_LT(layer->opacity(), 1);
    EXPECT_TRUE(stageUnder()) << "the stage it comes over went at once";
    steps.step(c.ended - c.stillMoving);
    view.run();
    EXPECT_DOUBLE_EQ(layer->opacity(), 1);
    EXPECT_FALSE(stageUnder());

    view.key(Qt::Key_Escape);
    EXPECT_FALSE(film->changes().lockingScenes());
    steps.step(0);
    view.run();
    EXPECT_FALSE(lockStage()) << "Escape faded the stage out";
    EXPECT_TRUE(stageUnder());
    EXPECT_DOUBLE_EQ(under->opacity(), 1);
  }
  AppPreferences::remove("reduceMotion");
}

// Locking a scene settles in across its whole tile, read at every frame: the
// picture dims and greys, the lines fade in, the lock mark comes before the
// label as the label makes room for it, each the same part of its way. The
// tile's highlight, by contrast, goes at once when the pointer leaves.
TEST(FinishViews, LockingASceneSettlesItsWholeTileInAtEveryFrame) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    SteppedAnimationTime steps;
    std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* tile = nullptr;
    const auto settle = [&] {
      for (int i = 0; i < 60; ++i) {
        steps.step(16);
        view.run();
      }
      (void)view.window().grabWindow();
    };
    ASSERT_TRUE(view.runUntil([&] {
      steps.step(16);
      return (tile = item(view, "tile-scene-4")) && tile->isVisible();
    }));
    settle();
    std::function<QQuickItem*(QQuickItem*, const char*)> part = [&](QQuickItem* at, const char* name) -> QQuickItem* {
      if (at->objectName() == QLatin1String(name)) return at;
      for (auto* child : at->childItems())
        if (auto* found = part(child, name)) return found;
      return nullptr;
    };
    QQuickItem* picture = part(tile, "lockThumbnail");
    QQuickItem* lines = part(tile, "lockHatching");
    QQuickItem* mark = part(tile, "topLockPlace");
    QQuickItem* label = part(tile, "label");
    QQuickItem* edge = part(tile, "tileEdge");
    ASSERT_TRUE(picture && lines && mark && label && edge);
    const auto labelX = [&] { return label->mapToItem(tile, QPointF()).x(); };
    const auto edgeColour = [&] {
      return edge->property("border").value<QObject*>()->property("color").value<QColor>();
    };
    ASSERT_DOUBLE_EQ(picture->opacity(), 0.6) << "scene 4 is not open";
    const double openX = labelX(), room = mark->width() + 5;

    view.move(centreOf(tile));
    settle();
    QQuickItem* control = part(tile, "lockControl");
    ASSERT_TRUE(control && control->isVisible());
    const QPointer<QQuickItem> kept = tile;
    view.click(centreOf(control));
    ASSERT_TRUE(kept) << "the tile was made again, so its lock could not settle in";
    steps.step(0);
    int between = 0;
    double last = 0;
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE(i);
      steps.step(16);
      view.run();
      (void)view.window().grabWindow();
      const double p = lines->isVisible() ? lines->opacity() : 0;
      EXPECT_GE(p, last - 1e-9);
      last = p;
      EXPECT_NEAR(picture->opacity(), 0.6 - 0.32 * p, 1e-6);
      EXPECT_NEAR(picture->property("greyscale").toDouble(), p, 1e-6);
      EXPECT_NEAR(mark->isVisible() ? mark->opacity() : 0, p, 1e-6);
      EXPECT_NEAR(labelX() - openX, room * p, 0.01);
      between += p > 0.05 && p < 0.95;
    }
    EXPECT_DOUBLE_EQ(last, 1) << "the scene did not lock";
    EXPECT_GE(between, 3) << "the tile changed in a frame or two";

    // The pointer leaves: the locked edge stands at the next frame.
    const QColor highlighted = edgeColour();
    view.move(QPointF(5, 5));
    steps.step(16);
    view.run();
    const QColor next = edgeColour();
    settle();
    EXPECT_NE(edgeColour(), highlighted);
    EXPECT_EQ(next, edgeColour()) << "the highlight faded";
  }
  AppPreferences::remove("reduceMotion");
}

// Escape while the unlock question shows answers it as Cancel: the scene
// stays locked and the stage stays. A question the stage takes with it when
// it goes isn't asked again when the stage next opens.
TEST(FinishViews, EscapeAndTheStagesEndPutTheUnlockQuestionAway) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* tile = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (tile = item(view, "tile-scene-1")) && tile->isVisible(); }));
  const auto question = [&] {
    QQuickItem* alert = item(view, "unlockAlert");
    return alert && alert->isVisible();
  };
  // The tile's own Unlock asks.
  view.move(centreOf(tile));
  QQuickItem* control = nullptr;
  std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
    if (at->objectName() == QLatin1String("lockControl") && at->isVisible()) return at;
    for (auto* child : at->childItems())
      if (auto* found = find(child)) return found;
    return nullptr;
  };
  ASSERT_TRUE(view.runUntil([&] { return (control = find(tile)) != nullptr; }));
  // On its way to the control the pointer stays over the tile.
  view.move(centreOf(control));
  ASSERT_TRUE(control->isVisible()) << "the control went as the pointer reached it";
  view.click(centreOf(control));
  ASSERT_EQ(film->changes().unlockSceneID(), std::optional<std::string>("scene-1"));
  ASSERT_TRUE(view.runUntil(question));

  view.key(Qt::Key_Escape);
  EXPECT_EQ(film->changes().unlockSceneID(), std::nullopt);
  EXPECT_TRUE(film->changes().lockingScenes()) << "Escape ended the stage";
  EXPECT_TRUE(view.runUntil([&] { return !question(); }));
  ASSERT_TRUE(item(view, "lockStage"));
  for (const auto& scene : film->dailies().scenes) {
    if (scene.id == "scene-1") {
      EXPECT_TRUE(scene.locked) << "Escape unlocked it";
    }
  }

  // Asked again, then the stage goes with the question up.
  film->changes().setUnlockSceneID(std::string("scene-1"));
  ASSERT_TRUE(view.runUntil(question));
  film->changes().setLockingScenes(false);
  ASSERT_TRUE(view.runUntil([&] { return item(view, "lockStage") == nullptr; }));
  EXPECT_EQ(film->changes().unlockSceneID(), std::nullopt);
  film->changes().setLockingScenes(true);
  ASSERT_TRUE(view.runUntil([&] {
    QQuickItem* stage = item(view, "lockStage");
    return stage && stage->isVisible() && item(view, "tile-scene-1");
  }));
  view.run();
  EXPECT_FALSE(question()) << "the question came back with the stage";
}

// A sheet taken down takes no Return while it glides away: the Deliver
// sheet delivers nothing and the lock sheet locks nothing then, while the
// same key on the sheet in place does.
TEST(FinishViews, ASheetGlidingAwayTakesNoReturn) {
  registerApplicationViews();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<FilmModel>()> film;
    ActiveSheet sheet;
    Qt::KeyboardModifiers mods;
    std::function<bool(FilmModel&)> acted;
  };
  const Case cases[] = {
      {"deliverSheet", FinishFixtures::finishing, ActiveSheet::deliver, Qt::NoModifier,
       [](FilmModel& f) { return !f.delivery().items().empty(); }},
      {"lockPictureSheet", FinishFixtures::lockingScenes, ActiveSheet::lockPicture, Qt::NoModifier,
       [](FilmModel& f) { return f.directing().pictureLocked; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteppedAnimationTime steps;
    std::unique_ptr<FilmModel> film = c.film();
    film->state().setSheet(c.sheet);
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* layer = nullptr;
    ASSERT_TRUE(view.runUntil([&] { return (layer = item(view, "sheetLayer")) && item(view, c.name); }));
    for (int i = 0; i < 40 && layer->property("progress").toDouble() < 1; ++i) steps.step(16), view.run();
    ASSERT_EQ(layer->property("progress").toDouble(), 1);

    film->state().setSheet(std::nullopt);
    view.run();
    steps.step(0);
    steps.step(100);
    view.run();
    ASSERT_TRUE(item(view, c.name)) << "the sheet went at once";
    ASSERT_GT(layer->property("progress").toDouble(), 0);
    ASSERT_FALSE(c.acted(*film));
    QTest::keyClick(&view.window(), Qt::Key_Return, c.mods);
    view.run();
    EXPECT_FALSE(c.acted(*film)) << "the sheet on its way out took Return";
    for (int i = 0; i < 40 && item(view, c.name); ++i) steps.step(16), view.run();
    ASSERT_FALSE(item(view, c.name));

    // The same key on the sheet in place acts.
    film->state().setSheet(c.sheet);
    view.run();
    for (int i = 0; i < 40 && layer->property("progress").toDouble() < 1; ++i) steps.step(16), view.run();
    ASSERT_TRUE(item(view, c.name));
    QTest::keyClick(&view.window(), Qt::Key_Return, c.mods);
    view.run();
    EXPECT_TRUE(view.runUntil([&] { return c.acted(*film); })) << "Return did nothing on the sheet in place";
  }
}

// Every sheet whose Ctrl+Return acts stands it down while it glides away,
// and has it back when it is asked for again.
TEST(FinishViews, EverySheetsCtrlReturnStandsDownWhileItGlidesAway) {
  registerApplicationViews();
  const std::pair<const char*, ActiveSheet> sheets[] = {
      {"editorSetupSheet", ActiveSheet::editorSetup},
      {"briefSheet", ActiveSheet::brief},
      {"styleFromVideoSheet", ActiveSheet::styleFromVideo},
      {"learnTechniqueSheet", ActiveSheet::learnTechnique},
      {"lookSheet", ActiveSheet::look},
      {"turnoverSheet", ActiveSheet::turnover},
  };
  for (const auto& entry : sheets) {
    const char* name = entry.first;
    const ActiveSheet sheet = entry.second;
    SCOPED_TRACE(name);
    SteppedAnimationTime steps;
    std::unique_ptr<FilmModel> film = SampleFilm::make(Room::cut);
    film->state().setSheet(sheet);
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* layer = nullptr;
    ASSERT_TRUE(view.runUntil([&] { return (layer = item(view, "sheetLayer")) && item(view, name); }));
    for (int i = 0; i < 40 && layer->property("progress").toDouble() < 1; ++i) steps.step(16), view.run();
    // The sheet's own Ctrl+Return, as the window's shortcut map holds it.
    const auto ctrlReturn = [&] {
      QObject* shortcut = nullptr;
      for (QObject* o : item(view, name)->findChildren<QObject*>())
        if (QString::fromLatin1(o->metaObject()->className()).contains(QLatin1String("Shortcut")) &&
            o->property("sequences").toStringList().contains(QStringLiteral("Ctrl+Return")))
          shortcut = o;
      return shortcut;
    };
    ASSERT_TRUE(ctrlReturn()) << "no Ctrl+Return on the sheet";
    EXPECT_FALSE(item(view, name)->property("leaving").toBool());

    film->state().setSheet(std::nullopt);
    view.run();
    steps.step(0);
    steps.step(100);
    view.run();
    ASSERT_TRUE(item(view, name)) << "the sheet went at once";
    EXPECT_TRUE(item(view, name)->property("leaving").toBool());
    EXPECT_FALSE(ctrlReturn()->property("enabled").toBool()) << "Ctrl+Return is live on a sheet going away";
  }
}

// A scene's lock settles in: frame by frame its picture greys and dims, its
// lines and lock marks fade in, the label makes room for its mark and its
// edge darkens, all by one amount on the settle's curve (the reduced
// motion's under reduced motion), and unlocking takes it all back the
// same way.
TEST(FinishViews, ALockSettlesTheTilesGreyDimmingLinesAndMarksFrameByFrame) {
  registerApplicationViews();
  struct Case {
    const char* preference;
    const char* motion;
  };
  for (const Case& c : {Case{"off", "settle"}, Case{"on", "reduced"}}) {
    SCOPED_TRACE(std::string("reduce motion ") + c.preference);
    AppPreferences::set("reduceMotion", std::string(c.preference));
    const QVariantMap token = Gate::animation(QString::fromLatin1(c.motion));
    const int duration = token.value("duration").toInt();  // ms
    ASSERT_GT(duration, 100);
    SteppedAnimationTime steps;
    std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
    KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(view.runUntil([&] { return (tile = item(view, "tile-scene-4")) && tile->isVisible(); }));
    std::function<QQuickItem*(QQuickItem*, const QString&)> below = [&](QQuickItem* at,
                                                                        const QString& name) -> QQuickItem* {
      if (at->objectName() == name || QString::fromLatin1(at->metaObject()->className()) == name) return at;
      for (auto* child : at->childItems())
        if (auto* found = below(child, name)) return found;
      return nullptr;
    };
    QQuickItem* thumbnail = below(tile, QStringLiteral("korvessan::Thumbnail"));
    QQuickItem* hatching = below(tile, QStringLiteral("lockHatching"));
    QQuickItem* place = below(tile, QStringLiteral("topLockPlace"));
    QQuickItem* mark = below(tile, QStringLiteral("lockedMark"));
    QQuickItem* label = below(tile, QStringLiteral("label"));
    QQuickItem* lockMark = below(tile, QStringLiteral("lockMark"));
    QQuickItem* border = below(tile, QStringLiteral("tileEdge"));
    ASSERT_TRUE(thumbnail && hatching && place && mark && label && lockMark && border);
    const QPointer<QQuickItem> kept(tile);
    Gate gate;
    const QColor open = gate.property("line").toMap().value("subtle").value<QColor>();
    const QColor shut = gate.property("line").toMap().value("strong").value<QColor>();
    // Every piece read back to the one amount it shows, checked against the others.
    const auto amount = [&] {
      // The row lays out its label as the frame is drawn.
      (void)view.window().grabWindow();
      const double grey = thumbnail->property("greyscale").toDouble();
      EXPECT_NEAR(thumbnail->opacity(), 0.6 - 0.32 * grey, 1e-6);
      EXPECT_NEAR(hatching->opacity(), grey, 1e-6);
      EXPECT_NEAR(place->opacity(), grey, 1e-6);
      EXPECT_NEAR(lockMark->opacity(), grey, 1e-6);
      EXPECT_EQ(lockMark->isVisible(), grey > 0);
      EXPECT_NEAR(label->mapToItem(tile, QPointF()).x(), 9 + (mark->width() + 5) * grey, 1e-6);
      const QColor edge = QQmlProperty(border, QStringLiteral("border.color")).read().value<QColor>();
      EXPECT_NEAR(edge.alphaF(), open.alphaF() + (shut.alphaF() - open.alphaF()) * grey, 0.01);
      return grey;
    };
    EXPECT_EQ(amount(), 0);
    // The motion's curve: a cubic Bézier from (0, 0) to (1, 1), or a line.
    const QVariantList points = token.value("curve").toList();
    ASSERT_EQ(points.size(), 6);
    const bool linear = token.value("linear").toBool();
    const auto eased = [&](double progress) {
      if (linear) return progress;
      const auto bezier = [](double a, double b, double t) {
        return 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t;
      };
      double low = 0, high = 1;
      for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (bezier(points[0].toDouble(), points[2].toDouble(), mid) < progress ? low : high) = mid;
      }
      return bezier(points[1].toDouble(), points[3].toDouble(), (low + high) / 2);
    };
    for (const bool lock : {true, false}) {
      SCOPED_TRACE(lock ? "locking" : "unlocking");
      QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(tile);
      ASSERT_TRUE(spoken && spoken->actionInterface());
      spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      view.run();
      if (!lock) {
        // Unlocking asks first.
        ASSERT_EQ(film->changes().unlockSceneID(), std::optional<std::string>("scene-4"));
        view.key(Qt::Key_Return);
      }
      ASSERT_TRUE(kept) << "the tile was made anew, its lock shown at once";
      steps.step(0);
      double last = amount();
      EXPECT_EQ(last, lock ? 0 : 1) << "the change came at once";
      // Frame by frame: the amount moves at every one until the motion's
      // length has passed, on the motion's curve a frame either way.
      int moving = 0;
      for (int at = 16; at <= duration + 32; at += 16) {
        steps.step(16);
        view.run();
        SCOPED_TRACE(at);
        const double now = amount();
        const auto shown = [&](int ms) {
          const double p = eased(std::clamp(ms / double(duration), 0.0, 1.0));
          return lock ? p : 1 - p;
        };
        // Qt's Bézier is its own close approximation.
        EXPECT_GE(now, std::min(shown(at - 32), shown(at)) - 0.002);
        EXPECT_LE(now, std::max(shown(at - 32), shown(at)) + 0.002);
        if (now != last) ++moving;
        if (lock)
          EXPECT_GE(now, last);
        else
          EXPECT_LE(now, last);
        last = now;
      }
      EXPECT_GE(moving, duration / 16 - 1) << "it waited and then jumped";
      EXPECT_EQ(last, lock ? 1 : 0);
    }
  }
  AppPreferences::remove("reduceMotion");
}

// Both rows of a lock tile cast a soft black shadow a point down: the time,
// the scene's label and the lock marks each over a copy blurred by 1.5, none
// drawing a sharp shadow of its own.
TEST(FinishViews, TheLockTilesRowsCastASoftShadowOneDown) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* locked = nullptr;
  QQuickItem* open = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    locked = item(view, "tile-scene-1");
    open = item(view, "tile-scene-4");
    return locked && open && locked->isVisible();
  }));
  auto below = [](QQuickItem* tile, const char* name) {
    std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* at) -> QQuickItem* {
      if (at->objectName() == QLatin1String(name)) return at;
      for (auto* child : at->childItems())
        if (auto* found = search(child)) return found;
      return nullptr;
    };
    return search(tile);
  };
  struct Case {
    QQuickItem* tile;
    const char* caster;
    bool shown;
  };
  for (const Case& c : {Case{locked, "label", true}, Case{locked, "range", true}, Case{locked, "lockedMark", true},
                        Case{locked, "lockMark", true}, Case{open, "label", true}, Case{open, "range", true},
                        Case{open, "lockedMark", false}, Case{open, "lockMark", false}}) {
    SCOPED_TRACE(c.tile->objectName().toStdString() + " " + c.caster);
    QQuickItem* caster = below(c.tile, c.caster);
    QQuickItem* shadow = below(c.tile, ("shadow-" + std::string(c.caster)).c_str());
    ASSERT_TRUE(caster);
    ASSERT_TRUE(shadow) << "no soft shadow under it";
    EXPECT_EQ(caster->isVisible(), c.shown);
    EXPECT_EQ(shadow->isVisible(), c.shown);
    EXPECT_EQ(caster->property("style").toInt(), 0) << "it still draws a sharp shadow of its own";
    EXPECT_EQ(shadow->property("text").toString(), caster->property("text").toString());
    EXPECT_EQ(shadow->property("font").value<QFont>(), caster->property("font").value<QFont>());
    EXPECT_DOUBLE_EQ(shadow->property("blur").toDouble(), 1.5);
    EXPECT_EQ(shadow->property("color").value<QColor>().rgba(), QColor(Qt::black).rgba());
    EXPECT_DOUBLE_EQ(shadow->property("textWidth").toDouble(), caster->width());
    // Under the letters, a point lower, not across.
    const double margin = shadow->property("margin").toDouble();
    EXPECT_GT(margin, 0);
    const QPointF drawn = shadow->mapToItem(c.tile, QPointF(margin, margin));
    const QPointF letters =
        caster->mapToItem(c.tile, QPointF(0, (caster->height() - caster->property("contentHeight").toDouble()) / 2));
    EXPECT_DOUBLE_EQ(drawn.x(), letters.x());
    EXPECT_DOUBLE_EQ(drawn.y(), letters.y() + 1);
    // Under the text, not over it.
    ASSERT_EQ(shadow->parentItem(), caster->parentItem());
    const auto siblings = caster->parentItem()->childItems();
    EXPECT_LT(siblings.indexOf(shadow), siblings.indexOf(caster)) << "the shadow lies over the text";
  }
}

TEST(FinishViews, TheCreditsFieldTakesAClickAnywhereInIt) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan.Kit
Item {
    GateTextArea { objectName: "area"; x: 10; y: 10; width: 300; minHeight: 96; submits: false }
}
)qml"),
               QSize(400, 200));
  QQuickItem* area = item(view, "area");
  QQuickItem* editor = item(view, "editor");
  ASSERT_TRUE(area && editor);
  ASSERT_GE(area->height(), 96);
  ASSERT_FALSE(editor->hasActiveFocus());
  // Well below the one empty line, near the field's foot.
  view.click(area->mapToScene(QPointF(area->width() / 2, area->height() - 8)));
  EXPECT_TRUE(view.runUntil([&] { return editor->hasActiveFocus(); }, {}, 2000));
}

// The director's button opens the item's popover below it, where the
// room's other popovers hang from their buttons.
TEST(FinishViews, TheDirectorsButtonOpensItsPopoverBelowIt) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::finishing();
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  // The first row whose step is the director's.
  std::function<QQuickItem*(QQuickItem*)> shownButton = [&](QQuickItem* at) -> QQuickItem* {
    if (at->objectName() == QLatin1String("directorButton") && at->isVisible()) return at;
    for (auto* child : at->childItems())
      if (auto* found = shownButton(child)) return found;
    return nullptr;
  };
  QQuickItem* button = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (button = shownButton(view.root())) != nullptr; }));
  view.click(centreOf(button));
  QObject* popover = button->findChild<QObject*>(QStringLiteral("itemPopover"));
  ASSERT_TRUE(popover);
  QQuickItem* card = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    card = popover->property("contentItem").value<QQuickItem*>();
    return card && popover->property("opened").toBool();
  }));
  const double buttonBottom = button->mapToScene(QPointF(0, button->height())).y();
  EXPECT_GE(card->mapToScene(QPointF(0, 0)).y(), buttonBottom) << "the popover stands over its button";
}

// A sheet over an open item popover holds the keyboard, and the popover's
// keys stand back: Return doesn't answer the popover under the sheet, and
// Escape puts the sheet away and leaves the popover open.
TEST(FinishViews, TheItemPopoversKeysStandBackUnderASheet) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::finishing();
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  std::function<QQuickItem*(QQuickItem*)> shownButton = [&](QQuickItem* at) -> QQuickItem* {
    if (at->objectName() == QLatin1String("directorButton") && at->isVisible()) return at;
    for (auto* child : at->childItems())
      if (auto* found = shownButton(child)) return found;
    return nullptr;
  };
  QQuickItem* button = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (button = shownButton(view.root())) != nullptr; }));
  view.click(centreOf(button));
  QObject* popover = button->findChild<QObject*>(QStringLiteral("itemPopover"));
  ASSERT_TRUE(popover);
  ASSERT_TRUE(view.runUntil([&] { return popover->property("opened").toBool(); }));
  QObject* content = popover->findChild<QObject*>(QStringLiteral("finishItemPopover"));
  ASSERT_TRUE(content);
  // What Return on the popover does: its primary action, which closes it.
  const std::string itemID = content->property("item").toMap().value("id").toString().toStdString();
  const auto finishing = [&] {
    std::string all;
    for (const auto& f : film->directing().finishing.value_or(std::vector<FinishingItem>{}))
      all += f.id + ":" + f.state + ";";
    return all + film->directing().credits.value_or("");
  };
  const std::string before = finishing();

  film->state().setSheet(ActiveSheet::deliver);
  ASSERT_TRUE(
      view.runUntil([&] { return item(view, "sheet-deliver") && item(view, "sheet-deliver")->hasActiveFocus(); }));
  EXPECT_FALSE(content->property("holdsKeyboard").toBool());
  view.key(Qt::Key_Return);
  EXPECT_TRUE(popover->property("presented").toBool())
      << "Return answered the popover under the sheet (" << itemID << ")";
  EXPECT_EQ(finishing(), before);
  view.key(Qt::Key_Escape);
  EXPECT_FALSE(film->sheet()) << "Escape didn't put the sheet away";
  EXPECT_TRUE(popover->property("presented").toBool()) << "Escape closed the popover under the sheet";
  // The sheet gone, the keyboard is the popover's again.
  ASSERT_TRUE(view.runUntil([&] { return item(view, "deliverSheet") == nullptr; }));
  EXPECT_TRUE(view.runUntil([&] { return content->property("holdsKeyboard").toBool(); }));
  view.key(Qt::Key_Escape);
  EXPECT_FALSE(popover->property("presented").toBool()) << "Escape left the popover open";
}

// An item the editor added with a long title: the popover wraps it inside
// its 14-point inset, as it does the detail.
TEST(FinishViews, TheItemPopoverWrapsALongTitleInsideItsInset) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    FinishItemPopover {
        objectName: "popover"
        finish: QtObject {
            function primaryTitle(id) { return "Mark Done" }
            function credits() { return "" }
            function primary(id, text) { return true }
        }
        item: ({ id: "archive", title: "Archive the camera originals and the sound rolls to the second drive before the return",
                 detail: "The editor lists what to keep." })
    }
}
)qml"),
               QSize(400, 300), QStringLiteral("rooms/finish"));
  QQuickItem* popover = item(view, "popover");
  QQuickItem* title = item(view, "itemTitle");
  ASSERT_TRUE(popover && title);
  const QRectF at = title->mapRectToItem(popover, QRectF(0, 0, title->width(), title->height()));
  EXPECT_LE(at.left() + title->property("contentWidth").toDouble(), 320 - 14 + 0.01) << "the title runs past the inset";
  EXPECT_GT(title->property("lineCount").toInt(), 1);
}

// A check with a fix and no detail keeps 9 points under its fix, as under
// its mark and texts, and a line's texts take what its fix leaves.
TEST(FinishViews, ACheckLineKeepsNineUnderItsFix) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lock();
  EditorQuestion question;
  question.id = "question-open";
  question.kind = "question";
  question.text = "Which ending?";
  film->state().setQuestions({question});
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        width: 540
        active: root.film !== null
        sourceComponent: LockPictureSheet { film: root.film }
    }
}
)qml"),
               QSize(600, 800), QStringLiteral("rooms/finish"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* line = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (line = item(view, "check-questions")) != nullptr; }));
  QQuickItem* fix = line->findChild<QQuickItem*>(QStringLiteral("fix"));
  ASSERT_TRUE(fix && fix->isVisible());
  EXPECT_EQ(fix->property("text").toString().toStdString(), "Answer them");
  EXPECT_DOUBLE_EQ(fix->y(), 9);
  EXPECT_DOUBLE_EQ(line->height() - (fix->y() + fix->height()), 9);
  // The texts give way 28 before a fix (the line's 10 on both sides of the
  // spacer of at least 8), and 18 before the line's end without one.
  for (const char* name : {"check-questions", "check-notes"}) {
    SCOPED_TRACE(name);
    QQuickItem* one = item(view, name);
    ASSERT_TRUE(one);
    QQuickItem* detail = one->findChild<QQuickItem*>(QStringLiteral("checkDetail"));
    QQuickItem* button = one->findChild<QQuickItem*>(QStringLiteral("fix"));
    ASSERT_TRUE(detail && button);
    const double end = detail->mapToItem(one, QPointF(detail->width(), 0)).x();
    EXPECT_NEAR(end, button->isVisible() ? button->x() - 28 : one->width() - 18, 0.01);
  }
}

namespace {

QObject* accessibleOf(QQuickItem* item) {
  for (QObject* child : item->children())
    if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
  return nullptr;
}

}  // namespace

// The Deliver sheet's Also rows: each tick's centre 4 above its title's
// first baseline; the row that can't be chosen is still a toggle, off.
TEST(FinishViews, TheAlsoRowsTicksStandOnTheirTitlesBaseline) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::finishing();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        width: 640
        active: root.film !== null
        sourceComponent: DeliverSheet { film: root.film }
    }
}
)qml"),
               QSize(700, 900), QStringLiteral("rooms/finish"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* link = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (link = item(view, "linkTitle")) != nullptr; }));
  for (const auto& [markName, titleName] : {std::pair{"linkMark", "linkTitle"}, {"screeningMark", "screeningTitle"}}) {
    SCOPED_TRACE(markName);
    QQuickItem* mark = item(view, markName);
    QQuickItem* title = item(view, titleName);
    ASSERT_TRUE(mark && title);
    const double baseline = title->mapToScene(QPointF(0, title->baselineOffset())).y();
    const double centre = mark->mapToScene(QPointF(0, mark->height() / 2)).y();
    EXPECT_NEAR(centre, baseline - 4, 0.01);
  }
  QQuickItem* screening = item(view, "screeningLink");
  ASSERT_TRUE(screening);
  QObject* accessible = accessibleOf(screening);
  ASSERT_TRUE(accessible) << "the row is not told to assistive technology";
  EXPECT_EQ(accessible->property("role").toInt(), int(QAccessible::CheckBox));
  EXPECT_FALSE(accessible->property("checked").toBool());
  EXPECT_EQ(accessible->property("name").toString().toStdString(), "Update the screening link to the final cut");
}

}  // namespace korvessan::testing::finishviewtests

namespace korvessan::testing::finishviewtests {

// The Deliver sheet's foot line takes what the buttons leave, the footer's
// 8 on both sides of the flexible space between, and ends in an ellipsis
// there: in a sheet narrower than the line, it stops 16 before Cancel.
TEST(FinishViews, TheDeliverSheetsFootLineEndsSixteenBeforeItsButtons) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::finishing();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property real sheetWidth: 640
    Loader {
        width: root.sheetWidth
        active: root.film !== null
        sourceComponent: DeliverSheet { film: root.film }
    }
}
)qml"),
               QSize(700, 900), QStringLiteral("rooms/finish"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* line = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (line = item(view, "footLine")) != nullptr; }));
  QQuickItem* cancel = item(view, "cancel");
  ASSERT_TRUE(cancel);
  const double natural = line->implicitWidth();
  auto room = [&] { return cancel->mapToScene(QPointF(0, 0)).x() - 16 - line->mapToScene(QPointF(0, 0)).x(); };
  EXPECT_DOUBLE_EQ(line->width(), natural) << "the line fits the 640-point sheet whole";
  // Narrow enough that the line no longer fits beside the buttons.
  view.set("sheetWidth", 640 - (room() - natural) - 40);
  ASSERT_TRUE(view.runUntil([&] { return line->property("truncated").toBool(); }))
      << "the line runs on under the buttons";
  EXPECT_NEAR(line->width(), room(), 0.01);
}

}  // namespace korvessan::testing::finishviewtests

namespace korvessan::testing::finishviewtests {

// The checklist's footer: the locked note takes what Unlock picture leaves,
// the row's 10 on both sides of the flexible space of at least 8, and where
// it wraps the footer grows to hold it inside its 12 and 14.
TEST(FinishViews, TheChecklistsLockedNoteEndsTwentyEightBeforeUnlockAndStaysInTheFooter) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::finishing();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
import Korvessan.Finish
Item {
    id: root
    property var film: null
    property real panelWidth: 560
    FinishingPanel {
        width: root.panelWidth
        height: 800
        finish: FinishRoomView { film: root.film }
    }
}
)qml"),
               QSize(600, 820), QStringLiteral("rooms/finish"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* footer = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (footer = item(view, "finishingFooter")) != nullptr; }));
  QQuickItem* unlock = item(view, "unlockPicture");
  QQuickItem* note = nullptr;
  for (QQuickItem* child : footer->childItems())
    if (child->property("text").toString().startsWith(QStringLiteral("The edit is locked."))) note = child;
  ASSERT_TRUE(unlock && note);
  struct Case {
    double width;
    int lines;
  };
  for (const Case& c : {Case{560, 1}, Case{420, 2}}) {
    SCOPED_TRACE(c.width);
    view.set("panelWidth", c.width);
    ASSERT_TRUE(view.runUntil([&] { return note->property("lineCount").toInt() == c.lines; }))
        << note->property("lineCount").toInt() << " lines " << note->width();
    const QRectF at = note->mapRectToItem(footer, QRectF(0, 0, note->width(), note->height()));
    EXPECT_NEAR(at.right(), unlock->x() - 28, 0.01);
    EXPECT_NEAR(footer->height(), std::max(44.0, std::max(note->height(), unlock->height()) + 12 + 14), 0.01);
    EXPECT_GE(at.top(), 12 - 1 - 0.01) << "the note rises out of the footer";
    EXPECT_LE(at.bottom(), footer->height() - 14 + 1 + 0.01) << "the note runs under the footer";
  }
}

}  // namespace korvessan::testing::finishviewtests

namespace korvessan::testing::finishviewtests {

// A file row's name and state line take what Retry leaves, the row's 10 on
// both sides of the flexible space between; without Retry the row's 10 still
// stands before the space that ends the row, inside its 18.
TEST(FinishViews, TheDeliveryStripsFileLinesEndTwentyBeforeRetry) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"qml(
import QtQuick
import Korvessan
Item {
    DeliveryProgress {
        objectName: "strip"
        width: 560
        finish: QtObject {
            property bool running: false
            property string stripTitle: "1 of 2 delivered"
            property var stripRows: [
                { id: "master", name: "Night Shift – Master.mov", phase: "done", line: "Written", retry: false },
                { id: "web", name: "Night Shift – Web.mp4", phase: "failed", retry: true,
                  line: "The export stopped because the disk it was writing to is full: make room and retry." }
            ]
            function stop() {}
            function retry(id) {}
        }
    }
}
)qml"),
               QSize(600, 300), QStringLiteral("rooms/finish"));
  QQuickItem* strip = item(view, "strip");
  ASSERT_TRUE(strip);
  struct Case {
    const char* row;
    bool retry;
  };
  for (const Case& c : {Case{"stripRow-master", false}, Case{"stripRow-web", true}}) {
    SCOPED_TRACE(c.row);
    QQuickItem* row = item(view, c.row);
    ASSERT_TRUE(row);
    QQuickItem* lines = row->findChild<QQuickItem*>(QStringLiteral("lines"));
    QQuickItem* retry = row->findChild<QQuickItem*>(QStringLiteral("retry"));
    ASSERT_TRUE(lines && retry);
    EXPECT_EQ(retry->isVisible(), c.retry);
    const double end = lines->x() + lines->width();
    EXPECT_NEAR(end, c.retry ? retry->x() - 20 : row->width() - 18 - 10, 0.01);
  }
}

}  // namespace korvessan::testing::finishviewtests

namespace korvessan::testing::finishviewtests {

namespace {

// The delivered panel over a finish room's values: two files, one failed
// output, a long open-items notice.
constexpr const char* deliveredScene = R"qml(
import QtQuick
import Korvessan
Item {
    DeliveredPanel {
        objectName: "panel"
        width: 560
        height: 800
        finish: QtObject {
            property bool preview: true
            property string deliveredTitle: "1 of 2 delivered"
            property string deliveredMeta: "Cut 4 · 3:31 · 1 file"
            property var fileRows: [
                { index: 0, name: "Night Shift – Master, the long one with the director’s own grade and every reel.mov",
                  sub: "ProRes 422 · 3.7 GB", art: "day", thumbnail: "", url: "file:///tmp/m.mov",
                  path: "/tmp/m.mov", exists: true }
            ]
            property var failedRows: [
                { id: "web", name: "Night Shift – Web.mp4",
                  message: "The export stopped because the disk it was writing to is full." }
            ]
            property string openNotice: "Still open: color, sound mix, captions, titles and credits, music licenses, and the poster."
            property string footer: "Delivered files live in Videos › Night Shift › Delivery."
            function announceDelivered() {}
            function retry(id) {}
            function reveal(path) {}
            function open(path) {}
            function copyPath(path) {}
            function backToChecklist() {}
            function deliverAgain() {}
        }
    }
}
)qml";

QQuickItem* childWithText(QQuickItem* at, const QString& start) {
  if (at->property("text").toString().startsWith(start) && at->inherits("QQuickText")) return at;
  for (QQuickItem* child : at->childItems())
    if (QQuickItem* found = childWithText(child, start)) return found;
  return nullptr;
}

QRectF sceneRect(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

}  // namespace

// Each row's texts give way where its spacing stands on both sides of the
// flexible space after them: a file's name 32 before Show (12, at least 8,
// 12), a failed output's 24 before Retry, the notice's sentence 10 and the
// notice's padding before its edge.
TEST(FinishViews, TheDeliveredRowsTextsGiveWayAtTheirSpacingBothSidesOfTheSpace) {
  registerApplicationViews();
  KitView view(QString::fromUtf8(deliveredScene), QSize(600, 820), QStringLiteral("rooms/finish"));
  QQuickItem* panel = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (panel = item(view, "panel")) != nullptr; }));
  QQuickItem* fileRow = item(view, "fileRow-0");
  QQuickItem* failedRow = item(view, "failedRow-web");
  QQuickItem* notice = item(view, "openNotice");
  ASSERT_TRUE(fileRow && failedRow && notice);
  struct Case {
    const char* what;
    QQuickItem* text;
    double end;
  };
  QQuickItem* show = item(view, "show");
  // The failed row's own button, beside its texts.
  QQuickItem* retry = nullptr;
  for (QQuickItem* child : failedRow->childItems())
    if (child->property("text").toString() == QLatin1String("Retry")) retry = child;
  ASSERT_TRUE(show && retry);
  for (const Case& c :
       {Case{"file", item(view, "fileName"), sceneRect(show).left() - 32},
        Case{"failed", childWithText(failedRow, QStringLiteral("Night Shift – Web")), sceneRect(retry).left() - 24},
        Case{"notice", childWithText(notice, QStringLiteral("Still open")), sceneRect(notice).right() - 14 - 10}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.text);
    EXPECT_NEAR(sceneRect(c.text).right(), c.end, 0.01);
  }
}

}  // namespace korvessan::testing::finishviewtests

namespace korvessan::testing::finishviewtests {

// The unlock question names the scene as it is written: a title holding
// markup reads as its own characters, on one line, never as formatting.
TEST(FinishViews, TheUnlockQuestionNamesASceneTitledInMarkupAsWritten) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
  Dailies dailies = film->dailies();
  for (auto& scene : dailies.scenes)
    if (scene.id == "scene-1") scene.title = "<b>Kitchen</b><br>at night";
  film->state().setDailies(std::move(dailies));
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] { return item(view, "tile-scene-1") != nullptr; }));
  film->changes().setUnlockSceneID(std::string("scene-1"));
  QQuickItem* alert = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (alert = item(view, "unlockAlert")) && alert->isVisible(); }));
  QQuickItem* title = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
    if (at->inherits("QQuickText") && at->property("text").toString().startsWith(QStringLiteral("Unlock "))) title = at;
    for (auto* child : at->childItems()) find(child);
  };
  find(alert);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString().toStdString(), "Unlock 1 <b>Kitchen</b><br>at night?");
  EXPECT_EQ(title->property("lineCount").toInt(), 1) << "the markup's line break broke the line";
  EXPECT_EQ(title->property("textFormat").toInt(), 0) << "the title is read as markup";
}

}  // namespace korvessan::testing::finishviewtests

namespace korvessan::testing::finishviewtests {

// The unlock question holds the keyboard while it asks: Return answers it
// Unlock, and Space doesn't reach the room to play the film behind it.
TEST(FinishViews, ReturnAnswersTheUnlockQuestionUnlockAndNoKeyReachesTheRoom) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] { return item(view, "tile-scene-1") != nullptr; }));
  const auto question = [&] {
    QQuickItem* alert = item(view, "unlockAlert");
    return alert && alert->isVisible();
  };
  const auto locked = [&] {
    for (const auto& scene : film->dailies().scenes)
      if (scene.id == "scene-1") return scene.locked;
    ADD_FAILURE() << "no scene-1";
    return false;
  };
  ASSERT_TRUE(locked());
  film->changes().setUnlockSceneID(std::string("scene-1"));
  ASSERT_TRUE(view.runUntil(question));
  ASSERT_FALSE(film->playback().playing());
  view.key(Qt::Key_Space);
  EXPECT_FALSE(film->playback().playing()) << "Space played the film behind the question";
  EXPECT_TRUE(question());
  view.key(Qt::Key_Return);
  EXPECT_EQ(film->changes().unlockSceneID(), std::nullopt);
  EXPECT_FALSE(locked()) << "Return left the scene locked";
  EXPECT_TRUE(view.runUntil([&] { return !question(); }));
  EXPECT_TRUE(film->changes().lockingScenes());
  // The room has the keyboard again: Space plays.
  view.key(Qt::Key_Space);
  EXPECT_TRUE(view.runUntil([&] { return film->playback().playing(); })) << "the room didn't get the keyboard back";
}

}  // namespace korvessan::testing::finishviewtests

namespace korvessan::testing::finishviewtests {

// In a window too narrow for the lock stage's whole help line, the line ends
// in an ellipsis 20 before Done: the row's 10 on both sides of the flexible
// gap between them.
TEST(FinishViews, TheLockStagesHelpLineEndsTwentyBeforeDone) {
  registerApplicationViews();
  std::unique_ptr<FilmModel> film = FinishFixtures::lockingScenes();
  KitView view(QString::fromUtf8(filmWindowScene), QSize(1000, 800), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* help = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (help = item(view, "help")) && help->isVisible(); }));
  QQuickItem* done = item(view, "done");
  ASSERT_TRUE(done);
  ASSERT_TRUE(view.runUntil([&] { return help->property("truncated").toBool(); }))
      << "the window is wide enough for the whole line";
  const double end = help->mapToScene(QPointF(help->width(), 0)).x();
  EXPECT_NEAR(end, done->mapToScene(QPointF(0, 0)).x() - 20, 0.01);
}

}  // namespace korvessan::testing::finishviewtests
