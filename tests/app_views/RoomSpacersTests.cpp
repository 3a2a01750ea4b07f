// A flexible space in a spaced row has the row's spacing on both its sides:
// a long text before it gives way that far before what follows it, or before
// the row's end when the space ends the row. Each row drawn with words too
// long for it, in the kit's pieces and the rooms' rows no scene draws so.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/films/FilmsTypes.hpp"
#include "app/rooms/system/RelinkSheet.hpp"
#include "app_views/KitViewHarness.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <algorithm>

namespace korvessan::testing::roomspacers {
namespace {

QQuickItem* shownIn(QQuickItem* from, const QString& name) {
  if (!from->isVisible()) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = shownIn(child, name)) return found;
  return nullptr;
}

const char* const longWords =
    "A long run of words that no row this narrow has room for, so that it gives way where the space begins";

struct SpacedRow {
  const char* what;
  const char* folder;
  // The view, its words long, laid out at its width; `%1` stands for the long
  // words.
  const char* qml;
  const char* within;
  const char* before;
  // What follows the space; none when the space ends the row, which then
  // ends `inset` before the right edge of `within`.
  const char* after;
  double inset;
  double gap;
};

const std::vector<SpacedRow> spacedRows = {
    {"a delivered item's state before Retry", "rooms/finish", R"(
import QtQuick
import Korvessan
Item {
    DeliveryProgress {
        width: 420
        finish: ({ running: false, stripTitle: "1 of 2 delivered", stripRows: [
            { id: "a", name: "Film.mov", phase: "failed", line: "%1", retry: true },
            { id: "b", name: "Film.mp4", phase: "done", line: "%1", retry: false }],
            stop: function() {}, retry: function(id) {} })
    }
})",
     "stripRow-a", "stateLine", "retry", 0, 10 + 10},
    {"a delivered item's state, the space ending its row", "rooms/finish", R"(
import QtQuick
import Korvessan
Item {
    DeliveryProgress {
        width: 420
        finish: ({ running: false, stripTitle: "1 of 2 delivered", stripRows: [
            { id: "a", name: "Film.mov", phase: "failed", line: "%1", retry: true },
            { id: "b", name: "Film.mp4", phase: "done", line: "%1", retry: false }],
            stop: function() {}, retry: function(id) {} })
    }
})",
     "stripRow-b", "stateLine", "", 18, 10},
    {"a failed file's name before Retry", "rooms/finish", R"(
import QtQuick
import Korvessan
Item {
    DeliveredPanel {
        width: 520
        height: 600
        finish: ({ preview: true, deliveredTitle: "Delivered", deliveredMeta: "", fileRows: [], openNotice: "",
            failedRows: [{ id: "a", name: "%1", message: "%1" }], footer: "",
            announceDelivered: function() {}, retry: function(id) {}, backToChecklist: function() {},
            deliverAgain: function() {} })
    }
})",
     "failedRow-a", "failedName", "failedRetry", 0, 12 + 12},
    {"a move row's scene before the editor's guess", "rooms/dailies", R"(
import QtQuick
import Korvessan
DailiesMovePicker {
    grid: ({ moveTitle: "Move to", moveRows: [{ id: "s1", title: "%1", guess: true },
                                              { id: "s2", title: "%1", guess: false }],
             moveTo: function(id) {} })
})",
     "moveRow-s1", "moveRowTitle", "moveRowGuess", 0, 8 + 8 + 8},
    {"a move row's scene, the space ending its row", "rooms/dailies", R"(
import QtQuick
import Korvessan
DailiesMovePicker {
    grid: ({ moveTitle: "Move to", moveRows: [{ id: "s1", title: "%1", guess: true },
                                              { id: "s2", title: "%1", guess: false }],
             moveTo: function(id) {} })
})",
     "moveRow-s2", "moveRowTitle", "", 10, 8 + 8},
    {"a mention's name, the space ending its row", "pieces", R"(
import QtQuick
import Korvessan
Item {
    MentionList { items: [{ id: "a", name: "%1", summary: "%1", icon: "music.note" }] }
})",
     "mentionRow-0", "mentionRowName", "", 8, 9},
    {"the notes below's title, the space ending its row", "rooms/cut", R"(
import QtQuick
import Korvessan
Item {
    NotesBelowHeader { width: 380; height: 34; title: "%1" }
})",
     "notesBelowHeader", "notesBelowTitle", "", 16, 8},
    {"a settings page's title before its actions", "pieces", R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    SettingsBackBar {
        width: 520
        title: "%1"
        actions: [GateButton { text: "Add" }]
    }
})",
     "settingsBackBar", "barTitle", "pageActions", 0, 8 + 8 + 8},
    {"a settings page's title, the space ending its bar", "pieces", R"(
import QtQuick
import Korvessan
Item {
    SettingsBackBar { width: 520; title: "%1" }
})",
     "settingsBackBar", "barTitle", "", 24, 8 + 8},
    {"a select's title before its chevron past a least width", "kit", R"(
import QtQuick
import Korvessan.Kit
Item {
    GateSelect {
        objectName: "select"
        minWidth: 40
        options: [{ value: "a", title: "A title longer than the least width" }]
        selection: "a"
    }
})",
     "select", "selectTitle", "selectChevron", 0, 8 + 8},
    {"a switch's label before the switch", "kit", R"(
import QtQuick
import Korvessan.Kit
Item {
    GateSwitch { objectName: "row"; text: "Film grain" }
})",
     "row", "switchLabel", "switch", 0, 10 + 10},
    {"a sheet footer's leading content before its trailing content", "kit", R"(
import QtQuick
import Korvessan.Kit
Item {
    SheetFooter {
        objectName: "footer"
        width: implicitWidth
        leading: [Text { text: "Unmatched takes stay offline." }]
        trailing: [Text { text: "Cancel" }]
    }
})",
     "footer", "leading", "trailing", 0, 8 + 8 + 8},
    {"a menu entry's title before its key", "shell", R"(
import QtQuick
import Korvessan
Item {
    GateMenuCard {
        objectName: "card"
        minWidth: 200
        entries: [{ "kind": "item", "title": "%1", "key": "Ctrl+D" }]
    }
})",
     "menuRow", "menuRowTitle", "menuRowHint", 0, 9 + 24 + 9},
    {"a menu entry's title, the space ending its row", "shell", R"(
import QtQuick
import Korvessan
Item {
    GateMenuCard {
        objectName: "card"
        minWidth: 200
        entries: [{ "kind": "item", "title": "%1" }]
    }
})",
     "menuRow", "menuRowTitle", "", 10, 9 + 24},
};

