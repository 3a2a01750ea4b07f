// The Library tab of the settings on its sample content: the Library row is
// a link row, lit under the pointer, that opens the Library page, whose bar
// is the settings' own and goes back to the pane.
#include "app/AppTestSupport.hpp"
#include "app/kit/HelpTips.hpp"
#include "app/models/LibraryModel.hpp"
#include "app_views/KitViewHarness.hpp"
#include "support/TestFolder.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* librarySettingsScene = R"(
import QtQuick
import Korvessan
import Korvessan.Pieces
import Korvessan.Settings
Item {
    id: root
    property var pages: SettingsPages { root: "Library" }
    readonly property int depth: pages.count
    SettingsView { width: 940; height: 700; tab: "library"; preview: true; pages: root.pages; panes: SettingsPanes {} }
}
)";

QQuickItem* librarySettingsItem(QQuickItem* from, const QString& name) {
  if (!from || !from->isVisible()) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = librarySettingsItem(child, name)) return found;
  return nullptr;
}

TEST(LibrarySettingsView, TheLibraryRowLightsUnderThePointerAndItsPageGoesBackByTheSettingsBar) {
  registerApplicationViews();
  KitView view(QString::fromUtf8(librarySettingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  QQuickItem* row = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (row = librarySettingsItem(view.root(), "librarySummaryRow")) != nullptr; }));
  const QPointF over = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
  QTest::mouseMove(&view.window(), over.toPoint());
  EXPECT_TRUE(view.runUntil([&] { return librarySettingsItem(row, "linkHover") != nullptr; }))
      << "the row doesn't light under the pointer";

  view.click(over);
  ASSERT_TRUE(view.runUntil([&] { return view.get("depth").toInt() == 1; }));
  QQuickItem* page = nullptr;
  ASSERT_TRUE(
      view.runUntil([&] { return (page = librarySettingsItem(view.root(), "settingsLibraryPage")) != nullptr; }));
  QQuickItem* back = librarySettingsItem(page, "settingsBack");
  ASSERT_TRUE(back) << "the page's bar is not the settings' own";
  // A page named as its tab: the button says only "Back", its help where it goes.
  EXPECT_EQ(librarySettingsItem(back, "backText")->property("text").toString(), QStringLiteral("Back"));
  // Under the resting pointer, the tip the kit shows says it.
  const QPointF onBack = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
  view.move(onBack);
  EXPECT_TRUE(view.runUntil(
      [&] { return Kit::HelpTips::instance()->shownOn(back) == QStringLiteral("Back to Library (esc)"); }, {}, 3000))
      << "the tip shows \"" << Kit::HelpTips::instance()->shownOn(back).toStdString() << "\"";
  view.click(onBack);
  EXPECT_TRUE(view.runUntil([&] { return view.get("depth").toInt() == 0; }));
}

// A card's page, pushed from the Library page, stands under the settings'
// own bar with no title, its detail 10 in, and its back button goes back to
// the Library page.
TEST(LibrarySettingsView, ACardsPageStandsUnderTheSettingsBarWhichGoesBack) {
  registerApplicationViews();
  // Empty shelves of the case's own: the built-in cards alone, the shared
  // library's entries put back however the case ends.
  TestFolder root;
  ScopedEnv sounds("KORVESSAN_SOUNDS_PATH", (root / "Sounds").string());
  ScopedEnv images("KORVESSAN_IMAGES_PATH", (root / "Images").string());
  struct EntriesKept {
    std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
    ~EntriesKept() { LibraryModel::shared().setEntries(saved); }
  } kept;
  std::filesystem::create_directories(root / "Sounds");
  std::filesystem::create_directories(root / "Images");
  LibraryModel::shared().load();
  KitView view(QString::fromUtf8(librarySettingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  QQuickItem* row = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (row = librarySettingsItem(view.root(), "librarySummaryRow")) != nullptr; }));
  view.click(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)));
  QQuickItem* card = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    QQuickItem* page = librarySettingsItem(view.root(), "settingsLibraryPage");
    return page && (card = librarySettingsItem(page, "libraryCard")) != nullptr && card->width() > 0;
  }));
  view.click(card->mapToScene(QPointF(card->width() / 2, card->height() / 2)));
  QQuickItem* entry = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    return view.get("depth").toInt() == 2 &&
           (entry = librarySettingsItem(view.root(), "settingsLibraryEntryPage")) != nullptr;
  })) << "the card pushed no page";
  QQuickItem* bar = librarySettingsItem(entry, "settingsBackBar");
  ASSERT_TRUE(bar) << "the card's page stands under no settings bar";
  EXPECT_EQ(librarySettingsItem(entry, "libraryBackBar"), nullptr);
  EXPECT_EQ(librarySettingsItem(bar, "barTitle"), nullptr) << "the bar has a title";
  EXPECT_DOUBLE_EQ(bar->height(), 44);
  QQuickItem* back = librarySettingsItem(bar, "settingsBack");
  ASSERT_TRUE(back);
  // One level down from the Library page, the button names it.
  EXPECT_EQ(librarySettingsItem(back, "backText")->property("text").toString(), QStringLiteral("Library"));
  // And under the resting pointer the kit's tip says where it goes.
  const QPointF onBack = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
  view.move(onBack);
  EXPECT_TRUE(view.runUntil(
      [&] { return Kit::HelpTips::instance()->shownOn(back) == QStringLiteral("Back to Library (esc)"); }, {}, 3000))
      << "the tip shows \"" << Kit::HelpTips::instance()->shownOn(back).toStdString() << "\"";
  view.click(onBack);
  EXPECT_TRUE(view.runUntil([&] { return view.get("depth").toInt() == 1; }));
  EXPECT_TRUE(view.runUntil([&] { return librarySettingsItem(view.root(), "settingsLibraryPage") != nullptr; }));
}

