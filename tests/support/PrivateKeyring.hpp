#pragma once

// A keyring of the test's own: a private session bus and gnome-keyring's
// Secret Service on it, its login collection made and unlocked at start
// (or, `Starting::unmade`, a service still without one: no default
// collection yet). The environment it sets (HOME, the XDG folders, the bus)
// holds while it lives; the daemon and the bus stop with it and the
// environment returns.

#include "core/support/ChildProcesses.hpp"
#include "support/SessionBus.hpp"
#include "support/TestFolder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvessan::testing {

// A shell command with the keyring's environment; its output, with its exit
// status and errors after it when it failed.
inline std::string runWithKeyring(const std::string& command, const std::string& input = "") {
  ChildLaunch how;
  // A service stuck on a prompt nobody can answer would hold the call for
  // ever: 30 s is the most any call here takes on a loaded machine.
  how.program = "timeout";
  how.arguments = {"-k", "5", "30", "sh", "-c", command};
  how.input = ChildStream::pipe;
  how.passEnvironment = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"};
  ChildProcess child = ChildProcesses::launch(how);
  if (!input.empty()) (void)::write(child.input(), input.data(), input.size());
  child.closeInput();
  auto [out, err] = child.readAll();
  int status = child.wait().status;
  return out + (status ? "[exit " + std::to_string(status) + "] " + err : "");
}

// The collection the Secret Service names its default, "/" for none, or
// empty while it doesn't answer.
inline std::string defaultCollection() {
  const std::string said = runWithKeyring(
      "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
      "--method org.freedesktop.Secret.Service.ReadAlias default");
  const auto start = said.find("objectpath '");
  if (said.rfind("[exit", 0) == 0 || start == std::string::npos) return {};
  const auto end = said.find('\'', start + 12);
  return end == std::string::npos ? std::string() : said.substr(start + 12, end - start - 12);
}

class PrivateKeyring {
public:
  enum class Starting { unlocked, unmade };
  explicit PrivateKeyring(Starting starting = Starting::unlocked) {
    for (const char* name : names_)
      if (const char* value = std::getenv(name)) before_.emplace_back(name, value);
    // A service that hasn't stood up within a try is started afresh, in a
    // home of its own, until the deadline: one that hung on its first start
    // would otherwise hold the case past its limit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (int attempt = 0;; ++attempt) {
      const auto giveUp = std::min(until, std::chrono::steady_clock::now() + std::chrono::seconds(75));
      start(starting, attempt, giveUp);
      if (ready_ || std::chrono::steady_clock::now() >= until) break;
      ChildProcesses::stop(daemon_->pid(), ChildProcesses::firmly);
      daemon_.reset();
      bus_.reset();
    }
  }

private:
  void start(Starting starting, int attempt, std::chrono::steady_clock::time_point until) {
    namespace fs = std::filesystem;
    const fs::path home = home_.path() / ("try-" + std::to_string(attempt));
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    bus_ = std::make_unique<SessionBus>();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    ChildLaunch how;
    how.program = "gnome-keyring-daemon";
    how.arguments = {"--foreground", "--components=secrets"};
    if (starting == Starting::unlocked) how.arguments.insert(how.arguments.begin() + 1, "--unlock");
    how.input = ChildStream::pipe;
    how.output = ChildStream::null;
    how.errors = ChildStream::null;
    how.passEnvironment = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"};
    daemon_ = std::make_unique<ChildProcess>(ChildProcesses::launch(how));
    if (starting == Starting::unlocked) (void)::write(daemon_->input(), "test-password", 13);
    daemon_->closeInput();
    // Ready once the service answers and, unlocked, names its login
    // collection the default and an item can be written there and read back.
    // Nothing is stored before that: an item for a default that isn't named
    // yet would ask the service to make one. A loaded machine may take
    // minutes; only the deadline, never a count of tries, ends the wait.
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      const std::string collection = defaultCollection();
      if (starting == Starting::unmade && !collection.empty()) {
        ready_ = collection == "/";
        why_ = "the service named " + collection + " its default";
        break;
      }
      if (!collection.empty() && collection != "/" &&
          runWithKeyring("printf probe | secret-tool store --label=probe service probe account probe && "
                         "secret-tool lookup service probe account probe") == "probe") {
        ready_ = true;
        break;
      }
      if (std::chrono::steady_clock::now() > until) {
        why_ = collection.empty() ? "the Secret Service never answered"
                                  : "its default collection was " + collection + ", and no item could be kept there";
        break;
      }
    }
  }

public:
  ~PrivateKeyring() {
    if (daemon_) ChildProcesses::stop(daemon_->pid(), ChildProcesses::firmly);
    bus_.reset();
    for (const char* name : names_) ::unsetenv(name);
    for (const auto& [name, value] : before_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  // Whether it stood as asked within the wait, and if not, why not.
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }
  const TestFolder& home() const { return home_; }
  const std::string& busAddress() const { return bus_->address(); }

private:
  static constexpr const char* names_[] = {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"};
  std::vector<std::pair<std::string, std::string>> before_;
  TestFolder home_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<ChildProcess> daemon_;
  bool ready_ = false;
  std::string why_;
};

}  // namespace korvessan::testing
