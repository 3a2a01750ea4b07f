// A layout glyph drawn without a layout: the layouts symbol, centred, at six
// tenths of the glyph's height and medium.
#include "app/rooms/styles/StylesTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing::layoutglyphviewtests {

namespace {

// The null layout is what brings up the symbol. The glyph's 64 by 36 gives the numbers checked
// below: six tenths of 36 is 21.6, and the middle is 32, 18.
const char* glyphScene = R"(
import QtQuick
import Korvessan
Item {
    width: 200
    height: 100
    LayoutGlyph { objectName: "glyph"; width: 64; height: 36; layout: null }
}
)";

}  // namespace

TEST(LayoutGlyphView, WithoutALayoutTheSymbolIsMediumAtSixTenthsOfItsHeight) {
  registerApplicationViews();
  Styles::registerTypes();
  KitView view(glyphScene, QSize(200, 100), "rooms/styles");
  ASSERT_TRUE(view.root());
  (void)view.window().grabWindow();
  auto* symbol = qobject_cast<QQuickItem*>(view.object("layoutGlyphSymbol"));
  ASSERT_TRUE(symbol);
  EXPECT_TRUE(symbol->isVisible());
  // The size is a computed double, so it is compared within a tiny tolerance and not for exact
  // equality.
  EXPECT_NEAR(symbol->property("pixels").toDouble(), 21.6, 1e-9);
  EXPECT_EQ(symbol->property("font").value<QFont>().weight(), QFont::Medium);
  auto* glyph = qobject_cast<QQuickItem*>(view.object("glyph"));
  ASSERT_TRUE(glyph);
  // The symbol's own middle is mapped into the glyph's coordinates, so items between the two don't
  // matter. Half a pixel is allowed for placing on whole pixels.
  const QPointF centre = symbol->mapToItem(glyph, QPointF(symbol->width() / 2, symbol->height() / 2));
  EXPECT_NEAR(centre.x(), 32, 0.5);
  EXPECT_NEAR(centre.y(), 18, 0.5);
}

}  // namespace korvessan::testing::layoutglyphviewtests
