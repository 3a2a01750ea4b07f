// The mark toast's title as drawn: "Mark 3 at " and the time in the
// timecode face read as one line, on one baseline.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(ScreeningToastLine, TheTimeStandsOnTheTitlesBaseline) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Cut
ScreeningMarkToast { title: "Mark 3 at "; time: "1:12"; noteID: "note-3" }
)",
               QSize(400, 120), "rooms/cut");
  ASSERT_TRUE(view.root());
  (void)view.window().grabWindow();
  auto* title = qobject_cast<QQuickItem*>(view.object("markToastTitle"));
  auto* time = qobject_cast<QQuickItem*>(view.object("markToastTime"));
  ASSERT_TRUE(title && time);
  const double titleBaseline = title->mapToItem(view.root(), QPointF(0, title->baselineOffset())).y();
  const double timeBaseline = time->mapToItem(view.root(), QPointF(0, time->baselineOffset())).y();
  EXPECT_NEAR(timeBaseline, titleBaseline, 0.01);
}

}  // namespace
}  // namespace korvessan::testing
