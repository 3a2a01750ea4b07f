// Web graphics: the movie writer against the ffmpeg command line on the same
// frames, a 10 s 1920×1080 graphic made end to end with each step's share,
// and the content hash of a folder at the size limit, with the most the
// process held while hashing it.

#include "core/store/ProjectStore.hpp"
#include "media/graphics/GraphicMaker.hpp"
#include "media/graphics/GraphicMovieWriter.hpp"
#include "media/graphics/GraphicPage.hpp"
#include "media/graphics/GraphicResources.hpp"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace korvessan;

namespace {

// mkdtemp writes the unique ending over the X's in place, so it needs the string's own writable
// buffer. Each call makes a new folder, which the caller has to remove.
fs::path scratch() {
  std::string pattern = (fs::temp_directory_path() / "korvessan-bench-graphics-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Each frame takes 1920 × 1080 × 4 = 8,294,400 bytes, so the 300 frames asked for below hold about
// 2.5 GB at once.
std::vector<GraphicImage> frames(int count) {
  std::vector<GraphicImage> out;
  for (int n = 0; n < count; ++n) {
    GraphicImage image;
    image.width = 1920;
    image.height = 1080;
    image.bytes.assign(size_t(1920) * 1080 * 4, 0);
    // The block moves 6 pixels a frame and starts over near the right edge: frame 283 is at 1698,
    // frame 284 at 1704 % 1700 = 4. Its right side stays at or below 1900, so no pixel runs over
    // into the next row.
    int left = (n * 6) % 1700;
    for (int y = 300; y < 700; ++y)
      for (int x = left; x < left + 200; ++x) {
        uint8_t* p = &image.bytes[(size_t(y) * 1920 + x) * 4];
        // The casts wrap at 256, which gives a repeating gradient instead of a flat block. Bytes
        // are in blue, green, red, alpha order, the `bgra` that ffmpeg is told below; outside the
        // block all four are 0, so the alpha channel has content too.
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
  // Made before either clock starts, so neither side is charged for drawing the frames.
  auto pictures = frames(300);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    GraphicMovieWriter writer(folder / "ours.mov", 1920, 1080, FrameRate{30, 1});
    for (const auto& p : pictures) writer.append(p);
    // Finishing belongs inside the measured time, as ffmpeg's side is also timed until its file is
    // complete.
    writer.finish();
    ours = seconds(start);

    start = std::chrono::steady_clock::now();
    // Raw video has no header, so pixel format, size and rate must all be given ahead of `-i -`,
    // and must agree with the frames made above.
    std::string command =
        "ffmpeg -y -v error -f rawvideo -pix_fmt bgra -s 1920x1080 -r 30 -i - -c:v prores_ks "
        "-profile:v 4444 -pix_fmt yuva444p10le '" +
        (folder / "theirs.mov").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "w");
    for (const auto& p : pictures) std::fwrite(p.bytes.data(), 1, p.bytes.size(), pipe);
    // pclose waits for ffmpeg to exit, so the time covers its start, the encoding of frames still
    // queued and the closing of the movie. A status other than 0 also covers a shell that can't
    // find ffmpeg.
    int status = ::pclose(pipe);
    theirs = seconds(start);
    if (status != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["ours_s"] = ours;
  state.counters["ffmpeg_s"] = theirs;
  // Above 1 the writer is the faster one: 6 s for ffmpeg and 3 s for the writer give 2.
  state.counters["ratio"] = theirs / ours;
  fs::remove_all(folder);
}
// The times are overwritten by each pass, so one iteration is enough. Real time is needed because
// ffmpeg works in another process, whose processor time this one's doesn't include.
BENCHMARK(WriterAgainstCommandLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 10 s credits roll at 1920×1080 and 30 frames a second, made end to end.
void ExampleEndToEnd(benchmark::State& state) {
  if (!GraphicPage::browser()) {
    state.SkipWithError("chromium-headless-shell is not installed");
    return;
  }
  fs::path folder = scratch();
  auto store = ProjectStore::create(folder / "Film.korvessan", "Film");
  // Size and rate are set here so that the 10 s graphic comes to the 300 frames checked after the
  // making.
  store->update(store->revision(), "size", "size", "Sized", [&](Project& film) {
    film.sequences.front().width = 1920;
    film.sequences.front().height = 1080;
    film.sequences.front().frameRate = FrameRate{30, 1};
  });
  fs::path graphic = store->url() / "Editor" / "Graphics" / "credits";
  fs::create_directories(graphic);
  fs::path source = fs::path(KORVESSAN_SOURCE_DIR) / "resources" / "Web" / "examples" / "credits-roll";
  fs::copy_file(source / "index.html", graphic / "index.html");
  // The doubled backslashes leave `\n` in the script, where JavaScript turns it into line breaks.
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // maker runs.
  std::ofstream(graphic / "credits.js") << "window.korvessanCredits = {\"duration\":10,\"text\":\"Directed by\\nMaya "
                                           "Okafor\\n\\nEdited by\\nKorvessan\\n\\n"
                                           "Music\\nThe Harbour Band\\n\\nThanks\\nEveryone at the harbour\"};\n";
  double elapsed = 0;
  GraphicStepTimes before, after;
  for (auto _ : state) {
    // The step times are read before and after, and only their difference is used, so time counted
    // earlier in the process stays out.
    before = graphicStepTimes();
    auto start = std::chrono::steady_clock::now();
    auto result = GraphicMaker::make(*store, "credits", std::nullopt, false, folder / "cache");
    elapsed = seconds(start);
    after = graphicStepTimes();
    if (!result.movie || result.movie->frames != 300) state.SkipWithError("the movie wasn't made");
  }
  state.counters["frames_per_s"] = 300 / elapsed;
  // Each share is a step's seconds over the whole time: 2 s of drawing in a making of 8 s gives
  // 0.25. The four needn't add up to 1.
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

namespace {

// Four files of 60 MB: the folder's limit, read piece by piece.
void HashAFolderAtTheLimit(benchmark::State& state) {
  const fs::path folder = scratch();
  for (int i = 0; i < 4; ++i) {
    std::ofstream file(folder / ("part" + std::to_string(i) + ".bin"), std::ios::binary);
    // Writing one 1 MB piece 60 times keeps the benchmark's own memory small, so that the peak
    // taken before the loop isn't raised by making the files.
    std::string piece(size_t(1) << 20, char('a' + i));
    for (int mb = 0; mb < 60; ++mb) file << piece;
  }
  std::ofstream(folder / "index.html") << "<!doctype html>";
  Sequence cut("seq", "Main edit", 1920, 1080, FrameRate(30, 1), {});
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) benchmark::DoNotOptimize(GraphicMaker::hash(folder, {}, cut));
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // The product is taken before the shift, so each iteration counts 240 × 2^20 = 251,658,240
  // bytes; the few bytes of index.html are left out.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(240) << 20);
  // Linux gives ru_maxrss in kilobytes, hence the division. It is a high-water mark that never
  // falls, so this is how far the loop pushed the peak above the highest point reached before it.
  state.counters["peak_growth_MB"] = double(after.ru_maxrss - before.ru_maxrss) / 1024;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(HashAFolderAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
