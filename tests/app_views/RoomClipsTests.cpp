// The rooms' rounded containers cut what they hold to their curve, read from
// the window's pixels: at each corner the ground behind shows, one radius
// in the content does, and a click inside still reaches what it holds.
#include "app/fixtures/SampleFilm.hpp"
#include "app/rooms/films/FilmsTypes.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan::testing {
namespace {

// QML scenes are loaded into a window by KitView, an item is looked up by its objectName, and the
// window is grabbed as an image whose pixels are read at places worked out from that item's scene
// rectangle. The table of cases and the command menu send their grabs through
// expectGroundAtCorners, which rests on distance; the conflict order's test makes the same
// comparison itself for two corners. The hatching test counts inked pixels instead, once square
// and once rounded. An item must exist and have its size before the grab, which is why runUntil
// comes before the pictures of rooms.
double distance(QRgb a, QColor b) {
  // Alpha is left out, so the result runs from 0 to 765. Pure red against 51, 51, 51 gives 204 +
  // 51 + 51 = 306.
  return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// Searches depth first, the item itself before its children, and returns the first visible match
// or null. A hidden item of that name does not end the search. The start item must not be null.
QQuickItem* findNamed(QQuickItem* from, const QString& name) {
  if (from->objectName() == name && from->isVisible()) return from;
  for (auto* child : from->childItems())
    if (auto* found = findNamed(child, name)) return found;
  return nullptr;
}

// Each scene stands on a red ground; a container on a card has the card's.
struct Case {
  const char* name;
  const char* folder;
  const char* qml;
  // The objectName that findNamed looks for, so it has to match the one set inside the component
  // under test.
  const char* container;
  // The curve the component is expected to have. It also sets how far in from the corner the
  // content is sampled.
  double radius;
  // The window's size. Scenes that fill their parent take their own size from it, so the welcome
  // and the footage drop ask for a larger one.
  QSize size = QSize(600, 400);
  // Only the top corners, where the content below is as dark as what lies behind.
  bool topOnly = false;
};

// Fields are given in declared order and the last two may be left out. A row that needs topOnly
// must therefore give a size as well, as the footage drop's does.
const std::vector<Case> cases = {
    {"the film card's poster", "rooms/films", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    FilmCardView { x: 40; y: 40; width: 320; film: ({ "name": "Night Ferry", "art": "dusk" }) }
})",
     "posterClip", 10},
    {"a locked film card's greyed poster", "rooms/films", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    FilmCardView { x: 40; y: 40; width: 320; film: ({ "name": "Night Ferry", "art": "dusk", "locked": true }) }
})",
     "posterClip", 10},
    {"a film card's mark poster", "rooms/films", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    FilmCardView { x: 40; y: 40; width: 320; film: ({ "name": "Night Ferry", "path": "/films/Night Ferry" }) }
})",
     "posterClip", 10},
    {"the welcome's steps strip", "rooms/films", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    FilmsWelcome { anchors.fill: parent }
})",
     "howItWorks", 12, QSize(1100, 760)},
    {"the brief's reference picture", "rooms/onboarding", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    BriefReferenceCard {
        x: 40; y: 40; width: 420; preview: true; art: "dusk"
        reference: ({ "id": "r1", "title": "The ferry", "why": "Its holds", "path": "", "hasPath": false, "link": false })
    }
})",
     "referencePicture", 5},
    {"the footage drop's top card", "rooms/onboarding", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    OnboardingFootageDrop { anchors.fill: parent; film: null }
})",
     "fanPicture-2", 8, QSize(1100, 760), true},
    {"the storage bar", "rooms/settings", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    StoragePane { x: 20; y: 20; width: 560; preview: true }
})",
     "usageTrack", 4, QSize(600, 700)},
    {"a settings card whose first row flashes", "rooms/settings", R"(
import QtQuick
import Korvessan
import Korvessan.Pieces
Rectangle {
    color: "#ff0000"
    SettingsPreferences { id: prefs }
    Component.onCompleted: prefs.set("settingsFlash", "Library folder")
    SettingsGroup {
        x: 40; y: 40; width: 420
        label: "Library"
        SettingsRow { width: parent.width; first: true; label: "Library folder" }
        SettingsRow { width: parent.width; label: "Footage" }
    }
})",
     "groupCard", 10},
    {"the activity popover's chrome", "rooms/runs", R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    ActivityPopoverChrome { x: 40; y: 40; EditorActivityPopover { film: null } }
})",
     "popoverClip", 12, QSize(600, 600)},
};

