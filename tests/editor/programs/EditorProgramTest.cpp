/*
 * Pins down the command lines, tool server settings and opening conversation that EditorProgram
 * makes from one Invocation. The tests share the invocation helper, then change a few fields to
 * turn a fresh run into a resumed one, and compare whole argument lists, so the order of options
 * counts as well as their presence. Where another program must read the result, that is tried for
 * real: python3 reads the Codex settings and node runs the schema through ajv. Those two tests
 * need both tools to be installed.
 */
#include "editor/programs/EditorProgram.hpp"
#include "editor/programs/Outside.hpp"
#include "editor/streams/ACPConversation.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvessan;
using korvessan::testing::TestFolder;
using Args = std::vector<std::string>;

namespace {

// The film's path has a space by default, so an argument that was split or quoted for a shell
// would show up. The session is left unset, which makes this a fresh run; tests set it to get a
// resumed one.
EditorProgram::Invocation invocation(const std::string& film = "/films/My Film.korvessan") {
  EditorProgram::Invocation in;
  in.job = "Log the footage.";
  in.role = "You are the editor.";
  in.version = "v1";
  in.effort = "high";
  // The folder, the tool server's configuration and the schema all lie inside the film, so a test
  // that passes another film moves them together.
  in.folder = film + "/Editor";
  in.mcpConfig = film + "/Editor/.mcp.json";
  in.schema = film + "/Editor/.korvessan/result.schema.json";
  in.helper = "/opt/korvessan/bin/korvessan";
  in.film = film;
  in.runID = "run-1";
  in.kind = EditorJob::logFootage;
  return in;
}

// This is one argument, joined by commas without spaces. Each protected path appears twice, once
// for Edit and once for Write, because a rule for one tool doesn't cover the other. The fresh and
// the resumed run must both carry it.
const std::string disallowed =
    "Edit(./.claude/**),Write(./.claude/**),Edit(./.codex/**),Write(./.codex/**),Edit(./.gemini/**),Write(./.gemini/"
    "**),"
    "Edit(./.env),Write(./.env),Edit(./.mcp.json),Write(./.mcp.json),Edit(./.korvessan/**),Write(./.korvessan/**)";

}  // namespace

TEST(EditorProgram, NamesAndRawValues) {
  EXPECT_EQ(EditorProgram(EditorProgram::gemini).displayName(), "Gemini CLI");
  EXPECT_EQ(EditorProgram(EditorProgram::claudeCode).commands(), Args{"claude"});
  // The raw value is matched exactly: "codex" is found and "Codex" is not.
  EXPECT_EQ(EditorProgram::fromRaw("codex"), EditorProgram::codex);
  EXPECT_FALSE(EditorProgram::fromRaw("Codex"));
  JSONValue coded;
  toJSON(coded, EditorProgram(EditorProgram::claudeCode));
  // The raw value is what gets stored, not the display name, so changing it would make saved
  // values unreadable to fromRaw.
  EXPECT_EQ(coded, "claudeCode");
}

TEST(EditorProgram, ClaudeCodeRunCommandLines) {
  auto in = invocation();
  // The job is a single argument in spite of its spaces. Edit and Write are available as tools but
  // allowed only below the run's folder, and the list at the end takes the settings files in that
  // folder out again.
  Args fresh = {"--print",
                "Log the footage.",
                "--output-format",
                "stream-json",
                "--verbose",
                "--model",
                "v1",
                "--effort",
                "high",
                "--mcp-config",
                "/films/My Film.korvessan/Editor/.mcp.json",
                "--strict-mcp-config",
                "--tools",
                "Read,Glob,Grep,Edit,Write",
                "--allowedTools",
                "mcp__korvessan,Read,Glob,Grep,Edit(./**),Write(./**)",
                "--append-system-prompt",
                "You are the editor.",
                "--permission-mode",
                "dontAsk",
                "--disallowedTools",
                disallowed};
  EXPECT_EQ(EditorProgram(EditorProgram::claudeCode).arguments(in), fresh);

  // Resumed, without a version or effort: the options go, the role stays.
  in.version = in.effort = "";
  // A session adds --resume with its id at the very end and changes nothing else; the missing
  // model and effort options come from the line above.
  in.session = "sess-9";
  Args resumed = {"--print",
                  "Log the footage.",
                  "--output-format",
                  "stream-json",
                  "--verbose",
                  "--mcp-config",
                  "/films/My Film.korvessan/Editor/.mcp.json",
                  "--strict-mcp-config",
                  "--tools",
                  "Read,Glob,Grep,Edit,Write",
                  "--allowedTools",
                  "mcp__korvessan,Read,Glob,Grep,Edit(./**),Write(./**)",
                  "--append-system-prompt",
                  "You are the editor.",
                  "--permission-mode",
                  "dontAsk",
                  "--disallowedTools",
                  disallowed,
                  "--resume",
                  "sess-9"};
  EXPECT_EQ(EditorProgram(EditorProgram::claudeCode).arguments(in), resumed);
}

