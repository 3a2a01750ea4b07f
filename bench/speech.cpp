// The speech engines on one take of 11 s of espeak-ng speech: the on-device
// model (wav2vec2-base-960h, from the hub cache) against pocketsphinx, the
// stand-in it replaces, and Whisper tiny through the real mlx-whisper of the
// build folder's environment against the same stand-in, which ran in its
// place where mlx-whisper couldn't be had. Each iteration is one whole
// transcription, decoding included; then the parts of Whisper's time that
// are the program's, not the model's.

#include "media/footage/HubCache.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/WhisperTranscriber.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::bench;

struct Spoken {
  fs::path folder = scratchFolder("speech");
  MediaAsset asset;
  Spoken() {
    const fs::path said = folder / "said.wav", take = folder / "take.wav";
    runQuietly({"espeak-ng", "-v", "en-gb-x-rp", "-s", "130", "-w", said.string(),
                "please open the window. the garden looks lovely. meet me tomorrow morning."});
    runQuietly({"ffmpeg", "-v", "error", "-y", "-i", said.string(), "-af", "adelay=1000:all=1,apad=whole_dur=11", "-ar",
                "48000", take.string()});
    asset = MediaInspector::inspect(take, std::nullopt);
  }
  ~Spoken() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Spoken& spoken() {
  static Spoken s;
  return s;
}

// Where the hub's model is kept, or the hub's cache emptied for the stand-in.
void onDevice(benchmark::State& state, bool model) {
  Spoken& s = spoken();
  const std::string cache = model ? HubCache::root().string() : (s.folder / "empty-hub").string();
  ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
  ::setenv("HF_ENDPOINT", model ? "https://huggingface.co" : "http://127.0.0.1:9", 1);
  if (model) {
    try {
      LocalTranscriber::installModel("en-US");
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  size_t words = 0;
  for (auto _ : state) {
    SourceTranscript t = LocalTranscriber::transcribe(s.asset, s.asset.audio[0].id, "en-US", s.folder / "Audio");
    words = t.words.size();
    benchmark::DoNotOptimize(words);
  }
  state.counters["words"] = double(words);
  ::unsetenv("HF_ENDPOINT");
  ::unsetenv("HF_HUB_CACHE");
}

void BM_OnDeviceModel(benchmark::State& state) {
  onDevice(state, true);
}
void BM_OnDevicePocketsphinx(benchmark::State& state) {
  onDevice(state, false);
}

// `fresh`: word timing's alignment compiled anew on every take, as each run
// did before the script kept it compiled.
void whisperTiny(benchmark::State& state, bool fresh) {
  Spoken& s = spoken();
  const fs::path model = KORVESSAN_WHISPER_TINY;
  const fs::path env = KORVESSAN_PYTHON_ENV;
  if (!fs::exists(model / "weights.safetensors") || !fs::exists(env / "bin/mlx_whisper")) {
    state.SkipWithError("Whisper tiny or the build folder's environment isn't there: run the WhisperReal tests first.");
    return;
  }
  const std::string path = (env / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
  ::setenv("PATH", path.c_str(), 1);
  size_t words = 0;
  int round = 0;
  for (auto _ : state) {
    if (fresh) {
      const std::string cache = (s.folder / ("numba-" + std::to_string(round++))).string();
      ::setenv("NUMBA_CACHE_DIR", cache.c_str(), 1);
    }
    SourceTranscript t =
        WhisperTranscriber::transcribe(s.asset, s.asset.audio[0].id, "en", model.string(), s.folder / "Audio");
    words = t.words.size();
  }
  ::unsetenv("NUMBA_CACHE_DIR");
  state.counters["words"] = double(words);
}

void BM_WhisperTiny(benchmark::State& state) {
  whisperTiny(state, false);
}
void BM_WhisperTinyCompilingEachRun(benchmark::State& state) {
  whisperTiny(state, true);
}

// Where Whisper's time goes beside hearing: the child's start (the
// interpreter and the imports the script needs, paid on every take), and
// the take's decoding to the sound file Whisper reads.
void BM_WhisperChildStart(benchmark::State& state) {
  const fs::path python = fs::path(KORVESSAN_PYTHON_ENV) / "bin/python3";
  if (!fs::exists(python)) {
    state.SkipWithError("The build folder's environment isn't there.");
    return;
  }
  for (auto _ : state)
    if (runQuietly({python.string(), "-I", "-c", "import numba, mlx.core, mlx_whisper, mlx_whisper.timing"}) != 0)
      state.SkipWithError("mlx_whisper doesn't import.");
}

void BM_WhisperDecoding(benchmark::State& state) {
  Spoken& s = spoken();
  int round = 0;
  for (auto _ : state) {
    const fs::path folder = s.folder / ("Decoded-" + std::to_string(round++));
    benchmark::DoNotOptimize(AudioProcessor::extract(s.asset, s.asset.audio[0].id, folder));
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(folder, ec);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_OnDeviceModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OnDevicePocketsphinx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WhisperTiny)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WhisperTinyCompilingEachRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WhisperChildStart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WhisperDecoding)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
