/*
 * Takes an editor run from a film's queue to a running agent process and records how it ended.
 * `pump` picks queued runs and hands them to `launch`, which settles program, path and helper.
 * Slow preparation leaves the loop there and returns through `afterPreparing`, which calls
 * `launch` again, so a run can pass through `launch` several times before `start` creates the
 * process. `end` stores the outcome and pumps for the next run. The maps keyed by run id (`live`,
 * `preparing`, `reading`, `continuations`, `offlineRetries`) hold the state between these steps;
 * background work reaches them by posting tasks to the loop through the mailbox.
 */
#include "editor/runner/EditorRunner.hpp"

#include "core/Ids.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProcessStart.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "editor/jobs/EditorFolder.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/jobs/EditorOpening.hpp"
#include "editor/jobs/EditorPrompt.hpp"
#include "editor/jobs/FinishingPass.hpp"
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/programs/EditorPicks.hpp"
#include "editor/programs/EditorSetup.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace korvessan {

namespace {

const std::string missingHelper = "Korvessan\u2019s tools aren\u2019t in this copy of the app. Build it with make.";
const std::string noFolder = "Korvessan couldn\u2019t make the editor\u2019s folder in the film.";

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

}  // namespace

// May be called from a background thread. The lock covers both the test and the post, so the
// destructor can't clear `loop` between them; after that, tasks are dropped.
void EditorRunner::Mailbox::post(EventLoop::Task task) {
  std::lock_guard guard(lock);
  if (loop) loop->post(std::move(task));
}

// The opening read and the finishing pass are held as replaceable functions. `launch` copies them
// into its background work, so that work doesn't reach into the runner for them.
EditorRunner::EditorRunner(EventLoop& loop, EditorPrograms* programs)
    : stopSteps(ChildProcesses::gently), loop_(loop), programs_(programs), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->loop = &loop;
  openingRead = [](const EditorRun& run, const std::shared_ptr<ProjectStore>& store,
                   const std::filesystem::path& folder, bool continuing,
                   std::stop_token stop) { return EditorOpening::text(run, store, folder, continuing, stop); };
  finishingPass = [](const std::shared_ptr<ProjectStore>& store, const std::string& runID, std::stop_token stop) {
    FinishingPass::run(store, runID, stop);
  };
  // A run queued while the programs were being looked for or checked waits
  // for no other event: the end of the look starts it.
  if (programs_) {
    // The earlier callback is kept and called first, so whoever set `onSettled` before still hears
    // of it. The weak mailbox tells whether this runner still exists, as `programs_` may outlive
    // it.
    auto before = std::move(programs_->onSettled);
    programs_->onSettled = [this, before, mailbox = std::weak_ptr<Mailbox>(mailbox_)] {
      if (before) before();
      if (auto box = mailbox.lock(); box && box->open()) pump();
    };
  }
}

// Closing the mailbox comes first: work still in the background can then no longer post to this
// runner. Preparations are asked to stop but not waited for; they hold their own references to the
// store, the mailbox and their `Preparation`.
EditorRunner::~EditorRunner() {
  {
    std::lock_guard guard(mailbox_->lock);
    mailbox_->loop = nullptr;
  }
  if (silenceTimer) loop_.cancel(*silenceTimer);
  for (const auto& [id, timer] : offlineRetries) loop_.cancel(timer);
  for (const auto& [id, prep] : preparing) prep->stop.request_stop();
}

void EditorRunner::changed(const std::shared_ptr<ProjectStore>& store) {
  if (onChange && store) onChange(store->url());
}

// --- The queue --------------------------------------------------------------

// The director paused the film's editor: nothing of it starts until resumed.
bool EditorRunner::paused(ProjectStore& store) {
  // A state that can't be read counts as not paused.
  try {
    return store.directing().directingState().editorPaused;
  } catch (...) {
    return false;
  }
}