TEST(EditorProgram, CodexRunCommandLines) {
  auto in = invocation();
  // These settings are the same for a fresh and a resumed run. Each --config takes one key=value
  // whose value is TOML: texts carry quotes, numbers and booleans don't. The args entry is a TOML
  // array and ends with the job's raw name, taken from kind.
  Args common = {"--config",
                 "mcp_servers.korvessan.command=\"/opt/korvessan/bin/korvessan\"",
                 "--config",
                 "mcp_servers.korvessan.args=[\"mcp\",\"--project\",\"/films/My Film.korvessan\",\"--job\","
                 "\"logFootage\"]",
                 "--config",
                 "mcp_servers.korvessan.env.KORVESSAN_RUN_ID=\"run-1\"",
                 "--config",
                 "mcp_servers.korvessan.tool_input_schema_max_bytes=32768",
                 "--config",
                 "mcp_servers.korvessan.tool_timeout_sec=3600",
                 "--config",
                 "sandbox_workspace_write.network_access=false",
                 "--config",
                 "approval_policy=\"never\"",
                 "--output-schema",
                 "/films/My Film.korvessan/Editor/.korvessan/result.schema.json"};
  // Model and effort stand before the common settings. The effort has no option of its own here
  // and travels as a --config entry.
  Args fresh = {"exec", "--json",   "--skip-git-repo-check",          "--ignore-user-config", "--model",
                "v1",   "--config", "model_reasoning_effort=\"high\""};
  fresh.insert(fresh.end(), common.begin(), common.end());
  // The role has no separate option in this command line, so it is put ahead of the job, divided
  // by a line of dashes, and the two form the last argument.
  fresh.insert(fresh.end(), {"--cd", "/films/My Film.korvessan/Editor", "--sandbox", "workspace-write",
                             "You are the editor.\n\n---\n\nLog the footage."});
  EXPECT_EQ(EditorProgram(EditorProgram::codex).arguments(in), fresh);

  in.version = in.effort = "";
  in.session = "thread-4";
  Args resumed = {"exec", "resume", "--json", "--skip-git-repo-check", "--ignore-user-config"};
  resumed.insert(resumed.end(), common.begin(), common.end());
  // A resumed run names the sandbox through --config and has no --sandbox or --cd. The session's
  // id must come before the prompt, as both are told apart only by position. The role is left out,
  // unlike for Claude Code.
  resumed.insert(resumed.end(), {"--config", "sandbox_mode=\"workspace-write\"", "thread-4", "Log the footage."});
  EXPECT_EQ(EditorProgram(EditorProgram::codex).arguments(in), resumed);
}

TEST(EditorProgram, GeminiAndInstallArguments) {
  auto in = invocation();
  // The job, role and session are missing here because they go to Gemini CLI through the
  // conversation, which ConversationOpeningState checks.
  EXPECT_EQ(EditorProgram(EditorProgram::gemini).arguments(in), Args{"--acp"});
  // An install without a known ACP form falls back to the program's own arguments; a form that was
  // found, as in the next check, replaces them.
  EXPECT_EQ((EditorInstall{EditorProgram::gemini, "/bin/gemini", "1.0", std::nullopt}.arguments(in)), Args{"--acp"});
  EXPECT_EQ((EditorInstall{EditorProgram::gemini, "/bin/gemini", "0.9", Args{"--experimental-acp"}}.arguments(in)),
            Args{"--experimental-acp"});
  EXPECT_EQ((EditorInstall{EditorProgram::codex, "/bin/codex", std::nullopt, std::nullopt}.arguments(in)),
            EditorProgram(EditorProgram::codex).arguments(in));
}

