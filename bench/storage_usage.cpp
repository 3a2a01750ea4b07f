// The storage pane's measure of a made library of 100,000 files (ten films
// with footage, their caches and loose files), beside `du -s -B1` of the same
// folders in the same run. Both walk every file once; measuring also splits
// the films from their footage and reads the volume.

#include "BenchPrograms.hpp"
#include "app/rooms/settings/StorageUsage.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

struct Library {
  fs::path root = bench::scratchFolder("storage");
  fs::path library = root / "Korvessan";
  fs::path caches = root / "caches";

  Library() {
    int made = 0;
    auto file = [&](const fs::path& path) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) {
        (void)!::write(fd, "korvessan", 9);
        ::close(fd);
      }
      ++made;
    };
    for (int film = 0; film < 10; ++film) {
      const fs::path folder = library / ("Film " + std::to_string(film) + ".korvessan");
      const fs::path cache = caches / ("project-" + std::to_string(film));
      for (int day = 0; day < 10; ++day) {
        const fs::path footage = folder / "Footage" / ("Day " + std::to_string(day));
        fs::create_directories(footage);
        for (int take = 0; take < 500; ++take) file(footage / ("A" + std::to_string(take) + ".mov"));
      }
      for (const std::string& name : StorageUsage::cacheFolders()) {
        fs::create_directories(cache / name);
        for (int frame = 0; frame < 800; ++frame) file(cache / name / (std::to_string(frame) + ".png"));
      }
      file(folder / "project.sqlite");
    }
    while (made < 100'000) file(library / ("loose-" + std::to_string(made) + ".mov"));
  }
  ~Library() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Library& library() {
  static const Library made;
  return made;
}

void BM_MeasureTheLibrary(benchmark::State& state) {
  const Library& l = library();
  for (auto _ : state) {
    StorageUsage usage = StorageUsage::measure(l.library, l.caches, l.root);
    benchmark::DoNotOptimize(usage.renderCache);
  }
}
BENCHMARK(BM_MeasureTheLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DuOfTheSameFolders(benchmark::State& state) {
  const Library& l = library();
  for (auto _ : state)
    benchmark::DoNotOptimize(bench::runQuietly({"du", "-s", "-B1", l.library.string(), l.caches.string()}));
}
BENCHMARK(BM_DuOfTheSameFolders)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
