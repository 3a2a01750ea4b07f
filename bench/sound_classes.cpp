// The sound model (laion/clap-htsat-fused from the hub cache) naming one
// minute of a take second by second, each second heard within its
// neighbours, against the minute itself; the first run's cost of making the
// labels' text embeddings, and of reading those kept; and a look of ten takes heard at once, which
// holds the model once. Resident memory is read from the process itself.

#include "media/index/SoundIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundModel.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

// kB of the process's "VmRSS" or "VmHWM".
double status(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}

struct Minute {
  fs::path folder = scratchFolder("sound-classes");
  fs::path decoded;
  std::vector<MediaAsset> takes;
  Minute() {
    ::unsetenv("KORVESSAN_SOUND_MODEL");
    const fs::path take = folder / "minute.wav";
    // Speech, a guitar chord, a drum loop and pink noise, over and over.
    runQuietly({"espeak-ng", "-w", (folder / "said.wav").string(),
                "The director walked onto the set and asked everyone to be quiet."});
    runQuietly({"ffmpeg", "-v", "error", "-y", "-i", (folder / "said.wav").string(), "-i",
                "/usr/share/sonic-pi/samples/guit_em9.flac", "-i", "/usr/share/sonic-pi/samples/loop_amen_full.flac",
                "-f", "lavfi", "-i", "anoisesrc=d=5:c=pink:a=0.1", "-filter_complex",
                "[0:a]aresample=48000,aformat=channel_layouts=mono[a];[1:a]aresample=48000,aformat=channel_layouts="
                "mono[b];[2:a]aresample=48000,aformat=channel_layouts=mono[c];[3:a]aresample=48000,aformat="
                "channel_layouts=mono[d];[a][b][c][d]concat=n=4:v=0:a=1,aloop=loop=-1:size=2e9,atrim=0:60",
                "-ar", "48000", take.string()});
    const MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    decoded = AudioProcessor::extract(asset, asset.audio.front().id, folder / "Audio");
    for (int i = 0; i < 10; ++i) {
      const fs::path t = folder / ("take-" + std::to_string(i) + ".wav");
      runQuietly(
          {"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(i * 5), "-t", "4", "-i", take.string(), t.string()});
      MediaAsset a = MediaInspector::inspect(t, std::nullopt);
      a.id = "take-" + std::to_string(i);
      takes.push_back(a);
    }
  }
  ~Minute() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Minute& minute() {
  static Minute m;
  return m;
}

bool haveModel(benchmark::State& state) {
  try {
    SoundModel::install();
    return true;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

void BM_OneMinuteWindowByWindow(benchmark::State& state) {
  Minute& m = minute();
  if (!haveModel(state)) return;
  SoundModel::shared(false);
  size_t windows = 0;
  for (auto _ : state) windows = SoundIndexer::classify(m.decoded).size();
  state.counters["windows"] = double(windows);
  state.counters["real time ×"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak MB"] = status("VmHWM") / 1024;
  state.counters["resident MB"] = status("VmRSS") / 1024;
}
BENCHMARK(BM_OneMinuteWindowByWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Loading the model as a process's first look does: making every label's
// text embeddings (0, none kept for this copy: the first process after the
// model is fetched), or reading those a process before kept (1).
void BM_FirstRunsLabelEmbeddings(benchmark::State& state) {
  if (!haveModel(state)) return;
  const fs::path folder = *SoundModel::installed();
  const fs::path kept = SoundModel::keptLabelEmbeddings(folder);
  // A process before has made and kept them.
  if (state.range(0) == 1) SoundModel made(folder);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      state.PauseTiming();
      fs::remove(kept);
      state.ResumeTiming();
    }
    SoundModel model(folder);
    benchmark::DoNotOptimize(&model);
  }
  state.counters["labels"] = double(SoundModel::labels().size());
  state.counters["peak MB"] = status("VmHWM") / 1024;
}
BENCHMARK(BM_FirstRunsLabelEmbeddings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Ten takes looked at at once: the model is held once, so memory grows by
// the takes' sound, not by a model a take.
void BM_LookOfTenTakes(benchmark::State& state) {
  Minute& m = minute();
  if (!haveModel(state)) return;
  SoundModel::shared(false);
  const double before = status("VmRSS");
  for (auto _ : state) {
    std::vector<std::jthread> looks;
    for (size_t i = 0; i < m.takes.size(); ++i)
      looks.emplace_back([&, i] { SoundIndexer::analyze(m.takes[i], m.folder / ("Audio-" + std::to_string(i))); });
  }
  state.counters["takes"] = double(m.takes.size());
  state.counters["resident growth MB"] = (status("VmRSS") - before) / 1024;
}
BENCHMARK(BM_LookOfTenTakes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Takes heard while KORVESSAN_SOUND_MODEL names a copy that can't be read: a
// vocab.json of three or ten million entries (53 and 179 MB). The first
// take refuses it, the later ones take that refusal as it was.
void BM_TakesWithACopyThatCantBeRead(benchmark::State& state) {
  if (!haveModel(state)) return;
  const fs::path whole = *SoundModel::installed();
  const fs::path copy = scratchFolder("sound-refused");
  for (const std::string& f : SoundModel::files())
    if (f != "vocab.json") fs::create_symlink(fs::canonical(whole / f), copy / f);
  {
    std::ifstream in(whole / "vocab.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.resize(text.rfind('}'));
    for (int64_t i = 0; i < state.range(0); ++i) text += ",\"t" + std::to_string(i) + "\":" + std::to_string(50265 + i);
    std::ofstream(copy / "vocab.json", std::ios::binary) << text << "}";
  }
  ::setenv("KORVESSAN_SOUND_MODEL", copy.c_str(), 1);
  const double peak = status("VmHWM");
  double first = 0, later = 0;
  int takes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(SoundModel::shared(false));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (takes++ == 0 ? first : later) += seconds;
  }
  ::unsetenv("KORVESSAN_SOUND_MODEL");
  state.counters["first take s"] = first;
  state.counters["later take s"] = takes > 1 ? later / (takes - 1) : 0;
  state.counters["peak growth MB"] = (status("VmHWM") - peak) / 1024;
  std::error_code ec;
  fs::remove_all(copy, ec);
}
BENCHMARK(BM_TakesWithACopyThatCantBeRead)
    ->Arg(3'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
