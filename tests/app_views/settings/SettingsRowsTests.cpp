// Settings rows and groups as panes build them: the hairlines between rows,
// the dimmed disabled row, a long detail that wraps beside a control of its
// own size, the group's paddings, and the flash that lights the row
// "settingsFlash" names and empties the key a second later, or at once when
// the lit row leaves the screen.
#include "app/models/AppPreferences.hpp"
#include "app_views/KitViewHarness.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* rowsScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings
Item {
    property alias shown: group.visible
    property alias lastEnabled: last.enabled
    SettingsGroup {
        id: group
        objectName: "group"
        width: 520
        label: "Playback"
        SettingsRow { objectName: "firstRow"; first: true; label: "Audio output"; Item { width: 120; height: 24 } }
        SettingsRow {
            objectName: "longRow"
            label: "Loudness target"
            detail: "A detail long enough to need more than one line beside its control, however wide the pane is drawn, because it goes on."
            Item { objectName: "longControl"; width: 180; height: 28 }
        }
        SettingsRow { objectName: "twinRow"; label: "Audio output" }
        SettingsRow { id: last; objectName: "lastRow"; label: "Film grain" }
    }
}
)";

QStringList litRows(KitView& view) {
  QStringList lit;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == QStringLiteral("rowFlash") && item->isVisible()) lit << item->parentItem()->objectName();
    for (auto* child : item->childItems()) walk(child);
  };
  walk(view.root());
  return lit;
}

std::optional<std::string> flashKey() {
  return AppPreferences::text("settingsFlash");
}

TEST(SettingsRows, HairlinesDimmingWrappingAndTheGroupsPaddings) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  KitView view(QString::fromUtf8(rowsScene), QSize(600, 600), QStringLiteral("rooms/settings"));
  auto item = [&](const char* name) { return qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(name))); };
  auto hairline = [&](const char* row) {
    for (QQuickItem* child : item(row)->childItems())
      if (child->objectName() == QStringLiteral("rowHairline")) return child->isVisible();
    ADD_FAILURE() << row;
    return false;
  };
  EXPECT_FALSE(hairline("firstRow")) << "no line at the card's top edge";
  EXPECT_TRUE(hairline("longRow"));
  EXPECT_TRUE(hairline("lastRow"));
  EXPECT_EQ(item("firstRow")->height(), 44) << "a short row keeps its minimum height";

  QObject* detail = nullptr;
  for (QQuickItem* child : item("longRow")->childItems())
    for (QQuickItem* inner : child->childItems())
      if (inner->objectName() == QStringLiteral("rowDetail")) detail = inner;
  ASSERT_TRUE(detail);
  EXPECT_GT(detail->property("lineCount").toInt(), 1) << "the detail wraps";
  QQuickItem* control = item("longControl");
  EXPECT_EQ(control->width(), 180) << "the control keeps its own size";
  const QPointF controlEnd = control->mapToItem(item("longRow"), QPointF(control->width(), 0));
  EXPECT_EQ(controlEnd.x(), 520 - 14) << "inside the row's padding";

  view.set("lastEnabled", false);
  EXPECT_DOUBLE_EQ(item("lastRow")->opacity(), 0.5);
  EXPECT_DOUBLE_EQ(item("longRow")->opacity(), 1);

  // A group without a note ends 6 below its card.
  QQuickItem* card = item("groupCard");
  EXPECT_EQ(item("group")->height(), card->y() + card->height() + 6);
}

// A group's note stands 8 under its card on web-style lines of 1.45 times
// 11.5: half of their 2.99 of spacing above its first line, under the 8, and
// half under its last, short or wrapped.
TEST(SettingsRows, AGroupsNoteStandsOnItsWebStyleLinesEightUnderTheCard) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  const char* notes[] = {"Short.",
                         "A note long enough to wrap onto more than one line under a narrow card, since it goes on and "
                         "on about what the rows above it do."};
  for (const char* note : notes) {
    SCOPED_TRACE(note);
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings
SettingsGroup {
    objectName: "group"
    width: 320
    label: "Playback"
    note: "%1"
    SettingsRow { first: true; label: "Audio output" }
}
)")
                     .arg(QString::fromUtf8(note)),
                 QSize(400, 400), QStringLiteral("rooms/settings"));
    QQuickItem* group = view.root();
    QQuickItem* card = nullptr;
    QQuickItem* shownNote = nullptr;
    for (QQuickItem* child : group->childItems()) {
      if (child->objectName() == QStringLiteral("groupCard")) card = child;
      if (child->objectName() == QStringLiteral("groupNote")) shownNote = child;
    }
    ASSERT_TRUE(card && shownNote);
    const double spacing = 11.5 * (1.45 - 1.19);
    const double pitch = shownNote->property("sizeLine").toDouble() + spacing;
    const int lines = shownNote->property("lineCount").toInt();
    ASSERT_GE(lines, 1);
    const double cardEnd = card->y() + card->height();
    EXPECT_NEAR(shownNote->y() - cardEnd, 0, 0.01);
    EXPECT_NEAR(shownNote->property("topPadding").toDouble(), 8 + spacing / 2, 0.01) << "the first line's half above";
    // The 8, half the spacing, the lines with the spacing between them, and half under the last.
    EXPECT_NEAR(shownNote->height(), 8 + spacing / 2 + (lines * pitch - spacing) + spacing / 2, 0.01);
    EXPECT_NEAR(group->implicitHeight(), cardEnd + shownNote->height() + 6, 0.01);
  }
}

TEST(SettingsRows, TheNamedRowsFlashAndTheKeyIsEmptiedAfterASecondOrWhenTheyLeave) {
  TestFolder folder;
  ScopedEnv config("KORVESSAN_CONFIG_DIR", folder.path().string());
  registerApplicationViews();
  KitView view(QString::fromUtf8(rowsScene), QSize(600, 600), QStringLiteral("rooms/settings"));

  // A label no row carries stays stored.
  AppPreferences::set("settingsFlash", std::string("Reduce motion"));
  view.run();
  EXPECT_TRUE(litRows(view).isEmpty());
  EXPECT_EQ(flashKey(), std::optional<std::string>("Reduce motion"));

  // Both rows of one label light at once, no other; the key empties later.
  AppPreferences::set("settingsFlash", std::string("Audio output"));
  view.run();
  EXPECT_EQ(litRows(view), (QStringList{"firstRow", "twinRow"}));
  EXPECT_EQ(flashKey(), std::optional<std::string>("Audio output")) << "not emptied at once";
  ASSERT_TRUE(view.runUntil([] { return flashKey() == std::optional<std::string>(""); }));
  EXPECT_TRUE(litRows(view).isEmpty());

  // A lit row leaving the screen empties the key then and there.
  AppPreferences::set("settingsFlash", std::string("Film grain"));
  view.run();
  EXPECT_EQ(litRows(view), QStringList{"lastRow"});
  view.set("shown", false);
  EXPECT_EQ(flashKey(), std::optional<std::string>(""));

  // A row that isn't on screen neither lights nor empties the key.
  AppPreferences::set("settingsFlash", std::string("Film grain"));
  view.run();
  EXPECT_EQ(flashKey(), std::optional<std::string>("Film grain"));
  view.set("shown", true);
  EXPECT_EQ(litRows(view), QStringList{"lastRow"}) << "lit once it shows";
  ASSERT_TRUE(view.runUntil([] { return flashKey() == std::optional<std::string>(""); }));
}

}  // namespace
}  // namespace korvessan::testing
