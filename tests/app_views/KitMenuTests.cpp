// The kit's pop-up list stays inside the window, wherever its anchor is, so
// every entry can be clicked.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Puts a GateMenu into small QML scenes, opens it through the scene's own open() function, and
// drives it with pointer moves, clicks and keys. Results are read back two ways: from the item
// tree, for what is drawn, lit or focused, and from root properties such as picked, for what was
// chosen. The first scene gives plain titles and reports an index; the later ones give entries and
// report an id. The finder helpers return borrowed item pointers that belong to the view, and a
// new view is built for each case, so no choice or open menu carries over.
const char* menuView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property int picked: -1
    property real anchorX: 0
    property real anchorY: 0
    function open() { menu.open() }
    Item {
        id: face
        objectName: "face"
        x: parent.anchorX
        y: parent.anchorY
        width: 22
        height: 22
    }
    GateMenu {
        id: menu
        anchor: face
        titles: ["Turn Over…", "Show Dropped Notes", "Copy Request for Your Editor"]
        onPicked: index => parent.picked = index
    }
}
)";

TEST(KitMenu, TheListStaysInTheWindowAndItsEntriesTakeClicks) {
  struct Case {
    const char* name;
    double x, y;
  };
  // The face is 22 points square, so at x 572 it ends at 594, 6 points short of the 600-point
  // window, and at y 372 it ends at 394 of 400. A list simply hung from those anchors would run
  // past the edge.
  const std::vector<Case> cases = {
      {"an anchor at the leading edge", 10, 10},
      {"an anchor at the trailing edge", 572, 10},
      {"an anchor at the bottom corner", 572, 372},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(menuView, QSize(600, 400));
    view.set("anchorX", c.x);
    view.set("anchorY", c.y);
    view.call("open");
    // The entry's text, found by its words; its row, the column and the list hold it.
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
      // This returns the text item itself and not its row, which is why the climb to the list
      // below takes three steps.
      if (item->property("text").toString() == "Copy Request for Your Editor") return item;
      for (auto* child : item->childItems())
        if (auto* found = find(child)) return found;
      return nullptr;
    };
    QQuickItem* entry = find(view.window().contentItem());
    ASSERT_TRUE(entry);
    // The three steps depend on the nesting text, row, column, list. An extra item wrapped around
    // any of them would make the checks below measure something smaller than the list.
    QQuickItem* list = entry->parentItem()->parentItem()->parentItem();
    // Scene coordinates share their origin with the window's content, so the edges can be held
    // directly against 0, 600 and 400.
    QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), 600);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), 400);
    view.click(entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)));
    // The index counts from zero, so the third title gives 2. The property starts at -1, which
    // keeps a click that hit nothing apart from one that picked the first entry.
    EXPECT_EQ(view.get("picked").toInt(), 2);
  }
}

// Here picked starts as null, so "nothing chosen" can be told from any id. Each scene's id is
// built from its title: "1 Cold open" becomes "scene 1 Cold open". An empty scenes list leaves the
// last entry with an empty submenu.
const char* entriesView = R"qml(
import QtQuick
import Korvessan.Kit
Item {
    property var picked: null
    property var scenes: []
    function open() { menu.open() }
    Item {
        id: face
        objectName: "face"
        x: 10
        y: 10
        width: 22
        height: 22
    }
    GateMenu {
        id: menu
        anchor: face
        entries: [
            { "title": "Show in Files", "id": "reveal" },
            { "title": "Preview", "id": "preview" },
            { "divider": true },
            { "title": "Skip", "id": "skip", "disabled": true },
            { "title": "Assign to Scene", "entries": parent.scenes.map(s => ({ "title": s, "id": "scene " + s })) }
        ]
        onChosen: id => parent.picked = id
    }
}
)qml";

