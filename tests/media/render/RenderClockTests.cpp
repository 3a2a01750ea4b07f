/*
 * Checks the small clock movie that SequenceRenderer::timingVideo keeps in a folder and that a
 * compile lays down as its first track. The tests cover its format, several threads asking for it
 * at once, and what becomes of a file already there.
 */
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The nested folders do not exist yet, so the call has to make them. With -count_frames ffprobe
// decodes the stream, so the 30 is counted and not taken from the header.
TEST(RenderClockTest, IsThirtyBlackFramesAtThirtyPerSecondFromZero) {
  TestFolder cache;
  fs::path clock = SequenceRenderer::timingVideo(cache / "Render" / "deeper");
  EXPECT_EQ(clock, cache / "Render" / "deeper" / "clock-v1.mov");
  ProgramResult r = runProgram({"ffprobe", "-v", "error", "-count_frames", "-print_format", "json", "-show_streams",
                                "-show_format", clock.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  JSONValue probe = json::parse(r.out);
  ASSERT_EQ(probe["streams"].size(), 1u);
  const JSONValue& video = probe["streams"][0];
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["width"], 16);
  EXPECT_EQ(video["height"], 16);
  EXPECT_EQ(video["nb_read_frames"], "30");
  EXPECT_EQ(video["r_frame_rate"], "30/1");
  EXPECT_EQ(video["start_time"], "0.000000");
  EXPECT_NE(probe["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
}

// The vector has its full size before the threads start and each writes only its own element, so
// no lock is needed. Listing the folder after the joins would show a leftover file.
TEST(RenderClockTest, CompilesAtOnceLeaveOneClockAndNoTemporaryFile) {
  TestFolder cache;
  std::vector<fs::path> clocks(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < clocks.size(); ++i)
    threads.emplace_back([&, i] { clocks[i] = SequenceRenderer::timingVideo(cache / "Render"); });
  for (auto& t : threads) t.join();
  for (const fs::path& clock : clocks) EXPECT_EQ(clock, cache / "Render" / "clock-v1.mov");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(cache / "Render")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"clock-v1.mov"});
}

// The 11 bytes are the length of "not a movie", still there after timingVideo. The compile uses
// the same cache folder, so it meets that same file and must leave a real H.264 movie.
TEST(RenderClockTest, AClockThereIsUsedUnreadAndADamagedOneIsRewrittenByTheCompile) {
  useBuiltWorker();
  TestFolder cache;
  fs::create_directories(cache / "Render");
  std::ofstream(cache / "Render" / "clock-v1.mov") << "not a movie";
  EXPECT_EQ(fs::file_size(SequenceRenderer::timingVideo(cache / "Render")), 11u) << "used without a look inside";

  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  CompileOptions options;
  options.cacheDirectory = cache.path();
  auto compiled = SequenceRenderer::compile(film, options);
  const CompositionTrack& clock = compiled->composition().tracks().front();
  EXPECT_EQ(clock.end(), secs(1));
  EXPECT_EQ(ffprobe(cache / "Render" / "clock-v1.mov")["streams"][0]["codec_name"], "h264");
}

}  // namespace
}  // namespace korvessan
