#include "core/store/EndingWatcher.hpp"

#include "core/store/OpenFilms.hpp"
#include "core/support/ProcessEnding.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>

namespace korvessan {

namespace {

// The writing end of the watcher's pipe, for the handler; one watcher at a time.
int watchedPipe = -1;

// A zero byte is no signal: the watcher went before any ending began.
constexpr char watchOver = 0;

// Told before the films close; never destroyed, as the ending's thread may
// read it while the process's exit runs.
std::mutex& toldMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::list<std::function<void()>>& toldBeforeClosing() {
  static auto* told = new std::list<std::function<void()>>;
  return *told;
}

// On a thread of their own, waited for a moment at most: one may be held
// up (an answer to a client that reads nothing), and the films must close
// all the same. A registration going meanwhile waits for them to end, so
// what they use outlives them.
void tellBeforeClosing() {
  auto told = std::make_shared<std::promise<void>>();
  std::future<void> done = told->get_future();
  try {
    std::thread([told] {
      {
        std::lock_guard lock(toldMutex());
        for (const auto& each : toldBeforeClosing()) {
          try {
            each();
          } catch (...) {
          }
        }
      }
      told->set_value();
    }).detach();
  } catch (...) {
    return;
  }
  done.wait_for(std::chrono::seconds(2));
}

void onEndingSignal(int signal) {
  const int saved = errno;
  ProcessEnding::begin();
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] auto n = ::write(watchedPipe, &byte, 1);
  errno = saved;
}

}  // namespace

EndingWatcher::EndingWatcher() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  ::fcntl(pipe_[1], F_SETFL, ::fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
  watchedPipe = pipe_[1];
  watcher_ = std::thread([in = pipe_[0]] {
    char byte = watchOver;
    while (::read(in, &byte, 1) != 1)
      if (errno != EINTR) return;
    if (byte == watchOver) return;
    tellBeforeClosing();
    // What every ending but a crash leaves behind it: no half-written file
    // of the work it stops, and every film whole in its project.sqlite.
    OpenFilms::closeAtEnding();
    std::fflush(nullptr);
    ProcessEnding::endBySignal(static_cast<unsigned char>(byte));
  });
  struct sigaction action = {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &action, &before_[i]);
}

EndingWatcher::~EndingWatcher() {
  if (!watcher_.joinable()) return;
  for (size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &before_[i], nullptr);
  // Once a signal has begun the ending, its thread ends the process.
  if (!ProcessEnding::begun()) {
    [[maybe_unused]] auto n = ::write(pipe_[1], &watchOver, 1);
  }
  watcher_.join();
  watchedPipe = -1;
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void EndingWatcher::forProcess() {
  // Never goes: the process ends by the signal or by its own exit. Held
  // where the exit's leak check finds it (a pointer nothing reads is
  // optimised away, and the watcher with it would read as leaked).
  [[maybe_unused]] static EndingWatcher* volatile watcher = nullptr;
  static std::once_flag made;
  std::call_once(made, [] { watcher = new EndingWatcher(); });
}

EndingWatcher::BeforeClosing::BeforeClosing(std::function<void()> told) {
  std::lock_guard lock(toldMutex());
  at_ = toldBeforeClosing().insert(toldBeforeClosing().end(), std::move(told));
}

EndingWatcher::BeforeClosing::~BeforeClosing() {
  std::lock_guard lock(toldMutex());
  toldBeforeClosing().erase(at_);
}

}  // namespace korvessan