// Searches depth first and returns the parent of the matching text, which is the row that takes
// the pointer. Hidden texts don't match, so an entry of a closed menu or submenu gives null.
QQuickItem* entryTitled(QQuickItem* from, const QString& title) {
  std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
    if (item->isVisible() && item->property("text").toString() == title) return item->parentItem();
    for (auto* child : item->childItems())
      if (auto* found = find(child)) return found;
    return nullptr;
  };
  return find(from);
}

// Unlike entryTitled, this also finds hidden items, so a test can get hold of the closed submenu
// and ask whether it is visible.
QQuickItem* namedItem(QQuickItem* from, const QString& name) {
  if (from->objectName() == name) return from;
  for (auto* child : from->childItems())
    if (auto* found = namedItem(child, name)) return found;
  return nullptr;
}

// The menu's entries as a Part lists them: items, a divider, a disabled item
// and a submenu, itself disabled while it has nothing to offer.
TEST(KitMenu, EntriesDividersDisabledEntriesAndSubmenus) {
  struct Case {
    const char* name;
    QStringList scenes;
  };
  const std::vector<Case> cases = {{"with scenes", {"1 Cold open", "2 Mara, the problem"}}, {"without scenes", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(entriesView, QSize(600, 400));
    view.set("scenes", c.scenes);
    view.call("open");
    QQuickItem* content = view.window().contentItem();
    QQuickItem* preview = entryTitled(content, "Preview");
    QQuickItem* skip = entryTitled(content, "Skip");
    QQuickItem* divider = namedItem(content, "menuDivider");
    ASSERT_TRUE(preview && skip && divider);
    // The column lays its rows out at the next frame.
    (void)view.window().grabWindow();
    // The divider stands between "Preview" and "Skip", and is thinner than a row.
    EXPECT_GE(divider->y(), preview->y() + preview->height());
    EXPECT_LE(divider->y() + divider->height(), skip->y());
    EXPECT_LT(divider->height(), preview->height());
    // The disabled entry takes no click, and the menu stays.
    view.click(skip->mapToScene(QPointF(skip->width() / 2, skip->height() / 2)));
    // A null property may arrive as an invalid variant or as a valid one holding null; both count
    // as nothing picked.
    EXPECT_FALSE(view.get("picked").isValid() && !view.get("picked").isNull());
    EXPECT_TRUE(skip->isVisible());
    // The pointer resting on the submenu's row opens it beside the row.
    QQuickItem* assign = entryTitled(content, "Assign to Scene");
    ASSERT_TRUE(assign);
    view.move(assign->mapToScene(QPointF(assign->width() / 2, assign->height() / 2)));
    QQuickItem* sub = namedItem(content, "submenu");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->isVisible(), !c.scenes.isEmpty()) << "an empty submenu is disabled";
    // What follows needs an open submenu, and scenes[1] would be out of range on the empty list.
    if (c.scenes.isEmpty()) continue;
    const QRectF row = assign->mapRectToScene(QRectF(0, 0, assign->width(), assign->height()));
    const QRectF beside = sub->mapRectToScene(QRectF(0, 0, sub->width(), sub->height()));
    EXPECT_GE(beside.left(), row.right());
    QQuickItem* second = entryTitled(sub, c.scenes[1]);
    ASSERT_TRUE(second);
    // The pointer leaves the parent row for the submenu's entry before it clicks, so the submenu
    // has to stay open during that move.
    view.move(second->mapToScene(QPointF(second->width() / 2, second->height() / 2)));
    view.click(second->mapToScene(QPointF(second->width() / 2, second->height() / 2)));
    EXPECT_EQ(view.get("picked").toString(), "scene " + c.scenes[1]);
    EXPECT_FALSE(sub->isVisible());
  }
}

