// The logging page in the running application: a click selects a take's
// row, Up and Down move through the rows, Space plays the selected take
// over the page and Escape and Space close it, with a screenshot of it.

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <fmt/format.h>

#include <charconv>

#include <gtest/gtest.h>

namespace korvessan::testing::desktop {
namespace {

// Counts matches in the order findItem visits the tree, from zero: the && keeps seen from
// advancing on items whose name lacks the prefix, so nth 1 is the second match. An item without an
// objectName is passed over. The result is used as a pointer into the tree, so callers keep that
// tree in a named variable while they read it.
const JSONValue* rowNamed(const JSONValue& tree, const std::string& prefix, int nth) {
  int seen = 0;
  return findItem(tree, [&](const JSONValue& n) {
    auto name = json::asString(json::member(n, "objectName"));
    return name && name->rfind(prefix, 0) == 0 && seen++ == nth;
  });
}

TEST(LoggingPageDesktop, ArrowsMoveTheSelectionAndSpacePlaysTheTakeOverThePage) {
  DesktopSession desk;
  std::vector<fs::path> takes = {desk.root / "harbour.mov", desk.root / "quay.mov"};
  for (const auto& take : takes) {
    // Three seconds at 25 frames make 75 frames of testsrc, whose strong colours the saturation
    // check further down relies on. Both sides of 96x54 are even, as yuv420p needs.
    ChildRun made = desk.run(
        "ffmpeg", {"-v",        "error",    "-y",      "-f",       "lavfi", "-i",        "testsrc=s=96x54:r=25:d=3",
                   "-f",        "lavfi",    "-i",      "sine=d=3", "-c:v",  "libx264",   "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a",     "aac",   "-shortest", take.string()});
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  {
    // The block ends the test's own hold on the store before desk.start() opens the same film.
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->update(store->revision(), "desktop-test", "{}", "Bring the takes", [&](Project& p) {
      for (const auto& take : takes) p.assets.push_back(MediaInspector::inspect(take, std::nullopt));
    });
    // The brief written and the takes not yet logged: onboarding shows the logging page.
    Brief brief;
    brief.logline = "A ferry crosses at night.";
    brief.feeling = "Quiet.";
    store->brief().saveBrief(brief, desk.root / "styles");
  }
  // Both settings files have to be on disk before desk.start(), so that the application finds them
  // as it comes up.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  SettingsStore(desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json"))
      .set("lookAutomatically", false);
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "onboardingLogging"); }, 60s));
  // Hands back a copy of the row, so it can be clicked after the tree it came from is gone; empty
  // if the row has not appeared in 30 seconds.
  auto nthRow = [&](int n) -> std::optional<JSONValue> {
    return desk.waitForItem([n](const JSONValue& t) { return rowNamed(t, "loggingRow_", n); }, 30s);
  };
  // Takes a fresh tree on each try, because a key press reaches the application some time after it
  // is sent. A missing row or a missing flag counts as not selected, so the wait goes on instead
  // of failing at once.
  auto selected = [&](int n) {
    return waitFor(
        [&] {
          const JSONValue tree = desk.items();
          const JSONValue* row = rowNamed(tree, "loggingRow_", n);
          return row && json::asBool(json::member(*row, "selected")).value_or(false);
        },
        30s);
  };
  auto first = nthRow(0);
  ASSERT_TRUE(first);
  // The second row must exist before any key is sent, or Down would have nowhere to go.
  ASSERT_TRUE(nthRow(1));
  // The take's own picture, not a plain box.
  const JSONValue shown = desk.items();
  const JSONValue* thumb = rowNamed(shown, "loggingThumb_", 0);
  ASSERT_TRUE(thumb);
  // An absent type becomes an empty string, in which find gives npos, so a thumbnail without a
  // type fails here too.
  EXPECT_NE(json::asString(json::member(*thumb, "type")).value_or("").find("DailiesTakeThumb"), std::string::npos);

  desk.click(*first);
  // An assertion that ends the test, since the arrow checks that follow all count from row 0.
  ASSERT_TRUE(selected(0)) << "a click selects the row";
  desk.key("Down");
  EXPECT_TRUE(selected(1)) << "Down moves to the next row";
  desk.key("Down");
  EXPECT_TRUE(selected(1)) << "the last row holds";
  desk.key("Up");
  EXPECT_TRUE(selected(0)) << "Up moves back";

  // Waits for either state: preview(true) until the panel is in the tree, preview(false) until it
  // is gone.
  auto preview = [&](bool open) {
    return waitFor(
        [&] {
          const JSONValue tree = desk.items();
          return (named(tree, "takePreview") != nullptr) == open;
        },
        30s);
  };
  desk.key("space");
  ASSERT_TRUE(preview(true)) << "Space opens the preview";
  const auto panel = desk.waitForItem([](const JSONValue& t) { return named(t, "takePreview"); }, 10s);
  ASSERT_TRUE(panel);
  const std::string path = json::asString(json::member(*panel, "path")).value_or("");
  // Either take is accepted, because nothing here fixes which file the page lists first.
  EXPECT_TRUE(path == takes[0].string() || path == takes[1].string()) << path;
  // The panel's title, the take's file name, read off the screen.
  const std::string title = fs::path(path).filename().string();
  std::string words;
  // The lambda stores each reading in words, so a failure prints the last text seen on screen.
  EXPECT_TRUE(waitFor([&] { return (words = desk.screenText("preview")).find(title) != std::string::npos; }, 30s))
      << "on screen: " << words;
  // The take plays in the panel: the test pattern's colours where the
  // picture stands, over a page of greys.
  const fs::path shot = desk.root / "shots" / "preview.png";
  const auto picture = desk.waitForItem([](const JSONValue& t) { return named(t, "takePreviewPicture"); }, 10s);
  ASSERT_TRUE(picture);
  const std::pair<int, int> at = centre(*picture);
  double saturation = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        // grab answers with an empty string on success; any other answer means no usable picture
        // yet, and the next try takes a new one.
        if (!desk.grab("root", shot).empty()) return false;
        // The crop starts 40 pixels left of and above the picture's centre: a centre of 640,400
        // gives 80x80+600+360. In HSL the G channel carries saturation, so the printed mean runs
        // from 0 for pure greys to 1 for full colour. Item coordinates are applied straight to the
        // root grab, which holds only while window and screen share an origin.
        ChildRun read =
            desk.run("convert", {shot.string(), "-crop", fmt::format("80x80+{}+{}", at.first - 40, at.second - 40),
                                 "-colorspace", "HSL", "-channel", "G", "-separate", "-format", "%[fx:mean]", "info:"});
        // from_chars leaves its target untouched when it finds no number, so without this reset an
        // earlier reading would stand in for a failed one.
        saturation = 0;
        std::from_chars(read.output.data(), read.output.data() + read.output.size(), saturation);
        return saturation > 0.3;
      },
      30s))
      << "saturation " << saturation;

  desk.key("Escape");
  EXPECT_TRUE(preview(false)) << "Escape closes it";
  desk.key("Down");
  // Row 0 was selected before the preview opened, so reaching row 1 shows that the key went to the
  // page after Escape.
  EXPECT_TRUE(selected(1)) << "the page has the keys again";
  desk.key("space");
  ASSERT_TRUE(preview(true));
  desk.key("space");
  EXPECT_TRUE(preview(false)) << "Space closes it too";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "onboardingLogging"); }, 10s)) << "the page stays";
}