// Tells whether the film has another run, live or in preparation, besides `except`. Live runs know
// their store, but `preparing` holds bare ids, so those are matched against the film's own list of
// runs. If that list can't be read, the preparations are not counted.
bool EditorRunner::busy(ProjectStore& store, const std::string& except) {
  for (const auto& [id, run] : live)
    if (id != except && run->store && run->store->url() == store.url()) return true;
  if (preparing.empty() || (preparing.size() == 1 && preparing.count(except))) return false;
  try {
    for (const auto& r : store.runs().runs())
      if (r.id != except && preparing.count(r.id)) return true;
  } catch (...) {
  }
  return false;
}

// Safe to call at any time on the loop: it starts what may start and otherwise does nothing. With
// a program override set, the wait for discovery and sign-in checks is skipped.
void EditorRunner::pump() {
  if (quitting) return;
  // Nothing starts while the programs are looked for or a sign-in is being
  // checked: a run started then would go without the key the check finds.
  // The end of either pumps again.
  if (programs_ && (!programs_->checked || programs_->checking || !programs_->signingIn.empty()) &&
      programOverride.empty())
    return;
  auto films = stores;  // a launch may register more
  for (const auto& [path, store] : films) {
    // Counted over all films and again for each one, since `launch` may just have added a run.
    // With one run working, another film may start a second; with two, the rest stay queued.
    if (live.size() + preparing.size() > 1) continue;
    if (paused(*store)) continue;
    std::vector<EditorRun> runs;
    try {
      runs = store->runs().runs();
    } catch (...) {
      continue;
    }
    // One run at a time in a film: a run of it that is live or being prepared keeps its whole
    // queue waiting.
    if (std::any_of(runs.begin(), runs.end(),
                    [&](const EditorRun& r) { return live.count(r.id) || preparing.count(r.id); }))
      continue;
    // The first queued run in the store's order is taken, passing over those held.
    for (const auto& run : runs)
      if (run.state == EditorRunState::queued && !run.held) {
        launch(run, store);
        break;
      }
  }
}

// --- The start ----------------------------------------------------------------

void EditorRunner::fail(const std::string& runID, const std::shared_ptr<ProjectStore>& store, EditorRunReason reason,
                        std::optional<std::string> detail) {
  end(runID, store, {EditorRunState::failed, reason, std::move(detail)}, std::nullopt, std::nullopt, std::nullopt,
      std::nullopt, true);
}

// Once a preparation off the loop is back: the run starts again when nothing
// stopped the preparation and it is still waiting to start.
void EditorRunner::afterPreparing(const std::shared_ptr<Preparation>& prep, const std::shared_ptr<ProjectStore>& store,
                                  const std::string& id, const std::optional<std::string>& continuation,
                                  bool restartingStuck, std::optional<std::string> opening) {
  // Removed only if the entry is still this preparation, so a late return can't drop a newer one
  // under the same id. It must go before `launch`, which turns away ids found in `preparing`.
  if (auto it = preparing.find(id); it != preparing.end() && it->second == prep) preparing.erase(it);
  if (!prep->stop.stop_requested()) {
    // The run is read afresh because it may have been changed or ended while the work was off the
    // loop. `prepared` is passed as true, so the finishing pass isn't done a second time.
    std::optional<EditorRun> again;
    try {
      again = store->runs().run(id);
    } catch (...) {
    }
    if (again && (again->state == EditorRunState::queued || again->state == EditorRunState::starting))
      return launch(*again, store, continuation, restartingStuck, true, std::move(opening));
  }
  changed(store);
  pump();
}

