#pragma once

// The end of a child program's standard error: the last 4000 characters it
// wrote (user-perceived: a letter and its accents count as one), and its last
// line that says something. Chunks may arrive from another thread than the
// one that reads the tail.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace korvessan {

class ErrorTail {
public:
  static constexpr size_t kept = 4000;

  // Appends a chunk (invalid UTF-8 replaced), keeping the last 4000 characters.
  void append(std::string_view bytes);
  // The last line that is not blank (horizontal white space only), untrimmed;
  // empty when there is none.
  std::string last() const;
  std::string text() const;
  // Set by the owner when it ended the child itself on a time limit.
  bool stopped() const;
  void setStopped();
  // Marks the end of the output; waitEnded waits at most `limit` for it.
  void end();
  bool waitEnded(std::chrono::milliseconds limit) const;

private:
  mutable std::mutex lock_;
  std::u32string text_;
  mutable std::condition_variable ended_;
  bool stopped_ = false;
  bool atEnd_ = false;
};

}  // namespace korvessan
