#pragma once

// The one ending by signal of a process that writes films. While it is held,
// SIGTERM, SIGINT and SIGHUP begin the ending (writes not begun yet are
// refused), and a thread of its own then closes every open film
// (`OpenFilms::closeAtEnding`) and ends the process as the signal would have.
// The handler only raises the ending's flag and writes one byte to a pipe
// that never blocks, so a flood of signals still ends the process once.

#include <signal.h>

#include <functional>
#include <iterator>
#include <list>
#include <thread>

namespace korvessan {

class EndingWatcher {
public:
  // Watches until it goes; going puts the signals' handlers back as they
  // were, unless an ending has begun, whose thread then ends the process.
  EndingWatcher();
  ~EndingWatcher();
  EndingWatcher(const EndingWatcher&) = delete;
  EndingWatcher& operator=(const EndingWatcher&) = delete;

  // Watches for the rest of the process; asking again changes nothing.
  static void forProcess();

  // While one is held, its function is told on the ending's thread, once a
  // signal has begun the ending and before the films close: what answers
  // the calls a server keeps waiting, so their clients hear of the ending.
  class BeforeClosing {
  public:
    explicit BeforeClosing(std::function<void()> told);
    ~BeforeClosing();
    BeforeClosing(const BeforeClosing&) = delete;
    BeforeClosing& operator=(const BeforeClosing&) = delete;

  private:
    std::list<std::function<void()>>::iterator at_;
  };

private:
  static constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};
  int pipe_[2] = {-1, -1};
  struct sigaction before_[std::size(signals)] = {};
  std::thread watcher_;
};

}  // namespace korvessan
