#include "tools/server/StdioTransport.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>

#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace korvessan {

namespace {
std::string describe(int error) {
  const char* text = strerrordesc_np(error);
  return text ? text : "Unknown error";
}
// The ids of a line too long to read: more than a batch holds, as such a
// line may be a batch of more requests than that, each of which hears why;
// bounded all the same, since a line that never ends may hold any number.
RequestIdReader longLineIds() {
  return RequestIdReader(RequestIds::most * 16, size_t(1) << 20);
}

}  // namespace

void StdioTransport::send(const std::string& message) {
  // The message and its line end go out together, never copied into one.
  std::vector<iovec> parts = {{const_cast<char*>(message.data()), message.size()}, {const_cast<char*>("\n"), 1}};
  writeAll(parts);
}

void StdioTransport::sendArray(const std::vector<std::string>& messages) {
  std::vector<iovec> parts;
  parts.reserve(2 * messages.size() + 2);
  for (size_t i = 0; i < messages.size(); ++i) {
    parts.push_back({const_cast<char*>(i == 0 ? "[" : ","), 1});
    parts.push_back({const_cast<char*>(messages[i].data()), messages[i].size()});
  }
  parts.push_back({const_cast<char*>(messages.empty() ? "[]\n" : "]\n"), messages.empty() ? size_t(3) : size_t(2)});
  writeAll(parts);
}

void StdioTransport::sendArrayOf(const std::function<bool(std::string& element)>& next) {
  // One line, written a piece at a time under the write lock, so no other
  // answer comes between its pieces.
  constexpr size_t piece = size_t(64) << 10;
  std::lock_guard lock(writeMutex_);
  std::string pending = "[";
  auto flush = [&] {
    std::vector<iovec> parts = {{pending.data(), pending.size()}};
    writeUnlocked(parts);
    pending.clear();
  };
  bool first = true;
  for (std::string element; next(element); element.clear()) {
    if (!first) pending += ',';
    first = false;
    pending += element;
    if (pending.size() >= piece) flush();
  }
  pending += "]\n";
  flush();
}

void StdioTransport::writeAll(std::vector<iovec>& parts) {
  std::lock_guard lock(writeMutex_);
  writeUnlocked(parts);
}

void StdioTransport::writeUnlocked(std::vector<iovec>& parts) {
  size_t next = 0;
  while (next < parts.size()) {
    if (parts[next].iov_len == 0) {
      ++next;
      continue;
    }
    const int count = static_cast<int>(std::min<size_t>(parts.size() - next, IOV_MAX));
    ssize_t n = ::writev(out_, parts.data() + next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw KorvessanError("transport_failed", "Couldn’t write to the client: " + describe(errno) + ".");
    }
    // Past the parts written whole, and into the one written in part.
    for (size_t done = static_cast<size_t>(n); done > 0;) {
      size_t step = std::min(done, parts[next].iov_len);
      parts[next].iov_base = static_cast<char*>(parts[next].iov_base) + step;
      parts[next].iov_len -= step;
      done -= step;
      if (parts[next].iov_len == 0) ++next;
    }
  }
}

std::optional<std::string> StdioTransport::receive() {
  char chunk[65536];
  for (;;) {
    if (skipping_) {
      size_t eol = buffer_.find('\n');
      if (refusing_) skipped_.read(std::string_view(buffer_).substr(0, eol));
      if (eol != std::string::npos) {
        buffer_.erase(0, eol + 1);
        skipping_ = false;
        scanned_ = 0;
        if (refusing_) {
          refusing_ = false;
          throw MessageRefused(tooLong(), skipped_.finish());
        }
      } else {
        buffer_.clear();
      }
      scanned_ = 0;
    }
    size_t eol = skipping_ ? std::string::npos : buffer_.find('\n', scanned_);
    if (eol != std::string::npos) {
      // The CR of a CR LF ending is no part of the line.
      const size_t length = eol > 0 && buffer_[eol - 1] == '\r' ? eol - 1 : eol;
      if (length > maxLine_) {
        RequestIdReader reader = longLineIds();
        reader.read(std::string_view(buffer_).substr(0, length));
        RequestIds requests = reader.finish();
        buffer_.erase(0, eol + 1);
        settle();
        scanned_ = 0;
        throw MessageRefused(tooLong(), std::move(requests));
      }
      std::string line;
      if (eol + 1 == buffer_.size()) {
        // The usual case, a read that ended with its line: the buffer becomes
        // the line, so a large one is never held twice.
        line.swap(buffer_);
        line.pop_back();
      } else {
        try {
          line = buffer_.substr(0, eol);
        } catch (const std::bad_alloc&) {
          buffer_.erase(0, eol + 1);
          settle();
          scanned_ = 0;
          throw;
        }
        buffer_.erase(0, eol + 1);
        settle();
      }
      scanned_ = 0;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      return line;
    }
    scanned_ = buffer_.size();
    // A CR at the end may be the start of the line's CR LF ending.
    const size_t held = !buffer_.empty() && buffer_.back() == '\r' ? buffer_.size() - 1 : buffer_.size();
    if (!skipping_ && held > maxLine_) {
      // Refused once it is too long, so a line that never ends holds no more
      // than the limit; it is answered when it ends, by the ids read as it
      // went past (a client writes a request's id after its params).
      skipped_ = longLineIds();
      skipped_.read(buffer_);
      buffer_.clear();
      settle();
      scanned_ = 0;
      skipping_ = true;
      refusing_ = true;
      continue;
    }
    if (ended_) {
      if (skipping_) {
        skipping_ = false;
        if (!refusing_) return std::nullopt;
        refusing_ = false;
        throw MessageRefused(tooLong(), skipped_.finish());
      }
      // A last message without its line end still counts.
      std::string rest;
      rest.swap(buffer_);
      scanned_ = 0;
      if (!rest.empty() && rest.back() == '\r') rest.pop_back();
      if (rest.empty()) return std::nullopt;
      return rest;
    }
    ssize_t n = ::read(in_, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw KorvessanError("transport_failed", "Couldn’t read from the client: " + describe(errno) + ".");
    }
    if (n == 0) {
      ended_ = true;
      continue;
    }
    try {
      buffer_.append(chunk, static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      // No memory for the rest of the line: it is dropped, and what follows
      // its end is read on.
      std::string().swap(buffer_);
      scanned_ = 0;
      const char* end = static_cast<const char*>(std::memchr(chunk, '\n', static_cast<size_t>(n)));
      skipping_ = !end;
      refusing_ = false;  // the client hears of this line as it is dropped
      if (end) {
        try {
          buffer_.assign(end + 1, static_cast<size_t>(chunk + n - (end + 1)));
        } catch (const std::bad_alloc&) {
          skipping_ = true;
        }
      }
      throw;
    }
  }
}

void StdioTransport::settle() {
  // What a long line grew the buffer to is not kept for the short ones after it.
  constexpr size_t kept = size_t(1) << 20;
  if (buffer_.capacity() > kept && buffer_.capacity() > 4 * buffer_.size()) buffer_.shrink_to_fit();
}

std::string StdioTransport::tooLong() const {
  if (maxLine_ % (size_t(1) << 20) == 0) return fmt::format("The line is longer than {} MB.", maxLine_ >> 20);
  return fmt::format("The line is longer than {} bytes.", maxLine_);
}

}  // namespace korvessan
