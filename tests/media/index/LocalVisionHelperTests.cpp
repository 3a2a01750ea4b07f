/*
 * Drives LocalVisionHelper, and LocalDescriber on top of it, against real python3 child processes
 * instead of mocks. The fixture writes a small Python script into a temporary folder, and a mode
 * passed in the child's environment picks how that script behaves. A request travels from the test
 * through the helper to the child's standard input as one JSON line; the child records the line
 * before it acts on it, so a test can check the reply, the error and the exact bytes sent. The
 * record files are the state shared between test and child, numbered by order of start. Because
 * children run on their own clock, what they do after a call returns is polled for and not checked
 * at once.
 */
#include "media/index/LocalVisionHelper.hpp"

#include "media/index/DescribePrompt.hpp"
#include "media/index/LocalDescriber.hpp"

#include "core/KorvessanError.hpp"
#include "media/footage/ProcessorBlas.hpp"
#include "media/index/VisionHelper.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScopedEnv;
using testing::TestFolder;

// A file that doesn't exist yet reads as an empty string, so a test can poll a record before the
// child has created it.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// child process could open it.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Only KorvessanError is caught; another exception type leaves through here and fails the test. If
// f doesn't throw, a default-made error comes back, so callers must check its code and not take
// the return as proof of a failure.
KorvessanError errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  return {};
}

// Polls on the caller's thread and returns as soon as the condition holds, so the 60 seconds are
// spent only when it never does. The condition must be cheap and repeatable, as it runs about
// every 20 ms and once more after the deadline.
bool waitFor(const std::function<bool()>& condition) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A helper that speaks the protocol as FAKE_MODE says and records, per
// process, its command line, environment and every line it reads, in the
// folder FAKE_DIR ("1.in", "2.in" … for the first, second … process).
const char* fakeHelper = R"PY(
import json, os, select, signal, sys, time
mode = os.environ["FAKE_MODE"]
folder = os.environ["FAKE_DIR"]
starts = len([n for n in os.listdir(folder) if n.endswith(".in")]) + 1
record = open(os.path.join(folder, f"{starts}.in"), "ab", buffering=0)
with open(os.path.join(folder, f"{starts}.args"), "w") as f:
    f.write("\n".join(sys.orig_argv))
with open(os.path.join(folder, f"{starts}.env"), "w") as f:
    f.write("".join(f"{k}={v}\n" for k, v in sorted(os.environ.items())))
def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()
if mode == "notjson":
    sys.stderr.write("first\nlast words\n  \n"); sys.stderr.flush(); out("hello"); time.sleep(30); sys.exit(0)
if mode == "readyfalse":
    out('{"ready": false, "error": "x"}'); time.sleep(30); sys.exit(0)
if mode == "readyfalseempty":
    sys.stderr.write("ignored\n"); sys.stderr.flush(); out('{"ready": false, "error": ""}'); time.sleep(30); sys.exit(0)
if mode == "exit":
    sys.exit(0)
if mode == "silent":
    time.sleep(30); sys.exit(0)
if mode in ("ok", "error", "echo"):
    # The quit line is how this one ends.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
time.sleep(0.3)
if select.select([sys.stdin], [], [], 0)[0]:
    record.write(b"EARLY\n")
