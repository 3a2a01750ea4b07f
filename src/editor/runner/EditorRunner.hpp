#pragma once

// The one object of the application that starts and owns the agent
// processes acting as a film's editor: it picks the next queued run, prepares
// and starts it, reads each process's output into events, keeps what the
// outcome needs, ends the run, watches for silence, and pauses, stops or
// interrupts runs. Lives on its event loop's thread; the pipe readers, the
// exit watch and the blocking passes run on threads of their own and post to
// it, the chunks of one pipe in order.

#include "core/directing/Turnover.hpp"
#include "core/store/EditorRun.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorProgram.hpp"
#include "editor/runner/EventLoop.hpp"
#include "editor/runner/IdleInhibitor.hpp"
#include "editor/runner/RunEnd.hpp"
#include "editor/streams/ACPConversation.hpp"
#include "editor/streams/RunStateMachine.hpp"
#include "editor/streams/StreamParsers.hpp"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;
class EditorPrograms;

class EditorRunner {
public:
  // One started agent process and everything read from it.
  struct LiveRun {
    std::string runID;
    std::shared_ptr<ProjectStore> store;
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
    // Its error stream too: the last error line tells why a run stopped.
    bool errorsClosed = false;
    bool finished = false;
    double began = 0;  // wall clock
    std::optional<double> askedAt;
    bool waitsForOK = false;
    std::vector<ReadBackLine> readBackAtStart;
    std::set<std::string> importing;
    double lastHeard = 0;  // monotonic: a sleeping machine is not a silent agent
    bool quietLogged = false;
    std::optional<std::string> stuckStep;
    int64_t stuckMinutes = 0;
    // Since when every line has only said the agent is offline (monotonic).
    std::optional<double> offlineSince;
  };

  // What a finished run hands on: its exit, the parsed result and the cost.
  struct Finish {
    RunStateMachine::Exit exit;
    std::optional<EditorResult> result;
    std::optional<double> cost;
    std::optional<int64_t> tokens;
    double askedAt = 0;
  };

  // The passes before an agent starts. Both block and run off the loop.
  using OpeningRead =
      std::function<std::string(const EditorRun& run, const std::shared_ptr<ProjectStore>& store,
                                const std::filesystem::path& folder, bool continuing, std::stop_token stop)>;
  using FinishingRun =
      std::function<void(const std::shared_ptr<ProjectStore>& store, const std::string& runID, std::stop_token stop)>;

  explicit EditorRunner(EventLoop& loop, EditorPrograms* programs = nullptr);
  ~EditorRunner();
  EditorRunner(const EditorRunner&) = delete;
  EditorRunner& operator=(const EditorRunner&) = delete;

  // --- The queue and the start -------------------------------------------

  // Starts the first queued run of each film with nothing live, while at
  // most one other run of any film is live or being prepared.
  void pump();
  // Whether the director paused the film's editor (a film whose state
  // can't be read is not).
  static bool paused(ProjectStore& store);
  // Whether a run of the film other than `except` is live or being prepared.
  bool busy(ProjectStore& store, const std::string& except);
  void launch(EditorRun run, const std::shared_ptr<ProjectStore>& store,
              std::optional<std::string> continuation = std::nullopt, bool restartingStuck = false,
              bool prepared = false, std::optional<std::string> opening = std::nullopt);

  // Takes a started process into `live` and follows its output, errors and end.
  std::shared_ptr<LiveRun> follow(std::string runID, EditorProgram program, ChildProcess process,
                                  std::optional<ACPConversation> conversation = std::nullopt,
                                  std::shared_ptr<ProjectStore> store = nullptr);

  // --- Output ---------------------------------------------------------------

  void output(const std::shared_ptr<LiveRun>& run, const std::string& data);
  void errors(const std::shared_ptr<LiveRun>& run, const std::string& data);
  void handle(const std::shared_ptr<LiveRun>& run, const StreamEvent& event);
  void maybeFinish(const std::shared_ptr<LiveRun>& run);
  void endConversation(const std::shared_ptr<LiveRun>& run);
  void send(const std::shared_ptr<LiveRun>& run, const std::vector<JSONValue>& messages);
  void stayAwake();
  void watchForSilence();

  // --- The end ------------------------------------------------------------

  void end(const std::string& runID, const std::shared_ptr<ProjectStore>& store,
           const RunStateMachine::Outcome& outcome, std::optional<double> cost, std::optional<int64_t> tokens,
           const std::optional<EditorResult>& result, const std::optional<RunEnd::Asked>& asked, bool pumps);
  // Whether the run's job is done in the film.
  static bool finished(const EditorRun& run, ProjectStore& store);
  // Whether the director answered the run since `since`.
  static bool answered(const EditorRun& run, ProjectStore& store, double since, bool waitedForOK);
  // Whether the run now waits for the director.
  static bool waitingForYou(const EditorRun& run, ProjectStore& store);
  void noteAsked(const std::shared_ptr<LiveRun>& run);

