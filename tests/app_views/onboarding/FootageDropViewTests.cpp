// The footage step on screen: its fanned boards and pictures, turned as they
// are, leave the page's grain whole, so no square patch stands around their
// round corners.
#include "app/kit/KitGrain.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

QQuickItem* shown(QQuickItem* from, const QString& name) {
  if (!from->isVisible()) return nullptr;
  if (from->objectName() == name) return from;
  for (auto* child : from->childItems())
    if (auto* found = shown(child, name)) return found;
  return nullptr;
}

TEST(FootageDropView, TheFannedBoardsAndPicturesCutNoSquareHoleInTheGrain) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
OnboardingFootageDrop { film: null }
)",
               QSize(1100, 760), "rooms/onboarding");
  ASSERT_TRUE(view.root());
  for (const char* name : {"fanBoard-0", "fanBoard-1", "fanBoard-2", "fanPicture-0", "fanPicture-1", "fanPicture-2"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(shown(view.root(), name)) << "not drawn";
  }
  view.run();
  const std::vector<QRectF> holes = ClearOfGrain::holes(&view.window());
  for (const QRectF& hole : holes)
    ADD_FAILURE() << "a hole in the grain at " << hole.x() << "," << hole.y() << " " << hole.width() << "×"
                  << hole.height();
}

}  // namespace
}  // namespace korvessan::testing