// Runs on the loop, up to three times for one start: a first `finish` run returns after the
// finishing pass, then again with `opening` filled in, and goes on to `start`. The checks are
// repeated on each pass, as settings and other runs may have changed in between.
void EditorRunner::launch(EditorRun run, const std::shared_ptr<ProjectStore>& store,
                          std::optional<std::string> continuation, bool restartingStuck, bool prepared,
                          std::optional<std::string> opening) {
  // Registers the film, so that later pumps look through its queue too.
  stores[store->url().string()] = store;
  // A run that would start as the application ends would be left "starting"
  // with no program: it waits, queued, for the next launch.
  if (quitting) return;
  try {
    // The stored run replaces the caller's copy, which may be out of date; if it can't be read,
    // the copy is used.
    if (auto stored = store->runs().run(run.id)) run = *stored;
  } catch (...) {
  }
  std::optional<DirectingState> state;
  try {
    state = store->directing().directingState();
  } catch (...) {
  }
  FilmQuality quality = state && state->quality ? *state->quality : FilmQuality(FilmQuality::balanced);
  // Who edits the film: its own choice, else the director's setting.
  auto chosen = [&]() -> std::optional<EditorProgram> {
    std::optional<EditorRunsOn> on;
    if (state && state->editor) on = editorRunsOnFromRaw(*state->editor);
    if (!on && programs_) on = EditorSetup::runsOn(*programs_);
    return on ? program(*on) : std::nullopt;
  };
  // Writes the program, version and effort into the stored run. `newSession` drops the session,
  // which another program couldn't continue.
  auto settle = [&](EditorProgram program, bool newSession) {
    auto pick = EditorPicks::pick(program, run.job, quality, EditorPicks::processEnvironment());
    try {
      run = store->runs().updateRun(run.id, [&](EditorRun& r) {
        r.program = std::string(program.rawValue());
        r.version = pick.version;
        r.effort = pick.effort;
        if (newSession) r.session.reset();
      });
    } catch (...) {
    }
  };
  // Until its first invocation a run follows the current choice, so a change of editor or quality
  // while it was queued takes effect. After that it keeps its program, to which its session
  // belongs. An override turns this off.
  if (run.invocations == 0)
    if (auto program = chosen(); program && programOverride.empty()) {
      auto pick = EditorPicks::pick(*program, run.job, quality, EditorPicks::processEnvironment());
      if (run.program != program->rawValue() || run.version != pick.version || run.effort != pick.effort)
        settle(*program, false);
    }
  // A stored name that matches no known program is replaced by the present choice, whatever the
  // run's history.
  if (!EditorProgram::fromRaw(run.program))
    if (auto program = chosen()) settle(*program, true);

  // A second call for a run already working or being prepared ends here, so it can't be started
  // twice.
  if (live.count(run.id) || preparing.count(run.id)) return;
  // A film runs one editor run at a time. A run resumed or tried again while
  // another of its film works waits in the queue, and the queue starts it
  // with the words it was given once the other has ended.
  if (busy(*store, run.id)) {
    // The words are kept in memory until the run's turn. A held or stopped run is put back to
    // queued and not held, or `pump` would pass it over.
    if (continuation) continuations[run.id] = *continuation;
    if (run.state != EditorRunState::queued || run.held) {
      try {
        store->runs().updateRun(run.id, [](EditorRun& r) {
          r.state = EditorRunState::queued;
          r.reason.reset();
          r.held = false;
        });
      } catch (...) {
      }
      changed(store);
    }
    KorvessanLog::info(
        fmt::format("Run {} ({}) waits for the film\u2019s other run to end.", run.id, enumName(run.job)), "editor");
    return;
  }
  // Words given with this call win over those that waited; either way the waiting ones are used
  // up.
  if (auto waited = continuations.find(run.id); waited != continuations.end()) {
    if (!continuation) continuation = waited->second;
    continuations.erase(waited);
  }
  auto program = EditorProgram::fromRaw(run.program);
  if (!program) return;
  // This start takes the place of the planned retry, whose timer would otherwise launch the run
  // again.
  if (auto retry = offlineRetries.find(run.id); retry != offlineRetries.end()) {
    loop_.cancel(retry->second);
    offlineRetries.erase(retry);
  }
  if (!restartingStuck) restarted.erase(run.id);

  std::string path;
  bool fromOverride = false;
  std::optional<EditorInstall> install;
  // An override wins over the program discovery found, and also skips the test of `acp` below.
  if (auto o = programOverride.find(*program); o != programOverride.end()) {
    path = o->second;
    fromOverride = true;
  } else if (programs_) {
    install = programs_->install(*program);
    if (install) path = install->path;
  }
  if (path.empty()) return fail(run.id, store, EditorRunReason::notInstalled, std::nullopt);
  if (!fromOverride && *program == EditorProgram::gemini && !install->acp)
    return fail(run.id, store, EditorRunReason::outOfDate, "In a terminal, run " + program->updateCommand(path));
  std::optional<std::string> helper = helperOverride;
  if (!helper)
    if (auto found = EditorJobs::helperPath()) helper = found->string();
  if (!helper) return fail(run.id, store, EditorRunReason::programQuit, missingHelper);

  const std::string id = run.id;
  // On a first `finish` run the pass goes to the background and this call ends. Its errors are
  // swallowed: the agent starts all the same.
  if (run.job == EditorJob::finish && run.invocations == 0 && !prepared) {
    // The application's own finishing pass comes before the agent.
    try {
      store->runs().updateRun(id, [](EditorRun& r) { r.state = EditorRunState::starting; });
    } catch (...) {
    }
    changed(store);
    auto prep = std::make_shared<Preparation>();
    preparing[id] = prep;
    loop_.background([this, mailbox = mailbox_, prep, work = finishingPass, store, id, continuation, restartingStuck] {
      try {
        work(store, id, prep->stop.get_token());
      } catch (...) {
      }
      mailbox->post([this, mailbox, prep, store, id, continuation, restartingStuck] {
        if (mailbox->open()) afterPreparing(prep, store, id, continuation, restartingStuck, std::nullopt);
      });
    });
    return;
  }

  // No value means the film hasn't been read yet; an empty text means it was read and gave
  // nothing, or the read failed. The run then starts without it instead of reading again.
  if (!opening) {
    // The film's first answers are read for the agent before it starts.
    std::filesystem::path folder;
    try {
      folder = EditorJobs::prepareFolder(store->url(), run.job);
    } catch (...) {
      return fail(id, store, EditorRunReason::programQuit, noFolder);
    }
    if (run.state != EditorRunState::starting) {
      try {
        run = store->runs().updateRun(id, [](EditorRun& r) { r.state = EditorRunState::starting; });
      } catch (...) {
      }
      changed(store);
    }
    // Continuing needs both new words and a session to say them in. The token marks this read as
    // the latest for the run, so the answer of an earlier one is told apart when it arrives.
    bool continuing = continuation && run.session;
    std::string token = newID("read");
    reading[id] = token;
    auto prep = std::make_shared<Preparation>();
    preparing[id] = prep;
    loop_.background([this, mailbox = mailbox_, prep, work = openingRead, run, store, folder, continuing, token,
                      continuation, restartingStuck] {
      std::string text;
      try {
        text = work(run, store, folder, continuing, prep->stop.get_token());
      } catch (...) {
      }
      mailbox->post([this, mailbox, prep, store, id = run.id, token, text, continuation, restartingStuck] {
        if (!mailbox->open()) return;
        auto current = reading.find(id);
        if (current == reading.end() || current->second != token) return;  // superseded or paused
        reading.erase(current);
        afterPreparing(prep, store, id, continuation, restartingStuck, text);
      });
    });
    return;
  }
  start(std::move(run), store, continuation, *opening, path, fromOverride, install, *helper);
}

