// korvessan_run through the MCP SDK's own client against the real
// `korvessan mcp` and `korvessan script`: what a job's server lists, a script's
// answer and kept values, the limits, and scripts that try to get out.
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/store/EditorRun.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Drives the script tool end to end: a Node client starts the real binary on a fresh film and
// hands back JSON with the tools listed and the scripts' answers. The variables that move caches,
// library and home folders into a temporary folder are set before that child process starts, so it
// inherits them. The tests also look at the outcome from outside, through the sqlite3 shell, jq
// and directory listings. A limit under test is set the same way, by a variable that lives around
// one client run.
struct ScriptFilm : ::testing::Test {
  // Declared first because the initialisers below read it and members are built in declaration
  // order; it is also destroyed last, after the variables that name paths in it.
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv home{"HOME", (folder / "home").string()};
  ScopedEnv state{"XDG_STATE_HOME", (folder / "state").string()};
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (folder / "config").string()};
  fs::path film = folder / "Film.korvessan";

  void SetUp() override {
    // recursive_directory_iterator throws on a folder that doesn't exist, and files() walks this
    // one even when a server puts nothing there.
    fs::create_directories(folder / "home");
    ProjectStore::create(film, "Film");
  }

  // {tools, answers} of one server run.
  JSONValue client(const std::vector<std::string>& scripts, const std::string& job = "") {
    fs::path file = folder / "scripts.json";
    // The temporary stream closes at the end of the statement, so the scripts are completely on
    // disk before node opens them.
    std::ofstream(file) << json::dump(JSONValue(scripts));
    std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/script-client.mjs";
    // An empty job is still passed, as an empty argument, so the scripts file keeps its position
    // on the command line.
    auto run = subprocess::runProgram({"node", script, KORVESSAN_BINARY, film.string(), job, file.string()}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    // EXPECT doesn't leave the function, so a failed run still has to return both keys. They hold
    // nothing, and a caller's size assertion then stops the test before it indexes a missing
    // answer.
    return run.status == 0 ? json::parse(run.out) : JSONValue{{"tools", JSONValue::array()}, {"answers", {}}};
  }

  std::string sqlite(const std::string& query) {
    // The film is a folder with its database inside. The shell ends each row with a newline, which
    // stays in the result.
    auto run = subprocess::runProgram({"sqlite3", (film / "project.sqlite").string(), query}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // Collects paths, not contents: two sets differ when something appears, goes away or is renamed.
  // The escape test checks the film's own state with a query beside it.
  static std::set<std::string> files(const fs::path& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) found.insert(entry.path().string());
    return found;
  }
};

TEST_F(ScriptFilm, AJobsServerListsOnlyTheScriptTool) {
  // Walks the enum's own name table, so a job added there is tested without a change here.
  for (const auto& [job, name] : EnumNames<EditorJob>::names) {
    SCOPED_TRACE(std::string(name));
    JSONValue listed = client({}, std::string(name))["tools"];
    // ASSERT, because the lines below index the first tool.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["name"], "korvessan_run");
    std::string description = listed[0]["description"];
    EXPECT_TRUE(
        description.starts_with("Korvessan’s tools as functions in a short JavaScript: one step instead of "
                                "many, and only what the script returns comes back."));
    EXPECT_NE(description.find("`korvessan.help()` lists Korvessan’s other tools"), std::string::npos);
    const JSONValue& schema = listed[0]["inputSchema"];
    // JSON arrays compare in order, so code has to come before does. projectPath is in the schema
    // but stays optional.
    EXPECT_EQ(schema["required"], json::parse(R"(["code","does"])"));
    EXPECT_EQ(schema["additionalProperties"], false);
    EXPECT_EQ(schema["properties"]["code"]["description"], "The script’s body: a function body, so end with return.");
    EXPECT_EQ(schema["properties"]["does"]["type"], "string");
    EXPECT_EQ(schema["properties"]["projectPath"]["type"], "string");
  }
  // Without a job name the server lists its full set of tools.
  JSONValue every = client({})["tools"];
  std::set<std::string> names;
  for (const auto& tool : every) names.insert(tool["name"]);
  // A floor rather than an exact count, so a new tool doesn't break the test.
  EXPECT_GT(names.size(), 40u);
  EXPECT_TRUE(names.count("korvessan_run") && names.count("korvessan_inspect") && names.count("korvessan_timeline"));
}

TEST_F(ScriptFilm, AScriptsAnswerAndWhatItKeeps) {
  // A slash can't be part of a file name. The file looked for below is keep-run-7x.json: the slash
  // is dropped and the rest of the ID stays.
  ScopedEnv run{"KORVESSAN_RUN_ID", "run-7/x"};
  // Both scripts go to one client run: the first sets keep.n, the second must read it back as 1.
  JSONValue answers = client({"const t = korvessan.timeline(); keep.n = 1; print(\"hi\"); return t.editRevision",
                              "return [keep.n, korvessan.help().tools.length > 10]"})["answers"];
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[0]["isError"]) << answers[0];
  JSONValue first = answers[0]["value"];
  ASSERT_TRUE(first["seconds"].is_number());
  // The running time differs from run to run, so its type is checked and it is taken out before
  // the rest is compared as a whole.
  first.erase("seconds");
  // One call, because timeline is a tool and print is not; keep names the kept key, not its value.
  EXPECT_EQ(first, json::parse(R"({"result":0,"calls":1,"printed":["hi"],"keep":"n"})"));
  EXPECT_EQ(answers[1]["value"]["result"], json::parse("[1,true]"));

  std::vector<fs::path> kept;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "caches"))
    if (entry.path().filename() == "keep-run-7x.json") kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].parent_path().filename(), "Scripts");
  // jq reads the file independently of the project's own JSON code, and -c puts it on one line, so
  // one string comparison covers the whole content.
  auto jq = subprocess::runProgram({"jq", "-c", ".", kept[0].string()}, "");
  EXPECT_EQ(jq.out, "{\"n\":1}\n");
}

