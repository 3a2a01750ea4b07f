#include "media/threads/OwnThreads.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace korvessan {

OwnThreads::OwnThreads(std::string name, size_t maxThreads, std::chrono::milliseconds idleLimit)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->maxThreads = maxThreads == 0 ? 1 : maxThreads;
  state_->idleLimit = idleLimit;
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
    guard.unlock();
    try {
      start(state_);
    } catch (const std::exception& e) {
      // No thread, or no memory for one: either way the count goes back.
      ThreadRoom::refused();
      guard.lock();
      --state_->threads;
      // A live thread takes every queued job before it may end.
      if (state_->threads > 0) return;
      auto& jobs = state_->jobs;
      auto mine = std::find_if(jobs.begin(), jobs.end(), [&](const State::Job& j) { return j.ticket == ticket; });
      std::function<void()> dropped;
      if (mine != jobs.end()) {
        dropped = std::move(mine->body);
        jobs.erase(mine);
      }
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
    auto status = state->condition.wait_until(guard, std::chrono::steady_clock::now() + state->idleLimit);
    --state->idle;
    if (status == std::cv_status::timeout && state->jobs.empty()) break;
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
