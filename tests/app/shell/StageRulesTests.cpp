#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/StageRules.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan {
namespace {

TEST(StageRules, FittingThePicture) {
  struct Case {
    const char* name;
    double W, H;
    std::optional<std::pair<int64_t, int64_t>> size;
    StageRules::Fit fit;
  };
  const Case cases[] = {
      // No sequence: 16:9. A wide area: as high as the box, centred across.
      {"no sequence, wide area", 1456, 536, std::nullopt, {728 - 444.4444444444445, 28, 888.888888888889, 500}},
      // A wide cut in a tall area: as wide as the box, centred in it.
      {"wide cut, tall area", 656, 1036, std::pair<int64_t, int64_t>{1920, 1080}, {28, 500 + 28 - 168.75, 600, 337.5}},
      // A tall cut in a wide area.
      {"tall cut", 1056, 836, std::pair<int64_t, int64_t>{1080, 1920}, {528 - 225, 28, 450, 800}},
      {"height 0 counts as 1", 1056, 836, std::pair<int64_t, int64_t>{4, 0}, {28, 400 + 28 - 125, 1000, 250}},
      {"width 0: no width, full height", 1056, 836, std::pair<int64_t, int64_t>{0, 1080}, {528, 28, 0, 800}},
      {"too small an area", 56, 500, std::nullopt, {28, 232 + 28, 0, 0}},
  };
  for (const auto& c : cases) {
    auto f = StageRules::fit(c.W, c.H, c.size);
    EXPECT_NEAR(f.x, c.fit.x, 1e-6) << c.name;
    EXPECT_NEAR(f.y, c.fit.y, 1e-6) << c.name;
    EXPECT_NEAR(f.width, c.fit.width, 1e-6) << c.name;
    EXPECT_NEAR(f.height, c.fit.height, 1e-6) << c.name;
  }
}

TEST(StageRules, TheTransportsTexts) {
  auto film = SampleFilm::make(Room::cut);
  EXPECT_EQ(StageRules::shapeHelp(*film), "The cut is 16:9, 1920 × 1080. Black inside the line is in the picture.");
  EXPECT_EQ(StageRules::playHelp(true), "Pause (Space)");
  EXPECT_EQ(StageRules::playHelp(false), "Play (Space)");
  EXPECT_EQ(StageRules::toolHelp("Draw a box around something in the picture (R)", true),
            "Draw a box around something in the picture (R). esc stops.");
  EXPECT_EQ(StageRules::watchThroughHelp(*film), "Watch Cut 3 straight through, full screen. N marks a moment (W)");
  EXPECT_FALSE(StageRules::noteToolsDisabled(*film));
  // Frames show only while the film stands still.
  film->playback().setShowsFrames(true);
  EXPECT_TRUE(StageRules::timecodeShowsFrames(*film));
  film->playback().setPlaying(true);
  EXPECT_FALSE(StageRules::timecodeShowsFrames(*film));
  // Looking back at an older cut: no tools, no stretch dragging.
  film->playback().setWatchedCutID(std::string("cut-2"));
  EXPECT_TRUE(StageRules::noteToolsDisabled(*film));
  EXPECT_FALSE(StageRules::offersRange(true, film->queries().looksBack(), false));
  EXPECT_FALSE(StageRules::offersRange(true, false, true));
  EXPECT_TRUE(StageRules::offersRange(true, false, false));

  // No sequence: length 0 at 24 frames a second, no tag, tools off, and
  // watching through speaks of the cut only without a kept cut.
  FilmModel empty;
  EXPECT_EQ(StageRules::cutLength(empty), 0);
  EXPECT_EQ(StageRules::frameRate(empty), 24);
  EXPECT_EQ(StageRules::shapeHelp(empty), "");
  EXPECT_TRUE(StageRules::noteToolsDisabled(empty));
  EXPECT_EQ(StageRules::watchThroughHelp(empty), "Watch the cut straight through, full screen. N marks a moment (W)");
  EXPECT_FALSE(StageRules::showsPlayChanges(empty));
}

}  // namespace
}  // namespace korvessan
