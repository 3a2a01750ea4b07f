// The runs the application ends or holds: the silence watchdog and its
// restarts, the offline retry, the director's pause and stop, the quit, and
// the runs an earlier session left behind.

#include "core/store/ProcessStart.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "tools/server/KorvessanMCPServer.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <thread>

namespace korvessan {

namespace {

using Kind = RunStateMachine::Intent::Kind;

// Compares endings, so a tool name that carries a prefix still matches. The size check comes first
// because a tail longer than the text would make the start of substr wrap around and throw.
bool endsWithText(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Serves the log line only, so a missing store, a missing run or a failed read all give the plain
// word "run" rather than an error.
std::string jobName(const std::shared_ptr<EditorRunner::LiveRun>& run) {
  try {
    if (auto stored = run->store ? run->store->runs().run(run->runID) : std::nullopt)
      return std::string(enumName(stored->job));
  } catch (...) {
  }
  return "run";
}

// Whether `inner` is `outer` or lies below it, by whole path components.
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  // Both paths are walked in step, one component at a time: /films/a2 is not within /films/a,
  // because "a2" and "a" differ as whole names even though the text begins alike.
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Sets the reason and the flag along with the state. A store that fails is passed over, so one bad
// film can't keep the others from being paused or hold up the quit.
void pauseForQuit(ProjectStore& store, const std::string& runID) {
  try {
    store.runs().updateRun(runID, [](EditorRun& r) {
      r.state = EditorRunState::paused;
      r.reason = EditorRunReason::pausedByQuit;
      r.pausedByQuit = true;
    });
  } catch (...) {
  }
}

}  // namespace

// --- Silence --------------------------------------------------------------------

void EditorRunner::checkSilence(double now) {
  // With nothing live the watchdog cancels its own timer, and clearing the ID keeps a dead timer
  // from being cancelled later.
  if (live.empty()) {
    if (silenceTimer) loop_.cancel(*silenceTimer);
    silenceTimer.reset();
    return;
  }
  auto runs = live;  // recovering a run changes nothing in `live`, but stays safe if it did
  for (const auto& [id, run] : runs) {
    // A run that already has an intent is on its way out. Passing over it keeps a second check
    // from interrupting it again or counting the same silence twice in `restarted`.
    if (run->intent.kind != Kind::none || run->finished) continue;
    if (run->offlineSince && now - *run->offlineSince >= offlineFor) {
      // An agent that only says it is offline would retry forever: end it,
      // and the offline retry takes over.
      KorvessanLog::warning(
          fmt::format("{} has been offline for {} min in run {}. Stopping it to try again later.",
                      run->program.displayName(), int64_t((now - *run->offlineSince) / 60), run->runID),
          "editor");
      // The intent stays none on this path, so clearing the mark is what stops the next check from
      // interrupting the same run again.
      run->offlineSince.reset();
      interrupt(run);
      continue;
    }
    // A run whose read-back still waits for approval is quiet because it waits for a person, so
    // its silence doesn't count. If the store can't be read, the ordinary limits below apply.
    if (run->waitsForOK && run->store) {
      try {
        auto stored = run->store->runs().run(run->runID);
        if (stored && stored->turnoverID) {
          Turnover t = run->store->turnovers().turnover(*stored->turnoverID);
          if (t.waitForOK && t.state == TurnoverState::readBack && !t.readBackApproved) continue;
        }
      } catch (...) {
      }
    }
    double silence = now - run->lastHeard;
    // Whole minutes, rounded down: 150 seconds of silence is reported as 2.
    int64_t minutes = int64_t(silence / 60);
    bool longCall = !run->importing.empty();
    bool scriptCall = false;
    // One open call is enough to choose the limit for the whole run. An import or an unlimited
    // tool wins over a script, since `longCall` is tested first and its branch always continues,
    // so such a run never reaches the shorter limits or the quiet warning.
    for (const auto& [callID, name] : run->pending) {
      for (const auto& unlimited : KorvessanMCPServer::unlimited)
        if (endsWithText(name, unlimited)) longCall = true;
      if (endsWithText(name, "korvessan_run")) scriptCall = true;
    }
    if (longCall) {
      if (silence >= stuckInLongCall) recover(run, lastStep(run), minutes);
      continue;
    }
    if (silence >= (scriptCall ? stuckInScript : stuckAfter)) {
      recover(run, lastStep(run), minutes);
      continue;
    }
    // Logged once for as long as `quietLogged` stays set; without it every later check would
    // repeat the line.
    if (silence >= quietAfter && !run->quietLogged) {
      run->quietLogged = true;
      KorvessanLog::error(
          fmt::format("{} has said nothing for {} min in run {} ({}); tool calls open: {}; last step: {}",
                      run->program.displayName(), minutes, run->runID, jobName(run), run->pending.size(),
                      lastStep(run)),
          "editor");
    }
  }
}

// A run gets one fresh start. The first time its ID goes into `restarted` and it is restarted on
// its session; the next time the ID is found there and the run ends as stuck, so an agent that
// hangs on the same step can't loop forever.
void EditorRunner::recover(const std::shared_ptr<LiveRun>& run, const std::string& step, int64_t minutes) {
  if (restarted.count(run->runID)) {
    KorvessanLog::error(fmt::format("{} got stuck again in run {} after {} min on: {}. Stopping the run.",
                                    run->program.displayName(), run->runID, minutes, step),
                        "editor");
    run->intent = RunStateMachine::Intent::stuck(step);
  } else {
    restarted.insert(run->runID);
    KorvessanLog::error(fmt::format("{} said nothing for {} min in run {} on: {}. Starting it again on its session.",
                                    run->program.displayName(), minutes, run->runID, step),
                        "editor");
    // The intent is set before the interrupt, so whatever sees the process end already finds why.
    // The step and minutes are kept on the run because they describe the silence that led here,
    // the same pair `restartNote` takes.
    run->intent = RunStateMachine::Intent::restart();
    run->stuckStep = step;
    run->stuckMinutes = minutes;
  }
  interrupt(run);
  stayAwake();
  changed(run->store);
}

std::string EditorRunner::lastStep(const std::shared_ptr<LiveRun>& run) {
  std::vector<EditorActivity> lines;
  try {
    if (run->store) lines = run->store->runs().activity(run->runID, 200);
  } catch (...) {
    return "starting";
  }
  if (lines.empty()) return "starting";
  // Doesn't rely on the order the store returns: the latest time wins, and between lines with
  // equal times the greater id does.
  auto latest = std::max_element(lines.begin(), lines.end(), [](const EditorActivity& a, const EditorActivity& b) {
    return a.at != b.at ? a.at < b.at : a.id < b.id;
  });
  return latest->verb + " " + latest->object;
}

void EditorRunner::retryWhenOnline(const std::string& runID, const std::shared_ptr<ProjectStore>& store) {
  // One retry per run: an earlier timer is cancelled before its entry is overwritten, or both
  // would fire.
  if (auto old = offlineRetries.find(runID); old != offlineRetries.end()) loop_.cancel(old->second);
  // The wait counts time the machine sleeps: a laptop that slept through it
  // tries again as it wakes.
  offlineRetries[runID] = loop_.postAfter(
      retryAfter,
      [this, mailbox = mailbox_, runID, store] {
        // The mailbox is captured by value and asked first, because the runner may be gone by the
        // time the timer fires and `this` must not be touched then.
        if (!mailbox->open()) return;
        // The timer has fired, so its ID is dropped before anything can try to cancel it or a new
        // retry takes the slot.
        offlineRetries.erase(runID);
        std::optional<EditorRun> run;
        try {
          run = store->runs().run(runID);
        } catch (...) {
        }
        // The run is read afresh, since it may have been stopped, resumed or removed during the
        // wait. Only one that is still failed for being offline is launched.
        if (!run || run->state != EditorRunState::failed || run->reason != EditorRunReason::offline) return;
        // A paused film starts nothing: the retry waits its turn again.
        if (paused(*store)) return retryWhenOnline(runID, store);
        launch(*run, store, EditorJobs::continuation("Continue where you stopped.", run->job));
      },
      EventLoop::Clock::bootTime);
}

// --- Ending processes ------------------------------------------------------------

void EditorRunner::stopGroup(const ChildProcess& process, const StopSteps& steps, double delay) {
  // Stopping a group blocks while it waits between steps: off the loop. The
  // leader's pidfd keeps a group whose id was given to another from being hit.
  EventLoop* loop = &loop_;
  // Two hops: a delay has to be timed on the loop, and only then does the blocking stop move to a
  // background thread. The process is captured by value so that its pidfd is still there when the
  // work runs.
  auto work = [loop, process, steps] {
    loop->background([process, steps] { ProcessGroups::stop(process.pid(), steps, process.pidfd()); });
  };
  if (delay > 0)
    loop_.postAfter(delay, work);
  else
    work();
}

// Asks first, then ends: if the agent connection yields a cancel message, it is sent and the group
// is stopped only after `cancelGrace`. With no message to send there is nothing to wait for and
// the stop begins at once. The caller sets the intent.
void EditorRunner::interrupt(const std::shared_ptr<LiveRun>& run) {
  double delay = 0;
  if (run->acp)
    if (auto cancel = run->acp->cancel()) {
      send(run, {*cancel});
      delay = cancelGrace;
    }
  if (run->process) stopGroup(*run->process, stopSteps, delay);
}

// Unlike `interrupt`, sends no cancel and gives no grace.
void EditorRunner::stopFirmly(const std::shared_ptr<LiveRun>& run) {
  if (run->process) stopGroup(*run->process, ChildProcesses::firmly, 0);
}

void EditorRunner::pause(const std::string& runID, const std::shared_ptr<ProjectStore>& store) {
  try {
    store->runs().updateRun(runID, [](EditorRun& r) {
      // The state is tested inside the update, so a run that has already ended keeps its result.
      if (editorRunState::isOpen(r.state)) r.state = EditorRunState::paused;
    });
  } catch (...) {
  }
  auto read = reading.find(runID);
  auto prep = preparing.find(runID);
  // A run still being prepared as a reading has no process to interrupt, so its preparation is
  // told to stop and both entries go.
  if (read != reading.end() && prep != preparing.end()) {
    prep->second->stop.request_stop();
    preparing.erase(prep);
    reading.erase(read);
  }
  if (auto it = live.find(runID); it != live.end()) {
    auto run = it->second;
    run->intent = RunStateMachine::Intent::pause();
    if (!run->pending.empty()) {
      // The open calls may end first; the pause waits a minute at most.
      run->pauseWhenIdle = true;
      // The timer is the fallback for calls that don't end in time. It shares ownership of the
      // run, so the flags can be read even after the run has left `live`, and a run that has
      // exited or finished is left alone.
      loop_.postAfter(pauseWait, [this, mailbox = mailbox_, run] {
        if (mailbox->open() && !run->exited && !run->finished) interrupt(run);
      });
    } else {
      interrupt(run);
    }
    stayAwake();
  }
  changed(store);
}

// Takes effect whatever state the run was in, unlike `pause`. The pending offline retry is
// cancelled too, so a stopped run can't start itself again.
void EditorRunner::stop(const std::string& runID, const std::shared_ptr<ProjectStore>& store) {
  try {
    store->runs().updateRun(runID, [](EditorRun& r) {
      r.state = EditorRunState::stopped;
      r.reason = EditorRunReason::stoppedByYou;
      r.held = false;
    });
  } catch (...) {
  }
  if (auto retry = offlineRetries.find(runID); retry != offlineRetries.end()) {
    loop_.cancel(retry->second);
    offlineRetries.erase(retry);
  }
  if (auto prep = preparing.find(runID); prep != preparing.end()) prep->second->stop.request_stop();
  if (auto it = live.find(runID); it != live.end()) {
    it->second->intent = RunStateMachine::Intent::stop();
    interrupt(it->second);
    // A live run still has a process to end, so it returns here; a run that isn't live goes on to
    // announce the change and let `pump` look for work.
    return;
  }
  changed(store);
  pump();
}

void EditorRunner::beginQuit() {
  quitting = true;
  for (const auto& [id, prep] : preparing) {
    prep->stop.request_stop();
    // A preparing entry is keyed by run ID alone, so each known store is asked whether it holds
    // that run. A store that can't answer counts as not holding it.
    for (const auto& [path, store] : stores) {
      bool has = false;
      try {
        has = store->runs().run(id).has_value();
      } catch (...) {
      }
      if (has) pauseForQuit(*store, id);
    }
  }
}

// Every run is marked and stored as paused before any process is touched, so the record is right
// even if the quit is cut short. Cancels go out next, and then all groups are stopped together.
// `done` is called directly when nothing is live, otherwise it is posted to the loop once the
// groups have been stopped.
void EditorRunner::pauseAllForQuit(std::function<void()> done) {
  beginQuit();
  for (const auto& [id, run] : live) {
    run->intent = RunStateMachine::Intent::quit();
    if (run->store) pauseForQuit(*run->store, id);
  }
  bool cancelled = false;
  for (const auto& [id, run] : live)
    if (run->acp && run->acp->sessionID)
      if (auto cancel = run->acp->cancel()) {
        send(run, {*cancel});
        cancelled = true;
      }
  if (live.empty()) {
    done();
    return;
  }
  std::vector<std::pair<int32_t, int>> groups;
  std::vector<ChildProcess> leaders;  // their pidfds stay open while we stop them
  for (const auto& [id, run] : live)
    if (run->process) {
      groups.emplace_back(run->process->pid(), run->process->pidfd());
      leaders.push_back(*run->process);
    }
  EventLoop* loop = &loop_;
  auto work = [loop, groups, leaders, steps = stopSteps, done = std::move(done)] {
    loop->background([loop, groups, leaders, steps, done] {
      // Every group at once: the quit waits only for the slowest.
      ProcessGroups::stopAll(groups, steps);
      loop->post(done);
    });
  };
  // One grace period covers all the runs, however many cancels were sent: three agents wait
  // `cancelGrace` once, not three times.
  if (cancelled)
    loop_.postAfter(cancelGrace, work);
  else
    work();
}

void EditorRunner::recover(const std::shared_ptr<ProjectStore>& store) {
  // Registered before anything else, so `beginQuit` can find this film's runs.
  stores[store->url().string()] = store;
  std::error_code ec;
  std::filesystem::path editor = (store->url() / "Editor").lexically_normal();
  // Links are resolved so that a film opened through one still matches a process's real working
  // directory. If that fails, the plain normalized path is used.
  std::filesystem::path real = std::filesystem::weakly_canonical(editor, ec);
  if (ec) real = editor;
  std::vector<EditorRun> runs;
  try {
    runs = store->runs().runs();
  } catch (...) {
  }
  const int32_t self = ::getpid();
  const auto selfStart = ProcessStart::mark(self);
  bool any = false;
  for (const auto& run : runs) {
    // Runs that are live or preparing belong to this session and must not be paused as leftovers.
    if (!editorRunState::isActive(run.state) || live.count(run.id) || preparing.count(run.id)) continue;
    // Ours only when both the id and the start of this session match: a
    // later session may have been given the id of an earlier one.
    bool ours = run.ownerPID == self && (!run.ownerStart || run.ownerStart == selfStart);
    // Without a recorded start there is no way to tell the old process from a newer one with the
    // same ID, so it isn't signalled. The record is still paused below.
    if (run.pid && !ours && run.pidStart) {
      int32_t pid = *run.pid;
      // Held from before the checks, so the process checked is the one signalled.
      int pidfd = ProcessGroups::openPidfd(pid);
      auto mark = ProcessStart::mark(pid);
      auto cwd = ChildProcesses::workingDirectory(pid);
      // The same process that the run started, still working in this film.
      if (pidfd >= 0 && mark && *mark == *run.pidStart && cwd && within(std::filesystem::path(*cwd), real)) {
        // The background task now owns the pidfd and closes it after the stop; closing it here
        // would take away the hold on the process while it is being signalled.
        loop_.background([pid, pidfd] {
          ProcessGroups::stop(pid, ChildProcesses::gently, pidfd);
          ::close(pidfd);
        });
      } else if (pidfd >= 0) {
        ::close(pidfd);
      }
    }
    try {
      store->runs().updateRun(run.id, [](EditorRun& r) {
        r.state = EditorRunState::paused;
        r.reason = EditorRunReason::pausedByQuit;
        // The process ID is cleared with its start mark, so a later recovery doesn't go looking
        // for a process this one has dealt with.
        r.pid.reset();
        r.pidStart.reset();
        r.pausedByQuit = true;
      });
      any = true;
    } catch (...) {
    }
  }
  if (any) {
    stayAwake();
    changed(store);
  }
}

}  // namespace korvessan
