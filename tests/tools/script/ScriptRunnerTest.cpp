/*
 * Runs scripts through ScriptRunner with a stub engine in a child process that carries out JSON
 * steps, and checks what comes back. Tool calls reach the callback in run(), which records them
 * and answers from the tools map or with a default. Results, prints, keeps and files return in a
 * ToolResponse, and failures as a code and message. KeptValues carries values from one script to
 * the next and is also tested directly. The limits are static settings of ScriptRunner, so the
 * fixture sets them before each test and puts them back afterwards.
 */
#include "core/KorvessanError.hpp"
#include "core/store/OpenFilms.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/script/KeptValues.hpp"
#include "tools/script/ScriptRunner.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;

namespace {

// The stub engine runs these steps; see tests/helpers/StubScriptEngine.cpp.
std::string steps(const char* text) {
  // Parsing and dumping takes the line breaks out of the raw literals, and a malformed literal
  // throws here in the test instead of confusing the engine.
  return json::dump(json::parse(text));
}

// Holds either a response or a code with its message. A cancellation is neither: it passes through
// run() as an exception.
struct Outcome {
  std::optional<ToolResponse> response;
  std::string code, message;
};

class ScriptRunnerTest : public ::testing::Test {
protected:
  // Tests lower these settings partway through and may leave early on an ASSERT, so both SetUp and
  // TearDown write them. The memory limit is 2 GiB in bytes.
  void SetUp() override {
    ScriptRunner::helper = STUB_SCRIPT_ENGINE;
    ScriptRunner::seconds = 240;
    ScriptRunner::maxMemory = 2147483648ull;
  }
  void TearDown() override {
    ScriptRunner::enginesAtOnce.reset();
    ScriptRunner::helper.reset();
    ScriptRunner::seconds = 240;
    ScriptRunner::maxMemory = 2147483648ull;
  }

  Outcome run(const std::string& code, std::shared_ptr<KeptValues> kept = nullptr) {
    Outcome outcome;
    try {
      outcome.response = ScriptRunner::run(code, kept, [this](const std::string& name, const JSONValue& arguments) {
        {
          // The lock covers the recording alone. A tool may block for long, and holding the lock
          // meanwhile would stop the calls of scripts running beside it.
          std::lock_guard lock(callsMutex);
          calls.emplace_back(name, arguments);
        }
        // The map is read without the lock, so a test has to fill it before it starts a script and
        // leave it alone while one runs.
        if (auto tool = tools.find(name); tool != tools.end()) return tool->second(arguments);
        return ToolResponse{JSONValue{{"ran", name}}, {}, {}};
      });
    } catch (const KorvessanError& e) {
      outcome.code = e.code();
      outcome.message = e.message();
    }
    return outcome;
  }

  // An image file a tool "made", that exists.
  std::string image(const std::string& name) {
    // Serves for sounds too: the content is the same three letters whatever the name, since the
    // tests look at paths and not at what the files hold.
    std::string path = (folder / name).string();
    std::ofstream(path) << "png";
    return path;
  }

  TestFolder folder;
  std::vector<std::pair<std::string, JSONValue>> calls;
  std::mutex callsMutex;  // scripts may run side by side
  std::map<std::string, std::function<ToolResponse(const JSONValue&)>> tools;
};

}  // namespace

TEST_F(ScriptRunnerTest, AnswersWithTheResultCallsPrintsAndKeep) {
  tools["korvessan_timeline"] = [](const JSONValue&) { return ToolResponse{JSONValue{{"editRevision", 0}}, {}, {}}; };
  auto kept = std::make_shared<KeptValues>(std::nullopt);
  Outcome first = run(steps(R"([{"call":"korvessan_timeline"},{"print":"hi"},
                                {"done":"answers","keep":{"n":1}}])"),
                      kept);
  ASSERT_TRUE(first.response) << first.message;
  JSONValue value = first.response->value;
  // "answers" asks the stub for the list of what its calls got, each wrapped as {"value": …} or
  // {"error": …}.
  EXPECT_EQ(value["result"], json::parse(R"([{"value":{"editRevision":0}}])"));
  EXPECT_EQ(value["calls"], 1);
  EXPECT_EQ(value["printed"], json::parse(R"(["hi"])"));
  EXPECT_EQ(value["keep"], "n");
  ASSERT_TRUE(value["seconds"].is_number());
  // Seconds come rounded to one decimal, so rounding them again must give the very same number:
  // 0.3 becomes 3 and then 0.3.
  EXPECT_EQ(std::round(value["seconds"].get<double>() * 10) / 10, value["seconds"].get<double>());
  // These keys are notes about something left out, so a complete answer has neither.
  EXPECT_FALSE(value.contains("cut") || value.contains("notShown"));

  // The next script is given what the last one kept.
  Outcome second = run(steps(R"([{"done":"$keep"}])"), kept);
  ASSERT_TRUE(second.response) << second.message;
  EXPECT_EQ(second.response->value["result"], json::parse(R"({"n":1})"));
  EXPECT_FALSE(second.response->value.contains("printed"));
}

