// The snapshot modes through the real korvessan-app, read back with ffprobe
// and ffmpeg.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

// The three runs side by side: the probe's own waits take most of its time.
TEST(SnapshotRunner, TheFlagsChooseAsTheirPrecedenceSays) {
  SnapshotRun named, both, probes;
  auto namedRun = std::async(std::launch::async, [&] { return named.app({"--snapshot", "--snapshot-all", "all"}); });
  auto bothRun = std::async(std::launch::async, [&] {
    return both.app({"--snapshot-all", "all", "--popover-probe", "--snapshot", "kit-tokens", "one.png"});
  });
  auto probesRun = std::async(std::launch::async, [&] {
    return probes.app({"--room-probe", "--popover-probe"}, {{"QT_QPA_PLATFORM", "offscreen"}});
  });
  {
    SCOPED_TRACE("--snapshot followed by --snapshot-all: the name is --snapshot-all");
    auto result = namedRun.get();
    EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 1}));
    EXPECT_TRUE(result.errors.starts_with("No snapshot named --snapshot-all. Known: ")) << result.errors;
    EXPECT_FALSE(std::filesystem::exists(named.folder / "all"));
  }
  {
    SCOPED_TRACE("both complete, and a probe flag: the one scene");
    auto result = bothRun.get();
    EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
    EXPECT_EQ(result.output, "rendered kit-tokens → " + (both.folder / "one.png").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(both.folder / "all"));
  }
  {
    SCOPED_TRACE("both probes: the popover probe, five cycles after the screen line");
    auto result = probesRun.get();
    EXPECT_EQ(result.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << result.errors;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 21u) << result.output;
    EXPECT_EQ(lines[0].rfind("screen: ", 0), 0u);
    const char* labels[] = {"opening: ", "open: ", "closing: ", "closed: "};
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(labels[(i - 1) % 4], 0), 0u) << lines[i];
      if ((i - 1) % 4 == 1) {
        EXPECT_EQ(lines[i], "open: popover at alpha 1.00, scale 1.0000");
      }
      if ((i - 1) % 4 == 3) {
        EXPECT_EQ(lines[i], "closed: no popover");
      }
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

// Every scene drawn twice, by two processes side by side, one scene after
// another in each (a process per scene would start the application a
// hundred times): the first into a new nested folder with its log kept.
// Drawing every scene is the slowest thing the runner does, so a quarter of
// the names to a case, each case its own test process, and the two runs of
// each carry every check of a whole run.
void drawsEveryNameOfItsQuarterInOrderWithGlyphsAndTheSamePixelsTwice(int quarter) {
  const std::string shard = std::to_string(quarter) + "/4";
  SnapshotRun first, second;
  const auto log = first.folder / "run.log";
  auto other = std::async(std::launch::async, [&] {
    return second.app({"--snapshot-all", "b"}, {{"KORVESSAN_SNAPSHOT_SHARD", shard}});
  });
  auto running = std::async(std::launch::async, [&] {
    return first.app({"--snapshot-all", "new/nested/dir"},
                     {{"KORVESSAN_SNAPSHOT_LOG", log.string()}, {"KORVESSAN_SNAPSHOT_SHARD", shard}});
  });
  // Each scene's size comes from building it here, while the two runs draw.
  const auto all = Snapshots::sortedNames(Snapshots::registry());
  const auto names = Snapshots::shardOf(all, shard.c_str());
  ASSERT_EQ(names.size(), (all.size() + 4 - quarter) / 4);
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

  // Every name of the quarter, in code-point order, at its size, and nothing else.
  auto folder = first.folder / "new/nested/dir";
  std::string expected;
  for (const auto& name : names) expected += "rendered " + name + " → " + (folder / (name + ".png")).string() + "\n";
  EXPECT_EQ(mine.output, expected);
  // Every picture of the first run read back by ffmpeg, a batch of scenes to
  // a process, a few batches at a time; the second run's are the same files
  // byte for byte, so the same pixels too, without decoding them again.
  struct Read {
    std::string size, digest;
    bool same = false;
  };
  std::vector<Read> reads(names.size());
  // A batch holds every picture of its scenes decoded at once, so it stays small.
  constexpr std::size_t batch = 12;
  const std::size_t lanes = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
  std::atomic<std::size_t> nextBatch{0};
  std::vector<std::future<void>> lanesRunning;
  for (std::size_t lane = 0; lane < lanes; ++lane)
    lanesRunning.push_back(std::async(std::launch::async, [&] {
      for (std::size_t from = batch * nextBatch++; from < names.size(); from = batch * nextBatch++) {
        const std::size_t to = std::min(names.size(), from + batch);
        std::vector<std::filesystem::path> files;
        for (std::size_t i = from; i < to; ++i) files.push_back(folder / (names[i] + ".png"));
        std::vector<FrameRead> read = frameReads(files);
        for (std::size_t i = from; i < to; ++i) {
          const std::string secondBytes = readBytes(second.folder / "b" / (names[i] + ".png"));
          reads[i] = {read[i - from].size, read[i - from].digest,
                      !secondBytes.empty() && secondBytes == readBytes(files[i - from])};
        }
      }
    }));
  for (auto& lane : lanesRunning) lane.get();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(reads[i].size, sizes[names[i]]);
    EXPECT_FALSE(reads[i].digest.empty());
    EXPECT_TRUE(reads[i].same) << "the second run wrote another picture";
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), std::ptrdiff_t(names.size()));

  // What every scene's views ask the icon font for has a glyph, and no view
  // asks with no symbol: the run's own log says nothing of it.
  ASSERT_TRUE(std::filesystem::exists(log));
  const std::string lines = readText(log);
  for (const auto& name : names)
    EXPECT_NE(lines.find(" INFO [app] Drawing the snapshot " + name + "."), std::string::npos) << name;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    EXPECT_EQ(line.find("No icon for the symbol"), std::string::npos) << line;
}

