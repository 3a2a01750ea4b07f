// Web graphics: the movie writer against the ffmpeg command line on the same
// frames, and a 10 s 1920×1080 graphic made end to end with each step's share.

#include "core/store/ProjectStore.hpp"
#include "media/graphics/GraphicMaker.hpp"
#include "media/graphics/GraphicMovieWriter.hpp"
#include "media/graphics/GraphicPage.hpp"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace korvessan;

namespace {

fs::path scratch() {
  std::string pattern = (fs::temp_directory_path() / "korvessan-bench-graphics-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::vector<GraphicImage> frames(int count) {
  std::vector<GraphicImage> out;
  for (int n = 0; n < count; ++n) {
    GraphicImage image;
    image.width = 1920;
    image.height = 1080;
    image.bytes.assign(size_t(1920) * 1080 * 4, 0);
    int left = (n * 6) % 1700;
    for (int y = 300; y < 700; ++y)
      for (int x = left; x < left + 200; ++x) {
        uint8_t* p = &image.bytes[(size_t(y) * 1920 + x) * 4];
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = 200;
        p[3] = 255;
      }
    out.push_back(std::move(image));
  }
  return out;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The writer and `ffmpeg -f rawvideo -pix_fmt bgra … -c:v prores_ks -profile:v 4444`
// on the same 300 frames, one run each; ratio = the command line's time ÷ ours.
void WriterAgainstCommandLine(benchmark::State& state) {
  fs::path folder = scratch();
  auto pictures = frames(300);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    GraphicMovieWriter writer(folder / "ours.mov", 1920, 1080, FrameRate{30, 1});
    for (const auto& p : pictures) writer.append(p);
    writer.finish();
    ours = seconds(start);

    start = std::chrono::steady_clock::now();
    std::string command =
        "ffmpeg -y -v error -f rawvideo -pix_fmt bgra -s 1920x1080 -r 30 -i - -c:v prores_ks "
        "-profile:v 4444 -pix_fmt yuva444p10le '" +
        (folder / "theirs.mov").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "w");
    for (const auto& p : pictures) std::fwrite(p.bytes.data(), 1, p.bytes.size(), pipe);
    int status = ::pclose(pipe);
    theirs = seconds(start);
    if (status != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["ours_s"] = ours;
  state.counters["ffmpeg_s"] = theirs;
  state.counters["ratio"] = theirs / ours;
  fs::remove_all(folder);
}
BENCHMARK(WriterAgainstCommandLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 10 s credits roll at 1920×1080 and 30 frames a second, made end to end.
void ExampleEndToEnd(benchmark::State& state) {
  if (!GraphicPage::browser()) {
    state.SkipWithError("chromium-headless-shell is not installed");
    return;
  }
  fs::path folder = scratch();
  auto store = ProjectStore::create(folder / "Film.korvessan", "Film");
  store->update(store->revision(), "size", "size", "Sized", [&](Project& film) {
    film.sequences.front().width = 1920;
    film.sequences.front().height = 1080;
    film.sequences.front().frameRate = FrameRate{30, 1};
  });
  fs::path graphic = store->url() / "Editor" / "Graphics" / "credits";
  fs::create_directories(graphic);
  fs::path source = fs::path(KORVESSAN_SOURCE_DIR) / "resources" / "Web" / "examples" / "credits-roll";
  fs::copy_file(source / "index.html", graphic / "index.html");
  std::ofstream(graphic / "credits.js") << "window.korvessanCredits = {\"duration\":10,\"text\":\"Directed by\\nMaya "
                                           "Okafor\\n\\nEdited by\\nKorvessan\\n\\n"
                                           "Music\\nThe Harbour Band\\n\\nThanks\\nEveryone at the harbour\"};\n";
  double elapsed = 0;
  GraphicStepTimes before, after;
  for (auto _ : state) {
    before = graphicStepTimes();
    auto start = std::chrono::steady_clock::now();
    auto result = GraphicMaker::make(*store, "credits", std::nullopt, false, folder / "cache");
    elapsed = seconds(start);
    after = graphicStepTimes();
    if (!result.movie || result.movie->frames != 300) state.SkipWithError("the movie wasn't made");
  }
  state.counters["frames_per_s"] = 300 / elapsed;
  double draw = after.draw - before.draw, shot = after.screenshot - before.screenshot,
         decode = after.decode - before.decode, writer = after.writer - before.writer;
  state.counters["share_draw"] = draw / elapsed;
  state.counters["share_screenshot"] = shot / elapsed;
  state.counters["share_decode"] = decode / elapsed;
  state.counters["share_writer"] = writer / elapsed;
  fs::remove_all(folder);
}
BENCHMARK(ExampleEndToEnd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