TEST_F(ScriptRunnerTest, TheEngineGetsExactlyHomeLanguageAndTimeZone) {
  Outcome outcome = run(steps(R"([{"environment":true},{"done":null}])"));
  ASSERT_TRUE(outcome.response) << outcome.message;
  JSONValue names = json::parse(outcome.response->value["printed"][0].get<std::string>());
  std::set<std::string> seen(names.begin(), names.end());
  std::set<std::string> expected = {"HOME", "LANG"};
  // The time zone is expected only when this test's own process has one to hand on. The sets must
  // be equal, so an extra variable such as PATH would fail the test as surely as a missing one.
  if (std::getenv("TZ")) expected.insert("TZ");
  EXPECT_EQ(seen, expected);
}

TEST_F(ScriptRunnerTest, CallsAreCountedLimitedAndAnswered) {
  tools["korvessan_inspect"] = [](const JSONValue&) -> ToolResponse {
    // The third argument comes back as "index" in the script's error.
    throw KorvessanError("bad_thing", "It went wrong.", 2);
  };
  // An exception that isn't a KorvessanError is turned into operation_failed for the script, which
  // goes on to its next call.
  tools["korvessan_cuts"] = [](const JSONValue&) -> ToolResponse { throw std::runtime_error("Disk gone"); };
  tools["korvessan_frame"] = [this](const JSONValue&) { return ToolResponse{JSONValue(3), {image("f.png")}, {}}; };
  tools["korvessan_measure_audio"] = [this](const JSONValue&) {
    return ToolResponse{JSONValue{{"imagePaths", "old"}, {"x", 1}}, {image("m.png")}, {image("m.wav")}};
  };
  // The raw step sends a line that isn't JSON, an empty one and an array. All are passed over
  // without an answer, so answers[0] belongs to korvessan_run.
  Outcome outcome = run(steps(R"([{"raw":"not json\n\n[1]\n"},
      {"call":"korvessan_run"},
      {"call":"korvessan_help","arguments":"timeline"},
      {"call":"korvessan_inspect"},
      {"call":"korvessan_cuts"},
      {"call":"korvessan_frame"},
      {"call":"korvessan_measure_audio"},
      {"done":"answers"}])"));
  ASSERT_TRUE(outcome.response) << outcome.message;
  const JSONValue& answers = outcome.response->value["result"];
  // The five are help, inspect, cuts, frame and measure_audio: calls that fail count as well as
  // those that succeed, and so does help.
  EXPECT_EQ(outcome.response->value["calls"], 5) << "korvessan_run is refused uncounted";
  EXPECT_EQ(answers[0],
            json::parse(R"({"error":{"code":"not_in_a_script","message":"A script can’t run another script."}})"));
  // Help is answered within the runner, in the form a script would write. Only the 19 characters
  // of "korvessan.timeline(" are pinned, so the rest of the signature may change.
  EXPECT_EQ(answers[1]["value"][0]["call"].get<std::string>().substr(0, 19), "korvessan.timeline(");
  EXPECT_EQ(answers[2], json::parse(R"({"error":{"code":"bad_thing","message":"It went wrong.","index":2}})"));
  EXPECT_EQ(answers[3], json::parse(R"({"error":{"code":"operation_failed","message":"Disk gone"}})"));
  // A bare 3 has no room for paths beside it, so it is moved under "answer" in an object that can
  // hold them.
  EXPECT_EQ(answers[4]["value"], (JSONValue{{"answer", 3}, {"imagePaths", {(folder / "f.png").string()}}}));
  // The "imagePaths" in the tool's own value gives way to the list of files that came with the
  // response.
  EXPECT_EQ(answers[5]["value"], (JSONValue{{"x", 1},
                                            {"imagePaths", {(folder / "m.png").string()}},
                                            {"audioPaths", {(folder / "m.wav").string()}}}));
  std::vector<std::string> ran;
  for (const auto& [name, arguments] : calls) ran.push_back(name);
  EXPECT_EQ(ran, (std::vector<std::string>{"korvessan_inspect", "korvessan_cuts", "korvessan_frame",
                                           "korvessan_measure_audio"}))
      << "help runs no tool";
}

