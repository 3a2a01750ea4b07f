// The shot inspector's word fields on screen: two lines high with one line
// typed, growing a line at a time to eight, then scrolling the text to keep
// the cursor in view; the text 10 in from the sides and 8 from the top.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace korvessan::testing::inspectortextfieldtests {

using namespace korvessan::testing;

namespace {

const char* fieldScene = R"(
import QtQuick
import Korvessan
Item {
    property alias text: field.text
    InspectorTextField {
        id: field
        objectName: "field"
        width: 300
        onEdited: t => text = t
    }
}
)";

TEST(InspectorTextField, ShowsTwoToEightLinesPaddedTenAndEight) {
  registerApplicationViews();
  KitView view(fieldScene, QSize(320, 400), QStringLiteral("rooms/breakdown"));
  ASSERT_TRUE(view.root());
  auto* field = qobject_cast<QQuickItem*>(view.object("field"));
  auto* editor = qobject_cast<QQuickItem*>(view.object("editor"));
  auto* scroller = qobject_cast<QQuickItem*>(view.object("scroller"));
  ASSERT_TRUE(field && editor && scroller);
  const QPointF inset = editor->mapToItem(field, QPointF(0, 0));
  EXPECT_DOUBLE_EQ(inset.x(), 10);
  EXPECT_DOUBLE_EQ(inset.y(), 8);
  EXPECT_DOUBLE_EQ(field->width() - (inset.x() + editor->width()), 10);

  const double step = field->property("lineStep").toDouble();
  ASSERT_GT(step, 10);
  struct Case {
    const char* what;
    QString text;
    int lines;
  };
  QString twelve = "one";
  for (int i = 2; i <= 12; ++i) twelve += "\n" + QString::number(i);
  for (const Case& c :
       {Case{"empty", "", 2}, Case{"one line", "The ferry leaves.", 2}, Case{"three lines", "one\ntwo\nthree", 3},
        Case{"eight lines", "1\n2\n3\n4\n5\n6\n7\n8", 8}, Case{"twelve lines", twelve, 8}}) {
    SCOPED_TRACE(c.what);
    view.set("text", c.text);
    EXPECT_NEAR(field->height(), c.lines * step + 16, 0.01);
    EXPECT_NEAR(scroller->height(), c.lines * step, 0.01);
  }
  // Past eight lines the text scrolls, and the end typed stays in view.
  EXPECT_TRUE(scroller->property("interactive").toBool());
  editor->forceActiveFocus();
  QTest::keyClick(&view.window(), Qt::Key_End, Qt::ControlModifier);
  view.run();
  const double contentY = scroller->property("contentY").toDouble();
  EXPECT_NEAR(contentY, 4 * step, 1) << "the last line is not in view";
}

}  // namespace
}  // namespace korvessan::testing::inspectortextfieldtests