// Only "Show in Files", "Preview" and "Assign to Scene" can be lit in the main list. The divider
// at the start and the empty submenu at the end put something to skip at both ends. The face asks
// for focus so that there is a holder to give the keyboard back to.
const char* keysView = R"qml(
import QtQuick
import Korvessan.Kit
Item {
    property var picked: null
    property int shortcuts: 0
    function open() { menu.open() }
    // The window's own keys, which the open menu's walk must not set off.
    Shortcut { sequences: ["Space", "Return", "Esc", "Down", "Left"]; onActivated: parent.shortcuts += 1 }
    Item {
        id: face
        objectName: "face"
        x: 10
        y: 10
        width: 22
        height: 22
        focus: true
    }
    GateMenu {
        id: menu
        anchor: face
        entries: [
            { "divider": true },
            { "title": "Show in Files", "id": "reveal" },
            { "title": "Preview", "id": "preview" },
            { "divider": true },
            { "title": "Skip", "id": "skip", "disabled": true },
            { "title": "Assign to Scene", "entries": [
                { "title": "1 Cold open", "id": "scene 1", "disabled": true },
                { "title": "2 Mara, the problem", "id": "scene 2" },
                { "title": "3 The ridge", "id": "scene 3" }
            ] },
            { "title": "Move to Scene", "entries": [] }
        ]
        onChosen: id => parent.picked = id
    }
}
)qml";

// The titles of the rows lit now, in the list and in the submenu.
std::string litRows(QQuickItem* from) {
  QStringList out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    // Stopping at a hidden item leaves out its whole subtree, so a row still marked lit inside a
    // closed submenu is not reported.
    if (!item->isVisible()) return;
    // Asking for modelData as well keeps the result to rows made from an entry, whose title can
    // then be read.
    if (item->property("lit").toBool() && item->property("modelData").isValid())
      out << item->property("modelData").toMap().value("title").toString();
    for (auto* child : item->childItems()) walk(child);
  };
  walk(from);
  return out.join(" | ").toStdString();
}

// Opened with the pointer out of its way: nothing lit.
void openAway(KitView& view) {
  // The point is 10 points from the far corner, well away from the anchor at (10, 10). The move
  // comes before opening because a row that appeared under the pointer could light up.
  view.move(QPointF(590, 390));
  view.call("open");
}

// Up and Down pass over dividers, disabled entries and an empty submenu, and
// go round from either end; Right and Left go into a submenu and out again.
TEST(KitMenu, TheKeysWalkTheEntriesThatCanBeChosen) {
  KitView view(keysView, QSize(600, 400));
  QQuickItem* content = view.window().contentItem();
  QQuickItem* face = qobject_cast<QQuickItem*>(view.object("face"));
  // The face must hold the focus first, or its lack of focus after opening would prove nothing.
  ASSERT_TRUE(face && face->hasActiveFocus());
  openAway(view);
  EXPECT_EQ(litRows(content), "") << "nothing is lit until a key walks";
  EXPECT_FALSE(face->hasActiveFocus()) << "the open menu has the keyboard";
  struct Step {
    Qt::Key key;
    std::string lit;
  };
  // Each step starts from where the one before ended, so the order matters. From "Preview", Down
  // passes a divider and "Skip" to reach "Assign to Scene"; the next Down passes the empty
  // submenu, wraps, and passes the first divider to "Show in Files". Right lights "2 Mara, the
  // problem" because the entry above it is disabled.
  const std::vector<Step> steps = {
      {Qt::Key_Down, "Show in Files"},
      {Qt::Key_Down, "Preview"},
      {Qt::Key_Down, "Assign to Scene"},
      {Qt::Key_Down, "Show in Files"},
      {Qt::Key_Up, "Assign to Scene"},
      {Qt::Key_Left, "Assign to Scene"},
      {Qt::Key_Right, "Assign to Scene | 2 Mara, the problem"},
      {Qt::Key_Down, "Assign to Scene | 3 The ridge"},
      {Qt::Key_Down, "Assign to Scene | 2 Mara, the problem"},
      {Qt::Key_Up, "Assign to Scene | 3 The ridge"},
      {Qt::Key_Left, "Assign to Scene"},
      {Qt::Key_Up, "Preview"},
  };
  QQuickItem* sub = namedItem(content, "submenu");
  ASSERT_TRUE(sub);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    view.key(steps[i].key);
    EXPECT_EQ(litRows(content), steps[i].lit);
    // The separator appears only when rows in both lists are lit, so in this walk it also tells
    // whether the submenu should be open.
    EXPECT_EQ(sub->isVisible(), steps[i].lit.find(" | ") != std::string::npos);
  }
  // Down and Left are among the window's shortcuts, so a press that got past the menu would be
  // counted here.
  EXPECT_EQ(view.get("shortcuts").toInt(), 0);
  EXPECT_FALSE(view.get("picked").isValid() && !view.get("picked").isNull());
}