// Going over the limit is an error answer and not the end of the script, so the script can still
// return what the first 300 calls gave. The refused call is neither counted nor passed to a tool.
TEST_F(ScriptRunnerTest, TheThreeHundredAndFirstCallRunsNothing) {
  Outcome outcome = run(steps(R"([{"repeat":301,"step":{"call":"korvessan_cuts"}},{"done":"answers"}])"));
  ASSERT_TRUE(outcome.response) << outcome.message;
  const JSONValue& answers = outcome.response->value["result"];
  EXPECT_EQ(calls.size(), 300u);
  EXPECT_EQ(outcome.response->value["calls"], 300);
  // Answers count from zero: index 299 is the last call let through, and index 300 the refused
  // one.
  EXPECT_EQ(answers[299], json::parse(R"({"value":{"ran":"korvessan_cuts"}})"));
  EXPECT_EQ(answers[300]["error"]["code"], "too_many_calls");
  EXPECT_EQ(answers[300]["error"]["message"],
            "A script makes at most 300 calls. Return what you have and run another for the rest.");
}

TEST_F(ScriptRunnerTest, FilmstripsComeBackUpToTwelve) {
  int strip = 0;
  tools["korvessan_watch"] = [&](const JSONValue&) {
    return ToolResponse{JSONValue::object(), {image("strip" + std::to_string(strip++) + ".png")}, {}};
  };
  struct Case {
    int before;
    bool allowed;
  };
  // With 4 strips in hand the last watch goes through, and with 5 it is refused, well short of 12.
  // So the runner decides before the tool runs and weighs more than the strips already made.
  for (Case c : {Case{4, true}, Case{5, false}}) {
    SCOPED_TRACE(c.before);
    // The counter restarts so that each case names its files from strip0 on.
    strip = 0;
    // Doubled braces are fmt's way of writing plain ones; only the lone {} takes the number of
    // earlier watches.
    std::string code = fmt::format(R"([{{"repeat":{},"step":{{"call":"korvessan_watch"}}}},
        {{"call":"korvessan_watch","arguments":{{"changed":true}}}},{{"done":"answers"}}])",
                                   c.before);
    Outcome outcome = run(steps(code.c_str()));
    ASSERT_TRUE(outcome.response) << outcome.message;
    const JSONValue& last = outcome.response->value["result"].back();
    EXPECT_EQ(outcome.response->value["calls"], c.before + 1) << "a refused watch still counts";
    if (c.allowed) {
      EXPECT_TRUE(last.contains("value"));
    } else {
      EXPECT_EQ(last["error"]["code"], "too_much_to_watch");
      EXPECT_EQ(last["error"]["message"],
                "A script brings back up to 12 filmstrips, and this one has 5. Nothing more "
                "was watched: return, look at these, and watch the rest in your next script.");
    }
    // Every filmstrip comes back, shown or not.
    EXPECT_EQ(outcome.response->imagePaths.size(), static_cast<size_t>(c.allowed ? c.before + 1 : c.before));
    EXPECT_FALSE(outcome.response->value.contains("notShown"));
  }
}

TEST_F(ScriptRunnerTest, PrintsAreHeldToTwoHundredLinesAndEightThousandCharacters) {
  std::string big(10000, 'p');
  // The first line alone uses up the 8000 characters. It is cut there and marked with "…", and the
  // line after it is dropped without an entry of its own.
  Outcome cut = run(json::dump(JSONValue::array({{{"print", big}}, {{"print", "later"}}, {{"done", 1}}})));
  ASSERT_TRUE(cut.response) << cut.message;
  ASSERT_EQ(cut.response->value["printed"].size(), 1u);
  EXPECT_EQ(cut.response->value["printed"][0], std::string(8000, 'p') + "…");

  // Blank lines use no characters, so this case meets the limit on lines alone: the last of the
  // 201 is dropped.
  Outcome empties = run(steps(R"([{"repeat":201,"step":{"print":""}},{"done":1}])"));
  ASSERT_TRUE(empties.response) << empties.message;
  EXPECT_EQ(empties.response->value["printed"].size(), 200u);
}

TEST_F(ScriptRunnerTest, WhatTheScriptShows) {
  // Every case gets ten images and three sounds, more than may be shown of either, so a row's
  // result depends only on the paths its script names.
  tools["korvessan_frame"] = [&](const JSONValue&) {
    std::vector<std::string> made;
    for (int i = 0; i < 10; ++i) made.push_back(image("frame" + std::to_string(i) + ".png"));
    return ToolResponse{JSONValue::object(), made, {image("a.wav"), image("b.wav"), image("c.wav")}};
  };
  std::vector<std::string> frames, sounds;
  for (int i = 0; i < 10; ++i) frames.push_back((folder / ("frame" + std::to_string(i) + ".png")).string());
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) sounds.push_back((folder / name).string());

  struct Case {
    const char* name;
    std::vector<std::string> shown;
    size_t images, audio;
    bool notShown;
  };
  // Paths over the limit or not made by a tool in this script are left out while the others are
  // still shown, so /etc/passwd leaves frames[0] as the one image. Naming nothing shows nothing
  // and earns no note, although files were made.
  const Case cases[] = {
      {"ten images", frames, 8, 0, true},   {"two images and a sound", {frames[0], frames[1], sounds[0]}, 2, 1, false},
      {"three sounds", sounds, 0, 2, true}, {"a path no tool made", {frames[0], "/etc/passwd"}, 1, 0, true},
      {"nothing", {}, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JSONValue code = JSONValue::array({{{"call", "korvessan_frame"}}, {{"done", nullptr}, {"shown", c.shown}}});
    Outcome outcome = run(json::dump(code));
    ASSERT_TRUE(outcome.response) << outcome.message;
    EXPECT_EQ(outcome.response->imagePaths.size(), c.images);
    EXPECT_EQ(outcome.response->audioPaths.size(), c.audio);
    EXPECT_EQ(outcome.response->value.contains("notShown"), c.notShown);
    if (c.notShown) {
      EXPECT_EQ(outcome.response->value["notShown"],
                "show takes the imagePaths or audioPaths a tool returned in this "
                "script, up to 8 images and 2 sounds.");
    }
  }
}