// Under the resting pointer, each folder's field tells its whole path, which
// the field itself may shorten.
TEST(LibrarySettingsView, AFoldersFieldTellsItsWholePathUnderThePointer) {
  registerApplicationViews();
  TestFolder root;
  ScopedEnv sounds("KORVESSAN_SOUNDS_PATH", (root / "Sounds").string());
  KitView view(QString::fromUtf8(librarySettingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  QQuickItem* path = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (path = librarySettingsItem(view.root(), "libraryFolderPath")) != nullptr; }));
  QQuickItem* field = path->parentItem();
  ASSERT_TRUE(field);
  EXPECT_EQ(path->property("text").toString(), QStringLiteral("~/Videos/Korvessan/Sounds"));
  view.move(field->mapToScene(QPointF(field->width() / 2, field->height() / 2)));
  const QString whole = QString::fromStdString((root / "Sounds").string());
  EXPECT_TRUE(view.runUntil([&] { return Kit::HelpTips::instance()->shownOn(field) == whole; }, {}, 3000))
      << "the tip shows \"" << Kit::HelpTips::instance()->shownOn(field).toStdString() << "\"";
}

// The Library tab lays its groups out as the Styles tab does: the first one
// at the same place and width, the next ones straight under it.
TEST(LibrarySettingsView, TheLibraryTabsGroupsStandWhereTheStylesTabsDo) {
  registerApplicationViews();
  const auto firstGroupOf = [](const char* tab, const char* group) {
    const QString scene =
        QString::fromUtf8(librarySettingsScene).replace("tab: \"library\"", QStringLiteral("tab: \"%1\"").arg(tab));
    KitView view(scene, QSize(940, 700), QStringLiteral("rooms/settings"));
    QQuickItem* found = nullptr;
    EXPECT_TRUE(view.runUntil([&] { return (found = librarySettingsItem(view.root(), group)) != nullptr; }));
    (void)view.window().grabWindow();
    return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height())) : QRectF();
  };
  const QRectF styles = firstGroupOf("styles", "everyFilm");
  const QRectF library = firstGroupOf("library", "libraryGroup");
  ASSERT_FALSE(styles.isEmpty());
  EXPECT_EQ(library.topLeft(), styles.topLeft());
  EXPECT_EQ(library.width(), styles.width());

  KitView view(QString::fromUtf8(librarySettingsScene), QSize(940, 700), QStringLiteral("rooms/settings"));
  QQuickItem *first = nullptr, *techniques = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    first = librarySettingsItem(view.root(), "libraryGroup");
    techniques = librarySettingsItem(view.root(), "techniquesGroup");
    return first && techniques;
  }));
  (void)view.window().grabWindow();
  EXPECT_EQ(techniques->mapToScene(QPointF(0, 0)).y(), first->mapToScene(QPointF(0, first->height())).y());
}

}  // namespace
}  // namespace korvessan::testing