out("")
out("  ")
out('{"ready": true}')
while True:
    line = sys.stdin.buffer.readline()
    if not line:
        break
    record.write(line)
    request = json.loads(line)
    if request.get("quit") is True:
        break
    ident = request["id"]
    if mode == "slowfirst" and starts == 1:
        continue
    if mode == "workfirst" and starts == 1 and ident == 1:
        until = time.time() + 3
        while time.time() < until:
            pass
    if mode == "error":
        out(json.dumps({"id": ident, "error": "out of memory"}))
        continue
    if mode == "echo":
        # A look when the words say "good", or "late" on the retry; else no JSON.
        def look(prompt, frames):
            words = prompt.split("\u201c", 1)[1].split("\u201d", 1)[0] if "\u201c" in prompt else ""
            retry = "Your last reply wasn't that JSON." in prompt
            if "good" in words or ("late" in words and retry):
                again = " again" if retry else ""
                return json.dumps({"description": f"Wide on {words} in {frames} frames{again}.", "size": "wide"})
            return "I see a shot."
        if "batch" in request:
            out(json.dumps({"id": ident, "texts": [look(i["prompt"], len(i["images"])) for i in request["batch"]]}))
        elif "\u201cfail" in request["prompt"]:
            out(json.dumps({"id": ident, "error": "it broke"}))
        else:
            out(json.dumps({"id": ident, "text": look(request["prompt"], len(request["images"]))}))
        continue
    out(json.dumps({"id": ident + 100, "text": "not yours"}))
    out("noise")
    if "batch" in request:
        prompts = [item["prompt"] for item in request["batch"]]
        texts = [f"text {i}" for i in range(len(prompts))]
        if "drop-one" in prompts:
            texts.pop()
        texts = [7 if p == "number" else t for p, t in zip(prompts, texts)]
        out(json.dumps({"id": float(ident), "texts": texts}))
    else:
        reply = {"id": float(ident), "text": f"reply {ident}"}
        if request["prompt"] == "no text":
            del reply["text"]
        out(json.dumps(reply))
        if request["prompt"] == "then exit":
            sys.exit(0)
)PY";

// The order of the members matters: folder is built first because script, records and the hub path
// are all made from it.
struct FakeHelper : ::testing::Test {
  TestFolder folder;
  fs::path script = folder / "fake.py";
  fs::path records = folder / "records";
  // Set in the parent so that the protocol test can tell what a child inherits: this variable must
  // be absent from the child's environment, while the proxy and hub cache below must arrive
  // unchanged.
  ScopedEnv keyEnv{"KORVESSAN_OPENROUTER_KEY", "secret-key"};
  ScopedEnv proxyEnv{"HTTPS_PROXY", "http://proxy.example:3128"};
  ScopedEnv hubEnv{"HF_HUB_CACHE", (folder / "hub").string()};

  void SetUp() override {
    write(script, fakeHelper);
    // The script lists this folder as its first act to work out its own number, so it has to exist
    // before a process starts.
    fs::create_directories(records);
  }

  // Timeout comes before idle here, but configure() takes idle third and the timeout last. Both
  // are in seconds, so swapping them would still compile.
  std::shared_ptr<LocalVisionHelper> helper(const std::string& mode, std::optional<double> timeout = std::nullopt,
                                            std::optional<double> idle = std::nullopt) {
    auto h = std::make_shared<LocalVisionHelper>("org/repo");
    h->configure("/usr/bin/python3", script, idle,
                 {{"FAKE_MODE", mode}, {"FAKE_DIR", records.string()}, {"TOKENIZERS_PARALLELISM", "ours"}}, timeout);
    return h;
  }
  // Numbers begin at 1. A process takes the count of .in files already there plus one, so the
  // numbering holds only when processes start one after another. Before that process has opened
  // its record the result is empty.
  std::string in(int process) { return read(records / (std::to_string(process) + ".in")); }
  // Counts the processes that got as far as opening their record, ended ones included; it isn't
  // the number now running.
  size_t processes() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(records)) n += e.path().extension() == ".in";
    return n;
  }
};

