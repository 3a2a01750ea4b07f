/*
 * Opens films whose takes may stall when played from the middle and checks that those are replaced
 * by seekable copies. The takes are ffmpeg renders that differ in one setting, open or closed
 * GOPs; the open ones get a copy. The check goes on after the model is built, so a test waits for
 * checkingTakes() to turn false before it reads the toast or the assets. Keys of checked takes go
 * to a JSON list in the film's cache directory, which lets a later opening pass over them.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/copies/SeekableTakes.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fstream>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Asks x264 for a keyframe about every 12 frames, half a second at 24 fps, so the 48 frames hold
// several groups. In an open GOP, B-frames shown before a keyframe may refer to the group before
// it, so decoding from that keyframe alone cannot rebuild them. The ultrafast preset turns
// B-frames off, hence the explicit bframes=3: without them the two settings would not differ.
void makeTake(const fs::path& file, bool openGOP) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {
      "-v",
      "error",
      "-y",
      "-f",
      "lavfi",
      "-i",
      "testsrc=s=128x72:r=24:d=2",
      "-c:v",
      "libx264",
      "-preset",
      "ultrafast",
      "-x264-params",
      std::string("keyint=12:min-keyint=12:scenecut=0:bframes=3:b-pyramid=0:open-gop=") + (openGOP ? "1" : "0"),
      "-pix_fmt",
      "yuv420p",
      file.string()};
  ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FilmStallingTakesTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  fs::path folder = temp / "Film.korvessan";

  // Takes put straight into the film, as an older film holds them.
  void makeFilm(const std::vector<std::pair<std::string, bool>>& takes) {
    // The store is local, so it is released before a test opens a model on the same folder.
    auto store = ProjectStore::create(folder, "Film");
    store->update(store->revision(), "stall-test", "{}", "Add takes", [&](Project& p) {
      // The flag paired with each name is true for an open GOP, the kind that stalls.
      for (const auto& [name, open] : takes) {
        fs::path file = temp / name;
        makeTake(file, open);
        p.assets.push_back(MediaInspector::inspect(file, std::nullopt));
      }
    });
  }
  // Waits for the pass to end, then delivers events still queued before looking. The model shows
  // one toast at a time, so the list holds one title or none.
  std::vector<std::string> toasts(FilmModel& film) {
    EXPECT_TRUE(spinUntil([&] { return !film.imports().checkingTakes(); }));
    QCoreApplication::processEvents();
    return film.layers().toast() ? std::vector<std::string>{film.layers().toast()->title} : std::vector<std::string>{};
  }
};

TEST_F(FilmStallingTakesTest, AStallingTakeIsCopiedOnceAndRemembered) {
  makeFilm({{"harbour.mov", true}, {"quay.mov", false}});
  fs::path checked;
  {
    FilmModel film(folder);
    // The path comes from the open film's runtime but is kept outside the block, to read the list
    // again once that film is closed.
    checked = film.runtime()->cacheDirectory() / "keyframes-checked.json";
    EXPECT_EQ(toasts(film), std::vector<std::string>{"Made a copy of harbour.mov that plays from any frame"});
    ASSERT_TRUE(film.project());
    const auto& assets = film.project()->assets;
    ASSERT_EQ(assets.size(), 2u);
    // The copy takes the original's place at the same index and names the file it was made from.
    EXPECT_EQ(assets[0].seekableCopyOf, std::optional((temp / "harbour.mov").string()));
    EXPECT_FALSE(assets[1].seekableCopyOf);
    // Both takes are checked: the one that needed no copy by its own key.
    JSONValue list = json::parse(readAll(checked));
    ASSERT_TRUE(list.is_array());
    std::vector<std::string> keys = list.get<std::vector<std::string>>();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_NE(std::find(keys.begin(), keys.end(), SeekableCopy::takeKey(assets[1])), keys.end());
  }
  std::string before = readAll(checked);
  FilmModel again(folder);
  EXPECT_TRUE(toasts(again).empty());
  // Unchanged text shows that the second opening added and dropped no key.
  EXPECT_EQ(readAll(checked), before);
}

TEST_F(FilmStallingTakesTest, TwoStallingTakesAndOnePassPerFilm) {
  makeFilm({{"one.mov", true}, {"two.mov", true}});
  auto first = std::make_unique<FilmModel>(folder);
  // Opened again before the first pass is over: no second pass.
  FilmModel second(folder);
  EXPECT_TRUE(first->imports().checkingTakes());
  EXPECT_FALSE(second.imports().checkingTakes());
  EXPECT_EQ(toasts(*first), std::vector<std::string>{"Made copies of 2 takes that play from any frame"});
  // rfind with position 0 tests for a prefix; a missing detail becomes an empty string and fails
  // the check instead of throwing.
  EXPECT_EQ(first->layers().toast()->detail.value_or("").rfind("Their files were written", 0), 0u);
  EXPECT_TRUE(second.layers().toast() == std::nullopt);
  // A preview checks nothing.
  FilmModel preview;
  preview.imports().copyStallingTakes();
  EXPECT_FALSE(preview.imports().checkingTakes());
}

}  // namespace
}  // namespace korvessan
