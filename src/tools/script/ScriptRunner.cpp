/*
 * Runs a script in a child engine process and turns what it sends back into a tool answer.
 * ScriptRunner::run takes an engine slot, launches the child, sends it one JSON line with the code
 * and the keep object, then lets Run read the child's lines on the calling thread. Tool calls are
 * answered there one by one; other messages fill Collected, from which run builds the answer or an
 * error. A second thread watches own time and memory, sharing ToolTime with the reading loop under
 * a lock. A stop records its reason first and then kills the engine, so that the reading loop can
 * tell it from a caller's cancellation.
 */
#include "tools/script/ScriptRunner.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"
#include "tools/catalog/JobToolSets.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/ToolRuntime.hpp"
#include "tools/script/KeptValues.hpp"
#include "tools/server/KorvessanMCPServer.hpp"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <thread>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// CLOCK_MONOTONIC: it stands still while the machine sleeps.
using Clock = std::chrono::steady_clock;

// Replaces bytes that are not UTF-8 with U+FFFD.
std::string repaired(std::string_view bytes) {
  // U8_NEXT moves `at` past what it read even when the sequence is bad, so the loop always
  // advances. Good sequences are copied as their own bytes, from `start` up to the new `at`.
  std::string out;
  out.reserve(bytes.size());
  int32_t at = 0, length = static_cast<int32_t>(bytes.size());
  while (at < length) {
    int32_t start = at;
    UChar32 c;
    U8_NEXT(bytes.data(), at, length, c);
    if (c < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
  }
  return out;
}

// The last `count` user-perceived characters.
std::string lastCharacters(const std::string& text, size_t count) {
  // Drops characters from the front: with 10 characters and a count of 4, the prefix of 6 is
  // measured in bytes and cut off. Cutting at a grapheme boundary keeps an accent or a joined
  // emoji whole.
  size_t total = text::graphemeCount(text);
  if (total <= count) return text;
  return text.substr(text::graphemePrefix(text, total - count).size());
}

// Writes all of `bytes`, ignoring a reader that has gone: SIGPIPE is held
// back on this thread and a pending one taken, so no process needs to ignore it.
void writeIgnoringBrokenPipe(int fd, const std::string& bytes) {
  // The order matters: block, write, take the pending signal, then restore. If the old mask came
  // back before the signal was taken, SIGPIPE would be delivered and by default end the whole
  // process.
  sigset_t pipeOnly, saved;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved);
  size_t written = 0;
  bool broken = false;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A pipe may accept only part of the bytes, and a signal may interrupt the write before any
    // went out. Both cases go round again from `written`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken = errno == EPIPE;
      break;
    }
    written += static_cast<size_t>(n);
  }
  if (broken) {
    timespec none{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &none) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Sends one message as one line, the newline being what ends it. A script waiting on a tool call
// needs some answer, so a value that can't be encoded is replaced by an error object, and failing
// that by an empty one.
void writeMessage(int fd, const JSONValue& message) {
  std::string line;
  try {
    line = json::dump(message);
  } catch (...) {
    try {
      line = json::dump(JSONValue{
          {"error",
           {{"code", "unreadable_answer"}, {"message", "The tool’s answer couldn’t be passed to the script."}}}});
    } catch (...) {
      line = "{}";
    }
  }
  line += '\n';
  writeIgnoringBrokenPipe(fd, line);
}

// Shapes an error as {"error": {code, message}}, with `index` added only when there is one. A
// successful call answers {"value": ...} instead.
JSONValue failure(const std::string& code, const std::string& message, std::optional<int64_t> index = std::nullopt) {
  JSONValue error{{"code", code}, {"message", message}};
  if (index) error["index"] = *index;
  return JSONValue{{"error", std::move(error)}};
}

// Resident plus swapped bytes of a process, or none when it can't be read.
std::optional<uint64_t> memoryOf(pid_t pid) {
  // The kernel gives these figures in kilobytes, as in “VmRSS: 2048 kB”, which becomes 2097152
  // bytes. A missing VmSwap line counts as zero, but without VmRSS there is no result, and the
  // watchdog then skips its memory check for that turn.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  std::optional<uint64_t> resident, swapped;
  std::string line;
  while (std::getline(status, line)) {
    bool isResident = line.starts_with("VmRSS:"), isSwap = line.starts_with("VmSwap:");
    if (!isResident && !isSwap) continue;
    size_t digits = line.find_first_of("0123456789");
    if (digits == std::string::npos) return std::nullopt;
    uint64_t kilobytes = 0;
    auto [end, error] = std::from_chars(line.data() + digits, line.data() + line.size(), kilobytes);
    if (error != std::errc()) return std::nullopt;
    (isResident ? resident : swapped) = kilobytes * 1024;
  }
  if (!resident) return std::nullopt;
  return *resident + swapped.value_or(0);
}

// An empty HOME is treated like an unset one; the user database is asked next, and the root folder
// is the last resort.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// The execute permission alone isn't enough, since a folder can have it too.
bool isExecutableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// What one script gathered; written only by the reading loop.
struct Collected {
  int calls = 0;
  std::vector<std::string> printed;
  // Counted in user-perceived characters, with an empty line counting as one.
  size_t printedSize = 0;
  std::vector<std::string> rendered;
  std::vector<std::string> sounds;
  std::vector<std::string> watched;
  std::optional<JSONValue> done;
  // Length of the whole answer in characters, when the engine cut it for that.
  std::optional<int64_t> cutFrom;
  std::optional<int64_t> cutBytes;  // set when the answer was cut for its bytes
  std::vector<std::string> shown;
  // The message and the script's line number; 0 when the engine gave no line.
  std::optional<std::pair<std::string, int64_t>> failure;
  // Set by a “done” or a “failed” message, so a script killed before either leaves the kept value
  // as it was.
  std::optional<JSONValue> keep;
};

// Tool time so far, and the start of the call in progress.
struct ToolTime {
  std::mutex mutex;
  Clock::duration spent{};
  std::optional<Clock::time_point> since;

  // Both tool figures are read under one lock, so a call just ending is neither missed nor counted
  // twice. At 100 seconds after the start, with 30 spent in finished calls and a call running
  // since second 90, own time is 100 - 30 - 10 = 60 seconds.
  Clock::duration ownTime(Clock::time_point start, Clock::time_point now) {
    std::lock_guard lock(mutex);
    Clock::duration own = now - start - spent;
    if (since) own -= now - *since;
    return own;
  }
};

// One script's conversation with its engine. It is used from the thread that called
// ScriptRunner::run, so `collected` and `errors` need no lock.
class Run {
public:
  Run(const ScriptRunner::Invoke& invoke, std::optional<EditorJob> job) : invoke_(invoke), job_(job) {}

  Collected collected;
  std::string errors;  // the engine's standard error, its last 4,000 characters

  // The reading loop; a cancellation from a tool or from a stop is thrown.
  void read(ChildProcess& engine, std::stop_token stop, ToolTime& toolTime,
            const std::function<void(ScriptRunner::Stop)>& stopWith) {
    // Both pipes are made non-blocking, so a read after poll can't hang. The last loop over
    // standard error relies on it too: it ends once the pipe is empty, even if another process
    // still holds the writing end open.
    int out = engine.output(), err = engine.errors();
    ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
    ::fcntl(err, F_SETFL, ::fcntl(err, F_GETFL) | O_NONBLOCK);
    std::string pending;
    bool outOpen = true, errOpen = true;
    char chunk[65536];
    while (outOpen) {
      if (stop.stop_requested()) throw CancellationError();
      // poll skips a negative descriptor. Without that, a closed standard error would report a
      // hang-up on each turn and the loop would spin. The 100 ms timeout bounds how long a stop
      // goes unnoticed while the engine is silent.
      pollfd fds[2] = {{out, POLLIN, 0}, {errOpen ? err : -1, POLLIN, 0}};
      int ready = ::poll(fds, 2, 100);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t n = ::read(err, chunk, sizeof chunk);
        if (n > 0) {
          errors += repaired(std::string_view(chunk, static_cast<size_t>(n)));
          // Cutting waits until the text passes 16000 bytes, so characters aren't counted for each
          // chunk. The final cut after the loops brings it down to 4,000.
          if (errors.size() > 16000) errors = lastCharacters(errors, 4000);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          errOpen = false;
        }
      }
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(out, chunk, sizeof chunk);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      pending.append(chunk, static_cast<size_t>(n));
      size_t taken = 0;
      // Handles the complete lines and keeps the rest for the next chunk: from “A\nB\nC”, A and B
      // are handled and C stays in `pending`. `taken` marks how far it got, so the buffer is
      // shifted once and not per line.
      for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', taken)) {
        std::string line = pending.substr(taken, end - taken);
        taken = end + 1;
        handleLine(line, engine, toolTime);
        // A tool call may have run for minutes inside handleLine. Checking here keeps the lines
        // already buffered from starting more tools after a stop.
        if (stop.stop_requested()) throw CancellationError();
      }
      pending.erase(0, taken);
      // What is left here has no newline yet, so this bounds the buffer against a line that never
      // ends. stopWith comes before the throw: run() swallows this CancellationError only because
      // it finds a recorded reason.
      if (pending.size() > ScriptRunner::maxLine) {
        stopWith(ScriptRunner::Stop::longLine);
        throw CancellationError();
      }
    }
    // What the engine wrote on standard error as it ended.
    while (errOpen) {
      ssize_t n = ::read(err, chunk, sizeof chunk);
      if (n > 0) {
        errors += repaired(std::string_view(chunk, static_cast<size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      errOpen = false;
    }
    errors = lastCharacters(errors, 4000);
  }

private:
  // The first member that matches decides the kind of message, in the order call, print, done,
  // failed. Lines that aren't JSON objects are dropped. Only a call gets a reply, and its tool
  // runs to the end here before the next line is read.
  void handleLine(const std::string& line, ChildProcess& engine, ToolTime& toolTime) {
    JSONValue message;
    try {
      message = json::parse(line);
    } catch (const KorvessanError&) {
      return;
    }
    if (!message.is_object()) return;
    if (auto name = json::asString(json::member(message, "call"))) {
      writeMessage(engine.input(), answer(*name, json::member(message, "arguments"), toolTime));
    } else if (auto text = json::asString(json::member(message, "print"))) {
      print(*text);
    } else if (message.contains("done")) {
      collected.done = message["done"];
      const JSONValue& cut = json::member(message, "cutFrom");
      collected.cutFrom = cut.is_number() ? json::asInt(cut) : std::nullopt;
      const JSONValue& bytes = json::member(message, "cutBytes");
      collected.cutBytes = bytes.is_number() ? json::asInt(bytes) : std::nullopt;
      // Cleared so that a second “done” replaces the list of the first instead of adding to it, as
      // the assignments around it do.
      collected.shown.clear();
      if (const JSONValue& shown = json::member(message, "shown"); shown.is_array())
        for (const auto& path : shown)
          if (path.is_string()) collected.shown.push_back(path.get<std::string>());
      collected.keep = json::member(message, "keep");
    } else if (auto failed = json::asString(json::member(message, "failed"))) {
      const JSONValue& where = json::member(message, "line");
      collected.failure = {*failed, where.is_number() ? json::asInt(where).value_or(0) : 0};
      collected.keep = json::member(message, "keep");
    }
  }

  // Keeps output within a line count and a total size; past either, further lines are dropped
  // silently. With 7990 of 8000 characters used, a line of 25 is cut to 10 plus “…”, and the total
  // is then full.
  void print(const std::string& text) {
    if (collected.printed.size() >= static_cast<size_t>(ScriptRunner::maxPrintedLines) ||
        collected.printedSize > static_cast<size_t>(ScriptRunner::maxPrinted - 1))
      return;
    size_t room = static_cast<size_t>(ScriptRunner::maxPrinted) - collected.printedSize;
    size_t length = text::graphemeCount(text);
    if (length <= room) {
      collected.printedSize += std::max<size_t>(length, 1);
      collected.printed.push_back(text);
    } else {
      collected.printedSize += room;
      collected.printed.push_back(text::graphemePrefix(text, room) + "…");
    }
  }

  // Answers one tool call with a value or an error object. Failures of the tool go back to the
  // script, which can catch them; a CancellationError goes up through read() and ends the run.
  JSONValue answer(const std::string& name, const JSONValue& arguments, ToolTime& toolTime) {
    if (collected.calls >= ScriptRunner::maxCalls)
      return failure("too_many_calls",
                     "A script makes at most 300 calls. Return what you have and run another for the rest.");
    if (name == ToolCatalog::runName) return failure("not_in_a_script", "A script can’t run another script.");
    // A call past the limit or one for a nested script isn't counted. Help, a refused watch and a
    // call that fails are.
    ++collected.calls;
    try {
      // Help is answered here without reaching invoke_. No tool time is recorded for it, so it
      // counts as the script's own time.
      if (name == "korvessan_help") return JSONValue{{"value", ToolCatalog::help(arguments, job_)}};
    } catch (const KorvessanError& e) {
      return failure(e.code(), e.message(), e.index);
    }
    bool watch = name == "korvessan_watch";
    if (watch) {
      // Room is checked before the tool runs, on the largest number of strips expected: with
      // `changed` true and 5 already gathered, 5 + 8 = 13 is over 12 and refused, while 4 + 8 = 12
      // still fits.
      size_t strips = json::member(arguments, "changed") == JSONValue(true) ? 8 : 1;
      if (collected.watched.size() + strips > static_cast<size_t>(ScriptRunner::maxWatched))
        return failure("too_much_to_watch",
                       fmt::format("A script brings back up to 12 filmstrips, and this one has {}. Nothing more was "
                                   "watched: return, look at these, and watch the rest in your next script.",
                                   collected.watched.size()));
    }
    {
      // From here until EndToolTime is destroyed, the watchdog leaves the passing time out of the
      // script's own time.
      std::lock_guard lock(toolTime.mutex);
      toolTime.since = Clock::now();
    }
    // A destructor, so that a throwing tool closes its call as well. If `since` stayed set, own
    // time would stand still from then on and the time limit would not be reached.
    struct EndToolTime {
      ToolTime& record;
      ~EndToolTime() {
        std::lock_guard lock(record.mutex);
        if (record.since) record.spent += Clock::now() - *record.since;
        record.since.reset();
      }
    };
    ToolResponse response;
    try {
      EndToolTime ended{toolTime};
      if (KorvessanMCPServer::unlimited.count(name))
        response = invoke_(name, arguments);
      else
        response = KorvessanMCPServer::limited(name, [this, &name, &arguments] { return invoke_(name, arguments); });
    } catch (const CancellationError&) {
      throw;
    } catch (const KorvessanError& e) {
      return failure(e.code(), e.message(), e.index);
    } catch (const std::exception& e) {
      return failure("operation_failed", e.what());
    }
    // These lists decide what `show` may put into the answer: run() takes a path only if a tool
    // returned it during this script.
    collected.rendered.insert(collected.rendered.end(), response.imagePaths.begin(), response.imagePaths.end());
    collected.sounds.insert(collected.sounds.end(), response.audioPaths.begin(), response.audioPaths.end());
    if (watch)
      collected.watched.insert(collected.watched.end(), response.imagePaths.begin(), response.imagePaths.end());
    JSONValue value = std::move(response.value);
    // Adds a list of paths to the tool's value. A value that isn't an object is wrapped first: 5
    // with one image becomes {"answer": 5, "imagePaths": [...]}. An empty list leaves the value as
    // it is.
    auto add = [&value](const char* key, const std::vector<std::string>& paths) {
      if (paths.empty()) return;
      JSONValue list = JSONValue::array();
      for (const auto& path : paths) list.push_back(path);
      if (value.is_object())
        value[key] = std::move(list);
      else
        value = JSONValue{{"answer", std::move(value)}, {key, std::move(list)}};
    };
    add("imagePaths", response.imagePaths);
    add("audioPaths", response.audioPaths);
    return JSONValue{{"value", std::move(value)}};
  }

  // A reference to the caller's function, so a Run must not outlive the call to ScriptRunner::run
  // that made it.
  const ScriptRunner::Invoke& invoke_;
  std::optional<EditorJob> job_;
};

std::string joinedBetween(const std::vector<std::string>& parts, std::string_view between) {
  return fmt::format("{}", fmt::join(parts, between));
}

// The last three non-empty lines of the engine's standard error, on one line.
std::string lastErrorLines(const std::string& errors) {
  // Blank lines are skipped before counting, so “a\n\nb\nc\nd” gives “b c d”. Text after the last
  // newline counts as a line too.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= errors.size()) {
    size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    std::string line = text::trimmed(std::string_view(errors).substr(start, end - start));
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  if (lines.size() > 3) lines.erase(lines.begin(), lines.end() - 3);
  return joinedBetween(lines, " ");
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The engines running in this process, against engineSlots().
class EngineSlots {
public:
  static EngineSlots& shared() {
    static EngineSlots slots;
    return slots;
  }
  // Waits for a free engine until `until` or a stop; false if none came.
  // The wait's own stop callback takes only the condition's inner lock, never
  // mutex_: a stop asked on another thread while this one lets go of the wait
  // holding mutex_ can't wait on it.
  bool take(int slots, Clock::time_point until, std::stop_token stop) {
    // A true result must be matched by exactly one give(). The stop is checked again after the
    // wait, because a slot can be free at the moment the call is cancelled and must then not be
    // taken.
    std::unique_lock lock(mutex_);
    if (!freed_.wait_until(lock, stop, until, [&] { return running_ < slots; }) || stop.stop_requested()) return false;
    ++running_;
    return true;
  }
  void give() {
    std::lock_guard lock(mutex_);
    --running_;
    // All waiters are woken, as each tests its own `slots` and those may differ: every run asks
    // engineSlots() for itself.
    freed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable_any freed_;
  int running_ = 0;
};

}  // namespace

int ScriptRunner::engineSlots() {
  // At least one, since with zero slots no script could ever start.
  if (enginesAtOnce) return std::max(1, *enginesAtOnce);
  // An engine may grow to maxMemory and keeps a processor busy: a few at
  // once, fewer on a small computer.
  long processors = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for what it can't tell. Memory then counts as zero and the result falls to a
  // single engine.
  uint64_t memory = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
  uint64_t byMemory = maxMemory > 0 ? memory / maxMemory : 1;
  // With 8 processors, 16 GB and the default 2 GB per engine, this is min(4, 8) = 4. With 6
  // processors and 5 GB it is min(3, 2) = 2. One processor gives 0, raised to 1.
  return static_cast<int>(std::clamp<uint64_t>(std::min<uint64_t>(uint64_t(processors) / 2, byMemory), 1, 4));
}

const std::string& ScriptRunner::keepTooBig() {
  static const std::string text =
      "keep is over 256 KB and wasn’t kept: what was kept before this script is still there. Keep less.";
  return text;
}

std::string ScriptRunner::sentence(std::string_view text) {
  // “x is not defined” gains a full stop, “Stop!” stays as it is, and blank text becomes a lone
  // full stop.
  std::string out = text::trimmed(text);
  if (out.empty()) return ".";
  for (std::string_view mark : {".", "!", "?", "…"})
    if (out.ends_with(mark)) return out;
  return out + ".";
}

// Writes the shared static settings without a lock, so call it before any script runs.
void ScriptRunner::applyTestSettings() {
  if (!KorvessanPaths::isTesting()) return;
  if (const char* text = std::getenv("KORVESSAN_SCRIPT_SECONDS"); text && *text) {
    double value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    // The whole text has to be a number: “12s” leaves the setting alone, as do infinity and
    // negative values. Zero is accepted here, while the memory and engine settings must be above
    // zero.
    if (error == std::errc() && *end == '\0' && std::isfinite(value) && value >= 0) seconds = value;
  }
  if (const char* text = std::getenv("KORVESSAN_SCRIPT_MEMORY"); text && *text) {
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error == std::errc() && *end == '\0' && value > 0) maxMemory = value;
  }
  if (const char* text = std::getenv("KORVESSAN_SCRIPT_ENGINES"); text && *text) {
    int value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error == std::errc() && *end == '\0' && value > 0) enginesAtOnce = value;
  }
}

std::string ScriptRunner::helperPath() {
  if (helper) return *helper;
  std::error_code error;
  // The resolved path is used, so a link to the program leads to the folder it really lives in.
  // For /usr/bin/server the search tries /usr/libexec/korvessan/korvessan and then
  // /usr/bin/korvessan.
  fs::path self = fs::canonical("/proc/self/exe", error);
  if (!error) {
    if (self.filename() == "korvessan") return self.string();
    for (const fs::path& candidate :
         {self.parent_path().parent_path() / "libexec" / "korvessan" / "korvessan", self.parent_path() / "korvessan"})
      if (isExecutableFile(candidate)) return candidate.string();
  }
  throw KorvessanError("script_unavailable",
                       "Korvessan’s script helper isn’t here, so scripts can’t run. Make the calls one at a time.");
}

ToolResponse ScriptRunner::run(const std::string& code, const std::shared_ptr<KeptValues>& kept, const Invoke& invoke) {
  // Taken before the wait for an engine, and the watchdog measures from here. A script that waited
  // 60 of its 240 seconds therefore has 180 left for its own work.
  const Clock::time_point start = Clock::now();
  // The settings are read once, so the watchdog, the engine and the error texts agree on the same
  // limits throughout the run.
  const double limit = seconds;
  const uint64_t memoryLimit = maxMemory;
  const CallContext outer = CallContext::current();
  ToolTime toolTime;
  // Looked up before a slot is taken: a missing helper fails at once instead of after a wait.
  const std::string path = helperPath();

  // A script past the engines at once waits for one, within its own limit.
  const int slots = engineSlots();
  // An infinite or huge limit is held to 1e9 seconds, because a larger one could overflow the
  // clock's integer ticks when converted.
  auto until = start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::isfinite(limit) ? std::min(limit, 1e9) : 1e9));
  if (!EngineSlots::shared().take(slots, until, outer.stop)) {
    if (outer.stop.stop_requested()) throw CancellationError();
    throw KorvessanError(
        "script_busy",
        fmt::format("{} already running and none ended within this one’s {} minutes, so it didn’t start. Call "
                    "korvessan_run again once they have answered.",
                    slots == 1 ? std::string("1 script was") : fmt::format("{} scripts were", slots),
                    static_cast<int64_t>(std::min(std::trunc(limit / 60), 9.0e15))));
  }
  // Declared before the engine and so destroyed after it: the slot is free again only when the
  // engine has been waited for.
  struct GiveBack {
    ~GiveBack() { EngineSlots::shared().give(); }
  } giveBack;

  ChildLaunch how;
  how.program = path;
  how.arguments = {"script"};
  how.exactEnvironment = true;
  how.environment["HOME"] = homeFolder();
  const char* lang = std::getenv("LANG");
  how.environment["LANG"] = lang && *lang ? lang : "en_US.UTF-8";
  if (const char* tz = std::getenv("TZ")) how.environment["TZ"] = tz;
  how.input = ChildStream::pipe;
  how.output = ChildStream::pipe;
  how.errors = ChildStream::pipe;
  ChildProcess engine = ChildProcesses::launch(how);

  std::mutex stopMutex;
  std::optional<Stop> stopReason;
  std::stop_source reading;
  // Called by the watchdog and by the reading loop. The first reason stays. It is stored before
  // the kill, so when the engine's output closes because of it, run() already finds the reason.
  auto stopWith = [&](Stop reason) {
    {
      std::lock_guard lock(stopMutex);
      if (!stopReason) stopReason = reason;
    }
    engine.signal(SIGKILL);
    reading.request_stop();
  };
  auto stopped = [&] {
    std::lock_guard lock(stopMutex);
    return stopReason;
  };

  // Kept for the whole run, because write() later compares the script's final keep with it to see
  // which keys the script itself changed.
  const JSONValue sentKeep = kept ? kept->read() : JSONValue::object();
  writeMessage(engine.input(), JSONValue{{"code", code}, {"keep", sentKeep}, {"seconds", limit}});

  // The watchdog: own time and memory, every quarter second.
  struct Watchdog {
    std::mutex mutex;
    std::condition_variable told;
    bool ended = false;
  } watchdog;
  std::thread watcher([&] {
    std::unique_lock lock(watchdog.mutex);
    for (;;) {
      // Wakes early only when the run has ended; otherwise the quarter second passes and the
      // limits are checked.
      if (watchdog.told.wait_until(lock, Clock::now() + std::chrono::milliseconds(250), [&] { return watchdog.ended; }))
        return;
      Clock::time_point now = Clock::now();
      std::optional<Stop> reason;
      // Time is checked first, so it is the reason given when both limits are passed. Memory that
      // can't be read doesn't stop the script.
      if (std::chrono::duration<double>(toolTime.ownTime(start, now)).count() > limit) {
        reason = Stop::time;
      } else if (auto memory = memoryOf(engine.pid()); memory && *memory > memoryLimit) {
        reason = Stop::memory;
      }
      if (reason) {
        stopWith(*reason);
        return;
      }
    }
  });

  // Whatever way the run ends: the watchdog stops and the engine is gone.
  struct Ending {
    // Destroying a std::thread that is still joinable terminates the process. This guard is
    // declared right after the thread, so the join also happens when something below throws.
    Watchdog& watchdog;
    std::thread& watcher;
    ChildProcess& engine;
    ~Ending() {
      {
        std::lock_guard lock(watchdog.mutex);
        watchdog.ended = true;
      }
      watchdog.told.notify_all();
      if (watcher.joinable()) watcher.join();
      if (engine.isRunning()) engine.signal(SIGKILL);
      engine.wait();
    }
  } ending{watchdog, watcher, engine};

  // Atomic because the caller's stop may come from another thread. It is set before the kill, so a
  // read that ends through the closed pipe is still recognised as a cancellation.
  std::atomic<bool> callerCancelled = false;
  // If the stop was requested already, the callback runs right here in the constructor. Its
  // destructor runs before the engine's and waits for a callback in progress, so the references it
  // captured stay valid.
  std::stop_callback onCancel(outer.stop, [&] {
    callerCancelled = true;
    reading.request_stop();
    engine.signal(SIGKILL);
  });

  Run run(invoke, outer.job);
  {
    // The script's calls wait as its own call does, lending its place
    // meanwhile, and within its limit while their film is known held.
    CallScope scope(
        CallContext{outer.job, true, reading.get_token(), nullptr, std::nullopt, outer.waits, outer.waitsEnd});
    try {
      run.read(engine, reading.get_token(), toolTime, stopWith);
    } catch (const CancellationError&) {
      // A recorded reason means that our own stop caused the exception, and a clearer error is
      // built from it below. Without a reason it came from a tool or the caller and goes on up.
      if (callerCancelled || !stopped()) throw;
    }
  }
  // Killing the engine can also end read() normally, by closing its output, so the cancellation is
  // checked again without an exception.
  if (callerCancelled) throw CancellationError();
  engine.wait();

  Collected& got = run.collected;
  std::optional<std::string> keepText, keepNote;
  // Done before the errors below are thrown, so what a failing script put in `keep` is kept too. A
  // value that is neither an object nor a string changes nothing and adds no note.
  if (kept && got.keep) {
    const JSONValue& keep = *got.keep;
    if (keep.is_object()) {
      if (KeptValues::Written written = kept->write(keep, sentKeep)) {
        // Read after the merge, so the names include those that other scripts have kept.
        auto names = kept->names();
        if (written.unsaved)
          keepNote = "keep couldn’t be saved (" + *written.unsaved +
                     "): a later script finds it only while this tool server runs.";
        else if (!names.empty())
          keepText = joinedBetween(names, ", ");
      } else {
        keepNote = keepTooBig();
      }
    } else if (keep.is_string()) {
      // A string stands for a keep the engine couldn't send: “big” for its size, any other text
      // for values that aren't plain.
      keepNote = keep == "big" ? keepTooBig()
                               : "keep wasn’t kept: it has to be an object of plain values (no functions, cycles or "
                                 "BigInt). What was kept before this script is still there.";
    }
  }
  std::string printedNote, callsNote;
  if (!got.printed.empty()) printedNote = " It printed: " + lastCharacters(joinedBetween(got.printed, " | "), 1000);
  if (got.calls > 0)
    callsNote = fmt::format(" {} call{} had run; changes they made stay.", got.calls, got.calls == 1 ? "" : "s");

  // Checked ahead of `failure` and `done`, so a script that went past a limit is reported as
  // stopped even if its answer had already arrived.
  if (auto reason = stopped()) {
    switch (*reason) {
      case Stop::time:
        throw KorvessanError(
            "script_too_long",
            fmt::format("The script worked past {} minutes on its own (the tools’ time doesn’t count) and was "
                        "stopped.{} Do less in one script, or look for a loop that never ends.{}",
                        static_cast<int64_t>(std::min(std::trunc(limit / 60), 9.0e15)), callsNote, printedNote));
      case Stop::memory:
        throw KorvessanError("script_too_big",
                             fmt::format("The script used more than {} GB of memory and was stopped.{} Keep less at "
                                         "once.{}",
                                         memoryLimit / 1073741824ull, callsNote, printedNote));
      case Stop::longLine:
        throw KorvessanError("script_too_big", fmt::format("The script sent more than 8 MB at once and was "
                                                           "stopped.{} Send and return less.{}",
                                                           callsNote, printedNote));
    }
  }
  if (got.failure) {
    std::string message;
    if (got.failure->second >= 1) message = fmt::format("Line {}: ", got.failure->second);
    message += sentence(got.failure->first) + callsNote;
    if (keepNote) message += " " + *keepNote;
    throw KorvessanError("script_failed", message + printedNote);
  }
  // The engine ended without a closing message, for example by crashing. The end of its standard
  // error is then the best explanation at hand.
  if (!got.done) {
    std::string lines = lastErrorLines(run.errors);
    throw KorvessanError("script_failed", "The script stopped without an answer" +
                                              (lines.empty() ? std::string() : " (" + lines + ")") + "." + callsNote +
                                              printedNote);
  }

  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // `seconds` is the whole time since the call came in, including tools and the wait for an
  // engine, rounded to tenths: 3.14 becomes 3.1.
  JSONValue value{{"result", *got.done}, {"calls", got.calls}, {"seconds", std::round(elapsed * 10) / 10}};
  // The cut itself was made before the answer arrived; here it is only reported. If both sizes are
  // set, the one in bytes is named.
  if (got.cutBytes)
    value["cut"] = fmt::format("The answer was {} bytes and is cut at 160000 bytes: return less.", *got.cutBytes);
  else if (got.cutFrom)
    value["cut"] = fmt::format("The answer was {} characters and is cut at 40000: return less.", *got.cutFrom);
  if (!got.printed.empty()) value["printed"] = got.printed;
  if (keepNote)
    value["keep"] = *keepNote;
  else if (keepText)
    value["keep"] = *keepText;

  ToolResponse response;
  response.value = std::move(value);
  std::vector<std::string> strips;
  // A file may have been removed since the tool made it, so only those still there are listed.
  for (const auto& strip : got.watched)
    if (fileExists(strip)) strips.push_back(strip);
  response.imagePaths = strips;
  size_t images = 0, sounds = 0, asked = 0;
  for (const auto& shown : got.shown) {
    // A filmstrip is in the answer already, so showing it neither repeats it nor uses up one of
    // the 8 images.
    if (std::find(strips.begin(), strips.end(), shown) != strips.end()) continue;
    ++asked;
    bool rendered = std::find(got.rendered.begin(), got.rendered.end(), shown) != got.rendered.end();
    bool sound = std::find(got.sounds.begin(), got.sounds.end(), shown) != got.sounds.end();
    if (rendered && images < static_cast<size_t>(maxShown) && fileExists(shown)) {
      response.imagePaths.push_back(shown);
      ++images;
    } else if (sound && sounds < static_cast<size_t>(maxSounds) && fileExists(shown)) {
      response.audioPaths.push_back(shown);
      ++sounds;
    }
  }
  // If 10 images were asked for and all exist, 8 are added and 8 < 10 brings the note. An unknown
  // path or a missing file has the same effect.
  if (images + sounds < asked)
    response.value["notShown"] =
        "show takes the imagePaths or audioPaths a tool returned in this script, up to 8 images and 2 sounds.";
  return response;
}

std::optional<ToolResponse> invokeScript(ToolRuntime& runtime, const std::string& name, const JSONValue& arguments) {
  if (name != ToolCatalog::runName) return std::nullopt;
  std::string code = json::requiredString(arguments, "code");
  // The keep object goes by the film's cache folder, so scripts on the same film share it.
  // Capturing `runtime` by reference is enough, as run() returns only after the script has ended.
  return ScriptRunner::run(code, KeptValues::forThisProcess(runtime.cacheDirectory()),
                           [&runtime](const std::string& tool, const JSONValue& toolArguments) {
                             return runtime.invoke(tool, toolArguments);
                           });
}

}  // namespace korvessan
