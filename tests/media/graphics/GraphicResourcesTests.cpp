/*
 * Checks how a runtime folder's examples, version and files are read, then builds each shipped
 * example as a real graphic. The first tests point KORVESSAN_RESOURCES at a temporary folder
 * through OwnRuntime and compare exact answers. The example tests go the longer way: the list is
 * split among lanes, each lane copies an example into its own project and makes it there. Problems
 * and still counts are gathered per example, and reported once the lanes have ended.
 */
#include "media/graphics/GraphicResources.hpp"

#include "core/store/ProjectStore.hpp"
#include "media/graphics/GraphicMaker.hpp"
#include "media/graphics/GraphicPage.hpp"
#include "media/graphics/GraphicTestFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace fs = std::filesystem;
using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
using korvessan::testing::writeGraphicFile;

namespace {

// Only KorvessanError becomes text; any other exception goes on and fails the calling test. "none"
// means f returned.
std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e.code() + " " + e.message();
  }
  return "none";
}

// A runtime of our own in KORVESSAN_RESOURCES, looked for afresh.
struct OwnRuntime {
  // The order of the members matters: env and web are both built from folder, so folder has to
  // come first.
  TestFolder folder;
  ScopedEnv env{"KORVESSAN_RESOURCES", folder.path().string()};
  fs::path web = folder / "Web";
  // Runs after env has been set, so the next lookup sees the new folder. The destructor's body
  // likewise runs before the members go, while the folder still exists.
  OwnRuntime() { GraphicResources::forgetForTests(); }
  ~OwnRuntime() { GraphicResources::forgetForTests(); }
};

}  // namespace

TEST(GraphicResources, ExamplesAreFoundByNameOrTitle) {
  OwnRuntime r;
  writeGraphicFile(r.web / "runtime.js", "//");
  writeGraphicFile(r.web / "examples" / "examples.json",
                   R"([{"name": "captions-style", "title": "Captions style", "summary": "s"},
            {"name": "credits-roll", "title": "Credits roll", "summary": "s", "libraries": ["anime"]},
            {"name": "lt", "title": "Lower third", "summary": "s"}])");
  auto list = GraphicResources::examples();
  ASSERT_EQ(list.size(), 3u);
  // A left-out "libraries" is an empty optional, not an empty list.
  EXPECT_FALSE(list[0].libraries);
  EXPECT_EQ(list[1].libraries, std::vector<std::string>{"anime"});
  EXPECT_EQ(GraphicResources::example("Captions Style").first.name, "captions-style");
  EXPECT_EQ(GraphicResources::example("credits roll").second, r.web / "examples" / "credits-roll");
  EXPECT_EQ(GraphicResources::example("LOWER THIRD").first.name, "lt");
  // Letter case is ignored in a lookup but spaces aren't trimmed: the leading space makes this
  // name unknown, and the message repeats it as given.
  EXPECT_EQ(failure([] { GraphicResources::example(" captions-style"); }),
            "example_not_found There's no example called  captions-style. Examples: captions-style, credits-roll, lt.");
  // The list is replaced with no forgetting in between, so the next lookup must read the file
  // again.
  writeGraphicFile(r.web / "examples" / "examples.json", "[]");
  EXPECT_EQ(failure([] { GraphicResources::example("x"); }),
            "example_not_found There's no example called x. Examples: .");
  // An entry without a summary makes the whole list an error.
  writeGraphicFile(r.web / "examples" / "examples.json", R"([{"name": "a", "title": "A"}])");
  EXPECT_NE(failure([] { GraphicResources::examples(); }), "none");
}

TEST(GraphicResources, TheVersionFollowsTheScriptsAndNotTheFonts) {
  std::string first;
  {
    OwnRuntime r;
    writeGraphicFile(r.web / "runtime.js", "// one");
    writeGraphicFile(r.web / "lib" / "three.module.js", "m");
    first = GraphicResources::version();
    EXPECT_EQ(first.size(), 64u);
  }
  {
    // A second folder with the same scripts gives the same version, so neither the folder's path
    // nor the added font counts. The block before has ended, so its OwnRuntime is gone by now.
    OwnRuntime r;
    writeGraphicFile(r.web / "runtime.js", "// one");
    writeGraphicFile(r.web / "lib" / "three.module.js", "m");
    writeGraphicFile(r.web / "fonts" / "New.otf", "font");
    EXPECT_EQ(GraphicResources::version(), first);
  }
  {
    OwnRuntime r;
    writeGraphicFile(r.web / "runtime.js", "// one");
    EXPECT_NE(GraphicResources::version(), first);
  }
}