// Expects what `launch` has checked: a known program, and an `install` whenever the path is no
// override. The order is files, process, then record, and a failure at any of these ends the run
// through `fail`.
void EditorRunner::start(EditorRun run, const std::shared_ptr<ProjectStore>& store,
                         const std::optional<std::string>& continuation, const std::string& opening,
                         const std::string& path, bool fromOverride, const std::optional<EditorInstall>& install,
                         const std::string& helper) {
  const EditorProgram program = *EditorProgram::fromRaw(run.program);
  const std::string id = run.id;
  std::filesystem::path folder;
  std::string prompt;
  std::optional<std::string> session;
  try {
    folder = EditorJobs::prepareFolder(store->url(), run.job);
    // Both files must be in place before the process starts, since the invocation passes their
    // paths to it.
    EditorJobs::writeFile(folder, ".mcp.json",
                          json::dump(EditorProgram::mcpConfig(helper, store->url(), id, run.job), true));
    EditorJobs::writeFile(folder, ".korvessan/result.schema.json", json::dump(EditorProgram::resultSchema(), true));
    // A session that goes on already knows the job, so it gets just the new words. Without a
    // session the whole job is written out again, followed by the words if the run has been
    // started before.
    if (continuation && run.session) {
      // Set once, from the spend so far, when a session is first continued; a new session clears
      // it below.
      if (run.spend && !run.sessionSpend) {
        try {
          run = store->runs().updateRun(id, [](EditorRun& r) { r.sessionSpend = r.spend; });
        } catch (...) {
        }
      }
      prompt = *continuation;
      session = run.session;
    } else {
      if (run.sessionSpend) {
        try {
          run = store->runs().updateRun(id, [](EditorRun& r) { r.sessionSpend.reset(); });
        } catch (...) {
        }
      }
      prompt = EditorJobs::text(run, *store);
      if (continuation && run.invocations > 0) prompt += "\n" + *continuation;
    }
  } catch (const std::exception& e) {
    return fail(id, store, EditorRunReason::programQuit, std::string(e.what()));
  }
  if (!opening.empty()) prompt += "\n" + opening;

  // The run's own effort comes first; without one it is picked from the film's quality, or from
  // balanced if that can't be read.
  std::string effort;
  if (run.effort) {
    effort = *run.effort;
  } else {
    FilmQuality quality = FilmQuality::balanced;
    try {
      if (auto q = store->directing().directingState().quality) quality = *q;
    } catch (...) {
    }
    effort = EditorPicks::pick(program, run.job, quality, EditorPicks::processEnvironment()).effort;
  }

  EditorProgram::Invocation invocation;
  invocation.job = prompt;
  invocation.role = EditorJobs::role(run.job, program.rawValue());
  invocation.version = run.version;
  invocation.effort = effort;
  invocation.session = session;
  invocation.folder = folder;
  invocation.mcpConfig = folder / ".mcp.json";
  invocation.schema = folder / ".korvessan/result.schema.json";
  invocation.helper = helper;
  invocation.film = store->url();
  invocation.runID = id;
  invocation.kind = run.job;

  ChildLaunch how;
  how.program = path;
  how.arguments = fromOverride ? program.arguments(invocation) : install->arguments(invocation);
  how.workingDirectory = folder;
  bool shellKey = programs_ && EditorSetup::usesShellKey(*programs_, program);
  EditorDiscovery::Environment fallback;
  if (program == EditorProgram::gemini) fallback = EditorDiscovery::geminiHomeEnvironment(homeFolder());
  how.environment = EditorDiscovery::environment(program, path, {{"KORVESSAN_RUN_ID", id}}, shellKey, fallback);
  how.exactEnvironment = true;
  std::optional<ACPConversation> conversation;
  if (program == EditorProgram::gemini) {
    std::string wholeJob = prompt;
    // The conversation is given the new prompt in `invocation` and, apart from it, the complete
    // job text, which a continued prompt lacks.
    if (session) {
      try {
        wholeJob = EditorJobs::text(run, *store) + "\n" + prompt;
      } catch (...) {
      }
    }
    // Our writes to this pipe never raise SIGPIPE: the writer blocks the
    // signal on its own thread and drops EPIPE.
    how.input = ChildStream::pipe;
    conversation = program.conversation(invocation, wholeJob);
  }

  std::optional<ChildProcess> process;
  try {
    process = ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    return fail(id, store, EditorRunReason::programQuit, std::string(e.what()));
  }
  auto agent = follow(id, program, *process, std::move(conversation), store);
  // Noted before the turnover is reopened further down, which may change it.
  if (run.turnoverID) {
    try {
      agent->readBackAtStart = store->turnovers().turnover(*run.turnoverID).readBack;
    } catch (...) {
    }
  }

  const int32_t pid = process->pid();
  KorvessanLog::info(
      fmt::format("Started {} for {} (run {}, {}, {}, session {}, pid {}) in {}", program.displayName(),
                  enumName(run.job), id, run.version.empty() ? "default version" : run.version,
                  effort.empty() ? std::string("default effort") : effort + " effort",
                  session ? *session : std::string("new"), pid, store->url().lexically_normal().filename().string()),
      "editor");
  watchForSilence();

  try {
    double now = loop_.wall();
    // The system can give a process number to another process later, so a start mark is stored
    // beside both the agent's and the application's own.
    auto ownerStart = ProcessStart::mark(::getpid());
    auto pidStart = ProcessStart::mark(pid);
    store->runs().updateRun(id, [&](EditorRun& r) {
      r.state = EditorRunState::starting;
      r.reason.reset();
      r.detail.reset();
      r.pausedByQuit = false;
      r.held = false;
      r.pid = pid;
      r.pidStart = pidStart;
      r.ownerPID = ::getpid();
      r.ownerStart = ownerStart;
      // Keeps the time of the first start over later ones, while `invocations` grows each time: a
      // run resumed twice has 3. That count also tells `launch` that its program is settled.
      if (!r.startedAt) r.startedAt = now;
      r.endedAt.reset();
      r.invocations += 1;
    });
  } catch (const std::exception& e) {
    // No agent runs unrecorded: it is let go and its group stopped.
    agent->finished = true;
    live.erase(id);
    stopFirmly(agent);
    return fail(id, store, EditorRunReason::programQuit, std::string(e.what()));
  }

  // The turnover is reopened first and read afterwards, so `waitsForOK` reflects its state for
  // this start: true while a read-back stands without approval. Errors here don't stop the agent,
  // which is already running.
  if ((run.job == EditorJob::assemble || run.job == EditorJob::turnover) && run.turnoverID) {
    try {
      store->turnovers().modifyTurnover(*run.turnoverID, "The editor started again",
                                        [](Turnover& t) { RunEnd::reopenTurnover(t); });
    } catch (...) {
    }
    try {
      Turnover t = store->turnovers().turnover(*run.turnoverID);
      agent->waitsForOK = t.state == TurnoverState::readBack && !t.readBackApproved;
    } catch (...) {
    }
  }
  stayAwake();
  changed(store);
}