// Return or Space picks the lit entry (Return on a submenu opens it), Esc
// closes the submenu, then the menu; the keyboard goes back where it was.
TEST(KitMenu, ReturnOrSpacePicksAndEscCloses) {
  struct Case {
    const char* name;
    std::vector<Qt::Key> keys;
    QString picked;  // empty: nothing picked, and the menu closed by Esc
  };
  // With nothing lit, Up starts from the end and lands on "Assign to Scene". In the third case
  // Return then opens the submenu on "scene 2", Down moves to "scene 3", and the last Return picks
  // it.
  const std::vector<Case> cases = {
      {"Return on an item", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "preview"},
      {"Space on an item", {Qt::Key_Down, Qt::Key_Space}, "reveal"},
      {"Return opens the submenu, then picks in it",
       {Qt::Key_Up, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return},
       "scene 3"},
      {"Space in the submenu", {Qt::Key_Up, Qt::Key_Right, Qt::Key_Space}, "scene 2"},
      {"Esc closes the submenu, then the menu", {Qt::Key_Up, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Escape}, ""},
      {"Esc with nothing lit", {Qt::Key_Escape}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(keysView, QSize(600, 400));
    QQuickItem* content = view.window().contentItem();
    QQuickItem* face = qobject_cast<QQuickItem*>(view.object("face"));
    openAway(view);
    // The row is fetched while the menu is open, since entryTitled would not find it once hidden.
    // The pointer is read again after closing, so the row has to outlive the close.
    QQuickItem* preview = entryTitled(content, "Preview");
    ASSERT_TRUE(preview);
    // The last key is held back so the state just before it can be checked. Each case needs at
    // least one key, because back() is called on the list.
    for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) view.key(c.keys[i]);
    if (c.keys.back() == Qt::Key_Escape && c.keys.size() > 1) {
      // The first Esc closed only the submenu.
      EXPECT_TRUE(preview->isVisible());
      EXPECT_FALSE(namedItem(content, "submenu")->isVisible());
    }
    view.key(c.keys.back());
    EXPECT_FALSE(preview->isVisible()) << "the menu has closed";
    if (c.picked.isEmpty())
      EXPECT_FALSE(view.get("picked").isValid() && !view.get("picked").isNull());
    else
      EXPECT_EQ(view.get("picked").toString(), c.picked);
    EXPECT_TRUE(face->hasActiveFocus()) << "the keyboard is back where it was";
    EXPECT_EQ(view.get("shortcuts").toInt(), 0);
  }
}

// The pointer lights what it rests on, and the keys go on from there.
TEST(KitMenu, TheKeysGoOnFromWhereThePointerRests) {
  KitView view(keysView, QSize(600, 400));
  QQuickItem* content = view.window().contentItem();
  openAway(view);
  (void)view.window().grabWindow();
  QQuickItem* preview = entryTitled(content, "Preview");
  ASSERT_TRUE(preview);
  // The grab above has laid the rows out, so this point falls on the row's final place.
  view.move(preview->mapToScene(QPointF(preview->width() / 2, preview->height() / 2)));
  EXPECT_EQ(litRows(content), "Preview");
  view.key(Qt::Key_Down);
  EXPECT_EQ(litRows(content), "Assign to Scene");
  view.key(Qt::Key_Return);
  // The first Return opened the submenu with its first enabled entry lit; this one picks that
  // entry, "scene 2", as "scene 1" is disabled.
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("picked").toString(), "scene 2");
}

}  // namespace
