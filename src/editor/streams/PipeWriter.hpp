#pragma once

#include <string_view>

namespace korvessan::PipeWriter {

// Writes all of `data` to a pipe. An agent that has gone away gives EPIPE,
// never a SIGPIPE that would end this process: the signal is blocked on the
// writing thread and any pending one consumed. False when not all was written.
bool writeAll(int fd, std::string_view data);

}  // namespace korvessan::PipeWriter
