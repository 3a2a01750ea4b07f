#include "core/support/PartialFile.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ProcessEnding.hpp"

#include <map>
#include <mutex>
#include <vector>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

struct NotedPartials {
  std::mutex mutex;
  // Each noted path, with whether the ending lets its write finish.
  std::multimap<fs::path, bool> paths;
  bool ending = false;
};

NotedPartials& notedPartials() {
  // Never destroyed: an ending may come while statics are torn down.
  static auto* noted = new NotedPartials;
  return *noted;
}

void removeQuietly(const fs::path& path) noexcept {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

void forget(const fs::path& path) {
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  if (auto it = noted.paths.find(path); it != noted.paths.end()) noted.paths.erase(it);
}

// The paths stay noted: the stopped work may still make its file after a
// sweep, and the next sweep finds it.
void sweep(bool letFinish) noexcept {
  std::vector<fs::path> left;
  {
    auto& noted = notedPartials();
    std::lock_guard lock(noted.mutex);
    noted.ending = true;
    for (const auto& [path, finishes] : noted.paths)
      if (!finishes || !letFinish) left.push_back(path);
  }
  for (const fs::path& path : left) removeQuietly(path);
}

}  // namespace

PartialFile::PartialFile(fs::path path) : path_(std::move(path)) {
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  if (noted.ending)
    throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is closing, so nothing new is written now.");
  noted.paths.emplace(path_, false);
}

PartialFile::PartialFile(fs::path path, EvenWhileEnding) : path_(std::move(path)) {
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  noted.paths.emplace(path_, true);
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
  sweep(false);
}

}  // namespace korvessan
