// The take grids on screen: the sample film's scene and unsorted bin as the
// snapshots freeze them, read through the item tree; and a real film in a
// temporary folder driven by clicks and keys, with the store read back
// through the sqlite3 shell.

#include "app/AppTestSupport.hpp"
#include "app/kit/Gate.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/dailies/DailiesFixtures.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/DesktopAnimations.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/TurnoverStore.hpp"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace korvessan::testing::dailiestakegridviewtests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* roomScene = R"(
import QtQuick
import Korvessan
import Korvessan.Dailies
import Korvessan.Notes
import Korvessan.Index
Item {
    id: root
    property var film: null
    property var dailiesPreview: ({})
    Loader {
        anchors.fill: parent
        active: root.film !== null
        // What the shell lends the room in the application.
        sourceComponent: DailiesRoom {
            id: room
            view: root
            questions: QuestionsModel { film: room.film }
            findKey: DailiesFindKey { film: room.film }
            panels: DailiesPanels {}
        }
    }
}
)";

// The visible texts under an item, in tree order.
QStringList texts(QQuickItem* item) {
  QStringList out;
  if (!item || !item->isVisible()) return out;
  const QVariant text = item->property("text");
  if (text.isValid() && item->inherits("QQuickText") && !text.toString().isEmpty()) out << text.toString();
  for (auto* child : item->childItems()) out << texts(child);
  return out;
}

QQuickItem* item(KitView& view, const QString& name) {
  return qobject_cast<QQuickItem*>(view.object(name));
}

// Anywhere in the window, popups' overlay included.
QQuickItem* anywhere(KitView& view, const QString& name) {
  std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* at) -> QQuickItem* {
    if (at->objectName() == name) return at;
    for (auto* child : at->childItems())
      if (auto* found = search(child)) return found;
    return nullptr;
  };
  return search(view.window().contentItem());
}

class DailiesTakeGridView : public ::testing::Test {
protected:
  void SetUp() override {
    Shell::registerTypes();
    registerApplicationViews();
  }
};

TEST_F(DailiesTakeGridView, TheSampleScenesGridShowsItsSetupsStatusesAndTheFrozenTip) {
  auto film = DailiesFixtures::film();
  film->layers().setSelectedSceneID(std::string("scene-2"));
  DailiesPreview preview;
  preview.art = DailiesFixtures::art();
  preview.hoverTakeID = "take-2a-t3";
  KitView view(roomScene, QSize(1200, 900), QStringLiteral("rooms/dailies"));
  view.set("dailiesPreview", preview.toVariant());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] { return item(view, "dailiesSceneView"); }));
  const QStringList shown = texts(item(view, "dailiesSceneView"));
  for (const char* want : {"2 Mara, the problem", "7 takes · 3:30", "All 7", "Circled 1", "Suggested 2", "2A",
                           "Wide, window light", "4 takes", "Flubbed line at 0:31", "Not usable as a take",
                           "Soft at 0:06", "Circle T3", "C", "Click a take to watch it"}) {
    SCOPED_TRACE(want);
    EXPECT_TRUE(shown.contains(QString::fromUtf8(want))) << shown.join(" | ").toStdString();
  }
  // The frozen tip sits 113 right and 84 down from the hovered picture's corner.
  auto* card = item(view, "take-take-2a-t3");
  ASSERT_TRUE(card);
  QQuickItem* tip = nullptr;
  for (auto* found : card->findChildren<QQuickItem*>())
    if (found->objectName() == "circleTip" && found->isVisible()) tip = found;
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->position(), QPointF(113, 84));
}

// A take with no setup or number shows its file's name in the number's
// circle: cut with an ellipsis to the circle's frame, never past it.
TEST_F(DailiesTakeGridView, ATakeWithoutANumberKeepsItsFileNameInsideTheCircle) {
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    DailiesTakePicture {
        width: 276
        take: ({ "assetID": "a1", "code": "A012_C003_0814QX.mov", "circled": true, "art": "night", "preview": true })
    }
}
)",
               QSize(300, 200), QStringLiteral("rooms/dailies"));
  ASSERT_TRUE(view.root());
  auto* code = item(view, "takeCode");
  auto* circle = item(view, "numberCircle");
  ASSERT_TRUE(code && circle);
  EXPECT_TRUE(code->property("truncated").toBool()) << "the name is not cut";
  const QRectF drawn = code->mapRectToScene(QRectF(code->width() / 2 - code->property("contentWidth").toDouble() / 2, 0,
                                                   code->property("contentWidth").toDouble(), code->height()));
  const QRectF ring = circle->mapRectToScene(QRectF(0, 0, circle->width(), circle->height()));
  EXPECT_TRUE(ring.contains(drawn)) << "the name reaches " << drawn.right() << ", the circle ends at " << ring.right();
  EXPECT_TRUE(code->property("text").toString().startsWith("A012")) << "the text is not the take's label";
}

// The take's code casts a soft black shadow 1 down: blurred by 1.5, not a
// sharp copy of the letters under them.
TEST_F(DailiesTakeGridView, TheTakesCodeCastsASoftShadowOneDown) {
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    DailiesTakePicture { width: 276; take: ({ "assetID": "a1", "code": "3A-2", "art": "night", "preview": true }) }
}
)",
               QSize(300, 200), QStringLiteral("rooms/dailies"));
  ASSERT_TRUE(view.root());
  auto* code = item(view, "takeCode");
  auto* shadow = view.object(QStringLiteral("takeCodeShadow"));
  ASSERT_TRUE(code);
  ASSERT_TRUE(shadow) << "no soft shadow under the code";
  EXPECT_EQ(code->property("style").toInt(), 0) << "the code still draws a sharp shadow of its own";
  EXPECT_EQ(shadow->property("text").toString(), code->property("text").toString());
  EXPECT_DOUBLE_EQ(shadow->property("blur").toDouble(), 1.5);
  // It stands a point below the code's line, as wide as the code.
  auto* drawn = qobject_cast<QQuickItem*>(shadow);
  ASSERT_TRUE(drawn);
  const double margin = shadow->property("margin").toDouble();
  EXPECT_GT(margin, 0);
  EXPECT_DOUBLE_EQ(drawn->x() + margin, code->x());
  EXPECT_DOUBLE_EQ(drawn->y() + margin,
                   code->y() + (code->height() - code->property("contentHeight").toDouble()) / 2 + 1);
  EXPECT_DOUBLE_EQ(shadow->property("textWidth").toDouble(), code->width());
  EXPECT_EQ(shadow->property("color").value<QColor>().rgba(), QColor(Qt::black).rgba());
}

