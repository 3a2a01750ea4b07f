// The cut's mix and its export against ffmpeg on the same machine and run:
// the loudness of a ten-minute cut of two sound tracks with their own gains,
// measured by our mixer and meter (with the decode cache emptied before every
// run, and kept warm), and by ffmpeg mixing the same sources with the same
// gains into its ebur128 filter; and a 60 s 1080p25 cut of two H.264 takes
// with sound exported with preset "h264", and by ffmpeg concatenating the
// same takes with the same encoder settings.

#include "media/inspect/MediaInspector.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

// The render worker: this build's, or another build's to set one against the other.
void chooseWorker() {
  // With the variable unset getenv gives null, and the binary built along with this benchmark is
  // used. The choice is a process-wide default, so it must be made before anything is rendered.
  const char* other = std::getenv("KORVESSAN_BENCH_PROGRAM");
  RenderWorker::setDefaultProgram(fs::path(other ? other : KORVESSAN_BINARY));
}

struct TwoTrackCut {
  fs::path folder;
  fs::path music;
  fs::path voice;
  Project film{"Bench"};
  TwoTrackCut() {
    // Both fixtures do this themselves, because a benchmark filter may leave either one as the
    // only one built.
    chooseWorker();
    folder = scratchFolder("mix");
    music = folder / "music.flac";
    voice = folder / "voice.flac";
    // Both sounds are 600 s of noise at 48 kHz: pink in stereo for the music, brown in mono for
    // the voice. The mix therefore also has to spread a mono source over two channels.
    runForErrors({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "anoisesrc=c=pink:a=0.2:r=48000:d=600,aformat=channel_layouts=stereo", music.string()});
    runForErrors({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "anoisesrc=c=brown:a=0.3:r=48000:d=600,aformat=channel_layouts=mono", voice.string()});
    // Inspecting needs the finished files, so it comes after both ffmpeg runs; the asset ids it
    // gives are what the clips below refer to.
    MediaAsset a = MediaInspector::inspect(music, std::nullopt);
    MediaAsset b = MediaInspector::inspect(voice, std::nullopt);
    film.id = "project-00000000-0000-4000-8000-000000000002";
    film.assets = {a, b};
    Sequence& cut = film.sequences.at(0);
    cut.width = 1920;
    cut.height = 1080;
    // The two clips start together on tracks 0 and 1 and cover all 600 s, so both sources sound
    // the whole time. The gains of -6 and -3 dB must stay equal to those in the ffmpeg filter
    // below, or the two loudness figures no longer describe the same mix.
    Clip bed("bed", a.id, "bed", ClipKind::audio, 0, MediaTime::zero, MediaRange::fromSeconds(0, 600), 1);
    bed.gainDB = -6;
    Clip words("words", b.id, "words", ClipKind::audio, 1, MediaTime::zero, MediaRange::fromSeconds(0, 600), 1);
    words.gainDB = -3;
    cut.clips = {bed, words};
  }
  ~TwoTrackCut() {
    // The error_code form reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  double measure(bool cold) {
    // Only the Audio folder of the cache is emptied; removing a folder that isn't there yet is no
    // error.
    if (cold) fs::remove_all(folder / "cache" / "Audio");
    CompileOptions options;
    options.cacheDirectory = folder / "cache";
    JSONValue answer = SequenceRenderer::loudness(SequenceRenderer::compile(film, options), std::nullopt);
    return answer["integratedLUFS"].get<double>();
  }
};

// Built on first use and shared by our mix and ffmpeg's, so both read the same two files.
TwoTrackCut& cut() {
  static TwoTrackCut c;
  return c;
}

