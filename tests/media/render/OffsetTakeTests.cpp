// A take whose container does not start at 0 (an MPEG-TS camera file): its
// picture and sound stay together in a cut's frames, its mix, its export and
// the player. The take has a white flash frame and a 1 kHz blip both at
// 2.000 s of its own time, and is written 10 s into the transport stream's
// clock.
#include "media/play/CutSource.hpp"
#include "media/play/TakeSource.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "media/sound/Levels.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

constexpr double oneFrame = 1.0 / 24;
constexpr double flashAt = 2.0;

fs::path offsetTake() {
  fs::path path = fixtureFolder() / "flash-offset.ts";
  if (fs::exists(path)) return path;
  ffmpeg({"-f",
          "lavfi",
          "-i",
          "color=c=black:s=64x36:r=24:d=4",
          "-f",
          "lavfi",
          "-i",
          "aevalsrc='if(between(t,2,2.1),0.5*sin(2*PI*1000*t),0)':s=48000:d=4",
          "-vf",
          "geq=lum='if(eq(N,48),235,16)':cb=128:cr=128",
          "-c:v",
          "libx264",
          "-preset",
          "ultrafast",
          "-pix_fmt",
          "yuv420p",
          "-c:a",
          "mp2",
          "-b:a",
          "192k",
          "-output_ts_offset",
          "10",
          path.string()});
  return path;
}

// The first of `times` (ascending) at which `bright` holds, else NaN.
template <typename Bright>
double firstWhere(const std::vector<double>& times, Bright&& bright) {
  for (double t : times)
    if (bright(t)) return t;
  return std::nan("");
}

// Each frame's or window's time and value from ffprobe's lavfi reading of a file.
std::vector<std::pair<double, double>> series(const std::string& graph, const std::string& tag) {
  ProgramResult r = runProgram({"ffprobe", "-v", "error", "-f", "lavfi", "-i", graph, "-show_entries",
                                "frame=pts_time:frame_tags=" + tag, "-of", "csv=p=0"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::pair<double, double>> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    try {
      out.emplace_back(std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1)));
    } catch (const std::exception&) {
      // "-inf" and the like: a silent window.
      out.emplace_back(std::stod(line.substr(0, comma)), -1000);
    }
  }
  return out;
}

class OffsetTake : public ::testing::Test {
protected:
  void SetUp() override {
    useBuiltWorker();
    take = assetOf(offsetTake());
    film = filmWith({take});
    // A second in, so a cut time is never the take's own time by accident.
    film.sequences[0].clips = {clipOf("take", take, secs(0), MediaRange(secs(1), secs(2.5)))};
    CompileOptions options;
    options.cacheDirectory = folder.path();
    compiled = SequenceRenderer::compile(film, options);
  }

  // Cut times of every frame around where the flash should show.
  static std::vector<double> frameTimes() {
    std::vector<double> times;
    for (int n = 12; n <= 36; ++n) times.push_back(n * oneFrame);
    return times;
  }

  TestFolder folder;
  MediaAsset take;
  Project film;
  std::shared_ptr<const CompiledSequence> compiled;
};

TEST_F(OffsetTake, FlashAndBlipMeetInTheCutsFramesAndMix) {
  RenderWorker worker;
  int count = 0;
  double flash = firstWhere(frameTimes(), [&](double t) {
    fs::path png = folder.path() / ("frame-" + std::to_string(++count) + ".png");
    JSONValue answer = SequenceRenderer::frame(worker, *compiled, MediaTime::fromSeconds(t), png, 64);
    auto luma = series("movie=" + answer["path"].get<std::string>() + ",signalstats", "lavfi.signalstats.YAVG");
    return !luma.empty() && luma[0].second > 128;
  });
  // The take's 2.000 s is the cut's 1.000 s (the transport stream puts the
  // picture a hundredth of a second after the sound's first sample).
  EXPECT_NEAR(flash, flashAt - 1, oneFrame + 1e-6);

  Levels levels = SequenceRenderer::levels(compiled, MediaRange(secs(0), secs(2.5)), 0.005);
  double blip = std::nan("");
  for (size_t i = 0; i < levels.peakDBFS.size(); ++i)
    if (levels.peakDBFS[i] > -20) {
      blip = levels.start + static_cast<double>(i) * levels.every;
      break;
    }
  EXPECT_NEAR(blip, flashAt - 1, oneFrame);
  EXPECT_LE(std::abs(flash - blip), oneFrame) << "flash at " << flash << " s, blip at " << blip << " s";
}

TEST_F(OffsetTake, FlashAndBlipMeetInAnExport) {
  fs::path movie = folder.path() / "cut.mov";
  SequenceRenderer::exportCut(compiled, movie, "prores", std::nullopt);
  double flash = std::nan("");
  for (auto [t, luma] : series("movie=" + movie.string() + ",signalstats", "lavfi.signalstats.YAVG"))
    if (luma > 128) {
      flash = t;
      break;
    }
  double blip = std::nan("");
  for (auto [t, peak] : series("amovie=" + movie.string() + ",asetnsamples=240,astats=metadata=1:reset=1",
                               "lavfi.astats.Overall.Peak_level"))
    if (peak > -20) {
      blip = t;
      break;
    }
  EXPECT_NEAR(flash, flashAt - 1, oneFrame + 1e-3);
  EXPECT_LE(std::abs(flash - blip), oneFrame) << "flash at " << flash << " s, blip at " << blip << " s";
}

TEST_F(OffsetTake, FlashAndBlipMeetInThePlayer) {
  auto rms = [](const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
  };
  auto brightAt = [](const play::VideoFrame& f) { return (*f.rgba)[(18 * 64 + 32) * 4] > 128; };
  {
    SCOPED_TRACE("the take alone");
    play::TakeSource source(offsetTake());
    EXPECT_TRUE(brightAt(source.frame(flashAt + 0.03)));
    EXPECT_FALSE(brightAt(source.frame(flashAt - oneFrame)));
    EXPECT_LT(rms(source.sound(flashAt - 0.1, flashAt - 0.02)), 1e-3);
    EXPECT_GT(rms(source.sound(flashAt + 0.02, flashAt + 0.08)), 0.1);
  }
  {
    SCOPED_TRACE("in the cut");
    CompileOptions options;
    options.cacheDirectory = folder.path();
    options.previewMaxDimension = 1920;
    play::CutSource source(SequenceRenderer::compile(film, options));
    const double at = flashAt - 1;
    EXPECT_TRUE(brightAt(source.frame(at + 0.03)));
    EXPECT_FALSE(brightAt(source.frame(at - oneFrame)));
    EXPECT_LT(rms(source.sound(at - 0.1, at - 0.02)), 1e-3);
    EXPECT_GT(rms(source.sound(at + 0.02, at + 0.08)), 0.1);
  }
}

}  // namespace
}  // namespace korvessan