// In this mode the child prints two blank lines before its ready line, and ahead of each real
// reply a reply with a foreign id (1 + 100 = 101 for the first) and a line that isn't JSON.
// Getting "reply 1" therefore shows that all of these are passed over. Ids come back as floats, so
// 1.0 has to match request 1.
TEST_F(FakeHelper, SpeaksTheProtocolLineByLine) {
  auto h = helper("ok");
  EXPECT_FALSE(h->isRunning());
  EXPECT_EQ(h->ask({"/x/a.jpg", "/x/b.jpg"}, "say \"hi\" / ok", 160), "reply 1");
  EXPECT_TRUE(h->isRunning());
  EXPECT_EQ(h->askBatch({{"/x/a.jpg", "p1"}, {"/x/b.jpg", "p2"}}, 160), (std::vector<std::string>{"text 0", "text 1"}));
  // For this prompt the child leaves the text key out of its reply, which must give an empty
  // string and not an error.
  EXPECT_EQ(h->ask({}, "no text", 20), "");
  h->stop();
  EXPECT_FALSE(h->isRunning());
  // stop() can return before the child has read its last line, so the record is polled. It is
  // written unbuffered, one line per write, so once "quit" shows the line is complete.
  ASSERT_TRUE(waitFor([&] { return in(1).find("quit") != std::string::npos; }));

  const std::string quit = "{\"quit\": true}\n";
  // Fourteen characters and the newline. Unlike the request lines, this one has a space after the
  // colon, so it is compared as fixed text.
  EXPECT_EQ(quit.size(), 15u);
  // The whole record is compared, so the order of keys (alphabetical), the unescaped slashes and
  // the lack of spaces are all part of the check. A batch uses up one id however many items it
  // holds, hence 1, 2, 3. A line sent before the child was ready would show up as EARLY at the
  // front.
  EXPECT_EQ(in(1),
            "{\"id\":1,\"images\":[\"/x/a.jpg\",\"/x/b.jpg\"],\"max_tokens\":160,\"prompt\":\"say \\\"hi\\\" / ok\"}\n"
            "{\"batch\":[{\"images\":[\"/x/a.jpg\"],\"prompt\":\"p1\"},{\"images\":[\"/x/b.jpg\"],\"prompt\":\"p2\"}],"
            "\"id\":2,\"max_tokens\":160}\n"
            "{\"id\":3,\"images\":[],\"max_tokens\":20,\"prompt\":\"no text\"}\n" +
                quit);
  // The script writes sys.orig_argv, which keeps the interpreter and its own flags; sys.argv would
  // lose -B and -u.
  EXPECT_EQ(read(records / "1.args"),
            "/usr/bin/python3\n-B\n-u\n" + script.string() + "\n--model\norg/repo\n--max-tokens\n160");
  // The script sorts the variables, one to a line. The newline before each name below ties the
  // match to the start of a line, and it is there to be found because FAKE_DIR sorts ahead of all
  // the names checked.
  std::string env = read(records / "1.env");
  EXPECT_THAT(env, HasSubstr("\nPYTHONUNBUFFERED=1\n"));
  EXPECT_THAT(env, HasSubstr("\nHF_HUB_DISABLE_PROGRESS_BARS=1\n"));
  // This value was handed to configure(), so it shows that the caller's own setting reaches the
  // child.
  EXPECT_THAT(env, HasSubstr("\nTOKENIZERS_PARALLELISM=ours\n"));
  EXPECT_THAT(env, HasSubstr("\nHF_HUB_CACHE=" + (folder / "hub").string() + "\n"));
  EXPECT_THAT(env, HasSubstr("\nHTTPS_PROXY=http://proxy.example:3128\n"));
  // Without a newline in front, this fails wherever the name turns up, even inside another
  // variable's value.
  EXPECT_THAT(env, Not(HasSubstr("KORVESSAN_OPENROUTER_KEY")));
  // mlx's own BLAS is about a tenth as fast as the system's OpenBLAS.
  if (std::optional<std::string> blas = ProcessorBlas::library()) {
    // Checked only where a library was found; on other machines these two lines are skipped.
    EXPECT_THAT(env, HasSubstr("\nLD_PRELOAD=" + *blas + "\n"));
    EXPECT_THAT(env, ::testing::ContainsRegex("\nOPENBLAS_NUM_THREADS=[1-4]\n"));
  }
  h->stop();  // a second stop has nothing to do
}

