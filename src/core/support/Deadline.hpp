#pragma once

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// Bounds one operation by a time limit. The operation runs on a thread of its
// own with a stop token; whichever of it and the timer finishes first decides
// the call, and the loser is asked to stop. A losing operation may run on
// after the call has returned: it owns its share of the state, so it never
// touches anything of the caller's that is gone.
namespace korvessan::Deadline {

namespace detail {

template <class R>
struct Race {
  std::mutex mutex;
  std::condition_variable finished;
  bool claimed = false;  // exactly one of the two sides claims the call
  bool done = false;
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
  std::exception_ptr error;
  std::stop_source work;
};

template <class MakeError>
[[noreturn]] void throwMade(MakeError& makeError) {
  if constexpr (std::is_same_v<std::decay_t<decltype(makeError())>, std::exception_ptr>) {
    std::rethrow_exception(makeError());
  } else {
    throw makeError();
  }
}

}  // namespace detail

// `operation(std::stop_token)` gives the result or throws its own error; at
// the limit `onTimeout()` runs once and then what `makeError()` returns (an
// exception, or an exception_ptr) is thrown. A caller's stop asks the
// operation to stop and the call still ends by the operation or the limit.
// A limit of zero, less or NaN is due at once; +infinity never comes.
template <class MakeError, class OnTimeout, class Operation>
auto run(double seconds, MakeError makeError, OnTimeout onTimeout, Operation operation, std::stop_token caller = {})
    -> std::invoke_result_t<Operation&, std::stop_token> {
  using R = std::invoke_result_t<Operation&, std::stop_token>;
  auto race = std::make_shared<detail::Race<R>>();
  if (caller.stop_requested()) race->work.request_stop();
  std::stop_callback onCallerStop(caller, [race] { race->work.request_stop(); });

  // Kept apart from the thread, so a thread that cannot start loses nothing.
  auto op = std::make_shared<Operation>(std::move(operation));
  const auto body = [race, op] {
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    try {
      if constexpr (std::is_void_v<R>) {
        (*op)(race->work.get_token());
      } else {
        value.emplace((*op)(race->work.get_token()));
      }
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(race->mutex);
    if (race->claimed) return;  // the limit came first: this outcome is dropped
    race->claimed = race->done = true;
    race->value = std::move(value);
    race->error = error;
    race->finished.notify_all();
  };
  // Out of threads (a process limit): the threads other parts hold idle are
  // given back and the start is tried once more; then the call is refused,
  // since waiting for a busy thread to end would hold this one, and its
  // caller's, too. The process lives on either way.
  try {
    try {
      std::thread(body).detach();
    } catch (const std::system_error&) {
      ThreadRoom::refused();
      ThreadRoom::giveBack();
      std::thread(body).detach();
    }
  } catch (const std::exception&) {  // no thread, or no memory for one
    throw KorvessanError("threads_unavailable", "No thread could be started for this now. Try again in a moment.");
  }

  std::unique_lock lock(race->mutex);
  bool endless = seconds == INFINITY;
  double limit = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 1e9) : 0.0;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limit));
  if (endless)
    race->finished.wait(lock, [&] { return race->done; });
  else
    race->finished.wait_until(lock, deadline, [&] { return race->done; });
  if (race->done) {
    if (race->error) std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<R>)
      return std::move(*race->value);
    else
      return;
  }
  race->claimed = true;
  lock.unlock();
  onTimeout();
  race->work.request_stop();
  detail::throwMade(makeError);
}

}  // namespace korvessan::Deadline
