// The snapshot modes through the real korvessan-app, read back with ffprobe
// and ffmpeg.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include <sstream>

#include <QImage>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

TEST(SnapshotRunner, OneSceneIsWrittenAtItsSizeAndNamedOnStdout) {
  SnapshotRun run;
  auto result = run.app({"--snapshot", "kit-tokens", "k.png"});
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
  auto file = run.folder / "k.png";
  EXPECT_EQ(result.output, "rendered kit-tokens → " + file.string() + "\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(probeSize(file), "720x660");
  // Not blank: the swatches and texts give many colours.
  EXPECT_GT(distinctColours(file), 50);
}

TEST(SnapshotRunner, AnUnknownNameListsEveryKnownNameAndWritesNothing) {
  SnapshotRun run;
  auto result = run.app({"--snapshot", "nope", "n.png"});
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 1}));
  EXPECT_EQ(result.output, "");
  ASSERT_TRUE(result.errors.starts_with("No snapshot named nope. Known: ")) << result.errors;
  EXPECT_NE(result.errors.find("kit-tokens"), std::string::npos);
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(run.folder / "n.png"));
}

TEST(SnapshotRunner, TheFlagsChooseAsTheirPrecedenceSays) {
  {
    SCOPED_TRACE("--snapshot followed by --snapshot-all: the name is --snapshot-all");
    SnapshotRun run;
    auto result = run.app({"--snapshot", "--snapshot-all", "all"});
    EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 1}));
    EXPECT_TRUE(result.errors.starts_with("No snapshot named --snapshot-all. Known: ")) << result.errors;
    EXPECT_FALSE(std::filesystem::exists(run.folder / "all"));
  }
  {
    SCOPED_TRACE("both complete, and a probe flag: the one scene");
    SnapshotRun run;
    auto result = run.app({"--snapshot-all", "all", "--popover-probe", "--snapshot", "kit-tokens", "one.png"});
    EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
    EXPECT_EQ(result.output, "rendered kit-tokens → " + (run.folder / "one.png").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(run.folder / "all"));
  }
  {
    SCOPED_TRACE("both probes: the popover probe, five cycles after the screen line");
    SnapshotRun run;
    auto result = run.app({"--room-probe", "--popover-probe"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 21u) << result.output;
    EXPECT_EQ(lines[0].rfind("screen: ", 0), 0u);
    const char* labels[] = {"opening: ", "open: ", "closing: ", "closed: "};
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(labels[(i - 1) % 4], 0), 0u) << lines[i];
      if ((i - 1) % 4 == 1) EXPECT_EQ(lines[i], "open: popover at alpha 1.00, scale 1.0000");
      if ((i - 1) % 4 == 3) EXPECT_EQ(lines[i], "closed: no popover");
    }
    EXPECT_NE(result.errors.find("signpost open"), std::string::npos);
  }
}

TEST(SnapshotRunner, AFailedWriteNamesTheSceneOnStderr) {
  SnapshotRun run;
  auto target = run.folder / "missing" / "k.png";
  auto result = run.app({"--snapshot", "kit-tokens", target.string()});
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 1}));
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "The snapshot kit-tokens couldn’t be written to " + target.string() + ".\n");
  EXPECT_FALSE(std::filesystem::exists(run.folder / "missing"));
}

TEST(SnapshotRunner, RunsOnPrivateFoldersAndLeavesTheDirectorsAlone) {
  SnapshotRun run;
  auto config = run.folder / "director-config";
  std::filesystem::create_directories(config);
  writeText(config / "korvessan-app.json", R"({"filmGrain":false,"reduceMotion":"on"})");
  auto result = run.app({"--snapshot", "kit-tokens", "k.png"},
                        {{"KORVESSAN_CONFIG_DIR", config.string()}, {"XDG_CONFIG_HOME", config.string()}});
  EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
  EXPECT_EQ(readText(config / "korvessan-app.json"), R"({"filmGrain":false,"reduceMotion":"on"})");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config), {}), 1);
  // The run's own folders went with it.
  for (const auto& entry : std::filesystem::directory_iterator(run.temporary.path()))
    ADD_FAILURE() << "left behind: " << entry.path();
}

