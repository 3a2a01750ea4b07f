// A video study's reading of the text on screen against the outside tools
// in the same run: the study's looks over a minute of 1280×720 with a
// caption changing every two seconds, against `ffmpeg -vf fps=1` writing the
// sixty frames and then the `tesseract` program reading them one after
// another. Compare the two wall times.

#include "BenchPrograms.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/studies/VideoStudying.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

const fs::path& folder() {
  static fs::path f = scratchFolder("video-study");
  return f;
}

// Sixty seconds of colour bars with thirty captions burned low.
const fs::path& captionedClip() {
  static fs::path file = [] {
    fs::path out = folder() / "captioned.mp4";
    std::string filters = "format=yuv420p";
    for (int k = 0; k < 30; ++k) {
      char caption[512];
      std::snprintf(caption, sizeof caption,
                    ",drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:fontsize=52:"
                    "fontcolor=white:box=1:boxcolor=black@0.7:boxborderw=12:x=(w-tw)/2:y=h-th-70:"
                    "text='caption number %d says hello':enable='between(t,%d,%d.999)'",
                    k + 1, 2 * k, 2 * k + 1);
      filters += caption;
    }
    runQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "smptehdbars=s=1280x720:r=25:d=60", "-vf", filters,
                "-c:v", "libx264", "-preset", "veryfast", out.string()});
    return out;
  }();
  return file;
}

template <class Work>
void timed(benchmark::State& state, Work work) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    work();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_StudyScreenText(benchmark::State& state) {
  const MediaAsset clip = MediaInspector::inspect(captionedClip(), std::nullopt);
  size_t lines = 0, looks = 0;
  timed(state, [&] {
    const std::vector<VideoStudying::Look> read = VideoStudying::looks(clip);
    looks = read.size();
    lines = 0;
    for (const VideoStudying::Look& look : read) lines += look.lines.size();
  });
  state.counters["looks"] = double(looks);
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_StudyScreenText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FFmpegFramesThenTesseract(benchmark::State& state) {
  const std::string clip = captionedClip().string();
  size_t frames = 0;
  int run = 0;
  timed(state, [&] {
    const fs::path into = folder() / ("frames-" + std::to_string(run++));
    fs::create_directories(into);
    runQuietly({"ffmpeg", "-v", "error", "-y", "-i", clip, "-vf", "fps=1", (into / "frame-%02d.png").string()});
    frames = 0;
    for (int k = 1; fs::exists(into / (std::string(k < 10 ? "frame-0" : "frame-") + std::to_string(k) + ".png")); ++k) {
      const fs::path frame = into / (std::string(k < 10 ? "frame-0" : "frame-") + std::to_string(k) + ".png");
      runQuietly({"tesseract", frame.string(), (into / ("text-" + std::to_string(k))).string()});
      ++frames;
    }
  });
  state.counters["frames"] = double(frames);
}
BENCHMARK(BM_FFmpegFramesThenTesseract)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