void BM_MixLoudnessTenMinutes(benchmark::State& state) {
  const bool cold = state.range(0) == 1;
  double integrated = 0;
  // The sources are made outside the timing, and the cache filled when warm.
  if (!cold)
    cut().measure(false);
  else
    cut();
  // A cold run empties the cache within the timing, since measure() does it before compiling.
  for (auto _ : state) integrated = cut().measure(cold);
  state.counters["integratedLUFS"] = integrated;
}
BENCHMARK(BM_MixLoudnessTenMinutes)
    ->ArgName("cold")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_FFmpegMixEbur128TenMinutes(benchmark::State& state) {
  double integrated = 0;
  for (auto _ : state) {
    // The voice is lowered by 3 dB and its one channel copied to left and right. normalize=0 stops
    // amix from scaling its inputs down, so the gains stay as given.
    std::string err =
        runForErrors({"ffmpeg", "-nostdin", "-i", cut().music.string(), "-i", cut().voice.string(), "-filter_complex",
                      "[0:a]volume=-6dB[m];[1:a]volume=-3dB,pan=stereo|c0=c0|c1=c0[v];[m][v]amix=inputs=2:"
                      "normalize=0,ebur128=peak=true",
                      "-f", "null", "-"});
    // ebur128 also logs running values marked "I:", so the search starts from the last summary
    // heading. From "I: -20.1 LUFS" the text after the colon goes to stod, which skips the blanks
    // and stops before the unit. Without a heading rfind gives npos, find then gives npos too, and
    // the earlier value stays.
    size_t at = err.find("I:", err.rfind("Integrated loudness:"));
    if (at != std::string::npos) integrated = std::stod(err.substr(at + 2));
  }
  state.counters["integratedLUFS"] = integrated;
}
// Wall time is measured because the work is done in a child process, whose CPU time the
// benchmark's own thread doesn't show.
BENCHMARK(BM_FFmpegMixEbur128TenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

struct TwoTakeCut {
  fs::path folder;
  fs::path a, b;
  Project film{"Bench"};
  TwoTakeCut() {
    chooseWorker();
    folder = scratchFolder("export");
    a = folder / "a.mp4";
    b = folder / "b.mp4";
    // Each take is 30 s at 25 frames a second, 750 frames, with a sine tone for sound. mandelbrot
    // has no end of its own, so trim gives it one.
    for (auto [file, source] : {std::pair{a, "testsrc2=size=1920x1080:rate=25:duration=30"},
                                std::pair{b, "mandelbrot=size=1920x1080:rate=25,trim=duration=30"}})
      runForErrors({"ffmpeg",
                    "-nostdin",
                    "-v",
                    "error",
                    "-y",
                    "-f",
                    "lavfi",
                    "-i",
                    source,
                    "-f",
                    "lavfi",
                    "-i",
                    "sine=frequency=440:sample_rate=48000:duration=30",
                    "-c:v",
                    "libx264",
                    "-preset",
                    "veryfast",
                    "-pix_fmt",
                    "yuv420p",
                    "-c:a",
                    "aac",
                    "-shortest",
                    file.string()});
    MediaAsset first = MediaInspector::inspect(a, std::nullopt);
    MediaAsset second = MediaInspector::inspect(b, std::nullopt);
    film.id = "project-00000000-0000-4000-8000-000000000003";
    film.assets = {first, second};
    Sequence& cut = film.sequences.at(0);
    cut.width = 1920;
    cut.height = 1080;
    // The same rate as the takes, so neither needs its frames dropped or repeated.
    cut.frameRate = FrameRate(25, 1);
    // The second clip starts at 30 s, where the first ends, on the same track: a 60 s cut without
    // gap or overlap.
    cut.clips = {
        Clip("a", first.id, "a", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 30), 1),
        Clip("b", second.id, "b", ClipKind::video, 0, MediaTime::fromSeconds(30), MediaRange::fromSeconds(0, 30), 1)};
  }
  ~TwoTakeCut() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

TwoTakeCut& takes() {
  static TwoTakeCut c;
  return c;
}

void BM_ExportSixtySecondsH264(benchmark::State& state) {
  CompileOptions options;
  // Calling takes() here, ahead of the loop, has the two takes encoded outside the timing.
  options.cacheDirectory = takes().folder / "cache";
  double cpu = 0;
  for (auto _ : state) {
    fs::path out = takes().folder / "ours.mp4";
    // With the old file gone, the size read below can only be that of this export.
    fs::remove(out);
    // The reading is taken on both sides of the export and only the difference added, so CPU spent
    // earlier, on making the takes for instance, isn't counted.
    double before = cpuSecondsWithChildren();
    SequenceRenderer::exportCut(SequenceRenderer::compile(takes().film, options), out, "h264", std::nullopt);
    cpu += cpuSecondsWithChildren() - before;
    state.counters["megabytes"] = static_cast<double>(fs::file_size(out)) / 1e6;
  }
  // The mean over the iterations, whereas megabytes holds the size from the last one.
  state.counters["cpuSeconds"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExportSixtySecondsH264)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FFmpegConcatSixtySecondsH264(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    double before = cpuSecondsWithChildren();
    // Joins the same two files in the order the cut has them, first a and then b, one video and
    // one sound stream each. -y lets a later iteration write over theirs.mp4.
    runForErrors({"ffmpeg",
                  "-nostdin",
                  "-v",
                  "error",
                  "-y",
                  "-i",
                  takes().a.string(),
                  "-i",
                  takes().b.string(),
                  "-filter_complex",
                  "concat=n=2:v=1:a=1",
                  "-c:v",
                  "libx264",
                  "-preset",
                  "medium",
                  "-crf",
                  "18",
                  "-pix_fmt",
                  "yuv420p",
                  "-c:a",
                  "aac",
                  "-b:a",
                  "256k",
                  (takes().folder / "theirs.mp4").string()});
    cpu += cpuSecondsWithChildren() - before;
    state.counters["megabytes"] = static_cast<double>(fs::file_size(takes().folder / "theirs.mp4")) / 1e6;
  }
  state.counters["cpuSeconds"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FFmpegConcatSixtySecondsH264)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
