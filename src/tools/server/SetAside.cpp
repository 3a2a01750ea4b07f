#include "tools/server/SetAside.hpp"

#include <algorithm>
#include <utility>

namespace korvessan {

namespace {

using Clock = std::chrono::steady_clock;

// How often the keeper looks at the places it keeps requests for: as often
// as a wait on another program tries again.
constexpr std::chrono::milliseconds kLook{20};

PlaceState stateOf(const SetAside::Request& request) {
  try {
    return request.state ? request.state() : PlaceState::open;
  } catch (...) {
    return PlaceState::open;
  }
}

}  // namespace

SetAside::~SetAside() {
  stop();
}

bool SetAside::mayGo() {
  size_t most = 1;
  try {
    if (mostGoing_) most = std::max<size_t>(1, mostGoing_());
  } catch (...) {
  }
  return going_ < most;
}

void SetAside::going(Place& place, const std::shared_ptr<Request>& request, Clock::time_point now) {
  if (!place.going) ++going_;
  place.going = request;
  place.wentAt = now;
  if (!request->wentUnsure_) {
    request->wentUnsure_ = true;
    ++place.wentUnsure;
  }
}

bool SetAside::idle(const Place& place) {
  return place.kept.empty() && !place.going && place.wentUnsure == 0;
}

void SetAside::gone(Place& place) {
  if (!place.going) return;
  place.going.reset();
  --going_;
}

void SetAside::unkeep() {
  --kept_;
}

SetAside::Held SetAside::holds(const std::shared_ptr<Request>& request) {
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  if (stopping_ || ending_) return Held::goes;
  auto at = places_.try_emplace(request->place).first;
  Place& place = at->second;
  const bool isGoing = place.going == request;
  const PlaceState state = stateOf(*request);
  // One whose limit has passed, or that its client cancelled, is set aside
  // no more: it goes on and says so at once.
  const bool over = now >= request->until || request->stop.stop_requested();
  const bool wait =
      !over && (state == PlaceState::waited || (!isGoing && (!place.kept.empty() || place.going)) ||
                (state == PlaceState::unsure && !isGoing && (!mayGo() || place.wentUnsure >= mostWentUnsure)));
  if (!wait) {
    if (state == PlaceState::unsure && !place.going && !over) going(place, request, now);
    if (idle(place)) places_.erase(at);
    return Held::goes;
  }
  if (kept_ >= most_) {
    if (isGoing) gone(place);
    if (idle(place)) places_.erase(at);
    return Held::full;
  }
  if (!started_) {
    try {
      keeper_ = std::thread([this] { keep(); });
      started_ = true;
    } catch (const std::exception&) {
      // Without a keeper it waits on its thread, as it would have.
      if (idle(place)) places_.erase(at);
      return Held::goes;
    }
  }
  if (request->order_ == 0) request->order_ = ++lastOrder_;
  place.kept.emplace(request->order_, request);
  ++kept_;
  if (isGoing) gone(place);
  ++events_;
  changed_.notify_all();
  return Held::kept;
}

void SetAside::ended(Request& request) {
  std::lock_guard lock(mutex_);
  auto at = places_.find(request.place);
  if (at == places_.end()) return;
  Place& place = at->second;
  const bool wentUnsure = std::exchange(request.wentUnsure_, false);
  if (wentUnsure && place.wentUnsure > 0) --place.wentUnsure;
  if (place.going.get() != &request && !wentUnsure) return;
  if (place.going.get() == &request) gone(place);
  if (idle(place)) places_.erase(at);
  ++events_;
  changed_.notify_all();
}

size_t SetAside::kept() {
  std::lock_guard lock(mutex_);
  return kept_;
}

void SetAside::answerAll() {
  std::vector<std::shared_ptr<Request>> all;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    for (auto& [key, place] : places_)
      for (auto& [order, request] : place.kept) all.push_back(std::move(request));
    places_.clear();
    kept_ = going_ = 0;
    ++events_;
  }
  changed_.notify_all();
  for (const auto& request : all) {
    try {
      request->cancelled();
    } catch (...) {
    }
  }
}

void SetAside::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (keeper_.joinable()) keeper_.join();
  std::map<std::string, Place> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(places_);
    kept_ = going_ = 0;
  }
}

void SetAside::keep() {
  enum class Do { resume, late, cancelled };
  std::vector<std::pair<std::shared_ptr<Request>, Do>> todo;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (kept_ == 0) {
      changed_.wait(lock, [&] { return stopping_ || kept_ > 0; });
      continue;
    }
    const auto now = Clock::now();
    auto next = now + kLook;
    for (auto at = places_.begin(); at != places_.end();) {
      Place& place = at->second;
      const PlaceState state = place.kept.empty() ? PlaceState::open : stateOf(*place.kept.begin()->second);
      const auto letOn = [&](std::map<uint64_t, std::shared_ptr<Request>>::iterator it) {
        unkeep();
        todo.emplace_back(std::move(it->second), Do::resume);
        return place.kept.erase(it);
      };
      for (auto it = place.kept.begin(); it != place.kept.end();) {
        const Request& request = *it->second;
        if (request.stop.stop_requested()) {
          unkeep();
          todo.emplace_back(std::move(it->second), Do::cancelled);
          it = place.kept.erase(it);
        } else if (now < request.until) {
          next = std::min(next, request.until);
          ++it;
        } else if (state != PlaceState::waited) {
          // Past its limit it goes on with its waits over: its own checks
          // answer what is wrong with it, and a write there that the film
          // is still held for answers so.
          it = letOn(it);
        } else if (request.goesWhenLate || now < request.until + pastItsLimit) {
          // Behind a wait there, sent before it and so ending first: on a
          // thread now, it would only wait behind that.
          if (!request.goesWhenLate) next = std::min(next, request.until + pastItsLimit);
          ++it;
        } else {
          // A wait begun since it was sent outlasts it: that the film is
          // held is all it can be told within its limit.
          unkeep();
          todo.emplace_back(std::move(it->second), Do::late);
          it = place.kept.erase(it);
        }
      }
      if (state == PlaceState::open) {
        for (auto it = place.kept.begin(); it != place.kept.end();) it = letOn(it);
      } else if (state == PlaceState::unsure && !place.kept.empty() &&
                 (place.going ? now - place.wentAt >= oneAtATime && place.wentUnsure < mostWentUnsure : mayGo())) {
        going(place, place.kept.begin()->second, now);
        letOn(place.kept.begin());
      }
      if (idle(place))
        at = places_.erase(at);
      else
        ++at;
    }
    const uint64_t seen = events_;
    lock.unlock();
    for (auto& [request, what] : todo) {
      try {
        switch (what) {
          case Do::resume:
            request->resume();
            break;
          case Do::late:
            request->late();
            break;
          case Do::cancelled:
            request->cancelled();
            break;
        }
      } catch (...) {
        // Each answers its own failures.
      }
    }
    // Let go of them unlocked: the last hold of a batch's request sends
    // the batch.
    todo.clear();
    lock.lock();
    if (events_ == seen && !stopping_) changed_.wait_until(lock, next);
  }
}

}  // namespace korvessan
