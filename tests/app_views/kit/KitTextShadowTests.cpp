// The kit's text shadow as drawn: the text's own shapes, blurred by the
// radius asked for into a soft edge, moved by the offset, and following its
// text as the text changes.
#include "app/kit/TextShadow.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvessan;
using namespace korvessan::testing;

namespace korvessan::kit_text_shadow {
namespace {

// Rows (top to bottom) that hold any ink of at least `alpha`.
std::pair<int, int> inkedRows(const QImage& alpha, int least) {
  int first = -1, last = -1;
  for (int y = 0; y < alpha.height(); ++y)
    for (int x = 0; x < alpha.width(); ++x)
      if (alpha.constScanLine(y)[x] >= least) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

TEST(KitTextShadow, TheTextsShapesAreBlurredIntoASoftEdgeAndMovedByTheOffset) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    TextShadow { objectName: "soft"; source: label; blur: 1.5; offsetY: 1; color: "black" }
    TextShadow { objectName: "sharp"; source: label; blur: 0; color: "black" }
    Text { id: label; objectName: "label"; x: 20; y: 10; width: 60; height: 30; text: "MW"
           horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
           font: Gate.uiFont(20, 600, true); color: "white" }
}
)",
               QSize(120, 60));
  ASSERT_TRUE(view.root());
  view.run();
  auto* soft = qobject_cast<TextShadow*>(view.object(QStringLiteral("soft")));
  auto* sharp = qobject_cast<TextShadow*>(view.object(QStringLiteral("sharp")));
  auto* label = qobject_cast<QQuickItem*>(view.object(QStringLiteral("label")));
  ASSERT_TRUE(soft && sharp && label);
  // It stands over the text, widened by its reach and moved down by 1.
  EXPECT_DOUBLE_EQ(soft->x(), label->x() - soft->margin());
  EXPECT_DOUBLE_EQ(soft->y(), label->y() + 1 - soft->margin());
  EXPECT_DOUBLE_EQ(soft->width(), label->width() + 2 * soft->margin());
  EXPECT_GE(soft->margin(), 3);

  const QImage blurred = soft->shape(), crisp = sharp->shape();
  ASSERT_FALSE(blurred.isNull());
  ASSERT_FALSE(crisp.isNull());
  // The blur spreads the ink past the letters' own edge, in a fading edge.
  int softest = 255, strongest = 0, partial = 0;
  for (int y = 0; y < blurred.height(); ++y)
    for (int x = 0; x < blurred.width(); ++x) {
      const int a = blurred.constScanLine(y)[x];
      strongest = std::max(strongest, a);
      if (a > 0) softest = std::min(softest, a);
      partial += a > 20 && a < 200;
    }
  EXPECT_GT(strongest, 120) << "the letters' middle keeps its ink";
  EXPECT_LT(softest, 30) << "the edge fades out";
  EXPECT_GT(partial, 40) << "a sharp shadow has almost no half-inked pixels";
  const auto [crispTop, crispBottom] = inkedRows(crisp, 128);
  const auto [blurTop, blurBottom] = inkedRows(blurred, 8);
  ASSERT_GE(crispTop, 0);
  const int crispMargin = sharp->margin(), blurMargin = soft->margin();
  // In the window's rows the soft one, moved 1 down, reaches past the
  // letters' own top and bottom as moved 1 down.
  EXPECT_LT(blurTop - blurMargin + 1, crispTop - crispMargin + 1);
  EXPECT_GT(blurBottom - blurMargin + 1, crispBottom - crispMargin + 1);

  // A shorter text makes a narrower shadow.
  auto inkedWidth = [](const QImage& alpha) {
    int first = alpha.width(), last = -1;
    for (int y = 0; y < alpha.height(); ++y)
      for (int x = 0; x < alpha.width(); ++x)
        if (alpha.constScanLine(y)[x] >= 128) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return last - first;
  };
  const int before = inkedWidth(crisp);
  label->setProperty("text", QStringLiteral("M"));
  view.run();
  EXPECT_LT(inkedWidth(sharp->shape()), before);
  label->setVisible(false);
  view.run();
  EXPECT_FALSE(soft->isVisible()) << "a hidden text casts no shadow";
}

}  // namespace
}  // namespace korvessan::kit_text_shadow
