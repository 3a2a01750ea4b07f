// The look sheet in the running korvessan-app on an X server of the test's
// own: "Look…" from the picture's menu opens it on a film with a look in the
// looks folder, a tile picks that look, and Ctrl+Return keeps it; the store
// is read back with sqlite3, the screen with a screenshot.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/looks/CubeLUT.hpp"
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
bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 90s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(150ms);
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

std::pair<int, int> centre(const JSONValue& item) {
  return {int(*json::asDouble(item["x"]) + *json::asDouble(item["width"]) / 2),
          int(*json::asDouble(item["y"]) + *json::asDouble(item["height"]) / 2)};
}

class LooksDesk {
public:
  TestFolder root;
  fs::path film = root / "Night Ferry.korvessan";
  fs::path tree = root / "tree.json";
  fs::path saverLog = root / "screen-saver.log";
  std::optional<TestDisplay> xvfb;
  std::optional<ChildProcess> session, app;
  std::string window;

  LooksDesk() {
    for (const char* d : {"home", "data", "config", "cache", "state", "logs", "caches", "Videos", "shots"})
      fs::create_directories(root / d);
    fs::create_directories(root / "runtime");
    ::chmod((root / "runtime").c_str(), 0700);
  }
  ~LooksDesk() {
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
            {"KORVESSAN_CONFIG_DIR", (root / "config").string()},
            {"KORVESSAN_LIBRARY_PATH", (root / "projects.sqlite").string()},
            {"KORVESSAN_LOG_DIR", (root / "logs").string()},
            {"KORVESSAN_CACHE_DIR", (root / "caches").string()},
            {"KORVESSAN_TESTING", "1"},
            {"GSETTINGS_BACKEND", "memory"},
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
    for (int attempt = 0; attempt < 3; ++attempt) {
      waitFor([&] { return run("xdotool", {"getdisplaygeometry"}).termination.status == 0; }, 30s);
      app = ChildProcesses::launch(how);
      const bool shown = waitFor([&] {
        if (app->waitFor(std::chrono::milliseconds(0))) return true;
        ChildRun found = run("xdotool", {"search", "--name", "^Korvessan$"});
        window = trimmed(found.output);
        if (auto n = window.find('\n'); n != std::string::npos) window = window.substr(0, n);
        return found.termination.status == 0 && !window.empty();
      });
      if (app->waitFor(std::chrono::milliseconds(0))) continue;
      ASSERT_TRUE(shown) << "the window never showed";
      run("xdotool", {"windowfocus", window});
      return;
    }
    FAIL() << "the application ended three times without showing its window";
  }

  void key(const std::string& name) const {
    run("xdotool", {"windowfocus", window});
    ChildRun r = run("xdotool", {"key", name});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  }

  void click(std::pair<int, int> at, const char* button = "1") const {
    ChildRun r = run("xdotool", {"mousemove", "--window", window, std::to_string(at.first), std::to_string(at.second),
                                 "click", button});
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

  std::optional<JSONValue> waitForItem(const std::function<const JSONValue*(const JSONValue&)>& find,
                                       std::chrono::seconds limit = 90s) const {
    std::optional<JSONValue> found;
    waitFor(
        [&] {
          JSONValue all = items();
          if (const JSONValue* item = find(all)) found = *item;
          return found.has_value();
        },
        limit);
    return found;
  }

  std::string sql(const std::string& query) const {
    return trimmed(run("sqlite3", {(film / "project.sqlite").string(), query}).output);
  }
};

TEST(LooksDesktop, LookFromThePictureMenuPicksALookAndCtrlReturnKeepsIt) {
  LooksDesk desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=96x54:r=25:d=4", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    store->update(store->revision(), "desktop-test", "{}", "Cut the take", [&](Project& p) {
      p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      cut.width = 96;
      cut.height = 54;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Harbour", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(4)), 1)};
    });
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  const fs::path looks = desk.root / "Videos" / "Korvessan" / "Looks";
  fs::create_directories(looks);
  std::ofstream(looks / "Negative.cube")
      << CubeLUT::make(17, CubeLUT::Kind::threeD, "Negative", [](const CubeLUT::RGB& c) {
           return CubeLUT::RGB{1 - c[0], 1 - c[1], 1 - c[2]};
         }).text();
  desk.start();

  // A click on a menu that has only just shown can be lost under load: the
  // entry is clicked again while its menu stays, and the menu opened again once gone.
  bool sheet = false;
  for (int click = 0; click < 4 && !sheet; ++click) {
    std::optional<JSONValue> entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Look…"); }, 2s);
    for (int attempt = 0; attempt < 5 && !entry; ++attempt) {
      auto picture = desk.waitForItem([](const JSONValue& t) { return named(t, "picture"); });
      ASSERT_TRUE(picture) << "the film window showed no picture";
      desk.click(centre(*picture), "3");
      entry = desk.waitForItem([](const JSONValue& t) { return withText(t, "Look…"); }, 15s);
    }
    ASSERT_TRUE(entry) << "the picture's menu never came";
    desk.click(centre(*entry));
    sheet = bool(desk.waitForItem([](const JSONValue& t) { return named(t, "lookSheet"); }, 20s));
  }
  ASSERT_TRUE(sheet) << "no look sheet";
  // The looks folder's look is offered, drawn on the film's own frame.
  auto tile = desk.waitForItem([](const JSONValue& t) { return named(t, "tile-Negative"); });
  ASSERT_TRUE(tile) << "the looks folder's look is not offered";
  desk.click(centre(*tile));
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) {
    const JSONValue* percent = named(t, "strengthPercent");
    const JSONValue* slider = named(t, "strengthSlider");
    return percent && slider && json::asDouble(json::member(*slider, "opacity")) == 1.0 ? percent : nullptr;
  })) << "picking the tile left the strength off";
  const fs::path shot = desk.root / "shots" / "look-sheet.png";
  EXPECT_EQ(desk.run("import", {"-window", "root", shot.string()}).termination.status, 0);

  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    return desk.sql("SELECT summary FROM events WHERE kind = 'look.updated' ORDER BY id DESC LIMIT 1") ==
           "Changed the look of the film";
  })) << "the look was never stored";
  EXPECT_EQ(desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.film.name') FROM looks WHERE key = 'film'"),
            "Negative");
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "lookSheet") ? nullptr : &t; }, 30s))
      << "the sheet stayed open";
}

}  // namespace
