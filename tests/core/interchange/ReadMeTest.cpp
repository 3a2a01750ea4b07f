#include "core/interchange/Fcpxml.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

using Interchange::Plan;
using Interchange::Render;

const std::string opening =
    "Film – Cut 1\n"
    "\n"
    "Open Film – Cut 1.fcpxml in Final Cut Pro (File › Import › XML) or DaVinci Resolve (File › Import › Timeline). "
    "Keep this folder together: the timeline points at the renders and sound in it, and at the original footage where "
    "it is on this computer.\n"
    "\n"
    "What’s here\n"
    "- The cut, at the same frames: takes, made shots, graphics (with see-through backgrounds), speed changes, "
    "reframes, "
    "dissolves, sound levels and fades, and the scenes and notes as markers.\n";

TEST(InterchangeReadMe, Lines) {
  EXPECT_EQ(Interchange::readMe("Film", "Cut 1", "Film – Cut 1.fcpxml", Plan(), {}, {}, {}), opening);

  Plan one{{Render{"render-1", 2, 5, 2, {"a title", "a blur"}, "01 Title 00-02-00"}}, {}};
  EXPECT_EQ(
      Interchange::readMe("Film", "Cut 1", "Film – Cut 1.fcpxml", one, {"Mix"}, {}, {}),
      opening +
          "- Renders: one stretch only Korvessan draws, rendered with everything below it and placed on V1 in its "
          "place. Their sound is still in the timeline.\n"
          "    01 Title 00-02-00: a title, a blur\n"
          "- Sound: the cut’s mix and each track on its own, as the cut plays them (Mix). Together the tracks make "
          "the mix.\n");

  Plan two{
      {Render{"render-1", 2, 5, 2, {"a title"}, "01 Title 00-02-00"}, Render{"render-2", 7, 8, 0, {}, "02  00-07-00"}},
      {"One note.", "Another note."}};
  EXPECT_EQ(
      Interchange::readMe("Film", "Cut 1", "Film – Cut 1.fcpxml", two, {"Mix", "A1 Dialogue"},
                          {"Look.cube", "Look – Scene 12.cube"}, {"log.cube for A001"}),
      opening +
          "- Renders: 2 stretches only Korvessan draws, rendered with everything below it and placed on V1 in its "
          "place. Their sound is still in the timeline.\n"
          "    01 Title 00-02-00: a title\n"
          "    02  00-07-00: \n"
          "- Sound: the cut’s mix and each track on its own, as the cut plays them (Mix, A1 Dialogue). Together "
          "the tracks make the mix.\n"
          "- The look as LUTs (Look.cube, Look – Scene 12.cube). Put the film’s on everything under the graphics; "
          "the timeline’s shots don’t have it.\n"
          "- Camera LUTs for log footage (log.cube for A001): put each on the shots it’s named for, before the "
          "look. The renders already have them.\n"
          "\n"
          "What didn’t go across\n"
          "- One note.\n"
          "- Another note.\n");
}

}  // namespace
}  // namespace korvessan::testing
