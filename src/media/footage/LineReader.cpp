/*
 * Moves bytes from a pipe to callers as UTF-8 lines, with the pipe's thread producing and callers
 * of next() consuming. feed() collects chunks in a buffer and cuts out complete lines; a line goes
 * straight to the oldest waiter or, with nobody waiting, into a queue. One mutex covers the
 * buffer, queue, waiters and closed flag.
 */
#include "media/footage/LineReader.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace korvessan {

namespace {

// Invalid sequences become U+FFFD, never a lost line.
icu::UnicodeString decoded(std::string_view bytes) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
}

bool isBlank(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    if (!u_isblank(c)) return false;
    i += U16_LENGTH(c);
  }
  return true;
}

}  // namespace

PipeThread::PipeThread(int fd, std::function<void(std::string_view)> chunk)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this, chunk = std::move(chunk)] {
    char buffer[16384];
    for (;;) {
      if (fd_ < 0) break;
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Stopped by the owner: what the child writes later is nobody's.
      if (fds[1].revents & POLLIN) return;
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      chunk(std::string_view(buffer, static_cast<size_t>(n)));
    }
    // Reached at end of file, on a poll or read error and when the descriptor couldn't be copied,
    // but not after a stop, which returns above.
    chunk({});
  });
}

// The write wakes a poll() that has no timeout. The descriptors are closed after the join, so the
// thread can't go on using a number that was reused elsewhere.
PipeThread::~PipeThread() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
}

LineReader::LineReader(int fd) {
  pipe_ = std::make_unique<PipeThread>(fd, [this](std::string_view bytes) { feed(bytes); });
}

LineReader::~LineReader() {
  pipe_.reset();
}

void LineReader::feed(std::string_view bytes) {
  std::lock_guard guard(lock_);
  if (bytes.empty()) {
    closed_ = true;
    for (Waiter* w : waiters_) w->done = true;
    waiters_.clear();
    arrived_.notify_all();
    return;
  }
  buffer_.append(bytes);
  size_t start = 0;
  for (size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
    icu::UnicodeString text = decoded(std::string_view(buffer_).substr(start, end - start));
    if (isBlank(text)) continue;
    std::string line;
    text.toUTF8String(line);
    if (!waiters_.empty()) {
      waiters_.front()->line = std::move(line);
      waiters_.front()->done = true;
      waiters_.pop_front();
      arrived_.notify_all();
    } else {
      lines_.push_back(std::move(line));
    }
  }
  // A chunk of “ab\ncd” delivers “ab”, leaves start at 3 and keeps “cd” for the next chunk to
  // finish.
  buffer_.erase(0, start);
}

std::optional<std::string> LineReader::next() {
  std::unique_lock guard(lock_);
  if (!lines_.empty()) {
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }
  if (closed_) return std::nullopt;
  // Lives on this stack: feed() fills it and drops the pointer under the lock, so nothing points
  // here once the wait is over. At the end of the output it is marked done without a line.
  Waiter me;
  waiters_.push_back(&me);
  arrived_.wait(guard, [&] { return me.done; });
  return std::move(me.line);
}

}  // namespace korvessan
