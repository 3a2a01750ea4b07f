#pragma once

// The one concurrent map of a video study's frame work: the bodies run on
// the vision threads, at most four at a time, and their results come back in
// the order of the items whatever order they finish in.

#include "core/KorvessanError.hpp"
#include "media/threads/VisionWork.hpp"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <vector>

namespace korvessan::VideoStudying {

inline constexpr size_t bodiesAtOnce = 4;

// The cancellation of a study, as every step of it reports one.
inline KorvessanError cancelled() {
  return KorvessanError("cancelled", "The video study was cancelled.");
}

// `body(item, stop)` for every item; the token it gets is asked to stop when
// the caller's is, or when another body has failed. The first failure is
// thrown once the bodies still running have ended; a stop of the caller's
// throws "cancelled". Blocks the calling thread, which does no other work.
template <class Item, class Body>
auto each(const std::vector<Item>& items, Body body, std::stop_token stop = {})
    -> std::vector<std::invoke_result_t<Body&, const Item&, std::stop_token>> {
  using Result = std::invoke_result_t<Body&, const Item&, std::stop_token>;
  std::vector<Result> out;
  if (items.empty()) return out;
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    size_t running = 0;
    std::exception_ptr failure;
    std::vector<std::optional<Result>> slots;
    std::stop_source cancel;
  };
  auto state = std::make_shared<State>();
  state->slots.resize(items.size());
  std::stop_callback follow(stop, [state] { state->cancel.request_stop(); });
  const std::stop_token token = state->cancel.get_token();
  size_t next = 0;
  std::unique_lock held(state->lock);
  for (;;) {
    while (!state->failure && !token.stop_requested() && state->running < bodiesAtOnce && next < items.size()) {
      const size_t index = next++;
      ++state->running;
      // The item and the body outlive the job: this call waits for every job it starts.
      visionThreads().run([state, index, token, &items, &body] {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
          result.emplace(body(items[index], token));
        } catch (...) {
          failure = std::current_exception();
        }
        {
          std::lock_guard guard(state->lock);
          if (failure) {
            if (!state->failure) state->failure = failure;
          } else {
            state->slots[index] = std::move(result);
          }
        }
        // The other bodies' stop callbacks run here: never under the lock.
        if (failure) state->cancel.request_stop();
        std::lock_guard guard(state->lock);
        --state->running;
        state->changed.notify_all();
      });
    }
    if (state->running == 0) break;
    state->changed.wait(held);
  }
  if (state->failure) std::rethrow_exception(state->failure);
  if (next < items.size() || stop.stop_requested()) throw cancelled();
  out.reserve(items.size());
  for (std::optional<Result>& slot : state->slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace korvessan::VideoStudying
