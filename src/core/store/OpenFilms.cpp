#include "core/store/OpenFilms.hpp"

#include "core/support/ChildProcesses.hpp"
#include "core/support/PartialFile.hpp"
#include "core/support/ProcessEnding.hpp"

#include <chrono>
#include <mutex>
#include <vector>

namespace korvessan {

namespace {

// What the closes of one ending wait for other programs' locks, in all.
constexpr std::chrono::seconds closesWaitAtMost{2};

struct List {
  std::mutex mutex;
  std::vector<std::weak_ptr<DatabaseQueue>> databases;
};

List& list() {
  // Never destroyed: an ending may come while statics are torn down.
  static auto* films = new List;
  return *films;
}

}  // namespace

void OpenFilms::note(const std::shared_ptr<DatabaseQueue>& database) {
  auto& films = list();
  std::lock_guard lock(films.mutex);
  std::erase_if(films.databases, [](const auto& weak) { return weak.expired(); });
  films.databases.push_back(database);
}

void OpenFilms::closeAll() noexcept {
  std::vector<std::shared_ptr<DatabaseQueue>> open;
  {
    auto& films = list();
    std::lock_guard lock(films.mutex);
    for (const auto& weak : films.databases)
      if (auto database = weak.lock()) open.push_back(std::move(database));
    films.databases.clear();
  }
  // Outside the list's lock: a close waits for its database's running call,
  // which may be opening another film. Their waits for other programs share
  // one bound: with many films held, an ending still takes seconds, not
  // that bound once for each film.
  const DatabaseQueue::WaitsUntil oneBound(std::chrono::steady_clock::now() + closesWaitAtMost);
  for (const auto& database : open) database->close();
}

void OpenFilms::closeAtEnding() noexcept {
  ProcessEnding::begin();
  // Before the films close too, so the stopped work's files go at once.
  PartialFile::removeEvery();
  // The programs that work started go with it: left running, one would go
  // on writing where the sweep has been, and the tool server has no reaper.
  try {
    ChildProcesses::stopAll(ChildProcesses::firmly);
  } catch (...) {
  }
  closeAll();
  PartialFile::removeLeft();
}

}  // namespace korvessan