// A scene the editor placed a take in shows that take's own picture in the
// aside, drawn by the dailies' take thumbnail over the scene's art, not an
// empty panel; a screenshot finds the test pattern's colours there.
TEST(LoggingPageDesktop, ASceneRowShowsItsFirstTakesPicture) {
  DesktopSession desk;
  std::vector<fs::path> takes = {desk.root / "harbour.mov", desk.root / "quay.mov"};
  for (const auto& take : takes) {
    ChildRun made = desk.run(
        "ffmpeg", {"-v",        "error",    "-y",      "-f",       "lavfi", "-i",        "testsrc=s=96x54:r=25:d=3",
                   "-f",        "lavfi",    "-i",      "sine=d=3", "-c:v",  "libx264",   "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a",     "aac",   "-shortest", take.string()});
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  // Declared outside the block because sceneID is needed again after the store is let go, to build
  // the thumbnail's name.
  std::string sceneID, firstTake;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->update(store->revision(), "desktop-test", "{}", "Bring the takes", [&](Project& p) {
      for (const auto& take : takes) p.assets.push_back(MediaInspector::inspect(take, std::nullopt));
    });
    // Takes are pushed in the order of the vector, so the front asset is harbour.mov, the file the
    // path check below expects.
    firstTake = store->read().assets.front().id;
    sceneID = store->dailies().addScene("The quay").id;
    // Only the first take is placed; quay.mov stays outside the scene, so its path on the
    // thumbnail would fail the check.
    store->dailies().setTakeScene(firstTake, sceneID);
    Brief brief;
    brief.logline = "A ferry crosses at night.";
    brief.feeling = "Quiet.";
    store->brief().saveBrief(brief, desk.root / "styles");
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  SettingsStore(desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json"))
      .set("lookAutomatically", false);
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "onboardingLogging"); }, 60s));
  const std::string name = "loggingSceneThumb_" + sceneID;
  const auto thumb = desk.waitForItem([&](const JSONValue& t) { return named(t, name); }, 30s);
  ASSERT_TRUE(thumb) << "the aside shows no scene row";
  EXPECT_NE(json::asString(json::member(*thumb, "type")).value_or("").find("DailiesTakeThumb"), std::string::npos);
  EXPECT_EQ(json::asString(json::member(*thumb, "path")).value_or(""), takes[0].string()) << "the scene's first take";
  // A missing width or height reads as 0 and fails the exact comparison.
  EXPECT_EQ(json::asDouble(json::member(*thumb, "width")).value_or(0), 52);
  EXPECT_EQ(json::asDouble(json::member(*thumb, "height")).value_or(0), 30);
  const fs::path shot = desk.root / "shots" / "scene-row.png";
  const std::pair<int, int> at = centre(*thumb);
  double saturation = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        if (!desk.grab("root", shot).empty()) return false;
        // A 40x20 crop about the centre stays inside the 52x30 thumbnail, with 6 pixels to spare
        // at each side and 5 above and below, so the page around it does not dilute the mean.
        ChildRun read =
            desk.run("convert", {shot.string(), "-crop", fmt::format("40x20+{}+{}", at.first - 20, at.second - 10),
                                 "-colorspace", "HSL", "-channel", "G", "-separate", "-format", "%[fx:mean]", "info:"});
        saturation = 0;
        std::from_chars(read.output.data(), read.output.data() + read.output.size(), saturation);
        return saturation > 0.3;
      },
      60s))
      << "the scene's thumbnail holds no picture: saturation " << saturation;
  // Reached even when the saturation check fails, since EXPECT does not leave the test.
  keepShot(shot);
}

