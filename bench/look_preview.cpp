// The look sheet's tiles: the seven sample looks and the plain picture drawn
// on a 208 × 117 frame through the application's shared look worker, against
// one ffmpeg run that splits the same picture seven ways through lut3d with
// the same ".cube" files.
#include "app/models/LookPreview.hpp"
#include "app/rooms/looks/LooksFixtures.hpp"
#include "media/render/RenderWorker.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace korvessan;
using namespace korvessan::bench;
namespace fs = std::filesystem;

struct Inputs {
  fs::path folder;
  fs::path picture;
  LookFrame frame;
  std::vector<std::pair<std::string, LookSettings>> looks;
};

const Inputs& inputs() {
  static Inputs made = [] {
    const char* worker = std::getenv("KORVESSAN_BENCH_WORKER");
    RenderWorker::setDefaultProgram(fs::path(worker && *worker ? worker : KORVESSAN_BINARY));
    Inputs in;
    in.folder = scratchFolder("look-preview");
    setenv("TMPDIR", in.folder.c_str(), 1);  // the sample looks write their LUTs here
    in.picture = in.folder / "frame.png";
    runQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=208x117:d=1", "-frames:v", "1",
                in.picture.string()});
    in.frame = LookFrame{LookPreview::image(in.picture), 1920};
    for (const auto& group : LooksFixtures::groups())
      for (const auto& look : group.looks) in.looks.emplace_back(look.path, look.settings);
    return in;
  }();
  return made;
}

void BM_LookPreviewTiles(benchmark::State& state) {
  const Inputs& in = inputs();
  if (!LookPreview::worker() || in.frame.image.isNull()) {
    state.SkipWithError("no render worker or no picture");
    return;
  }
  // Only the LUTs, as ffmpeg draws them: the editor's looks' filters left out.
  std::vector<std::pair<std::string, LookSettings>> luts = in.looks;
  for (auto& [id, look] : luts) {
    look.filters.clear();
    look.options.clear();
  }
  for (auto _ : state) {
    auto tiles = LookPreview::tiles(in.frame, luts);
    if (tiles.size() != luts.size() + 1) state.SkipWithError("a tile was not drawn");
    benchmark::DoNotOptimize(tiles);
  }
}
BENCHMARK(BM_LookPreviewTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegSplitLut3d(benchmark::State& state) {
  const Inputs& in = inputs();
  std::string graph = "[0:v]split=" + std::to_string(in.looks.size());
  for (size_t i = 0; i < in.looks.size(); ++i) graph += "[s" + std::to_string(i) + "]";
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-i", in.picture.string(), "-filter_complex"};
  for (size_t i = 0; i < in.looks.size(); ++i) {
    // Plain names: the filter graph would otherwise need its own quoting.
    const fs::path plain = in.folder / ("l" + std::to_string(i) + ".cube");
    fs::copy_file(*in.looks[i].second.lut, plain, fs::copy_options::overwrite_existing);
    const std::string quoted = plain.string();
    graph += ";[s" + std::to_string(i) + "]lut3d=file=" + quoted + "[o" + std::to_string(i) + "]";
  }
  argv.push_back(graph);
  for (size_t i = 0; i < in.looks.size(); ++i) {
    argv.insert(argv.end(), {"-map", "[o" + std::to_string(i) + "]", "-f", "rawvideo", "-pix_fmt", "rgba",
                             (in.folder / ("o" + std::to_string(i) + ".rgba")).string()});
  }
  for (auto _ : state)
    if (runQuietly(argv) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegSplitLut3d)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
