// The script's notes sheet on screen: the composer's chip naming the rows a
// note will be on stays inside the sheet however many rows it names, and the
// style's rules stand each beside its dot on the rule's first baseline.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(ScriptSheetView, TheComposersChipForManyRowsEndsInAnEllipsisInsideTheSheet) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    ScriptSheet {
        objectName: "sheet"
        width: 320
        height: 500
        film: null
        page: QtObject {
            signal changed
            property string tab: "notes"
            property string asking: ""
            property string noteText: ""
            property string noteKind: ""
            property var sheet: ({ "composer": {
                "line": "Note 3 on",
                "chip": "Rows 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35",
                "canSend": false } })
        }
    }
}
)",
               QSize(400, 520), "rooms/script");
  ASSERT_TRUE(view.root());
  auto* sheet = qobject_cast<QQuickItem*>(view.object("sheet"));
  auto* chip = qobject_cast<QQuickItem*>(view.object("composerChip"));
  ASSERT_TRUE(sheet && chip);
  ASSERT_TRUE(chip->isVisible());
  EXPECT_LE(chip->mapToItem(sheet, QPointF(chip->width(), 0)).x(), sheet->width() - 16 + 0.5)
      << "the chip runs past the sheet's margin";
  QQuickItem* text = nullptr;
  for (auto* c : chip->findChildren<QQuickItem*>())
    if (c->inherits("QQuickText")) text = c;
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->property("truncated").toBool()) << "the rows' names do not end in an ellipsis";
}

// A rule's line is aligned on its first baseline: the dot, a mark without
// words, stands on the baseline of the rule's first line, however many lines
// the rule takes.
TEST(ScriptSheetView, EachRuleOfTheStyleStandsBesideItsDotOnItsFirstBaseline) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    ScriptSheet {
        objectName: "sheet"
        width: 320
        height: 500
        film: null
        page: QtObject {
            signal changed
            property string tab: "notes"
            property string asking: ""
            property string noteText: ""
            property string noteKind: ""
            property var sheet: ({ "guidance": { "rules": [
                "Cut on the breath",
                "Hold every wide a beat past its last line, so the room settles before the next face" ] },
                "composer": { "canSend": false } })
        }
    }
}
)",
               QSize(400, 520), "rooms/script");
  ASSERT_TRUE(view.root());
  std::vector<QQuickItem*> dots, rules;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName() == QLatin1String("styleRuleDot")) dots.push_back(item);
    if (item->objectName() == QLatin1String("styleRuleText")) rules.push_back(item);
    for (auto* c : item->childItems()) walk(c);
  };
  walk(view.root());
  ASSERT_EQ(dots.size(), 2u);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_GT(rules[1]->property("lineCount").toInt(), 1) << "the long rule fits one line: it proves less";
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(rules[i]->property("text").toString().toStdString());
    const double baseline = rules[i]->mapToScene(QPointF(0, rules[i]->baselineOffset())).y();
    EXPECT_NEAR(dots[i]->mapToScene(QPointF(0, dots[i]->height())).y(), baseline, 0.01);
  }
}

}  // namespace
}  // namespace korvessan::testing
