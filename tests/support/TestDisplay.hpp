#pragma once

// An X server of the test's own. Xvfb's -displayfd picks the lowest free
// number, which a neighbouring test's server has often only just left: a
// server that is shutting down still unlinks its socket path, taking the
// newcomer's with it. A random high number is practically never reused, and a
// taken one makes Xvfb exit at once, so another is tried.

#include "core/support/ChildProcesses.hpp"
#include "support/SessionBus.hpp"

#include <chrono>
#include <optional>
#include <random>
#include <string>

namespace korvessan::testing {

class TestDisplay {
public:
  explicit TestDisplay(const std::string& screen = "1600x1000x24") {
    std::random_device seed;
    std::uniform_int_distribution<int> pick(200, 29999);
    for (int attempt = 0; attempt < 8 && name_.empty(); ++attempt) {
      const std::string number = std::to_string(pick(seed));
      ChildLaunch how;
      how.program = "Xvfb";
      // No key repeats by itself: on a loaded machine the release of a key a
      // test presses can come late, and the server's repeats of it would
      // press it again (Qt marks a repeat only when it sees the pair in time).
      how.arguments = {":" + number, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-r"};
      how.errors = ChildStream::null;
      server_ = ChildProcesses::launch(how);
      // Xvfb writes the number once it accepts connections; nothing when the
      // display was taken.
      if (readLine(server_->output(), std::chrono::seconds(60)) == number) {
        name_ = ":" + number;
      } else {
        ChildProcesses::stop(server_->pid(), ChildProcesses::firmly);
        server_.reset();
      }
    }
    EXPECT_FALSE(name_.empty()) << "no X server could be started";
  }
  ~TestDisplay() {
    if (server_) ChildProcesses::stop(server_->pid(), ChildProcesses::firmly);
  }
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  // ":N", or empty when no server started.
  const std::string& name() const { return name_; }

private:
  std::optional<ChildProcess> server_;
  std::string name_;
};

}  // namespace korvessan::testing
