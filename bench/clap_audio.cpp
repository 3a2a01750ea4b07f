// The sound model's audio encoder (laion/clap-htsat-fused, from the hub
// cache) on a minute of sound as the sound classes hear it: 60 one-second
// clips embedded in one batch, over the encoder's threads and over one; one
// clip alone; and a clip's features alone. Counters: seconds of sound heard
// per second, and the process's peak resident memory with the model mapped.

#include "core/json/Json.hpp"
#include "media/footage/HubCache.hpp"
#include "media/neural/SafeTensors.hpp"
#include "media/sound/ClapAudioEncoder.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

struct Model {
  std::unique_ptr<SafeTensors> weights;
  JSONValue config;
  std::string error;
  Model() {
    try {
      const fs::path folder = HubCache::fetch("laion/clap-htsat-fused", {"config.json", "model.safetensors"});
      std::ifstream in(folder / "config.json");
      std::stringstream text;
      text << in.rdbuf();
      config = json::parse(text.str());
      weights = std::make_unique<SafeTensors>(folder / "model.safetensors", "sound_model_unreadable");
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
};

Model& model() {
  static Model m;
  return m;
}

// A minute of sound in one-second clips: a tone that climbs from clip to
// clip over a little noise.
const std::vector<std::vector<float>>& minute() {
  static const std::vector<std::vector<float>> clips = [] {
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<std::vector<float>> all(60, std::vector<float>(ClapAudioEncoder::rate));
    for (size_t c = 0; c < all.size(); ++c)
      for (size_t i = 0; i < all[c].size(); ++i)
        all[c][i] = 0.2f * float(std::sin(2 * M_PI * (200.0 + 30.0 * double(c)) * double(i) / 48000.0)) + noise(random);
    return all;
  }();
  return clips;
}

double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// range(0): the clips heard; range(1): the encoder's threads, 0 for its own choice.
void BM_ClapAudioEmbed(benchmark::State& state) {
  Model& m = model();
  if (!m.weights) {
    state.SkipWithError(m.error.c_str());
    return;
  }
  const ClapAudioEncoder encoder(*m.weights, m.config, unsigned(state.range(1)));
  const std::vector<std::span<const float>> clips(minute().begin(), minute().begin() + state.range(0));
  for (auto _ : state) {
    std::vector<std::vector<float>> heard = encoder.embed(clips);
    benchmark::DoNotOptimize(heard.data());
  }
  state.counters["sound_per_second"] =
      benchmark::Counter(double(state.iterations()) * double(clips.size()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_ClapAudioEmbed)
    ->ArgNames({"clips", "threads"})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ClapAudioFeatures(benchmark::State& state) {
  Model& m = model();
  if (!m.weights) {
    state.SkipWithError(m.error.c_str());
    return;
  }
  const ClapAudioEncoder encoder(*m.weights, m.config, 1);
  const std::vector<float>& clip = minute()[0];
  for (auto _ : state) {
    std::vector<float> features = encoder.features(clip.data(), clip.size());
    benchmark::DoNotOptimize(features.data());
  }
}
BENCHMARK(BM_ClapAudioFeatures)->Unit(benchmark::kMillisecond);

}  // namespace
