// The word-edge check: once per runtime, every stored transcript whose word
// times were never checked against the sound gets its edges tightened to the
// take's own sound and is stored again, unless it changed meanwhile.

#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolRuntime.hpp"
#include "tools/runtime/WordEdges.hpp"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace korvessan {

struct ToolRuntime::WordCheck {
  std::mutex mutex;
  std::condition_variable_any ended;
  bool done = false;
};

namespace {

// How many transcripts are tightened at once.
constexpr size_t parallel = 4;

bool checkOne(ProjectStore& store, const Project& project, const SourceTranscript& transcript,
              const fs::path& audioFolder) {
  const MediaAsset* asset = nullptr;
  for (const auto& candidate : project.assets)
    if (candidate.id == transcript.assetID) asset = &candidate;
  if (!asset) return false;
  try {
    SourceTranscript tightened = WordEdges::tighten(transcript, *asset, audioFolder);
    return store.cuts().retime(tightened, transcript.words);
  } catch (...) {
    return false;
  }
}

void runCheck(std::shared_ptr<ProjectStore> store, fs::path audioFolder) {
  std::vector<SourceTranscript> all;
  try {
    all = store->cuts().transcripts();
  } catch (...) {
    return;
  }
  std::vector<SourceTranscript> unchecked;
  for (auto& transcript : all)
    if (!transcript.edges && !transcript.words.empty()) unchecked.push_back(std::move(transcript));
  if (unchecked.empty()) return;
  Project project;
  try {
    project = store->read(std::nullopt);
  } catch (...) {
    return;
  }
  auto started = std::chrono::steady_clock::now();

  // A small pool: each worker takes the next transcript in order.
  std::mutex mutex;
  size_t next = 0, stored = 0;
  std::vector<std::thread> workers;
  for (size_t w = 0; w < std::min(parallel, unchecked.size()); ++w) {
    // Out of threads: the ones started do the work (with none, this run of
    // the server checks nothing), and the process goes on.
    try {
      workers.emplace_back([&] {
        for (;;) {
          size_t index;
          {
            std::lock_guard lock(mutex);
            if (next == unchecked.size()) return;
            index = next++;
          }
          bool ok = checkOne(*store, project, unchecked[index], audioFolder);
          std::lock_guard lock(mutex);
          if (ok) ++stored;
        }
      });
    } catch (const std::exception&) {  // no thread, or no memory for one
      break;
    }
  }
  for (auto& worker : workers) worker.join();

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  KorvessanLog::info(fmt::format("Checked the word times of {} of {} {} against the sound in {:.1f} s", stored,
                                 unchecked.size(), unchecked.size() == 1 ? "transcript" : "transcripts", seconds),
                     "media");
}

}  // namespace

void ToolRuntime::checkWordEdges(std::optional<double> waiting) {
  std::shared_ptr<WordCheck> check;
  {
    std::lock_guard lock(mutex_);
    if (!wordsChecked_) {
      wordsChecked_ = std::make_shared<WordCheck>();
      try {
        std::thread([check = wordsChecked_, store = store_, audio = cacheDirectory_ / "Audio"] {
          try {
            runCheck(store, audio);
          } catch (...) {
            // The check never reaches a caller.
          }
          std::lock_guard ended(check->mutex);
          check->done = true;
          check->ended.notify_all();
        }).detach();
      } catch (const std::exception&) {
        // Out of threads or of memory for one: a later call starts the
        // check; this one goes on without it.
        wordsChecked_.reset();
        return;
      }
    }
    check = wordsChecked_;
  }
  std::unique_lock lock(check->mutex);
  if (!waiting) {
    check->ended.wait(lock, [&] { return check->done; });
    return;
  }
  // A call that is cancelled stops waiting too; the check goes on. The wait
  // hears the stop itself, so a stop asked between its test and its sleep
  // isn't missed.
  std::stop_token stop = CallContext::current().stop;
  double limit = std::isfinite(*waiting) ? std::clamp(*waiting, 0.0, 1e9) : 0.0;
  check->ended.wait_for(lock, stop, std::chrono::duration<double>(limit), [&] { return check->done; });
}

bool ToolRuntime::wordEdgeCheckStarted() {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(wordsChecked_);
}

}  // namespace korvessan