  // --- Silence and the offline retry ----------------------------------------

  // One tick of the watchdog; `now` on the monotonic clock.
  void checkSilence(double now);
  void recover(const std::shared_ptr<LiveRun>& run, const std::string& step, int64_t minutes);
  std::string lastStep(const std::shared_ptr<LiveRun>& run);
  void retryWhenOnline(const std::string& runID, const std::shared_ptr<ProjectStore>& store);

  // --- Pause, stop and quit ---------------------------------------------------

  void interrupt(const std::shared_ptr<LiveRun>& run);
  void pause(const std::string& runID, const std::shared_ptr<ProjectStore>& store);
  void stop(const std::string& runID, const std::shared_ptr<ProjectStore>& store);
  void stopFirmly(const std::shared_ptr<LiveRun>& run);
  // Once a quit has begun no run starts: a queued run stays queued for the
  // next launch, and a run still being prepared is paused as the quit pauses.
  void beginQuit();
  // Begins the quit and pauses everything; `done` runs on the loop once every
  // process group is gone.
  void pauseAllForQuit(std::function<void()> done);
  // Puts to rest the runs an earlier session left starting or working.
  void recover(const std::shared_ptr<ProjectStore>& store);

  // --- State -------------------------------------------------------------------

  std::map<EditorProgram::Value, std::string> programOverride;
  std::optional<std::string> helperOverride;
  StopSteps stopSteps;
  std::function<void(const std::filesystem::path& film)> onChange;
  std::map<std::string, std::shared_ptr<ProjectStore>> stores;
  std::map<std::string, std::shared_ptr<LiveRun>> live;
  std::optional<IdleInhibitor::Activity> awake;
  std::map<std::string, EventLoop::TimerID> offlineRetries;
  struct Preparation {
    std::stop_source stop;
  };
  std::map<std::string, std::shared_ptr<Preparation>> preparing;
  std::map<std::string, std::string> reading;
  std::set<std::string> restarted;
  // What a run queued behind another of its film goes on with when it starts.
  std::map<std::string, std::string> continuations;
  std::optional<EventLoop::TimerID> silenceTimer;
  bool quitting = false;

  // Told when a run's process has ended and its output is over.
  std::function<void(const std::shared_ptr<LiveRun>&, const Finish&)> onFinish;
  // Told on every step the agent takes.
  std::function<void(const std::shared_ptr<LiveRun>&, const StreamEvent&)> onEvent;
  // The two passes; the real ones unless a caller sets its own.
  OpeningRead openingRead;
  FinishingRun finishingPass;

  // A line longer than this without a line feed is dropped up to its next
  // line feed, with one warning.
  static constexpr size_t lineLimit = 16 * 1024 * 1024;
  static constexpr size_t stderrLines = 20;
  static constexpr double outputGrace = 3;
  static constexpr double conversationGrace = 5;
  static constexpr double sessionWait = 120;
  static constexpr double cancelGrace = 1.5;
  static constexpr double pauseWait = 60;
  static constexpr double tick = 60;
  static constexpr double quietAfter = 600;
  static constexpr double stuckAfter = 900;
  static constexpr double stuckInScript = 1800;
  static constexpr double stuckInLongCall = 7200;
  static constexpr double offlineFor = 300;
  static constexpr double retryAfter = 30;

  EventLoop& loop() { return loop_; }

private:
  void line(const std::shared_ptr<LiveRun>& run, std::string_view text, bool& heard);
  void start(EditorRun run, const std::shared_ptr<ProjectStore>& store, const std::optional<std::string>& continuation,
             const std::string& opening, const std::string& path, bool fromOverride,
             const std::optional<EditorInstall>& install, const std::string& helper);
  void fail(const std::string& runID, const std::shared_ptr<ProjectStore>& store, EditorRunReason reason,
            std::optional<std::string> detail);
  void changed(const std::shared_ptr<ProjectStore>& store);
  void afterPreparing(const std::shared_ptr<Preparation>& prep, const std::shared_ptr<ProjectStore>& store,
                      const std::string& id, const std::optional<std::string>& continuation, bool restartingStuck,
                      std::optional<std::string> opening);
  void stopGroup(const ChildProcess& process, const StopSteps& steps, double delay);
  void finishLive(const std::shared_ptr<LiveRun>& run, const Finish& finish);
  std::optional<EditorRun> settle(EditorRun run, ProjectStore& store);

  // Where the readers and the exit watch post: it outlives the runner, and
  // once the runner is gone nothing more reaches the loop from them.
  struct Mailbox {
    std::mutex lock;
    EventLoop* loop;
    void post(EventLoop::Task task);
    bool open() const { return loop != nullptr; }  // on the loop's thread
  };

  EventLoop& loop_;
  EditorPrograms* programs_;
  std::shared_ptr<Mailbox> mailbox_;
};

}  // namespace korvessan