// At each corner of `container` the ground behind it shows, and one radius
// in its content does.
void expectGroundAtCorners(const QImage& picture, QQuickItem* container, double radius, bool topOnly = false) {
  // Scene coordinates are used directly as pixel positions in the grab, which holds where one
  // point is one pixel.
  const QRectF box = container->mapRectToScene(QRectF(0, 0, container->width(), container->height()));
  // Rounds inwards to the first and last pixels that lie wholly inside the box. A box from 40.5 to
  // 360.5 gives 41 and 359; one from 40 to 360 gives 40 and 359.
  const int left = int(std::ceil(box.left())), top = int(std::ceil(box.top()));
  const int right = int(std::floor(box.right())) - 1, bottom = int(std::floor(box.bottom())) - 1;
  const int in = int(std::ceil(radius));
  // dx and dy point into the box from the corner, so subtracting them steps outside and adding
  // them steps inside. For a corner at 40, 40 and a radius of 10, the ground is read at 38, 38 and
  // the content at 50, 50. The container must stand at least two pixels clear of the window's
  // edge, or the outside read falls off the picture.
  for (const auto& [x, y, dx, dy] : std::vector<std::tuple<int, int, int, int>>{
           {left, top, 1, 1}, {right, top, -1, 1}, {left, bottom, 1, -1}, {right, bottom, -1, -1}}) {
    if (topOnly && y != top) continue;
    SCOPED_TRACE(::testing::Message() << "corner " << x << "," << y);
    // What the container stands on, just outside its corner, and its content one radius in.
    const QRgb outside = picture.pixel(x - 2 * dx, y - 2 * dy);
    const QRgb inside = picture.pixel(x + dx * in, y + dy * in);
    const QRgb corner = picture.pixel(x, y);
    const QColor behind = QColor::fromRgb(outside);
    // Compares two distances instead of asking for an exact colour, so slight blending at the
    // corner is tolerated. The corner pixel does lie past the curve: with radius 10 its centre is
    // about 13.4 from the circle's centre.
    EXPECT_LT(distance(corner, behind), distance(corner, QColor::fromRgb(inside)))
        << "the content's square corner shows";
    // Without a visible difference between content and ground the comparison above would say
    // nothing. The 12 is a sum over three channels, so a difference of 4 in each is still too
    // little.
    EXPECT_GT(distance(inside, behind), 12) << "no content inside the curve";
  }
}

TEST(RoomClips, RoundedContainersShowTheGroundAtTheirCornersAndTheirContentInside) {
  // Registration comes before the first view, because QML resolves type names when a scene is
  // loaded.
  Shell::registerTypes();
  Films::registerTypes();
  registerApplicationViews();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(c.qml, c.size, c.folder);
    ASSERT_TRUE(view.root());
    QQuickItem* container = nullptr;
    // The lookup sits inside the condition, so a container that is created or sized late is still
    // found. A size of zero would fold the four corners onto one another.
    ASSERT_TRUE(view.runUntil([&] {
      container = findNamed(view.root(), c.container);
      return container && container->width() > 0 && container->height() > 0;
    }));
    view.run();
    const QImage picture = view.window().grabWindow();
    ASSERT_FALSE(picture.isNull());
    keepGrab(view.window(), QString("clip-") + c.container);
    expectGroundAtCorners(picture, container, c.radius, c.topOnly);
  }
}

