#include "core/support/KorvessanLog.hpp"
#include "core/text/Unicode.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/streams/PipeWriter.hpp"
#include "editor/streams/TextPatterns.hpp"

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
      ssize_t n = fd < 0 ? 0 : ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      std::string data = n > 0 ? std::string(chunk, size_t(n)) : std::string();
      mailbox->post([mailbox, deliver, data] {
        if (mailbox->open()) deliver(data);
      });
      if (n <= 0) return;
    }
  }).detach();
}

}  // namespace

void EditorRunner::Mailbox::post(EventLoop::Task task) {
  std::lock_guard guard(lock);
  if (loop) loop->post(std::move(task));
}

EditorRunner::EditorRunner(EventLoop& loop)
    : stopSteps(ChildProcesses::gently), loop_(loop), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->loop = &loop;
}

EditorRunner::~EditorRunner() {
  std::lock_guard guard(mailbox_->lock);
  mailbox_->loop = nullptr;
}

std::shared_ptr<EditorRunner::LiveRun> EditorRunner::follow(std::string runID, EditorProgram program,
                                                            ChildProcess process,
                                                            std::optional<ACPConversation> conversation) {
  auto run = std::make_shared<LiveRun>();
  run->runID = std::move(runID);
  run->program = program;
  run->process = process;
  run->acp = std::move(conversation);
  run->inputOpen = run->acp.has_value() && process.input() >= 0;
  run->began = loop_.wall();
  run->lastHeard = loop_.bootTime();
  live[run->runID] = run;
  readPipe(mailbox_, process, false, [this, run](const std::string& data) { output(run, data); });
  readPipe(mailbox_, process, true, [this, run](const std::string& data) {
    if (!data.empty()) errors(run, data);
  });
  // The exit watch: the status, then the output counts as over 3 s later
  // even when a child of the agent still holds the pipe.
  std::thread([this, mailbox = mailbox_, run, process] {
    ChildTermination end = process.wait();
    mailbox->post([this, mailbox, run, end] {
      if (!mailbox->open()) return;
      run->exited = end.status;
      maybeFinish(run);
      loop_.postAfter(outputGrace, [this, mailbox, run] {
        if (!mailbox->open()) return;
        run->outputClosed = true;
        maybeFinish(run);
      });
    });
  }).detach();
  if (run->acp) send(run, run->acp->start());
  return run;
}

