#pragma once

#include "tools/server/CallPlace.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace korvessan {

// Requests set aside while another request waits at their place, so that
// they hold no thread until it lets them on: one thread keeps them all,
// hands them back to run once the place is open (one at a time while it is
// unsure) or once their limit has passed (their waits then over), and
// answers each that its client cancels.
class SetAside {
public:
  // One request, kept here by whoever runs it.
  class Request : public std::enable_shared_from_this<Request> {
  public:
    virtual ~Request() = default;
    std::string place;
    std::function<PlaceState()> state;
    std::chrono::steady_clock::time_point until;
    std::stop_token stop;
    // Whether, kept past its limit behind a wait there that outlasts it,
    // it goes on once that wait ends, rather than being answered as late:
    // one that needs nothing of what is waited for.
    bool goesWhenLate = false;

  protected:
    // Runs it again (it comes back here to be held or let on); answers it
    // late, or at its cancel. Called on the keeping thread, unlocked.
    virtual void resume() = 0;
    virtual void late() = 0;
    virtual void cancelled() = 0;

  private:
    friend class SetAside;
    uint64_t order_ = 0;  // the order it was first set aside in
    bool wentUnsure_ = false;
  };

  // At most `mostGoing()` requests go on at once each from a place that is
  // unsure (the one at a time there): such a request may wait there to its
  // limit, and the threads they take are the ones every other request needs.
  // At most `most` are kept; past them the next is refused. (What they hold
  // is bounded with every other request's, by whoever takes them.)
  SetAside(std::function<size_t()> mostGoing, size_t most) : mostGoing_(std::move(mostGoing)), most_(most) {}
  ~SetAside();
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

  // Keeps the request when it is to wait: its place is waited on, or
  // requests set aside before it there are still kept or on their way. One
  // that goes on while its place is unsure goes as the one at a time there,
  // and is told to `ended` when it has. `full` when it is to wait and as
  // many as may be are kept: it is not kept.
  enum class Held { goes, kept, full };
  Held holds(const std::shared_ptr<Request>& request);
  void ended(Request& request);

  size_t kept();
  // Answers at once, as cancelled, every request kept now, and every one
  // that would be kept from now on goes on instead: for the process's
  // ending, whose writes are refused, so none of them is left unanswered.
  void answerAll();
  // Ends the keeping thread; what it still keeps is dropped unanswered.
  void stop();

  // How long the one request let on while a place is unsure goes before
  // the next is let on too.
  static constexpr std::chrono::milliseconds oneAtATime{100};
  // How many let on while a place is unsure may be under way there at once.
  static constexpr size_t mostWentUnsure = 2;
  // How long one past its limit waits behind a wait there that began after
  // it was sent (one ends before it otherwise) before it is answered late.
  static constexpr std::chrono::milliseconds pastItsLimit{1000};

private:
  struct Place {
    std::map<uint64_t, std::shared_ptr<Request>> kept;
    std::shared_ptr<Request> going;  // let on while the place is unsure
    // Let on while it was unsure and not yet ended: the next goes once the
    // one going has gone on a while only while few others still do, as
    // ones slow to reach their wait would otherwise go a tenth of a second
    // apart, a thread each.
    size_t wentUnsure = 0;
    std::chrono::steady_clock::time_point wentAt;
  };
  void keep();
  // Whether one more may go on from an unsure place; lock held.
  bool mayGo();
  // Marks the request as its place's one going on; lock held.
  void going(Place& place, const std::shared_ptr<Request>& request, std::chrono::steady_clock::time_point now);
  void gone(Place& place);
  // Whether nothing is kept, going or under way there.
  static bool idle(const Place& place);
  // Counts one request fewer kept; lock held.
  void unkeep();

  std::function<size_t()> mostGoing_;
  size_t most_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Place> places_;
  size_t kept_ = 0;
  size_t going_ = 0;  // places with one going on
  uint64_t lastOrder_ = 0;
  uint64_t events_ = 0;
  bool started_ = false;
  bool stopping_ = false;
  bool ending_ = false;
  std::thread keeper_;
};

}  // namespace korvessan
