// Costs on the logging path while crash reports run (scrub, gate key) and of
// the settings store, which reads its file on every access.
#include "core/store/SharedSettings.hpp"
#include "core/support/CrashReporting.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// The home folder and full name here must match what BM_ScrubLogLine gives its scrubber, or there
// would be less to replace. The line also holds a path under another home, a UUID and a bearer
// token.
std::string logLine() {
  return "Export of /home/ola/Videos/Trip.korvessan/Footage/clip-3f2a9c1e-7b4d-4e8a-9c0d-1234567890ab.mov failed "
         "after 12.5 s for Ola Lind: /home/sam/shared/a.mov is busy (Bearer abc.def)";
}

void BM_ScrubLogLine(benchmark::State& state) {
  // Made once outside the loop, so only applying it is timed.
  CrashReporting::Scrubber scrub("/home/ola", {"ola", "Ola Lind"});
  std::string text = logLine();
  for (auto _ : state) benchmark::DoNotOptimize(scrub(text));
}
BENCHMARK(BM_ScrubLogLine);

void BM_GateKey(benchmark::State& state) {
  std::string text = logLine();
  for (auto _ : state) benchmark::DoNotOptimize(CrashReporting::kind("media", text));
}
BENCHMARK(BM_GateKey);

struct TempStore {
  TempStore() {
    // mkdtemp writes the final name over the six X's, so the template has to be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "bench-settings.XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    store = std::make_unique<SettingsStore>(dir / "shared.json");
    for (int i = 0; i < 30; ++i) store->set("key" + std::to_string(i), std::int64_t{i});
  }
  ~TempStore() { fs::remove_all(dir); }
  fs::path dir;
  std::unique_ptr<SettingsStore> store;
};

void BM_SettingsRead(benchmark::State& state) {
  TempStore t;
  for (auto _ : state) benchmark::DoNotOptimize(t.store->number("key7"));
}
BENCHMARK(BM_SettingsRead);

void BM_SettingsWrite(benchmark::State& state) {
  TempStore t;
  std::int64_t i = 0;
  // Counting up makes each write change the stored value: key7 starts at 7, then becomes 1, 2 and
  // so on.
  for (auto _ : state) t.store->set("key7", ++i);
}
BENCHMARK(BM_SettingsWrite);

}  // namespace
