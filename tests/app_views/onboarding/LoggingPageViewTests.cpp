// The logging page on screen over a preview film whose takes ffmpeg made:
// each row draws the take's picture as the dailies do, the arrows move the
// selection, Space and the row menu's "Preview" play the take over the page,
// and Escape and Space close it.

#include "app/AppTestSupport.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/KitClock.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/support/ChildProcesses.hpp"

#include <QAccessible>
#include <QFont>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

const char* loggingScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        anchors.fill: parent
        sourceComponent: OnboardingLoggingView { film: root.film }
    }
}
)";

// Two seconds at 24 fps, 64 × 36, with a tone.
void makeTake(const fs::path& out) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",        "error",    "-y",      "-f",       "lavfi", "-i",        "testsrc=s=64x36:r=24:d=2",
                   "-f",        "lavfi",    "-i",      "sine=d=2", "-c:v",  "libx264",   "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a",     "aac",   "-shortest", out.string()};
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

MediaAsset take(const std::string& id, const fs::path& file) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = file.string();
  a.duration = MediaTime::fromSeconds(2);
  a.video.push_back(VideoStream{});
  a.audio.push_back(AudioStream{});
  return a;
}

TEST(LoggingPageView, RowsDrawTheTakesPictureAndSpacePlaysTheSelectedTakeOverThePage) {
  registerApplicationViews();
  TestFolder folder;
  makeTake(folder / "a.mov");
  makeTake(folder / "b.mov");
  FilmModel film;  // a preview
  Project project;
  project.name = "Untitled film";
  project.assets = {take("a", folder / "a.mov"), take("b", folder / "b.mov")};
  film.state().setProject(project);
  KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("onboardingLogging"));

  for (const char* id : {"a", "b"}) {
    SCOPED_TRACE(id);
    const QString name = QStringLiteral("loggingThumb_") + id;
    ASSERT_TRUE(view.object(name));
    EXPECT_STREQ(view.object(name)->metaObject()->className(), "korvessan::DailiesTakeThumb");
    EXPECT_EQ(view.get(name, "shows").toString(), "art") << "a preview film paints its art";
    EXPECT_EQ(view.get(name, "art").toString().toStdString(), footageArtName(FilmDailies(film).dailiesArt(id)));
    EXPECT_EQ(view.get(name, "width").toDouble(), 72);
    EXPECT_EQ(view.get(name, "height").toDouble(), 40);
  }
  EXPECT_FALSE(view.get("takePreview", "visible").toBool());

  view.click(view.centre("loggingRow_a"));
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "a");
  view.key(Qt::Key_Down);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "b");
  view.key(Qt::Key_Down);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "b") << "the last row holds";
  view.key(Qt::Key_Up);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "a");

  view.key(Qt::Key_Space);
  EXPECT_TRUE(view.get("takePreview", "visible").toBool());
  EXPECT_EQ(view.get("takePreviewName", "text").toString(), "a.mov");
  EXPECT_EQ(view.get("takePreview", "path").toString().toStdString(), (folder / "a.mov").string());
  EXPECT_TRUE(view.get("takePreview", "playing").toBool());
  EXPECT_TRUE(view.runUntil([&] { return view.get("takePreviewSurface", "framesShown").toInt() > 0; }))
      << "the take's pictures reach the panel";
  view.key(Qt::Key_Up);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "a") << "the panel holds the keys";
  view.key(Qt::Key_Escape);
  EXPECT_FALSE(view.get("takePreview", "visible").toBool());
  EXPECT_EQ(view.get("takePreview", "path").toString(), "");

  view.key(Qt::Key_Down);
  EXPECT_EQ(view.get("onboardingLogging", "selection").toString(), "b") << "the page has its keys back";
  view.key(Qt::Key_Space);
  EXPECT_EQ(view.get("takePreviewName", "text").toString(), "b.mov");
  view.key(Qt::Key_Space);
  EXPECT_FALSE(view.get("takePreview", "visible").toBool()) << "Space closes it too";
}