// While footage is copied in, the footer's bar takes the width its words
// leave, up to the footer's padding.
TEST_F(DailiesTakeGridView, TheCopyingBarTakesTheRestOfTheFootersWidth) {
  auto film = DailiesFixtures::film();
  film->imports().setCopyingFootage(FootageCopying{1, 5, 0.5});
  KitView view(roomScene, QSize(1200, 900), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* bar = nullptr;
  QQuickItem* footer = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    bar = item(view, "copyingBar");
    footer = item(view, "sidebarFooter");
    return bar && footer && bar->isVisible();
  }));
  const QRectF barBox = bar->mapRectToItem(footer, QRectF(0, 0, bar->width(), bar->height()));
  EXPECT_NEAR(barBox.right(), footer->width() - 14, 1) << "the bar stops short of the footer's padding";
  EXPECT_GT(barBox.width(), 80) << "the bar keeps a width of its own";
}

// The sidebar's footer reads as one element: its lines' words together, the
// copying line's own label among them.
TEST_F(DailiesTakeGridView, TheFooterReadsAsOneElement) {
  auto film = DailiesFixtures::film();
  film->imports().setCopyingFootage(FootageCopying{1, 5, 0.5});
  KitView view(roomScene, QSize(1200, 900), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* footer = nullptr;
  ASSERT_TRUE(
      view.runUntil([&] { return (footer = item(view, "sidebarFooter")) && item(view, "copyingBar")->isVisible(); }));
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(footer);
  ASSERT_TRUE(spoken);
  EXPECT_EQ(spoken->role(), QAccessible::StaticText);
  EXPECT_EQ(spoken->childCount(), 0) << "its lines are told apart";
  const QString takes = item(view, "footerTakes")->property("text").toString();
  const QString circled = item(view, "footerCircled")->property("text").toString();
  const QString suggested = item(view, "footerSuggested")->property("text").toString();
  EXPECT_EQ(spoken->text(QAccessible::Name),
            "Copying 2 of 5 into the film, 30 percent, " + takes + ", " + circled + ", " + suggested);
}

TEST_F(DailiesTakeGridView, TheSampleUnsortedBinCountsGuessesAndShowsTheDraggedTake) {
  auto film = DailiesFixtures::film();
  film->layers().setSelectedSceneID(std::string("dailies:unsorted"));
  DailiesPreview preview;
  preview.art = DailiesFixtures::art();
  preview.draggingTakeID = "unsorted-3";
  preview.dropSceneID = "scene-4";
  KitView view(roomScene, QSize(1200, 900), QStringLiteral("rooms/dailies"));
  view.set("dailiesPreview", preview.toVariant());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] { return item(view, "dailiesBinGrid"); }));
  const QStringList shown = texts(item(view, "dailiesBinGrid"));
  for (const char* want : {"Unsorted", "Accept 9 guesses", "Being dragged", "room tone · No guess"}) {
    SCOPED_TRACE(want);
    EXPECT_TRUE(shown.contains(QString::fromUtf8(want))) << shown.join(" | ").toStdString();
  }
}

// A bin's header and footers give way where their flexible spaces say: the
// subtitle 16 + 12 + 16 before the header's buttons, wrapping rather than
// running under them, and a set-aside take's scene 6 + 6 + 6 before
// "Usable again".
TEST_F(DailiesTakeGridView, TheBinsTextsGiveWayBeforeTheirButtons) {
  auto film = DailiesFixtures::film();
  {
    SCOPED_TRACE("unsorted, narrow");
    film->layers().setSelectedSceneID(std::string("dailies:unsorted"));
    KitView view(roomScene, QSize(760, 700), QStringLiteral("rooms/dailies"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem *subtitle = nullptr, *accept = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      subtitle = item(view, "binSubtitle");
      accept = item(view, "acceptGuesses");
      return subtitle && accept && subtitle->width() > 0;
    }));
    view.run();
    const double end = subtitle->mapToScene(QPointF(subtitle->width(), 0)).x();
    EXPECT_LE(end, accept->mapToScene(QPointF(0, 0)).x() - 44 + 0.01);
    EXPECT_GT(subtitle->property("lineCount").toInt(), 1) << "the subtitle is cut, not wrapped";
    // The header's two sides stand on one foot.
    EXPECT_NEAR(subtitle->mapToScene(QPointF(0, subtitle->height())).y(),
                accept->mapToScene(QPointF(0, accept->height())).y(), 0.01);
  }
  {
    SCOPED_TRACE("not usable");
    film->layers().setSelectedSceneID(std::string("dailies:unusable"));
    KitView view(roomScene, QSize(1200, 900), QStringLiteral("rooms/dailies"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    ASSERT_TRUE(view.runUntil([&] { return item(view, "usableAgain") && item(view, "takeScene")->width() > 0; }));
    view.run();
    int rows = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
      if (at->objectName() == QLatin1String("takeScene") && at->isVisible()) {
        QQuickItem* button = nullptr;
        for (auto* sibling : at->parentItem()->childItems())
          if (sibling->objectName() == QLatin1String("usableAgain")) button = sibling;
        ASSERT_TRUE(button);
        ++rows;
        EXPECT_NEAR(button->mapToScene(QPointF(0, 0)).x() - at->mapToScene(QPointF(at->width(), 0)).x(), 18, 0.01);
      }
      for (auto* child : at->childItems()) walk(child);
    };
    walk(view.root());
    EXPECT_GT(rows, 0);
  }
}

// Three 10-s takes in "Kitchen", a second scene "Hall".
class DailiesTakeGridLive : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  UndoManager undo;
  std::string kitchen, hall;
  void SetUp() override {
    DirectingFixture::SetUp();
    Shell::registerTypes();
    registerApplicationViews();
    store->update(store->revision(), "takes", "r", "Takes", [](Project& p) {
      for (const char* id : {"t1", "t2", "t3"}) {
        MediaAsset a;
        a.id = id;
        a.name = std::string(id) + ".mov";
        a.path = "/v/" + a.name;
        a.duration = sec(10);
        a.video = {VideoStream(1, 1920, 1080, 24)};
        p.assets.push_back(a);
      }
    });
    kitchen = store->dailies().addScene("Kitchen").id;
    hall = store->dailies().addScene("Hall").id;
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "log", [&](Dailies& d) {
      int n = 0;
      for (const char* id : {"t1", "t2", "t3"}) {
        TakeInfo t(kitchen, std::string("A"), "T" + std::to_string(++n));
        t.assetID = id;
        d.takes[id] = t;
      }
    });
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
    film->state().setRoom(Room::dailies);
    film->state().setSheet(std::nullopt);
    film->layers().setSelectedSceneID(kitchen);
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
  std::string stored(const std::string& id, const std::string& field) {
    return cli("SELECT json_extract(CAST(payload AS TEXT), '$.takes." + id + "." + field +
               "') FROM directing WHERE key = 'dailies';");
  }
};

