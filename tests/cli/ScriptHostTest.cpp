// The real `korvessan script` over its standard streams: the lines it writes
// for scripts, how it ends, and the process it runs in once closed off.
#include "Subprocess.hpp"

#include "core/json/Json.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/PidsGroup.hpp"
#include "support/ProcFile.hpp"
#include "tools/script/host/ScriptHost.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace korvessan;

namespace {

// What one host run left behind: its standard output, a parsed JSON value per line, and its exit
// status.
struct Ran {
  std::vector<JSONValue> lines;
  int status;
};

// The first line the host reads. Dumping the object escapes line breaks inside the code, so a
// script of several lines still travels as one line, and the final newline ends it.
std::string startLine(const std::string& code, double seconds = 240, JSONValue keep = JSONValue::object()) {
  return json::dump(JSONValue{{"code", code}, {"keep", std::move(keep)}, {"seconds", seconds}}) + "\n";
}

// The whole input is settled before the host starts, so this suits runs where timing doesn't
// matter. Each output line has to parse as JSON.
Ran host(const std::string& input) {
  auto run = subprocess::runProgram({KORVESSAN_BINARY, "script"}, input);
  Ran ran{{}, run.status};
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) ran.lines.push_back(json::parse(line));
  return ran;
}

// The answers are queued behind the start line before the script asks for them, and its calls take
// them in order. A script that makes more calls than there are answers meets the end of the input.
Ran script(const std::string& code, const std::vector<std::string>& answers = {}) {
  std::string input = startLine(code);
  for (const auto& answer : answers) input += answer + "\n";
  return host(input);
}

// Reads to the end of the stream, not by file size, because files under /proc report a size of 0.
// The process has to be alive still; a file that can't be opened gives an empty string.
std::string procFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(ScriptHost, CallLinesAndAnswers) {
  // The short name without arguments and the full name with an empty object have to produce the
  // same call line.
  for (const char* code : {"return korvessan.timeline()", "return korvessan.korvessan_timeline({})"}) {
    SCOPED_TRACE(code);
    Ran ran = script(code, {R"({"value":{"editRevision":4}})"});
    ASSERT_EQ(ran.lines.size(), 2u);
    // Compared as text, so the exact form of the call line is held; the done line below is
    // compared as a parsed value.
    EXPECT_EQ(json::dump(ran.lines[0]), R"({"arguments":{},"call":"korvessan_timeline"})");
    EXPECT_EQ(ran.lines[1], json::parse(R"({"done":{"editRevision":4},"keep":{},"shown":[]})"));
    EXPECT_EQ(ran.status, 0);
  }
  // A caught tool error carries its code and index; print, show and keep come back.
  Ran caught = script(R"(let e; try { korvessan.edit({operations: []}) } catch (x) { e = x }
print("got", e.code, e.index, {a: 1}); show("/tmp/a.png"); show("/tmp/b.wav"); keep.n = [1];
return [e.message, typeof e.index]; )",
                      {R"({"error":{"code":"bad_edit","message":"No.","index":2}})"});
  ASSERT_EQ(caught.lines.size(), 3u);
  EXPECT_EQ(caught.lines[0]["arguments"], json::parse(R"({"operations":[]})"));
  // Printed values are joined by spaces: strings stand bare and objects become JSON.
  EXPECT_EQ(caught.lines[1], json::parse(R"({"print":"got bad_edit 2 {\"a\":1}"})"));
  // The caught error's message is "No." alone. Left uncaught, a tool error is reported with its
  // code in front, as "bad: Nope." in the table below shows.
  EXPECT_EQ(caught.lines[2],
            json::parse(R"({"done":["No.","number"],"keep":{"n":[1]},"shown":["/tmp/a.png","/tmp/b.wav"]})"));
}