void EditorRunner::output(const std::shared_ptr<LiveRun>& run, const std::string& data) {
  if (run->finished) return;
  run->lastHeard = loop_.bootTime();
  run->quietLogged = false;
  if (data.empty()) {
    run->outputClosed = true;
    maybeFinish(run);
    return;
  }
  size_t from = 0;
  while (from < data.size()) {
    size_t feed = data.find('\n', from);
    std::string_view piece =
        std::string_view(data).substr(from, feed == std::string::npos ? std::string::npos : feed - from);
    if (!run->overlong) {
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
    if (feed == std::string::npos) break;
    if (!run->overlong) {
      std::string text = TextPatterns::repaired(run->buffer);
      run->buffer.clear();
      line(run, text);
      if (run->finished) return;
    }
    run->overlong = false;
    from = feed + 1;
  }
}

void EditorRunner::line(const std::shared_ptr<LiveRun>& run, std::string_view text) {
  if (!run->acp) {
    auto events = run->program == EditorProgram::claudeCode ? run->claude.parse(text) : run->codex.parse(text);
    for (const auto& event : events) handle(run, event);
    return;
  }
  auto step = run->acp->receive(text);
  send(run, step.send);
  for (const auto& event : step.events) handle(run, event);
  if (step.done) endConversation(run);
}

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

void EditorRunner::handle(const std::shared_ptr<LiveRun>& run, const StreamEvent& event) {
  using K = StreamEvent::Kind;
  switch (event.kind) {
    case K::toolStarted: {
      run->pending[event.id] = event.name;
      const std::string runName = "korvessan_run";
      const JSONValue& code = json::member(event.input, "code");
      if (event.name.size() >= runName.size() &&
          event.name.compare(event.name.size() - runName.size(), runName.size(), runName) == 0 && code.is_string()) {
        const auto& script = code.get_ref<const std::string&>();
        if (script.find("import(") != std::string::npos || script.find("korvessan_import") != std::string::npos)
          run->importing.insert(event.id);
      }
      std::string shortName = event.name.rfind("mcp__korvessan__", 0) == 0 ? event.name.substr(16) : event.name;
      if (shortName == "korvessan_turnover_update" && !json::member(event.input, "readBack").is_null()) {
        if (!run->askedAt) run->askedAt = loop_.wall();
        run->waitsForOK = true;
      }
      if (shortName == "korvessan_ask" && !run->askedAt) run->askedAt = loop_.wall();
      break;
    }
    case K::toolFinished:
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
      break;
    case K::cost:
      run->cost = event.cost;
      break;
    case K::tokens:
      run->tokens = run->tokens.value_or(0) + event.tokens;
      break;
    case K::result:
      run->result = event.text;
      if (event.isError) run->failures.push_back(event.text);
      break;
    case K::failure:
      run->failures.push_back(event.text);
      break;
    case K::session:
      break;
  }
  if (onEvent) onEvent(run, event);
}

void EditorRunner::maybeFinish(const std::shared_ptr<LiveRun>& run) {
  if (run->finished || !run->exited || !run->outputClosed) return;
  if (!run->buffer.empty()) output(run, "\n");
  run->finished = true;
  std::optional<std::string> lastErrorLine;
  for (auto it = run->stderrTail.rbegin(); it != run->stderrTail.rend(); ++it)
    if (it->find_first_not_of(" \t") != std::string::npos) {
      lastErrorLine = *it;
      break;
    }
  Finish finish;
  finish.exit.status = *run->exited;
  finish.exit.intent = run->intent;
  finish.exit.failures = run->failures;
  if (*run->exited != 0)
    finish.exit.failures.insert(finish.exit.failures.end(), run->stderrTail.begin(), run->stderrTail.end());
  finish.exit.spendCap = run->spendCap;
  finish.exit.lastErrorLine = lastErrorLine;
  if (*run->exited != 0 || !run->failures.empty()) {
    std::string failures;
    for (const auto& f : run->failures) failures += (failures.empty() ? "" : " | ") + f;
    std::string tail;
    size_t skip = run->stderrTail.size() > 8 ? run->stderrTail.size() - 8 : 0;
    for (size_t i = skip; i < run->stderrTail.size(); ++i) tail += (tail.empty() ? "" : " | ") + run->stderrTail[i];
    std::string message =
        fmt::format("{} exited with status {} in run {}. Failures: {}. Last stderr: {}", run->program.displayName(),
                    *run->exited, run->runID, text::graphemePrefix(failures, 1500), tail);
    if (run->intent.kind == RunStateMachine::Intent::Kind::none)
      KorvessanLog::error(message, "editor");
    else
      KorvessanLog::info(message, "editor");
  }
  if (run->result) finish.result = EditorResult::parse(*run->result);
  finish.cost = run->cost;
  finish.tokens = run->tokens;
  finish.askedAt = run->askedAt.value_or(run->began);
  live.erase(run->runID);
  if (onFinish) onFinish(run, finish);
}

void EditorRunner::send(const std::shared_ptr<LiveRun>& run, const std::vector<JSONValue>& messages) {
  if (!run->inputOpen || !run->process) return;
  for (const auto& message : messages) PipeWriter::writeAll(run->process->input(), ACPConversation::line(message));
}

void EditorRunner::endConversation(const std::shared_ptr<LiveRun>& run) {
  if (run->inputOpen && run->process) {
    run->process->closeInput();
    run->inputOpen = false;
  }
  loop_.postAfter(conversationGrace, [mailbox = mailbox_, run] {
    if (!mailbox->open() || !run->process || !run->process->isRunning()) return;
    int32_t group = run->process->pid();
    // Stopping a group blocks; it runs off the loop.
    std::thread([group] { ChildProcesses::stop(group, ChildProcesses::firmly); }).detach();
  });
}

}  // namespace korvessan
