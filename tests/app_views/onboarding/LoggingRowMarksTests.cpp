// A logging row's status mark as drawn: a logged take's tick at 12 points,
// semibold, in the approving green; a take that needs the director the
// warning triangle at 13 in the alert's red, at the font's own weight.
#include "app/kit/Gate.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing::loggingrowmarkstests {

TEST(LoggingRowMarks, ALoggedTakesTickIsSemiboldAndTheWarningKeepsItsWeight) {
  registerApplicationViews();
  struct Case {
    const char* kind;
    double pixels;
    int weight;
    const char* colour;
  };
  for (const Case& c : {Case{"done", 12, QFont::DemiBold, "approve"}, Case{"needsYou", 13, QFont::Normal, "alert"}}) {
    SCOPED_TRACE(c.kind);
    KitView view(QString::fromLatin1(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    property color approve: Gate.state.approve
    property color alert: Gate.state.alert
    LoggingTakeRow {
        width: 900
        fileWidth: 200
        statusWidth: 180
        entry: ({ "id": "t1", "kind": "%1", "sound": false, "name": "A001.mov", "subtitle": "A1",
                  "duration": "0:02", "scene": "—", "selected": false, "preview": true, "art": "dusk",
                  "status": "Logged", "statusAccessible": "Logged" })
    }
}
)")
                     .arg(QString::fromLatin1(c.kind)),
                 QSize(960, 80), "rooms/onboarding");
    ASSERT_TRUE(view.root());
    auto* mark = qobject_cast<QQuickItem*>(view.object("loggingMark_t1"));
    ASSERT_TRUE(mark && mark->isVisible());
    const QFont font = mark->property("font").value<QFont>();
    EXPECT_EQ(font.weight(), c.weight);
    EXPECT_DOUBLE_EQ(mark->property("pixels").toDouble(), c.pixels);
    EXPECT_EQ(mark->property("color").value<QColor>().rgb(), view.get(c.colour).value<QColor>().rgb());
  }
}

}  // namespace korvessan::testing::loggingrowmarkstests