TEST(RoomSpacers, ALongTextGivesWayAtTheRowsSpacingOnBothSidesOfTheSpace) {
  registerApplicationViews();
  for (const SpacedRow& c : spacedRows) {
    SCOPED_TRACE(c.what);
    // Each row on its own: one that isn't drawn leaves the others read.
    [&] {
      KitView view(QString::fromUtf8(c.qml).replace(QStringLiteral("%1"), QString::fromUtf8(longWords)),
                   QSize(900, 600), QString::fromUtf8(c.folder));
      ASSERT_TRUE(view.root());
      QQuickItem* within = shownIn(view.root(), QString::fromUtf8(c.within));
      ASSERT_TRUE(within) << c.within;
      QQuickItem* before = shownIn(within, QString::fromUtf8(c.before));
      ASSERT_TRUE(before) << c.before;
      double end = 0;
      if (*c.after) {
        QQuickItem* after = shownIn(within, QString::fromUtf8(c.after));
        ASSERT_TRUE(after) << c.after;
        end = after->mapToScene(QPointF(0, 0)).x();
      } else {
        end = within->mapToScene(QPointF(within->width() - c.inset, 0)).x();
      }
      EXPECT_NEAR(end - before->mapToScene(QPointF(before->width(), 0)).x(), c.gap, 0.01);
    }();
  }
}

// Under the pointer a film card's status gives way to its hint past the
// space between them, the row's 7 on either side of it.
TEST(RoomSpacers, AFilmCardsStatusGivesWayToTheHintUnderThePointer) {
  Films::registerTypes();
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    FilmCardView { x: 40; y: 40; width: 320; film: ({ "name": "Night Ferry", "art": "dusk", "status": "%1" }) }
})")
                   .replace(QStringLiteral("%1"), QString::fromUtf8(longWords)),
               QSize(600, 400), QStringLiteral("rooms/films"));
  ASSERT_TRUE(view.root());
  view.move(QPointF(200, 100));
  QQuickItem* status = shownIn(view.root(), QStringLiteral("status"));
  QQuickItem* hint = shownIn(view.root(), QStringLiteral("openHint"));
  ASSERT_TRUE(status && hint) << "no hint under the pointer";
  EXPECT_TRUE(status->property("truncated").toBool());
  EXPECT_NEAR(hint->mapToScene(QPointF(0, 0)).x() - status->mapToScene(QPointF(status->width(), 0)).x(), 7 + 7, 0.01);
}

