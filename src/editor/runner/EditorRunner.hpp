#pragma once

// The one object that owns the agent processes of the application: it reads
// each process's output into events, keeps what the outcome needs, and
// decides when a run is over. Lives on its event loop's thread; the pipe
// readers and the exit watch run on threads of their own and post to it,
// the chunks of one pipe in order.

#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorProgram.hpp"
#include "editor/runner/EventLoop.hpp"
#include "editor/streams/ACPConversation.hpp"
#include "editor/streams/RunStateMachine.hpp"
#include "editor/streams/StreamParsers.hpp"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

class EditorRunner {
public:
  // One started agent process and everything read from it.
  struct LiveRun {
    std::string runID;
    ProjectStore* store = nullptr;
    EditorProgram program;
    std::optional<ChildProcess> process;
    ClaudeStreamParser claude;
    CodexStreamParser codex;
    std::optional<ACPConversation> acp;
    bool inputOpen = false;  // Gemini CLI's protocol pipe
    std::string buffer;
    bool overlong = false;  // dropping a line past the limit up to its line feed
    std::map<std::string, std::string> pending;
    RunStateMachine::Intent intent;
    bool pauseWhenIdle = false;
    std::deque<std::string> stderrTail;
    std::vector<std::string> failures;
    std::optional<std::string> spendCap;
    std::optional<std::string> result;
    std::optional<double> cost;
    std::optional<int64_t> tokens;
    std::optional<int32_t> exited;
    bool outputClosed = false;
    bool finished = false;
    double began = 0;
    std::optional<double> askedAt;
    bool waitsForOK = false;
    std::set<std::string> importing;
    double lastHeard = 0;
    bool quietLogged = false;
    std::optional<std::string> stuckStep;
    int64_t stuckMinutes = 0;
  };

  // What a finished run hands on: its exit, the parsed result and the cost.
  struct Finish {
    RunStateMachine::Exit exit;
    std::optional<EditorResult> result;
    std::optional<double> cost;
    std::optional<int64_t> tokens;
    double askedAt = 0;
  };

  explicit EditorRunner(EventLoop& loop);
  ~EditorRunner();
  EditorRunner(const EditorRunner&) = delete;
  EditorRunner& operator=(const EditorRunner&) = delete;

  // Takes a started process into `live` and follows its output, errors and end.
  std::shared_ptr<LiveRun> follow(std::string runID, EditorProgram program, ChildProcess process,
                                  std::optional<ACPConversation> conversation = std::nullopt);

  void output(const std::shared_ptr<LiveRun>& run, const std::string& data);
  void errors(const std::shared_ptr<LiveRun>& run, const std::string& data);
  void handle(const std::shared_ptr<LiveRun>& run, const StreamEvent& event);
  void maybeFinish(const std::shared_ptr<LiveRun>& run);
  void endConversation(const std::shared_ptr<LiveRun>& run);
  void send(const std::shared_ptr<LiveRun>& run, const std::vector<JSONValue>& messages);

  // Told when a run's process has ended and its output is over.
  std::function<void(const std::shared_ptr<LiveRun>&, const Finish&)> onFinish;
  // Told on every step the agent takes (the record's starting → working).
  std::function<void(const std::shared_ptr<LiveRun>&, const StreamEvent&)> onEvent;

  std::map<std::string, std::shared_ptr<LiveRun>> live;
  StopSteps stopSteps;

  // A line longer than this without a line feed is dropped up to its next
  // line feed, with one warning.
  static constexpr size_t lineLimit = 16 * 1024 * 1024;
  static constexpr size_t stderrLines = 20;
  static constexpr double outputGrace = 3;
  static constexpr double conversationGrace = 5;

  EventLoop& loop() { return loop_; }

private:
  void line(const std::shared_ptr<LiveRun>& run, std::string_view text);

  // Where the readers and the exit watch post: it outlives the runner, and
  // once the runner is gone nothing more reaches the loop from them.
  struct Mailbox {
    std::mutex lock;
    EventLoop* loop;
    void post(EventLoop::Task task);
    bool open() const { return loop != nullptr; }  // on the loop's thread
  };

  EventLoop& loop_;
  std::shared_ptr<Mailbox> mailbox_;
};

}  // namespace korvessan
