// The questions tab's answered lines: the question and its answer stand
// beside the gem inside the tab's padding and the line's own 2 points, the
// gem's frame and the row's 9 before them.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

QQuickItem* part(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = part(child, name)) return found;
  return nullptr;
}

TEST(QuestionsTabView, AnAnsweredLinesWordsStandBesideTheGemInsideTheTabsPadding) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    QtObject {
        id: questions
        readonly property var cards: []
        readonly property var answered: [{
            id: "q", text: "Open on the wide of the harbour, or on the close one, where the ferry's horn sounds first?",
            summary: "You chose “The close one”."
        }]
    }
    QuestionsTab {
        objectName: "tab"
        width: 300
        height: 400
        questions: questions
    }
}
)",
               QSize(320, 420), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  view.run();
  QQuickItem* tab = part(view.root(), "tab");
  QQuickItem* line = part(tab, "answeredLine");
  QQuickItem* summary = part(tab, "answerSummary");
  ASSERT_TRUE(tab && line && summary);
  QQuickItem* gem = line->childItems().value(0);
  ASSERT_TRUE(gem);
  const QPointF words = summary->mapToItem(tab, QPointF(0, 0));
  EXPECT_NEAR(words.x(), gem->mapToItem(tab, QPointF(gem->width(), 0)).x() + 9, 0.01);
  EXPECT_NEAR(words.x() + summary->width(), tab->width() - 12 - 2, 0.01) << "the words run past the tab's padding";
}

}  // namespace
}  // namespace korvessan::testing
