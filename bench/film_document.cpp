/*
 * Times turning a whole project into text and back: encoding alone, decoding alone and the two
 * together. Each benchmark builds its project in memory, outside the timed loop, from the clip
 * count it gets as its argument, and no media file is opened here. What a clip carries follows
 * from its index alone, so runs can be compared. Items processed counts clips in all three, which
 * puts their rates on one scale.
 */
#include "core/json/Coding.hpp"
#include "core/model/Project.hpp"

#include <benchmark/benchmark.h>

using namespace korvessan;

namespace {

// A film of `count` clips over 50 takes: story clips on V1 with sound
// settings, effects and a transition every few clips, and music on A2.
Project film(int64_t count) {
  Project p("Benchmark film");
  for (int i = 0; i < 50; ++i) {
    AudioStream sound(1, 0, "Audio 1", 2, 48000, std::string("en"), AudioSettings(false, 0));
    p.assets.push_back(MediaAsset("asset-" + std::to_string(i), "Take " + std::to_string(i),
                                  "/Volumes/Shoot/Day 1/take" + std::to_string(i) + ".mov", MediaTime::fromSeconds(600),
                                  {VideoStream(1, 3840, 2160, 25)}, {sound}, 2'000'000'000, 1.7e9));
  }
  // Needs the Project constructor to have made a first sequence, as front() on an empty list is
  // undefined.
  Sequence& cut = p.sequences.front();
  MediaTime at = MediaTime::zero;
  for (int64_t i = 0; i < count; ++i) {
    bool music = i % 5 == 4;
    Clip c("clip-" + std::to_string(i), "asset-" + std::to_string(i % 50), "Take " + std::to_string(i % 50),
           music ? ClipKind::audio : ClipKind::video, music ? 1 : 0, at,
           MediaRange(MediaTime::fromSeconds(i % 100), MediaTime::fromSeconds(2.5)), 1);
    // The three conditions overlap: clip 0 gets overrides, an effect and gain keys, clip 1 gets
    // none of them, and all three next meet at clip 84.
    if (i % 3 == 0) c.audioOverrides["1"] = AudioSettings(false, -3);
    if (i % 4 == 0)
      c.effects = std::vector<ClipEffect>{ClipEffect("fx-" + std::to_string(i), "blur", {{"radius", JSONValue(4)}})};
    if (i % 7 == 0) c.gainKeys = std::vector<Keyframe>{Keyframe(0, -6, std::nullopt), Keyframe(1, 0, "smooth")};
    cut.clips.push_back(std::move(c));
    // Music leaves the clock where it is: clips 0 to 3 start at 0, 2.5, 5 and 7.5 s, then music
    // clip 4 and story clip 5 both start at 10 s.
    if (!music) at = at + MediaTime::fromSeconds(2.5);
  }
  return p;
}

void BM_FilmDocumentEncode(benchmark::State& state) {
  Project p = film(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = encodeText(p);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FilmDocumentDecode(benchmark::State& state) {
  // Encoded before the loop, so only parsing is timed and every turn parses the same bytes.
  std::string text = encodeText(film(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(decodeText<Project>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FilmDocumentRoundTrip(benchmark::State& state) {
  Project p = film(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(decodeText<Project>(encodeText(p)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_FilmDocumentEncode)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmDocumentDecode)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmDocumentRoundTrip)->Arg(5000)->Unit(benchmark::kMillisecond);