TEST_F(DailiesTakeGridLive, ClicksKeysAndTheTakeMenuChangeTheStore) {
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  // The cards are rebuilt as the film reloads; the grid lays them out on its next frame.
  auto laidOut = [&] {
    return view.runUntil([&] {
      auto *first = item(view, "take-t1"), *second = item(view, "take-t2");
      return first && second && second->x() >= first->x() + first->width();
    });
  };
  ASSERT_TRUE(laidOut());

  // A plain click opens the take; back to the grid.
  view.click(view.centre("take-t1"));
  EXPECT_EQ(film->layers().openTakeID(), std::optional<std::string>("t1"));
  film->layers().setOpenTakeID(std::nullopt);
  ASSERT_TRUE(laidOut());

  // Ctrl-click picks in select mode; Shift-click runs the range; X sets them aside.
  view.click(view.centre("take-t1"), Qt::ControlModifier);
  view.click(view.centre("take-t2"), Qt::ShiftModifier);
  EXPECT_FALSE(film->layers().openTakeID());
  EXPECT_TRUE(texts(item(view, "selectionBar")).contains("2 takes"));
  {
    // "Circle" in the director's colour, the others in the primary text's;
    // every key cap monospaced in the disabled colour.
    Gate gate;
    const auto token = [&](const char* group, const char* name) {
      return gate.property(group).toMap().value(name).value<QColor>().rgba();
    };
    std::function<QQuickItem*(QQuickItem*, const QString&)> shown = [&](QQuickItem* in,
                                                                        const QString& text) -> QQuickItem* {
      if (in->inherits("QQuickText") && in->isVisible() && in->property("text").toString() == text) return in;
      for (auto* c : in->childItems())
        if (QQuickItem* found = shown(c, text)) return found;
      return nullptr;
    };
    const QString mono = Gate::uiFont(11, 500, true).family();
    const struct {
      const char* button;
      const char* label;
      const char* cap;
      QRgb colour;
    } buttons[] = {{"barCircle", "Circle", "C", token("voice", "director")},
                   {"barMiddle", "Move…", "M", token("text", "primary")},
                   {"barUsable", "Not Usable", "X", token("text", "primary")}};
    for (const auto& b : buttons) {
      SCOPED_TRACE(b.button);
      QQuickItem* button = item(view, b.button);
      ASSERT_TRUE(button);
      QQuickItem* label = shown(button, b.label);
      QQuickItem* cap = shown(button, b.cap);
      ASSERT_TRUE(label && cap) << texts(button).join(" | ").toStdString();
      EXPECT_EQ(label->property("color").value<QColor>().rgba(), b.colour);
      EXPECT_EQ(cap->property("color").value<QColor>().rgba(), token("text", "disabled"));
      EXPECT_EQ(cap->opacity(), 1);
      EXPECT_EQ(cap->property("font").value<QFont>().family(), mono);
      EXPECT_EQ(cap->property("font").value<QFont>().weight(), QFont::Normal);
      // The label and its cap 7 apart, the pair padded 10 inside the
      // button's own 11 on either side.
      const QRectF word = label->mapRectToItem(button, QRectF(0, 0, label->width(), label->height()));
      const QRectF key = cap->mapRectToItem(button, QRectF(0, 0, cap->width(), cap->height()));
      EXPECT_NEAR(key.left() - word.right(), 7, 0.01);
      EXPECT_NEAR(word.left(), 21, 0.51);
      EXPECT_NEAR(button->width() - key.right(), 21, 0.51);
    }
  }
  auto* grid = item(view, "dailiesSceneView")->property("grid").value<QObject*>();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->property("pickedShown").toStringList(), (QStringList{"t1", "t2"}));
  QTest::keyClick(&view.window(), Qt::Key_X);
  view.run();
  EXPECT_EQ(stored("t1", "unusable"), "1\n");
  EXPECT_EQ(stored("t2", "unusable"), "1\n");
  EXPECT_EQ(stored("t3", "unusable"), "0\n");
  EXPECT_EQ(undo.undoName(), "Mark Not Usable");
  // Escape leaves select mode; the arrows step on from the range's anchor, t1; C circles t3.
  QTest::keyClick(&view.window(), Qt::Key_Escape);
  QTest::keyClick(&view.window(), Qt::Key_Right);
  QTest::keyClick(&view.window(), Qt::Key_Right);
  view.run();
  EXPECT_EQ(grid->property("selection").toStringList(), QStringList{"t3"});
  QTest::keyClick(&view.window(), Qt::Key_C);
  view.run();
  EXPECT_EQ(stored("t3", "circled"), "1\n");

  // The take menu on a card: its dividers drawn, "Move to Scene" a submenu
  // beside its entry listing the scenes; Hall takes it.
  ASSERT_TRUE(laidOut());
  const QPointF pointer = view.centre("take-t3");
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, pointer.toPoint());
  view.run();
  QQuickItem* menu = shownMenu(view.window());
  ASSERT_TRUE(menu);
  (void)view.window().grabWindow();
  EXPECT_EQ(menuRows(menu), (QStringList{"Uncircle", "Play", "Move to Scene ›", "Not Usable", "—", "Show in Files"}));
  // At the pointer, as wide as its entries.
  EXPECT_EQ(menu->position(), QPointF(pointer.toPoint()));
  EXPECT_LT(menu->width(), 240);
  QQuickItem* move = menuRow(menu, "Move to Scene");
  ASSERT_TRUE(move);
  view.move(move->mapToScene(QPointF(move->width() / 2, move->height() / 2)));
  QQuickItem* scenes = shownMenu(view.window(), true);
  ASSERT_TRUE(scenes) << "no submenu beside Move to Scene";
  (void)view.window().grabWindow();
  EXPECT_EQ(menuRows(scenes), (QStringList{"1 Kitchen (off)", "2 Hall", "—", "Unsorted"}));
  keepGrab(view.window(), "take-menu-submenu");
  EXPECT_GE(scenes->x(), move->mapToScene(QPointF(move->width(), 0)).x());
  QQuickItem* second = menuRow(scenes, "2 Hall");
  ASSERT_TRUE(second);
  const QPointF at = second->mapToScene(QPointF(second->width() / 2, second->height() / 2));
  view.move(at);
  view.click(at);
  EXPECT_FALSE(shownMenu(view.window()));
  EXPECT_EQ(film->dailies().take("t3").sceneID, hall);
  EXPECT_EQ(stored("t3", "sceneID"), hall + "\n");
  EXPECT_EQ(undo.undoName(), "Move Take");
}

