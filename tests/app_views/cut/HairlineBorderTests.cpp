// The hairline border: 1-point lines inside the bounds, leading and trailing
// in reading order.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

using namespace korvessan::testing;

namespace {

// The first arg() call fills %1 with the mirroring flag and the second fills %2, so edges is
// pasted in as raw QML, such as "topEdge: true; bottomEdge: true", and an empty string leaves the
// border at its defaults. The flag sits on the root and reaches the border two levels down only
// through childrenInherit.
QString bordered(bool mirrored, const char* edges) {
  return QStringLiteral(R"(
import QtQuick
import Korvessan.Kit
Item {
    LayoutMirroring.enabled: %1
    LayoutMirroring.childrenInherit: true
    Rectangle {
        objectName: "panel"
        x: 10; y: 10; width: 300; height: 40
        color: "black"
        HairlineBorder { %2 }
    }
}
)")
      .arg(mirrored ? "true" : "false")
      .arg(QString::fromUtf8(edges));
}

struct Line {
  bool shown;
  QRectF rect;
};

// Reads x and y relative to the item's parent, so the panel's own offset of 10 stays out of the
// result. A missing item fails the test here and returns a zeroed Line, which lets the caller go
// on without touching a null pointer.
Line line(KitView& view, const char* name) {
  auto* item = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(name)));
  EXPECT_TRUE(item) << name;
  if (!item) return {};
  return {item->isVisible(), QRectF(item->x(), item->y(), item->width(), item->height())};
}

}  // namespace

TEST(HairlineBorder, EdgesInReadingOrder) {
  struct Case {
    bool mirrored;
    const char* edges;
    const char* name;
    QRectF rect;  // in the panel
  };
  // The panel is 300 by 40, so a 1-point line inside its far edges starts at 300 - 1 = 299 or 40 -
  // 1 = 39.
  const std::vector<Case> cases = {
      {false, "bottomEdge: true", "hairlineBottom", QRectF(0, 39, 300, 1)},
      {false, "topEdge: true", "hairlineTop", QRectF(0, 0, 300, 1)},
      {false, "leadingEdge: true", "hairlineLeading", QRectF(0, 0, 1, 40)},
      {false, "trailingEdge: true", "hairlineTrailing", QRectF(299, 0, 1, 40)},
      // Right to left: leading is the right side, trailing the left.
      {true, "leadingEdge: true", "hairlineLeading", QRectF(299, 0, 1, 40)},
      {true, "trailingEdge: true", "hairlineTrailing", QRectF(0, 0, 1, 40)},
      {true, "topEdge: true", "hairlineTop", QRectF(0, 0, 300, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.edges) + (c.mirrored ? " mirrored" : ""));
    KitView view(bordered(c.mirrored, c.edges));
    const Line l = line(view, c.name);
    EXPECT_TRUE(l.shown);
    EXPECT_EQ(l.rect, c.rect);
    // The lines take no room: the panel keeps its size.
    EXPECT_EQ(view.get("panel", "height").toDouble(), 40);
  }
}

TEST(HairlineBorder, NoEdgesDrawNothingAndAllDrawAFrame) {
  KitView none(bordered(false, ""));
  for (const char* name : {"hairlineTop", "hairlineBottom", "hairlineLeading", "hairlineTrailing"})
    EXPECT_FALSE(line(none, name).shown) << name;
  // Mirrored, the leading and trailing lines swap sides, yet all four must still show.
  KitView all(bordered(true, "topEdge: true; bottomEdge: true; leadingEdge: true; trailingEdge: true"));
  for (const char* name : {"hairlineTop", "hairlineBottom", "hairlineLeading", "hairlineTrailing"})
    EXPECT_TRUE(line(all, name).shown) << name;
}
