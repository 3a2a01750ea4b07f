// The editor's runs with the real Claude Code (pinned in tests/agents),
// started by the runner as the application starts it: found through the
// login shell, checked for its sign-in with the key the login profile
// exports, and pointed at a stand-in of the model service on 127.0.0.1 that
// plays the editor. The stand-in reads the tool list the program sends for
// the name it gives Korvessan's script tool, answers each streamed request
// with a call built from the tool results sent back, and keeps every request.
// Nothing reaches past 127.0.0.1: the program's own traffic is off and its
// proxies lead nowhere.

#include "core/directing/Dailies.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorDiscovery.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "editor/runner/EditorRunner.hpp"
#include "editor/runner/EditorStopCopy.hpp"
#include "editor/runner/VirtualEventLoop.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;
using S = EditorRunState;
using R = EditorRunReason;

namespace end_to_end {

const fs::path agentBin = fs::path(KORVESSAN_SOURCE_DIR) / "tests/agents/node_modules/.bin";
const std::string apiKey = "sk-ant-stand-in-0123456789";

// What a tool result says, as JSON when it is JSON (the script tool's answer
// is the script's return value), else as text.
std::string resultText(const JSONValue& block) {
  const JSONValue& content = block["content"];
  if (content.is_string()) return content.get<std::string>();
  std::string text;
  if (content.is_array())
    for (const JSONValue& part : content)
      if (part.value("type", "") == "text") text += part.value("text", "");
  return text;
}

// Every "id" of an "assets" list anywhere in a value.
void assetIDs(const JSONValue& v, std::vector<std::string>& out) {
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it.key() == "assets" && it.value().is_array()) {
        for (const JSONValue& a : it.value())
          if (a.is_object() && a.contains("id") && a["id"].is_string()) out.push_back(a["id"].get<std::string>());
      } else {
        assetIDs(it.value(), out);
      }
    }
  } else if (v.is_array()) {
    for (const JSONValue& e : v) assetIDs(e, out);
  }
}

std::optional<JSONValue> parsedJSON(const std::string& text) {
  for (size_t start = text.find('{'); start != std::string::npos; start = text.find('{', start + 1)) {
    try {
      return json::parse(text.substr(start, text.rfind('}') - start + 1));
    } catch (...) {
    }
  }
  return std::nullopt;
}

// A stand-in of the Messages API on 127.0.0.1.
class ModelStandIn {
public:
  struct Seen {
    std::string path;
    std::string key;
    JSONValue body;
  };
  // One reply: text, or a call of the script tool.
  struct Turn {
    std::string text;
    std::optional<JSONValue> call;
  };
  // The editor's next step from the conversation so far.
  std::function<Turn(const JSONValue& request, const std::string& tool)> play;
  // Every request answered with this status (401, 529) when set.
  std::atomic<int> failWith{0};

