// The film's player drawing into a window: a 1080p 24 fps cut played through
// the player onto a player surface at the film window's, the option player's
// and the watch's preview bounds. Frames shown are the window's swaps (under
// Xvfb Qt draws with OpenGL on llvmpipe: run with `xvfb-run -a`); dropped
// frames are the engine's and the surface mailbox's (a plain clip, and at
// the film window's also a dissolve and a LUT look); a seek is timed until
// the window has swapped its frame in; beside ffmpeg decoding the same
// source as fast as it can.
#include "app/kit/PlayerSurface.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/play/CutSource.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"

#include "BenchPrograms.hpp"
#include "PlaybackCuts.hpp"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

const fs::path& folder() {
  static fs::path path = scratchFolder("player-window");
  return path;
}

// 1920×1080, 24 fps, 6 s of moving test pattern.
const fs::path& source() {
  static fs::path path = [] {
    fs::path p = folder() / "source1080.mov";
    return testMovie(p, 6);
  }();
  return path;
}

std::shared_ptr<const CompiledSequence> compiledAt(int64_t bound, int64_t kind = plain) {
  return playbackCut(source(), folder(), "project-00000000-0000-4000-8000-00000000b003", bound, kind);
}

// Runs the event loop until `done` holds; false after 60 s. It sleeps
// between events, so the main thread's time is the player's and the window's.
template <class P>
bool spinUntil(P&& done) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;
  wake.start(5);
  while (!done()) {
    if (clock.elapsed() > 60'000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// A window the size of the preview bound with one player surface filling it,
// fed by a film player through the surface's mailbox.
struct PlayerWindow {
  QQuickWindow window;
  FrameMailbox mailbox;
  PlayerSurface* surface = nullptr;
  FilmPlayer player;
  std::atomic<int64_t> swaps{0};

  explicit PlayerWindow(int64_t bound) {
    window.resize(static_cast<int>(bound), static_cast<int>(bound * 9 / 16));
    surface = new PlayerSurface(window.contentItem());
    surface->setSize(window.size());
    surface->setSource(&mailbox);
    // Swaps come from the render thread.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [this] { ++swaps; }, Qt::DirectConnection);
    player.setFrameSink([this](const play::VideoFrame& frame) {
      auto* keep = new std::shared_ptr<const std::vector<uint8_t>>(frame.rgba);
      QImage image((*keep)->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888,
                   [](void* info) { delete static_cast<std::shared_ptr<const std::vector<uint8_t>>*>(info); }, keep);
      mailbox.post(std::move(image));
    });
    window.show();
    spinUntil([&] { return window.isExposed(); });
  }
};

void BM_WindowPlayCut(benchmark::State& state) {
  auto compiled = compiledAt(state.range(0), state.range(1));
  PlayerWindow shown(state.range(0));
  bool ended = false;
  QObject::connect(&shown.player, &FilmPlayer::itemEnded, [&] { ended = true; });
  shown.player.replaceItem(std::make_shared<play::CutSource>(compiled));
  double seconds = 0;
  int64_t swaps = 0, dropped = 0;
  for (auto _ : state) {
    bool seeked = false;
    shown.player.seek(0, [&](bool) { seeked = true; });
    if (!spinUntil([&] { return seeked; })) state.SkipWithError("the seek never finished");
    spinUntil([&] { return shown.mailbox.posted() > 0; });
    QCoreApplication::processEvents();
    int64_t swapsBefore = shown.swaps;
    auto countsBefore = shown.player.counts();
    uint64_t mailboxBefore = shown.mailbox.dropped();
    ended = false;
    auto start = std::chrono::steady_clock::now();
    shown.player.play();
    if (!spinUntil([&] { return ended; })) state.SkipWithError("the cut never ended");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    swaps += shown.swaps - swapsBefore;
    dropped += static_cast<int64_t>(shown.player.counts().dropped - countsBefore.dropped) +
               static_cast<int64_t>(shown.mailbox.dropped() - mailboxBefore);
  }
  state.counters["shownPerSecond"] = static_cast<double>(swaps) / seconds;
  state.counters["dropped"] = static_cast<double>(dropped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowPlayCut)
    ->Args({960, plain})
    ->Args({1280, plain})
    ->Args({1920, plain})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// A dissolve and a LUT look at the film window's size, twice through (12 s).
BENCHMARK(BM_WindowPlayCut)
    ->Args({960, dissolve})
    ->Args({960, lut})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// From a seek to the window's swap that shows its frame, alternating far apart.
void BM_WindowSeekToFrame(benchmark::State& state) {
  auto compiled = compiledAt(state.range(0));
  PlayerWindow shown(state.range(0));
  shown.player.replaceItem(std::make_shared<play::CutSource>(compiled));
  int64_t n = 0;
  for (auto _ : state) {
    bool seeked = false;
    uint64_t posted = shown.mailbox.posted();
    shown.player.seek(n++ % 2 ? 4.5 : 1.25, [&](bool) { seeked = true; });
    if (!spinUntil([&] { return seeked && shown.mailbox.posted() > posted; })) state.SkipWithError("no frame");
    int64_t swaps = shown.swaps;
    spinUntil([&] { return shown.swaps > swaps; });
  }
}
BENCHMARK(BM_WindowSeekToFrame)
    ->Arg(960)
    ->Arg(1280)
    ->Arg(1920)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

// ffmpeg decoding the 144 frames of the source as fast as it can.
void BM_FFmpegDecodeOnly(benchmark::State& state) {
  std::string src = source().string();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    runQuietly({"ffmpeg", "-v", "error", "-i", src, "-f", "null", "-"});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["framesPerSecond"] = 144.0 / (seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FFmpegDecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  // Another build's worker, to set one build against another.
  const char* other = std::getenv("KORVESSAN_BENCH_PROGRAM");
  RenderWorker::setDefaultProgram(fs::path(other ? other : KORVESSAN_BINARY));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
