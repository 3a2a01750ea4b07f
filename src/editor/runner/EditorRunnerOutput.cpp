/*
 * Follows a started agent process from its first byte to the end of its run. Detached threads read
 * the two pipes and wait for the exit, but they only post to the loop, where the LiveRun is
 * changed. Output is cut into lines, each line is parsed into events, and the events update the
 * LiveRun and the store. The run ends once, when the exit status is known and both streams count
 * as closed. It then leaves `live`, its outcome is worked out from the film and the collected
 * failures, and a run stopped for silence is launched again.
 */
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Unicode.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/RestartNote.hpp"
#include "editor/streams/PipeWriter.hpp"
#include "editor/streams/TextPatterns.hpp"
#include "tools/activity/EditorActivityLog.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <csignal>
#include <thread>

namespace korvessan {

namespace {

// Reads a pipe to its end on a thread of its own, posting each chunk (and
// then an empty one) to the loop, in order.
template <class Mailbox>
void readPipe(std::shared_ptr<Mailbox> mailbox, ChildProcess process, bool errorStream,
              std::function<void(const std::string&)> deliver) {
  std::thread([mailbox = std::move(mailbox), process = std::move(process), errorStream, deliver = std::move(deliver)] {
    int fd = errorStream ? process.errors() : process.output();
    char chunk[65536];
    for (;;) {
      // A missing pipe reads as ended at once, so its closing is still reported and the run can
      // finish.
      ssize_t n = fd < 0 ? 0 : ::read(fd, chunk, sizeof chunk);
      // A signal interrupted the read; treating that as the end would lose the rest of the output.
      if (n < 0 && errno == EINTR) continue;
      std::string data = n > 0 ? std::string(chunk, size_t(n)) : std::string();
      mailbox->post([mailbox, deliver, data] {
        // Asked on the loop's thread just before use, because the runner may have gone since the
        // post and `deliver` holds a bare pointer to it.
        if (mailbox->open()) deliver(data);
      });
      if (n <= 0) return;
    }
  }).detach();
}

}  // namespace

std::shared_ptr<EditorRunner::LiveRun> EditorRunner::follow(std::string runID, EditorProgram program,
                                                            ChildProcess process,
                                                            std::optional<ACPConversation> conversation,
                                                            std::shared_ptr<ProjectStore> store) {
  auto run = std::make_shared<LiveRun>();
  run->runID = std::move(runID);
  run->store = std::move(store);
  run->program = program;
  run->process = process;
  run->acp = std::move(conversation);
  // Only a conversation is written to. Without one, send has nothing to do and returns at once.
  run->inputOpen = run->acp.has_value() && process.input() >= 0;
  run->began = loop_.wall();
  run->lastHeard = loop_.monotonic();
  // Entered before the readers start, so the first chunk already finds a complete run.
  live[run->runID] = run;
  readPipe(mailbox_, process, false, [this, run](const std::string& data) { output(run, data); });
  // The end of the error stream is noted here, while that of the output stream is noted in output.
  readPipe(mailbox_, process, true, [this, run](const std::string& data) {
    if (!data.empty()) {
      errors(run, data);
      return;
    }
    run->errorsClosed = true;
    maybeFinish(run);
  });
  // The exit watch: the status, then the output counts as over 3 s later
  // even when a child of the agent still holds the pipe.
  std::thread([this, mailbox = mailbox_, run, process] {
    ChildTermination end = process.wait();
    mailbox->post([this, mailbox, run, end] {
      if (!mailbox->open()) return;
      run->exited = end.status;
      maybeFinish(run);
      // The grace gives the readers time to deliver what is still in the pipes. If both closed
      // earlier, the run has already finished and the late call returns without effect.
      loop_.postAfter(outputGrace, [this, mailbox, run] {
        if (!mailbox->open()) return;
        run->outputClosed = true;
        run->errorsClosed = true;
        maybeFinish(run);
      });
    });
  }).detach();
  if (run->acp) {
    send(run, run->acp->start());
    // A conversation that never opens a session is stopped.
    loop_.postAfter(sessionWait, [this, mailbox = mailbox_, run] {
      if (!mailbox->open() || run->finished || run->exited || !run->process || !run->process->isRunning()) return;
      // A run that is already being paused, stopped or restarted is left to that path.
      if ((run->acp && run->acp->sessionID) || run->intent.kind != RunStateMachine::Intent::Kind::none) return;
      run->failures.push_back(std::string(run->program.displayName()) + " didn\u2019t open a session within " +
                              std::to_string(int(sessionWait)) + " seconds.");
      // The failure is recorded before the stop, so it is there when maybeFinish collects the
      // reasons.
      stopFirmly(run);
    });
  }
  return run;
}

// Joins chunks into lines; the buffer keeps an unfinished line until its feed comes. The chunks
// `{"a"` and `:1}\n{` give one line, `{"a":1}`, and leave `{` waiting. An empty chunk marks the
// end of the stream.
void EditorRunner::output(const std::shared_ptr<LiveRun>& run, const std::string& data) {
  if (run->finished) return;
  // Any output is news from the agent, except lines that only say it is
  // offline: an agent retrying its connection forever must still fall silent.
  bool heard = data.empty();
  if (data.empty()) {
    run->outputClosed = true;
    maybeFinish(run);
  } else {
    size_t from = 0;
    while (from < data.size()) {
      size_t feed = data.find('\n', from);
      std::string_view piece =
          std::string_view(data).substr(from, feed == std::string::npos ? std::string::npos : feed - from);
      if (!run->overlong) {
        // Checked before appending, so the buffer stays within the limit.
        if (run->buffer.size() + piece.size() > lineLimit) {
          // A line with no end in sight: drop it, keep reading.
          KorvessanLog::warning(fmt::format("Dropped a line of more than {} bytes from run {}.", lineLimit, run->runID),
                                "editor");
          run->buffer.clear();
          run->overlong = true;
        } else {
          run->buffer.append(piece);
        }
      }
      if (feed == std::string::npos) {
        // Half a line can't be judged yet, so it counts as news.
        heard = true;
        break;
      }
      if (!run->overlong) {
        // Repaired as a whole line, since a chunk may end in the middle of a character. The text
        // is a copy, so the buffer can be emptied before the line is handled.
        std::string text = TextPatterns::repaired(run->buffer);
        run->buffer.clear();
        line(run, text, heard);
        // Handling a line calls out to other code; if the run has finished meanwhile, the rest of
        // the chunk is dropped.
        if (run->finished) break;
      } else {
        heard = true;
      }
      run->overlong = false;
      from = feed + 1;
    }
  }
  // If chunks at 100, 160 and 220 hold nothing but offline lines, offlineSince stays at 100 and
  // lastHeard doesn't move. The first real news clears it.
  if (heard) {
    run->lastHeard = loop_.monotonic();
    run->quietLogged = false;
    run->offlineSince.reset();
  } else if (!run->offlineSince) {
    run->offlineSince = loop_.monotonic();
  }
}

// Sets `heard` but doesn't clear it, so one line with news is enough for the whole chunk.
void EditorRunner::line(const std::shared_ptr<LiveRun>& run, std::string_view text, bool& heard) {
  std::vector<StreamEvent> events;
  bool done = false;
  if (!run->acp) {
    events = run->program == EditorProgram::claudeCode ? run->claude.parse(text) : run->codex.parse(text);
  } else {
    auto step = run->acp->receive(text);
    // Replies go out before the events are handled, so the agent isn't kept waiting for store
    // writes.
    send(run, step.send);
    events = std::move(step.events);
    done = step.done;
  }
  // A line without events counts as news, and so does one that mixes an offline failure with
  // anything else.
  bool offlineOnly = !events.empty();
  for (const auto& event : events)
    if (event.kind != StreamEvent::Kind::failure || EditorFailure::reason(event.text) != EditorRunReason::offline)
      offlineOnly = false;
  if (!offlineOnly) heard = true;
  for (const auto& event : events) handle(run, event);
  // Comes last, so a result on the same line is recorded before the input is closed.
  if (done) endConversation(run);
}

// Keeps the last lines for the log and for the reason a run failed. Empty lines are skipped:
// "a\n\nb" adds "a" and "b".
void EditorRunner::errors(const std::shared_ptr<LiveRun>& run, const std::string& data) {
  std::string text = TextPatterns::repaired(data);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) run->stderrTail.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  while (run->stderrTail.size() > stderrLines) run->stderrTail.pop_front();
}

