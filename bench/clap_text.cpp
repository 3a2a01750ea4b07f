// The sound model's text half (laion/clap-htsat-fused, from the hub cache)
// making the embeddings of a label set of 200 texts, as a classifier does
// once per label set: the whole first run (mapping the weights, reading the
// tokenizer, every label), its loading alone, and the labels embedded one by
// one on one thread against the batch's few threads.

#include "core/json/Json.hpp"
#include "media/footage/HubCache.hpp"
#include "media/neural/SafeTensors.hpp"
#include "media/sound/ClapTextEncoder.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvessan;

// The folder holding the model's files, or nothing when fetching them throws. The failure is then
// recorded on the state as a skip, so a caller has only to return, and the other benchmarks still
// run.
std::optional<fs::path> model(benchmark::State& state) {
  try {
    return HubCache::fetch("laion/clap-htsat-fused",
                           {"config.json", "merges.txt", "model.safetensors", "special_tokens_map.json",
                            "tokenizer_config.json", "vocab.json"});
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return std::nullopt;
  }
}

// Called inside the timed loops of the first two benchmarks, so reading and parsing the
// configuration counts as part of their loading.
JSONValue config(const fs::path& folder) {
  std::ifstream in(folder / "config.json");
  std::stringstream s;
  s << in.rdbuf();
  return json::parse(s.str());
}

const std::vector<std::string>& labels() {
  // Built on the first call and handed out by reference afterwards. The 50 sounds in 4 forms give
  // the 200 labels; adding a sound adds four labels and changes what the timings stand for.
  static const std::vector<std::string> all = [] {
    const char* sounds[] = {"applause",
                            "laughter",
                            "speech",
                            "music",
                            "wind",
                            "traffic",
                            "silence",
                            "a dog barking",
                            "a cat meowing",
                            "rain",
                            "thunder",
                            "a car engine",
                            "a siren",
                            "a train",
                            "footsteps",
                            "a door closing",
                            "birds singing",
                            "a crowd cheering",
                            "a baby crying",
                            "a phone ringing",
                            "typing on a keyboard",
                            "a guitar",
                            "a piano",
                            "drums",
                            "a violin",
                            "an orchestra",
                            "a choir",
                            "a whistle",
                            "breathing",
                            "coughing",
                            "a helicopter",
                            "an aeroplane",
                            "waves on a beach",
                            "a river",
                            "fire crackling",
                            "glass breaking",
                            "a clock ticking",
                            "a bell",
                            "a motorcycle",
                            "a truck",
                            "a bus",
                            "a horn",
                            "children playing",
                            "whispering",
                            "shouting",
                            "singing",
                            "humming",
                            "a fan",
                            "a vacuum cleaner",
                            "cutlery on plates"};
    const char* forms[] = {"the sound of {}", "{}", "a recording of {}", "{} in the distance"};
    std::vector<std::string> out;
    // The form is the outer loop, so labels come in blocks of 50 by form. "a dog barking" is sound
    // 7, which puts "the sound of a dog barking" at 7, the bare words at 57 and "a recording of a
    // dog barking" at 107.
    for (const char* form : forms)
      for (const char* sound : sounds) {
        std::string text = form;
        // Swaps the two characters of the placeholder for the sound: "{} in the distance" with
        // "rain" becomes "rain in the distance". Each form must contain the placeholder, since
        // replace throws when find comes back with no position.
        text.replace(text.find("{}"), 2, sound);
        out.push_back(text);
      }
    return out;
  }();
  return all;
}

// Weights and encoder are made and destroyed within each pass, so every pass pays for loading
// again. Fetching the files happens before the loop and is not timed.
void BM_ClapTextFirstRun(benchmark::State& state) {
  auto folder = model(state);
  if (!folder) return;
  size_t made = 0;
  for (auto _ : state) {
    SafeTensors weights(*folder / "model.safetensors", "sound_model_unreadable");
    ClapTextEncoder encoder(weights, config(*folder), *folder);
    // All labels go in as one batch. The count is kept outside the loop for the counter, which
    // therefore reports how many embeddings came back, not how many were asked for.
    made = encoder.embed(labels()).size();
  }
  state.counters["labels"] = double(made);
}

// The same loading steps as the first run without the embedding, so the difference between the two
// is roughly what the batch itself costs.
void BM_ClapTextLoading(benchmark::State& state) {
  auto folder = model(state);
  if (!folder) return;
  for (auto _ : state) {
    SafeTensors weights(*folder / "model.safetensors", "sound_model_unreadable");
    ClapTextEncoder encoder(weights, config(*folder), *folder);
    // Using a value from the encoder keeps the compiler from treating the construction as unused
    // work.
    benchmark::DoNotOptimize(encoder.width());
  }
}

// Loading is done before the loop here. One pass covers the whole label set, so divide its time by
// 200 for the cost of a single label.
void BM_ClapTextLabelsOneByOne(benchmark::State& state) {
  auto folder = model(state);
  if (!folder) return;
  SafeTensors weights(*folder / "model.safetensors", "sound_model_unreadable");
  ClapTextEncoder encoder(weights, config(*folder), *folder);
  for (auto _ : state)
    for (const std::string& label : labels()) benchmark::DoNotOptimize(encoder.embed(label));
  state.counters["labels"] = double(labels().size());
}

// Three fixed passes, where the library would otherwise pick the number itself; the reported time
// is per pass. By default its CPU column counts the main thread only, so compare the batch and the
// single calls by wall time.
BENCHMARK(BM_ClapTextFirstRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClapTextLoading)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClapTextLabelsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