// The command menu's card, open over a red window: its corners show the
// dimmed ground, and the wheel over its results still scrolls them.
TEST(RoomClips, TheCommandMenusCardIsRoundAndItsResultsStillScroll) {
  registerApplicationViews();
  // Declared before the view and so destroyed after it: the scene is handed a bare pointer to this
  // film.
  auto film = SampleFilm::make(Room::cut);
  KitView view(R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    property var film: null
    Loader {
        anchors.fill: parent
        active: parent.film !== null
        sourceComponent: CommandMenuOverlay { film: parent.parent.film }
    }
})",
               QSize(1200, 800), "commands");
  ASSERT_TRUE(view.root());
  // The Loader is inactive while film is null, so this line is what creates the overlay. The key
  // press has to come after it.
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  // One letter: more results than the list's 400 points hold.
  QTest::keyClick(&view.window(), 'e');
  QQuickItem* card = nullptr;
  QQuickItem* list = nullptr;
  // Waits for results that overflow the list as well as for the items, since both the picture and
  // the scrolling need a filled list.
  ASSERT_TRUE(view.runUntil([&] {
    card = findNamed(view.root(), "commandCard");
    list = findNamed(view.root(), "commandList");
    return card && list && list->property("contentHeight").toDouble() > list->height();
  }));
  // The condition is never true, so this call serves as a plain wait that gives the card time to
  // settle before its pixels are read.
  view.runUntil([] { return false; }, {}, 250);
  const QImage picture = view.window().grabWindow();
  ASSERT_FALSE(picture.isNull());
  keepGrab(view.window(), "clip-commandCard");
  expectGroundAtCorners(picture, card, 14);

  // Checked again after the wait: a list that fits its height cannot scroll, and the wheel check
  // would then fail for the wrong reason.
  ASSERT_GT(list->property("contentHeight").toDouble(), list->height()) << "too few results to scroll";
  const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
  // Minus 240 in the angle delta is two ordinary wheel notches of 120, turned so that the content
  // moves up and contentY grows from 0.
  QWheelEvent wheel(over, view.window().mapToGlobal(over), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Sent to the window and not to the list, so the event has to find its own way through the
  // rounded clip. That delivery is what is being tested.
  QCoreApplication::sendEvent(&view.window(), &wheel);
  EXPECT_TRUE(view.runUntil([&] { return list->property("contentY").toDouble() > 0; })) << "the wheel did not scroll";
}

// The conflict order's card: its lit first row keeps to the card's top
// corners, which show the popover behind.
TEST(RoomClips, TheConflictOrdersLitFirstRowTakesTheCardsCorners) {
  Shell::registerTypes();
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Rectangle {
    color: "#ff0000"
    ConflictOrderRow { x: 20; y: 20; width: 560 }
})",
               QSize(600, 600), "rooms/runs");
  ASSERT_TRUE(view.root());
  view.click(view.centre("changeConflictOrder"));
  QQuickItem* card = nullptr;
  QQuickItem* list = nullptr;
  // Existing is not enough here: the height must pass 100 so that the opened card has rows to look
  // at.
  ASSERT_TRUE(view.runUntil([&] {
    card = qobject_cast<QQuickItem*>(view.object("conflictOrderCard"));
    list = qobject_cast<QQuickItem*>(view.object("conflictOrderList"));
    return card && list && card->height() > 100;
  }));
  const QVariantList kinds = list->property("order").value<QObject*>()->property("conflictKinds").toList();
  ASSERT_FALSE(kinds.isEmpty());
  // Focus is set by property, with the first kind's own name, so the row lights without depending
  // on where the pointer is.
  list->setProperty("focused", kinds.front().toMap().value("kind").toString());
  view.runUntil([] { return false; }, {}, 250);
  const QImage picture = view.window().grabWindow();
  keepGrab(view.window(), "clip-conflictOrderCard");
  const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
  const int left = int(std::ceil(box.left())), top = int(std::ceil(box.top()));
  const int right = int(std::floor(box.right())) - 1;
  for (const auto& [x, dx] : std::vector<std::pair<int, int>>{{left, 1}, {right, -1}}) {
    SCOPED_TRACE(::testing::Message() << "corner " << x << "," << top);
    const QColor behind = QColor::fromRgb(picture.pixel(x - 2 * dx, top - 2));
    const QRgb lit = picture.pixel(x + dx * 10, top + 10);
    // Proves that the row is lit before its corner is judged; an unlit row could not show a square
    // lit corner.
    EXPECT_GT(distance(lit, behind), 12) << "the first row is not lit";
    EXPECT_LT(distance(picture.pixel(x, top), behind), distance(picture.pixel(x, top), QColor::fromRgb(lit)))
        << "the lit row's square corner shows";
  }
}