  ModelStandIn() {
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      keep({req.path, req.get_header_value("x-api-key"), JSONValue()});
      res.status = 404;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~ModelStandIn() {
    server_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<Seen> seen() {
    std::lock_guard guard(lock_);
    return seen_;
  }
  // Requests of the conversation with Korvessan's tools (not the sign-in
  // question or the program's own side requests).
  std::vector<Seen> conversation() {
    std::vector<Seen> out;
    for (auto& s : seen())
      if (!scriptTool(s.body).empty()) out.push_back(s);
    return out;
  }

  static std::string scriptTool(const JSONValue& body) {
    if (!body.is_object() || !body.contains("tools")) return {};
    for (const JSONValue& t : body["tools"]) {
      std::string name = t.value("name", "");
      if (name.size() >= 13 && name.compare(name.size() - 13, 13, "korvessan_run") == 0) return name;
    }
    return {};
  }

private:
  void keep(Seen s) {
    std::lock_guard guard(lock_);
    seen_.push_back(std::move(s));
  }

  void answer(const httplib::Request& req, httplib::Response& res) {
    JSONValue body;
    try {
      body = json::parse(req.body);
    } catch (...) {
    }
    const std::string key = req.get_header_value("x-api-key");
    keep({req.path, key, body});
    if (req.path.find("/v1/messages") != 0) {
      res.status = 404;
      res.set_content(R"({"type":"error","error":{"type":"not_found_error","message":"Not found"}})",
                      "application/json");
      return;
    }
    if (int status = failWith.load()) return fail(res, status);
    if (key != apiKey) return fail(res, 401);
    if (req.path.find("count_tokens") != std::string::npos) {
      res.set_content(R"({"input_tokens":100})", "application/json");
      return;
    }
    const std::string tool = scriptTool(body);
    Turn turn = tool.empty() || !play ? Turn{"Ready."} : play(body, tool);
    reply(res, body, turn, tool);
  }

  static void fail(httplib::Response& res, int status) {
    res.status = status;
    const char* type = status == 401 ? "authentication_error" : "overloaded_error";
    const char* message = status == 401 ? "invalid x-api-key" : "Overloaded";
    res.set_header("retry-after", "0");
    res.set_content(fmt(R"({"type":"error","error":{"type":"%s","message":"%s"}})", type, message),
                    "application/json");
  }

  static std::string fmt(const char* pattern, const char* a, const char* b) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
  }

  void reply(httplib::Response& res, const JSONValue& request, const Turn& turn, const std::string& tool) {
    const int n = ++count_;
    const std::string model = request.value("model", "claude-stand-in");
    JSONValue block;
    if (turn.call)
      block = {{"type", "tool_use"}, {"id", "toolu_" + std::to_string(n)}, {"name", tool}, {"input", *turn.call}};
    else
      block = {{"type", "text"}, {"text", turn.text}};
    const std::string stop = turn.call ? "tool_use" : "end_turn";
    JSONValue usage = {{"input_tokens", 120}, {"output_tokens", 30}};
    if (!request.value("stream", false)) {
      res.set_content(json::dump({{"id", "msg_" + std::to_string(n)},
                                  {"type", "message"},
                                  {"role", "assistant"},
                                  {"model", model},
                                  {"content", JSONValue::array({block})},
                                  {"stop_reason", stop},
                                  {"stop_sequence", nullptr},
                                  {"usage", usage}}),
                      "application/json");
      return;
    }
    std::string out;
    auto event = [&](const std::string& name, const JSONValue& data) {
      out += "event: " + name + "\ndata: " + json::dump(data) + "\n\n";
    };
    event("message_start", {{"type", "message_start"},
                            {"message",
                             {{"id", "msg_" + std::to_string(n)},
                              {"type", "message"},
                              {"role", "assistant"},
                              {"model", model},
                              {"content", JSONValue::array()},
                              {"stop_reason", nullptr},
                              {"stop_sequence", nullptr},
                              {"usage", {{"input_tokens", 120}, {"output_tokens", 1}}}}}});
    if (turn.call) {
      JSONValue start = block;
      start["input"] = JSONValue::object();
      event("content_block_start", {{"type", "content_block_start"}, {"index", 0}, {"content_block", start}});
      event("content_block_delta",
            {{"type", "content_block_delta"},
             {"index", 0},
             {"delta", {{"type", "input_json_delta"}, {"partial_json", json::dump(*turn.call)}}}});
    } else {
      event("content_block_start", {{"type", "content_block_start"},
                                    {"index", 0},
                                    {"content_block", {{"type", "text"}, {"text", ""}}}});
      event("content_block_delta", {{"type", "content_block_delta"},
                                    {"index", 0},
                                    {"delta", {{"type", "text_delta"}, {"text", turn.text}}}});
    }
    event("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}});
    event("message_delta", {{"type", "message_delta"},
                            {"delta", {{"stop_reason", stop}, {"stop_sequence", nullptr}}},
                            {"usage", {{"output_tokens", 30}}}});
    event("message_stop", {{"type", "message_stop"}});
    res.set_content(out, "text/event-stream");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::vector<Seen> seen_;
  std::atomic<int> count_{0};
};

// The logging editor: reads the dailies through a script, logs every take it
// was told of into one scene, and ends with the result the job asks for.
ModelStandIn::Turn logEditor(const JSONValue& request, const std::string&) {
  std::vector<std::string> results;
  for (const JSONValue& m : request["messages"])
    if (m.value("role", "") == "user" && m["content"].is_array())
      for (const JSONValue& b : m["content"])
        if (b.value("type", "") == "tool_result") results.push_back(resultText(b));
  if (results.empty())
    return {"", JSONValue{{"code", "return korvessan.dailies();"}, {"does", "Reading the dailies"}}};
  if (results.size() == 1) {
    std::vector<std::string> ids;
    if (auto read = parsedJSON(results[0])) assetIDs(*read, ids);
    JSONValue takes = JSONValue::array();
    for (const auto& id : ids)
      takes.push_back({{"assetID", id}, {"sceneNumber", 1}, {"caption", "The harbour at dusk"}});
    JSONValue log = {{"scenes", JSONValue::array({{{"number", 1}, {"title", "Harbour"}}})}, {"takes", takes}};
    return {"", JSONValue{{"code", "return korvessan.log_dailies(" + json::dump(log) + ");"},
                          {"does", "Logging the takes"}}};
  }
  return {"Logged both takes into scene 1.\n" +
              json::dump({{"finished", true}, {"summary", "Logged both takes."}, {"needsYou", JSONValue::array()}}),
          std::nullopt};
}

class EditorEndToEnd : public ::testing::Test {
protected:
  TestFolder folder;
  ModelStandIn model;
  // The programs are found through the login shell, whose profile exports
  // the key the director signed in with.
  ScopedEnv shell{"SHELL", "/bin/sh"};
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  ScopedEnv base{"ANTHROPIC_BASE_URL", model.address()};
  // The program's own traffic is off, and whatever it would send leads nowhere.
  ScopedEnv updater{"DISABLE_AUTOUPDATER", "1"};
  ScopedEnv telemetry{"DISABLE_TELEMETRY", "1"};
  ScopedEnv traffic{"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"};
  ScopedEnv proxy{"HTTPS_PROXY", "http://127.0.0.1:9"};
  ScopedEnv plainProxy{"HTTP_PROXY", "http://127.0.0.1:9"};
  ScopedEnv noProxy{"NO_PROXY", "127.0.0.1"};
  ScopedEnv versionTime{"KORVESSAN_EDITOR_VERSION_SECONDS", "60"};
  // A refused or overloaded answer is tried again once, not ten times over
  // two minutes.
  ScopedEnv retries{"CLAUDE_CODE_MAX_RETRIES", "1"};
  VirtualEventLoop loop;
  std::shared_ptr<SettingsStore> preferences = std::make_shared<SettingsStore>(folder / "korvessan-app.json");
  std::unique_ptr<EditorPrograms> programs;
  std::unique_ptr<EditorRunner> runner;

  void SetUp() override {
    ASSERT_TRUE(fs::exists(agentBin / "claude")) << "scripts/install-deps installs the agents into tests/agents";
    const fs::path home = std::getenv("HOME");
    fs::create_directories(home / ".local/bin");
    std::error_code ec;
    fs::remove(home / ".local/bin/claude", ec);
    fs::create_symlink(agentBin / "claude", home / ".local/bin/claude");
    std::ofstream(home / ".profile") << "export ANTHROPIC_API_KEY=" << apiKey << "\n";
    preferences->set("editorRunsOn", std::string("claudeCode"));
    programs = std::make_unique<EditorPrograms>(loop, preferences);
    runner = std::make_unique<EditorRunner>(loop, programs.get());
    runner->helperOverride = KORVESSAN_BINARY;
  }

  void TearDown() override {
    for (const auto& [id, run] : runner->live)
      if (run->process) ::kill(-run->process->pid(), SIGKILL);
    runner.reset();
  }

  // An earlier session found the director signed in with the shell's key.
  void signedInBefore() {
    preferences->set("editorSignedIn.claudeCode", true);
    preferences->set("editorShellKey.claudeCode", true);
  }

  // A film of two short takes made with ffmpeg, and a logging run queued
  // for both.
  std::shared_ptr<ProjectStore> filmWithTakes(const std::string& runID) {
    auto store = std::shared_ptr<ProjectStore>(ProjectStore::create(folder / "Harbour.korvessan", "Harbour"));
    std::vector<MediaAsset> assets;
    for (const char* name : {"dusk.mov", "pier.mov"}) {
      fs::path take = folder / name;
      ChildLaunch how;
      how.program = "ffmpeg";
      how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=96x54:r=25:d=1",
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
      ChildRun made = ChildProcesses::run(how);
      EXPECT_EQ(made.termination.status, 0) << made.errors;
      assets.push_back(MediaInspector::inspect(take, std::nullopt));
    }
    store->update(store->revision(), "e2e-footage", "{}", "Bring in the takes", [&](Project& p) {
      for (const auto& a : assets) p.assets.push_back(a);
    });
    EditorRun run(runID, EditorJob::logFootage, S::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt,
                  1);
    run.assetIDs = std::vector<std::string>{assets[0].id, assets[1].id};
    run.assetCount = 2;
    store->runs().saveRun(run);
    runner->stores[store->url().string()] = store;
    return store;
  }

  EditorRun stored(const std::shared_ptr<ProjectStore>& store, const std::string& id) {
    return *store->runs().run(id);
  }

  // Runs the loop, its clocks keeping up with the time waited, until `done`.
  bool until(const std::function<bool()>& done, int seconds = 90) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (loop.runUntil(done, std::chrono::milliseconds(100))) return true;
      loop.advance(0.1);
    }
    return done();
  }

  bool ended(const std::shared_ptr<ProjectStore>& store, const std::string& id) {
    auto r = stored(store, id);
    return !runner->live.count(id) && !runner->preparing.count(id) && !editorRunState::isActive(r.state) && r.state != S::queued;
  }
};

}  // namespace end_to_end