// A failure's text is trimmed and gets a full stop unless it already ends in a mark. "Line N" is
// put in front only for a positive number, so 0 and "x" add nothing. After that come the calls
// that had run and then the printed lines. If an engine ends without an answer, the last three
// lines of its error output that aren't blank are quoted, so "one" is dropped from the four.
TEST_F(ScriptRunnerTest, HowAScriptEnds) {
  struct Case {
    const char* name;
    const char* code;
    const char* failure;  // empty: an answer
    const char* message;
  };
  // The size rows sit on the limit itself: 8388608 is 8 × 1024 × 1024 bytes and is still accepted
  // as one pending line, while a single byte more stops the script. A cut answer is described in
  // characters unless the engine also reports bytes, and then the byte count is the one named.
  const Case cases[] = {
      {"a failure on line 3", R"([{"failed":"ReferenceError: x is not defined","line":3}])", "script_failed",
       "Line 3: ReferenceError: x is not defined."},
      {"line 0 and a mark kept", R"([{"failed":"  Stop!\n ","line":0}])", "script_failed", "Stop!"},
      {"a failure after calls and prints",
       R"([{"call":"korvessan_cuts"},{"call":"korvessan_cuts"},{"print":"a"},{"print":"b"},{"failed":"no","line":"x"}])",
       "script_failed", "no. 2 calls had run; changes they made stay. It printed: a | b"},
      {"a failure and an answer", R"([{"done":1},{"failed":"bad","line":2}])", "script_failed", "Line 2: bad."},
      {"nothing said", R"([{"exit":0}])", "script_failed", "The script stopped without an answer."},
      {"nothing said but errors", R"([{"call":"korvessan_cuts"},{"stderr":"one\n\ntwo\nthree\nfour\n"},{"exit":3}])",
       "script_failed",
       "The script stopped without an answer (two three four). 1 call had run; changes they made stay."},
      {"killed by the sandbox, which named the call",
       R"([{"stderr":"Korvessan's sandbox refused the system call socket.\n"},{"signal":31}])", "script_failed",
       "The script stopped without an answer (Korvessan's sandbox refused the system call socket.)."},
      {"a long answer cut", R"([{"done":"abc","cutFrom":52311}])", "",
       "The answer was 52311 characters and is cut at 40000: return less."},
      {"an answer cut for its bytes", R"([{"done":"\"","cutFrom":3,"cutBytes":6000003}])", "",
       "The answer was 6000003 bytes and is cut at 160000 bytes: return less."},
      {"a line of 8 MB still pending", R"([{"bytes":8388608},{"raw":"\n"},{"done":2}])", "", ""},
      {"one byte more", R"([{"call":"korvessan_cuts"},{"bytes":8388609},{"wait":true}])", "script_too_big",
       "The script sent more than 8 MB at once and was stopped. 1 call had run; changes they made stay. Send and "
       "return less."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run(steps(c.code));
    // The code stays empty when the script answered, so this line checks the answering rows too.
    EXPECT_EQ(outcome.code, c.failure) << outcome.message;
    if (*c.failure) {
      EXPECT_EQ(outcome.message, c.message);
    } else if (*c.message && outcome.response) {
      EXPECT_EQ(outcome.response->value["cut"], c.message);
    }
  }
}

