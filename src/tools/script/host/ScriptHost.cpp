#include "tools/script/host/ScriptHost.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"
#include "tools/script/ScriptRunner.hpp"

#include <jsc/jsc.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The engine's allocator, where it is the engine's own (absent where the
// engine was built on the system's).
extern "C" void pas_scavenger_suspend(void) __attribute__((weak));

namespace korvessan::ScriptHost {

namespace {

constexpr size_t keptMost = 256000;
// The answer sent whole: 40,000 characters, and no more bytes than 40,000
// characters of one code point each can take. A character can be any number
// of code points long (a letter under thousands of accents).
constexpr size_t answerCharacters = 40000;
constexpr size_t answerBytes = 4 * answerCharacters;

struct Cut {
  size_t characters = 0;  // in the whole text
  size_t kept = 0;        // bytes of the text up to the cut
};

// Where a UTF-8 text is cut to at most `characters` characters and `bytes`
// bytes, always between characters; and how many characters the text has.
Cut cutOf(std::string_view text, size_t characters, size_t bytes) {
  Cut cut;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_SUCCESS(status)) it->setText(utext, status);
  if (U_FAILURE(status)) {
    if (utext) utext_close(utext);
    cut.characters = text.size();
    cut.kept = std::min({text.size(), characters, bytes});
    return cut;
  }
  it->first();
  bool cutting = true;
  for (int32_t next = it->next(); next != icu::BreakIterator::DONE; next = it->next()) {
    ++cut.characters;
    size_t at = static_cast<size_t>(next);
    if (cutting && cut.characters <= characters && at <= bytes)
      cut.kept = at;
    else
      cutting = false;
  }
  utext_close(utext);
  return cut;
}

// Per-run state, touched only on the engine's thread.
struct RunState {
  int64_t lines = 1;
  bool finished = false;
  int printedLines = 0;
  size_t printedCharacters = 0;
  std::optional<std::pair<std::string, int64_t>> exception;
  std::string input;  // what came on standard input past the last line taken
};

RunState state;

[[noreturn]] void end(int status) {
  ::_exit(status);
}

// One line of standard input without its line feed; none at its end.
std::optional<std::string> readLine() {
  for (;;) {
    if (size_t end = state.input.find('\n'); end != std::string::npos) {
      std::string line = state.input.substr(0, end);
      state.input.erase(0, end + 1);
      return line;
    }
    char chunk[65536];
    ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    state.input.append(chunk, static_cast<size_t>(n));
  }
}

void failed(const std::string& text, std::optional<int64_t> where, std::optional<JSONValue> keep = std::nullopt) {
  JSONValue message{{"failed", text}};
  if (where) message["line"] = *where;
  if (keep) message["keep"] = std::move(*keep);
  write(message);
}

int64_t mapped(int64_t engineLine) {
  return engineLine < 2 ? 0 : std::min(engineLine - 1, state.lines);
}

// The kept values as the runner takes them: the object, or why not.
JSONValue keptValue(const char* text) {
  std::string_view kept = text ? text : "";
  if (kept.size() > keptMost) return "big";
  try {
    JSONValue value = json::parse(kept);
    if (value.is_object()) return value;
  } catch (...) {
  }
  return "unreadable";
}

char* callBridge(const char* name, const char* argumentsText, gpointer) {
  JSONValue arguments;
  try {
    arguments = json::parse(argumentsText ? argumentsText : "");
  } catch (...) {
    return g_strdup(
        json::dump(JSONValue{{"error",
                              {{"code", "invalid_arguments"},
                               {"message", "The arguments aren’t JSON Korvessan can read. Nothing was run."}}}})
            .c_str());
  }
  std::string tool = name ? name : "";
  if (!tool.starts_with("korvessan_")) tool = "korvessan_" + tool;
  write(JSONValue{{"call", tool}, {"arguments", std::move(arguments)}});
  std::optional<std::string> answer = readLine();
  if (!answer) end(0);
  return g_strdup(answer->c_str());
}

void printBridge(const char* text, gpointer) {
  if (state.printedLines >= 200 || state.printedCharacters > 7999) return;
  std::string_view printed = text ? text : "";
  ++state.printedLines;
  state.printedCharacters += std::max<size_t>(text::graphemeCount(printed), 1);
  write(JSONValue{{"print", text::graphemePrefix(printed, 8000)}});
}

void doneBridge(const char* resultText, const char* shownText, const char* keptText, gpointer) {
  state.finished = true;
  JSONValue shown = JSONValue::array();
  try {
    JSONValue list = json::parse(shownText ? shownText : "");
    if (list.is_array() && std::all_of(list.begin(), list.end(), [](const JSONValue& v) { return v.is_string(); }))
      shown = std::move(list);
  } catch (...) {
  }
  std::string_view result = resultText ? resultText : "null";
  Cut cut = cutOf(result, answerCharacters, answerBytes);
  if (cut.kept == result.size()) {
    JSONValue value;
    try {
      value = json::parse(result);
    } catch (...) {
      failed("The script’s answer isn’t JSON Korvessan can read", std::nullopt);
      return;
    }
    write(JSONValue{{"done", std::move(value)}, {"shown", std::move(shown)}, {"keep", keptValue(keptText)}});
  } else {
    JSONValue message{{"done", std::string(result.substr(0, cut.kept))},
                      {"cutFrom", cut.characters},
                      {"shown", std::move(shown)},
                      {"keep", keptValue(keptText)}};
    // Cut for its bytes, not its characters: the runner says so.
    if (cut.characters <= answerCharacters) message["cutBytes"] = result.size();
    write(message);
  }
}

void failBridge(const char* message, const char* stack, const char* keptText, gpointer) {
  state.finished = true;
  failed(message ? message : "", line(stack ? stack : "", state.lines), keptValue(keptText));
}

void onException(JSCContext*, JSCException* exception, gpointer) {
  std::string text = "an error";
  if (exception) {
    if (char* described = jsc_exception_to_string(exception)) {
      if (*described) text = described;
      g_free(described);
    }
  }
  state.exception = {text, mapped(exception ? static_cast<int64_t>(jsc_exception_get_line_number(exception)) : 0)};
}

void setFunction(JSCContext* context, const char* name, GCallback callback, GType returns, guint count) {
  JSCValue* function = nullptr;
  if (count == 1)
    function = jsc_value_new_function(context, name, callback, nullptr, nullptr, returns, 1, G_TYPE_STRING);
  else if (count == 2)
    function =
        jsc_value_new_function(context, name, callback, nullptr, nullptr, returns, 2, G_TYPE_STRING, G_TYPE_STRING);
  else
    function = jsc_value_new_function(context, name, callback, nullptr, nullptr, returns, 3, G_TYPE_STRING,
                                      G_TYPE_STRING, G_TYPE_STRING);
  jsc_context_set_value(context, name, function);
  g_object_unref(function);
}

JSCValue* evaluate(JSCContext* context, const std::string& code, const char* source) {
  return source
             ? jsc_context_evaluate_with_source_uri(context, code.c_str(), static_cast<gssize>(code.size()), source, 1)
             : jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
}

pid_t watchedParent = 0;

void lookForParent(int) {
  const pid_t now = ::getppid();
  if (now == 1 || now != watchedParent) ::_exit(3);
}

// Ends the process when its parent is gone; never stopped. A timer's signal
// each second looks, not a thread: under a limit on tasks the process itself
// may be all there is room for, and a thread refused would end the script.
void watchParent(pid_t parent) {
  watchedParent = parent;
  struct sigaction look {};
  look.sa_handler = lookForParent;
  look.sa_flags = SA_RESTART;
  sigemptyset(&look.sa_mask);
  ::sigaction(SIGALRM, &look, nullptr);
  // Whatever mask the process was started with.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
  const itimerval everySecond{{1, 0}, {1, 0}};
  ::setitimer(ITIMER_REAL, &everySecond, nullptr);
}

// The C library reads the time-zone file again on every local-time call
// unless TZ names the zone; the file can't be read once the process is closed
// off. The zone /etc/localtime links to is named, else the file itself.
void nameTimeZone() {
  if (const char* zone = std::getenv("TZ"); zone && *zone) return;
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", error);
  std::string text = target.string();
  size_t at = text.find("zoneinfo/");
  std::string name = !error && at != std::string::npos ? text.substr(at + 9) : ":/etc/localtime";
  ::setenv("TZ", name.c_str(), 1);
  ::tzset();
}

// Before the first context: no code pages, no WebAssembly, and no collector
// helper threads that could start once the process is closed off.
void setEngineOptions() {
  // The allocator starts a thread of its own to give memory back, at its
  // first allocation, and ends the process when it can't have one; a
  // script's process lives minutes and gives its memory back as it ends.
  if (pas_scavenger_suspend) pas_scavenger_suspend();
  jsc_options_set_boolean(JSC_OPTIONS_USE_JIT, FALSE);
  jsc_options_set_boolean("useWasm", FALSE);
  jsc_options_set_boolean("useConcurrentGC", FALSE);
  jsc_options_set_uint("numberOfGCMarkers", 1);
  jsc_options_set_boolean("useParallelMarkingConstraintSolver", FALSE);
}

}  // namespace