using namespace end_to_end;

// Discovery through the login shell and the sign-in check with the profile's
// key, then a logging job on a film made by the store: the takes land logged
// and the run ends done.
TEST_F(EditorEndToEnd, ALoggingRunLogsTheTakesAndEndsDone) {
  model.play = logEditor;
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && programs->signingIn.empty() && !programs->checking; }));
  ASSERT_TRUE(programs->install(EditorProgram::claudeCode));
  EXPECT_EQ(programs->install(EditorProgram::claudeCode)->version, "2.1.358");
  EXPECT_EQ(EditorSetup::signedIn(*programs, EditorProgram::claudeCode), true);
  EXPECT_TRUE(EditorSetup::usesShellKey(*programs, EditorProgram::claudeCode));

  auto store = filmWithTakes("run-log");
  runner->pump();
  ASSERT_TRUE(until([&] { return ended(store, "run-log"); }));
  EditorRun run = stored(store, "run-log");
  EXPECT_EQ(run.state, S::done) << (run.reason ? enumName(*run.reason) : "") << " " << run.detail.value_or("");
  Dailies dailies = store->dailies().dailies();
  for (const auto& id : *run.assetIDs) EXPECT_TRUE(dailies.isLogged(id)) << id;
  EXPECT_TRUE(run.session.has_value());

  auto talk = model.conversation();
  ASSERT_GE(talk.size(), 3u);
  EXPECT_EQ(ModelStandIn::scriptTool(talk[0].body), "mcp__korvessan__korvessan_run");
  for (const auto& s : model.seen()) EXPECT_EQ(s.path.rfind("/v1/", 0), 0u) << s.path;
  for (const auto& s : talk) {
    EXPECT_EQ(s.key, apiKey);
    EXPECT_TRUE(s.body.value("stream", false));
  }
  // The job's prompt reached the model with the takes in it.
  EXPECT_NE(json::dump(talk[0].body["messages"]).find("dusk"), std::string::npos);
}

