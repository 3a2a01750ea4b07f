// The Dailies room's search in the running korvessan-app on an X server of
// the test's own: Ctrl+F brings up the search with its field taking the
// keys, a search that finds nothing says so, and Escape ends the search. The
// search's header is read on a screenshot with tesseract.
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestDisplay.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Checks `done` until it holds or `limit` passes; the pause only spares the machine.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(200ms);
  }
  return true;
}

const JSONValue* findItem(const JSONValue& node, const std::function<bool(const JSONValue&)>& match) {
  if (!node.is_object()) return nullptr;
  if (json::asBool(json::member(node, "visible")).value_or(false) && match(node)) return &node;
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children)
      if (const JSONValue* found = findItem(child, match)) return found;
  return nullptr;
}

const JSONValue* named(const JSONValue& tree, const std::string& name) {
  return findItem(tree, [&](const JSONValue& n) { return json::asString(json::member(n, "objectName")) == name; });
}

const JSONValue* withText(const JSONValue& tree, const std::string& text) {
  return findItem(tree, [&](const JSONValue& n) { return json::asString(json::member(n, "text")) == text; });
}

class DailiesDesk {
public:
  TestFolder root;
  fs::path film = root / "Night Ferry.korvessan";
  fs::path tree = root / "tree.json";
  fs::path saverLog = root / "screen-saver.log";
  std::optional<TestDisplay> xvfb;
  std::optional<ChildProcess> session, app;
  std::string window;

  DailiesDesk() {
    for (const char* d : {"home", "data", "config", "cache", "state", "logs", "caches", "Videos", "shots"})
      fs::create_directories(root / d);
    fs::create_directories(root / "runtime");
    ::chmod((root / "runtime").c_str(), 0700);
  }
  ~DailiesDesk() {
    if (app) ChildProcesses::stop(app->pid(), ChildProcesses::firmly);
    if (session) ChildProcesses::stop(session->pid(), ChildProcesses::firmly);
  }

  std::map<std::string, std::string> environment() const {
    return {{"HOME", (root / "home").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"XDG_STATE_HOME", (root / "state").string()},
            {"XDG_RUNTIME_DIR", (root / "runtime").string()},
            {"XDG_VIDEOS_DIR", (root / "Videos").string()},
            {"XDG_DESKTOP_DIR", (root / "home" / "Desktop").string()},
            {"KORVESSAN_CONFIG_DIR", (root / "config").string()},
            {"KORVESSAN_LIBRARY_PATH", (root / "projects.sqlite").string()},
            {"KORVESSAN_LOG_DIR", (root / "logs").string()},
            {"KORVESSAN_CACHE_DIR", (root / "caches").string()},
            {"KORVESSAN_TESTING", "1"},
            {"GSETTINGS_BACKEND", "memory"},
            {"OMP_THREAD_LIMIT", "1"},
            {"DISPLAY", xvfb ? xvfb->name() : std::string()}};
  }

  ChildRun run(const std::string& program, std::vector<std::string> arguments) const {
    ChildLaunch how;
    how.program = program;
    how.arguments = std::move(arguments);
    how.environment = environment();
    return ChildProcesses::run(how);
  }

  void start() {
    xvfb.emplace();
    ASSERT_FALSE(xvfb->name().empty());
    ChildLaunch bus;
    bus.program = "dbus-run-session";
    bus.arguments = {"--", SCREEN_SAVER_STAND_IN, saverLog.string()};
    bus.environment = environment();
    bus.output = bus.errors = ChildStream::null;
    session = ChildProcesses::launch(bus);
    ASSERT_TRUE(waitFor([&] { return readFile(saverLog).find("ready\t") != std::string::npos; }, 60s));
    std::string address;
    std::istringstream in(readFile(saverLog));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ready\t", 0) == 0) address = line.substr(line.rfind('\t') + 1);

    ChildLaunch how;
    how.program = KORVESSAN_APP_BINARY;
    how.arguments = {"--project", film.string()};
    how.environment = environment();
    how.environment["DBUS_SESSION_BUS_ADDRESS"] = address;
    how.environment["QT_QPA_PLATFORM"] = "xcb";
    how.environment["KORVESSAN_SNAPSHOT_TREE"] = tree.string();
    how.output = how.errors = ChildStream::inherit;
    app = ChildProcesses::launch(how);
    ASSERT_TRUE(waitFor(
        [&] {
          ChildRun found = run("xdotool", {"search", "--name", "^Korvessan$"});
          window = trimmed(found.output);
          if (auto n = window.find('\n'); n != std::string::npos) window = window.substr(0, n);
          return found.termination.status == 0 && !window.empty();
        },
        90s))
        << "the window never showed";
  }

