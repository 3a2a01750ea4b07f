// The menu builder used by the menu bar and the right-click menus: entries
// rebuilt while it holds a submenu, shown and closed, log nothing from its
// own file, and a submenu's choice reaches the caller as (submenu, entry);
// each row shows its entry's symbol, a submenu's row too, the pin as "mappin".
#include "app_views/KitViewHarness.hpp"

#include <QQmlEngine>

#include <gtest/gtest.h>

#include <mutex>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The scene behind the first test. Ids start again at 1 inside the submenu, so "Open…" and the
// first recent title are both 1, and a choice needs the pair to be told apart. pickRecent goes by
// index, not id: menuAt(2) is the third entry, the submenu with id 3, and itemAt(1) is "Clear
// Menu" with id 2, so picked should become [3, 2].
const char* nativeMenuView = R"(
import QtQuick
import Korvessan
Item {
    property var picked: []
    function entries(title) {
        return [
            { id: 1, kind: "item", title: "Open…", shortcut: "Ctrl+O", key: "Ctrl+O", disabled: false, checked: false, icon: "" },
            { id: 2, kind: "separator", title: "", disabled: false, checked: false, icon: "" },
            { id: 3, kind: "submenu", title: "Open Recent", disabled: false, checked: false, icon: "", entries: [
                { id: 1, kind: "item", title: title, shortcut: "", key: "", disabled: false, checked: false, icon: "" },
                { id: 2, kind: "item", title: "Clear Menu", shortcut: "", key: "", disabled: false, checked: false, icon: "" }
            ] }
        ]
    }
    function show(title) { menu.entries = entries(title); menu.popup(10, 10) }
    function hide() { menu.close() }
    function pickRecent() { menu.menuAt(2).itemAt(1).action.trigger() }
    NativeMenuItems {
        id: menu
        onChosen: (id, child) => parent.picked = [id, child]
    }
}
)";

// Qt calls a message handler on whichever thread logs, so additions to menuLog are made under this
// lock.
std::mutex menuLogLock;
std::vector<std::string> menuLog;

// Keeps a line when its text names the menu's QML file, as QML warnings do, and drops all others
// without passing them to the handler that was there before.
void keepMenuLine(QtMsgType, const QMessageLogContext&, const QString& text) {
  std::lock_guard guard(menuLogLock);
  if (text.contains("NativeMenuItems.qml")) menuLog.push_back(text.toStdString());
}

TEST(NativeMenuItems, ASubmenuRebuiltShownAndClosedLogsNothingAndReportsItsChoice) {
  registerApplicationViews();
  // The log is global to the file, so a repeated run in the same process must start it empty.
  menuLog.clear();
  // Installed before the view is built, so warnings from loading the scene count too. The former
  // handler is kept to be put back below.
  const QtMessageHandler before = qInstallMessageHandler(keepMenuLine);
  {
    // The view lives in its own block and is destroyed while the handler still listens, so what
    // the menu logs as it is torn down is caught as well.
    KitView view(nativeMenuView, QSize(600, 400), "shell");
    // Each round hands the menu a fresh array with a new submenu, while it still holds the one
    // from the round before. The title changes and then returns to its first value, so both a new
    // and an already seen title are rebuilt.
    for (const char* title : {"Launch film", "Short film", "Launch film"}) {
      view.call("show", QString(title));
      view.run();
      view.call("hide");
      view.run();
    }
    // The menu is closed by now. The action is triggered directly, so no pointer or open popup is
    // needed for the choice.
    view.call("pickRecent");
    const QVariantList picked = view.get("picked").toList();
    // picked starts as an empty list, so with no choice reported the test stops here instead of
    // indexing past its end.
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].toInt(), 3);
    EXPECT_EQ(picked[1].toInt(), 2);
  }
  qInstallMessageHandler(before);
  EXPECT_TRUE(menuLog.empty()) << ::testing::PrintToString(menuLog);
}

// Four rows for the symbol slot: a mark, a plain icon, a checked entry without an icon, and a
// submenu with one. find searches depth first through the visual children and gives null when no
// name matches. In drawn a visible pin wins over a visible symbol.
const char* symbolsView = R"(
import QtQuick
import Korvessan
Item {
    function entries() {
        return [
            { id: 0, kind: "item", title: "Mark This Frame", shortcut: "", key: "N", disabled: false, checked: false, icon: "mark" },
            { id: 1, kind: "item", title: "Copy Time", shortcut: "", key: "", disabled: false, checked: false, icon: "clock" },
            { id: 2, kind: "item", title: "Feeling", shortcut: "", key: "", disabled: false, checked: true, icon: "" },
            { id: 3, kind: "submenu", title: "Kind", key: "Feeling", disabled: false, checked: false, icon: "slider.horizontal.3", entries: [
                { id: 0, kind: "item", title: "Story", shortcut: "", key: "", disabled: false, checked: false, icon: "" }
            ] }
        ]
    }
    function show() { menu.entries = entries(); menu.popup(10, 10) }
    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    // What each row draws in its symbol slot: the glyph's name, "pin" for
    // the kit's pin mark, "" for nothing.
    function drawn() {
        const out = []
        for (let i = 0; i < menu.count; ++i) {
            const row = menu.itemAt(i)
            const pin = find(row, "nativeRowPin")
            const symbol = find(row, "nativeRowSymbol")
            out.push(pin && pin.visible ? "pin" : symbol && symbol.visible ? symbol.symbol : "")
        }
        return out
    }
    NativeMenuItems { id: menu }
}
)";

TEST(NativeMenuItems, EachRowShowsItsEntrysSymbolWithThePinAsAMapPin) {
  registerApplicationViews();
  KitView view(symbolsView, QSize(600, 400), "shell");
  view.call("show");
  view.run();
  const QString drawn = view.call("drawn").toStringList().join(", ");
  // Row by row: "mark" must come out as the symbol "mappin" and not as "pin", "clock" passes
  // unchanged, the empty icon of the checked row gives "checkmark", and the submenu's row keeps
  // its own icon.
  EXPECT_EQ(drawn.toStdString(), "mappin, clock, checkmark, slider.horizontal.3");
}

}  // namespace