// The scene row's menu and the sort-and-display menu draw their dividers,
// their disabled entries and the toggles' marks.
TEST_F(DailiesTakeGridLive, TheSceneAndSortMenusDrawTheirDividersAndDisabledEntries) {
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  const QString row = QString::fromStdString("row-" + kitchen);
  ASSERT_TRUE(view.runUntil([&] { return item(view, row) && item(view, "sortButton") && item(view, "take-t1"); }));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, view.centre(row).toPoint());
  view.run();
  (void)view.window().grabWindow();
  EXPECT_EQ(menuRows(shownMenu(view.window())),
            (QStringList{"Open", "Rename…", "Lock Scene", "—", "Circle Suggestions in This Scene (off)", "—",
                         "Delete Scene…"}));
  view.key(Qt::Key_Escape);
  ASSERT_FALSE(shownMenu(view.window()));

  view.click(view.centre("sortButton"));
  (void)view.window().grabWindow();
  EXPECT_EQ(menuRows(shownMenu(view.window())),
            (QStringList{"Longest Takes First", "Hide Not Usable", "—", "Move Selected Takes… (off)"}));
  QQuickItem* longest = menuRow(shownMenu(view.window()), "Longest Takes First");
  ASSERT_TRUE(longest);
  view.click(longest->mapToScene(QPointF(longest->width() / 2, longest->height() / 2)));
  view.click(view.centre("sortButton"));
  (void)view.window().grabWindow();
  EXPECT_EQ(menuRows(shownMenu(view.window())),
            (QStringList{"✓ Longest Takes First", "Hide Not Usable", "—", "Move Selected Takes… (off)"}));
}

// A setup's long description ends in an ellipsis with the row's spacing, a
// spacer of at least 8 and the spacing again before its count.
TEST_F(DailiesTakeGridLive, ALongSetupDescriptionEndsTwentyEightPointsShortOfItsCount) {
  store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "describe", [&](Dailies& d) {
    for (auto& scene : d.scenes)
      if (scene.id == kitchen)
        scene.setups = {{"A",
                         "Wide on the kitchen table from the window, the kettle in the foreground and the whole "
                         "family coming in one after another for breakfast, then the dog, then the neighbour with the "
                         "parcel that came for them yesterday"}};
  });
  film->refresh(true);
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem *description = nullptr, *count = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    description = item(view, "setupDescription");
    count = item(view, "setupCount");
    return description && count && count->width() > 0 && description->property("truncated").toBool();
  }));
  view.run();
  const double end = description->mapToScene(QPointF(description->width(), 0)).x();
  EXPECT_NEAR(count->mapToScene(QPointF(0, 0)).x() - end, 10 + 8 + 10, 0.01);
}

// A long scene title ends in an ellipsis with the row's spacing, a spacer
// of at least 12 and the spacing again before the filter.
TEST_F(DailiesTakeGridLive, ALongSceneTitleEndsFortyFourPointsShortOfTheFilter) {
  store->dailies().renameScene(kitchen,
                               "The kitchen at breakfast on the morning the whole family came home for the "
                               "wedding, the dog and the neighbour with the parcel included");
  film->refresh(true);
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem *title = nullptr, *filter = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    title = item(view, "shownTitle");
    filter = item(view, "takeFilter");
    return title && filter && title->property("truncated").toBool();
  }));
  view.run();
  const double end = title->mapToScene(QPointF(title->width(), 0)).x();
  EXPECT_NEAR(filter->mapToScene(QPointF(0, 0)).x() - end, 44, 0.01);
}

TEST_F(DailiesTakeGridLive, SelectModeFadesThePickMarksInAndOutOnTheSnap) {
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QPointer<QQuickItem> mark;
  ASSERT_TRUE(view.runUntil([&] {
    auto* card = item(view, "take-t1");
    mark = card ? card->findChild<QQuickItem*>("pickMark") : nullptr;
    return mark && item(view, "selectButton");
  }));
  EXPECT_FALSE(mark->isVisible());
  // Each way the marks pass through the opacities between, and the picture
  // that carries them lives on.
  for (const bool selecting : {true, false}) {
    SCOPED_TRACE(selecting ? "Select" : "Done");
    view.click(view.centre("selectButton"));
    const double to = selecting ? 1 : 0;
    std::vector<double> between;
    ASSERT_TRUE(view.runUntil([&] { return mark && mark->opacity() == to; },
                              [&] {
                                if (mark && mark->opacity() > 0 && mark->opacity() < 1)
                                  between.push_back(mark->opacity());
                              }));
    ASSERT_FALSE(between.empty()) << "the pick marks changed in one frame";
    if (selecting) {
      EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
    } else {
      EXPECT_TRUE(std::is_sorted(between.rbegin(), between.rend()));
    }
    EXPECT_EQ(mark->isVisible(), selecting);
  }
}