// A film with its brief and no footage, and takes of the given names in
// `folder`: the application opens on the footage step.
void startOnTheFootageStep(DesktopSession& desk, const fs::path& folder, std::initializer_list<const char*> names) {
  // The folder has to exist first, as ffmpeg does not create missing directories for its output.
  fs::create_directories(folder);
  for (const char* name : names) {
    ChildRun made =
        desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=96x54:r=25:d=2", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", (folder / name).string()});
    // A fatal assertion returns from this helper only, not from the test, which is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  {
    // No assets are added to the project here; the takes exist only as files on disk, for the test
    // to bring in through the panel.
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    Brief brief;
    brief.logline = "A ferry crosses at night.";
    brief.feeling = "Quiet.";
    store->brief().saveBrief(brief, desk.root / "styles");
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  SettingsStore(desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json"))
      .set("lookAutomatically", false);
  desk.start();
}

// A folder brought from the footage step with nothing to ask after it: the
// step and its fanned cards go, and the logging page stands alone.
TEST(LoggingPageDesktop, AFolderBroughtFromTheFootageStepLeavesOnlyTheLoggingPage) {
  DesktopSession desk;
  const fs::path rushes = desk.root / "Videos" / "Rushes";
  ASSERT_NO_FATAL_FAILURE(startOnTheFootageStep(desk, rushes, {"quay.mov", "ferry.mov"}));
  auto choose = desk.waitForItem([](const JSONValue& t) { return named(t, "chooseFolder"); }, 60s);
  ASSERT_TRUE(choose) << "the footage step never showed";
  // Where the step's last card of footage art stands: the grain is cut away
  // over footage, and put back once the card goes.
  const JSONValue before = desk.items();
  JSONValue card;
  (void)findItem(before, [&](const JSONValue& n) {
    // Returning false after each match keeps the search going, so card ends up as the last one
    // visited. It is a copy, still usable once the step has left the window.
    if (n.value("type", "").find("FootageArtView") != std::string::npos) card = n;
    return false;
  });
  // card stays a non-object if nothing matched, and the crop positions below are worked out from
  // it.
  ASSERT_TRUE(card.is_object()) << "the footage step shows no cards";
  desk.click(*choose);
  auto row = desk.waitForItem([](const JSONValue& t) {
    // The outer search picks the panel's row, the inner one looks for the folder's name inside it,
    // so the click lands on the row and not on its label.
    return findItem(t, [](const JSONValue& n) {
      const std::string name = n.value("objectName", "");
      return (name.rfind("folderDialogDelegate", 0) == 0 || name.rfind("fileDialogDelegate", 0) == 0) &&
             findItem(n, [](const JSONValue& c) { return c.value("text", "") == "Rushes"; });
    });
  });
  ASSERT_TRUE(row) << "the panel did not list the folder";
  desk.click(*row);
  auto bring = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      // The type is checked as well as the text, so that a plain label reading Bring is not taken
      // for the button.
      return n.value("text", "") == "Bring" && n.value("type", "").find("Button") != std::string::npos;
    });
  });
  ASSERT_TRUE(bring) << "the panel had no Bring button";
  desk.click(*bring);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "onboardingLogging"); }, 60s));
  // Once the page settles, nothing of the footage step is left in the window.
  std::this_thread::sleep_for(1500ms);
  const JSONValue tree = desk.items();
  EXPECT_FALSE(named(tree, "footageZone")) << "the footage step is still in the window";
  const JSONValue* drawn = findItem(tree, [](const JSONValue& n) {
    const std::string type = n.value("type", "");
    return type.find("FootageArtView") != std::string::npos || type.find("BoardView") != std::string::npos;
  });
  // The message is built only when the check fails, so drawn is dereferenced only when it points
  // at an item.
  EXPECT_FALSE(drawn) << "a card of the footage step is still drawn: " << json::dump(*drawn);
  const fs::path shot = desk.root / "shots" / "brought-logging.png";
  // Grabs the window itself rather than the root, and the crops below use item positions within
  // it.
  EXPECT_EQ(desk.grab(desk.window, shot), "");
  keepShot(shot);
  // The grain's own spread of greys where the card stood, as over the empty
  // foot of the page: a hole left cut shows one flat grey there.
  auto spread = [&](int x, int y) {
    // The standard deviation is 0 for a single flat grey and grows as the greys spread.
    ChildRun read = desk.run("convert", {shot.string(), "-crop", fmt::format("40x12+{}+{}", x, y), "-colorspace",
                                         "Gray", "-format", "%[fx:standard_deviation]", "info:"});
    // Unreadable output leaves 0, which counts as flat and so cannot pass for grain.
    double value = 0;
    std::from_chars(read.output.data(), read.output.data() + read.output.size(), value);
    return value;
  };
  // The 40 pixel crop ends 4 pixels inside the card's right edge: with x 300 and width 200 it
  // covers 456 to 496.
  const int x = int(card.value("x", 0.0) + card.value("width", 0.0)) - 44;
  // Centres the 12 pixel crop on the card's middle height: y 200 and height 120 give 254 to 266.
  const int y = int(card.value("y", 0.0) + card.value("height", 0.0) / 2) - 6;
  const double there = spread(x, y);
  // Same column, 60 pixels above the bottom: in a window 900 high the crop starts at 840.
  const double foot = spread(x, int(tree.value("height", 900.0)) - 60);
  EXPECT_GT(foot, 0) << "no grain over the page to compare with";
  // Half the foot's spread leaves room for chance differences between two small samples: a foot of
  // 0.02 asks for more than 0.01.
  EXPECT_GT(there, foot / 2) << "the card's hole is still cut in the grain (" << there << " against " << foot << ")";
}