// The relink sheet over a film that's given once the view stands.
constexpr const char* relinkScene = R"(
import QtQuick
import Korvessan
Item {
    property var film: null
    Loader {
        width: 620
        active: parent.film !== null
        sourceComponent: RelinkSheetView { film: parent.parent.film }
    }
})";

// The relink sheet's folder field: the folder's words give way past the
// row's 8 before the space that ends the field, inside its 10 of padding;
// and the search's line past the space before its bar.
TEST(RoomSpacers, TheRelinkFoldersWordsEndEighteenShortOfTheirField) {
  registerApplicationViews();
  FilmModel film;
  KitView view(QString::fromUtf8(relinkScene), QSize(700, 600), QStringLiteral("rooms/system"));
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QQuickItem* words = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    words = shownIn(view.root(), QStringLiteral("folderText"));
    return words && words->width() > 0;
  }));
  QQuickItem* field = words->parentItem();
  ASSERT_TRUE(field);
  EXPECT_NEAR(field->mapToScene(QPointF(field->width(), 0)).x() - words->mapToScene(QPointF(words->width(), 0)).x(),
              8 + 10, 0.01);

  // A folder chosen: the search's line gives way before the space of at
  // least 8 before the bar, the row's 8 on either side of that space.
  TestFolder folder;
  FakePlatform desktop;
  desktop.chosen = folder.path();
  film.platform = &desktop;
  auto* sheet = view.root()->findChild<RelinkSheet*>();
  ASSERT_TRUE(sheet);
  sheet->choose();
  QQuickItem *line = nullptr, *bar = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    line = shownIn(view.root(), QStringLiteral("progressText"));
    bar = shownIn(view.root(), QStringLiteral("relinkProgress"));
    return line && bar && line->width() > 0;
  }));
  EXPECT_NEAR(bar->mapToScene(QPointF(0, 0)).x() - line->mapToScene(QPointF(line->width(), 0)).x(), 8 + 8 + 8, 0.01);
  sheet->cancel();
  view.run();
  film.platform = nullptr;
}

// The search's line: the mark, then the words 8 after it, in a row as high
// as the tallest of them, 14 above the list; the mark a spinner while the
// search runs and a checkmark once it is done.
TEST(RoomSpacers, TheRelinkSearchLineStandsEightAfterItsMarkInARowAsHighAsItsWords) {
  registerApplicationViews();
  FilmModel film;
  KitView view(QString::fromUtf8(relinkScene), QSize(700, 600), QStringLiteral("rooms/system"));
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  TestFolder folder;
  FakePlatform desktop;
  desktop.chosen = folder.path();
  film.platform = &desktop;
  QQuickItem* sheetView = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (sheetView = shownIn(view.root(), QStringLiteral("relinkSheet"))); }));
  auto* sheet = view.root()->findChild<RelinkSheet*>();
  ASSERT_TRUE(sheet);
  // No take is offline: the search ends as it starts, and the checkmark shows.
  sheet->choose();
  QQuickItem *row = nullptr, *line = nullptr, *mark = nullptr, *list = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    row = shownIn(view.root(), QStringLiteral("progressRow"));
    line = shownIn(view.root(), QStringLiteral("progressText"));
    mark = shownIn(view.root(), QStringLiteral("searchDone"));
    list = shownIn(view.root(), QStringLiteral("relinkList"));
    return row && line && mark && list && line->width() > 0;
  }));
  EXPECT_EQ(line->property("text").toString(), QStringLiteral("0 of 0 found"));
  // A frame drawn: the sheet's column has placed its rows.
  (void)view.window().grabWindow();
  const auto left = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); };
  const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
  EXPECT_NEAR(left(line) - (left(mark) + mark->width()), 8, 0.01);
  EXPECT_NEAR(left(mark), left(row), 0.01);
  EXPECT_NEAR(row->height(), std::max(line->height(), mark->height()), 0.01);
  EXPECT_NEAR(top(line) + line->height() / 2, top(mark) + mark->height() / 2, 0.01);
  EXPECT_NEAR(top(list) - (top(row) + row->height()), 14, 0.01);
  film.platform = nullptr;
}

}  // namespace
}  // namespace korvessan::testing::roomspacers