TEST(SnapshotRunner, EveryNameOfTheFirstQuarterIsDrawnInOrderWithGlyphsAndTheSamePixelsTwice) {
  drawsEveryNameOfItsQuarterInOrderWithGlyphsAndTheSamePixelsTwice(1);
}
TEST(SnapshotRunner, EveryNameOfTheSecondQuarterIsDrawnInOrderWithGlyphsAndTheSamePixelsTwice) {
  drawsEveryNameOfItsQuarterInOrderWithGlyphsAndTheSamePixelsTwice(2);
}
TEST(SnapshotRunner, EveryNameOfTheThirdQuarterIsDrawnInOrderWithGlyphsAndTheSamePixelsTwice) {
  drawsEveryNameOfItsQuarterInOrderWithGlyphsAndTheSamePixelsTwice(3);
}
TEST(SnapshotRunner, EveryNameOfTheFourthQuarterIsDrawnInOrderWithGlyphsAndTheSamePixelsTwice) {
  drawsEveryNameOfItsQuarterInOrderWithGlyphsAndTheSamePixelsTwice(4);
}

// The quarters draw every name between them, each once and in order; without
// the variable, or with one that names no shard, a run draws every name.
TEST(SnapshotShards, TheQuartersShareTheSortedNamesAndAnythingElseKeepsThemAll) {
  const auto all = Snapshots::sortedNames(Snapshots::registry());
  std::vector<std::string> dealt;
  for (const char* quarter : {"1/4", "2/4", "3/4", "4/4"}) {
    auto part = Snapshots::shardOf(all, quarter);
    EXPECT_TRUE(std::is_sorted(part.begin(), part.end())) << quarter;
    dealt.insert(dealt.end(), part.begin(), part.end());
  }
  std::sort(dealt.begin(), dealt.end());
  EXPECT_EQ(dealt, all);
  const std::vector<std::string> letters{"a", "b", "c", "d", "e"};
  EXPECT_EQ(Snapshots::shardOf(letters, "2/3"), (std::vector<std::string>{"b", "e"}));
  EXPECT_EQ(Snapshots::shardOf(letters, "1/1"), letters);
  EXPECT_EQ(Snapshots::shardOf(letters, "5/5"), std::vector<std::string>{"e"});
  EXPECT_TRUE(Snapshots::shardOf(letters, "6/6").empty());
  for (const char* whole :
       {(const char*)nullptr, "", "1", "0/4", "5/4", "1/0", "-1/4", "1/+4", "a/4", "1/4/2", " 1/4", "1/99999"})
    EXPECT_EQ(Snapshots::shardOf(letters, whole), letters) << (whole ? whole : "(unset)");
}

}  // namespace