TEST_F(DailiesTakeGridLive, HoverScrubsThePictureAndTheCircleTipWaitsSixTenthsOfASecond) {
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] {
    auto *first = item(view, "take-t1"), *second = item(view, "take-t2");
    return first && second && second->x() >= first->x() + first->width();
  }));
  auto* card = item(view, "take-t1");
  QQuickItem *picture = nullptr, *tip = nullptr, *thumb = nullptr;
  for (auto* found : card->findChildren<QQuickItem*>()) {
    if (found->objectName() == "takePicture" && found->inherits("QQuickItem") && !picture &&
        found->property("drawn").isValid())
      picture = found;
    if (found->objectName() == "circleTip") tip = found;
  }
  ASSERT_TRUE(picture && tip);
  for (auto* found : picture->findChildren<QQuickItem*>())
    if (found->metaObject()->className() == std::string("korvessan::DailiesTakeThumb")) thumb = found;
  ASSERT_TRUE(thumb);

  struct Case {
    double x;  // across the picture, 0 to 1
    double scrub;
  };
  {
    // The wait runs on the animation clock, stepped here a frame at a
    // time: moving over the picture doesn't start it again. Qt waits out a
    // lone timer on the system's clock, so something else moves meanwhile.
    SteppedAnimationTime time;
    QVariantAnimation ticking;
    ticking.setDuration(1000);
    ticking.setLoopCount(-1);
    ticking.start();
    for (const auto& c : {Case{0.25, 0.25}, Case{0.75, 0.75}, Case{0.999, 0.999}}) {
      SCOPED_TRACE(c.x);
      view.move(picture->mapToScene(QPointF(picture->width() * c.x, picture->height() / 2)));
      EXPECT_NEAR(thumb->property("scrub").toDouble(), c.scrub, 0.01);
      time.step(100);
      view.run();
    }
    // Every frame up to 0.6 s without it, then the tip.
    int waited = 300;
    for (; waited < 596 && !tip->isVisible(); waited += 4) {
      time.step(4);
      view.run();
    }
    EXPECT_EQ(waited, 596) << "the tip came before its 0.6 s";
    EXPECT_FALSE(tip->isVisible());
    time.step(8);
    view.run();
    EXPECT_TRUE(tip->isVisible()) << "no tip a frame after 0.6 s";
    EXPECT_EQ(tip->property("text").toString(), "Circle T1");
    EXPECT_EQ(tip->property("key").toString(), "C");
    // Leaving drops the scrub and the tip at once.
    view.move(QPointF(5, 5));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(thumb->property("scrub").isValid());
    // Coming back waits its 0.6 s afresh.
    view.move(picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2)));
    time.step(596);
    view.run();
    EXPECT_FALSE(tip->isVisible()) << "the tip kept the last hover's wait";
    time.step(8);
    view.run();
    EXPECT_TRUE(tip->isVisible());
    view.move(QPointF(5, 5));
  }

  // The take number's button circles the take, and the circle draws itself from nothing.
  auto* number = card->findChild<QQuickItem*>("numberButton");
  ASSERT_TRUE(number);
  view.click(number->mapToScene(QPointF(number->width() / 2, number->height() / 2)));
  EXPECT_EQ(stored("t1", "circled"), "1\n");
  EXPECT_EQ(undo.undoName(), "Circle Take");
  // The reload keeps the card, so its circle can draw itself where it is.
  EXPECT_EQ(item(view, "take-t1"), card);
  auto* ring = card->findChild<QQuickItem*>("numberCircle");
  ASSERT_TRUE(ring);
  // It draws on along its stroke: caught partway, the ring is trimmed to
  // the share drawn, its stroke cut short.
  bool partway = false;
  EXPECT_TRUE(view.runUntil([&] { return picture->property("drawn").toDouble() == 1; },
                            [&] {
                              const double drawn = picture->property("drawn").toDouble();
                              if (drawn <= 0 || drawn >= 1) return;
                              partway = true;
                              EXPECT_DOUBLE_EQ(ring->property("trim").toDouble(), drawn);
                            }));
  EXPECT_TRUE(partway) << "no frame caught the circle being drawn";
  EXPECT_EQ(ring->property("trim").toDouble(), 1);
  EXPECT_TRUE(ring->isVisible());
}

// The circle follows the desktop's reduced motion alone: the interface
// preference neither stops it drawing nor draws it where the desktop has
// asked for stillness.
// A drag carries the take's own picture: its thumbnail read from disk, not
// a painted placeholder.
TEST_F(DailiesTakeGridLive, ADragCarriesTheTakesOwnThumbnail) {
  const std::filesystem::path red = std::filesystem::path(folder()) / "t1-thumb.png";
  QImage thumbnail(320, 180, QImage::Format_RGB32);
  thumbnail.fill(QColor(220, 20, 30));
  ASSERT_TRUE(thumbnail.save(QString::fromStdString(red.string())));
  store->update(store->revision(), "thumb", "r", "Thumbnail", [&](Project& p) {
    for (auto& a : p.assets)
      if (a.id == "t1") a.thumbnailPath = red.string();
  });
  film->refresh(true);
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] { return item(view, "take-t1"); }));
  QQuickItem* drag = nullptr;
  for (auto* found : item(view, "take-t1")->findChildren<QQuickItem*>())
    if (found->objectName() == "dragThumb") drag = found;
  ASSERT_TRUE(drag) << "the drag image holds no take thumbnail";
  EXPECT_EQ(drag->property("assetID").toString(), "t1");
  EXPECT_FALSE(drag->property("preview").toBool());
  EXPECT_FALSE(drag->property("scrub").isValid());
  EXPECT_DOUBLE_EQ(drag->width(), 168);
  EXPECT_DOUBLE_EQ(drag->height(), 94.5);
  EXPECT_DOUBLE_EQ(drag->property("cornerRadius").toDouble(), 7);
  EXPECT_DOUBLE_EQ(drag->rotation(), -3);
  EXPECT_DOUBLE_EQ(drag->opacity(), 0.92);
  ASSERT_TRUE(view.runUntil([&] { return drag->property("shows").toString() == "thumbnail"; }))
      << drag->property("shows").toString().toStdString();
  // What the press grabs: the thumbnail's red in the middle.
  QSharedPointer<QQuickItemGrabResult> grab = drag->parentItem()->grabToImage(QSize(180, 110));
  ASSERT_TRUE(grab);
  bool ready = false;
  QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
  ASSERT_TRUE(view.runUntil([&] { return ready; }));
  const QColor middle = grab->image().pixelColor(90, 55);
  EXPECT_GT(middle.red(), 150) << middle.name().toStdString();
  EXPECT_LT(middle.green(), 80) << middle.name().toStdString();
}

