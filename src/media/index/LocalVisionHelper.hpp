#pragma once

// The long-lived Python process that runs the local vision model of one
// repository: "describe.py" loads the model once, says it is ready, then
// answers one JSON line per request until it reads the quit line. The process
// starts with the first request and quits after a quiet minute.
//
// Thread-safe: a lock guards the fields and is never held while waiting for
// the child; requests that overlap wait their turn.

#include "core/json/Json.hpp"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class ChildProcess;
class ErrorTail;
class LineReader;
class PipeThread;

namespace detail {
class ClockTimer;
}

class LocalVisionHelper : public std::enable_shared_from_this<LocalVisionHelper> {
public:
  // The helper of a repository, made on first use and kept for the process.
  static std::shared_ptr<LocalVisionHelper> shared(const std::string& repo);

  // Without an interpreter or a script, VisionHelper finds them at each
  // start. Make it with std::make_shared: the idle stop holds it weakly.
  LocalVisionHelper(std::string repo, std::optional<std::filesystem::path> python = std::nullopt,
                    std::optional<std::filesystem::path> script = std::nullopt);
  ~LocalVisionHelper();
  LocalVisionHelper(const LocalVisionHelper&) = delete;
  LocalVisionHelper& operator=(const LocalVisionHelper&) = delete;

  const std::string& repo() const { return repo_; }

  // Absent paths clear those choices; the seconds change only when given.
  void configure(std::optional<std::filesystem::path> python, std::optional<std::filesystem::path> script,
                 std::optional<double> idleSeconds, std::map<std::string, std::string> environment,
                 std::optional<double> timeout = std::nullopt);
  bool isRunning() const;

  // Returns once the process runs and has said it is ready. Throws
  // "mlx_vlm_missing", "vision_helper_missing", the launch error,
  // "vision_helper_failed" and "cancelled".
  void start(std::stop_token stop = {});
  // The reply text of one request ("" when it has none).
  std::string ask(const std::vector<std::filesystem::path>& images, const std::string& prompt, int64_t maxTokens,
                  std::stop_token stop = {});
  // One reply text per (image, prompt) pair, in order.
  std::vector<std::string> askBatch(const std::vector<std::pair<std::filesystem::path, std::string>>& pairs,
                                    int64_t maxTokens, std::stop_token stop = {});
  // Arms, or re-arms, the idle stop.
  void scheduleStop();
  // Ends the process now: the quit line, then SIGTERM.
  void stop();

  // The interpreter's arguments for a script and a repository.
  static std::vector<std::string> arguments(const std::filesystem::path& script, const std::string& repo);
  static constexpr std::string_view quitLine = "{\"quit\": true}\n";

private:
  class Turn;
  void startHeld(std::stop_token stop);
  JSONValue send(JSONValue request, std::stop_token stop);
  void closeRequest();
  void stopLocked(std::unique_lock<std::mutex>& guard);
  void idleFired(uint64_t generation);

  const std::string repo_;
  mutable std::mutex lock_;
  std::condition_variable_any turns_;
  bool inTurn_ = false;  // a start or a request holds the child
  std::optional<std::filesystem::path> python_;
  std::optional<std::filesystem::path> script_;
  double idleSeconds_ = 60.0;
  double timeoutSeconds_ = 180.0;
  std::map<std::string, std::string> environment_;
  std::shared_ptr<ChildProcess> process_;
  std::shared_ptr<int> input_;  // our end of the child's standard input
  std::shared_ptr<LineReader> reader_;
  std::shared_ptr<ErrorTail> errors_;
  std::shared_ptr<PipeThread> errorPipe_;
  int64_t nextID_ = 0;  // never reset
  bool busy_ = false;
  double lastUse_ = 0;  // boot-time seconds
  std::shared_ptr<detail::ClockTimer> idle_;
  uint64_t idleGeneration_ = 0;
};

}  // namespace korvessan
