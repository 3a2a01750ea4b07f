// The notes sheet's scroll views show their indicator where their content
// runs past them, as the application draws them.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessan::scroll_indicator_scenes {
namespace {

using namespace testing;

std::vector<const JSONValue*> indicatorsOf(const JSONValue& tree) {
  std::vector<const JSONValue*> found;
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") == "verticalIndicator") found.push_back(&n);
  });
  return found;
}

TEST(ScrollIndicatorScenes, AnOverflowingPanelShowsItsIndicatorAndOneThatFitsDoesNot) {
  struct Case {
    const char* scene;
    bool overflows;
  };
  const std::vector<Case> cases = {
      {"26-cutting-cant", true},  // the cutting panel, its notes past its foot
      {"24-readback-adjust", true},
      {"25-cutting", false},
  };
  SnapshotRun run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const DrawnScene drawn = run.draw(c.scene);
    ASSERT_FALSE(drawn.size.empty());
    std::size_t shown = 0;
    for (const JSONValue* bar : indicatorsOf(drawn.tree)) {
      if (!bar->value("visible", false)) continue;
      ++shown;
      // Drawn at the panel's trailing edge, its thumb shorter than its track.
      const JSONValue& thumb = named(*bar, "scrollThumb");
      EXPECT_GT(thumb.value("height", 0.0), 0);
      EXPECT_LT(thumb.value("height", 0.0), bar->value("height", 0.0));
      EXPECT_GT(bar->value("x", 0.0), 1000);
    }
    EXPECT_EQ(shown > 0, c.overflows);
    EXPECT_FALSE(indicatorsOf(drawn.tree).empty()) << "the panel scrolls in the kit's scroll view";
  }
}

}  // namespace
}  // namespace korvessan::scroll_indicator_scenes
