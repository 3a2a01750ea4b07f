#include "core/support/PartialFile.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ProcessEnding.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

struct Noted {
  // The ending lets its write finish.
  bool finishes = false;
  // A sweep found its file and removed it: its writer goes on into the
  // removed file and makes no other at the path.
  bool swept = false;
};

struct NotedPartials {
  std::mutex mutex;
  // Told when a holder lets its path go.
  std::condition_variable forgotten;
  std::multimap<fs::path, Noted> paths;
  bool ending = false;
};

// How long the ending's last step waits for a file noted but not made yet:
// its writer makes it any moment or gives up, and a sweep that ran before
// would leave it behind.
constexpr auto madeAnyMoment = std::chrono::seconds(5);

NotedPartials& notedPartials() {
  // Never destroyed: an ending may come while statics are torn down.
  static auto* noted = new NotedPartials;
  return *noted;
}

bool removeQuietly(const fs::path& path) noexcept {
  std::error_code failed;
  const auto removed = fs::remove_all(path, failed);
  return !failed && removed > 0 && removed != static_cast<std::uintmax_t>(-1);
}

void forget(const fs::path& path) {
  auto& noted = notedPartials();
  {
    std::lock_guard lock(noted.mutex);
    if (auto it = noted.paths.find(path); it != noted.paths.end()) noted.paths.erase(it);
  }
  noted.forgotten.notify_all();
}

// The paths stay noted: the stopped work may still make its file after a
// sweep, and the next sweep finds it.
void sweep(bool letFinish) noexcept {
  std::vector<fs::path> left;
  auto& noted = notedPartials();
  {
    std::lock_guard lock(noted.mutex);
    noted.ending = true;
    for (const auto& [path, partial] : noted.paths)
      if (!partial.finishes || !letFinish) left.push_back(path);
  }
  std::vector<fs::path> removed;
  for (const fs::path& path : left)
    if (removeQuietly(path)) removed.push_back(path);
  std::lock_guard lock(noted.mutex);
  for (const fs::path& path : removed) {
    auto [from, to] = noted.paths.equal_range(path);
    for (auto it = from; it != to; ++it) it->second.swept = true;
  }
}

bool everyNotedFileSwept() {
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  // A short write the ending lets finish was begun before it, and has had
  // the films' closing to make its file.
  for (const auto& [path, partial] : noted.paths)
    if (!partial.swept && !partial.finishes) return false;
  return true;
}

}  // namespace

PartialFile::PartialFile(fs::path path) : path_(std::move(path)) {
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  if (noted.ending)
    throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is closing, so nothing new is written now.");
  noted.paths.emplace(path_, Noted{});
}

PartialFile::PartialFile(fs::path path, EvenWhileEnding) : path_(std::move(path)) {
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  noted.paths.emplace(path_, Noted{.finishes = true});
}

PartialFile::~PartialFile() {
  forget(path_);
  if (!kept_) removeQuietly(path_);
}

void PartialFile::keep() noexcept {
  kept_ = true;
  forget(path_);
}

void PartialFile::removeEvery() noexcept {
  sweep(true);
}

void PartialFile::removeLeft() noexcept {
  // A writer that noted its file before the ending may make it after any
  // sweep: until each noted file has been found and removed, or let go by
  // its holder, sweep again as holders go.
  auto& noted = notedPartials();
  const auto until = std::chrono::steady_clock::now() + madeAnyMoment;
  for (;;) {
    sweep(false);
    if (everyNotedFileSwept() || std::chrono::steady_clock::now() >= until) return;
    std::unique_lock lock(noted.mutex);
    noted.forgotten.wait_for(lock, std::chrono::milliseconds(20));
  }
}

}  // namespace korvessan
