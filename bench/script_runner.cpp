// The script tool: how long the real engine takes from its start to its first
// call line, and what one tool call of a 300-call script costs with the real
// engine beside an engine that only speaks the protocol (the stub the tests
// use). The tools answer at once, so the round trip is the runner's and the
// engine's alone.

#include "tools/runtime/ToolResponse.hpp"
#include "tools/script/ScriptRunner.hpp"

#include "core/support/ChildProcesses.hpp"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

using namespace korvessan;

// Built only beside the tests' stub engine (see bench/CMakeLists.txt).
#if defined(KORVESSAN_BINARY) && defined(STUB_SCRIPT_ENGINE)
namespace {

using Clock = std::chrono::steady_clock;

void EngineStartToFirstCall(benchmark::State& state) {
  const std::string start = R"({"code":"korvessan.timeline(); return 1","keep":{},"seconds":240})"
                            "\n";
  for (auto _ : state) {
    ChildLaunch how;
    how.program = KORVESSAN_BINARY;
    how.arguments = {"script"};
    how.input = ChildStream::pipe;
    how.errors = ChildStream::null;
    auto began = Clock::now();
    ChildProcess engine = ChildProcesses::launch(how);
    if (::write(engine.input(), start.data(), start.size()) != static_cast<ssize_t>(start.size()))
      state.SkipWithError("the engine took no script");
    char c;
    while (::read(engine.output(), &c, 1) == 1 && c != '\n') {
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
    engine.closeInput();
    engine.wait();
  }
}
BENCHMARK(EngineStartToFirstCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The time of one call: a 300-call script less a script without calls, over 300.
void perCall(benchmark::State& state, const char* engine, const std::string& calls, const std::string& none) {
  ScriptRunner::helper = engine;
  ScriptRunner::Invoke invoke = [](const std::string&, const JSONValue&) {
    return ToolResponse{JSONValue{{"editRevision", 0}}, {}, {}};
  };
  for (auto _ : state) {
    auto began = Clock::now();
    ScriptRunner::run(none, nullptr, invoke);
    auto middle = Clock::now();
    ToolResponse answer = ScriptRunner::run(calls, nullptr, invoke);
    auto ended = Clock::now();
    if (answer.value["calls"] != 300) state.SkipWithError("the script didn't make 300 calls");
    state.SetIterationTime(std::chrono::duration<double>((ended - middle) - (middle - began)).count() / 300);
  }
  ScriptRunner::helper.reset();
}

void CallRoundTripRealEngine(benchmark::State& state) {
  perCall(state, KORVESSAN_BINARY, "for (let i = 0; i < 300; i++) korvessan.timeline(); return 1", "return 1");
}
BENCHMARK(CallRoundTripRealEngine)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void CallRoundTripStubEngine(benchmark::State& state) {
  perCall(state, STUB_SCRIPT_ENGINE, R"([{"repeat":300,"step":{"call":"korvessan_timeline"}},{"done":1}])",
          R"([{"done":1}])");
}
BENCHMARK(CallRoundTripStubEngine)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
#endif