// The reason is taken from different places. With "notjson" it is the last line of standard error
// that isn't blank, so "first" and the spaces are passed over. With "readyfalse" it is the error
// in the ready line. An empty error there gives the general sentence, even though the child wrote
// "ignored" to standard error.
TEST_F(FakeHelper, AStartThatFailsSaysWhy) {
  struct Case {
    const char* mode;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"notjson", "last words"},
      {"readyfalse", "x"},
      {"readyfalseempty", "It stopped before it was ready."},
      {"exit", "It stopped before it was ready."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto h = helper(c.mode);
    // No start() beforehand: ask() launches the process itself, so a failed load surfaces from the
    // first request.
    KorvessanError e = errorOf([&] { h->ask({}, "p", 160); });
    EXPECT_EQ(e.code(), "vision_helper_failed");
    EXPECT_EQ(e.message(), "mlx-vlm couldn’t load org/repo. " + c.reason);
    // Three of the four modes would sleep for 30 seconds after failing, so the helper must have
    // given the process up by itself.
    EXPECT_FALSE(h->isRunning());
  }
}

// Process 1 reads the request, never answers and waits on its input without using the processor.
// The limit of one second then ends it.
TEST_F(FakeHelper, ARequestPastItsTimeLimitStopsTheProcessAndTheNextStartsAnother) {
  auto h = helper("slowfirst", 1.0);
  KorvessanError e = errorOf([&] { h->ask({}, "first", 160); });
  EXPECT_EQ(e.code(), "vision_helper_failed");
  EXPECT_EQ(e.message(), "The vision helper stopped. It stopped answering.");
  EXPECT_FALSE(h->isRunning());
  // Process 2 answers because the script holds back only in the first process. The reply is "reply
  // 2" because ids belong to the helper object and don't start over with a new process.
  EXPECT_EQ(h->ask({}, "second", 160), "reply 2");
  EXPECT_EQ(processes(), 2u);
  EXPECT_THAT(in(2), HasSubstr("\"id\":2,"));
}

// A helper still working when its limit comes (a busy machine gives it a
// share of a core) is given more time; one waiting on nothing isn't (above).
TEST_F(FakeHelper, ARequestStillWorkedOnPastItsTimeLimitIsAnswered) {
  // Process 1 spins for 3 seconds on its first request, three times the limit, before it replies.
  auto h = helper("workfirst", 1.0);
  EXPECT_EQ(h->ask({}, "first", 160), "reply 1");
  EXPECT_TRUE(h->isRunning());
  EXPECT_EQ(processes(), 1u);
  h->stop();
}

TEST_F(FakeHelper, AQuietHelperIsStoppedAndIdsGoOn) {
  // No time limit is given, only an idle time of one second, so it is the quiet after the first
  // reply that ends the process.
  auto h = helper("ok", std::nullopt, 1.0);
  EXPECT_EQ(h->ask({}, "p", 160), "reply 1");
  ASSERT_TRUE(waitFor([&] { return !h->isRunning(); }));
  // isRunning() may turn false before the child has recorded its last line, so this needs a wait
  // of its own. The quit line at the end shows that the process was told to leave.
  EXPECT_TRUE(waitFor([&] { return in(1).ends_with("{\"quit\": true}\n"); }));
  EXPECT_EQ(h->ask({}, "p", 160), "reply 2");
  EXPECT_EQ(processes(), 2u);
  h->stop();
}

// The child replies and then exits by itself, with no quit line. Waiting until the helper has
// noticed keeps the second request from going to a process that is on its way out.
TEST_F(FakeHelper, AHelperThatDiedWhileReadyIsStartedAgain) {
  auto h = helper("ok");
  EXPECT_EQ(h->ask({}, "then exit", 160), "reply 1");
  ASSERT_TRUE(waitFor([&] { return !h->isRunning(); }));
  EXPECT_EQ(h->ask({}, "p", 160), "reply 2");
  EXPECT_EQ(processes(), 2u);
  h->stop();
}