// A card drags from its picture only: pressed on the caption and moved
// past the threshold it starts no drag (nor opens the take); from the
// picture a drag starts, carrying the take's payload. Qt's offscreen
// platform ends every drag at once, so what is dropped is the room's own
// business, tested with its drop.
TEST_F(DailiesTakeGridLive, OnlyTheCardsPictureStartsADrag) {
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] {
    auto *first = item(view, "take-t1"), *second = item(view, "take-t2");
    return first && second && second->x() >= first->x() + first->width();
  }));
  QQuickItem* card = item(view, "take-t1");
  QQuickItem *picture = nullptr, *caption = nullptr;
  for (auto* found : card->findChildren<QQuickItem*>()) {
    if (found->objectName() == "takePicture" && !picture) picture = found;
    if (found->objectName() == "takeCaption") caption = found;
  }
  QObject* drag = nullptr;
  for (auto* found : card->children())
    if (std::string(found->metaObject()->className()) == "QQuickDragAttached") drag = found;
  ASSERT_TRUE(picture && caption && drag);
  QSignalSpy started(drag, SIGNAL(activeChanged()));
  const QPointF onHall = view.centre(QString::fromStdString("row-" + hall));
  const auto gesture = [&](QQuickItem* on) {
    started.clear();
    const QPointF from = on->mapToScene(QPointF(on->width() / 2, on->height() / 2));
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, from.toPoint());
    for (int step = 1; step <= 6; ++step) QTest::mouseMove(&view.window(), (from + QPointF(5 * step, 0)).toPoint());
    // Let go over another scene, off the card: no click of the card's.
    QTest::mouseMove(&view.window(), onHall.toPoint());
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, onHall.toPoint());
    view.run();
    return !started.isEmpty();
  };

  EXPECT_FALSE(gesture(caption)) << "the caption started a drag";
  EXPECT_FALSE(film->layers().openTakeID());
  EXPECT_TRUE(gesture(picture)) << "the picture started no drag";
  EXPECT_EQ(QQmlProperty(card, QStringLiteral("Drag.mimeData"), qmlContext(card)).read().toMap().value("text/plain"),
            QVariant(QStringLiteral("t1")));
  EXPECT_EQ(film->dailies().take("t1").sceneID, kitchen);
  // The press's grab of the drag image lands before the window goes: Qt
  // keeps a grab that never rendered for good.
  EXPECT_TRUE(view.runUntil([&] {
    return !QQmlProperty(card, QStringLiteral("Drag.imageSource"), qmlContext(card)).read().toUrl().isEmpty();
  })) << "the drag image was never grabbed";
}

// A card's caption that is a file name too long for its line ends in an
// ellipsis, never broken before its last letters onto the second line.
TEST_F(DailiesTakeGridLive, ACardsLongFileNameEndsInAnEllipsis) {
  store->update(store->revision(), "name", "r", "Name", [&](Project& p) {
    for (auto& a : p.assets)
      if (a.id == "t1") a.name = "harbour_at_dawn_the_final_version_two_of_the_night.mov";
  });
  film->refresh(true);
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* caption = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    if (auto* card = item(view, "take-t1"))
      for (auto* found : card->findChildren<QQuickItem*>())
        if (found->objectName() == "takeCaption") caption = found;
    return caption && caption->property("text").toString().startsWith("harbour");
  }));
  const QString shown = caption->property("text").toString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(caption->property("lineCount").toInt(), 1);
  EXPECT_LE(caption->property("contentWidth").toDouble(), caption->width() + 0.5);
}

TEST_F(DailiesTakeGridLive, TheCircleDrawsItselfByTheDesktopsReducedMotionAlone) {
  struct Case {
    const char* take;
    const char* preference;  // the interface's "reduceMotion"
    bool desktopAnimates;
    bool draws;
  };
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] {
    auto *first = item(view, "take-t1"), *second = item(view, "take-t2");
    return first && second && second->x() >= first->x() + first->width();
  }));
  for (const Case& c : {Case{"t1", "on", true, true}, Case{"t2", "off", false, false}}) {
    SCOPED_TRACE(std::string(c.preference) + (c.desktopAnimates ? ", desktop animates" : ", desktop reduces"));
    AppPreferences::set("reduceMotion", std::string(c.preference));
    DesktopAnimations desktop(c.desktopAnimates);
    auto* card = item(view, QString("take-") + c.take);
    ASSERT_TRUE(card);
    QQuickItem *picture = nullptr, *ring = nullptr, *number = nullptr;
    for (auto* found : card->findChildren<QQuickItem*>()) {
      if (found->objectName() == "takePicture" && found->property("drawn").isValid() && !picture) picture = found;
      if (found->objectName() == "numberCircle") ring = found;
      if (found->objectName() == "numberButton") number = found;
    }
    ASSERT_TRUE(picture && ring && number);
    view.click(number->mapToScene(QPointF(number->width() / 2, number->height() / 2)));
    EXPECT_EQ(stored(c.take, "circled"), "1\n");
    // Frame by frame until the ring stands whole: partway or never short.
    bool partway = false;
    EXPECT_TRUE(view.runUntil(
        [&] { return ring->isVisible() && ring->opacity() == 1 && picture->property("drawn").toDouble() == 1; },
        [&] {
          const double drawn = picture->property("drawn").toDouble();
          if (picture->property("circled").toBool() && drawn < 1) partway = true;
        }));
    EXPECT_EQ(partway, c.draws);
    EXPECT_EQ(ring->property("trim").toDouble(), 1);
  }
  AppPreferences::remove("reduceMotion");
}