TEST(ScriptHost, EdgeTable) {
  // As JSON the string gains two quotes, so 39,999 letters make 40,001 characters, one over the
  // limit. The cut text is then the opening quote and all 39,999 letters, and cutFrom gives the
  // full 40,001. One letter fewer makes exactly 40,000 and comes back whole.
  std::string forty(39999, 'x');
  // A letter under two accents: one character of five bytes.
  std::string accented;
  // Here bytes decide. 31,999 characters of 5 bytes and the opening quote make 159,996 bytes; one
  // more character would make 160,001. The whole result is 39,000 characters and two quotes:
  // 39,002 characters, 195,002 bytes.
  for (int i = 0; i < 31999; ++i) accented += "e\xCC\x81\xCC\x81";
  struct Case {
    const char* name;
    std::string code;
    std::vector<std::string> answers;
    std::vector<std::string> expected;  // the lines, as JSON texts
    // The host's own exit status, not the script's fate: a script that throws still ends its host
    // with 0, and the failure is told in the "failed" line.
    int status;
  };
  // A result and the kept value fail separately: a keep that is too big or can't be written as
  // JSON is replaced by the word "big" or "unreadable", and the done or failed line still arrives.
  // When the answer never comes there's no closing line at all, and arguments that aren't JSON
  // fail before a call line is written.
  const Case cases[] = {
      {"a throw on line 3",
       "const a = 1;\nconst b = 2;\nthrow new Error('x')",
       {},
       {R"({"failed":"x","keep":{},"line":3})"},
       0},
      {"a stack without script.js",
       "throw {message: 'm', stack: 'at f (other.js:9:1)'}",
       {},
       {R"({"failed":"m","keep":{},"line":0})"},
       0},
      {"a stack past the end",
       "throw {message: 'm', stack: 'x\\nat f (script.js:99:1)'}",
       {},
       {R"({"failed":"m","keep":{},"line":1})"},
       0},
      {"a syntax error", "korvessan.timeline();\nreturn (", {}, {}, 0},
      {"undefined", "return undefined", {}, {R"({"done":null,"keep":{},"shown":[]})"}, 0},
      {"40,001 characters",
       "return '" + forty + "'",
       {},
       {json::dump(JSONValue{
           {"done", "\"" + forty}, {"cutFrom", 40001}, {"keep", JSONValue::object()}, {"shown", JSONValue::array()}})},
       0},
      {"40,000 characters",
       "return '" + forty.substr(1) + "'",
       {},
       {json::dump(JSONValue{{"done", forty.substr(1)}, {"keep", JSONValue::object()}, {"shown", JSONValue::array()}})},
       0},
      {"few characters of many bytes, cut between characters",
       "return 'e\\u0301\\u0301'.repeat(39000)",
       {},
       {json::dump(JSONValue{{"done", "\"" + accented},
                             {"cutFrom", 39002},
                             {"cutBytes", 195002},
                             {"keep", JSONValue::object()},
                             {"shown", JSONValue::array()}})},
       0},
      {"one character of 6 MB",
       "return 'a' + '\\u0301'.repeat(3000000)",
       {},
       {R"({"done":"\"","cutFrom":3,"cutBytes":6000003,"keep":{},"shown":[]})"},
       0},
      {"keep 5", "keep = 5; return 1", {}, {R"({"done":1,"keep":"unreadable","shown":[]})"}, 0},
      {"keep undefined", "keep = undefined; throw 'no'", {}, {R"({"failed":"no","keep":"unreadable","line":0})"}, 0},
      {"keep big", "keep.a = 'y'.repeat(256000); return 1", {}, {R"({"done":1,"keep":"big","shown":[]})"}, 0},
      {"a cycle in keep",
       "keep.a = {}; keep.a.b = keep.a; return 1",
       {},
       {R"({"done":1,"keep":"unreadable","shown":[]})"},
       0},
      {"a plain string thrown", "throw 'plain words'", {}, {R"({"failed":"plain words","keep":{},"line":0})"}, 0},
      {"a thrown proxy that throws when read",
       "throw new Proxy({}, {get() { throw new Error('no') }})",
       {},
       {R"({"failed":"The script threw a value that can’t be shown","keep":{},"line":0})"},
       0},
      {"an uncaught tool error",
       "\nkorvessan.edit({})",
       {R"({"error":{"code":"bad","message":"Nope."}})"},
       {R"({"arguments":{},"call":"korvessan_edit"})", R"({"failed":"bad: Nope.","keep":{},"line":2})"},
       0},
      {"a promise nothing settles",
       "await new Promise(() => {}); return 1",
       {},
       {R"J({"failed":"The script ended waiting on something that never came (an await on a promise nothing settles)","line":0})J"},
       0},
      {"the answer never comes",
       "korvessan.timeline(); print('after')",
       {},
       {R"({"arguments":{},"call":"korvessan_timeline"})"},
       0},
      {"an answer that isn't JSON",
       "try { korvessan.timeline() } catch (e) { return e.name }",
       {"not json"},
       {R"({"arguments":{},"call":"korvessan_timeline"})", R"({"done":"SyntaxError","keep":{},"shown":[]})"},
       0},
      {"arguments without JSON",
       "korvessan.x(() => 1); return 2",
       {},
       {R"({"failed":"invalid_arguments: The arguments aren’t JSON Korvessan can read. Nothing was run.","keep":{},"line":1})"},
       0},
      {"a bigint answer", "return 10n", {}, {R"({"done":"10","keep":{},"shown":[]})"}, 0},
      {"show of a number",
       "show(5)",
       {},
       {R"({"failed":"show takes a path from a tool's imagePaths or audioPaths","keep":{},"line":1})"},
       0},
      {"bridges are gone",
       "return [typeof __call, typeof __kept, typeof __done, typeof __fail, typeof __print]",
       {},
       {R"({"done":["undefined","undefined","undefined","undefined","undefined"],"keep":{},"shown":[]})"},
       0},
      {"globals hold",
       "'use strict'; try { korvessan = 1 } catch (e) { return [e.name, Object.keys(globalThis)] }",
       {},
       {R"({"done":["TypeError",[]],"keep":{},"shown":[]})"},
       0},
      {"a replaced JSON",
       "JSON.stringify = () => 'x'; print({a: 1}); return {b: 2}",
       {},
       {R"({"print":"{\"a\":1}"})", R"({"done":{"b":2},"keep":{},"shown":[]})"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a host process of its own, so a script that replaces JSON.stringify or
    // spoils keep can't touch the next one.
    Ran ran = script(c.code, c.answers);
    EXPECT_EQ(ran.status, c.status);
    // The wording of a syntax error belongs to the engine, so just its type and line are checked.
    // The single line also shows that nothing ran: the call on the script's first line wrote no
    // call line.
    if (std::string(c.name) == "a syntax error") {
      ASSERT_EQ(ran.lines.size(), 1u);
      EXPECT_TRUE(ran.lines[0]["failed"].is_string());
      EXPECT_EQ(ran.lines[0]["line"], 2);
      EXPECT_FALSE(ran.lines[0].contains("keep"));
      continue;
    }
    std::vector<std::string> got;
    for (const auto& line : ran.lines) got.push_back(json::dump(line));
    std::vector<std::string> expected;
    // Parsing and dumping again gives both sides the same spacing and escapes, so the table may be
    // written freely. Comparing whole lists also checks the number of lines and their order.
    for (const auto& line : c.expected) expected.push_back(json::dump(json::parse(line)));
    EXPECT_EQ(got, expected);
  }
}

// The engine lets an idle helper thread end after some seconds and starts a
// new one later; the close-off lets it, so a long script isn't killed by
// its own timing.
// Each case waits 15 s, so the two run side by side as cases of their own.
struct HelperThreadsCase {
  const char* name;
  const char* code;
  const char* label;    // the case's name in the test list
  // Zero means no wait and no answer: the input ends after the start line.
  int answerAfter = 0;  // seconds before the answer to the script's one call
};

// GoogleTest finds this by the argument's type, so it has to stay in the struct's namespace.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const HelperThreadsCase& c, std::ostream* out) {
  *out << c.name;
}

