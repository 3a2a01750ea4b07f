/*
 * Finds out whether an agent program can work for the director by running it once in a private
 * folder and turning what it says into a SignInCheck. `checkSignedIn` takes one of two paths:
 * Gemini goes to `checkACP`, which holds a conversation over pipes, and the others run once with
 * fixed arguments and have their finished output judged by `readyAnswer`. In `checkACP` two
 * detached reader threads and the caller share one locked record, and the caller waits on it for a
 * verdict, the end of output or the time limit. Failures come back as an answer with a message for
 * the director, not as an exception.
 */
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/streams/ACPConversation.hpp"
#include "editor/streams/PipeWriter.hpp"
#include "editor/streams/RunStateMachine.hpp"
#include "editor/streams/StreamParsers.hpp"
#include "editor/streams/TextPatterns.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace korvessan::EditorDiscovery {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::member;

namespace {

// The timeout message in `checkSignedIn` spells out 45 in its text, so a change here needs one
// there too; `checkACP` formats the number it is given.
constexpr double checkSeconds = 45;

std::string firstCharacters(const std::string& text, size_t count) {
  return text::graphemePrefix(text, count);
}

// Whether to cut is decided in whole characters, but the cut itself counts code points, so text
// with combined characters can come back with fewer visible characters than `count`.
std::string lastCharacters(const std::string& text, size_t count) {
  size_t total = text::graphemeCount(text);
  if (total <= count) return text;
  // Walk from the end by code points; near enough for an error tail.
  size_t seen = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. For "é" (C3 A9), A9
  // & 0xC0 is 0x80 and is passed over, while C3 counts, so the cut never lands inside a code
  // point.
  for (size_t i = text.size(); i-- > 0;)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++seen == count) return text.substr(i);
  return text;
}

// Empty lines are dropped and a last line without a newline is kept: "a\n\nb" gives "a" and "b".
// After the last piece `start` becomes size + 1, which ends the loop.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The type is tested first because `get_ref` throws on a value that is not a string. Case and
// surrounding words don't matter: "Ready." counts.
bool saysReady(const JSONValue& v) {
  return v.is_string() && text::lowercased(v.get_ref<const std::string&>()).find("ready") != std::string::npos;
}

// A folder of our own to hold nothing but a check's working folder.
bool ownPrivateFolder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  ::mkdir(path.c_str(), 0700);
  // The result of `mkdir` is not looked at, since the folder usually exists from an earlier check;
  // what stands there now decides. `lstat` does not follow a symbolic link, so a link in the
  // folder's place is refused, as is a folder of another user.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 0777) != 0700) ::chmod(path.c_str(), 0700);
  return true;
}

}  // namespace

// The runtime folder is taken when its variable holds an absolute path; unset, empty or relative,
// the cache folder serves instead.
std::optional<fs::path> checkFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  fs::path path = runtime && *runtime == '/' ? fs::path(runtime) / "korvessan-ready-check"
                                             : KorvessanPaths::cacheHome() / "korvessan" / "ready-check";
  if (!ownPrivateFolder(path)) return std::nullopt;
  return path;
}