// Each scene's grid is its own: opening another starts it at the top with
// its filter and selection at their start, however the last was left.
TEST_F(DailiesTakeGridLive, AnotherSceneStartsAFreshGridAtTheTop) {
  store->update(store->revision(), "more", "r", "More takes", [](Project& p) {
    for (int i = 0; i < 30; ++i) {
      MediaAsset a;
      a.id = "h" + std::to_string(i);
      a.name = a.id + ".mov";
      a.path = "/v/" + a.name;
      a.duration = sec(10);
      a.video = {VideoStream(1, 1920, 1080, 24)};
      p.assets.push_back(a);
    }
  });
  store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "log", [&](Dailies& d) {
    for (int i = 0; i < 30; ++i) {
      TakeInfo t(hall, std::string(i % 2 ? "A" : "B"), "T" + std::to_string(i + 1));
      t.assetID = "h" + std::to_string(i);
      d.takes[t.assetID] = t;
    }
  });
  film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  film->setUndoManager(&undo);
  film->state().setRoom(Room::dailies);
  film->state().setSheet(std::nullopt);
  film->layers().setSelectedSceneID(hall);
  KitView view(roomScene, QSize(1200, 600), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto gridOf = [&](const std::string& scene) -> QQuickItem* {
    QQuickItem* shown = item(view, "dailiesSceneView");
    if (!shown) return nullptr;
    auto* model = shown->property("grid").value<QObject*>();
    return model && model->property("sceneID").toString().toStdString() == scene ? shown : nullptr;
  };
  auto flick = [&](QQuickItem* grid) {
    for (auto* child : grid->findChildren<QQuickItem*>())
      if (child->objectName() == "takesGrid") return child;
    return static_cast<QQuickItem*>(nullptr);
  };
  ASSERT_TRUE(view.runUntil([&] {
    QQuickItem* grid = gridOf(hall);
    return grid && flick(grid) && flick(grid)->property("contentHeight").toDouble() > 700;
  }));
  QPointer<QQuickItem> hallGrid = gridOf(hall);
  hallGrid->property("grid").value<QObject*>()->setProperty("longestFirst", true);
  view.run();
  flick(hallGrid)->setProperty("contentY", 100);
  view.run();
  ASSERT_EQ(flick(hallGrid)->property("contentY").toDouble(), 100);

  for (const std::string& scene : {kitchen, hall}) {
    SCOPED_TRACE(scene);
    film->layers().setSelectedSceneID(scene);
    ASSERT_TRUE(view.runUntil([&] { return gridOf(scene) != nullptr; }));
    QQuickItem* grid = gridOf(scene);
    EXPECT_EQ(flick(grid)->property("contentY").toDouble(), 0);
    EXPECT_FALSE(grid->property("grid").value<QObject*>()->property("longestFirst").toBool());
  }
  view.run();
  EXPECT_TRUE(hallGrid.isNull()) << "the first scene's grid was kept";
}

// The editor's assembly questions over the room, read frame by frame on a
// stepped clock as one comes and one is answered: the cards stand one under
// the other, none drawn over the next, the block is as tall as its cards at
// every frame, and the room under it follows, never all the way in one frame.
TEST_F(DailiesTakeGridLive, EveryFrameOfAnAssemblyQuestionComingAndGoingMovesTheRoomUnderIt) {
  SteppedAnimationTime time;
  const Turnover assembly =
      store->turnovers().turnOver({}, "assembly", Latitude::faithful, false, std::nullopt, std::nullopt);
  const auto ask = [&](const std::string& id, double at) {
    EditorQuestion q;
    q.id = id;
    q.turnoverID = assembly.id;
    // A notice the room draws itself: the question card is the shell's.
    q.kind = "cant";
    q.text = "I can't open on the kitchen: no take of it holds the whole line.";
    q.choices = {QuestionChoice("x", "The kitchen", std::nullopt, std::nullopt, false),
                 QuestionChoice("y", "The hall", std::nullopt, std::nullopt, false)};
    q.createdAt = at;
    store->turnovers().ask(q);
    film->refresh(true);
  };
  ask("q-1", 10);
  KitView view(roomScene, QSize(1200, 900), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  const auto places = [&] {
    std::vector<QQuickItem*> out;
    if (auto* list = item(view, "assemblyQuestionCards"))
      for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (child->objectName() == QLatin1String("assemblyQuestionPlace") && child->isVisible() && child->height() > 0)
          out.push_back(child);
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return out;
  };
  ASSERT_TRUE(view.runUntil([&] { return places().size() == 1 && places().front()->height() > 50; }));
  for (int frame = 0; frame < 40; ++frame) {
    time.step(16);
    view.run();
  }
  QQuickItem* block = item(view, "assemblyQuestions");
  QQuickItem* main = item(view, "dailiesMain");
  ASSERT_TRUE(block && main);
  const double card = places().front()->height();
  const double one = block->height();

  double last = one;
  const auto checkFrame = [&](int frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const auto shown = places();
    for (size_t i = 1; i < shown.size(); ++i)
      EXPECT_GE(shown[i]->y(), shown[i - 1]->y() + shown[i - 1]->height() - 0.51) << "a card is drawn over the next";
    if (!shown.empty()) {
      EXPECT_NEAR(block->height(), 20 + shown.back()->y() + shown.back()->height() + 4, 10.51)
          << "the block stands off its cards";
    }
    EXPECT_NEAR(main->mapToScene(QPointF(0, 0)).y(), block->mapToScene(QPointF(0, block->height())).y(), 0.51);
    EXPECT_LE(std::fabs(block->height() - last), card / 3 + 0.5) << "the room under the block jumped";
    last = block->height();
  };

  ask("q-2", 20);
  int frame = 0;
  for (; frame < 120 && !(places().size() == 2 && frame > 30); ++frame) {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
    checkFrame(frame);
  }
  ASSERT_EQ(places().size(), 2u) << "the second question never came";
  EXPECT_GT(block->height(), one + card / 2);

  store->turnovers().answerQuestion("q-1", std::string("x"), std::nullopt);
  film->refresh(true);
  for (frame = 0; frame < 120 && !(places().size() == 1 && std::fabs(block->height() - one) < 0.5); ++frame) {
    time.step(16);
    view.run();
    (void)view.window().grabWindow();
    checkFrame(frame);
  }
  EXPECT_EQ(places().size(), 1u) << "the answered question never went";
  EXPECT_NEAR(block->height(), one, 0.5);
}

// Under a take set aside, its scene's label gives way before the space of at
// least 6 before "Usable again", the row's 6 on either side of that space.
TEST_F(DailiesTakeGridLive, ASetAsideTakesSceneGivesWayEighteenBeforeUsableAgain) {
  store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "aside",
                                  [](Dailies& d) { d.takes["t1"].unusable = true; });
  film->refresh(true);
  film->layers().setSelectedSceneID(std::string("dailies:unusable"));
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem *scene = nullptr, *button = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    scene = item(view, "takeScene");
    button = item(view, "usableAgain");
    return scene && button && button->width() > 0;
  }));
  view.run();
  const double end = scene->mapToScene(QPointF(scene->width(), 0)).x();
  EXPECT_NEAR(button->mapToScene(QPointF(0, 0)).x() - end, 6 + 6 + 6, 0.01);
}

