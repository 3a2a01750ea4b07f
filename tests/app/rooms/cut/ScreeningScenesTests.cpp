// The screening scenes drawn by the application's snapshot runner at the
// window's size: the item tree of each.

#include "app/rooms/cut/ScreeningFixtures.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace korvessan {
namespace {

using namespace testing;

// Runs the application once for one scene and returns the item tree it wrote. The files are named
// after the scene, so several draws can share one run folder without overwriting each other. The
// checks are EXPECT because GoogleTest's ASSERT macros return without a value, which a function
// returning a tree can't do.
JSONValue draw(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return JSONValue::parse(readText(tree));
}

// An item without a text reads as empty, so a comparison with real words fails instead of
// throwing.
std::string text(const JSONValue& tree, const std::string& objectName) {
  return named(tree, objectName).value("text", "");
}

// Visits the tree and keeps the first hit through the "found ||", since later nodes would
// otherwise reset it. It lets a test assert that an item is absent.
bool present(const JSONValue& tree, const std::string& objectName) {
  bool found = false;
  each(tree, [&](const JSONValue& n) { found = found || n.value("objectName", "") == objectName; });
  return found;
}

// Each block draws its scene in a fresh run of the application, so nothing carries over from one
// scene to the next except the folder.
TEST(ScreeningScenes, ThePlayingScreeningShowsItsRunningTimeMarksAndHint) {
  SnapshotRun run;
  {
    SCOPED_TRACE("13-screening");
    const auto tree = draw(run, "13-screening");
    // The texts are joined with nothing between them, so the " / " has to come from the items
    // themselves.
    EXPECT_EQ(text(tree, "runningPosition") + text(tree, "runningTotal"), "1:12 / 3:40");
    EXPECT_EQ(text(tree, "markCountText"), "2 marks");
    // The fallback given to value() is the opposite of what is expected, here and in the other
    // opacity checks: 0 where 1 is wanted, 1 where 0 is wanted. A missing opacity therefore fails
    // the test instead of passing by default.
    EXPECT_EQ(named(tree, "screeningDock").value("opacity", 0.0), 1.0);
    EXPECT_EQ(named(tree, "screeningHint").value("opacity", 0.0), 1.0);
    EXPECT_EQ(named(tree, "screeningHintKey").value("text", ""), "N");
    EXPECT_EQ(text(tree, "watchFilmName"), "Launch film");
    EXPECT_EQ(named(tree, "quietLabels").value("opacity", 1.0), 0.0);
    EXPECT_EQ(named(tree, "markToast").value("opacity", 1.0), 0.0);
    // The dock's play symbol at 16, volume and full screen at 12.
    const auto symbolPixels = [&](const JSONValue& control) {
      // Stays 0 when the control holds no visible KitIcon, which fails the comparison. If there
      // are several, the last one visited counts.
      double pixels = 0;
      each(control, [&](const JSONValue& n) {
        if (n.value("type", "") == "KitIcon" && n.value("visible", false)) pixels = n.value("fontPixels", 0.0);
      });
      return pixels;
    };
    EXPECT_EQ(symbolPixels(named(tree, "screeningPlay")), 16);
    EXPECT_EQ(symbolPixels(named(tree, "screeningVolume")), 12);
    EXPECT_EQ(symbolPixels(named(tree, "screeningFullScreen")), 12);
  }
  {
    SCOPED_TRACE("14-screening-quiet");
    const auto tree = draw(run, "14-screening-quiet");
    EXPECT_EQ(named(tree, "screeningDock").value("opacity", 1.0), 0.0);
    EXPECT_EQ(named(tree, "watchTitlebar").value("opacity", 1.0), 0.0);
    EXPECT_EQ(text(tree, "quietCount"), "2");
    EXPECT_EQ(text(tree, "quietTime"), "1:10");
    EXPECT_EQ(named(tree, "quietLabels").value("opacity", 0.0), 1.0);
  }
  {
    SCOPED_TRACE("15-screening-mark");
    const auto tree = draw(run, "15-screening-mark");
    EXPECT_EQ(text(tree, "markToastTitle") + text(tree, "markToastTime"), "Mark 3 at 1:12");
    EXPECT_EQ(text(tree, "markCountText"), "3 marks");
    EXPECT_EQ(named(tree, "markToast").value("opacity", 0.0), 1.0);
  }
  {
    SCOPED_TRACE("16-watch-back");
    const auto tree = draw(run, "16-watch-back");
    // The stage must be gone from the tree altogether; being faded out or invisible would not be
    // enough.
    EXPECT_FALSE(present(tree, "screeningStage"));
  }
}

// The volume popover's slider is small and in the house's tones: a 4-point
// track and a 16-point steel knob, where Qt's own drew a 28-point white one.
TEST(ScreeningScenes, TheVolumeSliderIsTheHousesSmallSlider) {
  SnapshotRun run;
  // A first run without events only finds out where the button is. The second run draws the same
  // scene, so the place still holds when the click is sent.
  const JSONValue before = draw(run, "13-screening");
  const JSONValue& volume = named(before, "screeningVolume");
  // The click goes to the middle of the button, cut to whole points: an x of 100 and a width of 25
  // give 112.
  const int x = int(volume.value("x", 0.0) + volume.value("width", 0.0) / 2),
            y = int(volume.value("y", 0.0) + volume.value("height", 0.0) / 2);
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  auto tree = run.folder / "volume.json";
  auto png = run.folder / "volume.png";
  // Called directly because draw() has no way to pass events. The steps are separated by "|" and
  // move the pointer onto the button before pressing and releasing there.
  auto result = run.app({"--snapshot", "13-screening", png.string()},
                        {{"KORVESSAN_SNAPSHOT_TREE", tree.string()},
                         {"KORVESSAN_SNAPSHOT_EVENTS", "move " + at + "|press " + at + "|release " + at}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue open = JSONValue::parse(readText(tree));
  const JSONValue& slider = named(open, "screeningVolumeSlider");
  ASSERT_TRUE(slider.value("visible", false)) << "the volume popover did not open";
  EXPECT_EQ(slider.value("width", 0.0), 140);
  double tallest = 0;
  each(slider, [&](const JSONValue& n) {
    // The slider itself is skipped by its address, as its own height is not that of a drawn part.
    // What remains is the tallest visible rectangle inside it, so a result of 16 means that
    // nothing stands higher than the knob.
    if (&n != &slider && n.value("type", "") == "Rectangle" && n.value("visible", false))
      tallest = std::max(tallest, n.value("height", 0.0));
  });
  EXPECT_EQ(tallest, 16);
  const JSONValue& knob = named(slider, "volumeKnob");
  EXPECT_EQ(knob.value("width", 0.0), 16);
  EXPECT_EQ(named(slider, "volumeTrack").value("height", 0.0), 4);
}

// The pill over the picture opens the editor's status, as the film window's does.
TEST(ScreeningScenes, ThePillOpensTheEditorsStatus) {
  // Works in two runs like the volume test: one to find the pill, one to click its middle and read
  // the tree afterwards.
  SnapshotRun run;
  const JSONValue before = draw(run, "13-screening");
  const JSONValue& pill = named(before, "watchEditorPill");
  const int x = int(pill.value("x", 0.0) + pill.value("width", 0.0) / 2),
            y = int(pill.value("y", 0.0) + pill.value("height", 0.0) / 2);
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  auto tree = run.folder / "popover.json";
  auto png = run.folder / "popover.png";
  auto result = run.app({"--snapshot", "13-screening", png.string()},
                        {{"KORVESSAN_SNAPSHOT_TREE", tree.string()},
                         {"KORVESSAN_SNAPSHOT_EVENTS", "move " + at + "|press " + at + "|release " + at}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue open = JSONValue::parse(readText(tree));
  bool status = false, unbuilt = false;
  // The status page has to be visible to count, but the "isn't in this copy" text counts wherever
  // it appears, even in a hidden item. The text is fetched only after it is known to exist and to
  // be a string, since nodes without one are visited too.
  each(open, [&](const JSONValue& n) {
    status = status || (n.value("visible", false) && n.value("objectName", "") == "editorIdlePage");
    if (n.contains("text") && n["text"].is_string() &&
        n["text"].get<std::string>().find("isn\u2019t in this copy") != std::string::npos)
      unbuilt = true;
  });
  EXPECT_TRUE(status) << "the popover shows the editor's status";
  EXPECT_FALSE(unbuilt);
}

}  // namespace
}  // namespace korvessan
