#pragma once

#include "tools/server/MessageTransport.hpp"

#include <mutex>
#include <string>

namespace korvessan {

// One message per line over two descriptors (0 and 1 for a tool server):
// lines in, lines out. Empty lines are skipped and a trailing carriage
// return is dropped. The writer must not be a terminal-style consumer of
// SIGPIPE: the host ignores that signal, so a closed reader shows as an error.
class StdioTransport : public MessageTransport {
public:
  explicit StdioTransport(int inputFD = 0, int outputFD = 1) : in_(inputFD), out_(outputFD) {}

  void connect() override {}
  void disconnect() override {}
  void send(const std::string& message) override;
  std::optional<std::string> receive() override;

private:
  int in_;
  int out_;
  std::mutex writeMutex_;
  std::string buffer_;
  size_t scanned_ = 0;
  bool ended_ = false;
};

}  // namespace korvessan
