// Log lines per second: each entry is redacted, stamped and appended to the
// shared file under the cross-process lock (open, append, close every time).
#include "core/support/KorvessanLog.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace korvessan;

namespace {

struct LogFolder {
  std::filesystem::path path;
  LogFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvessan-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
    ::setenv("KORVESSAN_LOG_DIR", path.c_str(), 1);
  }
  ~LogFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void BM_LogLine(benchmark::State& state) {
  LogFolder folder;
  int64_t i = 0;
  for (auto _ : state) KorvessanLog::info("Rendered frame " + std::to_string(i++) + " of the cut", "media");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine);

// A message that sets off the redaction patterns.
void BM_LogLineWithSecret(benchmark::State& state) {
  LogFolder folder;
  for (auto _ : state)
    KorvessanLog::warning("request to https://user:pw@host/x failed, Authorization: Bearer abc.def", "tools");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineWithSecret);

void BM_Redact(benchmark::State& state) {
  const std::string text = "key sk-or-v1-0123456789abcdef and Bearer eyJhbGciOi.payload in a longer message";
  for (auto _ : state) benchmark::DoNotOptimize(KorvessanLog::redact(text));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Redact);

}  // namespace
