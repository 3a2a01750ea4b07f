// Reading a streamed voice answer: ten minutes of 24 kHz 16-bit sound
// (28.8 MB) as base64 in 4 KB server-sent events, read by parseAudioStream,
// against `base64 -d` of the same base64 text in the same run.

#include "core/made/OpenRouter.hpp"
#include "core/text/Base64.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace korvessan;
namespace fs = std::filesystem;

struct Voice {
  std::string stream;  // the events
  fs::path text;       // the base64 alone, for base64 -d
};

const Voice& voice() {
  static Voice made = [] {
    std::vector<uint8_t> audio(600 * 24000 * 2);
    uint32_t x = 12345;
    for (auto& b : audio) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    const std::string encoded = text::base64Encoded(audio);
    Voice v;
    v.stream.reserve(encoded.size() * 11 / 10);
    for (size_t at = 0; at < encoded.size(); at += 4096) {
      v.stream += R"(data: {"id":"gen-1","choices":[{"delta":{"audio":{"data":")";
      v.stream += encoded.substr(at, 4096);
      v.stream += "\"}}}]}\n\n";
    }
    v.stream += "data: {\"usage\":{\"cost\":0.3}}\n\ndata: [DONE]\n\n";
    v.text = fs::temp_directory_path() / "korvessan-bench-voice.b64";
    std::ofstream(v.text, std::ios::binary) << encoded;
    return v;
  }();
  return made;
}

void BM_ParseAudioStream(benchmark::State& state) {
  const Voice& v = voice();
  for (auto _ : state) {
    auto reply = OpenRouter::parseAudioStream(v.stream);
    benchmark::DoNotOptimize(reply.audio.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.stream.size()));
}
BENCHMARK(BM_ParseAudioStream)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Base64Decode(benchmark::State& state) {
  const Voice& v = voice();
  const std::string command = "base64 -d '" + v.text.string() + "' > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