// The order of the tests matters. An outdated program is reported first, then a ready answer with
// exit 0, then a sign-in failure, then a plain-text "ready", and last whatever errors there are.
SignInCheck readyAnswer(EditorProgram program, const std::string& output, const std::string& error, int32_t status,
                        const std::optional<std::string>& path) {
  std::string name(program.displayName());
  if (EditorFailure::isOutOfDate(output + "\n" + error))
    return SignInCheck::couldNotCheck(name + " is out of date for Korvessan. In a terminal, run " +
                                      program.updateCommand(path));
  bool ready = false;
  std::vector<std::string> errors;
  for (const auto& line : lines(output)) {
    // Programs may print plain lines among their JSON events; those are passed over here and not
    // treated as errors.
    auto decoded = streams::decode(line);
    if (!decoded || !decoded->is_object()) continue;
    const JSONValue& v = *decoded;
    if (program == EditorProgram::codex) {
      // Two event shapes are read: an `item` with its words in `text`, or a `msg` with them in
      // `message`.
      const JSONValue& item = v.contains("item") ? v["item"] : member(v, "msg");
      if (item.is_object() && member(item, "type") == "agent_message") {
        const JSONValue& said = item.contains("text") ? item["text"] : member(item, "message");
        if (saysReady(said)) ready = true;
      }
      if (member(v, "type") == "error" && member(v, "message").is_string())
        errors.push_back(v["message"].get<std::string>());
      const JSONValue& reported = member(v, "error");
      if (reported.is_object() && member(reported, "message").is_string())
        errors.push_back(reported["message"].get<std::string>());
    } else if (program == EditorProgram::claudeCode && (member(v, "type") == "result" || v.contains("result"))) {
      std::string result = member(v, "result").is_string() ? v["result"].get<std::string>() : "";
      const JSONValue& subtype = member(v, "subtype");
      // Either sign of failure is enough. The result text is then kept as an error, so a failed
      // result that mentions "ready" does not pass.
      bool failed = member(v, "is_error") == true || (subtype.is_string() && subtype != "success");
      if (failed) {
        if (!result.empty())
          errors.push_back(result);
        else if (subtype.is_string())
          errors.push_back(subtype.get<std::string>());
        else
          errors.push_back("an error");
      } else if (saysReady(result)) {
        ready = true;
      }
    }
  }
  // Errors reported on the way don't count against a program that answered and ended with 0, for
  // example after a retry that worked.
  if (ready && status == 0) return SignInCheck::signedIn();
  std::vector<std::string> tail;
  for (const auto& line : lines(error)) {
    std::string t(line);
    size_t a = t.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    size_t b = t.find_last_not_of(" \t");
    tail.push_back(t.substr(a, b - a + 1));
  }
  // The last three lines that aren't blank are kept, where a program's final complaint tends to
  // be.
  if (tail.size() > 3) tail.erase(tail.begin(), tail.end() - 3);
  // Reported errors go before the error stream's tail, so they survive the cut to 200 characters.
  // The reason is looked for in the whole summary, before that cut.
  std::string summary;
  for (const auto& part : errors) summary += (summary.empty() ? "" : " ") + part;
  for (const auto& part : tail) summary += (summary.empty() ? "" : " ") + part;
  if (EditorFailure::reason(summary) == EditorRunReason::notSignedIn)
    return SignInCheck::notSignedIn(firstCharacters(summary, 200));
  // An answer in plain text counts when there is no sign of JSON at all. With a '{' in the output,
  // the events above have already had their say.
  if (status == 0 && errors.empty() && output.find('{') == std::string::npos &&
      text::lowercased(output).find("ready") != std::string::npos)
    return SignInCheck::signedIn();
  if (!summary.empty()) return SignInCheck::couldNotCheck(firstCharacters(summary, 200));
  return SignInCheck::couldNotCheck(fmt::format("{} stopped (exit {}) without answering", name, status));
}

SignInCheck checkSignedIn(const EditorInstall& install, const std::string& version, bool shellKey) {
  auto folder = checkFolder();
  if (!folder) return SignInCheck::couldNotCheck("Korvessan couldn\u2019t make a private folder for the check.");
  if (install.program == EditorProgram::gemini) return checkACP(install, *folder, checkSeconds, shellKey);
  auto env = environment(install.program, install.path, {}, shellKey, {});
  auto result = run(install.path, install.program.readyArguments(version), env, checkSeconds, *folder);
  if (!result)
    return SignInCheck::couldNotCheck(std::string(install.program.displayName()) +
                                      " didn\u2019t answer within 45 seconds");
  return readyAnswer(install.program, result->output, result->error, result->status, install.path);
}

