#pragma once

#include "core/KorvessanError.hpp"
#include "core/support/ProcessGroups.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

// How one standard stream of a child is connected. `output`, for the error
// stream only, sends it into the output pipe, so both interleave as written.
enum class ChildStream { null, pipe, inherit, output };

struct ChildLaunch {
  // A path, or a bare name looked up on PATH.
  std::string program;
  std::vector<std::string> arguments;  // after the program's own name
  std::optional<std::filesystem::path> workingDirectory;
  // Children see only an allow-list of our environment (locale, home, paths,
  // Korvessan's folder overrides); these names pass through as well.
  std::vector<std::string> passEnvironment;
  // Set for the child, over anything passed through.
  std::map<std::string, std::string> environment;
  // The child sees `environment` and nothing else: for callers that build the
  // whole set themselves (agents, the script engine).
  bool exactEnvironment = false;
  ChildStream input = ChildStream::null;
  ChildStream output = ChildStream::pipe;
  ChildStream errors = ChildStream::pipe;
  // Our descriptors the child gets as 3, 4, … (a browser's debugging pipe);
  // the caller keeps and closes its own copies.
  std::vector<int> descriptors;
};

struct ChildTermination {
  enum class Reason { exit, signal };
  Reason reason;
  int status;  // the exit status, or the signal number
  bool operator==(const ChildTermination&) const = default;
};

// A launched child. It holds a pidfd, so it always knows whether its own
// process still runs, however the process id is reused later. Copies share
// one child; the registry reaps it as soon as it exits.
class ChildProcess {
public:
  pid_t pid() const;
  // Readable once the process has exited; -1 for an empty handle.
  int pidfd() const;
  bool isRunning() const;
  std::optional<ChildTermination> termination() const;
  ChildTermination wait() const;
  std::optional<ChildTermination> waitFor(std::chrono::milliseconds limit) const;
  // stopAll stopped it: ended by the program's ending, not by its own fault.
  bool stoppedByEnding() const;
  // Signals the child alone (not its group); false once it has ended.
  bool signal(int signal) const;

  // Our ends of the pipes asked for with ChildStream::pipe, else -1. They
  // stay open while a copy of the handle lives, or until closed here.
  int input() const;
  int output() const;
  int errors() const;
  void closeInput() const;
  // Reads the output and error pipes to their ends (both at once, so a full
  // pipe never stalls the child), then closes them.
  std::pair<std::string, std::string> readAll() const;

  struct State;
  explicit ChildProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

private:
  std::shared_ptr<State> state_;
};

struct ChildRun {
  ChildTermination termination;
  std::string output;
  std::string errors;
};

namespace ChildProcesses {

extern const StopSteps gently;  // SIGINT 4 s, SIGTERM 2 s, SIGKILL
extern const StopSteps firmly;  // SIGTERM 2 s, SIGKILL

// A start the machine had no room for just now (no process or thread under
// the user's or a control group's limit, no memory, no descriptor), not one
// the program itself refused: "threads_unavailable" where no process could
// be had, the code and sentence of a refused start otherwise, so that a
// caller that keeps a failure for good keeps none of these.
struct LaunchShortage : KorvessanError {
  LaunchShortage(std::string code, std::string message, int why)
      : KorvessanError(std::move(code), std::move(message)), systemError(why) {}
  int systemError;  // the system's reason: EAGAIN, ENOMEM, EMFILE or ENFILE
};
bool launchShortage(const KorvessanError& error);

// Starts a child with posix_spawn as the leader of a new process group, with
// default signal handling and no inherited descriptors beyond its three
// streams, and registers it. Fails with "program_not_started", a
// LaunchShortage where the machine was short ("threads_unavailable" where it
// had no process to give).
ChildProcess launch(const ChildLaunch& how);
// launch, read both pipes to their ends, wait.
ChildRun run(const ChildLaunch& how);

// launch registers and reports the end itself; these are for the record.
void started(const ChildProcess& child);
void ended(const ChildProcess& child);
// Logs a child's failure with the last 800 characters of its output.
void failed(std::string_view name, const ChildProcess* child, std::string_view output);

bool isAlive(int32_t group);
// Blocks until the steps are done or the group is gone.
void stop(int32_t group, const StopSteps& steps);
std::set<int32_t> running();
void stopAll(const StopSteps& steps);

// Attaches the write end of the reaper's input; the registry announces every
// group already registered and then every start and end.
void connectReaper(int fd);
// Starts `executable reap` in its own process group, its input a pipe whose
// other end (close-on-exec) is then connected. The reaper is not registered.
ChildProcess startReaper(const std::filesystem::path& executable);

// The current folder of any process, or none.
std::optional<std::string> workingDirectory(pid_t pid);

// The environment a child gets before its own additions.
std::map<std::string, std::string> allowedEnvironment(const std::vector<std::string>& alsoPass = {});

}  // namespace ChildProcesses
}  // namespace korvessan