// A run queued before the programs have been looked for starts as soon as
// the look ends, with nothing else happening.
TEST_F(EditorEndToEnd, ARunQueuedBeforeDiscoveryStartsByItself) {
  model.play = logEditor;
  signedInBefore();
  auto store = filmWithTakes("run-early");
  runner->pump();
  EXPECT_TRUE(runner->live.empty() && runner->preparing.empty());
  EXPECT_EQ(stored(store, "run-early").state, S::queued);
  programs->refresh();
  ASSERT_TRUE(until([&] { return ended(store, "run-early"); }));
  EXPECT_EQ(stored(store, "run-early").state, S::done);
}

// A film whose editor the director paused starts nothing, however often the
// queue is pumped; resumed, the waiting run starts.
TEST_F(EditorEndToEnd, APausedFilmStartsNothingUntilResumed) {
  model.play = logEditor;
  signedInBefore();
  auto store = filmWithTakes("run-paused");
  store->directing().updateDirectingState("Paused the editor", [](DirectingState& s) { s.editorPaused = true; });
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && !programs->checking; }));
  for (int i = 0; i < 5; ++i) {
    runner->pump();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
  }
  EXPECT_EQ(stored(store, "run-paused").state, S::queued);
  EXPECT_TRUE(model.conversation().empty());

  store->directing().updateDirectingState("Resumed the editor", [](DirectingState& s) { s.editorPaused = false; });
  runner->pump();
  ASSERT_TRUE(until([&] { return ended(store, "run-paused"); }));
  EXPECT_EQ(stored(store, "run-paused").state, S::done);
}

// The service refusing the key, or overloaded: each run ends as its answer
// is classified, with the title the run views show for that reason.
TEST_F(EditorEndToEnd, RefusedAndOverloadedAnswersEndAsClassified) {
  signedInBefore();
  struct Case {
    int status;
    S state;
    R reason;
    std::string title, detail;
  } cases[] = {{401, S::failed, R::notSignedIn, "Claude Code isn\u2019t signed in.", "Invalid API key"},
               {529, S::failed, R::programQuit, "The editor quit unexpectedly.", "529 Overloaded"}};
  auto store = filmWithTakes("run-0");
  store->runs().updateRun("run-0", [](EditorRun& r) { r.state = S::stopped; });
  programs->refresh();
  ASSERT_TRUE(until([&] { return programs->checked && !programs->checking; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    model.failWith = c.status;
    const std::string id = "run-" + std::to_string(c.status);
    EditorRun run(id, EditorJob::logFootage, S::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt,
                  2);
    store->runs().saveRun(run);
    runner->pump();
    ASSERT_TRUE(until([&] { return ended(store, id); }, 100))
        << enumName(stored(store, id).state) << " live " << runner->live.count(id) << " requests " << model.seen().size();
    EditorRun after = stored(store, id);
    EXPECT_EQ(after.state, c.state);
    ASSERT_TRUE(after.reason);
    EXPECT_EQ(*after.reason, c.reason) << after.detail.value_or("");
    EXPECT_NE(after.detail.value_or("").find(c.detail), std::string::npos) << after.detail.value_or("");
    EXPECT_EQ(EditorStopCopy::title(*after.reason, &after), c.title);
  }
}