  void key(const std::string& name) const {
    run("xdotool", {"windowfocus", window});
    ChildRun r = run("xdotool", {"key", name});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  }

  JSONValue items() const {
    JSONValue parsed;
    std::error_code ec;
    fs::remove(tree, ec);
    app->signal(SIGUSR1);
    waitFor(
        [&] {
          try {
            parsed = JSONValue::parse(readFile(tree));
            return parsed.is_object();
          } catch (const std::exception&) {
            return false;
          }
        },
        30s);
    return parsed;
  }

  bool shows(const std::function<const JSONValue*(const JSONValue&)>& find, std::chrono::seconds limit = 90s) const {
    return waitFor([&] { return find(items()) != nullptr; }, limit);
  }

  std::string screenText(const std::string& name) const {
    fs::path shot = root / "shots" / (name + ".png");
    fs::path big = root / "shots" / (name + "-big.png");
    EXPECT_EQ(run("import", {"-window", "root", shot.string()}).termination.status, 0);
    EXPECT_EQ(
        run("convert", {shot.string(), "-colorspace", "Gray", "-resize", "200%", big.string()}).termination.status, 0);
    return run("tesseract", {big.string(), "stdout"}).output;
  }

  void type(const std::string& text) const {
    run("xdotool", {"windowfocus", window});
    ChildRun r = run("xdotool", {"type", "--delay", "60", text});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  }
};

TEST(DailiesSearchDesktop, CtrlFSearchesTheFootageAndEscapeEndsTheSearch) {
  DailiesDesk desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=96x54:r=25:d=2", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "desktop-test", "{}", "Bring the take",
                  [&](Project& p) { p.assets.push_back(asset); });
    const DailiesScene harbour = store->dailies().addScene("Harbour");
    // Logged into its scene, and the brief written: the room, not the onboarding, shows.
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Log the take", [&](Dailies& d) {
      TakeInfo logged(asset.id);
      logged.sceneID = harbour.id;
      d.takes[asset.id] = logged;
    });
    Brief brief;
    brief.logline = "A ferry crosses at night.";
    brief.feeling = "Quiet.";
    store->brief().saveBrief(brief, desk.root / "styles");
  }
  // The director edits with a session of their own, so no setup sheet covers the room;
  // nothing is looked at behind the test's back.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  SettingsStore(desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json"))
      .set("lookAutomatically", false);
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "dailiesRoom"); }, 40s)) << [&] {
    std::string out;
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
      if (auto name = json::asString(json::member(n, "objectName")); name && !name->empty()) out += "#" + *name + " ";
      if (auto text = json::asString(json::member(n, "text")); text && !text->empty()) out += *text + " | ";
      if (auto c = n.find("children"); c != n.end())
        for (const auto& child : *c) walk(child);
    };
    walk(desk.items());
    return out.substr(0, 3000);
  }();
  ASSERT_FALSE(named(desk.items(), "dailiesSearch"));

  desk.key("ctrl+f");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "dailiesSearch"); })) << "Ctrl+F showed no search";
  std::string read;
  EXPECT_TRUE(waitFor(
      [&] {
        read = desk.screenText("search");
        return read.find("Circled only") != std::string::npos;
      },
      120s))
      << read;

  // The field has the keys: what is typed is searched, and nothing matches.
  desk.type("zebra");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "0 shots for \u201Czebra\u201D"); }));
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "No shots look like \u201Czebra\u201D"); }));
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Search words only"); }));

  desk.key("Escape");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    return named(t, "dailiesSearch") ? nullptr : named(t, "dailiesSceneView");
  })) << "Escape left the search up";
}

}  // namespace
