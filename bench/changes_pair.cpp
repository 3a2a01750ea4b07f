// Two sides of a comparison played at once for a minute (of a 24 fps cut,
// and of a 60 fps one as phones record), each through its
// own engine and render worker at the comparison's 1280 bound, both on one
// shared clock and started at one instant; beside one side alone in the same
// run. Counters: frames shown a second per side, frames dropped, and the
// skew between the moments the two sides show the same frame (in frames),
// on average and at worst.
#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/play/CutSource.hpp"
#include "media/play/PairClock.hpp"
#include "media/play/PlaybackEngine.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

// The benchmark's own folder, removed when the benchmark ends.
const fs::path& folder() {
  struct Scratch {
    fs::path path;
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static Scratch made{[] {
    RenderWorker::setDefaultProgram(fs::path(KORVESSAN_BINARY));
    return scratchFolder("changes_pair");
  }()};
  return made.path;
}

// 1920×1080, 6 s of moving test pattern at `fps`.
fs::path source(int fps) {
  fs::path p = folder() / ("source1080p" + std::to_string(fps) + ".mov");
  return testMovie(p, 6, "testsrc2", fps);
}

std::shared_ptr<const CompiledSequence> compiledAt(int fps) {
  Project film("Bench");
  film.id = fps == 24 ? "project-00000000-0000-4000-8000-00000000b033" : "project-00000000-0000-4000-8000-00000000b034";
  MediaAsset asset = MediaInspector::inspect(source(fps), std::nullopt);
  film.assets = {asset};
  Sequence& cut = film.sequences.at(0);
  cut.width = 1920;
  cut.height = 1080;
  cut.frameRate = FrameRate(fps, 1);
  // The 6 s take ten times over: a minute.
  cut.clips.clear();
  for (int k = 0; k < 10; ++k)
    cut.clips.push_back(Clip("clip" + std::to_string(k), asset.id, "Clip", ClipKind::video, 0,
                             MediaTime(6 * fps * k, fps), MediaRange(MediaTime::zero, MediaTime(6 * fps, fps)), 1));
  CompileOptions options;
  options.cacheDirectory = folder() / "cache";
  options.previewMaxDimension = 1280;
  options.scale = 1;
  return SequenceRenderer::compile(film, options);
}

std::shared_ptr<const CompiledSequence> compiled(int fps) {
  static std::map<int, std::shared_ptr<const CompiledSequence>> made;
  auto& cut = made[fps];
  if (!cut) cut = compiledAt(fps);
  return cut;
}

struct Side {
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;
  bool seeked = false;
  std::map<int64_t, double> shownAt;  // frame index → clock seconds it showed
  std::unique_ptr<play::PlaybackEngine> engine;

  Side(const PlaybackClock& clock, int fps) {
    engine = std::make_unique<play::PlaybackEngine>(
        play::PlaybackEngine::Sinks{[this, &clock, fps](const play::VideoFrame& f) {
                                      const double now = clock.now();
                                      std::lock_guard guard(lock);
                                      shownAt.emplace(std::llround(f.time * fps), now);
                                    },
                                    {},
                                    [this](uint64_t) {
                                      std::lock_guard guard(lock);
                                      ended = true;
                                      changed.notify_all();
                                    },
                                    {}},
        [&clock] { return clock.now(); });
    engine->setOnTimeOnly(true);
    engine->replace(std::make_shared<play::CutSource>(compiled(fps)));
  }
  void standAtStart() {
    engine->seek(0, [this](bool) {
      std::lock_guard guard(lock);
      seeked = true;
      changed.notify_all();
    });
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return seeked; });
    seeked = false;
    ended = false;
    shownAt.clear();
  }
  void waitForEnd() {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return ended; });
  }
};

// Plays the minute's cut at `fps` on `sides` sides started at one instant
// 0.1 s ahead; the skew is counted in the cut's own frames.
void playTogether(benchmark::State& state, int count, int fps = 24) {
  PlaybackClock clock;
  std::vector<std::unique_ptr<Side>> sides;
  for (int i = 0; i < count; ++i) sides.push_back(std::make_unique<Side>(clock, fps));
  double seconds = 0, shown = 0, dropped = 0, skewSum = 0, skewMax = 0, skewCount = 0;
  for (auto _ : state) {
    std::vector<play::PlaybackEngine::Counts> before;
    for (auto& side : sides) {
      side->standAtStart();
      before.push_back(side->engine->counts());
    }
    const double at = clock.now() + 0.1;
    for (auto& side : sides) side->engine->startAt(0, at, 1);
    for (auto& side : sides) side->waitForEnd();
    seconds += clock.now() - at;
    for (size_t i = 0; i < sides.size(); ++i) {
      auto after = sides[i]->engine->counts();
      shown += static_cast<double>(after.shown - before[i].shown);
      dropped += static_cast<double>(after.dropped - before[i].dropped);
    }
    if (count == 2)
      for (const auto& [frame, when] : sides[0]->shownAt)
        if (auto other = sides[1]->shownAt.find(frame); other != sides[1]->shownAt.end() && frame > 0) {
          const double skew = std::abs(other->second - when) * fps;
          skewSum += skew;
          skewMax = std::max(skewMax, skew);
          ++skewCount;
        }
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["shownPerSecondPerSide"] = shown / count / seconds;
  state.counters["droppedPerSide"] = dropped / count / iterations;
  if (count == 2) {
    state.counters["skewMeanFrames"] = skewCount > 0 ? skewSum / skewCount : 0;
    state.counters["skewMaxFrames"] = skewMax;
  }
}

void BM_OneSideAlone(benchmark::State& state) {
  playTogether(state, 1);
}
BENCHMARK(BM_OneSideAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PairLinked(benchmark::State& state) {
  playTogether(state, 2);
}
BENCHMARK(BM_PairLinked)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PairLinkedSixtyFrames(benchmark::State& state) {
  playTogether(state, 2, 60);
}
BENCHMARK(BM_PairLinkedSixtyFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