// The program is started once and spoken to until `checkStep` gives a verdict. Without the
// arguments for this protocol in `install.acp`, nothing is started.
SignInCheck checkACP(const EditorInstall& install, const fs::path& folder, double seconds, bool shellKey) {
  std::string name(install.program.displayName());
  if (!install.acp)
    return SignInCheck::couldNotCheck(name + " " + install.version.value_or("") +
                                      " doesn\u2019t speak the Agent Client Protocol. In a terminal, run " +
                                      install.program.updateCommand(install.path));
  ChildLaunch how;
  how.program = install.path;
  how.arguments = *install.acp;
  how.workingDirectory = folder;
  how.environment = environment(install.program, install.path, {}, shellKey, {});
  how.exactEnvironment = true;
  how.input = ChildStream::pipe;
  std::optional<ChildProcess> child;
  try {
    child = ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    return SignInCheck::couldNotCheck(e.what());
  }

  struct Shared {
    std::mutex lock;
    std::condition_variable answered;
    ACPConversation conversation;
    std::optional<SignInCheck> answer;
    bool outputEnded = false;
    bool errorsEnded = false;
    bool inputClosed = false;
    std::string errors;
  };
  // Shared ownership, because the reader threads are detached and may still be in a read when this
  // function has returned.
  auto shared = std::make_shared<Shared>();
  shared->conversation.cwd = folder;
  shared->conversation.permissions.folder = folder;
  {
    std::lock_guard g(shared->lock);
    for (const auto& message : shared->conversation.start())
      PipeWriter::writeAll(child->input(), ACPConversation::line(message));
  }
  std::thread([c = *child, shared] {
    std::string buffer;
    char chunk[16384];
    for (;;) {
      ssize_t n = ::read(c.output(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // The read itself runs without the lock, so a silent program can't keep the caller from
      // timing out.
      std::lock_guard g(shared->lock);
      buffer.append(chunk, size_t(n));
      size_t at;
      // A chunk can end in the middle of a message. From "{a}\n{b" the first line is handled and
      // "{b" stays in `buffer` until its newline comes. Once there is an answer, nothing more is
      // parsed.
      while (!shared->answer && (at = buffer.find('\n')) != std::string::npos) {
        std::string line = TextPatterns::repaired(std::string_view(buffer).substr(0, at));
        buffer.erase(0, at + 1);
        auto step = shared->conversation.checkStep(line);
        if (!shared->inputClosed)
          for (const auto& reply : step.send) PipeWriter::writeAll(c.input(), ACPConversation::line(reply));
        if (step.verdict) {
          shared->answer = step.verdict;
          shared->answered.notify_all();
        }
      }
    }
    std::lock_guard g(shared->lock);
    shared->outputEnded = true;
    shared->answered.notify_all();
  }).detach();
  // The error stream needs its own reader: a program that fills this pipe while nobody reads it
  // would block and never answer. The last 16000 bytes are kept.
  std::thread([c = *child, shared] {
    char chunk[4096];
    for (;;) {
      ssize_t n = ::read(c.errors(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::lock_guard g(shared->lock);
      shared->errors += std::string_view(chunk, size_t(n));
      if (shared->errors.size() > 16000) shared->errors.erase(0, shared->errors.size() - 16000);
    }
    std::lock_guard g(shared->lock);
    shared->errorsEnded = true;
    shared->answered.notify_all();
  }).detach();

  bool timedOut;
  {
    std::unique_lock g(shared->lock);
    // The end of output also ends the wait, so a program that quits at once isn't waited for until
    // the limit.
    timedOut = !shared->answered.wait_for(g, std::chrono::milliseconds(int64_t(seconds * 1000)),
                                          [&] { return shared->answer || shared->outputEnded; });
    // Set and closed under the lock the output reader holds while it replies, so no reply is
    // written after the input is closed.
    shared->inputClosed = true;
    child->closeInput();
  }
  if (child->isRunning()) child->signal(SIGTERM);
  // SIGTERM gets three seconds to work before SIGKILL. The lock is not held here, so the readers
  // can take in the last output.
  if (!child->waitFor(3s)) child->signal(SIGKILL);

  std::unique_lock g(shared->lock);
  // Looked at before `timedOut`: an answer that came in while the program was being stopped still
  // counts.
  if (shared->answer) {
    // Opening a session asks nothing of the service when an API key is set,
    // so it shows only that a key is there.
    if (shared->answer->kind == SignInCheck::Kind::signedIn)
      for (const char* key : {"GEMINI_API_KEY", "GOOGLE_API_KEY"})
        if (auto it = how.environment.find(key); it != how.environment.end() && !it->second.empty())
          return SignInCheck::keySetNotVerified(name);
    return *shared->answer;
  }
  // The program has ended, but its last error lines may still be in the pipe:
  // its output can close before the error reader has read them.
  shared->answered.wait_for(g, 2s, [&] { return shared->errorsEnded; });
  std::string errors = lastCharacters(TextPatterns::repaired(shared->errors), 4000);
  // Also ahead of the timeout, so a program that complained about sign-in and then hung is
  // reported as not signed in.
  if (EditorFailure::reason(errors) == EditorRunReason::notSignedIn)
    return SignInCheck::notSignedIn(lastCharacters(errors, 200));
  if (timedOut)
    return SignInCheck::couldNotCheck(fmt::format("{} didn\u2019t answer within {} seconds", name, int64_t(seconds)));
  return SignInCheck::couldNotCheck(name + " stopped without answering");
}

}  // namespace korvessan::EditorDiscovery
