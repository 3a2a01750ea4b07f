// The words said in a set of spoken takes made as a director's are
// (tests/media/speech/SaidTakes.hpp), heard by each engine: Whisper tiny
// through the build folder's mlx-whisper (the model folder the tests
// make), the on-device model
// (wav2vec2-base-960h) and its fallback, pocketsphinx. Each take is heard
// with the sound model checking the words and again with it off: the share
// of the words kept, the words written over the takes in which no one
// speaks, and what the check adds to a take's transcription: what the
// director waits, the transcription with the check on against off by the
// wall clock, and the processor time both ways (the on-device engines have
// the model hear the take while they recognise it, on the cores they leave
// free); the check alone run on the words the engine heard with it off (it
// hears one second of each stretch, and the rest only of a stretch that
// second says no voice is in), and beside it the sound model hearing each
// whole take, as the check did before, each against the transcription
// without the check.
// KORVESSAN_SAID_DETAIL=1 prints each take's words both ways and the
// likeliest labels of each of its seconds; KORVESSAN_SAID_TAKES=<name>,…
// hears only the takes named.

#include "media/footage/HubCache.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/SaidTakes.hpp"
#include "media/speech/SpokenStretches.hpp"
#include "media/speech/WhisperTranscriber.hpp"

#include "BenchPrograms.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