// Empty, but TEST_P needs a fixture class that carries the parameter type.
class ScriptsOutliveHelperThreads : public ::testing::TestWithParam<HelperThreadsCase> {};

TEST_P(ScriptsOutliveHelperThreads, AndAnswer) {
  // The names bind by position, so a member added to or moved in HelperThreadsCase has to be
  // matched here.
  auto [name, code, label, answerAfter] = GetParam();
  SCOPED_TRACE(name);
  // A script waiting for an answer passes the time the way a long loop does,
  // without spending it.
  auto run = subprocess::runProgram({KORVESSAN_BINARY, "script"}, [code = code, answerAfter = answerAfter](int fd) {
    // This function writes the input while the host runs, which lets the answer arrive late. The
    // start line goes first, so the script reaches its call and sits idle through the sleep.
    std::string start = startLine(code);
    subprocess::writeAll(fd, start.data(), start.size());
    if (!answerAfter) return;
    std::this_thread::sleep_for(std::chrono::seconds(answerAfter));
    const std::string answer = "{\"value\":{}}\n";
    subprocess::writeAll(fd, answer.data(), answer.size());
  });
  EXPECT_EQ(run.status, 0) << run.err;
  // A refused system call is reported on standard error, so an empty one shows that no helper
  // thread ran into the filter.
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(run.out.empty());
  // Dropping the final newline lets rfind find the one before the last line: "A\nB\n" gives "B".
  // With a single line rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
  std::string last = run.out.substr(0, run.out.size() - 1);
  JSONValue done = json::parse(last.substr(last.rfind('\n') + 1));
  EXPECT_TRUE(done["done"].is_number()) << run.out;
}