void write(const JSONValue& message) {
  std::string line;
  try {
    line = json::dump(message);
  } catch (...) {
    return;
  }
  line += '\n';
  size_t written = 0;
  while (written < line.size()) {
    ssize_t n = ::write(1, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) end(0);
    written += static_cast<size_t>(n);
  }
}

int64_t line(std::string_view stack, int64_t lines) {
  constexpr std::string_view marker = "script.js:";
  size_t start = 0;
  while (start < stack.size()) {
    size_t stop = stack.find('\n', start);
    if (stop == std::string_view::npos) stop = stack.size();
    std::string_view text = stack.substr(start, stop - start);
    start = stop + 1;
    size_t at = text.find(marker);
    if (at == std::string_view::npos) continue;
    size_t digits = at + marker.size(), end = digits;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == digits) continue;
    // Eighteen digits always fit; longer runs are past any script's end.
    std::string_view number = text.substr(digits, std::min<size_t>(end - digits, 18));
    int64_t value = 0;
    for (char c : number) value = value * 10 + (c - '0');
    if (end - digits > 18) value = INT64_MAX;
    return value < 2 ? 0 : std::min(value - 1, lines);
  }
  return 0;
}

std::pair<uint64_t, uint64_t> processorLimits(double seconds) {
  // A limit past this is as good as none, and the arithmetic stays exact.
  constexpr double largest = 4.0e15;
  double s = std::isfinite(seconds) ? std::max(seconds, 1.0) : (seconds > 0 ? largest : 1.0);
  s = std::min(std::trunc(s), largest);
  return {static_cast<uint64_t>(s) + 15, static_cast<uint64_t>(s) + 30};
}

