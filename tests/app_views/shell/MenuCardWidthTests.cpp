// The kit's menu card as wide as its widest row, however long, and never
// narrower than its least width; opened in a window narrower than that row,
// the card keeps inside the window and the title ends in an ellipsis.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace korvessan::testing {
namespace {

const char* cardScene = R"(
import QtQuick
import Korvessan
Item {
    property var entries: []
    GateMenuCard {
        objectName: "card"
        entries: parent.entries
        minWidth: 200
    }
}
)";

const char* popupScene = R"(
import QtQuick
import Korvessan
Item {
    Item {
        objectName: "anchor"
        x: 20
        y: 20
        width: 100
        height: 20
        GateMenuPopup {
            id: menu
            entries: [{ "kind": "item", "id": 1, "title": "Show the Take Shot on the Second Day of the Shoot in the Dailies Room at Once" }]
            minWidth: 200
        }
    }
    function openMenu() { menu.open(); }
}
)";

const QString longTitle =
    QStringLiteral("Show the Take Shot on the Second Day of the Shoot in the Dailies Room at Once");

QQuickItem* titleIn(QQuickItem* item) {
  if (item->objectName() == QStringLiteral("menuRowTitle")) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = titleIn(child)) return found;
  return nullptr;
}

TEST(MenuCardWidth, TheCardGrowsToItsWidestRowAndNoNarrowerThanItsLeast) {
  registerApplicationViews();
  KitView view(cardScene, QSize(1200, 300), QStringLiteral("shell"));
  ASSERT_TRUE(view.root());
  auto* card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("card")));
  ASSERT_TRUE(card);
  // No entries: its padding alone, the least width wide.
  EXPECT_EQ(card->width(), 200);
  EXPECT_EQ(card->height(), 10);

  QVariantList entries{QVariantMap{{"kind", "item"}, {"title", longTitle}, {"key", "Ctrl+D"}},
                       QVariantMap{{"kind", "separator"}, {"title", ""}},
                       QVariantMap{{"kind", "item"}, {"title", "Copy"}}};
  view.set("entries", entries);
  QQuickItem* title = titleIn(card);
  ASSERT_TRUE(title);
  EXPECT_FALSE(title->property("truncated").toBool()) << "the long title was cut short";
  EXPECT_NEAR(title->width(), title->implicitWidth(), 0.01);
  // The row: 10, the 14 icon slot, 9, the title, 9, at least 24, 9, the hint, 10;
  // the card 5 around it.
  QQuickItem* row = title->parentItem();
  ASSERT_TRUE(row);
  EXPECT_GT(card->width(), 440);
  EXPECT_NEAR(card->width(), row->implicitWidth() + 10, 0.01);
  EXPECT_NEAR(row->width(), row->implicitWidth(), 0.01);
}

// A row's parts stand 9 apart and its flexible space is at least 24, so the
// space's 9 on both sides count too: a hint stands 42 after the title, and a
// row without one ends 9 + 24 after its title, then its 10.
TEST(MenuCardWidth, ARowsFlexibleSpaceStandsBetweenTwoOfItsGaps) {
  registerApplicationViews();
  struct Case {
    const char* name;
    QVariantMap entry;
  };
  const Case cases[] = {
      {"with a hint", QVariantMap{{"kind", "item"}, {"title", "Copy Time"}, {"key", "Ctrl+Shift+C"}}},
      {"without", QVariantMap{{"kind", "item"}, {"title", "Show This Take in Dailies"}}},
      {"a submenu", QVariantMap{{"kind", "submenu"}, {"title", "Kind"}, {"key", "Feeling"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(cardScene, QSize(1200, 300), QStringLiteral("shell"));
    ASSERT_TRUE(view.root());
    view.root()->findChild<QQuickItem*>(QStringLiteral("card"))->setProperty("minWidth", 0);
    view.set("entries", QVariantList{c.entry});
    auto* card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("card")));
    QQuickItem* title = titleIn(card);
    ASSERT_TRUE(title);
    QQuickItem* row = title->parentItem();
    QQuickItem* hint = nullptr;
    for (QQuickItem* child : row->childItems())
      if (child->inherits("QQuickText") && child != title && child->isVisible()) hint = child;
    const double titleEnd = title->x() + title->width();
    if (c.entry.contains("key")) {
      ASSERT_TRUE(hint);
      EXPECT_NEAR(hint->x() - titleEnd, 42, 0.01);
      EXPECT_NEAR(row->width() - (hint->x() + hint->width()), 10, 0.01);
    } else {
      EXPECT_FALSE(hint);
      EXPECT_NEAR(row->width() - titleEnd, 9 + 24 + 10, 0.01);
    }
    EXPECT_NEAR(card->width(), row->width() + 10, 0.01);
  }
}

TEST(MenuCardWidth, OpenedInANarrowWindowTheCardKeepsInsideItAndTheTitleEndsInAnEllipsis) {
  registerApplicationViews();
  KitView view(popupScene, QSize(420, 300), QStringLiteral("shell"));
  ASSERT_TRUE(view.root());
  view.call("openMenu");
  ASSERT_TRUE(view.runUntil([&] {
    auto* card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("kitMenuCard")));
    return card && card->isVisible() && card->width() > 0;
  }));
  auto* card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("kitMenuCard")));
  ASSERT_TRUE(card);
  EXPECT_LE(card->width(), 420 - 16);
  EXPECT_GE(card->width(), 200);
  const QPointF at = card->mapToScene(QPointF(0, 0));
  EXPECT_GE(at.x(), 8);
  EXPECT_LE(at.x() + card->width(), 420 - 8);
  QQuickItem* title = titleIn(card);
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->property("truncated").toBool())
      << title->width() << " of " << title->implicitWidth() << " in " << card->width();
  EXPECT_LE(title->mapToItem(card, QPointF(title->width(), 0)).x(), card->width() - 10);
}

}  // namespace
}  // namespace korvessan::testing