// A refused keep doesn't fail the script: the answer carries a note in place of the kept names. A
// failed script's keep is handled as well, but its message mentions the keep only when there is
// something wrong with it.
TEST_F(ScriptRunnerTest, KeepNotes) {
  auto kept = std::make_shared<KeptValues>(std::nullopt);
  ASSERT_TRUE(kept->write(JSONValue{{"a", 1}}, JSONValue::object()));
  std::string tooBig = ScriptRunner::keepTooBig();
  std::string unreadable =
      "keep wasn’t kept: it has to be an object of plain values (no functions, cycles or BigInt). What was kept "
      "before this script is still there.";
  // With the 8 bytes of JSON around it, a text of KeptValues::most letters is over the limit.
  JSONValue huge{{"h", std::string(KeptValues::most, 'x')}};
  struct Case {
    const char* name;
    JSONValue keep;
    std::string note;
  };
  // The first row is the one that changes what is kept, adding b. The rows after it must leave
  // {"a":1,"b":2} standing, which the read at the end confirms for all of them together.
  const Case cases[] = {
      {"an object", JSONValue{{"a", 1}, {"b", 2}}, "a, b"},
      {"too big", huge, tooBig},
      {"big in the engine", "big", tooBig},
      {"unreadable", "unreadable", unreadable},
      {"null", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome answered = run(json::dump(JSONValue::array({{{"done", 1}, {"keep", c.keep}}})), kept);
    ASSERT_TRUE(answered.response) << answered.message;
    EXPECT_EQ(answered.response->value.contains("keep"), !c.note.empty());
    if (!c.note.empty()) {
      EXPECT_EQ(answered.response->value["keep"], c.note);
    }
    Outcome failed = run(json::dump(JSONValue::array({{{"failed", "No"}, {"keep", c.keep}}})), kept);
    EXPECT_EQ(failed.code, "script_failed");
    // A keep that worked goes unmentioned here, so "a, b" gives plain "No." just as null does.
    EXPECT_EQ(failed.message, c.note.empty() || c.note == "a, b" ? "No." : "No. " + c.note);
  }
  EXPECT_EQ(kept->read(), (JSONValue{{"a", 1}, {"b", 2}})) << "a refused keep leaves what was kept";
}

// A keep that can't be saved is still there for the next script of this
// process, and the script's answer says it wasn't saved.
TEST_F(ScriptRunnerTest, AKeepThatCantBeSavedSaysSo) {
  // A plain file in the folder's place makes the save fail in the same way for every user, which
  // taking away permissions would not do for root.
  std::ofstream(folder / "Scripts") << "a file where the folder goes";
  auto kept = std::make_shared<KeptValues>(folder / "Scripts" / "keep-r.json");
  KeptValues::Written written = kept->write(JSONValue{{"n", 0}}, JSONValue::object());
  // Written is true because the values were accepted in memory; the failed save is reported apart,
  // in unsaved, with the system's own reason.
  EXPECT_TRUE(written);
  EXPECT_EQ(written.unsaved, std::optional<std::string>("Not a directory"));

  const std::string note =
      "keep couldn’t be saved (Not a directory): a later script finds it only while this tool server runs.";
  Outcome answered = run(steps(R"([{"done":1,"keep":{"n":1}}])"), kept);
  ASSERT_TRUE(answered.response) << answered.message;
  // The note about saving takes the place of the list of kept names.
  EXPECT_EQ(answered.response->value["keep"], note);
  Outcome failed = run(steps(R"([{"failed":"No","keep":{"n":2}}])"), kept);
  EXPECT_EQ(failed.code, "script_failed");
  EXPECT_EQ(failed.message, "No. " + note);
  // The value comes from the failed script: its keep counted although the script ended in an error
  // and nothing reached the disk.
  EXPECT_EQ(kept->read(), (JSONValue{{"n", 2}}));
}

TEST_F(ScriptRunnerTest, OwnTimeAndMemoryAreWatched) {
  ScriptRunner::seconds = 0.5;
  // The engine would spin for 30 seconds, so ending with script_too_long shows that it was
  // stopped. The message gives whole minutes, which turns half a second into 0.
  Outcome slow = run(steps(R"([{"call":"korvessan_cuts"},{"call":"korvessan_cuts"},{"print":"x"},{"spin":30}])"));
  EXPECT_EQ(slow.code, "script_too_long");
  EXPECT_EQ(slow.message,
            "The script worked past 0 minutes on its own (the tools’ time doesn’t count) and was "
            "stopped. 2 calls had run; changes they made stay. Do less in one script, or look for a loop "
            "that never ends. It printed: x");

  // Tool time doesn't count: a tool longer than the limit leaves the script running.
  tools["korvessan_cuts"] = [](const JSONValue&) {
    // Works for 900 ms without sleeping, longer than the 0.5 seconds the script has, so neither
    // the time passed nor the processor time spent in a tool may be charged to the script.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    while (std::chrono::steady_clock::now() < until) {
    }
    return ToolResponse{JSONValue::object(), {}, {}};
  };
  Outcome toolTime = run(steps(R"([{"call":"korvessan_cuts"},{"done":1}])"));
  ASSERT_TRUE(toolTime.response) << toolTime.message;
  // The reported seconds do include the tool's time, unlike the ones held against the limit.
  EXPECT_GE(toolTime.response->value["seconds"].get<double>(), 0.9);

  // The time limit goes back up first, so that memory is what stops the next script.
  ScriptRunner::seconds = 240;
  // 64 MiB, a quarter of the 268435456 bytes the script asks for. The message gives whole
  // gigabytes and so says 0.
  ScriptRunner::maxMemory = 64ull << 20;
  Outcome big = run(steps(R"([{"alloc":268435456}])"));
  EXPECT_EQ(big.code, "script_too_big");
  EXPECT_EQ(big.message, "The script used more than 0 GB of memory and was stopped. Keep less at once.");
}