void serve() {
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t parent = ::getppid();

  std::optional<std::string> first = readLine();
  JSONValue start;
  try {
    if (first) start = json::parse(*first);
  } catch (...) {
  }
  const JSONValue& codeValue = json::member(start, "code");
  if (!codeValue.is_string()) {
    failed("No script came", std::nullopt);
    end(1);
  }
  const std::string code = codeValue.get<std::string>();
  state.lines = static_cast<int64_t>(std::count(code.begin(), code.end(), '\n')) + 1;
  const JSONValue& secondsValue = json::member(start, "seconds");
  double seconds = secondsValue.is_number() ? secondsValue.get<double>() : ScriptRunner::seconds;
  auto [soft, hard] = processorLimits(seconds);
  rlimit cpu{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
  ::setrlimit(RLIMIT_CPU, &cpu);

  watchParent(parent);
  nameTimeZone();

  setEngineOptions();
  JSCContext* context = jsc_context_new();
  setFunction(context, "__call", G_CALLBACK(callBridge), G_TYPE_STRING, 2);
  setFunction(context, "__print", G_CALLBACK(printBridge), G_TYPE_NONE, 1);
  setFunction(context, "__done", G_CALLBACK(doneBridge), G_TYPE_NONE, 3);
  setFunction(context, "__fail", G_CALLBACK(failBridge), G_TYPE_NONE, 3);
  std::string kept = "{}";
  try {
    const JSONValue& keep = json::member(start, "keep");
    kept = json::dump(keep.is_object() ? keep : JSONValue::object());
  } catch (...) {
  }
  JSCValue* keptString = jsc_value_new_string(context, kept.c_str());
  jsc_context_set_value(context, "__kept", keptString);
  g_object_unref(keptString);
  jsc_context_push_exception_handler(context, onException, nullptr, nullptr);

  g_object_unref(evaluate(context, prelude, nullptr));
  g_object_unref(evaluate(context, probe, nullptr));
  if (state.exception) {
    failed("Korvessan couldn’t set up the script", std::nullopt);
    end(1);
  }

  // A crash from here on leaves its file to the launcher, which sees the signal.
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) ::signal(signal, SIG_DFL);
  if (auto reason = closeOff()) {
    failed("Korvessan couldn’t close off the script (" + *reason + "), so it didn’t run", std::nullopt);
    end(1);
  }

  JSCValue* body = evaluate(context, "(async function () {\n" + code + "\n})", "script.js");
  if (state.exception) {
    failed(state.exception->first, state.exception->second);
    end(0);
  }
  if (jsc_value_is_object(body)) {
    JSCValue* begin = jsc_context_get_value(context, "__start");
    JSCValue* returned = jsc_value_function_call(begin, JSC_TYPE_VALUE, body, G_TYPE_NONE);
    if (returned) g_object_unref(returned);
    g_object_unref(begin);
  }
  if (state.finished) end(0);
  if (state.exception) {
    failed(state.exception->first, state.exception->second);
    end(0);
  }
  failed("The script ended waiting on something that never came (an await on a promise nothing settles)", 0);
  end(0);
}

}  // namespace korvessan::ScriptHost

// What `korvessan script` finds in this library.
extern "C" [[noreturn]] void korvessan_script_serve() {
  korvessan::ScriptHost::serve();
}
