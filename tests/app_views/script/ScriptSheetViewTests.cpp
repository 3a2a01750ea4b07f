// The script's notes sheet on screen: the composer's chip naming the rows a
// note will be on stays inside the sheet however many rows it names, and the
// guidance while the editor writes stands inside the sheet's padding.
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

// Lays the notes sheet out at a fixed size over a small page object written in the scene, then
// measures the drawn items. Positions are mapped into the sheet's own coordinates, so they can be
// compared with its width less a margin of 16. This first test feeds the composer a chip naming
// eighteen rows, far more than fit; the second feeds it guidance with a long lead and two rules.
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
  // The chip's right edge may reach 320 - 16 + 0.5 = 304.5.
  EXPECT_LE(chip->mapToItem(sheet, QPointF(chip->width(), 0)).x(), sheet->width() - 16 + 0.5)
      << "the chip runs past the sheet's margin";
  QQuickItem* text = nullptr;
  // The text is found by its class name, as the chip's label is not looked up by an object name;
  // if there were several, the last would be taken.
  for (auto* c : chip->findChildren<QQuickItem*>())
    if (c->inherits("QQuickText")) text = c;
  ASSERT_TRUE(text);
  // A chip held to the right width could still cut its words off bare; Qt sets truncated when the
  // text is elided.
  EXPECT_TRUE(text->property("truncated").toBool()) << "the rows' names do not end in an ellipsis";
}

// While the editor writes the script the guidance's lead stays inside the
// sheet's padding beside its gem, and each rule's dot stands on the rule's
// first baseline.
TEST(ScriptSheetView, TheGuidanceKeepsItsLeadInsideThePaddingAndItsDotsOnTheRulesBaselines) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    ScriptSheet {
        objectName: "sheet"
        width: 360
        height: 600
        film: null
        page: QtObject {
            signal changed
            property string tab: "notes"
            property string asking: ""
            property string noteText: ""
            property string noteKind: ""
            property var sheet: ({
                "notes": [],
                "guidance": {
                    "writing": true,
                    "lead": "I’m writing what we see under each line, from the Quiet documentary style.",
                    "rules": ["Hold on faces longer than feels comfortable, and let the pause speak.", "Cut on breath."],
                    "closing": "Leave notes while I write. I’ll read them when you turn them over." },
                "composer": { "line": "Select rows to leave a note", "canSend": false } })
        }
    }
}
)",
               QSize(400, 620), "rooms/script");
  ASSERT_TRUE(view.root());
  auto* sheet = qobject_cast<QQuickItem*>(view.object("sheet"));
  auto* lead = qobject_cast<QQuickItem*>(view.object("guidanceLead"));
  ASSERT_TRUE(sheet && lead);
  // The lead must wrap, or its right edge would say little about a long text meeting the padding.
  ASSERT_GE(lead->property("lineCount").toInt(), 2);
  // The limit here is 360 - 16 = 344, with 0.01 for rounding.
  EXPECT_LE(lead->mapToItem(sheet, QPointF(lead->width(), 0)).x(), sheet->width() - 16 + 0.01)
      << "the lead runs past the sheet's padding";
  int rules = 0;
  std::vector<QQuickItem*> dots;
  // A std::function, because the lambda has to call itself by name. It follows childItems, the
  // visual tree, and gathers the dots in the order it meets them.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == "ruleDot") dots.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(sheet);
  for (auto* dot : dots) {
    SCOPED_TRACE(rules);
    QQuickItem* text = nullptr;
    // Each dot is paired with the rule text under the same parent, so one rule's dot is never
    // measured against another's words.
    for (auto* sibling : dot->parentItem()->childItems())
      if (sibling->objectName() == "ruleText") text = sibling;
    ASSERT_TRUE(text);
    // The dot's bottom edge is compared with the text's top plus its baseline offset. That offset
    // belongs to the first line, so a rule that wraps is still measured there and not at its last
    // line.
    EXPECT_NEAR(dot->mapToItem(sheet, QPointF(0, dot->height())).y(),
                text->mapToItem(sheet, QPointF(0, text->baselineOffset())).y(), 0.01);
    ++rules;
  }
  // Without this count a sheet that drew no dots would pass, since the loop above would never run.
  EXPECT_EQ(rules, 2);
}

}  // namespace
}  // namespace korvessan::testing
