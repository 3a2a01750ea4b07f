// The hand-off folder of a 60 s 1080p25 cut: one take with its sound on V1,
// two titles over it (two renders) and music on A2 (three stems: the mix,
// the dialogue and the music). Besides the whole write, the time spent
// outside the renders and stems (plan, sweep, start times, LUTs, FCPXML,
// read-me and the move) is reported as a share of the whole.

#include "media/inspect/MediaInspector.hpp"
#include "media/render/InterchangeExport.hpp"
#include "media/render/RenderWorker.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

// Holds the media and the request that the benchmark reuses. The constructor makes both files and
// describes the cut over them; the destructor deletes the folder, so the paths in the request are
// good only while this object lives.
struct TitledCut {
  fs::path folder;
  InterchangeExport::Request request;
  TitledCut() {
    RenderWorker::setDefaultProgram(fs::path(KORVESSAN_BINARY));
    folder = scratchFolder("package");
    fs::path take = folder / "take.mov", music = folder / "music.flac";
    runForErrors({"ffmpeg",
                  "-nostdin",
                  "-v",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "testsrc2=size=1920x1080:rate=25:duration=60",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=frequency=440:sample_rate=48000:duration=60",
                  "-c:v",
                  "libx264",
                  "-preset",
                  "veryfast",
                  "-pix_fmt",
                  "yuv420p",
                  "-c:a",
                  "aac",
                  "-timecode",
                  "01:00:00:00",
                  take.string()});
    // The noise source gives one channel, so aformat turns it into stereo.
    runForErrors({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "anoisesrc=c=pink:a=0.1:r=48000:d=60,aformat=channel_layouts=stereo", music.string()});
    Project film("Bench");
    film.id = "project-00000000-0000-4000-8000-000000000004";
    MediaAsset picture = MediaInspector::inspect(take, std::nullopt);
    MediaAsset song = MediaInspector::inspect(music, std::nullopt);
    film.assets = {picture, song};
    // A reference into the film, so the settings and clips below land in the project that goes
    // into the request.
    Sequence& cut = film.sequences.at(0);
    cut.width = 1920;
    cut.height = 1080;
    cut.frameRate = FrameRate(25, 1);
    // Track numbers count from zero within their kind: video 0 is V1 and audio 1 is A2.
    cut.clips = {
        Clip("take", picture.id, "take", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 60), 1),
        Clip("music", song.id, "music", ClipKind::audio, 1, MediaTime::zero, MediaRange::fromSeconds(0, 60), 1)};
    // The titles cover 5 to 7 s and 40 to 42 s on the track above the take. They lie far apart,
    // and the benchmark expects one render for each.
    for (double at : {5.0, 40.0}) {
      Clip title("title-" + std::to_string(static_cast<int>(at)), std::nullopt, "Title", ClipKind::title, 1,
                 MediaTime::fromSeconds(at), MediaRange::fromSeconds(0, 2), 1);
      title.title = "A title over the take";
      cut.clips.push_back(title);
    }
    request.project = film;
    request.filmName = "Bench";
    request.cutName = "Cut 1";
    // Each iteration gets this same cache directory, though its output folder is new.
    request.cacheDirectory = folder / "cache";
  }
  ~TitledCut() {
    // With an error code a failed removal is ignored; the throwing form could end the program from
    // a destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

TitledCut& titled() {
  // Built on the first call and kept until the program exits, so ffmpeg runs once for all
  // iterations.
  static TitledCut c;
  return c;
}

void BM_PackageSixtySecondsTwoRendersThreeStems(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  // Both are sums in seconds over all iterations.
  double whole = 0, drawing = 0;
  int n = 0;
  titled();  // the media are made outside the timing
  for (auto _ : state) {
    InterchangeExport::Request request = titled().request;
    // Gives "Hand-off 0", then "Hand-off 1"; after the loop n is the number of writes, which the
    // averages divide by.
    request.folder = titled().folder / ("Hand-off " + std::to_string(n++));
    // The renders and stems as the tool draws them, timed from outside.
    InterchangeExport::Drawing real = InterchangeExport::exportDrawing(request.cacheDirectory);
    InterchangeExport::Drawing timed;
    // Both wrappers add to one plain double without a lock, so the figures rely on their calls not
    // overlapping.
    timed.render = [&](const Project& p, const std::string& id, const std::optional<LookContext>& looks,
                       const MediaRange& range, const fs::path& movie) {
      auto began = Clock::now();
      real.render(p, id, looks, range, movie);
      drawing += std::chrono::duration<double>(Clock::now() - began).count();
    };
    // The result goes back unchanged, so the write sees what the real drawing answered.
    timed.sound = [&](const Project& p, const std::string& id, double length, const fs::path& wave) {
      auto began = Clock::now();
      bool written = real.sound(p, id, length, wave);
      drawing += std::chrono::duration<double>(Clock::now() - began).count();
      return written;
    };
    // Starts after the request is copied and the wrappers are set, so that setup stays out of the
    // whole.
    auto began = Clock::now();
    JSONValue answer = InterchangeExport::write(request, {}, timed, {});
    whole += std::chrono::duration<double>(Clock::now() - began).count();
    // Other counts mean different work, so the run is reported as an error instead of a comparable
    // time.
    if (answer["renders"].size() != 2 || answer["sound"].size() != 3) state.SkipWithError("not the package asked for");
  }
  // With 10 s in whole and 8 s in drawing the share is 0.2; the test avoids dividing by zero.
  state.counters["outsideShare"] = whole > 0 ? (whole - drawing) / whole : 0;
  state.counters["whole_ms"] = benchmark::Counter(whole * 1000 / n);
  state.counters["outside_ms"] = benchmark::Counter((whole - drawing) * 1000 / n);
  state.counters["rendersAndStems_ms"] = benchmark::Counter(drawing * 1000 / n);
}
// Wall time is used because CPU time would miss waits and work done in other processes.
BENCHMARK(BM_PackageSixtySecondsTwoRendersThreeStems)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
