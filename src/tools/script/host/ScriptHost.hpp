#pragma once

// `korvessan script`: the engine side of korvessan_run. One process runs one
// script: it reads the script from standard input, sets up a JavaScriptCore
// context, closes itself off from every operating-system service but its
// standard streams, runs the script and speaks JSON lines with the runner.
// Every effect of a script goes through the runner's tool calls.

#include "core/json/Json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan::ScriptHost {

// The whole script mode; never returns. Exit statuses: 0 after a reported
// run (or when the runner has gone), 1 when the script couldn't start, 3 when
// the parent process is gone.
[[noreturn]] void serve();

// Closes the process off: no writable and executable mapping, no new
// privileges, and a system-call filter on every thread that allows reading
// standard input, writing standard output and error, memory without
// execution, futexes, clocks and sleeps, and exiting. None when closed off,
// else why not.
std::optional<std::string> closeOff();

// One message as a JSON line on standard output, in one write; a failed
// write (the runner has gone) ends the process with status 0.
void write(const JSONValue& message);

// The agent's line from an engine stack text: the first "script.js:<n>"
// frame, less the wrapper's first line, at most `lines`; 0 for none.
int64_t line(std::string_view stack, int64_t lines);

// The processor-time limits for a script of `seconds`: max(seconds, 1) + 15
// and + 30, clamped to what a limit can hold.
std::pair<uint64_t, uint64_t> processorLimits(double seconds);

// The fixed script that installs the globals the agent's code sees.
extern const char* const prelude;
// The expression that makes the engine load its time-zone, locale and
// collation data before the process is closed off.
extern const char* const probe;

}  // namespace korvessan::ScriptHost
