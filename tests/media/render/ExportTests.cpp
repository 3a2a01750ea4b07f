/*
 * Exports a small compiled cut to real movie files and judges the results from outside: ffprobe
 * for codecs, tags and timing, ffmpeg for pixels, and folder listings for leftovers. The fixture
 * compiles a cut of one 2 s clip before each test, and refused exports are compared by error code.
 * Two tests replace the render worker with a script that never draws, to see a cancel and the
 * frame limit end it. The worker program and the limit are set through static calls and outlive a
 * test, so both tests put them back before checking anything.
 */
#include "core/KorvessanError.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

class ExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    useBuiltWorker();
    MediaAsset take = assetOf(renderFixture("short.mov"));  // 2 s of picture under 3 s of sound
    film = filmWith({take});
    // Takes the first 2 s of the asset, so the cut is 2 s long although its sound runs on to 3 s.
    // At 24 frames a second that makes the 48 frames counted further down.
    film.sequences[0].clips = {clipOf("a", take, secs(0), MediaRange(secs(0), secs(2)))};
    CompileOptions options;
    // Kept apart from `out`, so that listings of `out` show what an export left there and no cache
    // files.
    options.cacheDirectory = cache.path();
    compiled = SequenceRenderer::compile(film, options);
  }

  // Turns a thrown KorvessanError into its code, so a refusal can be compared in one line. Work
  // that succeeds gives "none", and an exception of another type passes through and fails the
  // test.
  static std::string refusal(const std::function<void()>& work) {
    try {
      work();
    } catch (const KorvessanError& e) {
      return e.code();
    }
    return "none";
  }

  // Only the named entries are in the folder (no hidden leftovers).
  static std::vector<std::string> names(const fs::path& folder) {
    // Dot files are listed too, which is how a forgotten temporary file would show up. Directory
    // order is unspecified, hence the sort before comparing.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  // A worker that adds its process id to `pids`, says it is ready and then
  // never finishes a frame (its answers' pipe stays open all the while).
  fs::path neverDrawingWorker(const fs::path& pids) {
    fs::path fake = cache.path() / "never-draws";
    // The stream is a temporary, so the script is flushed and closed before it can be run. `>>`
    // lets several workers add their ids to one file. `exec cat` replaces the shell without
    // changing its process id, so the id written stays the right one, and descriptor 3 keeps the
    // answer pipe open while cat swallows the requests.
    std::ofstream(fake) << "#!/bin/sh\necho $$ >> '" << pids.string()
                        << "'\nprintf '{\"renderer\":\"fake\",\"bytes\":0}\\n'\nexec 3>&1\nexec cat > /dev/null\n";
    fs::permissions(fake, fs::perms::owner_all);
    return fake;
  }

  // Every worker listed in `pids` has gone; how many there were.
  static int gone(const fs::path& pids) {
    // Signal 0 delivers nothing and just asks whether the process exists. A child that has ended
    // but was not waited for still counts as existing, so this also demands that the worker was
    // reaped. A missing or empty list gives 0, which is why callers also require at least 1.
    std::ifstream in(pids);
    pid_t pid = 0;
    int workers = 0;
    while (in >> pid) {
      ++workers;
      EXPECT_EQ(::kill(pid, 0), -1) << "worker " << pid << " is gone";
    }
    return workers;
  }

  TestFolder cache;
  TestFolder out;
  Project film;
  std::shared_ptr<const CompiledSequence> compiled;
};

