// The program's own last words under a stopped run: selected with the
// pointer, Ctrl+C copies them.
#include "app_views/KitViewHarness.hpp"

#include <QClipboard>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// Drags the pointer across a line of text in a real window, presses Ctrl+C and compares the
// clipboard with what the text item reports as selected.
TEST(StopBodyCopy, TheProgramsLastWordsAreSelectedWithThePointerAndCopied) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    EditorStopBody {
        objectName: "body"
        x: 10
        y: 10
        width: 400
        mono: true
        text: "error: the session token expired at 14:06"
        program: "claudeCode"
    }
}
)",
               QSize(420, 80), QStringLiteral("pieces"));
  ASSERT_TRUE(view.root());
  auto* words = qobject_cast<QQuickItem*>(view.object(QStringLiteral("stopBody")));
  ASSERT_TRUE(words);
  // The drag's ends are worked out from the item's size, so layout must come first: at width 0 the
  // right end would fall at -1.
  ASSERT_TRUE(view.runUntil([&] { return words->width() > 0 && words->height() > 0; }));
  // A known text goes in first, so a Ctrl+C that copies nothing leaves "before" and fails the last
  // check.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  // A drag across the whole line selects it.
  const QPointF from = words->mapToScene(QPointF(1, words->height() / 2));
  const QPointF to = words->mapToScene(QPointF(words->width() - 1, words->height() / 2));
  view.press(from);
  // Eight moves in equal parts, the fourth halfway and the eighth exactly on the end point.
  for (int step = 1; step <= 8; ++step) view.move(from + (to - from) * (step / 8.0));
  view.release(to);
  ASSERT_FALSE(words->property("selectedText").toString().isEmpty()) << "the words can't be selected";
  QTest::keyClick(&view.window(), Qt::Key_C, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), words->property("selectedText").toString());
}

}  // namespace
}  // namespace korvessan::testing
