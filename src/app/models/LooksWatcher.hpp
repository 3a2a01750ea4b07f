#pragma once

// Tells the look sheet's model that something changed under the looks
// folders, so it can list the looks again: any file created, removed, moved,
// written or with its attributes changed in them or below, on a thread of its
// own. It calls the handler once for each batch: the first change starts a
// 0.4 s wait, and everything in it is one batch. The handler never runs on the
// main thread, nor twice at once.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace korvessan {

class LooksWatcherWorker;

class LooksWatcher {
public:
  static constexpr int batchMilliseconds = 400;

  // Starts watching at once; changes made before are not reported. Folders
  // that don't exist are passed over.
  LooksWatcher(const std::vector<std::filesystem::path>& paths, std::function<void()> onChange);
  ~LooksWatcher();
  LooksWatcher(const LooksWatcher&) = delete;
  LooksWatcher& operator=(const LooksWatcher&) = delete;

  // No handler call follows; a second call does nothing.
  void stop();

private:
  std::unique_ptr<QThread> thread_;
  LooksWatcherWorker* worker_ = nullptr;  // lives on thread_
};

}  // namespace korvessan
