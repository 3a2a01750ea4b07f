#include "media/threads/SpreadLoop.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace korvessan {

namespace {

struct Loop {
  const std::function<void(int, int)>* part = nullptr;
  int parts = 0;
  std::atomic<int> next{0};
  std::atomic<int> workers{0};
  std::mutex lock;
  std::condition_variable finished;
  int done = 0;
  std::exception_ptr error;

  // Takes parts until none is left; the caller waits for every part taken.
  void work(int worker) {
    int mine = 0;
    std::exception_ptr failed;
    for (int k; (k = next.fetch_add(1)) < parts;) {
      try {
        (*part)(worker, k);
      } catch (...) {
        if (!failed) failed = std::current_exception();
      }
      ++mine;
    }
    if (mine == 0) return;
    std::lock_guard guard(lock);
    if (failed && !error) error = failed;
    done += mine;
    if (done == parts) finished.notify_all();
  }
};

}  // namespace

void spreadLoop(OwnThreads& pool, size_t helpers, int parts, const std::function<void(int worker, int part)>& part) {
  if (parts <= 0) return;
  auto loop = std::make_shared<Loop>();
  loop->part = &part;
  loop->parts = parts;
  const size_t asked = std::min(helpers, static_cast<size_t>(parts - 1));
  for (size_t h = 0; h < asked; ++h) {
    try {
      pool.run([loop] {
        // Past the last part a late helper reads only the loop's own counter.
        if (loop->next.load() >= loop->parts) return;
        loop->work(loop->workers.fetch_add(1) + 1);
      });
    } catch (...) {
      // No thread to be had (a limit on the user's threads, or no memory
      // for one): the threads there are, and the caller, do its share.
      break;
    }
  }
  loop->work(0);
  std::unique_lock guard(loop->lock);
  loop->finished.wait(guard, [&] { return loop->done == loop->parts; });
  if (loop->error) std::rethrow_exception(loop->error);
}

}  // namespace korvessan
