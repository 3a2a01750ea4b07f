// The film window's overlay layer (the palette's and the shortcuts'): the
// overlay fades in and out with the snap motion, staying loaded until it has
// faded, and under reduced motion comes and goes at once.
#include "app_views/KitViewHarness.hpp"

#include "app/fixtures/SampleFilm.hpp"
#include "app/models/AppPreferences.hpp"

#include <QTest>

#include <string>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Drives OverlayLayer from inline scenes by flipping one property, and reads back its opacity and
// whether its item is loaded. One test samples the opacity while it waits, to tell a fade from a
// jump; the other closes the shortcuts and asks for them again in the middle of the fade. The
// reduceMotion preference outlives a single view, so both tests set it before building theirs.
const char* overlayLayerView = R"(
import QtQuick
import Korvessan
Item {
    property bool up: false
    readonly property real shownOpacity: layer.opacity
    readonly property bool loaded: layer.item !== null
    OverlayLayer {
        id: layer
        anchors.fill: parent
        shown: parent.up
        sourceComponent: Rectangle { color: "black" }
    }
}
)";

TEST(OverlayLayer, TheOverlayFadesInAndOutUnlessMotionIsReduced) {
  registerApplicationViews();
  struct Case {
    const char* reduce;
    bool fades;
  } cases[] = {{"off", true}, {"on", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reduce);
    AppPreferences::set("reduceMotion", std::string(c.reduce));
    KitView view(overlayLayerView, QSize(600, 400), "commands");
    EXPECT_FALSE(view.get("loaded").toBool());
    // Gathers over both directions: one sample strictly inside the range, say 0.4, marks a fade,
    // while 0 and 1 do not. With motion reduced, a single such sample on the way in or out fails
    // the case.
    bool between = false;
    auto watch = [&] {
      const double o = view.get("shownOpacity").toDouble();
      between = between || (o > 0 && o < 1);
    };
    view.set("up", true);
    EXPECT_TRUE(view.get("loaded").toBool());
    ASSERT_TRUE(view.runUntil([&] { return view.get("shownOpacity").toDouble() == 1; }, watch));
    view.set("up", false);
    // Still there while it fades; at once gone when nothing fades.
    EXPECT_EQ(view.get("loaded").toBool(), c.fades);
    watch();
    ASSERT_TRUE(view.runUntil([&] { return !view.get("loaded").toBool(); }, watch));
    EXPECT_EQ(between, c.fades);
  }
  // Puts the preference back to off, since the loop's last case leaves it on for whatever runs
  // next in this process.
  AppPreferences::set("reduceMotion", std::string("off"));
}

// The property "up" reaches both the layer and the overlay inside it, so the overlay hears of
// closing and reopening while it is still loaded. The layer also waits for a film.
const char* shortcutsLayerView = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    property bool up: false
    readonly property bool loaded: layer.item !== null
    readonly property real shownOpacity: layer.opacity
    OverlayLayer {
        id: layer
        anchors.fill: parent
        shown: root.up && root.film !== null
        focus: shown
        sourceComponent: ShortcutsOverlay { film: root.film; shown: root.up }
    }
}
)";

// A hidden item ends the walk for its whole subtree, so rows the search filters out of sight do
// not count.
int shownRows(QQuickItem* item) {
  if (!item->isVisible()) return 0;
  int n = item->objectName() == "shortcutRow" ? 1 : 0;
  for (QQuickItem* child : item->childItems()) n += shownRows(child);
  return n;
}

TEST(OverlayLayer, ShortcutsAskedForAgainWhileTheyFadeOutOpenWithAnEmptySearch) {
  registerApplicationViews();
  // Reduced motion would unload the overlay at once and leave no fade to interrupt.
  AppPreferences::set("reduceMotion", std::string("off"));
  auto film = SampleFilm::make(Room::cut);
  KitView view(shortcutsLayerView, QSize(1200, 900), "commands");
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  view.set("up", true);
  ASSERT_TRUE(view.runUntil([&] { return view.get("shownOpacity").toDouble() == 1; }));
  auto* search = qobject_cast<QQuickItem*>(view.object("shortcutsSearch"));
  ASSERT_TRUE(search);
  // The count before any typing is the measure for both later checks: fewer rows once filtered,
  // the same number again after reopening.
  const int every = shownRows(view.root());
  search->forceActiveFocus();
  for (char c : std::string("box")) QTest::keyClick(&view.window(), c);
  ASSERT_TRUE(view.runUntil([&] { return shownRows(view.root()) < every; })) << "typing filtered nothing";
  // Closed, and asked for again before it has faded.
  view.set("up", false);
  view.run();
  // Proves the reopening meets the overlay that was searched; a freshly loaded one would have an
  // empty search anyway.
  ASSERT_TRUE(view.get("loaded").toBool());
  view.set("up", true);
  // Looked up again, so the checks do not rest on the item found before closing.
  search = qobject_cast<QQuickItem*>(view.object("shortcutsSearch"));
  ASSERT_TRUE(search);
  EXPECT_EQ(search->property("text").toString(), "");
  // An empty field alone does not show that the filter was dropped, so the full list must come
  // back too.
  EXPECT_TRUE(view.runUntil([&] { return shownRows(view.root()) == every; }));
  EXPECT_TRUE(search->hasActiveFocus());
}

}  // namespace
