#include "media/threads/OwnThreads.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

namespace korvessan {

namespace {
// Every pool of the process, for giveBackIdle; never freed.
struct Pools {
  std::mutex lock;
  std::vector<std::weak_ptr<void>> all;
};
Pools& pools() {
  static auto* each = new Pools;
  return *each;
}

[[maybe_unused]] const bool givesBack = [] {
  ThreadRoom::addGiver(&OwnThreads::giveBackIdle);
  return true;
}();

// Whether a thread of this process still counts against its limits: the
// kernel lets its task go from the process's list as it releases it.
bool stillCounted(pid_t thread) {
  return ::access(("/proc/self/task/" + std::to_string(thread)).c_str(), F_OK) == 0;
}
}  // namespace

OwnThreads::OwnThreads(std::string name, size_t maxThreads, std::chrono::milliseconds idleLimit)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->maxThreads = maxThreads == 0 ? 1 : maxThreads;
  state_->idleLimit = idleLimit;
  std::lock_guard guard(pools().lock);
  auto& all = pools().all;
  all.erase(std::remove_if(all.begin(), all.end(), [](const std::weak_ptr<void>& p) { return p.expired(); }),
            all.end());
  all.push_back(state_);
}

void OwnThreads::giveBackIdle() {
  // One giving back at a time: each pool's list of the threads it ended is the one asking's.
  static std::mutex one;
  std::lock_guard only(one);
  std::vector<std::shared_ptr<State>> each;
  {
    std::lock_guard guard(pools().lock);
    for (const auto& p : pools().all)
      if (auto state = std::static_pointer_cast<State>(p.lock())) each.push_back(std::move(state));
  }
  std::vector<pid_t> ended;
  for (const auto& state : each) {
    std::unique_lock guard(state->lock);
    if (state->idle == 0) continue;
    const size_t idle = state->idle;
    state->givenBack.clear();
    ++state->givingBack;
    state->condition.notify_all();
    // A thread woken for a job just queued takes it and stays.
    state->left.wait_for(guard, std::chrono::seconds(1),
                         [&] { return state->givenBack.size() >= idle || state->idle == 0; });
    ended.insert(ended.end(), state->givenBack.begin(), state->givenBack.end());
    state->givenBack.clear();
  }
  // Their room is the kernel's to give back as each thread's last step;
  // no word comes of it, so the list of the process's threads is watched.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (pid_t thread : ended)
    while (stillCounted(thread) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

void OwnThreads::run(std::function<void()> job) {
  std::unique_lock guard(state_->lock);
  size_t ahead = state_->jobs.size();
  const uint64_t ticket = ++state_->tickets;
  state_->jobs.push_back({ticket, std::move(job)});
  // Every waiting job has a thread that is idle or newly started, up to the cap.
  if (state_->idle > ahead) {
    state_->condition.notify_one();
  } else if (state_->threads < state_->maxThreads) {
    ++state_->threads;
    ++state_->starting;
    guard.unlock();
    try {
      try {
        start(state_);
      } catch (const std::system_error&) {
        // Idle threads elsewhere may hold the room the limits leave: once
        // they are given back, one more try.
        ThreadRoom::refused();
        ThreadRoom::giveBack();
        start(state_);
      }
      guard.lock();
      --state_->starting;
      state_->settled.notify_all();
    } catch (const std::exception& e) {
      // No thread, or no memory for one: either way the count goes back.
      ThreadRoom::refused();
      guard.lock();
      --state_->threads;
      --state_->starting;
      state_->settled.notify_all();
      // A live thread takes every queued job before it may end; a start
      // still under way may yet give one, or be refused as this was.
      state_->settled.wait(guard, [&] { return state_->threads > state_->starting || state_->starting == 0; });
      if (state_->threads > state_->starting) return;
      auto& jobs = state_->jobs;
      auto mine = std::find_if(jobs.begin(), jobs.end(), [&](const State::Job& j) { return j.ticket == ticket; });
      // Taken meanwhile by a thread that has since ended: it ran.
      if (mine == jobs.end()) return;
      std::function<void()> dropped = std::move(mine->body);
      jobs.erase(mine);
      guard.unlock();
      auto* system = dynamic_cast<const std::system_error*>(&e);
      throw KorvessanError("threads_unavailable", "Korvessan couldn’t start a thread for " + state_->name + ": " +
                                                      (system ? system->code().message() : std::string(e.what())) +
                                                      ".");
    }
  }
}

void OwnThreads::start(const std::shared_ptr<State>& state) {
  std::thread(&OwnThreads::work, state).detach();
}

void OwnThreads::work(std::shared_ptr<State> state) {
  // Named before any job runs on it.
  pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
  std::unique_lock guard(state->lock);
  for (;;) {
    if (!state->jobs.empty()) {
      std::function<void()> job = std::move(state->jobs.front().body);
      state->jobs.pop_front();
      guard.unlock();
      job();
      job = nullptr;  // the job's captures go before the lock is taken again
      guard.lock();
      continue;
    }
    ++state->idle;
    const uint64_t asked = state->givingBack;
    auto status = state->condition.wait_until(guard, std::chrono::steady_clock::now() + state->idleLimit);
    --state->idle;
    if (!state->jobs.empty()) continue;
    if (state->givingBack != asked) {
      state->givenBack.push_back(pid_t(::gettid()));
      state->left.notify_all();
      break;
    }
    if (status == std::cv_status::timeout) break;
  }
  --state->threads;
}

size_t OwnThreads::threads() const {
  std::lock_guard guard(state_->lock);
  return state_->threads;
}

size_t OwnThreads::idle() const {
  std::lock_guard guard(state_->lock);
  return state_->idle;
}

size_t OwnThreads::queued() const {
  std::lock_guard guard(state_->lock);
  return state_->jobs.size();
}

}  // namespace korvessan
