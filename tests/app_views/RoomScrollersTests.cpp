// What scrolls in the rooms scrolls in the kit's scroll view: content larger
// than its place shows the kit's indicator along the edge it scrolls on, and
// stops at its ends.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesRoomView.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

// Finds the item named `name` in the view, draws it, then checks overflow, indicator and end
// behaviour in that order. The ASSERT macros return from this helper alone, so a caller that loops
// over cases goes on to the next one after a failure here.
void expectKitScrolling(KitView& view, const char* name, bool vertical) {
  // The cast gives null both for a missing object and for one that isn't a visual item, so the
  // next check covers both.
  auto* scroll = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(name)));
  ASSERT_TRUE(scroll) << name;
  (void)view.window().grabWindow();
  view.run();
  // Sizes are read only now, after a frame has been drawn, because Qt Quick settles layouts as it
  // prepares a frame. The content must be strictly larger than its place: content that fits would
  // give the indicator nothing to show.
  if (vertical)
    ASSERT_GT(scroll->property("contentHeight").toDouble(), scroll->height());
  else
    ASSERT_GT(scroll->property("contentWidth").toDouble(), scroll->width());
  // `findChild` searches the whole QObject tree below the scroll view, so the indicator need not
  // be a direct child.
  auto* shown =
      scroll->findChild<QQuickItem*>(QString::fromLatin1(vertical ? "verticalIndicator" : "horizontalIndicator"));
  ASSERT_TRUE(shown) << "no kit indicator in " << name;
  EXPECT_TRUE(shown->isVisible());
  // Flicked past its end, it stands at the end.
  EXPECT_EQ(scroll->property("boundsBehavior").toInt(), 0) << "Flickable.StopAtBounds";
}

// Holds bare pointers to string literals, which live as long as the program, so the table can be
// built before the application exists.
struct ScrollCase {
  const char* name;
  const char* folder;
  const char* qml;
  const char* scroll;
};

// Each scene must overflow its own height: 30 or 40 joined lines of text, or a settings pane held
// to a height of 200. The panes are created from their components once the root is complete, with
// the root as parent.
const std::vector<ScrollCase> scrollCases = {
    {"a style's rule of many lines", "rooms/styles", R"(
import QtQuick
import Korvessan
Item {
    StyleRuleRow {
        width: 400
        rule: ({ id: "r", area: "General", text: Array(30).fill("Cut on the beat, never before it.").join("\n") })
    }
})",
     "ruleScroll"},
    {"an alert's long read-only text", "shell", R"(
import QtQuick
import Korvessan
Item {
    DesktopAlertView {
        anchors.fill: parent
        alerts: QtObject {
            property bool shown: true
            property var host: null
            property string title: "Copy the settings"
            property string message: "Paste these into the editor's settings."
            property var buttons: ["OK"]
            property int destructive: -1
            property bool hasField: false
            property string fieldText: ""
            property string fieldPlaceholder: ""
            property bool hasAccessory: true
            property string accessory: Array(40).fill("\"korvessan\": { \"command\": \"korvessan\" }").join("\n")
            property int waiting: 0
            property bool viewAttached: false
            signal changed
            function choose(i) {}
            function confirm() {}
            function cancel() {}
        }
    }
})",
     "desktopAlertAccessoryScroll"},
    {"the settings' styles pane", "shell", R"(
import QtQuick
import Korvessan
Item {
    id: root
    SettingsPanes { id: panes }
    Component.onCompleted: panes.stylesPane.createObject(root, { width: 500, height: 200 })
})",
     "stylesPaneScroll"},
    {"the settings' library pane", "shell", R"(
import QtQuick
import Korvessan
Item {
    id: root
    SettingsPanes { id: panes }
    Component.onCompleted: panes.libraryPane.createObject(root, {
        width: 500, height: 200, settings: { app: null, preview: true, pages: null } })
})",
     "libraryPaneScroll"},
};

TEST(RoomScrollers, TallContentScrollsUnderTheKitsIndicator) {
  // QML resolves type names as it loads a scene, so registration comes before the first view.
  Shell::registerTypes();
  registerApplicationViews();
  for (const auto& c : scrollCases) {
    SCOPED_TRACE(c.name);
    KitView view(QString::fromUtf8(c.qml), QSize(600, 500), QString::fromLatin1(c.folder));
    ASSERT_TRUE(view.root());
    expectKitScrolling(view, c.scroll, true);
  }
}

// The loader stays inactive until `room` is set, so the sidebar is never built with a null room.
const char* sidebarScene = R"(
import QtQuick
import Korvessan
import Korvessan.Dailies
Item {
    id: root
    property DailiesRoomView room: null
    Loader {
        active: root.room !== null
        width: 220
        height: 400
        sourceComponent: DailiesSidebar { room: root.room; anchors.fill: parent }
    }
}
)";

class DailiesSidebarScrolling : public FilmFixture {};

// The scene list scrolls without scroll indicators and stops at its ends.
TEST_F(DailiesSidebarScrolling, ManyScenesScrollWithoutAnIndicator) {
  Shell::registerTypes();
  registerApplicationViews();
  // Thirty scenes pass the list's 400 once they average more than about 13.4 each.
  for (int i = 1; i <= 30; ++i) store->dailies().addScene("Scene " + std::to_string(i));
  FilmModel film{std::filesystem::path(folder())};
  DailiesRoomView room;
  room.setFilm(&film);
  // Declared after the film and the room, so it is destroyed before them: its scene holds a plain
  // pointer to the room.
  KitView view(sidebarScene, QSize(220, 400), QStringLiteral("rooms/dailies"));
  view.set("room", QVariant::fromValue<QObject*>(&room));
  ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("sidebarList")) != nullptr; }));
  auto* list = qobject_cast<QQuickItem*>(view.object(QStringLiteral("sidebarList")));
  ASSERT_TRUE(list);
  (void)view.window().grabWindow();
  view.run();
  ASSERT_GT(list->property("contentHeight").toDouble(), list->height());
  EXPECT_EQ(list->property("boundsBehavior").toInt(), 0) << "Flickable.StopAtBounds";
  // A `std::function` so that the lambda can call itself. It walks visual children, counting 1 for
  // a visible scroll bar, derived types included, and adding the counts below: a list with one
  // visible bar two levels down gives 1.
  std::function<int(QQuickItem*)> indicators = [&](QQuickItem* at) {
    int n = at->inherits("QQuickScrollBar") && at->isVisible() ? 1 : 0;
    for (auto* child : at->childItems()) n += indicators(child);
    return n;
  };
  EXPECT_EQ(indicators(list), 0);
}

}  // namespace
}  // namespace korvessan::testing