struct Set {
  fs::path folder = bench::scratchFolder("said-words");
  std::vector<said::Take> takes;
  fs::path soundModel;
  std::string error;
  Set() {
    try {
      soundModel = SoundModel::install();
      said::Maker m{folder / "takes", KORVESSAN_PYTHON_ENV};
      fs::create_directories(m.folder);
      const char* only = std::getenv("KORVESSAN_SAID_TAKES");
      for (const std::string& name : said::allTakes())
        if (!only || std::ranges::count(recordings::split(only, ','), name)) takes.push_back(said::take(m, name));
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  ~Set() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Set& set() {
  static Set s;
  return s;
}

enum class Engine { whisper, wav2vec2, pocketsphinx };

struct Heard {
  std::vector<std::string> words;
  std::vector<TranscriptWord> timed;
  double seconds = 0;    // by the wall clock: what the director waits
  double processor = 0;  // the process's processor time, every thread's
};

double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Heard hear(Engine engine, const said::Take& take, const fs::path& folder) {
  const MediaAsset asset = MediaInspector::inspect(take.file, std::nullopt);
  Heard out;
  const double used = processorSeconds();
  const auto began = std::chrono::steady_clock::now();
  try {
    SourceTranscript t =
        engine == Engine::whisper
            ? WhisperTranscriber::transcribe(asset, asset.audio.at(0).id, "en", KORVESSAN_WHISPER_TINY, folder)
            : LocalTranscriber::transcribe(asset, asset.audio.at(0).id, "en", folder);
    for (const TranscriptWord& w : t.words)
      out.words.push_back(fmt::format("{}@{:.2f}", w.text, w.range.start.seconds()));
    out.timed = t.words;
  } catch (const KorvessanError& e) {
    if (e.code() != "no_speech") throw;
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  out.processor = processorSeconds() - used;
  fs::remove_all(folder);
  return out;
}

void saidWords(benchmark::State& state, Engine engine) {
  Set& s = set();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const std::string path = (fs::path(KORVESSAN_PYTHON_ENV) / "bin").string() + ":" +
                           (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
  ::setenv("PATH", path.c_str(), 1);
  const std::string empty = (s.folder / "empty-hub").string();
  if (engine == Engine::pocketsphinx) {
    ::setenv("HF_HUB_CACHE", empty.c_str(), 1);
    ::setenv("HF_ENDPOINT", "http://127.0.0.1:9", 1);
  } else if (engine == Engine::wav2vec2) {
    LocalTranscriber::installModel("en-US");
  }
  const bool detail = std::getenv("KORVESSAN_SAID_DETAIL") != nullptr;
  size_t on = 0, off = 0, written = 0, takesLosing = 0;
  double onSeconds = 0, offSeconds = 0, checkSeconds = 0, wholeSeconds = 0, onProcessor = 0, offProcessor = 0;
  std::string table;
  for (auto _ : state) {
    for (const said::Take& take : s.takes) {
      ::setenv("KORVESSAN_SOUND_MODEL", "none", 1);
      const Heard without = hear(engine, take, s.folder / "Audio");
      ::setenv("KORVESSAN_SOUND_MODEL", s.soundModel.c_str(), 1);
      const Heard with = hear(engine, take, s.folder / "Audio");
      // The check's own work, on the words the engine heard without it:
      // the sound model hearing what of the take the check asks of it.
      std::vector<TranscriptWord> checked = without.timed;
      const auto began = std::chrono::steady_clock::now();
      SpokenStretches::keepSpoken(take.file, checked, {}, "the benchmark");
      checkSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      const auto whole = std::chrono::steady_clock::now();
      const std::vector<SoundIndexer::Window> windows = SoundIndexer::classify(take.file);
      wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - whole).count();
      onSeconds += with.seconds;
      offSeconds += without.seconds;
      onProcessor += with.processor;
      offProcessor += without.processor;
      if (take.voice) {
        on += std::min(with.words.size(), without.words.size());
        off += without.words.size();
        takesLosing += with.words.size() < without.words.size();
      } else {
        written += with.words.size();
      }
      table += fmt::format("{:<24}{:>6}{:>6}{:>6}\n", take.name, take.voice ? "voice" : "none", without.words.size(),
                           with.words.size());
      if (detail) {
        std::string line = "  off:";
        for (const std::string& w : without.words) line += " " + w;
        line += "\n  on: ";
        for (const std::string& w : with.words) line += " " + w;
        line += "\n";
        for (const SoundIndexer::Window& w : windows) {
          line += fmt::format("  {:4.0f}:", w.start);
          double speech = 0;
          for (const SoundIndexer::Label& l : w.labels)
            if (SoundIndexer::kind(l.label) == SoundKind::speech) speech = std::max(speech, l.confidence);
          for (size_t i = 0; i < std::min<size_t>(3, w.labels.size()); ++i)
            line += fmt::format(" {} {:.2f}", w.labels[i].label, w.labels[i].confidence);
          line += fmt::format(" | speech {:.3f}\n", speech);
        }
        table += line;
      }
    }
  }
  const char* names[] = {"Whisper tiny", "wav2vec2", "pocketsphinx"};
  std::printf("\n== %s: take, words with the sound model off, on\n%s", names[int(engine)], table.c_str());
  std::printf("words kept: %zu of %zu (%.1f %%), takes losing a word: %zu; words over the takes with no voice: %zu\n",
              on, off, 100.0 * double(on) / double(std::max<size_t>(1, off)), takesLosing, written);
  std::printf(
      "transcription %.1f s off, %.1f s on; the words' check %.1f s (%.1f %% of the transcription), the sound model "
      "hearing each whole take %.1f s (%.1f %%)\n",
      offSeconds, onSeconds, checkSeconds, 100 * checkSeconds / std::max(1e-9, offSeconds), wholeSeconds,
      100 * wholeSeconds / std::max(1e-9, offSeconds));
  std::printf(
      "what the director waits, by the wall clock: %.1f s off, %.1f s on (%+.1f %%); processor time, every thread: "
      "%.1f s off, %.1f s on (%+.1f %%)\n",
      offSeconds, onSeconds, 100 * (onSeconds - offSeconds) / std::max(1e-9, offSeconds), offProcessor, onProcessor,
      100 * (onProcessor - offProcessor) / std::max(1e-9, offProcessor));
  state.counters["waited_percent"] = 100 * (onSeconds - offSeconds) / std::max(1e-9, offSeconds);
  state.counters["processor_percent"] = 100 * (onProcessor - offProcessor) / std::max(1e-9, offProcessor);
  state.counters["kept_percent"] = 100.0 * double(on) / double(std::max<size_t>(1, off));
  state.counters["words_off"] = double(off);
  state.counters["words_without_a_voice"] = double(written);
  state.counters["check_percent"] = 100 * checkSeconds / std::max(1e-9, offSeconds);
  state.counters["whole_percent"] = 100 * wholeSeconds / std::max(1e-9, offSeconds);
  ::unsetenv("HF_HUB_CACHE");
  ::unsetenv("HF_ENDPOINT");
}

void BM_SaidWordsWhisper(benchmark::State& state) {
  saidWords(state, Engine::whisper);
}
void BM_SaidWordsOnDeviceModel(benchmark::State& state) {
  saidWords(state, Engine::wav2vec2);
}
void BM_SaidWordsPocketsphinx(benchmark::State& state) {
  saidWords(state, Engine::pocketsphinx);
}

BENCHMARK(BM_SaidWordsWhisper)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SaidWordsOnDeviceModel)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SaidWordsPocketsphinx)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
