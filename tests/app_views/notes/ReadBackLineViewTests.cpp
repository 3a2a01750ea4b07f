// A read-back line under the pointer moves the playhead to its note, the line
// being corrected as well as the others; a click on the open line opens
// nothing again, a click on a shut one opens it. The open line's "Update
// line" shows its key hint 5 after its words.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>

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

QQuickItem* readBackPart(QQuickItem* from, const std::function<bool(QQuickItem*)>& is) {
  if (!from) return nullptr;
  if (is(from)) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = readBackPart(child, is)) return found;
  return nullptr;
}

TEST(ReadBackLineView, UpdateLinesKeyHintStandsFiveAfterItsWords) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    QtObject {
        id: readBack
        property string correction: "Hold the wide longer"
        property var footage: []
        property bool canUpdate: true
        function hover(id) {}
        function begin(id) {}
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
                adjusted: false, editing: true, spoken: "3, Reframe, crop, for note: Tighter on her." })
    }
}
)"),
               QSize(400, 400), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  view.run();
  QQuickItem* update = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    update = qobject_cast<QQuickItem*>(view.object(QStringLiteral("correctionUpdate")));
    return update && update->isVisible() && update->width() > 0;
  }));
  const auto shownText = [&](const QString& text) {
    return readBackPart(update, [&](QQuickItem* i) {
      return i != update && i->isVisible() && i->inherits("QQuickText") && i->property("text").toString() == text;
    });
  };
  QQuickItem* words = shownText(QStringLiteral("Update line"));
  QQuickItem* hint = shownText(QStringLiteral("↩"));
  ASSERT_TRUE(words && hint);
  ASSERT_EQ(words->parentItem(), hint->parentItem());
  EXPECT_NEAR(hint->x() - (words->x() + words->width()), 5, 0.01);
}

}  // namespace
}  // namespace korvessan::testing
