/*
 * Decides which tool calls of an agent may go ahead, tried on real folders and links because a
 * path is judged by where it leads. writable() rules on a single path, and allows() combines that
 * with the call's kind, its tool name and the paths found in its input. name(), paths() and
 * merged() are the helpers that read a call whose fields may be spread over several updates. The
 * last test goes through receive(), where the decision becomes one of the options the agent
 * offered, or a cancel.
 */
#include "editor/streams/ACPConversation.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korvessan;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;

namespace {

// A film's Editor folder with a link that leads out of it and one that stays in.
class EditorFolder : public ::testing::Test {
protected:
  TestFolder root;
  fs::path editor;
  ACPConversation::Permissions permissions;

  // Every test gets its own tree. Permissions judge relative paths from their folder, so it has to
  // be set before a path is asked about.
  void SetUp() override {
    editor = root / "Film.korvessan/Editor";
    fs::create_directories(editor / "notes");
    fs::create_directories(root / "outside");
    fs::create_symlink(root / "outside", editor / "away");
    fs::create_symlink(editor / "notes", editor / "near");
    // The target of this link is never created. Writing to the link would create the file outside
    // the folder, so a link must be followed even when nothing is at its end.
    fs::create_symlink(root / "outside/new.md", editor / "dangling");
    permissions.folder = editor;
  }

  // The call has neither title nor name, so the kind and the input alone decide it.
  JSONValue call(const std::string& kind, JSONValue raw) { return {{"kind", kind}, {"rawInput", std::move(raw)}}; }
};

}  // namespace