TEST(EditorProgram, ReadinessCommandLines) {
  const std::string q = "Reply with the single word ready and nothing else.";
  // The question comes right after --print for Claude Code but last for Codex, so a model is added
  // after it in one and before it in the other. Gemini CLI gets no question here, and the version
  // "m" leaves its arguments as they are.
  struct Case {
    EditorProgram program;
    std::string version;
    Args expected;
  } cases[] = {
      {EditorProgram::claudeCode,
       "",
       {"--print", q, "--output-format", "json", "--tools", "", "--strict-mcp-config", "--no-session-persistence"}},
      {EditorProgram::claudeCode,
       "m",
       {"--print", q, "--output-format", "json", "--tools", "", "--strict-mcp-config", "--no-session-persistence",
        "--model", "m"}},
      {EditorProgram::codex,
       "",
       {"exec", "--json", "--skip-git-repo-check", "--sandbox", "read-only", "--ephemeral", q}},
      {EditorProgram::codex,
       "m",
       {"exec", "--json", "--skip-git-repo-check", "--sandbox", "read-only", "--ephemeral", "--model", "m", q}},
      {EditorProgram::gemini, "m", {"--acp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program.rawValue()) + " " + c.version);
    EXPECT_EQ(c.program.readyArguments(c.version), c.expected);
  }
}

TEST(EditorProgram, ToolServerConfigurationAndResultSchema) {
  // Without a kind of job the --job pair is left out altogether.
  EXPECT_EQ(EditorProgram::serverArguments("/f/A B.korvessan", std::nullopt),
            (Args{"mcp", "--project", "/f/A B.korvessan"}));
  JSONValue config = EditorProgram::mcpConfig("/x/korvessan", "/f/A B.korvessan", "run-7", EditorJob::breakdown);
  // The texts are compared letter by letter. Keys come out in alphabetical order, so "args" stands
  // before "command", whatever order they were set in.
  EXPECT_EQ(json::dump(config),
            R"({"mcpServers":{"korvessan":{"args":["mcp","--project","/f/A B.korvessan","--job","breakdown"],)"
            R"("command":"/x/korvessan","env":{"KORVESSAN_RUN_ID":"run-7"},"type":"stdio"}}})");
  // All three properties are required and no others are allowed. The list under "required" is an
  // array and keeps its own order.
  EXPECT_EQ(json::dump(EditorProgram::resultSchema()),
            R"({"additionalProperties":false,"properties":{"finished":{"type":"boolean"},)"
            R"("needsYou":{"items":{"type":"string"},"type":"array"},"summary":{"type":"string"}},)"
            R"("required":["finished","summary","needsYou"],"type":"object"})");
}

TEST(EditorProgram, TomlQuoting) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {R"(a\b"c)", R"("a\\b\"c")"},
      {"line\nfeed\ttab\r\b\f", R"("line\nfeed\ttab\r\b\f")"},
      {std::string("bell\x07") + "\x7f", R"("bell\u0007\u007F")"},
      {"caf\u00e9", "\"caf\u00e9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(tomlQuoted(c.in), c.out);
  }
}

// python3's TOML reader reads every --config value back as meant, for a film
// path that would break a careless quoting.
TEST(EditorProgram, CodexSettingsReadBackByTomllib) {
  TestFolder folder;
  // The path holds quotes, a backslash and a line break. Left bare, the first would end the TOML
  // text early, the second would start an escape and the third would break the entry in two.
  const std::string film = "/films/Say \"Hi\" \\ Bye\nTwo.korvessan";
  auto in = invocation(film);
  in.runID = "run-\"x\"";
  Args args = EditorProgram(EditorProgram::codex).arguments(in);
  std::string toml;
  // Each argument that follows a --config becomes one line of a settings file. Comparing i + 1
  // with the size keeps the read of the next argument in range and, unlike size() - 1, can't wrap
  // round on an empty list.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--config") toml += args[i + 1] + "\n";
  korvessan::testing::writeText(folder / "settings.toml", toml);
  // tomllib reads only files opened in binary mode, hence 'rb'. The result is printed as JSON so
  // that the test can read it back with its own parser.
  auto run = korvessan::testing::runOutside(
      "python3", {"-c", "import tomllib,json,sys; print(json.dumps(tomllib.load(open(sys.argv[1],'rb'))))",
                  (folder / "settings.toml").string()});
  // This is an ASSERT because the output of a failed run is no JSON to go on with; the error text
  // is shown instead.
  ASSERT_EQ(run.termination.status, 0) << run.errors;
  JSONValue read = json::parse(run.output);
  // The entries are dotted keys on separate lines, which TOML gathers into nested tables, so the
  // command, the arguments and the env table all sit under one server.
  const JSONValue& server = read["mcp_servers"]["korvessan"];
  EXPECT_EQ(server["command"], in.helper);
  EXPECT_EQ(server["args"], JSONValue({"mcp", "--project", film, "--job", "logFootage"}));
  EXPECT_EQ(server["env"]["KORVESSAN_RUN_ID"], "run-\"x\"");
  // Compared as a number: had the value been quoted, it would come back as a text and fail.
  EXPECT_EQ(server["tool_input_schema_max_bytes"], 32768);
  EXPECT_EQ(server["tool_timeout_sec"], 3600);
  EXPECT_EQ(read["model_reasoning_effort"], "high");
  EXPECT_EQ(read["sandbox_workspace_write"]["network_access"], false);
  EXPECT_EQ(read["approval_policy"], "never");
}

// ajv compiles the result schema, takes a plain answer and refuses an extra key.
TEST(EditorProgram, ResultSchemaCompilesInAjv) {
  TestFolder folder;
  // Four answers are tried: a plain one, one with the extra key "x", one without needsYou, and one
  // whose needsYou holds a number where a text is due.
  JSONValue input = {
      {"tools", {{"result", EditorProgram::resultSchema()}}},
      {"cases",
       {{{"tool", "result"}, {"arguments", {{"finished", true}, {"summary", ""}, {"needsYou", JSONValue::array()}}}},
        {{"tool", "result"},
         {"arguments", {{"finished", true}, {"summary", ""}, {"needsYou", JSONValue::array()}, {"x", 1}}}},
        {{"tool", "result"}, {"arguments", {{"finished", true}, {"summary", ""}}}},
        {{"tool", "result"}, {"arguments", {{"finished", true}, {"summary", ""}, {"needsYou", {1}}}}}}}};
  korvessan::testing::writeText(folder / "input.json", json::dump(input));
  auto run = korvessan::testing::runOutside(
      "node", {std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/ajv-agreement.mjs", (folder / "input.json").string()});
  ASSERT_EQ(run.termination.status, 0) << run.errors;
  JSONValue out = json::parse(run.output);
  // Checked apart from the verdicts, so a schema that ajv can't compile shows as such and not only
  // as wrong answers.
  EXPECT_EQ(out["compileErrors"], JSONValue::array());
  // The verdicts come in the order of the cases, so only the first is accepted.
  EXPECT_EQ(out["accepted"], JSONValue({true, false, false, false}));
}

TEST(EditorProgram, ConversationOpeningState) {
  auto in = invocation();
  ACPConversation fresh = EditorProgram(EditorProgram::gemini).conversation(in, "The whole job.");
  EXPECT_EQ(fresh.cwd, in.folder);
  EXPECT_EQ(fresh.server.command, in.helper);
  EXPECT_EQ(fresh.server.args, EditorProgram::serverArguments(in.film, in.kind));
  EXPECT_EQ(fresh.server.env, (std::map<std::string, std::string>{{"KORVESSAN_RUN_ID", "run-1"}}));
  // The prompt and the whole job both open with the role in a fresh run, with the same dividing
  // line that Codex gets.
  EXPECT_EQ(fresh.prompt, "You are the editor.\n\n---\n\nLog the footage.");
  EXPECT_EQ(fresh.wholeJob, "You are the editor.\n\n---\n\nThe whole job.");
  EXPECT_FALSE(fresh.resume);
  EXPECT_EQ(fresh.permissions.folder, in.folder);
  // The ids of the conversation's requests start at 1 before anything is sent.
  EXPECT_EQ(fresh.nextID, 1);
  in.session = "s-1";
  ACPConversation resumed = EditorProgram(EditorProgram::gemini).conversation(in, "The whole job.");
  // A resumed session gets the job alone, without the role in front.
  EXPECT_EQ(resumed.prompt, "Log the footage.");
  EXPECT_EQ(resumed.resume, "s-1");
}

TEST(EditorProgram, UpdateCommands) {
  TestFolder folder;
  // This copies Homebrew's layout: the program lies under Cellar in a folder for its version, and
  // bin holds only a link to it.
  auto cellar = folder / "brew/Cellar/codex/1.2.3/bin";
  std::filesystem::create_directories(cellar);
  korvessan::testing::writeText(cellar / "codex", "");
  std::filesystem::create_directories(folder / "brew/bin");
  std::filesystem::create_symlink(cellar / "codex", folder / "brew/bin/codex");
  korvessan::testing::writeText(folder / "nvm/bin/codex", "");
  const EditorProgram codex = EditorProgram::codex, gemini = EditorProgram::gemini;
  // Claude Code updates itself, so the path makes no difference, even one that leads into
  // Homebrew.
  EXPECT_EQ(EditorProgram(EditorProgram::claudeCode).updateCommand((folder / "brew/bin/codex").string()),
            "claude update");
  // The path given doesn't mention the Cellar; that shows only in the target of the link.
  EXPECT_EQ(codex.updateCommand((folder / "brew/bin/codex").string()), "brew upgrade codex");
  EXPECT_EQ(codex.updateCommand((folder / "nvm/bin/codex").string()), "npm install -g @openai/codex@latest");
  EXPECT_EQ(codex.updateCommand(std::nullopt), "npm install -g @openai/codex@latest");
  // A path that leads to no file is no error: the npm command is the answer, as it is when no path
  // is known.
  EXPECT_EQ(gemini.updateCommand((folder / "missing").string()), "npm install -g @google/gemini-cli@latest");
}