// The first half cancels from another thread while start() is blocked, since this child never says
// it is ready. The second half cancels a request to a process that is already up.
TEST_F(FakeHelper, ACancelWhileLoadingEndsTheProcessAndOneWhileAskingWaitsForItsEnd) {
  auto loading = helper("silent");
  std::stop_source stop;
  std::thread canceller([&] {
    // The .args file appears only once the script is running, so the cancel lands during loading
    // and not before the launch.
    if (waitFor([&] { return fs::exists(records / "1.args"); })) stop.request_stop();
  });
  KorvessanError e = errorOf([&] { loading->start(stop.get_token()); });
  canceller.join();
  EXPECT_EQ(e.code(), "cancelled");
  EXPECT_TRUE(waitFor([&] { return !loading->isRunning(); }));

  // The reply's wait isn't cut short: the time limit ends it, and the cancel wins.
  loading->stop();
  // Emptying the folder makes the next process number 1 again. Otherwise it would count as the
  // second, and "slowfirst" would answer the request that has to go unanswered here.
  fs::remove_all(records);
  fs::create_directories(records);
  auto asking = helper("slowfirst", 1.0);
  std::stop_source later;
  // The stop is requested before the request is even made. start() below gets no token, so loading
  // succeeds and the cancel can only matter inside ask().
  later.request_stop();
  asking->start();
  e = errorOf([&] { asking->ask({}, "p", 160, later.get_token()); });
  EXPECT_EQ(e.code(), "cancelled");
  EXPECT_TRUE(waitFor([&] { return !asking->isRunning(); }));
}

// A reply that reports an error, or a batch of the wrong length, fails that request alone: the
// process stays up, and the next batch is answered.
TEST_F(FakeHelper, ErrorRepliesAndWrongBatchesKeepTheProcess) {
  auto failing = helper("error");
  KorvessanError e = errorOf([&] { failing->ask({}, "p", 160); });
  EXPECT_EQ(e.code(), "vision_helper_failed");
  EXPECT_EQ(e.message(), "out of memory");
  EXPECT_TRUE(failing->isRunning());
  failing->stop();

  auto h = helper("ok");
  // "drop-one" makes the child drop its last text, so three prompts get two texts back.
  KorvessanError wrong = errorOf([&] { h->askBatch({{"/a", "x"}, {"/b", "y"}, {"/c", "drop-one"}}, 160); });
  EXPECT_EQ(wrong.code(), "vision_helper_failed");
  EXPECT_EQ(wrong.message(), "The vision helper answered a batch with the wrong number of lines.");
  EXPECT_TRUE(h->isRunning());
  // Here the count is right, two for two, but the second text is the number 7. Something that
  // isn't a string becomes an empty string in its place and doesn't fail the batch.
  EXPECT_EQ(h->askBatch({{"/a", "x"}, {"/b", "number"}}, 160), (std::vector<std::string>{"text 0", ""}));
  h->stop();
}

// The prompts are all alike, so only the ids tell the replies apart. The order in which the
// threads get their turn isn't fixed, hence a set: four different replies mean that no id was used
// twice and no reply went to two callers. The single process shows that racing first requests
// share one start.
TEST_F(FakeHelper, OverlappingRequestsTakeTurns) {
  auto h = helper("ok");
  std::vector<std::future<std::string>> asks;
  for (int i = 0; i < 4; ++i) asks.push_back(std::async(std::launch::async, [&] { return h->ask({}, "p", 160); }));
  std::set<std::string> replies;
  // get() waits for each thread, so none still uses h when the test goes on to stop it.
  for (auto& a : asks) replies.insert(a.get());
  EXPECT_EQ(replies, (std::set<std::string>{"reply 1", "reply 2", "reply 3", "reply 4"}));
  EXPECT_EQ(processes(), 1u);
  h->stop();
}

