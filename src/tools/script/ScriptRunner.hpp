#pragma once

// korvessan_run: one script per call, in a fresh script engine process
// (`korvessan script`). The engine's tool calls come back here one at a time
// and run on the film's own runtime under the same checks and per-call limit
// as an agent's direct calls; what the script returns, prints, shows and
// keeps becomes the tool's answer. The engine's own time and memory are
// watched from here, and it is killed through its pidfd when it goes past them.

#include "core/json/Json.hpp"
#include "tools/runtime/ToolResponse.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

class KeptValues;

struct ScriptRunner {
  // The engine executable; when set it replaces the search of helperPath().
  static inline std::optional<std::string> helper;
  // The script's own-time limit in seconds (tool time doesn't count); also
  // sent to the engine, which sets its processor-time limit from it.
  static inline double seconds = 240.0;
  // The engine's resident and swapped memory may not pass this.
  static inline uint64_t maxMemory = 2147483648ull;

  // Engines that may run at once in this process; unset, engineSlots()
  // chooses by the processors and the memory. Scripts past it wait their turn.
  static inline std::optional<int> enginesAtOnce;
  static int engineSlots();

  static constexpr int maxCalls = 300;
  static constexpr int maxWatched = 12;
  static constexpr int maxShown = 8;
  static constexpr int maxSounds = 2;
  static constexpr int maxAnswer = 40000;
  static constexpr int maxPrinted = 8000;
  static constexpr int maxPrintedLines = 200;
  // One line from the engine may not pass this many bytes.
  static constexpr size_t maxLine = 8388608;

  enum class Stop { time, memory, longLine };

  // Runs a tool for the script; callable on any thread.
  using Invoke = std::function<ToolResponse(const std::string& name, const JSONValue& arguments)>;

  // Runs one script and answers {result, calls, seconds, ...}, or throws
  // "script_unavailable", "script_failed", "script_too_long" or
  // "script_too_big", or "script_busy" when no engine was free within the
  // script's own limit. Without `kept` the script starts with an empty keep
  // and nothing is written back. A cancelled call kills the engine and
  // throws CancellationError.
  static ToolResponse run(const std::string& code, const std::shared_ptr<KeptValues>& kept, const Invoke& invoke);

  // The engine executable: `helper`, else this executable when it is
  // `korvessan`, else `korvessan` in <exe dir>/../libexec/korvessan or in
  // <exe dir>; else "script_unavailable".
  static std::string helperPath();

  // Trimmed, and ended with a full stop unless it ends in . ! ? or ….
  static std::string sentence(std::string_view text);
  static const std::string& keepTooBig();

  // In test mode, KORVESSAN_SCRIPT_SECONDS, KORVESSAN_SCRIPT_MEMORY and
  // KORVESSAN_SCRIPT_ENGINES set `seconds`, `maxMemory` and `enginesAtOnce`.
  static void applyTestSettings();
};

// The script family's handler: korvessan_run on `runtime`'s film, none for
// any other name.
class ToolRuntime;
std::optional<ToolResponse> invokeScript(ToolRuntime& runtime, const std::string& name, const JSONValue& arguments);

}  // namespace korvessan