TEST_F(ScriptRunnerTest, ACancelledCallKillsTheEngine) {
  std::stop_source stop;
  // The tool asks for the stop itself, so the cancellation always lands while the script is in the
  // middle of a call. checkCancellation then throws through the runner, which still has a live
  // engine to end.
  tools["korvessan_cuts"] = [&](const JSONValue&) -> ToolResponse {
    stop.request_stop();
    checkCancellation();
    return {};
  };
  auto before = ChildProcesses::running();
  CallScope scope(CallContext{std::nullopt, false, stop.get_token(), nullptr});
  // After its call the engine is told to wait, so it wouldn't go away by itself; the comparison of
  // running processes below would then find it.
  EXPECT_THROW(run(steps(R"([{"call":"korvessan_cuts"},{"wait":true}])")), CancellationError);
  EXPECT_EQ(ChildProcesses::running(), before);
}

// Without a helper the script is refused before any process starts, and the message tells the
// caller what to do instead.
TEST_F(ScriptRunnerTest, NoEngineNoProcess) {
  ScriptRunner::helper.reset();
  auto before = ChildProcesses::running();
  Outcome outcome = run(steps(R"([{"done":1}])"));
  EXPECT_EQ(outcome.code, "script_unavailable");
  EXPECT_EQ(outcome.message,
            "Korvessan’s script helper isn’t here, so scripts can’t run. Make the calls one at a time.");
  EXPECT_EQ(ChildProcesses::running(), before);
}

// Space at both ends is trimmed before the last character is looked at. "…" takes three bytes in
// UTF-8, so it can't be recognised by the last byte alone.
TEST(ScriptRunnerSentence, EndsWithAMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"Bad", "Bad."}, {"Bad!", "Bad!"},  {"Why?", "Why?"}, {"So…", "So…"}, {" spaced \n\n", "spaced."},
      {"", "."},       {"Done.", "Done."}};
  for (auto [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ScriptRunner::sentence(text), expected);
  }
}