// Three separate failures: no interpreter given and none found, no script given and none found,
// and an interpreter path that can't be launched. Each has its own code, and none gets as far as
// running the script.
TEST_F(FakeHelper, NothingStartsWithoutAnInterpreterOrAScript) {
  ScopedEnv home("HOME", (folder / "home").string());
  // /usr/bin stays on the path, and the other tests' python3 lives there, yet the missing package
  // is still what gets reported.
  ScopedEnv path("PATH", "/usr/bin:/bin");
  ScopedEnv helperEnv("KORVESSAN_VISION_HELPER", std::nullopt);
  ScopedEnv resources("KORVESSAN_RESOURCES", (folder / "empty").string());
  fs::create_directories(folder / "empty");
  VisionHelper::forget();
  LocalVisionHelper noPython("org/repo", std::nullopt, script);
  KorvessanError e = errorOf([&] { noPython.start(); });
  EXPECT_EQ(e.code(), "mlx_vlm_missing");
  EXPECT_EQ(e.message(), std::string(VisionHelper::notInstalled));
  LocalVisionHelper noScript("org/repo", "/usr/bin/python3", std::nullopt);
  e = errorOf([&] { noScript.start(); });
  EXPECT_EQ(e.code(), "vision_helper_missing");
  EXPECT_EQ(e.message(), "Korvessan's vision helper (describe.py) is missing from the app.");
  LocalVisionHelper unlaunchable("org/repo", folder / "no-such-python", script);
  EXPECT_EQ(errorOf([&] { unlaunchable.start(); }).code(), "program_not_started");
  EXPECT_FALSE(unlaunchable.isRunning());
  EXPECT_EQ(processes(), 0u);
  // One helper per repo name, shared by all who ask for it. FakeDescriber below relies on this to
  // configure the helper its describer will use.
  EXPECT_EQ(LocalVisionHelper::shared("org/one"), LocalVisionHelper::shared("org/one"));
  EXPECT_NE(LocalVisionHelper::shared("org/one"), LocalVisionHelper::shared("org/two"));
}

// The shipped describe.py, run by the real python3 with a stand-in mlx_vlm
// package that says what it was given.
TEST_F(FakeHelper, TheShippedScriptAnswersSinglesAndBatches) {
  fs::path package = folder / "site" / "mlx_vlm";
  write(package / "__init__.py", R"PY(
import os
class Model:
    config = {"model_type": "stand-in"}
def load(repo):
    print("loading to standard output, which must not reach the replies")
    if repo == "org/broken":
        raise RuntimeError("no weights")
    return Model(), "processor"
def generate(model, processor, prompt=None, image=None, max_tokens=0, verbose=True):
    return f"{len(image or [])} images, {max_tokens} tokens, offline {os.environ.get('HF_HUB_OFFLINE')}: {prompt}"
)PY");
  write(package / "prompt_utils.py", R"PY(
def apply_chat_template(processor, config, prompt, num_images=0):
    return f"<{config['model_type']} {num_images}>{prompt}"
)PY");
  const fs::path shipped = fs::path(korvessanTestPath_KORVESSAN_SOURCE_DIR()) / "resources/Vision/describe.py";
  auto h = std::make_shared<LocalVisionHelper>("org/model", "/usr/bin/python3", shipped);
  h->configure("/usr/bin/python3", shipped, std::nullopt, {{"PYTHONPATH", (folder / "site").string()}});
  EXPECT_EQ(h->ask({"/f/a.jpg", "/f/b.jpg", "/f/c.jpg"}, "Describe “this”.", 160),
            "3 images, 160 tokens, offline 1: <stand-in 3>Describe “this”.");
  EXPECT_EQ(h->askBatch({{"/f/a.jpg", "one"}, {"/f/b.jpg", "two"}}, 80),
            (std::vector<std::string>{"1 images, 80 tokens, offline 1: <stand-in 1>one",
                                      "1 images, 80 tokens, offline 1: <stand-in 1>two"}));
  h->stop();

  auto broken = std::make_shared<LocalVisionHelper>("org/broken");
  broken->configure("/usr/bin/python3", shipped, std::nullopt, {{"PYTHONPATH", (folder / "site").string()}});
  // The exception raised in load() comes back as its type and message, which form the reason after
  // the usual opening.
  KorvessanError e = errorOf([&] { broken->start(); });
  EXPECT_EQ(e.code(), "vision_helper_failed");
  EXPECT_EQ(e.message(), "mlx-vlm couldn’t load org/broken. RuntimeError: no weights");
}

