// What the agents write on their output: each input line goes to the Claude
// Code and Codex line parsers and to an agent client protocol conversation
// (and its sign-in check), as the runner hands them an agent's lines. The
// first byte picks whether the conversation resumes a session. Every event
// and every message sent back must be encodable as JSON.

#include "FuzzInput.hpp"

#include "editor/streams/ACPConversation.hpp"
#include "editor/streams/StreamParsers.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace korvessan;

namespace {

void mustEncode(const JSONValue& value) {
  try {
    json::dump(value);
  } catch (...) {
    __builtin_trap();
  }
}

void check(const std::vector<StreamEvent>& events) {
  for (const auto& e : events)
    mustEncode(JSONValue{{"id", e.id}, {"name", e.name}, {"input", e.input}, {"text", e.text}});
}

ACPConversation conversation(bool resume) {
  ACPConversation c;
  c.cwd = "/films/F.korvessan/Editor";
  c.server = {"/bin/korvessan", {"mcp", "--project", "/films/F.korvessan"}, {{"KORVESSAN_RUN_ID", "run-1"}}};
  c.prompt = "Role\n\n---\n\nJob";
  c.wholeJob = "Role\n\n---\n\nWhole job";
  if (resume) c.resume = "old";
  c.permissions.folder = c.cwd;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Refused permissions are logged; the log goes to a folder of the run's own.
  static const bool logged = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvessan-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data())) ::setenv("KORVESSAN_LOG_DIR", pattern.c_str(), 1);
    return true;
  }();
  (void)logged;
  std::string_view input = fuzz::text(data, size);
  bool resume = !input.empty() && (static_cast<unsigned char>(input.front()) & 1);
  ClaudeStreamParser claude;
  CodexStreamParser codex;
  ACPConversation acp = conversation(resume), signIn = conversation(false);
  for (const auto& message : acp.start()) mustEncode(message);
  signIn.start();
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    check(claude.parse(line));
    check(codex.parse(line));
    auto step = acp.receive(line);
    check(step.events);
    for (const auto& message : step.send) {
      mustEncode(message);
      ACPConversation::line(message);
    }
    if (auto cancel = acp.cancel()) mustEncode(*cancel);
    auto checked = signIn.checkStep(line);
    for (const auto& message : checked.send) mustEncode(message);
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  mustEncode(JSONValue(codex.lastMessage));
  mustEncode(JSONValue(acp.message));
  return 0;
}
