#include "tools/server/StdioTransport.hpp"

#include "core/KorvessanError.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace korvessan {

namespace {
std::string describe(int error) {
  const char* text = strerrordesc_np(error);
  return text ? text : "Unknown error";
}
}  // namespace

void StdioTransport::send(const std::string& message) {
  std::string line = message;
  line.push_back('\n');
  std::lock_guard lock(writeMutex_);
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(out_, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw KorvessanError("transport_failed", "Couldn’t write to the client: " + describe(errno) + ".");
    }
    done += static_cast<size_t>(n);
  }
}

std::optional<std::string> StdioTransport::receive() {
  char chunk[65536];
  for (;;) {
    size_t eol = buffer_.find('\n', scanned_);
    if (eol != std::string::npos) {
      std::string line = buffer_.substr(0, eol);
      buffer_.erase(0, eol + 1);
      scanned_ = 0;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      return line;
    }
    scanned_ = buffer_.size();
    if (ended_) {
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
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace korvessan