// Each figure of the summary reads as one element: its value and its label
// together, never told apart.
TEST(LoggingPageView, EachFigureReadsAsOneElement) {
  registerApplicationViews();
  FilmModel film;  // a preview
  Project project;
  project.name = "Untitled film";
  project.assets = {take("a", "/nowhere/a.mov"), take("b", "/nowhere/b.mov")};
  film.state().setProject(project);
  KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("onboardingLogging"));
  const struct {
    const char* name;
    const char* spoken;
  } figures[] = {{"loggingFigure-0", "0 / 2 takes logged"},
                 {"loggingFigure-2", "0 transcribed"},
                 {"loggingFigure-3", "0 scenes found"},
                 {"loggingFigure-4", "0 need you"}};
  for (const auto& f : figures) {
    SCOPED_TRACE(f.name);
    auto* figure = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(f.name)));
    ASSERT_TRUE(figure);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(figure);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->role(), QAccessible::StaticText);
    EXPECT_EQ(spoken->childCount(), 0) << "its value and label are told apart";
    EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), f.spoken);
  }
}

// A counted stage line draws its two numbers alone in the monospaced face;
// the words and " of " between them are in the small one.
TEST(LoggingPageView, OnlyTheStagesCountsAreMonospaced) {
  registerApplicationViews();
  FilmModel film;  // a preview
  Project project;
  project.name = "Untitled film";
  project.assets = {take("a", "/nowhere/a.mov"), take("b", "/nowhere/b.mov")};
  film.state().setProject(project);
  film.imports().setCopyingFootage(FootageCopying{2, 5, 0});
  KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.runUntil([&] { return view.get("stageCount", "visible").toBool(); }));
  const auto font = [&](const char* name) { return view.get(name, "font").value<QFont>(); };
  EXPECT_EQ(view.get("stageLabel", "text").toString(), QStringLiteral("Copying into the film · "));
  EXPECT_EQ(view.get("stageCount", "text").toString(), QStringLiteral("3"));
  EXPECT_EQ(view.get("stageOf", "text").toString(), QStringLiteral(" of "));
  EXPECT_EQ(view.get("stageTotal", "text").toString(), QStringLiteral("5"));
  const QFont mono = Gate::uiFont(11.5, 400, true);
  for (const char* count : {"stageCount", "stageTotal"}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(font(count).family(), mono.family());
    EXPECT_DOUBLE_EQ(font(count).pointSizeF(), mono.pointSizeF());
  }
  EXPECT_EQ(font("stageOf").family(), font("stageLabel").family());
  EXPECT_NE(font("stageOf").family(), mono.family());
  EXPECT_DOUBLE_EQ(font("stageOf").pointSizeF(), font("stageLabel").pointSizeF());
}