// --- The local describer ---------------------------------------------------------

std::vector<std::optional<std::string>> descriptions(const std::vector<std::optional<DescribeResult>>& results) {
  std::vector<std::optional<std::string>> out;
  for (const auto& r : results) {
    if (r) {
      // Checked here so that each test using this function also makes sure a local description
      // carries no spend.
      EXPECT_EQ(r->spend, std::nullopt);
    }
    // A shot without a description keeps its place as nullopt, so index i still belongs to request
    // i.
    out.push_back(r ? std::optional<std::string>(r->look.description) : std::nullopt);
  }
  return out;
}

// The words decide how the "echo" child answers, since it reads them from between the curly quotes
// of the prompt: "good" gets a description at once, "late" only on the retry, "never" not at all,
// and "fail" an error when asked alone. The image paths, such as /f/good0.jpg, needn't exist
// because the child only counts them.
DescribeRequest shotRequest(const std::string& words, int images) {
  DescribeRequest r;
  for (int i = 0; i < images; ++i) r.images.push_back("/f/" + words + std::to_string(i) + ".jpg");
  r.words = words;
  return r;
}

// Shared helpers are kept by repo name, so naming the repo after the running test gives each test
// a helper of its own, with ids from 1 and no earlier settings. repo must stay declared before
// describer, which is built from it.
struct FakeDescriber : FakeHelper {
  std::string repo = "org/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
  LocalDescriber describer{repo};
  void SetUp() override {
    // Has to come first: it writes the script and makes the records folder that the configuration
    // below points to.
    FakeHelper::SetUp();
    LocalVisionHelper::shared(repo)->configure("/usr/bin/python3", script, 1.0,
                                               {{"FAKE_MODE", "echo"}, {"FAKE_DIR", records.string()}});
  }
  // Runs before the fixture's members are destroyed, so the child is told to stop while its folder
  // is still there.
  void TearDown() override { LocalVisionHelper::shared(repo)->stop(); }
  // Counts lines of the first process only. A quit line would count as well, so the number means
  // requests only while that process hasn't been told to quit.
  size_t requests() {
    std::string lines = in(1);
    return size_t(std::count(lines.begin(), lines.end(), '\n'));
  }
};

TEST_F(FakeDescriber, DescribesOneShotInUpToTwoAttempts) {
  EXPECT_EQ(describer.engine(), "mlx-vlm · " + repo);
  EXPECT_EQ(LocalDescriber("mlx-community/Qwen2.5-VL-3B-Instruct-4bit").engine(),
            "mlx-vlm · mlx-community/Qwen2.5-VL-3B-Instruct-4bit");
  EXPECT_EQ(describer.concurrency(), 1);
  EXPECT_EQ(describer.batchSize(), 8);

  DescribeResult first = describer.describe(shotRequest("good", 3));
  EXPECT_EQ(first.look.description, "Wide on good in 3 frames.");
  EXPECT_EQ(first.spend, std::nullopt);
  EXPECT_EQ(describer.describe(shotRequest("late", 3)).look.description, "Wide on late in 3 frames again.");
  // Two replies in a row that aren't JSON use up both attempts, and the single-shot call then
  // throws.
  EXPECT_EQ(errorOf([&] { describer.describe(shotRequest("never", 1)); }).code(), "description_invalid");
  // The shared prompt for three frames, then its retry for the late shot.
  const JSONValue firstLine{{"id", 1},
                            {"images", {"/f/good0.jpg", "/f/good1.jpg", "/f/good2.jpg"}},
                            {"max_tokens", 160},
                            {"prompt", DescribePrompt::text("good", false, 3)}};
  EXPECT_THAT(in(1), ::testing::StartsWith(json::dump(firstLine) + "\n"));
  // The prompt is compared in its JSON form because that is how quotes and line breaks appear in
  // the record; substr(1) drops the opening quote.
  EXPECT_THAT(in(1), HasSubstr(json::dump(DescribePrompt::text("late", true, 3)).substr(1)));
  // One for "good", two for "late" and two for "never".
  EXPECT_EQ(requests(), 5u);
}