TEST_F(ExportTest, EachPresetWritesItsCodecsTaggedBT709) {
  struct Case {
    const char* preset;
    const char* codec;
    const char* profile;
    const char* tag;
    const char* pixels;
    const char* sound;
  };
  const Case cases[] = {
      {"h264", "h264", "High", "avc1", "yuv420p", "aac"},
      {"hevc", "hevc", "Main", "hvc1", "yuv420p", "aac"},
      {"prores", "prores", "Standard", "apcn", "yuv422p10le", "pcm_s24le"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    // Nothing here creates "deep", so the first export has to make the folder itself.
    fs::path file = out.path() / "deep" / (std::string(c.preset) + ".mov");  // the name's extension is not read
    JSONValue answer = SequenceRenderer::exportCut(compiled, file, c.preset, std::nullopt);
    EXPECT_EQ(answer.size(), 8u);
    EXPECT_EQ(answer["preset"], c.preset);
    EXPECT_EQ(answer["videoRenderer"], "OpenGL ES 3.2 (EGL)");
    JSONValue probe = ffprobe(file);
    const JSONValue* picture = nullptr;
    const JSONValue* sound = nullptr;
    // The conditional picks which of the two pointers to assign, so a stream that is not video
    // lands in `sound`. The pointers reach into `probe`, which has to outlive them.
    for (const JSONValue& s : probe["streams"]) (s["codec_type"] == "video" ? picture : sound) = &s;
    ASSERT_TRUE(picture && sound);
    EXPECT_EQ((*picture)["codec_name"], c.codec);
    EXPECT_EQ((*picture)["profile"], c.profile);
    EXPECT_EQ((*picture)["codec_tag_string"], c.tag);
    EXPECT_EQ((*picture)["pix_fmt"], c.pixels);
    EXPECT_EQ((*picture)["color_primaries"], "bt709");
    EXPECT_EQ((*picture)["color_transfer"], "bt709");
    EXPECT_EQ((*picture)["color_space"], "bt709");
    EXPECT_EQ((*sound)["codec_name"], c.sound);
    EXPECT_EQ((*sound)["sample_rate"], "48000");
    EXPECT_EQ((*sound)["channels"], 2);
    // ffprobe may report several comma-separated names for one container, so the expected name is
    // searched for inside the text.
    EXPECT_EQ(probe["format"]["format_name"].get<std::string>().find(
                  c.preset == std::string("prores") ? "mov" : "mp4") != std::string::npos,
              true);
  }
  EXPECT_EQ(names(out.path() / "deep"), (std::vector<std::string>{"h264.mov", "hevc.mov", "prores.mov"}));
}

TEST_F(ExportTest, TheMovieShowsTheCutsColours) {
  // Grey footage cannot tell a swapped or shifted chroma plane: bars of colour can.
  fs::path bars = cache.path() / "colour.mov";
  // `-qp 0` makes libx264 lossless and yuv444p keeps chroma at full resolution, so encoding the
  // source adds no colour error of its own.
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=24:d=1", "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast",
          "-pix_fmt", "yuv444p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
          bars.string()});
  MediaAsset asset = assetOf(bars);
  Project colours = filmWith({asset});
  colours.sequences[0].clips = {clipOf("a", asset, secs(0), MediaRange(secs(0), secs(1)))};
  CompileOptions options;
  options.cacheDirectory = cache.path();
  auto cut = SequenceRenderer::compile(colours, options);
  fs::path movie = out.path() / "colour.mp4";
  SequenceRenderer::exportCut(cut, movie, "h264", std::nullopt);
  RenderWorker worker;
  fs::path png = cache.path() / "frame.png";
  // 5/24 s is the start of frame 5 counted from zero, the same picture that `eq(n,5)` selects from
  // the movie below.
  SequenceRenderer::frame(worker, *cut, MediaTime(5, 24), png, 64);

  // Decodes one frame to raw bytes on standard output, three per pixel with no padding, so a 64 by
  // 36 picture is 6912 bytes.
  auto rgb = [](std::vector<std::string> input) {
    std::vector<std::string> args{"ffmpeg", "-v", "error"};
    args.insert(args.end(), input.begin(), input.end());
    for (const char* a : {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}) args.push_back(a);
    return runProgram(args).out;
  };
  std::string drawn = rgb({"-i", png.string()});
  // The comma is escaped because a bare one would start the next filter. The matrix is named so
  // that the conversion to RGB does not depend on ffmpeg's guess.
  std::string shown = rgb({"-i", movie.string(), "-vf", "select=eq(n\\,5),scale=in_color_matrix=bt709"});
  ASSERT_EQ(drawn.size(), 64u * 36 * 3);
  ASSERT_EQ(shown.size(), drawn.size());
  // Channels are averaged separately, so that an error in one is not diluted by two good ones.
  for (int channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(channel);
    double error = 0;
    // Starting at the channel and stepping by 3 visits 2304 samples. The casts matter where char
    // is signed: a byte of 200 would otherwise read as -56.
    for (size_t i = static_cast<size_t>(channel); i < drawn.size(); i += 3)
      error += std::abs(int(static_cast<unsigned char>(drawn[i])) - int(static_cast<unsigned char>(shown[i])));
    // The movie is lossy and has subsampled chroma, so an exact match is impossible. The bound
    // leaves room for that.
    EXPECT_LT(error / (64 * 36), 8.0) << "mean difference in code values";
  }
}