// Test names may hold just letters, digits and underscores, so they're made from the label and not
// from the descriptive name. The array is 134,217,728 numbers of 8 bytes, which is 1 GiB, and
// filling it makes the memory really used.
INSTANTIATE_TEST_SUITE_P(
    ScriptHost, ScriptsOutliveHelperThreads,
    ::testing::Values(
        HelperThreadsCase{"15 s waiting for an answer, then 3 million objects",
                          "korvessan.timeline(); const a = []; for (let i = 0; i < 3000000; i++) a.push({i}); "
                          "return a.length",
                          "WaitThenObjects", 15},
        HelperThreadsCase{"a 1 GB array filled, 15 s waiting for an answer, then a million objects",
                          "const a = new Float64Array(134217728); a.fill(1); korvessan.timeline(); const b = []; "
                          "for (let i = 0; i < 1000000; i++) b.push({i}); return a[a.length - 1] + b.length",
                          "GigabyteArray", 15}),
    [](const ::testing::TestParamInfo<HelperThreadsCase>& test) { return std::string(test.param.label); });

TEST(ScriptHost, PrintsAreHeldBack) {
  Ran many = script("for (let i = 0; i < 201; i++) print(''); return 1");
  // 201 prints are asked for and the last is dropped, even though each is empty, so prints are
  // limited by number as well as by size.
  EXPECT_EQ(many.lines.size(), 201u) << "200 prints and the done line";
  Ran big = script("print('z'.repeat(10000)); print('later'); return 1");
  ASSERT_EQ(big.lines.size(), 2u);
  // The first print is cut from 10,000 characters to 8,000. That uses up the allowance for the
  // whole run, so "later" gets no line, but the done line still comes.
  EXPECT_EQ(big.lines[0]["print"], std::string(8000, 'z'));
  EXPECT_TRUE(big.lines[1].contains("done"));
}

TEST(ScriptHost, StartFailures) {
  // The input ends before any line, the line isn't JSON, or the code isn't a string: all give the
  // same message and status 1, unlike a script that fails, which leaves 0.
  for (const char* input : {"", "not json\n", "{\"code\": 5}\n"}) {
    SCOPED_TRACE(input);
    Ran ran = host(input);
    EXPECT_EQ(ran.status, 1);
    ASSERT_EQ(ran.lines.size(), 1u);
    EXPECT_EQ(ran.lines[0], json::parse(R"({"failed":"No script came"})"));
  }
}

TEST(ScriptHost, ProcessorLimits) {
  // The soft limit is the seconds plus 15 and the hard one plus 30, so 240 gives 255 and 270.
  // Fractions are dropped (1.9 counts as 1) and anything below 1 counts as 1, giving 16 and 31. A
  // huge value is held at 4,000,000,000,000,000, since converting a double that doesn't fit an
  // integer is undefined.
  const std::tuple<double, uint64_t, uint64_t> cases[] = {
      {240, 255, 270}, {0, 16, 31}, {-5, 16, 31}, {1.9, 16, 31}, {1e300, 4000000000000015, 4000000000000030}};
  for (auto [seconds, soft, hard] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(ScriptHost::processorLimits(seconds), std::make_pair(soft, hard));
  }
}

