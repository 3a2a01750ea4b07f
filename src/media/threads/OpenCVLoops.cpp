#include "media/threads/OpenCVLoops.hpp"

#include "core/support/ThreadRoom.hpp"
#include "media/threads/OwnThreads.hpp"
#include "media/threads/SpreadLoop.hpp"

#include <opencv2/core.hpp>
#include <opencv2/core/parallel/parallel_backend.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace korvessan::OpenCVLoops {

namespace {

// The worker a thread is inside a loop; 0 on the caller and outside.
thread_local int worker = 0;

class Loops final : public cv::parallel::ParallelForAPI {
public:
  explicit Loops(size_t most)
      : most_(std::max<size_t>(1, most)), wanted_(int(most_)), pool_("korvessan.cv", most_, std::chrono::seconds(2)) {}

  void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override {
    const size_t helpers = size_t(getNumThreads()) - 1;
    spreadLoop(pool_, helpers, tasks, [&](int who, int k) {
      const int outer = worker;
      worker = who;
      body(k, k + 1, data);
      worker = outer;
    });
  }
  int getThreadNum() const override { return worker; }
  // What OpenCV asked for, within a sixteenth of the room the limits on
  // threads leave as they are now.
  int getNumThreads() const override {
    return std::max(1, std::min(wanted_.load(), int(ThreadRoom::share(most_, 16))));
  }
  int setNumThreads(int threads) override {
    const int was = wanted_.load();
    wanted_.store(threads <= 0 ? int(most_) : std::clamp(threads, 1, int(most_)));
    return was;
  }
  const char* getName() const override { return "korvessan"; }

private:
  const size_t most_;
  std::atomic<int> wanted_;
  OwnThreads pool_;
};

}  // namespace

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A thread a processor, as OpenCV's own pool takes, up to sixteen; each
    // loop takes a sixteenth of what the limits leave then.
    const size_t most = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    // Lives for the process: OpenCV keeps it, and its idle threads end on their own.
    static auto* loops = new std::shared_ptr<cv::parallel::ParallelForAPI>(std::make_shared<Loops>(most));
    // OpenCV's own count left alone: setting it would ready TBB's arena too.
    cv::parallel::setParallelForBackend(*loops, false);
  });
}

}  // namespace korvessan::OpenCVLoops