TEST_F(DailiesTakeGridLive, MOpensTheMovePickerWhoseRowMovesThePickedTakes) {
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] {
    auto *first = item(view, "take-t1"), *second = item(view, "take-t2");
    return first && second && second->x() >= first->x() + first->width();
  }));
  view.click(view.centre("take-t2"), Qt::ControlModifier);
  view.click(view.centre("take-t3"), Qt::ControlModifier);
  QTest::keyClick(&view.window(), Qt::Key_M);
  view.run();
  QQuickItem* row = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    row = anywhere(view, QString::fromStdString("moveRow-" + hall));
    return row && row->isVisible() && row->width() > 0;
  }));
  EXPECT_TRUE(texts(anywhere(view, "movePicker")).contains("Move 2 takes to"));
  view.click(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)));
  EXPECT_EQ(stored("t2", "sceneID"), hall + "\n");
  EXPECT_EQ(stored("t3", "sceneID"), hall + "\n");
  EXPECT_EQ(stored("t1", "sceneID"), kitchen + "\n");
  EXPECT_EQ(undo.undoName(), "Move Takes");
  auto* grid = item(view, "dailiesSceneView")->property("grid").value<QObject*>();
  EXPECT_FALSE(grid->property("showMove").toBool());
}

TEST_F(DailiesTakeGridLive, ASearchResultCardOpensTheTakeMenuAndItsPlayOpensTheTakeAtTheHit) {
  film->index().setSearching(true);
  FootageSearch::Hit hit;
  hit.shotID = "shot-t2";
  hit.assetID = "t2";
  hit.text = "She laughs";
  hit.matched = {"laughs"};
  hit.start = 4;
  hit.end = 6;
  film->index().setResults({hit}, "laughs");
  KitView view(roomScene, QSize(1200, 800), QStringLiteral("rooms/dailies"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  ASSERT_TRUE(view.runUntil([&] {
    auto* card = item(view, "searchResult-shot-t2");
    return card && card->width() > 20;
  }));
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, view.centre("searchResult-shot-t2").toPoint());
  view.run();
  auto pick = [&](const QString& title) {
    QQuickItem* entry = menuRow(shownMenu(view.window()), title);
    ASSERT_TRUE(entry) << title.toStdString();
    view.click(entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)));
  };
  (void)view.window().grabWindow();
  EXPECT_EQ(menuRows(shownMenu(view.window())),
            (QStringList{"Circle", "Play", "Move to Scene ›", "Not Usable", "—", "Show in Files"}));
  // At the pointer, as wide as its entries.
  const QPointF pointer = view.centre("searchResult-shot-t2");
  EXPECT_NEAR(shownMenu(view.window())->x(), pointer.x(), 1.0);
  EXPECT_NEAR(shownMenu(view.window())->y(), pointer.y(), 1.0);
  EXPECT_LT(shownMenu(view.window())->width(), item(view, "searchResult-shot-t2")->width());
  pick("Circle");
  EXPECT_EQ(stored("t2", "circled"), "1\n");
  QTest::mouseClick(&view.window(), Qt::RightButton, {}, view.centre("searchResult-shot-t2").toPoint());
  view.run();
  (void)view.window().grabWindow();
  pick("Play");
  EXPECT_EQ(film->layers().openTakeID(), std::optional<std::string>("t2"));
  // The viewer that opens starts the take at the hit and takes the hit up;
  // opening the take's file may take a loaded machine a while.
  QObject* take = nullptr;
  ASSERT_TRUE(view.runUntil(
      [&] {
        auto* viewer = item(view, "dailiesTakeViewer");
        take = viewer ? viewer->property("take").value<QObject*>() : nullptr;
        return take && take->property("position").toDouble() == 4;
      },
      {}, 60000));
  // The take's file is missing here: the playhead stays at the hit while the
  // player ticks on without a picture.
  QTest::qWait(300);
  EXPECT_EQ(take->property("position").toDouble(), 4);
  EXPECT_FALSE(film->index().openAt());
}

// The move picker for one take whose guessed scene has a long name: the name
// ends in an ellipsis 24 short of the editor's guess (the row's spacing on
// both sides of a spacer of at least 8), inside the row's padding.
TEST(DailiesMovePickerView, ALongSceneNameEndsTwentyFourShortOfTheGuessAndTheHairlineStandsAmongTheRows) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    DailiesMovePicker {
        grid: QtObject {
            readonly property string moveTitle: "Move take to"
            readonly property var moveRows: [
                { "id": "scene-3", "title": "Scene 3 \u2014 the long kitchen argument at night, both of them at the sink", "guess": true },
                { "id": "scene-4", "title": "Scene 4 \u2014 the hallway after the argument, the door left open behind her", "guess": false },
                { "id": "", "title": "Unsorted", "guess": false }
            ]
            function moveTo(id) {}
        }
    }
}
)",
               QSize(300, 200), QStringLiteral("rooms/dailies"));
  ASSERT_TRUE(view.root());
  view.run();
  auto titleOf = [&](const char* row) -> QQuickItem* {
    auto* r = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(row)));
    if (!r) return nullptr;
    for (QQuickItem* child : r->childItems())
      if (child->objectName() == "moveRowTitle") return child;
    return nullptr;
  };
  QQuickItem* guessed = titleOf("moveRow-scene-3");
  QQuickItem* plain = titleOf("moveRow-scene-4");
  auto* mark = qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorsGuess")));
  ASSERT_TRUE(guessed && plain && mark);
  QQuickItem* row = guessed->parentItem();
  EXPECT_TRUE(guessed->property("truncated").toBool());
  const double markStart = mark->parentItem()->mapToItem(row, QPointF(0, 0)).x();
  EXPECT_NEAR(markStart - (guessed->x() + guessed->width()), 24, 0.01);
  EXPECT_TRUE(plain->property("truncated").toBool());
  EXPECT_LE(plain->x() + plain->width(), row->width() - 10);

  // The rows stand 1 apart, the hairline with 4 above and below it among
  // them: 11 from the last scene to "Unsorted".
  auto* above = qobject_cast<QQuickItem*>(view.object(QStringLiteral("moveRow-scene-4")));
  auto* unsorted = qobject_cast<QQuickItem*>(view.object(QStringLiteral("moveRow-unsorted")));
  ASSERT_TRUE(above && unsorted);
  const QQuickItem* picker = qobject_cast<QQuickItem*>(view.object(QStringLiteral("movePicker")));
  const double aboveEnd = above->mapToItem(picker, QPointF(0, above->height())).y();
  const double scene3 = row->mapToItem(picker, QPointF(0, row->height())).y();
  EXPECT_DOUBLE_EQ(above->mapToItem(picker, QPointF(0, 0)).y() - scene3, 1);
  EXPECT_DOUBLE_EQ(unsorted->mapToItem(picker, QPointF(0, 0)).y() - aboveEnd, 11);
}

}  // namespace

}  // namespace korvessan::testing::dailiestakegridviewtests