TEST(ScriptHost, ARunningHostIsClosedOff) {
  // The texts are the soft and hard columns as /proc prints them, so the padding between the
  // numbers is part of what has to match.
  for (auto [seconds, limits] :
       {std::pair{240.0, "255                  270"}, std::pair{0.0, "16                   31"}}) {
    SCOPED_TRACE(seconds);
    ChildLaunch how;
    how.program = KORVESSAN_BINARY;
    how.arguments = {"script"};
    how.input = ChildStream::pipe;
    ChildProcess child = ChildProcesses::launch(how);
    std::string start = startLine("korvessan.timeline(); return 1", seconds);
    ASSERT_EQ(::write(child.input(), start.data(), start.size()), static_cast<ssize_t>(start.size()));
    // The call line comes after the close-off; the host then waits for its answer.
    std::string line;
    // One byte at a time, so nothing after the newline is taken and readAll below sees all that
    // follows.
    char c;
    while (::read(child.output(), &c, 1) == 1 && c != '\n') line += c;
    ASSERT_EQ(line, R"({"arguments":{},"call":"korvessan_timeline"})");

    std::string status = procFile(child.pid(), "status");
    EXPECT_NE(status.find("NoNewPrivs:\t1"), std::string::npos);
    // Mode 2 is a filter. NoNewPrivs, checked above, is what lets a process without privileges
    // install one.
    EXPECT_NE(status.find("Seccomp:\t2"), std::string::npos);
    std::istringstream maps(procFile(child.pid(), "maps"));
    for (std::string region; std::getline(maps, region);) {
      // A line of maps starts with the address range, then a space and four letters such as
      // "rw-p"; the second is write and the third execute. No region may have both.
      std::string permissions = region.substr(region.find(' ') + 1, 4);
      EXPECT_FALSE(permissions[1] == 'w' && permissions[2] == 'x') << region;
    }
    std::string cpu = procFile(child.pid(), "limits");
    // Just this row is kept, so the numbers can't match in another one. If the row isn't there,
    // substr throws and the test fails.
    cpu = cpu.substr(cpu.find("Max cpu time"));
    cpu = cpu.substr(0, cpu.find('\n'));
    EXPECT_NE(cpu.find(limits), std::string::npos) << cpu;

    // Its input ends while the call waits: it ends at once, and says nothing more.
    child.closeInput();
    auto [rest, errors] = child.readAll();
    EXPECT_EQ(rest, "");
    // The end of the input is an orderly ending with status 0, which EndsWhenItsParentIsGone below
    // tells apart from a lost parent's 3.
    EXPECT_EQ(child.wait(), (ChildTermination{ChildTermination::Reason::exit, 0})) << errors;
  }
}