// A logged row's menu, opened by a right click: the file's two entries, a
// divider, the marks, and "Assign to Scene", a submenu disabled while the
// film has no scenes to file the take under. It opens every time, at the
// pointer, as wide as its entries; near the window's edge it and its
// submenu open leftwards, inside the window.
TEST(LoggingPageView, ALoggedRowsMenuOpensAtThePointerWithItsDividerAndItsSceneSubmenu) {
  registerApplicationViews();
  TestFolder folder;
  makeTake(folder / "a.mov");
  struct Case {
    const char* name;
    std::vector<std::string> scenes;
    double across;  // where on the row, 0 to 1
  };
  const std::vector<Case> cases = {{"no scenes", {}, 0.3},
                                   {"scenes, in the row's middle", {"Harbour at dawn", "The crossing"}, 0.3},
                                   {"scenes, at the row's trailing end", {"Harbour at dawn", "The crossing"}, 0.97}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;  // a preview
    Project project;
    project.name = "Untitled film";
    project.assets = {take("a", folder / "a.mov")};
    film.state().setProject(project);
    Dailies dailies;
    int64_t number = 0;
    for (const auto& title : c.scenes) {
      DailiesScene made;
      made.id = "scene-" + std::to_string(++number);
      made.number = number;
      made.title = title;
      dailies.scenes.push_back(made);
    }
    film.state().setDailies(dailies);
    KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    auto* row = qobject_cast<QQuickItem*>(view.object("loggingRow_a"));
    ASSERT_TRUE(row);
    (void)view.window().grabWindow();
    // Every right click opens it, whatever the selection redraws.
    for (int click = 0; click < 3; ++click) {
      SCOPED_TRACE(click);
      const QPointF pointer = row->mapToScene(QPointF(row->width() * c.across, row->height() / 2)).toPoint();
      QTest::mouseClick(&view.window(), Qt::RightButton, {}, pointer.toPoint());
      ASSERT_TRUE(view.runUntil([&] { return shownMenu(view.window()) != nullptr; })) << "no menu opened";
      row = qobject_cast<QQuickItem*>(view.object("loggingRow_a"));
      ASSERT_TRUE(row);
      QQuickItem* menu = shownMenu(view.window());
      (void)view.window().grabWindow();
      const QStringList rows = menuRows(menu);
      ASSERT_EQ(rows.size(), 6) << rows.join(", ").toStdString();
      EXPECT_EQ(rows.mid(0, 4), (QStringList{"Show in Files", "Preview", "—", "Skip"}));
      EXPECT_TRUE(rows[4] == "Mark Not Usable" || rows[4] == "Mark Usable") << rows[4].toStdString();
      EXPECT_EQ(rows[5], c.scenes.empty() ? "Assign to Scene › (off)" : "Assign to Scene ›");
      EXPECT_LT(menu->width(), 260) << "as wide as its entries";
      const QRectF shown = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
      EXPECT_GE(shown.left(), 0);
      EXPECT_LE(shown.right(), 1400);
      if (shown.width() + pointer.x() <= 1400)
        EXPECT_EQ(shown.topLeft(), pointer) << "at the pointer";
      else
        EXPECT_EQ(shown.right(), pointer.x()) << "leftwards from the pointer";

      QQuickItem* assign = menuRow(menu, "Assign to Scene");
      ASSERT_TRUE(assign);
      view.move(assign->mapToScene(QPointF(assign->width() / 2, assign->height() / 2)));
      QQuickItem* sub = shownMenu(view.window(), true);
      EXPECT_EQ(sub != nullptr, !c.scenes.empty()) << "an empty submenu is disabled";
      if (sub) {
        (void)view.window().grabWindow();
        EXPECT_EQ(menuRows(sub), (QStringList{"1 Harbour at dawn", "2 The crossing"}));
        const QRectF entry = assign->mapRectToScene(QRectF(0, 0, assign->width(), assign->height()));
        const QRectF beside = sub->mapRectToScene(QRectF(0, 0, sub->width(), sub->height()));
        EXPECT_GE(beside.left(), 0);
        EXPECT_LE(beside.right(), 1400);
        EXPECT_TRUE(beside.left() >= entry.right() || beside.right() <= entry.left()) << "beside its entry";
        EXPECT_GE(beside.width(), 100) << "whole, not cut";
        keepGrab(view.window(), QString("logging-menu-") + (c.across > 0.5 ? "edge" : "middle"));
      }
      view.key(Qt::Key_Escape);
      view.key(Qt::Key_Escape);
      ASSERT_FALSE(shownMenu(view.window()));
    }
  }
}

