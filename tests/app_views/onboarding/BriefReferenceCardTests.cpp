// A brief's reference card as drawn: its More symbol is the icon font's
// semibold at 12.
#include "app_views/KitViewHarness.hpp"

#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing::briefreferencecardtests {

namespace {

const char* cardScene = R"(
import QtQuick
import Korvessan
Column {
    width: 560
    spacing: 10
    BriefReferenceCard {
        objectName: "still"
        width: 560
        preview: true
        reference: ({ "id": "r1", "title": "Harbour", "why": "The light", "path": "/tmp/harbour.jpg",
                      "hasPath": true, "link": false })
        info: ({ "video": false })
    }
    BriefReferenceCard {
        objectName: "video"
        width: 560
        preview: true
        reference: ({ "id": "r2", "title": "Ridge", "why": "The pace", "path": "/tmp/ridge.mov",
                      "hasPath": true, "link": false })
        info: ({ "video": true })
    }
}
)";

}  // namespace

TEST(BriefReferenceCard, TheMoreSymbolIsSemibold) {
  registerApplicationViews();
  KitView view(cardScene, QSize(600, 300), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  (void)view.window().grabWindow();
  auto* symbol = qobject_cast<QQuickItem*>(view.object("referenceMoreSymbol"));
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->property("font").value<QFont>().weight(), QFont::DemiBold);
  EXPECT_DOUBLE_EQ(symbol->property("pixels").toDouble(), 12);
}

}  // namespace korvessan::testing::briefreferencecardtests