TEST_F(FakeDescriber, BatchesOneFrameShotsAndAsksUnreadRepliesAlone) {
  // An empty batch returns without starting a process.
  EXPECT_TRUE(describer.describeBatch({}).empty());
  EXPECT_EQ(processes(), 0u);

  // Eight equals batchSize(), so these shots fit in one batch line.
  std::vector<DescribeRequest> eight(8, shotRequest("good", 1));
  eight[2] = shotRequest("late", 1);
  std::vector<std::optional<std::string>> expected(8, "Wide on good in 1 frames.");
  expected[2] = "Wide on late in 1 frames again.";
  EXPECT_EQ(descriptions(describer.describeBatch(eight)), expected);
  // The batched reply doesn't count as an attempt: "late" is first asked alone with the plain
  // prompt, fails again, and only then gets the retry wording.
  EXPECT_EQ(requests(), 3u);  // the batch, then the third alone twice
  const JSONValue firstItem{{"images", {"/f/good0.jpg"}}, {"prompt", DescribePrompt::text("good", false, 1)}};
  EXPECT_THAT(in(1), ::testing::StartsWith("{\"batch\":[" + json::dump(firstItem) + ","));

  // In a batch, a shot that never gets a readable reply becomes nullopt and leaves the other seven
  // alone, where describe() would throw.
  eight[2] = shotRequest("never", 1);
  expected[2] = std::nullopt;
  EXPECT_EQ(descriptions(describer.describeBatch(eight)), expected);

  // Not all of one frame: one by one, each with its own frames.
  EXPECT_EQ(
      descriptions(describer.describeBatch({shotRequest("good", 2), shotRequest("good", 1), shotRequest("never", 3)})),
      (std::vector<std::optional<std::string>>{"Wide on good in 2 frames.", "Wide on good in 1 frames.",
                                               std::nullopt}));
  // A single request takes the one-shot path, retry and all.
  EXPECT_EQ(descriptions(describer.describeBatch({shotRequest("late", 1)})),
            (std::vector<std::optional<std::string>>{"Wide on late in 1 frames again."}));
}

// Within the batch the child answers "fail" with plain words, so the shot is asked again alone,
// and only that request gets the error. Unlike an unreadable reply, an error from the helper is
// thrown, and the first shot's good description is lost with it.
TEST_F(FakeDescriber, AHelperFailureEndsTheWholeBatch) {
  KorvessanError e = errorOf([&] {
    describer.describeBatch({shotRequest("good", 1), shotRequest("fail", 1), shotRequest("good", 1)});
  });
  EXPECT_EQ(e.code(), "vision_helper_failed");
  EXPECT_EQ(e.message(), "it broke");
  // The batch, then the failing shot's single ask; the third is never asked alone.
  EXPECT_EQ(requests(), 2u);
}

TEST_F(FakeDescriber, FinishLetsTheHelperQuitWhenQuiet) {
  describer.describe(shotRequest("good", 1));
  describer.finish();
  // Polled, because the process may still be up when finish() returns; the fixture's idle time is
  // one second.
  EXPECT_TRUE(waitFor([&] { return !LocalVisionHelper::shared(repo)->isRunning(); }));
  EXPECT_TRUE(waitFor([&] { return in(1).ends_with("{\"quit\": true}\n"); }));
}

}  // namespace
}  // namespace korvessan