// The bar's highlight keeps to the fill's capsule: with its brightest part at
// either end of the fill, the corners there still show the ground behind, as
// they do with the band far away, while the band lights the end's middle.
TEST(LoggingPageView, TheLoggingBarsHighlightKeepsToTheFillsRoundEnds) {
  registerApplicationViews();
  // Held still, so the band stands where each picture puts it.
  KitClock::pin(0);
  KitView view(R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    LoggingBar { objectName: "bar"; x: 20; y: 20; width: 300; height: 20; value: 1 }
}
)",
               QSize(340, 60), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  ASSERT_TRUE(view.get("bar", "moving").toBool()) << "the desktop asks for stillness";
  const auto redness = [](QRgb p) { return std::abs(qRed(p) - 255) + qGreen(p) + qBlue(p); };
  // The time at which the band's left edge stands at `start` along the 300-point fill.
  const auto at = [&](double start) {
    view.object("bar")->setProperty("now", (start + 120) / (300 + 120) * 2.4);
    view.run();
    // A copy of its own: the next grab may draw into the same pixels.
    const QImage picture = view.window().grabWindow().copy();
    keepGrab(view.window(), QString("logging-bar-%1").arg(start));
    return picture;
  };
  const QImage away = at(120);
  struct End {
    const char* name;
    double start;
    int cornerX, middleX;
  };
  for (const End& end : {End{"the leading end", -60, 20, 23}, End{"the trailing end", 240, 319, 316}}) {
    SCOPED_TRACE(end.name);
    const QImage lit = at(end.start);
    for (int y : {20, 39}) {
      SCOPED_TRACE(::testing::Message() << "corner row " << y);
      EXPECT_LT(redness(lit.pixel(end.cornerX, y)), 40) << "the band's square corner shows past the fill's curve";
    }
    EXPECT_GT(qGray(lit.pixel(end.middleX, 30)), qGray(away.pixel(end.middleX, 30)) + 10)
        << "the band does not light the fill's end";
  }
  KitClock::pin(std::nullopt);
}

// A take that needs the director keeps its status and button inside the
// Status column: a long text ends in an ellipsis, and the button stands 4
// points further off than the row's gap.
TEST(LoggingPageView, ALongStatusEndsInAnEllipsisBeforeItsButtonInsideTheColumn) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    LoggingTakeRow {
        objectName: "row"
        width: 900
        fileWidth: 200
        statusWidth: 180
        entry: ({ "id": "t1", "kind": "needsYou", "sound": true, "name": "A001.mov", "subtitle": "Logging",
                  "duration": "0:02", "scene": "—", "selected": false, "preview": true, "art": "dusk",
                  "status": "No audio. Separate sound file? It was recorded apart from the picture.",
                  "statusAccessible": "No audio" })
    }
}
)",
               QSize(960, 80), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  auto* status = qobject_cast<QQuickItem*>(view.object("loggingStatus_t1"));
  auto* button = qobject_cast<QQuickItem*>(view.object("loggingRemedy_t1"));
  ASSERT_TRUE(status && button);
  QQuickItem* cell = status->parentItem()->parentItem();
  const QRectF cellBox = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
  const QRectF textBox = status->mapRectToScene(QRectF(0, 0, status->width(), status->height()));
  const QRectF buttonBox = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
  EXPECT_TRUE(status->property("truncated").toBool()) << "the status runs on uncut";
  EXPECT_LE(buttonBox.right(), cellBox.right() + 0.5) << "the button spills past the Status column";
  EXPECT_NEAR(buttonBox.left() - textBox.right(), 12, 0.5) << "the button's gap";
}

// A working take's status counts in digits that keep their places: the
// kit's monospaced face, where a finished take's words are in the system's.
TEST(LoggingPageView, AWorkingStatusCountsInMonospacedDigits) {
  registerApplicationViews();
  struct Case {
    const char* kind;
    bool monospaced;
  };
  for (const Case& c : {Case{"working", true}, Case{"done", false}}) {
    SCOPED_TRACE(c.kind);
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    LoggingTakeRow {
        width: 900
        fileWidth: 200
        statusWidth: 180
        entry: ({ "id": "t1", "kind": "%1", "sound": true, "name": "A001.mov", "subtitle": "Logging",
                  "duration": "0:02", "scene": "—", "selected": false, "preview": true, "art": "dusk",
                  "status": "Transcribing 1:02 of 3:40", "statusAccessible": "Transcribing", "progress": -1 })
    }
}
)")
                     .arg(QLatin1String(c.kind)),
                 QSize(960, 80), "rooms/onboarding");
    auto* status = qobject_cast<QQuickItem*>(view.object("loggingStatus_t1"));
    ASSERT_TRUE(status);
    const QFont font = status->property("font").value<QFont>();
    EXPECT_EQ(font, Gate::uiFont(12.5, 400, c.monospaced));
  }
}