namespace {

// The length is compared first, because the unsigned subtraction would wrap around for a text
// shorter than the tail.
bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

constexpr std::string_view serverPrefix = "mcp__korvessan__";
constexpr std::string_view runTool = "korvessan_run";

// Gives nothing for a value that isn't a string, which lets handle try the next key.
std::optional<std::string> textAt(const JSONValue& input, std::string_view key) {
  const JSONValue& v = json::member(input, key);
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace

// Store errors are swallowed throughout, so a failed write doesn't stop the reading. onEvent is
// told last and sees the updated run.
void EditorRunner::handle(const std::shared_ptr<LiveRun>& run, const StreamEvent& event) {
  using K = StreamEvent::Kind;
  switch (event.kind) {
    case K::session:
      if (run->store) {
        try {
          // A different session clears the spend counted for the old one. The first session a run
          // gets leaves it as it is, and a repeated ID changes nothing.
          run->store->runs().updateRun(run->runID, [&](EditorRun& r) {
            if (r.session == event.id) return;
            if (r.session) r.sessionSpend.reset();
            r.session = event.id;
          });
        } catch (...) {
        }
      }
      break;
    case K::toolStarted: {
      // The open calls by ID. The entry gives toolFinished the tool's name, and a pause waits
      // until none is left.
      run->pending[event.id] = event.name;
      const JSONValue& code = json::member(event.input, "code");
      if (endsWith(event.name, runTool) && code.is_string()) {
        const auto& script = code.get_ref<const std::string&>();
        if (script.find("import(") != std::string::npos || script.find("korvessan_import") != std::string::npos)
          run->importing.insert(event.id);
      }
      if (run->store) {
        try {
          auto stored = run->store->runs().run(run->runID);
          // The first tool call shows that the agent is at work. Only a starting run is moved on,
          // so a state set by a pause or stop isn't overwritten.
          if (stored && stored->state == EditorRunState::starting)
            run->store->runs().updateRun(run->runID, [](EditorRun& r) { r.state = EditorRunState::working; });
        } catch (...) {
        }
      }
      // Names come with or without the server's prefix: "mcp__korvessan__korvessan_ask" and
      // "korvessan_ask" both give "korvessan_ask".
      std::string shortName =
          event.name.rfind(serverPrefix, 0) == 0 ? event.name.substr(serverPrefix.size()) : event.name;
      if (shortName == "korvessan_turnover_update" && !json::member(event.input, "readBack").is_null()) {
        if (!run->askedAt) run->askedAt = loop_.wall();
        run->waitsForOK = true;
      }
      if (shortName == "korvessan_ask" && !run->askedAt) run->askedAt = loop_.wall();
      if (run->store && event.name.rfind(serverPrefix, 0) != 0 && event.name.rfind("korvessan_", 0) != 0) {
        // The agent's own tools; the tool server records ours.
        auto path = textAt(event.input, "file_path");
        if (!path) path = textAt(event.input, "path");
        if (!path) path = textAt(event.input, "notebook_path");
        if (auto activity = EditorActivityLog::programActivity(event.name, path)) {
          try {
            run->store->runs().recordActivity(*activity, run->runID, loop_.wall());
          } catch (...) {
          }
        }
      }
      break;
    }
    case K::toolFinished: {
      auto open = run->pending.find(event.id);
      // Has to come before the erase below, which drops the name it looks at.
      if (open != run->pending.end() && endsWith(open->second, runTool)) noteAsked(run);
      run->pending.erase(event.id);
      run->importing.erase(event.id);
      if (event.isError) {
        KorvessanLog::warning("A tool call in run " + run->runID + " failed: " + text::graphemePrefix(event.text, 600),
                              "editor");
        if (EditorFailure::isSpendCap(event.text)) {
          auto amount = EditorFailure::amount(event.text);
          run->spendCap = amount ? *amount + " spent on services this month."
                                 : std::string("This month\u2019s limit for services is reached.");
        }
      }
      // With two calls open, the end of the first does nothing and the end of the second
      // interrupts. The flag is cleared first, so this happens once per request.
      if (run->pauseWhenIdle && run->pending.empty()) {
        run->pauseWhenIdle = false;
        interrupt(run);
      }
      break;
    }
    case K::cost:
      // A cost replaces the one before, whereas tokens add up: 1200 and then 300 make 1500.
      run->cost = event.cost;
      break;
    case K::tokens:
      run->tokens = run->tokens.value_or(0) + event.tokens;
      break;
    case K::result:
      run->result = event.text;
      // An error result serves twice, as the result to parse and as a failure.
      if (event.isError) run->failures.push_back(event.text);
      break;
    case K::failure:
      run->failures.push_back(event.text);
      break;
  }
  if (onEvent) onEvent(run, event);
}

// Called at each sign of the end, in whatever order they come; only the call that finds all three
// goes on. Callers need a pointer of their own, since the entry in `live` is erased on the way.
void EditorRunner::maybeFinish(const std::shared_ptr<LiveRun>& run) {
  if (run->finished || !run->exited || !run->outputClosed || !run->errorsClosed) return;
  // A last line without a feed is completed here. This must precede setting `finished`, as output
  // ignores a finished run.
  if (!run->buffer.empty()) output(run, "\n");
  run->finished = true;
  if (run->process) ChildProcesses::ended(*run->process);

  std::optional<EditorRun> stored;
  bool waitedForOK = false;
  Finish finish;
  if (run->store) {
    try {
      stored = run->store->runs().run(run->runID);
    } catch (...) {
    }
    // The run is no longer in the store or can't be read, so there is nothing to end and neither
    // onFinish nor end is called.
    if (!stored) {
      live.erase(run->runID);
      return;
    }
    // The events show only that a read-back was sent; the turnover itself says whether it waits
    // for approval.
    if (run->waitsForOK && stored->turnoverID) {
      try {
        waitedForOK = run->store->turnovers().turnover(*stored->turnoverID).waitForOK;
      } catch (...) {
      }
    }
    bool answeredNow = answered(*stored, *run->store, run->began, waitedForOK);
    finish.exit.finished = finished(*stored, *run->store);
    // An answer given while the process ran is reported like a question still open.
    finish.exit.waitingForYou = answeredNow || waitingForYou(*stored, *run->store);
  }

  std::optional<std::string> lastErrorLine;
  for (auto it = run->stderrTail.rbegin(); it != run->stderrTail.rend(); ++it)
    if (it->find_first_not_of(" \t") != std::string::npos) {
      lastErrorLine = *it;
      break;
    }
  finish.exit.status = *run->exited;
  finish.exit.intent = run->intent;
  finish.exit.failures = run->failures;
  // Agents may write harmless notes to the error stream, so its lines count as failures only after
  // a nonzero status.
  if (*run->exited != 0)
    finish.exit.failures.insert(finish.exit.failures.end(), run->stderrTail.begin(), run->stderrTail.end());
  finish.exit.spendCap = run->spendCap;
  finish.exit.lastErrorLine = lastErrorLine;
  if (*run->exited != 0 || !run->failures.empty()) {
    std::string failures;
    for (const auto& f : run->failures) failures += (failures.empty() ? "" : " | ") + f;
    std::string tail;
    // Of 20 lines the first 12 are skipped; with 8 or fewer, none is.
    size_t skip = run->stderrTail.size() > 8 ? run->stderrTail.size() - 8 : 0;
    for (size_t i = skip; i < run->stderrTail.size(); ++i) tail += (tail.empty() ? "" : " | ") + run->stderrTail[i];
    std::string message =
        fmt::format("{} exited with status {} in run {}. Failures: {}. Last stderr: {}", run->program.displayName(),
                    *run->exited, run->runID, text::graphemePrefix(failures, 1500), tail);
    // An end that was asked for is expected, so it is logged as information and not as an error.
    if (run->intent.kind == RunStateMachine::Intent::Kind::none)
      KorvessanLog::error(message, "editor");
    else
      KorvessanLog::info(message, "editor");
  }
  if (run->result) finish.result = EditorResult::parse(*run->result);
  finish.cost = run->cost;
  finish.tokens = run->tokens;
  finish.askedAt = run->askedAt.value_or(run->began);
  // Leaves `live` before the callbacks and any launch, so the ended run no longer counts as live
  // there.
  live.erase(run->runID);
  if (onFinish) onFinish(run, finish);
  if (!run->store) return;

  bool restart = run->intent.kind == RunStateMachine::Intent::Kind::restart;
  // On a restart end is told not to pump, or another queued run could take the place before this
  // one is launched again.
  end(run->runID, run->store, RunStateMachine::outcome(finish.exit), finish.cost, finish.tokens, finish.result,
      RunEnd::Asked{finish.askedAt, waitedForOK}, !restart);
  if (!restart) return;
  // The watchdog stopped a silent run: start it again on its session.
  std::optional<EditorRun> again;
  try {
    again = run->store->runs().run(run->runID);
  } catch (...) {
  }
  // Read afresh after end has stored the outcome. A run in any state but paused isn't launched
  // again, though the queue still moves on.
  if (again && again->state == EditorRunState::paused) {
    std::string note = restartNote(run->stuckStep.value_or("unknown"), run->stuckMinutes);
    launch(*again, run->store, EditorJobs::continuation(note, again->job), true);
  }
  pump();
}

// Does nothing once the input is closed, so a late reply isn't written to a closed pipe.
void EditorRunner::send(const std::shared_ptr<LiveRun>& run, const std::vector<JSONValue>& messages) {
  if (!run->inputOpen || !run->process) return;
  for (const auto& message : messages) PipeWriter::writeAll(run->process->input(), ACPConversation::line(message));
}

// Closing the input tells the agent that no more will come, which should let it exit by itself.
// One still running after the grace is stopped.
void EditorRunner::endConversation(const std::shared_ptr<LiveRun>& run) {
  if (run->inputOpen && run->process) {
    run->process->closeInput();
    run->inputOpen = false;
  }
  loop_.postAfter(conversationGrace, [this, mailbox = mailbox_, run] {
    if (!mailbox->open() || !run->process || !run->process->isRunning()) return;
    stopFirmly(run);
  });
}

}  // namespace korvessan
