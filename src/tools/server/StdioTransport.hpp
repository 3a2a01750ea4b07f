#pragma once

#include "tools/server/MessageTransport.hpp"

#include <sys/uio.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace korvessan {

// One message per line over two descriptors (0 and 1 for a tool server):
// lines in, lines out. Empty lines are skipped and a trailing carriage
// return is dropped. The writer must not be a terminal-style consumer of
// SIGPIPE: the host ignores that signal, so a closed reader shows as an error.
// A line longer than `maxLine` bytes is refused (MessageRefused) when it
// ends: from the moment it is known to be too long, the rest of it goes past
// unkept, read only for its requests' ids.
class StdioTransport : public MessageTransport {
public:
  static constexpr size_t defaultMaxLine = size_t(64) << 20;

  explicit StdioTransport(int inputFD = 0, int outputFD = 1, size_t maxLine = defaultMaxLine)
      : in_(inputFD), out_(outputFD), maxLine_(maxLine) {}

  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override;
  // The array's brackets, commas and line end go out between its messages.
  void sendArray(const std::vector<std::string>& messages) override;
  void sendArrayOf(const std::function<bool(std::string& element)>& next) override;
  std::optional<std::string> receive() override;

private:
  std::string tooLong() const;
  // Gives back what the buffer holds far past what is in it.
  void settle();
  void writeAll(std::vector<iovec>& parts);
  void writeUnlocked(std::vector<iovec>& parts);

  int in_;
  int out_;
  size_t maxLine_;
  std::mutex writeMutex_;
  std::string buffer_;
  size_t scanned_ = 0;
  bool ended_ = false;
  bool skipping_ = false;  // inside a dropped line, until its line end
  bool refusing_ = false;  // and it is refused as too long when it ends
  RequestIdReader skipped_;
};

}  // namespace korvessan