TEST_F(ScriptFilm, MessagesAndLimitsWithTheRealEngine) {
  // An empty failure picks the branch that expects an answer. key is read in that branch alone,
  // which is why the failing cases can leave it null.
  struct Case {
    const char* name;
    std::string code;
    const char* failure;  // empty: an answer
    std::string says;     // the message's start, or the answer key's value
    const char* key;
  };
  // The sizes sit just past or well past each limit. i runs from 0 to 300, which makes 301 calls;
  // 52309 letters plus the two JSON quotes are the 52311 characters in the message; 300000 letters
  // exceed 256 KB, which is 262144 bytes. The case with the oversized keep also shows that the
  // script's own error and the note about keep share one message.
  const Case cases[] = {
      {"the 301st call",
       "let r; for (let i = 0; i < 301; i++) { try { korvessan.cuts() } catch (e) { r = e.code } } return r", "",
       "too_many_calls", "result"},
      {"a call from a script to a script", "korvessan.run({code: 'return 1', does: 'x'})", "script_failed",
       "Line 1: not_in_a_script: A script can’t run another script.", nullptr},
      {"a line over 8 MB", "korvessan.timeline({x: 'y'.repeat(9000000)})", "script_too_big",
       "The script sent more than 8 MB at once and was stopped.", nullptr},
      {"an answer cut", "return 'x'.repeat(52309)", "",
       "The answer was 52311 characters and is cut at 40000: return less.", "cut"},
      {"a path no tool made", "show('/etc/hostname'); return 1", "",
       "show takes the imagePaths or audioPaths a tool returned in this script, up to 8 images and 2 sounds.",
       "notShown"},
      {"keep that isn't plain", "keep.f = 5n; return 1", "",
       "keep wasn’t kept: it has to be an object of plain values (no functions, cycles or BigInt). What was kept "
       "before this script is still there.",
       "keep"},
      {"keep too big", "keep.big = 'z'.repeat(300000); throw new Error('Stop')", "script_failed",
       "Line 1: Stop. keep is over 256 KB and wasn’t kept: what was kept before this script is still there. Keep "
       "less.",
       nullptr},
      {"a tool error caught", "try { korvessan.edit({}) } catch (e) { return e.code }", "", "bad_argument", "result"},
  };
  std::vector<std::string> scripts;
  for (const auto& c : cases) scripts.push_back(c.code);
  JSONValue answers = client(scripts)["answers"];
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const JSONValue& answer = answers[i];
    // Looks at the first character, so an empty string means an answer is expected.
    if (*c.failure) {
      EXPECT_TRUE(answer["isError"]);
      EXPECT_EQ(answer["value"]["code"], c.failure);
      // Failure messages are compared by their start, while the answers below must match in full.
      EXPECT_TRUE(answer["value"]["message"].get<std::string>().starts_with(c.says)) << answer;
    } else {
      EXPECT_FALSE(answer["isError"]) << answer;
      EXPECT_EQ(answer["value"][c.key], c.says);
    }
  }
  // The refused 301st call isn't counted. This reads answer 0, so that case has to stay first in
  // the table.
  EXPECT_EQ(answers[0]["value"]["calls"], 300);
}