TEST(GraphicResources, FilesAreSortedRelativeAndSkipHiddenOnes) {
  TestFolder folder;
  writeGraphicFile(folder / "index.html", "x");
  writeGraphicFile(folder / ".DS_Store", "x");
  writeGraphicFile(folder / "art" / "logo.png", "x");
  writeGraphicFile(folder / ".cache" / "a.js", "x");
  writeGraphicFile(folder / "Zed.css", "x");
  // Names sort with capitals first, so "Zed.css" precedes "art/logo.png". A hidden folder hides
  // what's in it too: .cache/a.js is left out.
  EXPECT_EQ(GraphicResources::files(folder.path()),
            (std::vector<std::string>{"Zed.css", "art/logo.png", "index.html"}));
  EXPECT_TRUE(GraphicResources::files(folder / "none").empty());
}

namespace {

// Every example the runtime ships passes its own checks in the cut's shape.
// The examples are shared among a few lanes, each a film of its own making
// one example after another: most of an example's time is spent waiting on
// its browser.
void examplesPassTheirChecks(int w, int h) {
  ASSERT_TRUE(GraphicPage::browser()) << "chromium-headless-shell is not installed (scripts/install-deps puts it in)";
  GraphicResources::forgetForTests();
  auto list = GraphicResources::examples();
  ASSERT_EQ(list.size(), 12u);
  struct Outcome {
    std::vector<std::string> failures;
    std::size_t stills = 0;
  };
  // Sized before a lane starts and never resized, so each lane can write its own elements without
  // a lock.
  std::vector<Outcome> outcomes(list.size());
  constexpr std::size_t lanes = 3;
  std::vector<std::future<void>> running;
  for (std::size_t lane = 0; lane < lanes; ++lane)
    running.push_back(std::async(std::launch::async, [&, lane] {
      TestFolder folder;
      auto store = ProjectStore::create(folder / "Film.korvessan", "Film");
      store->update(store->revision(), "size", "size", "Sized", [&](Project& film) {
        film.sequences.front().width = w;
        film.sequences.front().height = h;
      });
      // With 12 examples and 3 lanes, lane 0 takes 0, 3, 6 and 9, lane 1 takes 1, 4, 7 and 10, and
      // so on. No index is shared.
      for (std::size_t i = lane; i < list.size(); i += lanes) {
        Outcome& outcome = outcomes[i];
        try {
          auto [found, source] = GraphicResources::example(list[i].name);
          fs::path target = store->url() / "Editor" / "Graphics" / list[i].name;
          for (const auto& file : GraphicResources::files(source)) {
            // files gives nested names such as art/logo.png, and copy_file doesn't make folders.
            fs::create_directories((target / file).parent_path());
            fs::copy_file(source / file, target / file);
          }
          auto result = GraphicMaker::make(*store, list[i].name, std::nullopt, true, folder / "cache");
          for (const auto& p : result.problems) outcome.failures.push_back(p.code + ": " + p.message);
          for (const auto& line : result.consoleErrors) outcome.failures.push_back(line);
          outcome.stills = result.stills.size();
        } catch (const KorvessanError& e) {
          // The error is kept as this example's failure, and the lane goes on to its next one.
          outcome.failures.push_back(e.code() + ": " + e.message());
        }
      }
    }));
  // get waits, and rethrows what a lane didn't catch, such as a failed copy. Even then the other
  // futures wait for their lanes on destruction, before the outcomes they write to are gone.
  for (auto& lane : running) lane.get();
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i].name + " at " + std::to_string(w) + "x" + std::to_string(h));
    for (const auto& failure : outcomes[i].failures) ADD_FAILURE() << failure;
    // An example that threw still has 0 stills, so it fails here as well.
    EXPECT_EQ(outcomes[i].stills, 5u);
  }
}

}  // namespace

TEST(GraphicExamples, EachPassesItsOwnChecksLandscape) {
  examplesPassTheirChecks(1920, 1080);
}

TEST(GraphicExamples, EachPassesItsOwnChecksPortrait) {
  examplesPassTheirChecks(1080, 1920);
}