TEST_F(ExportTest, ARangedExportLastsItsRange) {
  fs::path file = out.path() / "range.mp4";
  // The second value is a length and not an end: this asks for 0.5 s to 1.5 s, which gives the 1 s
  // checked below.
  JSONValue answer = SequenceRenderer::exportCut(compiled, file, "h264", MediaRange(secs(0.5), secs(1)));
  double seconds = std::stod(ffprobe(file)["format"]["duration"].get<std::string>());
  EXPECT_NEAR(seconds, 1.0, 1.0 / 24);
  EXPECT_NEAR(answer["duration"]["value"].get<double>() / answer["duration"]["timescale"].get<double>(), 1.0, 1.0 / 24);
  // The cut ends at 2 s, so a range starting there holds no frame and has to be refused.
  EXPECT_EQ(refusal([&] {
              SequenceRenderer::exportCut(compiled, out.path() / "late.mp4", "h264",
                                          MediaRange(secs(2), secs(0.5 + 1.0 / 24)));
            }),
            "invalid_range");
}

// Every picture of a movie lasts its frame, the last as the rest, so the
// movie reads its cut's length and rate in a player and in a film it joins.
TEST_F(ExportTest, EveryFrameOfEachPresetLastsOneFrameOfTheCut) {
  for (const char* preset : {"h264", "hevc", "prores"}) {
    SCOPED_TRACE(preset);
    fs::path file = out.path() / (std::string(preset) + ".mov");
    SequenceRenderer::exportCut(compiled, file, preset, std::nullopt);
    // `-count_frames` decodes the stream and counts what comes out, so the 48 does not rest on the
    // number stored in the container.
    ProgramResult r = runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                  "stream=duration,avg_frame_rate,nb_read_frames", "-of", "json", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    JSONValue probe = json::parse(r.out);
    const JSONValue& stream = probe["streams"][0];
    EXPECT_EQ(stream["avg_frame_rate"], "24/1");
    EXPECT_EQ(stream["nb_read_frames"], "48");
    // The tolerance is far below a frame. If the last picture had no length, the stream would last
    // 47/24 s, about 1.958, and fail.
    EXPECT_NEAR(std::stod(stream["duration"].get<std::string>()), 2.0, 1e-6);
  }
}

TEST_F(ExportTest, RefusalsLeaveEverythingAsItWas) {
  // Preset names are case-sensitive: "h264" is accepted elsewhere, "H264" is not.
  EXPECT_EQ(refusal([&] { SequenceRenderer::exportCut(compiled, out.path() / "a.mp4", "H264", std::nullopt); }),
            "unsupported_preset");
  fs::path taken = out.path() / "taken.mp4";
  std::ofstream(taken) << "mine";
  EXPECT_EQ(refusal([&] { SequenceRenderer::exportCut(compiled, taken, "h264", std::nullopt); }), "destination_exists");
  std::stop_source cancelled;
  // Stopped before the call, so the export meets a token that is already cancelled.
  cancelled.request_stop();
  EXPECT_EQ(refusal([&] {
              SequenceRenderer::exportCut(compiled, out.path() / "c.mp4", "h264", std::nullopt, cancelled.get_token());
            }),
            "cancelled");
  EXPECT_EQ(names(out.path()), std::vector<std::string>{"taken.mp4"});
  std::ifstream in(taken);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "mine");
}

