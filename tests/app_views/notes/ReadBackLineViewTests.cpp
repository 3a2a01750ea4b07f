// A read-back line under the pointer moves the playhead to its note, the line
// being corrected as well as the others; a click on the open line opens
// nothing again, a click on a shut one opens it.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(ReadBackLineView, ThePointerOverALineMovesThePlayheadAlsoWhileItIsCorrected) {
  registerApplicationViews();
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "the line being corrected" : "a shut line");
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var hovers: []
    property var begins: []
    QtObject {
        id: readBack
        property string correction: ""
        property var footage: []
        property bool canUpdate: false
        function hover(id) { root.hovers = root.hovers.concat([id]); }
        function begin(id) { root.begins = root.begins.concat([id]); }
        function send(id) {}
        function cancel() {}
    }
    ReadBackLineView {
        objectName: "line"
        x: 20
        y: 40
        width: 320
        readBack: readBack
        row: ({ id: "note-3", number: "3", outside: false, hasLine: true, plan: "Reframe to about 1.6× on Mara.",
                deltaBelow: "", deltaRight: "crop", quote: "“Tighter on her.”", correction: "", twoWays: false,
                adjusted: false, editing: %1, spoken: "3, Reframe, crop, for note: Tighter on her." })
    }
}
)")
                     .arg(editing ? "true" : "false"),
                 QSize(400, 400), QStringLiteral("rooms/notes"));
    ASSERT_TRUE(view.root());
    view.run();
    auto* row = qobject_cast<QQuickItem*>(view.object("line"));
    ASSERT_TRUE(row);
    view.move(QPointF(5, 5));
    // Over the plan's words, inside the row.
    view.move(row->mapToScene(QPointF(60, 8)));
    EXPECT_EQ(view.get("hovers").toStringList(), QStringList{"note-3"}) << "the playhead stayed where it was";
    view.click(row->mapToScene(QPointF(60, 8)));
    EXPECT_EQ(view.get("begins").toStringList(), editing ? QStringList{} : QStringList{"note-3"});
  }
}

}  // namespace
}  // namespace korvessan::testing