// write takes a script's final values together with those it was given at its start, and applies
// just the differences. Scripts that overlap can then each change their own keys without undoing
// the other's.
TEST(KeptValues, MergesAgainstWhatTheScriptWasGiven) {
  KeptValues kept(std::nullopt);
  ASSERT_TRUE(kept.write(JSONValue{{"a", 1}}, JSONValue::object()));
  JSONValue start = kept.read();
  ASSERT_TRUE(kept.write(JSONValue{{"a", 1}, {"b", 2}}, start));
  EXPECT_EQ(kept.read(), (JSONValue{{"a", 1}, {"b", 2}}));
  // start holds a alone, so leaving a out counts as deleting it. b was not in start, so its
  // absence says nothing and it stays.
  ASSERT_TRUE(kept.write(JSONValue::object(), start));  // the second script deleted a
  EXPECT_EQ(kept.read(), (JSONValue{{"b", 2}}));

  // A key left alone doesn't undo another script's change.
  KeptValues other(std::nullopt);
  ASSERT_TRUE(other.write(JSONValue{{"a", 1}}, JSONValue::object()));
  JSONValue given = other.read();
  ASSERT_TRUE(other.write(JSONValue{{"a", 5}}, given));
  // This script hands back a as 1, just as it was given, so a counts as untouched and the 5
  // written meanwhile stays. c is new and is added.
  ASSERT_TRUE(other.write(JSONValue{{"a", 1}, {"c", 3}}, given));
  EXPECT_EQ(other.read(), (JSONValue{{"a", 5}, {"c", 3}}));
  EXPECT_EQ(other.names(), (std::vector<std::string>{"a", "c"}));

  // Valid JSON isn't enough: lists, text and numbers have no keys to merge.
  for (const char* refused : {"[1]", "\"x\"", "5"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(other.write(json::parse(refused), given));
  }
}

TEST(KeptValues, HoldsToTwoHundredAndFiftySixThousandBytes) {
  TestFolder folder;
  // The Scripts folder doesn't exist yet, so the first write has to create it.
  KeptValues kept(folder / "Scripts" / "keep-r.json");
  // {"k":"…"} is 8 bytes around the text.
  JSONValue fits{{"k", std::string(KeptValues::most - 8, 'x')}};
  // One byte over the limit, as fits comes to exactly KeptValues::most.
  JSONValue over{{"k", std::string(KeptValues::most - 7, 'x')}};
  ASSERT_EQ(json::dump(fits).size(), KeptValues::most);
  EXPECT_TRUE(kept.write(fits, JSONValue::object()));
  EXPECT_FALSE(kept.write(over, JSONValue::object()));
  // The refused write changed neither the values in memory nor, as the next lines show, the file.
  EXPECT_EQ(kept.read(), fits);
  std::ifstream file(folder / "Scripts" / "keep-r.json");
  std::string saved((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(saved, json::dump(fits));
}

TEST(KeptValues, FilesByRunID) {
  TestFolder folder;
  // Content that can't be used, be it a list or no JSON at all, reads as an empty object and not
  // as an error.
  for (const char* text : {"[1,2]", "not json", "{\"a\":1}"}) {
    SCOPED_TRACE(text);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before KeptValues opens the file.
    std::ofstream(folder / "keep.json") << text;
    KeptValues kept(folder / "keep.json");
    JSONValue expected = std::string(text) == "{\"a\":1}" ? JSONValue{{"a", 1}} : JSONValue::object();
    EXPECT_EQ(kept.read(), expected);
  }
  // Letters and digits of any script and the hyphen stay; dots, slashes and the underscore go. A
  // run ID can therefore add no folder to the path.
  EXPECT_EQ(KeptValues::fileSafe("../run/1.2-é٣_x"), "run12-é٣x");

  {
    ScopedEnv noRun("KORVESSAN_RUN_ID", "");
    auto kept = KeptValues::forThisProcess(folder / "a");
    EXPECT_FALSE(kept->file());
  }
  ScopedEnv run("KORVESSAN_RUN_ID", "run/7.x");
  auto kept = KeptValues::forThisProcess(folder / "b");
  ASSERT_TRUE(kept->file());
  EXPECT_EQ(*kept->file(), folder / "b" / "Scripts" / "keep-run7x.json");
  // The same pointer and not just equal values: callers in one process share one object for the
  // same folder and run.
  EXPECT_EQ(KeptValues::forThisProcess(folder / "b"), kept);
  ASSERT_TRUE(kept->write(JSONValue{{"n", 1}}, JSONValue::object()));
  // A new object on the same file has nothing in memory, so the value must come from disk.
  EXPECT_EQ(KeptValues(kept->file()).read(), (JSONValue{{"n", 1}}));
}

// In a process of its own, as an ending refuses much after it: the process
// ends while the keep is saved. A pipe in place of the copy holds the save
// in its open, so the ending comes half way through it every time.
TEST(KeptValues, AnEndingWhileTheKeepIsSavedLeavesNoHalfCopy) {
  // The test plays two parts. The parent half below starts this same program again with the
  // variable set, and that child takes this branch, which leaves by _exit and doesn't reach the
  // lines after it.
  if (const char* folder = std::getenv("KORVESSAN_ENDING_WHILE_KEPT")) {
    const std::filesystem::path file = std::filesystem::path(folder) / "keep-r.json";
    std::filesystem::path copy = file;
    // Has to match the name write gives its temporary copy. Otherwise the save wouldn't meet the
    // pipe and the loop below would wait for an open that is already over.
    copy += ".tmp-" + std::to_string(::getpid());
    // Opening a pipe for writing blocks until someone opens it for reading, and nobody does. Exit
    // code 2 tells the parent that the setup failed.
    if (::mkfifo(copy.c_str(), 0600) != 0) ::_exit(2);
    std::atomic<pid_t> saver = 0;
    // Detached because the thread stays stuck in its open and could not be joined. Its references
    // to file and saver stay good, since this branch ends the process without returning.
    std::thread([&] {
      KeptValues kept(file);
      // /proc names threads by the kernel's ID, which std::thread doesn't give. It is stored after
      // kept is built, so a file opened while building isn't mistaken for the save.
      saver = static_cast<pid_t>(::syscall(SYS_gettid));
      (void)kept.write(JSONValue{{"n", 1}}, JSONValue::object());
    }).detach();
    const auto inOpen = [&] {
      // Linux puts the number of the system call a blocked thread is in at the start of this file.
      // For a running thread the file holds a word, so reading a number fails and the loop tries
      // again.
      std::ifstream call("/proc/self/task/" + std::to_string(saver.load()) + "/syscall");
      long number = -1;
      return saver.load() != 0 && (call >> number) && number == SYS_openat;
    };
    while (!inOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // _exit runs no destructors and no exit handlers, so removing the half-made copy is up to this
    // call.
    OpenFilms::closeAtEnding();
    ::_exit(0);
  }
  TestFolder folder;
  ChildLaunch how;
  // The link leads to the program now running, so the child is the same build of this test.
  how.program = std::filesystem::read_symlink("/proc/self/exe").string();
  how.arguments = {"--gtest_filter=KeptValues.AnEndingWhileTheKeepIsSavedLeavesNoHalfCopy"};
  // The child keeps this process's environment with one variable added. Entries are split at the
  // first "=", since a value may contain more of them.
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    if (const size_t eq = entry.find('='); eq != std::string::npos)
      how.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  how.environment["KORVESSAN_ENDING_WHILE_KEPT"] = folder.path().string();
  how.exactEnvironment = true;
  const ChildRun ended = ChildProcesses::run(how);
  EXPECT_EQ(ended.termination, (ChildTermination{ChildTermination::Reason::exit, 0})) << ended.output << ended.errors;
  // Nothing at all may be left: neither the pipe under the copy's name nor a keep-r.json.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>());
}

// Scripts past the engines at once wait for one and then run; one that
// finds none free within its own limit is refused and starts no engine.
TEST_F(ScriptRunnerTest, EnginesRunAFewAtOnceAndTheRestWaitTheirTurn) {
  ScriptRunner::enginesAtOnce = 2;
  std::mutex mutex;
  int inside = 0, most = 0;
  size_t enginesAtMost = 0;
  // Processes already running are subtracted below, so that just this test's engines are measured.
  const size_t before = ChildProcesses::running().size();
  tools["korvessan_cuts"] = [&](const JSONValue&) {
    {
      std::lock_guard lock(mutex);
      most = std::max(most, ++inside);
      // Measured from inside a tool, when the calling script's engine is certain to be alive.
      enginesAtMost = std::max(enginesAtMost, ChildProcesses::running().size() - before);
    }
    // Slept without the lock, so that calls from different scripts can overlap and be seen in
    // inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(mutex);
    --inside;
    return ToolResponse{JSONValue::object(), {}, {}};
  };
  // Given its full size at once, because the threads write through references to its elements.
  std::vector<Outcome> outcomes(8);
  {
    // A jthread joins when it is destroyed, so the end of this block waits for all eight scripts
    // before their outcomes are read.
    std::vector<std::jthread> scripts;
    for (auto& outcome : outcomes)
      scripts.emplace_back([&] { outcome = run(steps(R"([{"call":"korvessan_cuts"},{"done":1}])")); });
  }
  for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.response) << outcome.code << ": " << outcome.message;
  // At most two and not exactly two: the limit is a ceiling, and a slow machine may not reach it.
  EXPECT_LE(enginesAtMost, 2u);
  EXPECT_LE(most, 2);

  // Both engines held by scripts inside a tool: the third waits out its limit.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> held = 0, ended = 0;
  tools["korvessan_cuts"] = [&](const JSONValue&) {
    ++held;
    released.wait();
    return ToolResponse{JSONValue::object(), {}, {}};
  };
  std::vector<Outcome> heldOutcomes(2);
  std::vector<std::jthread> holders;
  // However the case ends, the holders are let go before they are joined.
  struct Release {
    std::promise<void>& release;
    std::vector<std::jthread>& holders;
    // Setting a promise twice throws, and now() runs both by hand and from the destructor, so the
    // first run is remembered.
    bool done = false;
    void now() {
      if (!done) release.set_value();
      done = true;
      // Clearing the list joins the threads, which can end only after the promise above is set.
      holders.clear();
    }
    // letGo is declared after the promise, the threads and their outcomes, so it is destroyed
    // before them, even when an ASSERT leaves the test early.
    ~Release() { now(); }
  } letGo{release, holders};
  for (auto& outcome : heldOutcomes)
    holders.emplace_back([&] {
      outcome = run(steps(R"([{"call":"korvessan_cuts"},{"done":1}])"));
      // Counted so that the wait below ends if a holder's script fails before it reaches the tool,
      // instead of going on forever.
      ++ended;
    });
  while (held < 2 && ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(held, 2) << "a holding script ended early";
  // Lowered once both holders are inside their tool, where time isn't charged to a script, so the
  // third script is the one that runs out.
  ScriptRunner::seconds = 0.2;
  // Includes the two held engines, so an unchanged number means that the refused script started
  // none.
  const size_t running = ChildProcesses::running().size();
  Outcome refused = run(steps(R"([{"done":1}])"));
  EXPECT_EQ(ChildProcesses::running().size(), running);
  EXPECT_EQ(refused.code, "script_busy");
  EXPECT_EQ(refused.message,
            "2 scripts were already running and none ended within this one’s 0 minutes, so it didn’t start. Call "
            "korvessan_run again once they have answered.");
  // Joins the holders, so their outcomes are fully written before they are read.
  letGo.now();
  for (const auto& outcome : heldOutcomes) EXPECT_TRUE(outcome.response) << outcome.message;
}