// Two whole runs side by side, one scene after another in each (a process
// per scene would start the application a hundred times): the first into a
// new nested folder with its log kept. Drawing every scene is the slowest
// thing the runner does, so these two runs carry every check of a whole run.
TEST(SnapshotRunner, EveryNameIsDrawnInOrderWithGlyphsAndTheSamePixelsTwice) {
  SnapshotRun first, second;
  const auto log = first.folder / "run.log";
  auto other = std::async(std::launch::async, [&] { return second.app({"--snapshot-all", "b"}); });
  auto running = std::async(std::launch::async, [&] {
    return first.app({"--snapshot-all", "new/nested/dir"}, {{"KORVESSAN_SNAPSHOT_LOG", log.string()}});
  });
  // Each scene's size comes from building it here, while the two runs draw.
  auto names = Snapshots::sortedNames(Snapshots::registry());
  std::map<std::string, std::string> sizes;
  for (const auto& name : names) {
    auto scene = Snapshots::registry().at(name)();
    double ratio = Snapshots::isImageScene(name) ? 2 : 1;
    sizes[name] =
        std::to_string(int(scene.size.width() * ratio)) + "x" + std::to_string(int(scene.size.height() * ratio));
  }
  auto mine = running.get();
  auto theirs = other.get();
  ASSERT_EQ(mine.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << mine.errors;
  ASSERT_EQ(theirs.termination.status, 0) << theirs.errors;

  // Every name, in code-point order, at its size, and nothing else.
  auto folder = first.folder / "new/nested/dir";
  std::string expected;
  for (const auto& name : names) expected += "rendered " + name + " → " + (folder / (name + ".png")).string() + "\n";
  EXPECT_EQ(mine.output, expected);
  // Every picture of both runs read back by ffmpeg, a batch of scenes to a
  // process, a few batches at a time.
  struct Read {
    std::string size, mine, theirs;
  };
  std::vector<Read> reads(names.size());
  // A batch holds every picture of its scenes decoded at once, so it stays small.
  constexpr std::size_t batch = 8;
  const std::size_t lanes = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  std::atomic<std::size_t> nextBatch{0};
  std::vector<std::future<void>> lanesRunning;
  for (std::size_t lane = 0; lane < lanes; ++lane)
    lanesRunning.push_back(std::async(std::launch::async, [&] {
      for (std::size_t from = batch * nextBatch++; from < names.size(); from = batch * nextBatch++) {
        const std::size_t to = std::min(names.size(), from + batch);
        std::vector<std::filesystem::path> files;
        for (std::size_t i = from; i < to; ++i) files.push_back(folder / (names[i] + ".png"));
        for (std::size_t i = from; i < to; ++i) files.push_back(second.folder / "b" / (names[i] + ".png"));
        std::vector<FrameRead> read = frameReads(files);
        for (std::size_t i = from; i < to; ++i)
          reads[i] = {read[i - from].size, read[i - from].digest, read[to - from + i - from].digest};
      }
    }));
  for (auto& lane : lanesRunning) lane.get();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(reads[i].size, sizes[names[i]]);
    EXPECT_FALSE(reads[i].mine.empty());
    EXPECT_EQ(reads[i].mine, reads[i].theirs);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), std::ptrdiff_t(names.size()));

  // What every scene's views ask the icon font for has a glyph, and no view
  // asks with no symbol: the run's own log says nothing of it.
  ASSERT_TRUE(std::filesystem::exists(log));
  const std::string lines = readText(log);
  EXPECT_NE(lines.find(" INFO [app] Drawing the snapshot kit-tokens."), std::string::npos) << lines;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    EXPECT_EQ(line.find("No icon for the symbol"), std::string::npos) << line;
}

}  // namespace