// --- The end --------------------------------------------------------------------

void EditorRunner::end(const std::string& runID, const std::shared_ptr<ProjectStore>& store,
                       const RunStateMachine::Outcome& outcome, std::optional<double> cost,
                       std::optional<int64_t> tokens, const std::optional<EditorResult>& result,
                       const std::optional<RunEnd::Asked>& asked, bool pumps) {
  auto stored = RunEnd::end(runID, *store, outcome, cost, tokens, result, asked, programs_, loop_.wall());
  if (!stored) return;
  if (stored->state == EditorRunState::failed && stored->reason == EditorRunReason::offline)
    retryWhenOnline(runID, store);
  stayAwake();
  changed(store);
  if (pumps) pump();
}

// --- Keeping awake and the watchdog's timer ----------------------------------------

void EditorRunner::stayAwake() {
  // A run with an intent set is on its way to being stopped or the like and doesn't count as work.
  // The hold is taken once, however many runs work, and let go when none does.
  bool working = std::any_of(live.begin(), live.end(), [](const auto& entry) {
    return entry.second->intent.kind == RunStateMachine::Intent::Kind::none;
  });
  if (working) {
    if (!awake) awake.emplace("The editor is working");
  } else {
    awake.reset();
  }
}

// One repeating timer serves all runs, so later starts find it set and leave it alone. It uses the
// monotonic clock, which a change of the system's time doesn't move.
void EditorRunner::watchForSilence() {
  if (silenceTimer) return;
  silenceTimer = loop_.repeat(tick, [this, mailbox = mailbox_] {
    if (mailbox->open()) checkSilence(loop_.monotonic());
  });
}

}  // namespace korvessan
