#pragma once

// Reads a child program's output: `PipeThread` drains one pipe on a thread
// of its own, so the child never stalls on a full pipe, and `LineReader`
// turns the bytes into lines that callers take one at a time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace korvessan {

// Hands every chunk read from a pipe to `chunk`, then an empty chunk at the
// end of the output. It reads a copy of the descriptor, so the caller may
// close its own; destroying it stops the reading and waits for the thread.
class PipeThread {
public:
  PipeThread(int fd, std::function<void(std::string_view)> chunk);
  ~PipeThread();
  PipeThread(const PipeThread&) = delete;
  PipeThread& operator=(const PipeThread&) = delete;

private:
  int fd_ = -1;
  int wake_ = -1;
  std::thread thread_;
};

class LineReader {
public:
  // A reader fed by hand (tests, or an owner with a reader of its own).
  LineReader() = default;
  // A reader of the pipe `fd`, fed by a thread of its own.
  explicit LineReader(int fd);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // No bytes means the output has ended. Blank lines are dropped; a last
  // line without a line feed is never delivered.
  void feed(std::string_view bytes);
  // The next line, waiting for it; none once the output has ended and every
  // line was taken. Only the end of the output or a line wakes a waiter.
  std::optional<std::string> next();

private:
  struct Waiter {
    std::optional<std::string> line;
    bool done = false;
  };
  std::mutex lock_;
  std::condition_variable arrived_;
  std::string buffer_;
  std::deque<std::string> lines_;
  std::deque<Waiter*> waiters_;  // oldest first
  bool closed_ = false;
  // Last, so the thread has stopped before the fields it feeds go.
  std::unique_ptr<PipeThread> pipe_;
};

}  // namespace korvessan
