// The settings view's two values handed down the item tree: the nearest
// item up the tree that set one gives it; none and false where none did,
// and a move to another branch reads that branch's.
#include "app/pieces/SettingsPages.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* valuesScene = R"(
import QtQuick
import Korvessan.Pieces
Item {
    id: root
    property var outerPages: SettingsPages { root: "Styles" }
    property var innerPages: SettingsPages { root: "Library" }
    readonly property var leafPages: leaf.SettingsValues.settingsPages
    readonly property bool leafPreview: leaf.SettingsValues.settingsPreview
    readonly property var strayPages: stray.SettingsValues.settingsPages
    readonly property bool strayPreview: stray.SettingsValues.settingsPreview
    function moveLeafOut() { leaf.parent = root; }
    Item {
        SettingsValues.pages: root.outerPages
        SettingsValues.preview: true
        Item {
            SettingsValues.pages: root.innerPages
            Item { id: leaf }
        }
    }
    Item { id: stray }
}
)";

TEST(SettingsValuesTree, TheNearestSetterGivesEachValue) {
  KitView view(QString::fromUtf8(valuesScene), QSize(200, 200), QStringLiteral("rooms/settings"));
  auto pagesOf = [&](const char* name) { return qobject_cast<SettingsPages*>(view.get(name).value<QObject*>()); };
  ASSERT_TRUE(pagesOf("leafPages"));
  EXPECT_EQ(pagesOf("leafPages")->root(), QStringLiteral("Library")) << "the inner stack is nearer";
  EXPECT_TRUE(view.get("leafPreview").toBool()) << "the preview flag from further up";
  EXPECT_EQ(pagesOf("strayPages"), nullptr);
  EXPECT_FALSE(view.get("strayPreview").toBool());
  view.call("moveLeafOut");
  EXPECT_EQ(pagesOf("leafPages"), nullptr) << "moved out of the settings, it reads none";
  EXPECT_FALSE(view.get("leafPreview").toBool());
}

}  // namespace
}  // namespace korvessan::testing