// The host's parent goes away while the script waits for an answer: the host
// ends with status 3, whatever signals it was started with held back. This
// process takes the orphan in, to see its status.
TEST(ScriptHost, EndsWhenItsParentIsGone) {
  for (const bool heldBack : {false, true}) {
    SCOPED_TRACE(heldBack ? "its signals held back" : "as the runner starts it");
    // An orphan goes to its nearest ancestor marked this way. Without the mark the host would pass
    // to another process, and waitpid on it here would fail.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The first two pipes are the host's standard streams. The third brings back the host's
    // process id, which only the middle process learns from its fork.
    int input[2], output[2], told[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(told), 0);
    pid_t middle = ::fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
      if (heldBack) {
        // A signal mask survives both fork and exec, so the host starts with every signal blocked
        // that can be.
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, nullptr);
      }
      pid_t host = ::fork();
      if (host == 0) {
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        // The copies on 0 and 1 stay open. The host mustn't keep its own write end of the input,
        // or it could never see that input end.
        for (int fd : {input[0], input[1], output[0], output[1], told[0], told[1]}) ::close(fd);
        char* argv[] = {const_cast<char*>(KORVESSAN_BINARY), const_cast<char*>("script"), nullptr};
        ::execv(KORVESSAN_BINARY, argv);
        ::_exit(127);
      }
      // The middle parent waits until the host asks for its first answer, then goes.
      char c;
      // The call line shows that the script is running and waiting. Leaving sooner could orphan
      // the host while it was still starting.
      while (::read(output[0], &c, 1) == 1 && c != '\n') {
      }
      (void)!::write(told[1], &host, sizeof host);
      ::_exit(0);
    }
    ::close(input[0]);
    ::close(output[1]);
    ::close(told[1]);
    std::string start = startLine("korvessan.timeline(); return 1");
    ASSERT_EQ(::write(input[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
    int status = 0;
    // Once the middle process is reaped the host has surely changed parents. The id it wrote stays
    // in the pipe after it's gone.
    ASSERT_EQ(::waitpid(middle, &status, 0), middle);
    pid_t host = 0;
    ASSERT_EQ(::read(told[0], &host, sizeof host), static_cast<ssize_t>(sizeof host));
    // The host is now this process's child; it notices within a second or so.
    pid_t ended = 0;
    // With WNOHANG, waitpid gives 0 while the host still runs, so this looks every 50 ms for up to
    // a minute. The steady clock keeps that minute right if the system time changes.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         (ended = ::waitpid(host, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The host is killed and reaped before any check can return early, so no process is left
    // behind. ended stays 0, and the check below reports it.
    if (ended == 0) {
      ::kill(host, SIGKILL);
      ::waitpid(host, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // The write end of the host's input has been held open until here, so it was the lost parent,
    // and not the end of the input, that ended the host.
    for (int fd : {input[1], output[0], told[0]}) ::close(fd);
    ASSERT_EQ(ended, host) << "the host outlived its parent by a minute";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
  }
}

// A host in a control group whose limit on tasks leaves it no thread, or
// one: the host itself is all a script needs, so it runs its script (which
// makes and drops millions of objects, a collection's work) and answers,
// with nothing on standard error, whether it waits for an answer a while or
// works all along.
TEST(ScriptHost, AHostTheLimitOnTasksLeavesNoThreadRunsItsScript) {
  // The array is dropped each time it reaches 100,001 objects, which happens 19 times. 2,000,000 -
  // 19 * 100,001 leaves 99,981, so the script returns true.
  const char* code =
      "let a = []; for (let i = 0; i < 2000000; i++) { a.push({i, s: 'x' + i}); if (a.length > 100000) a = []; } "
      "korvessan.timeline(); return a.length > 0";
  for (int room : {0, 1}) {
    SCOPED_TRACE(std::to_string(room) + " tasks beside the host");
    korvessan::testing::PidsGroup group;
    ASSERT_FALSE(group.path().empty()) << "no pids control group can be made here";
    const std::string folder = group.path().string();
    // The shell's own builtins only, so the group holds the one task it
    // execs into the host.
    const std::string joins = "echo $$ > '" + folder + "/cgroup.procs' && read -r tasks < '" + folder +
                              "/pids.current' && echo $((tasks + " + std::to_string(room) + ")) > '" + folder +
                              "/pids.max' && exec '" + KORVESSAN_BINARY + "' script";
    // The shell joins the group before it reads the count, so it counts itself. With one task and
    // no room the limit becomes 1, with room for one it becomes 2. exec then keeps the same task,
    // so the host takes the shell's place.
    auto run = subprocess::runProgram({"sh", "-c", joins}, [&](int fd) {
      const std::string start = startLine(code);
      subprocess::writeAll(fd, start.data(), start.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      const std::string answer = "{\"value\":{}}\n";
      subprocess::writeAll(fd, answer.data(), answer.size());
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"arguments\":{},\"call\":\"korvessan_timeline\"}\n{\"done\":true,\"keep\":{},\"shown\":[]}\n");
    // The kernel counts here each new task the limit refused. A host that tried for a thread and
    // carried on without it would pass the checks above and still show up here.
    EXPECT_EQ(korvessan::testing::readProcFile(group.path() / "pids.events"), "max 0\n")
        << "the host asked for a task the limit refused";
  }
}

// Each attempt runs in a child of its own that has closed itself off.
TEST(ScriptHost, TheFilterKillsWhatTheEngineNeverNeeds) {
  // The arguments matter as well as the call: a thread and a plain memory mapping are allowed
  // further down, but not with a new network namespace or with execute permission.
  const std::pair<const char*, std::function<void()>> attempts[] = {
      {"open", [] { ::open("/etc/hostname", O_RDONLY); }},
      {"socket", [] { ::socket(AF_INET, SOCK_STREAM, 0); }},
      {"connect",
       [] {
         sockaddr_in address{};
         address.sin_family = AF_INET;
         ::connect(0, reinterpret_cast<sockaddr*>(&address), sizeof address);
       }},
      {"fork", [] { ::syscall(SYS_fork); }},
      {"clone of a process", [] { ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, 0); }},
      {"clone of a thread in a new namespace",
       [] {
         ::syscall(SYS_clone, CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_NEWNET, nullptr,
                   nullptr, nullptr, 0);
       }},
      {"execve",
       [] {
         // The lists hold just their closing null. The filter acts before the kernel looks at the
         // arguments, so they needn't be useful; in the same way, connect above is tried on
         // whatever descriptor 0 is.
         char* none[] = {nullptr};
         ::execve("/bin/true", none, none);
       }},
      {"executable mmap", [] { ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }},
  };
  for (const auto& [name, attempt] : attempts) {
    SCOPED_TRACE(name);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(errors[1], 2);
      // A close-off can't be undone, hence a child per attempt. Status 2 means it failed and 0
      // that the attempt was let through, so neither passes for a kill. _exit skips the exit
      // handlers and buffers copied from the test process.
      if (ScriptHost::closeOff()) ::_exit(2);
      attempt();
      ::_exit(0);
    }
    ::close(errors[1]);
    std::string said;
    char buffer[256];
    // Reads until the child's death closes the last write end. The parent closed its own copy
    // above, or this would wait forever.
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    // SIGSYS is the signal a filter's refusal raises, so a child that crashed for another reason
    // doesn't pass.
    EXPECT_EQ(WTERMSIG(status), SIGSYS);
    // It says which call it was.
    EXPECT_TRUE(said.starts_with("Korvessan's sandbox refused the system call ")) << said;
  }
  {
    // The loop above checks just the start of the message; this run holds the whole line, with the
    // call's name.
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(errors[1], 2);
      if (ScriptHost::closeOff()) ::_exit(2);
      ::socket(AF_INET, SOCK_STREAM, 0);
      ::_exit(0);
    }
    ::close(errors[1]);
    char buffer[256];
    ssize_t n = ::read(errors[0], buffer, sizeof buffer);
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A failed read gives -1, which as a size would be enormous; the max turns it into an empty
    // text.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))),
              "Korvessan's sandbox refused the system call socket.\n");
  }
  // What is allowed still works: writing standard error, memory without
  // execution, and a thread started after the close-off (clone3 answers
  // "not implemented", so the C library uses clone).
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The C library sets up its thread signals on a process's first thread
    // (a forked child counts afresh); the engine's threads have run by then.
    std::thread([] {}).join();
    if (ScriptHost::closeOff()) ::_exit(2);
    void* memory = ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Called directly, since the C library would hide the result by falling back to clone. Status
    // 5 sets this failure apart from 2 for the close-off and 4 for the memory, write or thread
    // check.
    if (::syscall(SYS_clone3, nullptr, 0) != -1 || errno != ENOSYS) ::_exit(5);
    int ran = 0;
    // join waits for the thread, so ran is set before it's read below.
    std::thread([&] { ran = 1; }).join();
    ::_exit(memory != MAP_FAILED && ::write(2, "", 0) == 0 && ran ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ScriptHost, LinesFromStacks) {
  // Each row is a stack, the number of lines in the script and the line expected. The answer is
  // one less than the stack's number, so 4 gives 3 and 1 gives 0. The first script.js entry with a
  // readable number wins, so "script.js:x" is passed over for the 5 after it. Numbers past the
  // end, even ones too long for 64 bits, give the last line, and a stack without script.js gives
  // 0.
  const std::tuple<const char*, int64_t, int64_t> cases[] = {
      {"Error\nat f (script.js:4:3)\nat script.js:9:1", 10, 3},
      {"at script.js:1:1", 10, 0},
      {"at script.js:x\nat script.js:5", 10, 4},
      {"at other.js:5", 10, 0},
      {"at script.js:500", 7, 7},
      {"at script.js:99999999999999999999999", 7, 7},
      {"", 3, 0},
  };
  for (auto [stack, lines, expected] : cases) {
    SCOPED_TRACE(stack);
    EXPECT_EQ(ScriptHost::line(stack, lines), expected);
  }
}