// A path may be written if it ends up inside the folder and has no dot name on the way, whether or
// not the file exists yet.
TEST_F(EditorFolder, Writes) {
  struct Case {
    // Relative paths start at the folder: notes/../../escape.md goes into notes, back to Editor
    // and then up to Film.korvessan, so it is outside. A path starting with ~ is refused, although
    // read literally it would lie in the folder.
    std::string path;
    // The two links look alike as text and differ only in where they lead: near stays inside, away
    // doesn't. The folder itself counts as writable here, while Decisions refuses to delete or
    // move it.
    bool writable;
  } cases[] = {
      {"cut.md", true},
      {"notes/new/deeper.md", true},
      {(editor / "cut.md").string(), true},
      {editor.string(), true},
      {"../escape.md", false},
      {"notes/../../escape.md", false},
      {"/etc/passwd", false},
      {".gemini/settings.json", false},
      {".mcp.json", false},
      {".korvessan/result.schema.json", false},
      {".env", false},
      {"./.claude/skills/x.md", false},
      {"away/file.md", false},
      {"near/file.md", true},
      {"dangling", false},
      {"~/file.md", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(permissions.writable(c.path), c.writable);
  }
}

// Reads may go anywhere. Edits, moves and deletes need at least one path, and each path found must
// be writable. Commands and fetches are refused, and calls of kind other or of no kind pass only
// as one of the program's own tools.
TEST_F(EditorFolder, Decisions) {
  struct Case {
    // A search may look at files outside the folder but not at the web, which is told by its title
    // or by a web address in its input. Thinking is allowed unless the title or the input names
    // the memory tool, which would keep something beyond this run.
    const char* name;
    // Paths are looked for under unfamiliar keys and in nested lists too, so absolute_path and
    // edits can't slip past. Text under content is no path, even when it starts with a slash like
    // /bin/sh. Ways to spell the folder itself, such as "." and notes/.., are resolved before a
    // delete or a move is judged.
    JSONValue call;
    // An own tool has to match the catalog as a whole name, with or without the server's prefix; a
    // title that only mentions one is refused. Where Gemini CLI gives metadata, its server and
    // tool names decide: the same korvessan_run title passes for server korvessan and fails for
    // server notes.
    bool allowed;
  } cases[] = {
      {"execute", call("execute", {{"command", "ls"}}), false},
      {"fetch", call("fetch", {{"url", "x"}}), false},
      {"switch_mode", call("switch_mode", nullptr), false},
      {"edit inside", call("edit", {{"file_path", "scene.md"}}), true},
      {"edit without path", call("edit", JSONValue::object()), false},
      {"edit of settings", call("edit", {{"path", ".gemini/x"}}), false},
      {"move out", call("move", {{"from", "a.md"}, {"to", "/tmp/a.md"}}), false},
      {"move within", call("move", {{"from", "a.md"}, {"to", "b.md"}}), true},
      {"read outside", call("read", {{"path", "/etc/hosts"}}), true},
      {"read inside by its whole path", call("read", {{"absolute_path", (editor / "cut.md").string()}}), true},
      {"read outside by a key of its own", call("read", {{"absolute_path", "/etc/hosts"}}), true},
      {"read of the agents' keys", call("read", {{"path", ".env"}}), true},
      {"read through a link out", call("read", {{"file_path", "away/secret.md"}}), true},
      {"read of many, one outside", call("read", {{"paths", {"cut.md", "/etc/hosts"}}}), true},
      {"read of many inside", call("read", {{"paths", {"cut.md", "notes/a.md"}}}), true},
      {"edit of nested paths", call("edit", {{"edits", {{{"file", "/etc/x"}}}}}), false},
      {"edit by a key of its own", call("edit", {{"absolute_path", "/etc/x"}, {"content", "x"}}), false},
      {"edit whose content starts like a path", call("edit", {{"file_path", "a.sh"}, {"content", "/bin/sh"}}), true},
      {"search outside", call("search", {{"pattern", "x"}, {"path", "/etc"}}), true},
      {"search inside", call("search", {{"pattern", "^/api"}, {"path", "notes"}}), true},
      {"glob outside", {{"kind", "search"}, {"title", "FindFiles glob"}, {"rawInput", {{"pattern", "/etc/*"}}}}, true},
      {"delete inside", call("delete", {{"path", "notes/old.md"}}), true},
      {"delete the folder itself", call("delete", {{"path", editor.string()}}), false},
      {"delete the folder as .", call("delete", {{"path", "."}}), false},
      {"delete the folder through ..", call("delete", {{"path", "notes/.."}}), false},
      {"move the folder away", call("move", {{"from", "."}, {"to", "renamed"}}), false},
      {"a shell command titled as one of ours",
       {{"kind", "other"}, {"name", "run_shell_command"}, {"title", "korvessan_edit"}},
       false},
      {"one of ours whose input names another tool",
       {{"kind", "other"}, {"title", "korvessan_edit"}, {"rawInput", {{"tool", "run_shell_command"}}}},
       false},
      {"think of no known tool", call("think", nullptr), true},
      {"think of a tool that changes nothing", {{"kind", "think"}, {"title", "write_todos"}}, true},
      {"memory tool",
       {{"kind", "think"}, {"title", "save_memory"}, {"rawInput", {{"fact", "Always cut fast"}}}},
       false},
      {"memory tool named in the input",
       {{"kind", "think"}, {"title", "in ~/.gemini/GEMINI.md"}, {"rawInput", {{"tool", "save_memory"}}}},
       false},
      {"plain search", {{"kind", "search"}, {"title", "Search for cuts"}, {"rawInput", {{"q", "cut"}}}}, true},
      {"web search", {{"kind", "search"}, {"title", "Search the Web"}}, false},
      {"search with a url", call("search", {{"q", "https://example"}}), false},
      {"own tool", {{"kind", "other"}, {"title", "korvessan_timeline (korvessan MCP Server)"}}, true},
      {"own tool twice prefixed", {{"title", "korvessan_korvessan_timeline"}}, true},
      {"own tool by its exact name", {{"kind", "other"}, {"name", "korvessan_timeline"}}, true},
      {"own tool qualified by the server", {{"kind", "other"}, {"title", "mcp__korvessan__korvessan_edit"}}, true},
      {"title that only mentions a tool",
       {{"kind", "other"}, {"title", "Remember korvessan_timeline for later"}},
       false},
      {"another server's tool of that name",
       {{"kind", "other"}, {"title", "korvessan_timeline (notes MCP Server)"}},
       false},
      {"not in the catalog", {{"kind", "other"}, {"title", "korvessan_launch_rockets"}}, false},
      {"own tool as Gemini CLI names it",
       {{"kind", "other"},
        {"title", "korvessan_run(code: return korvessan.dailies();, does: Reading the dailies)"},
        {"_meta", {{"gemini-cli", {{"mcp", {{"server_name", "korvessan"}, {"tool_name", "korvessan_run"}}}}}}}},
       true},
      {"another server's tool as Gemini CLI names it",
       {{"kind", "other"},
        {"title", "korvessan_run(code: 1)"},
        {"_meta", {{"gemini-cli", {{"mcp", {{"server_name", "notes"}, {"tool_name", "korvessan_run"}}}}}}}},
       false},
      {"a tool of ours Gemini CLI's metadata doesn't know",
       {{"kind", "other"},
        {"_meta", {{"gemini-cli", {{"mcp", {{"server_name", "korvessan"}, {"tool_name", "korvessan_launch"}}}}}}}},
       false},
      {"no kind", {{"title", "Something"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A tool named in the input can overrule an innocent title: korvessan_edit with
    // run_shell_command in its input is refused.
    EXPECT_EQ(permissions.allows(c.call), c.allowed);
  }
}

TEST(ACPPermissions, Names) {
  struct Case {
    JSONValue call;
    // Repeated korvessan_ prefixes shrink to one, and the result is given the mcp__korvessan__
    // form. Other calls are named by their kind, a move as Edit and a search as Grep. For the kind
    // other the title is used, then the kind itself, and "tool" is the last resort.
    std::string name;
  } cases[] = {
      {{{"title", "korvessan_korvessan_korvessan_edit"}}, "mcp__korvessan__korvessan_edit"},
      {{{"name", "x"}, {"rawInput", {{"tool", "korvessan_timeline"}}}}, "mcp__korvessan__korvessan_timeline"},
      {{{"kind", "read"}}, "Read"},
      {{{"kind", "move"}}, "Edit"},
      {{{"kind", "search"}}, "Grep"},
      {{{"kind", "execute"}}, "Bash"},
      {{{"kind", "fetch"}}, "WebFetch"},
      {{{"kind", "other"}, {"title", "Think"}}, "Think"},
      {{{"kind", "other"}}, "other"},
      {JSONValue::object(), "tool"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.call));
    EXPECT_EQ(ACPConversation::name(c.call), c.name);
  }
  // The input is read before the locations and a path is listed once, so "b", which is in both,
  // doesn't come again. A value that isn't text and a location without a path are passed over.
  EXPECT_EQ(ACPConversation::paths({{"locations", {{{"path", "b"}}, {{"line", 1}}}},
                                    {"rawInput", {{"path", "a"}, {"to", "b"}, {"old_path", 3}}}}),
            (std::vector<std::string>{"a", "b"}));
  // A null in the newer part leaves the known value alone, so b stays 2. A sparse update therefore
  // can't wipe out a kind or title that came earlier.
  EXPECT_EQ(ACPConversation::merged({{"a", 1}, {"b", 2}}, {{"b", nullptr}, {"c", 3}}),
            JSONValue({{"a", 1}, {"b", 2}, {"c", 3}}));
  // An earlier value that is no object counts as empty, and the newer fields stand alone.
  EXPECT_EQ(ACPConversation::merged(1, {{"c", 3}}), JSONValue({{"c", 3}}));
  EXPECT_TRUE(ACPConversation::korvessanTools().count("korvessan_timeline"));
}

TEST_F(EditorFolder, PermissionAnswers) {
  ACPConversation c;
  c.permissions = permissions;
  c.cwd = editor;
  // No answer to initialize is given here, so permission requests are answered even before a
  // session is open.
  c.start();
  auto ask = [&](int id, const JSONValue& toolCall, const JSONValue& options) {
    auto step = c.receive(json::dump({{"jsonrpc", "2.0"},
                                      {"id", id},
                                      {"method", "session/request_permission"},
                                      {"params", {{"toolCall", toolCall}, {"options", options}}}}));
    // at(0) throws if no answer was sent, which fails the test at once; an index in brackets would
    // read past the end.
    return step.send.at(0)["result"]["outcome"];
  };
  EXPECT_EQ(ask(1, {{"toolCallId", "a"}, {"kind", "read"}}, {{{"kind", "allow_always"}, {"optionId", "aa"}}}),
            JSONValue({{"outcome", "selected"}, {"optionId", "aa"}}));
  // The read is allowed, but the option has no optionId to send back, so the only answer left is a
  // cancel.
  EXPECT_EQ(ask(2, {{"toolCallId", "b"}, {"kind", "read"}}, {{{"kind", "allow_once"}}}),
            JSONValue({{"outcome", "cancelled"}}));
  EXPECT_EQ(ask(3, {{"toolCallId", "b"}, {"kind", "read"}}, nullptr), JSONValue({{"outcome", "cancelled"}}));
  // The kind given in an earlier update still decides.
  c.receive(json::dump(
      {{"jsonrpc", "2.0"},
       {"method", "session/update"},
       {"params", {{"update", {{"sessionUpdate", "tool_call"}, {"toolCallId", "x"}, {"kind", "execute"}}}}}}));
  // The request itself brings only a title, and the kind execute makes it a refusal. With no
  // reject_once on offer, reject_always is taken instead, even though the allowing option stands
  // first.
  EXPECT_EQ(ask(4, {{"toolCallId", "x"}, {"title", "run"}},
                {{{"kind", "allow_once"}, {"optionId", "y"}}, {{"kind", "reject_always"}, {"optionId", "n"}}}),
            JSONValue({{"outcome", "selected"}, {"optionId", "n"}}));
}
