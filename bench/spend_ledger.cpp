// The spend ledger on 10,000 entries: one reservation (lock, read, decode,
// decide, encode, atomic write) against the bare flock + read + write +
// rename of the same file in the same run, and reservations a second with
// eight processes reserving at once.

#include "core/Ids.hpp"
#include "core/assets/Files.hpp"
#include "core/made/SpendLedger.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

namespace {

using namespace korvessan;
namespace fs = std::filesystem;

// An unspent entry: it carries an estimate but no spend, which is what the benchmarks hand to
// reserve.
SpendEntry entry(double at) {
  SpendEntry e;
  e.id = newID("spend");
  e.at = at;
  e.kind = SpendKind::shot;
  e.service = "openrouter";
  e.version = "google/veo-3";
  e.estimate = 0.01;
  // "spend" is five letters, so substr(6) drops it and the one character after it; an id shorter
  // than six characters would throw.
  e.filmID = "project-" + e.id.substr(6);
  return e;
}

// A fresh ledger of `count` settled entries of this month.
fs::path ledgerOf(int count) {
  fs::path folder = fs::temp_directory_path() / ("korvessan-bench-ledger-" + newUpperUUID());
  fs::create_directories(folder);
  fs::path file = folder / "spend.json";
  SpendLedger::File content;
  const double now = static_cast<double>(std::time(nullptr));
  for (int i = 0; i < count; ++i) {
    // Entries run back one second apart from now, newest first: with 10,000 of them the last is
    // 9,999 s old, about 2 h 47 min.
    content.entries.push_back(entry(now - i));
    content.entries.back().spend = 0.001;
  }
  // Written to the file in one go, since filling it through reserve would rewrite the growing
  // ledger once per entry.
  JSONValue list = JSONValue::array();
  for (const auto& e : content.entries) list.push_back(encode(e));
  AssetFiles::writeAtomically(file, json::dump(JSONValue{{"entries", list}}));
  return file;
}

void BM_Reserve(benchmark::State& state) {
  fs::path file = ledgerOf(10000);
  // Must stay a named local: the override has to last through the whole loop, and a temporary
  // would end on this line.
  OpenRouter::OverridesScope scope({.ledger = file});
  for (auto _ : state) {
    const double now = static_cast<double>(std::time(nullptr));
    auto check = SpendLedger::reserve(entry(now), std::nullopt, std::nullopt, true, 1e9, std::nullopt, now);
    benchmark::DoNotOptimize(check);
  }
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_Reserve)->Unit(benchmark::kMillisecond);

void BM_BareLockReadRename(benchmark::State& state) {
  fs::path file = ledgerOf(10000);
  for (auto _ : state) {
    // The lock sits on a file beside the ledger because the rename puts a new file in the ledger's
    // place, and a lock held on the old one would no longer keep others out.
    int fd = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::flock(fd, LOCK_EX);
    auto bytes = AssetFiles::read(file);
    // The same bytes go back undecoded, so the ledger keeps its size however many iterations run.
    AssetFiles::writeAtomically(file, *bytes);
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
  fs::remove_all(file.parent_path());
}
BENCHMARK(BM_BareLockReadRename)->Unit(benchmark::kMillisecond);

// Eight processes, each reserving `per` times; counter: reservations a second.
void BM_EightProcesses(benchmark::State& state) {
  constexpr int per = 10;
  fs::path file = ledgerOf(10000);
  double reservations = 0, seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
      pid_t child = ::fork();
      if (child == 0) {
        // Set in each child, as the parent sets no override here. The child leaves through _exit,
        // which skips destructors and exit handlers, so the benchmark's own state copied by fork
        // is never torn down twice.
        OpenRouter::OverridesScope scope({.ledger = file});
        for (int k = 0; k < per; ++k) {
          const double now = static_cast<double>(std::time(nullptr));
          SpendLedger::reserve(entry(now), std::nullopt, std::nullopt, true, 1e9, std::nullopt, now);
        }
        ::_exit(0);
      }
      children.push_back(child);
    }
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    // The time spans the forks and the slowest child, not the reserving alone.
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reservations += 8 * per;
  }
  // Three iterations of 8 x 10 give 240 reservations, divided by their summed seconds.
  state.counters["reservations_per_s"] = reservations / seconds;
  fs::remove_all(file.parent_path());
}
// Real time, because the work happens in the children and the parent's CPU clock would miss it.
BENCHMARK(BM_EightProcesses)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