// Choose files… beside Choose folder… opens the files panel, which takes
// several takes at once: a click and a Ctrl-click bring both.
TEST(LoggingPageDesktop, SeveralFilesChosenFromTheFootageStepAreBroughtTogether) {
  DesktopSession desk;
  const fs::path videos = desk.root / "Videos";
  // Three takes are made but only two chosen, so bringing the whole folder would fail the final
  // comparison.
  ASSERT_NO_FATAL_FAILURE(startOnTheFootageStep(desk, videos, {"quay.mov", "ferry.mov", "pier.mov"}));
  auto choose = desk.waitForItem([](const JSONValue& t) { return named(t, "chooseFiles"); }, 60s);
  ASSERT_TRUE(choose) << "the footage step shows no Choose files button";
  desk.click(*choose);
  const auto row = [](const std::string& name) {
    // name is captured by value because the returned predicate outlives the call that made it.
    return [name](const JSONValue& t) {
      return findItem(t, [&](const JSONValue& n) {
        return n.value("objectName", "").rfind("fileDialogDelegate", 0) == 0 &&
               findItem(n, [&](const JSONValue& c) { return c.value("text", "") == name; });
      });
    };
  };
  auto quay = desk.waitForItem(row("quay.mov"));
  ASSERT_TRUE(quay) << "the files panel did not list the takes";
  desk.click(*quay);
  auto pier = desk.waitForItem(row("pier.mov"));
  ASSERT_TRUE(pier);
  const double x = pier->value("x", 0.0) + pier->value("width", 0.0) / 2;
  const double y = pier->value("y", 0.0) + pier->value("height", 0.0) / 2;
  // One xdotool call holds Ctrl down around the click and lets it go, so the key is not left
  // pressed for the later click on Bring.
  ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(int(x)),
                                          std::to_string(int(y)), "keydown", "ctrl", "click", "1", "keyup", "ctrl"});
  ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
  auto bring = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("text", "") == "Bring" && n.value("type", "").find("Button") != std::string::npos;
    });
  });
  ASSERT_TRUE(bring) << "the panel had no Bring button";
  desk.click(*bring);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "onboardingLogging"); }, 60s));
  std::string paths;
  EXPECT_TRUE(waitFor(
      [&] {
        // json_each gives one row per asset, and the inner ORDER BY sorts the paths before they
        // are joined, so the order in which the takes were brought does not matter.
        paths = desk.sql(
            "SELECT group_concat(path, ' ') FROM (SELECT json_extract(a.value, '$.path') AS path FROM state, "
            "json_each(json_extract(CAST(state.payload AS TEXT), '$.assets')) AS a ORDER BY path)");
        // The whole string must match, pier before quay: a single take so far keeps the wait
        // going, and ferry.mov among them would never match.
        return paths == (videos / "pier.mov").string() + " " + (videos / "quay.mov").string();
      },
      120s))
      << paths;
}

}  // namespace
}  // namespace korvessan::testing::desktop