TEST_F(ExportTest, AFilePlacedAtTheDestinationMidExportSurvives) {
  fs::path destination = out.path() / "raced.mp4";
  // The watch is in place before the export starts. The kernel queues events from then on, so the
  // hidden file cannot appear unnoticed, however late the thread gets to run.
  int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, out.path().c_str(), IN_CREATE), 0);
  // As soon as the export's hidden file appears, someone else takes the name.
  std::thread rival([&] {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t n = ::read(watch, buffer, sizeof buffer);
      if (n <= 0) return;
      // One read can return several events of different sizes, so the step is the header plus the
      // `len` bytes of name that follow it.
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // `rfind` from position 0 is a prefix test. `len` is 0 for an event without a name, and
        // then there is no name to read.
        if (event->len && std::string(event->name).rfind(".korvessan-", 0) == 0) {
          std::ofstream(destination) << "theirs";
          return;
        }
        p += sizeof(inotify_event) + event->len;
      }
    }
  });
  // The name is free when the call begins and is taken once the hidden file exists, so a check
  // made at the start cannot be what refuses it.
  std::string code = refusal([&] { SequenceRenderer::exportCut(compiled, destination, "h264", std::nullopt); });
  // The thread uses `destination` and `watch` by reference, so it has to end before the descriptor
  // is closed and the file is read.
  rival.join();
  ::close(watch);
  EXPECT_EQ(code, "destination_exists");
  EXPECT_EQ(names(out.path()), std::vector<std::string>{"raced.mp4"});
  std::ifstream in(destination);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "theirs");
}

TEST_F(ExportTest, CancellingStopsTheWorkerInTheMiddleOfAFrame) {
  // With no frame limit to speak of, only the cancel can end the export.
  fs::path pids = out.path() / "pids";
  RenderWorker::setDefaultProgram(neverDrawingWorker(pids));
  SequenceRenderer::setFrameLimit(3600);

  int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Waits for the close after writing and not for the creation, so the worker's id is already in
  // the file when the cancel goes out.
  ASSERT_GE(inotify_add_watch(watch, out.path().c_str(), IN_CLOSE_WRITE), 0);
  std::stop_source cancel;
  std::thread director([&] {
    // The worker has started once it has written where it is.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t n = ::read(watch, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        if (event->len && std::string(event->name) == "pids") {
          cancel.request_stop();
          return;
        }
        p += sizeof(inotify_event) + event->len;
      }
    }
  });
  std::string code = refusal(
      [&] { SequenceRenderer::exportCut(compiled, out.path() / "cut.mp4", "h264", std::nullopt, cancel.get_token()); });
  director.join();
  ::close(watch);
  // Restored ahead of the expectations, so that later tests get a drawing worker whatever the
  // outcome here.
  SequenceRenderer::setFrameLimit(60);
  useBuiltWorker();

  EXPECT_EQ(code, "cancelled");
  EXPECT_GE(gone(pids), 1);
  EXPECT_EQ(names(out.path()), std::vector<std::string>{"pids"}) << "no file and no temporary file";
}

TEST_F(ExportTest, AStuckFrameEndsTheExportNamingItsTime) {
  // Kept in `cache` this time, so that `out` can be required to be completely empty at the end.
  fs::path pids = cache.path() / "pids";
  RenderWorker::setDefaultProgram(neverDrawingWorker(pids));
  SequenceRenderer::setFrameLimit(2);
  KorvessanError stuck("none", "");
  try {
    // The range starts at 1 s, so the first frame asked for is the one that hangs. The message
    // must give its time in the cut, 0:01, and not its time in the exported movie, which would be
    // zero.
    SequenceRenderer::exportCut(compiled, out.path() / "cut.mp4", "h264", MediaRange::fromSeconds(1, 2));
  } catch (const KorvessanError& e) {
    // Copied out of the handler, so that the settings can be restored before the error is
    // examined.
    stuck = e;
  }
  SequenceRenderer::setFrameLimit(60);
  useBuiltWorker();

  EXPECT_EQ(stuck.code(), "frame_stuck");
  EXPECT_EQ(stuck.message(),
            "The frame at 0:01 didn’t finish rendering in 2 seconds and was stopped. Something on it never finishes: "
            "look at the effects, graphics and made shots there (a shader that never returns, a graphic that never "
            "draws), fix or take out the one you added last, and watch it again.");
  EXPECT_GE(gone(pids), 1);
  EXPECT_TRUE(names(out.path()).empty()) << "no file and no temporary file";
}

}  // namespace
}  // namespace korvessan
