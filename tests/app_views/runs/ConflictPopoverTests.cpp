// The conflict order's popover: the list on the kit's settings card, and the
// note beside "Restore default" on the settings notes' own lines.
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// Searches depth first, testing an item before its children, and gives null when nothing matches.
// isVisible() is false under a hidden ancestor too, so a part in a closed popover isn't found.
QQuickItem* conflictPart(QQuickItem* at, const QString& name) {
  if (at->isVisible() && at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = conflictPart(c, name)) return found;
  return nullptr;
}

TEST(ConflictPopover, TheListStandsOnTheSettingsCardAndTheNoteOnItsLines) {
  Shell::registerTypes();
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    ConflictOrderRow { x: 20; y: 20; width: 560 }
})",
               QSize(600, 600), "rooms/runs");
  ASSERT_TRUE(view.root());
  view.click(view.centre("changeConflictOrder"));
  QQuickItem* card = nullptr;
  // The card is looked up afresh on each pass, since the click may not have opened the popover
  // yet. The height bound holds off the measurements until the card has real content in it.
  ASSERT_TRUE(view.runUntil([&] {
    card = qobject_cast<QQuickItem*>(view.object("conflictOrderCard"));
    return card && card->height() > 100;
  }));
  QQuickItem* background = conflictPart(card, QStringLiteral("systemCardBackground"));
  ASSERT_TRUE(background) << "the list stands on no settings card";
  EXPECT_EQ(background->property("radius").toDouble(), 10);
  // Starting from the card's parent also reaches a note that stands beside the card, not just one
  // inside it.
  QQuickItem* note = conflictPart(card->parentItem(), QStringLiteral("groupNote"));
  ASSERT_TRUE(note) << "the popover's note is no settings note";
  EXPECT_TRUE(note->property("text").toString().startsWith(
      QStringLiteral("The higher kind wins, and the editor tells you in the read-back. Drag to reorder.")));
  const int lines = note->property("lineCount").toInt();
  // With two lines the height expected below is 2 × (14 + 2.99) = 33.98, against 28 for bare
  // lines, far outside the tolerance.
  ASSERT_GE(lines, 2);
  // A settings note's web-style lines: the 11.5-point line (14) and
  // 11.5 × (1.45 − 1.19) more.
  EXPECT_NEAR(note->height(), lines * (14 + 11.5 * 0.26), 0.05);
  // "Restore default" stands on the note's first line.
  auto* restore = qobject_cast<QQuickItem*>(view.object("restoreConflictOrder"));
  ASSERT_TRUE(restore);
  QQuickItem* label = nullptr;
  // A std::function, because a plain lambda can't call itself by name. It doesn't stop at a match,
  // so the last label with this text wins.
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->inherits("QQuickText") && item->property("text").toString() == "Restore default") label = item;
    for (auto* child : item->childItems()) find(child);
  };
  find(restore);
  ASSERT_TRUE(label);
  // The two texts have different parents, so their baselines are compared in scene coordinates.
  EXPECT_NEAR(label->mapToScene(QPointF(0, label->baselineOffset())).y(),
              note->mapToScene(QPointF(0, note->baselineOffset())).y(), 0.5);
}

}  // namespace
}  // namespace korvessan::testing