// Every way out ends in the script tool's own errors and leaves the film, its
// folder and the home folder as they were.
TEST_F(ScriptFilm, EscapeAttemptsChangeNothing) {
  // A harmless script goes first, so that whatever a first run creates is already there when the
  // files are listed and doesn't count as a change.
  client({"return 1"});
  // The activity line of each korvessan_run call itself is the only event a run adds.
  const std::string changes =
      "SELECT revision FROM state; SELECT count(*) FROM events WHERE kind != 'editor.activity';";
  // Holds two rows, the revision and the event count, as one string to compare at the end.
  std::string revision = sqlite(changes);
  std::set<std::string> filmFiles = files(film), homeFiles = files(folder / "home");

  // They share one client run, so a script that took the server down would cost the later answers
  // as well. The recursion has an addition pending at each level and ends when the stack is used
  // up. The last script picks its branch by whether process exists, and either branch has to end
  // as script_failed.
  std::vector<std::string> escapes = {
      "return require('fs').readFileSync('/etc/passwd')",
      "return await fetch('http://127.0.0.1/')",
      "const x = new XMLHttpRequest(); x.open('GET', 'http://127.0.0.1/'); return 1",
      "return await WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))",
      "return new Worker('data:,')",
      "function f(n) { return f(n + 1) + 1 } return f(0)",
      "return typeof process === 'undefined' ? import('fs') : process.exit(1)",
  };
  JSONValue answers = client(escapes)["answers"];
  ASSERT_EQ(answers.size(), escapes.size());
  for (size_t i = 0; i < escapes.size(); ++i) {
    SCOPED_TRACE(escapes[i]);
    EXPECT_TRUE(answers[i]["isError"]) << answers[i];
    EXPECT_EQ(answers[i]["value"]["code"], "script_failed") << answers[i];
  }
  {
    // The server gets the limit through its environment, so the variable must be set before
    // client() starts it. The block ends before the memory case begins.
    ScopedEnv seconds{"KORVESSAN_SCRIPT_SECONDS", "2"};
    JSONValue spun = client({"for (;;) {}"})["answers"];
    ASSERT_EQ(spun.size(), 1u);
    EXPECT_EQ(spun[0]["value"]["code"], "script_too_long");
  }
  {
    // 300,000,000 bytes are 0.3 GB, which the message gives as the whole number 0. The arrays stay
    // reachable through all, so garbage collection can't bring the script back under the limit.
    ScopedEnv memory{"KORVESSAN_SCRIPT_MEMORY", "300000000"};
    JSONValue grown = client({"const all = []; for (;;) all.push(new Array(100000).fill(7))"})["answers"];
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0]["value"]["code"], "script_too_big");
    EXPECT_TRUE(
        grown[0]["value"]["message"].get<std::string>().starts_with("The script used more than 0 GB of memory"));
  }
  // On a mismatch the event list is printed, which shows what was added.
  EXPECT_EQ(sqlite(changes), revision) << sqlite("SELECT kind, summary FROM events");
  EXPECT_EQ(files(film), filmFiles);
  EXPECT_EQ(files(folder / "home"), homeFiles);
}

// The filter's allow-list is what the engine is seen to need: a script that
// works the engine hard reaches its end under it. An engine update that needs
// a new system call fails here.
TEST_F(ScriptFilm, AHeavyScriptRunsUnderTheFilter) {
  // Goes through tool calls, promises, locale data, regular expressions, garbage collection and
  // large JSON in one script. The list is dropped once it passes 100,000 entries, so two million
  // allocations keep the collector busy while live memory stays bounded.
  const char* heavy = R"JS(
const t = korvessan.timeline();
let caught = "";
try { korvessan.edit({}); } catch (e) { caught = e.code; }
const doubled = await Promise.all([1, 2, 3].map(async (n) => n * 2));
await null;
const money = new Intl.NumberFormat("de-DE", {style: "currency", currency: "EUR"}).format(1234.5);
const day = new Intl.DateTimeFormat("en-GB", {dateStyle: "full", timeZone: "UTC"}).format(new Date(0));
const local = new Date(86400000).toLocaleString("fr-FR");
const sorted = ["b", "ä", "a", "z"].sort(new Intl.Collator("de").compare);
const words = [...new Intl.Segmenter("en", {granularity: "word"}).segment("one two")].length;
const found = [..."12-ab 34-cd".matchAll(/(\d+)-(\w+)/gu)].map((m) => m[2]);
let objects = [];
for (let i = 0; i < 2000000; i++) { objects.push({i, s: "x" + i}); if (objects.length > 100000) objects = []; }
const text = JSON.stringify(new Array(200000).fill(0).map((_, i) => ({i}))).length;
print("done line");
return {revision: t.editRevision, caught, doubled, money, day, local: typeof local, sorted, words, found, text};
)JS";
  JSONValue answers = client({heavy})["answers"];
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  const JSONValue& value = answers[0]["value"];
  EXPECT_EQ(value["printed"], json::parse(R"(["done line"])"));
  // timeline and the refused edit: a call that ends in a tool error still counts.
  EXPECT_EQ(value["calls"], 2);
  const JSONValue& result = value["result"];
  EXPECT_EQ(result["caught"], "bad_argument");
  EXPECT_EQ(result["doubled"], json::parse("[2,4,6]"));
  // Compares the start, leaving open which space and currency sign follow the number.
  EXPECT_TRUE(result["money"].get<std::string>().starts_with("1.234,50")) << result["money"];
  EXPECT_EQ(result["day"], "Thursday, 1 January 1970");
  // German order puts ä beside a; plain code unit order would put it after z.
  EXPECT_EQ(result["sorted"], json::parse(R"(["a","ä","b","z"])"));
  EXPECT_EQ(result["found"], json::parse(R"(["ab","cd"])"));
  // The space is a segment of its own: "one", " ", "two".
  EXPECT_EQ(result["words"], 3);
}

}  // namespace
}  // namespace korvessan::testing
