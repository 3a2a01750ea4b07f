// Reading agents' output: 100,000 lines each of Claude Code, Codex and the
// agent client protocol through the runner's parsers, beside decoding the
// same lines with the JSON library alone. The parsers should keep at least
// 0.7 of the bare decoding rate.

#include "editor/streams/ACPConversation.hpp"
#include "editor/streams/StreamParsers.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace korvessan;

namespace {

// Lines per stream, so the three together hold 300,000.
constexpr int lineCount = 100'000;

std::vector<std::string> claudeLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < lineCount; ++i) {
    switch (i % 3) {
      case 0:
        lines.push_back(
            R"({"type":"assistant","message":{"id":"m)" + std::to_string(i) +
            R"(","content":[{"type":"text","text":"Looking at the takes of scene 4 now."},{"type":"tool_use","id":"toolu_)" +
            std::to_string(i) +
            R"(","name":"mcp__korvessan__korvessan_run","input":{"code":"const t = await korvessan.timeline({}); return t.clips.length;"}}]},"session_id":"5c1f"})");
        break;
      case 1:
        lines.push_back(
            R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_)" +
            std::to_string(i - 1) +
            R"(","is_error":false,"content":[{"type":"text","text":"42 clips on V1, 3 on V2"}]}]},"session_id":"5c1f"})");
        break;
      default:
        lines.push_back(
            R"({"type":"result","subtype":"success","is_error":false,"total_cost_usd":0.125,"result":"Done.","session_id":"5c1f"})");
    }
  }
  return lines;
}

std::vector<std::string> codexLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < lineCount; ++i) {
    std::string id = "item_" + std::to_string(i / 2);
    if (i % 2 == 0)
      lines.push_back(
          R"({"type":"item.started","item":{"id":")" + id +
          R"(","type":"mcp_tool_call","server":"korvessan","tool":"korvessan_run","arguments":"{\"code\":\"return await korvessan.dailies({})\"}","status":"in_progress"}})");
    else
      lines.push_back(
          R"({"type":"item.completed","item":{"id":")" + id +
          R"(","type":"mcp_tool_call","server":"korvessan","tool":"korvessan_run","status":"completed","result":{"content":[{"type":"text","text":"12 takes logged"}]}}})");
  }
  return lines;
}

// The session ID written into these lines is the one the benchmarks set on their ACPConversation;
// change both together.
std::vector<std::string> acpLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < lineCount; ++i) {
    // Paired as in codexLines. The literals below need the x delimiter, because the title ends in
    // a bracket and a quote, which would close a plain raw string early.
    std::string id = "call_" + std::to_string(i / 2);
    if (i % 2 == 0)
      lines.push_back(
          R"x({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s","update":{"sessionUpdate":"tool_call","toolCallId":")x" +
          id +
          R"x(","title":"korvessan_run (korvessan MCP Server)","kind":"other","status":"in_progress","rawInput":{"code":"return 1"}}}})x");
    else
      lines.push_back(
          R"x({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s","update":{"sessionUpdate":"tool_call_update","toolCallId":")x" +
          id + R"x(","status":"completed","content":[{"type":"content","content":{"type":"text","text":"1"}}]}}})x");
  }
  return lines;
}

struct Corpus {
  std::vector<std::string> claude = claudeLines(), codex = codexLines(), acp = acpLines();
  // Adds up the line lengths anew on each call, without line ends; the benchmarks call it after
  // their loops, outside the timing.
  int64_t bytes() const {
    int64_t n = 0;
    for (const auto* set : {&claude, &codex, &acp})
      for (const auto& l : *set) n += int64_t(l.size());
    return n;
  }
};

const Corpus& corpus() {
  // The tool catalog is built once per process; not part of reading lines.
  static const bool warm = !ACPConversation::korvessanTools().empty();
  // Kept for the whole process, so the references handed out by this function and by stream stay
  // valid.
  static const Corpus c;
  benchmark::DoNotOptimize(warm);
  return c;
}

// The baseline for parsers: the same lines in the same order, so their rates compare directly. If
// this reads 1,000,000 lines a second, the parsers should reach 700,000.
void decodeOnly(benchmark::State& state) {
  const auto& c = corpus();
  for (auto _ : state) {
    for (const auto* set : {&c.claude, &c.codex, &c.acp})
      for (const auto& line : *set) benchmark::DoNotOptimize(JSONValue::parse(line, nullptr, false));
  }
  // One pass counts as 300,000 items, which turns the reported rate into lines per second.
  state.SetItemsProcessed(state.iterations() * 3 * lineCount);
  state.SetBytesProcessed(state.iterations() * c.bytes());
}
BENCHMARK(decodeOnly)->Unit(benchmark::kMillisecond);

void parsers(benchmark::State& state) {
  const auto& c = corpus();
  for (auto _ : state) {
    // New parsers for each pass, since the same IDs come round again and nothing remembered from
    // the last pass should affect this one.
    ClaudeStreamParser claude;
    CodexStreamParser codex;
    ACPConversation acp;
    acp.sessionID = "s";
    // Adding up the events uses what each parser returns, so the compiler cannot drop the work.
    size_t events = 0;
    for (const auto& line : c.claude) events += claude.parse(line).size();
    for (const auto& line : c.codex) events += codex.parse(line).size();
    for (const auto& line : c.acp) events += acp.receive(line).events.size();
    benchmark::DoNotOptimize(events);
  }
  state.SetItemsProcessed(state.iterations() * 3 * lineCount);
  state.SetBytesProcessed(state.iterations() * c.bytes());
}
BENCHMARK(parsers)->Unit(benchmark::kMillisecond);

// Each stream alone, to see where the time goes: 0 Claude Code, 1 Codex, 2 ACP.
const std::vector<std::string>& stream(int64_t which) {
  const auto& c = corpus();
  return which == 0 ? c.claude : which == 1 ? c.codex : c.acp;
}

void decodeStream(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& line : stream(state.range(0))) benchmark::DoNotOptimize(JSONValue::parse(line, nullptr, false));
  // No factor of three here, as a pass reads a single stream.
  state.SetItemsProcessed(state.iterations() * lineCount);
}
// DenseRange includes both ends, so this runs for 0, 1 and 2.
BENCHMARK(decodeStream)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void parseStream(benchmark::State& state) {
  for (auto _ : state) {
    // All three are made on each pass, although only the one picked by the argument is fed.
    ClaudeStreamParser claude;
    CodexStreamParser codex;
    ACPConversation acp;
    acp.sessionID = "s";
    size_t events = 0;
    for (const auto& line : stream(state.range(0)))
      events += state.range(0) == 0   ? claude.parse(line).size()
                : state.range(0) == 1 ? codex.parse(line).size()
                                      : acp.receive(line).events.size();
    benchmark::DoNotOptimize(events);
  }
  state.SetItemsProcessed(state.iterations() * lineCount);
}
// Takes the same arguments as decodeStream, so each stream's parsing can be set beside its bare
// decoding.
BENCHMARK(parseStream)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