// A click inside a rounded clip still reaches the row it holds.
TEST(RoomClips, AClickInsideTheSettingsCardReachesItsRow) {
  Shell::registerTypes();
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Pieces
Rectangle {
    color: "#ff0000"
    property int clicks: 0
    SettingsGroup {
        x: 40; y: 40; width: 420
        label: "Library"
        SettingsRow {
            width: parent.width; first: true; label: "Library folder"
            Rectangle {
                objectName: "rowArea"; width: 60; height: 22; color: "#333333"
                MouseArea { anchors.fill: parent; onClicked: clicks += 1 }
            }
        }
    }
})",
               QSize(600, 400), "rooms/settings");
  ASSERT_TRUE(view.root());
  view.click(view.centre("rowArea"));
  // Exactly one: a click that is swallowed by the clip fails here, and so does one that is
  // delivered twice.
  EXPECT_EQ(view.get("clicks").toInt(), 1);
}

// The hatchings drawn over rounded boxes (a locked tile, a script row's
// placeholder, a handle in the change strip) end on the box's curve: no ink
// past it at the corners, and about as much inside as a square box holds.
TEST(RoomClips, HatchingsEndOnTheirBoxsCurve) {
  Shell::registerTypes();
  struct Hatch {
    const char* name;
    const char* qml;
    // Tells count which end of the grey scale is ink: dark lines on white, or light lines on
    // black.
    bool inkIsDark;
  };
  const Hatch hatches[] = {
      {"the kit's hatching", R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    property real corner: 0
    Hatching { objectName: "hatch"; x: 20; y: 20; width: 200; height: 90; strength: 1; radius: parent.corner }
})",
       false},
      {"a handle's hatching", R"(
import QtQuick
import Korvessan.Changes
Rectangle {
    color: "white"
    property real corner: 0
    HandleHatch { objectName: "hatch"; x: 20; y: 20; width: 200; height: 90; cornerRadius: parent.corner }
})",
       true},
  };
  for (const Hatch& h : hatches) {
    SCOPED_TRACE(h.name);
    KitView view(h.qml, QSize(240, 130));
    ASSERT_TRUE(view.root());
    const double r = 12;
    // Ink past the curve of a box of radius r at (20, 20), and all of it.
    auto count = [&](int& past, int& all) {
      const QImage picture = view.window().grabWindow();
      past = all = 0;
      for (int y = 20; y < 110; ++y)
        for (int x = 20; x < 220; ++x) {
          const int grey = qGray(picture.pixel(x, y));
          // The cut-offs leave a margin for blended pixels: on white, a grey of 215 or less is
          // ink; on black, 40 or more.
          if (h.inkIsDark ? grey > 215 : grey < 40) continue;
          ++all;
          // Takes the pixel's centre and picks the circle centre for its side: 32 or 208 across,
          // 32 or 98 down. Away from the corners the pick has no meaning, and the corner test
          // below keeps it from being used.
          const double cx = x + 0.5 < 20 + r ? 20 + r : 220 - r, cy = y + 0.5 < 20 + r ? 20 + r : 110 - r;
          const bool corner = (x + 0.5 < 20 + r || x + 0.5 > 220 - r) && (y + 0.5 < 20 + r || y + 0.5 > 110 - r);
          // One pixel of slack allows for a softened edge. Pixel 20, 20 is about 16.3 from the
          // centre at 32, 32 and counts as past the limit of 13; pixel 23, 23 is about 12.0 and
          // does not.
          if (corner && std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r + 1) ++past;
        }
    };
    int squarePast = 0, squareAll = 0, roundPast = 0, roundAll = 0;
    // Must run before corner is set, while the box is still square, to give the baseline that both
    // later comparisons need.
    count(squarePast, squareAll);
    view.set("corner", r);
    count(roundPast, roundAll);
    keepGrab(view.window(), QString("hatch-") + (h.inkIsDark ? "handle" : "kit"));
    // Shows that the pattern does put ink in the corners; otherwise finding none there after
    // rounding would prove nothing.
    EXPECT_GT(squarePast, 0) << "a square box's corners hold none of its lines";
    EXPECT_EQ(roundPast, 0) << "lines reach past the rounded corners";
    // Rounding four corners by 12 removes about 124 of the box's 18000 pixels, so losing a tenth
    // of the ink means that lines went missing elsewhere.
    EXPECT_GT(roundAll, squareAll * 9 / 10) << "the rounded box lost lines inside its curve";
  }
}

}  // namespace
}  // namespace korvessan::testing