// A scene's long name in the aside ends in an ellipsis 12 short of its
// row's end: the row's gap stands before the closing space of at least 0.
TEST(LoggingPageView, ALongSceneNameInTheAsideEndsTwelveShortOfItsRowsEnd) {
  registerApplicationViews();
  FilmModel film;  // a preview
  Project project;
  project.name = "Untitled film";
  project.assets = {take("a", "/nowhere/a.mov")};
  film.state().setProject(project);
  Dailies dailies;
  DailiesScene kitchen;
  kitchen.id = "scene-1";
  kitchen.number = 1;
  kitchen.title = "The long argument in the kitchen at night, both of them at the sink and the radio on";
  dailies.scenes = {kitchen};
  film.state().setDailies(dailies);
  KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem *row = nullptr, *label = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    row = qobject_cast<QQuickItem*>(view.object("loggingScene_scene-1"));
    label = qobject_cast<QQuickItem*>(view.object("loggingSceneLabel"));
    return row && label && label->width() > 0;
  }));
  view.run();
  EXPECT_TRUE(label->property("truncated").toBool());
  EXPECT_NEAR(row->width() - label->mapToItem(row, QPointF(label->width(), 0)).x(), 12, 0.01);
}

// The aside speaks as the editor does in the dailies: its heading carries the
// editor's gem in upper case, and its two lines are the editor's say lines,
// in the primary colour and without the steel diamond; it scrolls in the
// kit's scroll view.
TEST(LoggingPageView, TheAsideHeadsWithTheEditorsLabelAndSpeaksInSayLines) {
  registerApplicationViews();
  FilmModel film;  // a preview
  Project project;
  project.name = "Untitled film";
  film.state().setProject(project);
  KitView view(loggingScene, QSize(1400, 700), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  ASSERT_TRUE(view.object("onboardingLogging"));

  ASSERT_TRUE(view.object("loggingEditorLabel"));
  EXPECT_EQ(view.get("editorLabelText", "text").toString(), "WHAT THE EDITOR IS FINDING");
  // The aside scrolls in the kit's scroll view, stopping at its ends.
  QObject* aside = view.object("loggingAsideScroll");
  ASSERT_TRUE(aside);
  EXPECT_TRUE(QString::fromUtf8(aside->metaObject()->className()).startsWith("KitScrollView"));
  EXPECT_EQ(aside->property("boundsBehavior").toInt(), 0) << "it overshoots its ends";
  // As do the takes' rows.
  ASSERT_TRUE(view.object("loggingRows"));
  EXPECT_EQ(view.get("loggingRows", "boundsBehavior").toInt(), 0) << "the rows overshoot their ends";
  const QColor primary = view.get("loggingTitle", "color").value<QColor>();
  const struct {
    const char* name;
    QString text;
  } lines[] = {
      {"loggingFinding", "Nothing placed yet. I'm reading the footage first."},
      {"loggingScriptLine", "No script found. I'll build one from the transcript for the Script room."},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.name);
    QObject* say = view.object(line.name);
    ASSERT_TRUE(say);
    EXPECT_TRUE(QString::fromUtf8(say->metaObject()->className()).startsWith("DailiesSayLine"))
        << say->metaObject()->className();
    EXPECT_EQ(say->property("steelDiamond"), QVariant(false));
    EXPECT_EQ(say->property("color").value<QColor>().rgba(), primary.rgba());
    EXPECT_EQ(say->property("text").toString(), line.text);
  }
}

}  // namespace
}  // namespace korvessan::testing
