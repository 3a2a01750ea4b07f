// The main thread's time per thumbnail first shown, for 200 thumbnails of
// 320 × 180: asking the cache (a stat and a hand-off to a worker) plus
// taking each finished picture in, against reading each file on the main
// thread.
#include "app/kit/ThumbnailCache.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <chrono>

using namespace korvessan;

namespace {

constexpr int count = 200;

const QStringList& files() {
  static QTemporaryDir folder;
  static QStringList paths = [] {
    QStringList out;
    for (int i = 0; i < count; ++i) {
      QImage image(320, 180, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i % 360, 180, 200));
      for (int y = 0; y < 180; y += 3)
        for (int x = 0; x < 320; x += 5) image.setPixel(x, y, qRgb((x * i) % 256, y, (x + y) % 256));
      QString path = folder.path() + "/" + QString::number(i) + ".jpg";
      image.save(path, "JPG", 85);
      out << path;
    }
    return out;
  }();
  return paths;
}

void BM_ThumbnailFirstShownMainThread(benchmark::State& state) {
  const auto& paths = files();
  for (auto _ : state) {
    ThumbnailCache cache;
    auto start = std::chrono::steady_clock::now();
    for (const auto& p : paths) benchmark::DoNotOptimize(cache.image(p));
    auto asked = std::chrono::steady_clock::now();
    cache.waitForReads();  // the workers' time, off the main thread: not counted
    auto deliver = std::chrono::steady_clock::now();
    QCoreApplication::sendPostedEvents();
    auto end = std::chrono::steady_clock::now();
    if (cache.count() != std::size_t(count)) state.SkipWithError("not every picture arrived");
    state.SetIterationTime(std::chrono::duration<double>((asked - start) + (end - deliver)).count() / count);
  }
  state.SetLabel("seconds per thumbnail on the main thread");
}
BENCHMARK(BM_ThumbnailFirstShownMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// For comparison: the file read and decoded where it is first shown.
void BM_ThumbnailReadOnTheMainThread(benchmark::State& state) {
  const auto& paths = files();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& p : paths) benchmark::DoNotOptimize(QImageReader(p).read());
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() / count);
  }
}
BENCHMARK(BM_ThumbnailReadOnTheMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
