#include "core/support/PartialFile.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ProcessEnding.hpp"

#include <mutex>
#include <set>
#include <vector>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

struct NotedPartials {
  std::mutex mutex;
  std::multiset<fs::path> paths;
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

}  // namespace

PartialFile::PartialFile(fs::path path) : path_(std::move(path)) {
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  if (noted.ending)
    throw KorvessanError(ProcessEnding::refusedCode, "Korvessan is closing, so nothing new is written now.");
  noted.paths.insert(path_);
}

PartialFile::~PartialFile() {
  {
    auto& noted = notedPartials();
    std::lock_guard lock(noted.mutex);
    if (auto it = noted.paths.find(path_); it != noted.paths.end()) noted.paths.erase(it);
  }
  if (!kept_) removeQuietly(path_);
}

void PartialFile::keep() noexcept {
  kept_ = true;
  auto& noted = notedPartials();
  std::lock_guard lock(noted.mutex);
  if (auto it = noted.paths.find(path_); it != noted.paths.end()) noted.paths.erase(it);
}

void PartialFile::removeEvery() noexcept {
  std::vector<fs::path> left;
  {
    auto& noted = notedPartials();
    std::lock_guard lock(noted.mutex);
    noted.ending = true;
    left.assign(noted.paths.begin(), noted.paths.end());
    noted.paths.clear();
  }
  for (const fs::path& path : left) removeQuietly(path);
}

}  // namespace korvessan
