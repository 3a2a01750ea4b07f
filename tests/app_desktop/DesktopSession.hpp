// One korvessan-app of the test's own on an X server of its own, with a
// session bus holding the stand-in screen saver, all on folders of the test's
// own; read through the item tree it writes on SIGUSR1 and driven by xdotool.
#pragma once

#include "core/json/Json.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/ProcFile.hpp"
#include "support/TestDisplay.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvessan::testing::desktop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string readFile(const fs::path& p) {
  // In one read: a character at a time, the item trees polled all test long
  // took more of the test's processor than anything else it did.
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string text(std::size_t(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  return text;
}

inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Checks `done` until it holds or `limit` passes; the pause only spares the machine.
inline bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 90s,
                    std::chrono::milliseconds pause = 150ms) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

// Checks `done` until it holds or the work stands still for `still`: the
// bound starts again whenever `progress` says something else, so a long
// piece of work that keeps moving is waited for whole.
inline bool waitWhileMoving(const std::function<bool()>& done, const std::function<std::string()>& progress,
                            std::chrono::seconds still, std::chrono::milliseconds pause = 150ms) {
  std::string last = progress();
  auto deadline = std::chrono::steady_clock::now() + still;
  while (!done()) {
    if (std::string now = progress(); now != last) {
      last = std::move(now);
      deadline = std::chrono::steady_clock::now() + still;
    } else if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(pause);
  }
  return true;
}

// The first shown item of the tree that `match` takes.
inline const JSONValue* findItem(const JSONValue& node, const std::function<bool(const JSONValue&)>& match) {
  if (!node.is_object()) return nullptr;
  if (json::asBool(json::member(node, "visible")).value_or(false) && match(node)) return &node;
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children)
      if (const JSONValue* found = findItem(child, match)) return found;
  return nullptr;
}

inline const JSONValue* named(const JSONValue& tree, const std::string& name) {
  return findItem(tree, [&](const JSONValue& n) { return json::asString(json::member(n, "objectName")) == name; });
}

inline const JSONValue* withText(const JSONValue& tree, const std::string& text) {
  return findItem(tree, [&](const JSONValue& n) { return json::asString(json::member(n, "text")) == text; });
}

inline std::pair<int, int> centre(const JSONValue& item) {
  return {int(*json::asDouble(item["x"]) + *json::asDouble(item["width"]) / 2),
          int(*json::asDouble(item["y"]) + *json::asDouble(item["height"]) / 2)};
}

// The lines of an application's standard error that are QML's warnings:
// a QML file's own line, a binding loop, a script's type or reference error.
inline std::string qmlWarnings(const std::string& said) {
  std::istringstream in(said);
  std::string found;
  for (std::string line; std::getline(in, line);)
    for (const char* mark : {".qml:", "QML ", "Binding loop detected", "TypeError", "ReferenceError"})
      if (line.find(mark) != std::string::npos) {
        found += line + "\n";
        break;
      }
  return found;
}

// The lines of the program's log that Qt said.
inline std::string qtLines(const std::string& log) {
  std::istringstream in(log);
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.find(" [qt] ") != std::string::npos) found += line + "\n";
  return found;
}

// llvmpipe compiles every shader a window draws with when it first draws:
// a few tenths of a second at each launch, the same for every test. Its
// cache, beside the tests, keeps them from one launch to the next; it holds
// only compiled shaders, keyed by the driver's build.
inline fs::path shaderCache() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::temp_directory_path() : self.parent_path()) / "mesa-shader-cache";
}

class DesktopSession {
public:
  TestFolder root;
  fs::path film = root / "Night Ferry.korvessan";
  fs::path tree = root / "tree.json";
  fs::path saverLog = root / "screen-saver.log";
  // The application's standard error, over all its launches in the test.
  fs::path appErrors = root / "app-errors.log";
  // The application started; a test may start a copy kept apart from the
  // programs built beside it.
  fs::path appBinary = KORVESSAN_APP_BINARY;
  // When set, any line the application writes on its standard error fails
  // the test: a run that starts says nothing on the director's terminal.
  bool quietTerminal = false;
  // Added to every program's environment, over the session's own.
  std::map<std::string, std::string> extraEnvironment;
  // Without one the application has no screen saver to hold off.
  bool sessionBus = true;
  // Without it the application starts with no film asked for.
  bool opensFilm = true;
  // Given in place of the film: the application's own arguments ("--sample").
  std::vector<std::string> appArguments;
  // The test's own screen, wide by high by depth: a short one makes windows
  // that size themselves from it shorter.
  std::string screen = "1600x1000x24";
  std::optional<TestDisplay> xvfb;
  std::optional<ChildProcess> session, app;
  std::string window;

  explicit DesktopSession(std::initializer_list<const char*> moreFolders = {}) {
    for (const char* d : {"home", "data", "config", "cache", "state", "logs", "caches", "Videos", "shots"})
      fs::create_directories(root / d);
    for (const char* d : moreFolders) fs::create_directories(root / d);
    fs::create_directories(root / "runtime");
    ::chmod((root / "runtime").c_str(), 0700);
  }
  ~DesktopSession() {
    // The application's reaper outlives it for a moment and may write a line
    // in the log folder: the folder goes only once it has gone too, else its
    // removal fails half way and the test leaves it behind.
    const auto children = app ? childrenOf(app->pid()) : std::vector<ProcessInfo>();
    if (app) ChildProcesses::stop(app->pid(), ChildProcesses::firmly);
    if (session) ChildProcesses::stop(session->pid(), ChildProcesses::firmly);
    for (const ProcessInfo& child : children) waitFor([&] { return isGone(child.pid); }, std::chrono::seconds(10));
    // Every run of the application in this test wrote here; what it said is
    // still shown with the test's output, and a QML warning fails the test.
    const std::string said = readFile(appErrors);
    if (!said.empty()) std::cerr << said << std::flush;
    if (quietTerminal && !said.empty()) ADD_FAILURE() << "the application wrote on its standard error:\n" << said;
    // Qt's warnings go to the program's log, QML's among them.
    const std::string qtSaid = qtLines(readFile(root / "logs" / "Korvessan.log"));
    if (const std::string warnings = qmlWarnings(said + qtSaid); !warnings.empty())
      ADD_FAILURE() << "the application logged QML warnings:\n" << warnings;
    // Keys and clicks go astray in a window whose thread isn't Qt's main one.
    EXPECT_EQ(qtSaid.find("not created in the main() thread"), std::string::npos) << qtSaid;
  }
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  std::map<std::string, std::string> environment() const {
    std::map<std::string, std::string> all = {{"HOME", (root / "home").string()},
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
                                              // llvmpipe starts a rasteriser per core for each window
                                              // and hands every frame round them all: beside the other
                                              // tests, one window's frames are drawn as soon on one.
                                              {"LP_NUM_THREADS", "1"},
                                              {"MESA_SHADER_CACHE_DIR", shaderCache().string()},
                                              {"DISPLAY", xvfb ? xvfb->name() : std::string()}};
    for (const auto& [name, value] : extraEnvironment) all[name] = value;
    return all;
  }

  ChildRun run(const std::string& program, std::vector<std::string> arguments) const {
    ChildLaunch how;
    how.program = program;
    how.arguments = std::move(arguments);
    how.environment = environment();
    return ChildProcesses::run(how);
  }

  void start() {
    startDisplay();
    if (sessionBus) startSession();
    startApp();
  }

  void startDisplay() {
    xvfb.emplace(screen);
    ASSERT_FALSE(xvfb->name().empty());
  }

  void startSession() {
    ChildLaunch bus;
    bus.program = "dbus-run-session";
    bus.arguments = {"--", SCREEN_SAVER_STAND_IN, saverLog.string()};
    bus.environment = environment();
    bus.output = bus.errors = ChildStream::null;
    session = ChildProcesses::launch(bus);
    ASSERT_TRUE(waitFor([&] { return readFile(saverLog).find("ready\t") != std::string::npos; }, 60s));
  }

  // The session bus's address, once the stand-in screen saver is on it.
  std::string busAddress() const {
    std::istringstream in(readFile(saverLog));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ready\t", 0) == 0) return line.substr(line.rfind('\t') + 1);
    return {};
  }

  void startApp() {
    ChildLaunch how;
    // The shell hands its own process to the application, so the id is the
    // application's, with its errors appended to a file the test reads.
    how.program = "sh";
    how.arguments = {
        "-c",         "f=$1; shift; exec \"$0\" \"$@\" 2>>\"$f\"", appBinary.string(), appErrors.string(), "--project",
        film.string()};
    if (!opensFilm || !appArguments.empty()) how.arguments.resize(4);
    how.arguments.insert(how.arguments.end(), appArguments.begin(), appArguments.end());
    how.environment = environment();
    if (session) how.environment["DBUS_SESSION_BUS_ADDRESS"] = busAddress();
    how.environment["QT_QPA_PLATFORM"] = "xcb";
    how.environment["KORVESSAN_SNAPSHOT_TREE"] = tree.string();
    how.output = how.errors = ChildStream::inherit;
    // An application that finds no X server ends at once ("could not connect
    // to display", seen on a loaded machine just after its server said it was
    // ready): it is started again once an X client gets through.
    for (int attempt = 0; attempt < 3; ++attempt) {
      waitFor([&] { return run("xdotool", {"getdisplaygeometry"}).termination.status == 0; }, 30s);
      const std::size_t saidBefore = readFile(appErrors).size();
      app = ChildProcesses::launch(how);
      const bool shown = waitFor([&] {
        if (app->waitFor(std::chrono::milliseconds(0))) return true;
        // Qt names a window without a title of its own after the
        // application, shown or not: only a shown one is the main window.
        ChildRun found = run("xdotool", {"search", "--onlyvisible", "--name", "^Korvessan$"});
        window = trimmed(found.output);
        if (auto n = window.find('\n'); n != std::string::npos) window = window.substr(0, n);
        return found.termination.status == 0 && !window.empty();
      });
      if (app->waitFor(std::chrono::milliseconds(0))) {
        // What a launch that found no X server said is the test's, not the
        // application's: shown, and kept off the terminal a quiet test reads.
        // Anything else it said stays.
        std::string said = readFile(appErrors);
        said.erase(0, std::min<std::size_t>(saidBefore, said.size()));
        if (said.find("no Qt platform plugin could be initialized") != std::string::npos) {
          std::cerr << "the application found no X server and is started again; it said:\n" << said << std::flush;
          std::error_code ec;
          fs::resize_file(appErrors, saidBefore, ec);
        }
        continue;
      }
      ASSERT_TRUE(shown) << "the window never showed";
      focus();
      // The window maps before the application reads its events, and a key
      // pressed then is lost: an answered item tree means it reads them.
      (void)items();
      return;
    }
    FAIL() << "the application ended three times without showing its window";
  }

  // No window manager here: the keyboard goes where it is set, and a window
  // just shown may not take it yet (the server refuses one not yet mapped), so
  // a key sent at once would reach the window that still has it: Ctrl+W there
  // closes the film. The focus is set again until the server reports it.
  bool focusOn(const std::string& id) const {
    return waitFor(
        [&] {
          run("xdotool", {"windowfocus", id});
          return trimmed(run("xdotool", {"getwindowfocus"}).output) == id;
        },
        20s);
  }
  // The application's end once it was asked to quit, waited for while it
  // works: on a busy machine a quit that writes what it holds can take
  // longer than any fixed wait, but it keeps using the processor. None once
  // it has sat `still` without using any and without ending.
  std::optional<ChildTermination> endOfQuit(std::chrono::seconds still = std::chrono::seconds(30)) const {
    const auto spent = [pid = app->pid()] {
      const std::string stat = testing::readProcFile("/proc/" + std::to_string(pid) + "/stat");
      const auto close = stat.rfind(')');
      if (close == std::string::npos) return std::string();
      // The fields after the name, up to the user and system times.
      std::istringstream rest(stat.substr(close + 2));
      std::string field, times;
      for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) times += field + " ";
      return times;
    };
    std::string last = spent();
    auto moved = std::chrono::steady_clock::now();
    for (;;) {
      if (auto ended = app->waitFor(std::chrono::milliseconds(500))) return ended;
      const std::string now = spent();
      if (now != last) {
        last = now;
        moved = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - moved > still) {
        return std::nullopt;
      }
    }
  }

  void focus() const { EXPECT_TRUE(focusOn(window)) << "the main window never took the keyboard"; }

  void key(const std::string& name) const {
    focus();
    ChildRun r = run("xdotool", {"key", name});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  }

  void type(const std::string& text) const {
    focus();
    ChildRun r = run("xdotool", {"type", "--delay", "60", text});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  }

  void click(std::pair<int, int> at, const char* button = "1") const {
    ChildRun r = run("xdotool", {"mousemove", "--window", window, std::to_string(at.first), std::to_string(at.second),
                                 "click", button});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  }
  void click(const JSONValue& item) const { click(centre(item)); }

  // The application's item tree as it is now.
  JSONValue items() const {
    JSONValue parsed;
    std::error_code ec;
    fs::remove(tree, ec);
    app->signal(SIGUSR1);
    // The application renames the whole tree into place, in tens of
    // milliseconds: it is looked for often, and read only once it is there.
    const bool ok = waitFor(
        [&] {
          if (!fs::exists(tree, ec)) return false;
          std::string text = readFile(tree);
          // While a test waits, tree after tree is the one before, word for
          // word: that one is not parsed again.
          if (text == lastTree_.first && !text.empty()) {
            parsed = lastTree_.second;
            return true;
          }
          try {
            parsed = JSONValue::parse(text);
            if (!parsed.is_object()) return false;
            lastTree_ = {std::move(text), parsed};
            return true;
          } catch (const std::exception&) {
            return false;
          }
        },
        // A hang guard: the window writes it between its own work, which a
        // film flooded with notes makes long on a loaded machine.
        90s, 10ms);
    EXPECT_TRUE(ok) << "no item tree came";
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
    // An item just shown may still be gliding or fading in, and a click on it
    // then is lost: it is looked at again until two trees running find it in
    // the same place, ten looks at most (a playing picture never holds still).
    for (int look = 0; found && look < 10; ++look) {
      JSONValue all = items();
      const JSONValue* again = find(all);
      if (!again) break;
      const bool still = standsAsBefore(*again, *found);
      found = *again;
      if (still) break;
    }
    return found;
  }

  static bool standsAsBefore(const JSONValue& now, const JSONValue& before) {
    for (const char* key : {"x", "y", "width", "height", "opacity"})
      if (json::member(now, key) != json::member(before, key)) return false;
    return true;
  }

  // The first shown window titled exactly so, else empty.
  std::string shownWindow(const std::string& title) const {
    ChildRun found;
    // A search that meets a window as it is destroyed ends on the server's
    // error, having looked at nothing after it: it is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      found = run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
      if (found.termination.status == 0 || found.errors.empty()) break;
    }
    std::string id = trimmed(found.output);
    if (auto n = id.find('\n'); n != std::string::npos) id = id.substr(0, n);
    return found.termination.status == 0 ? id : std::string();
  }

  // A window's width as the X server has it.
  int widthOf(const std::string& id) const {
    ChildRun geometry = run("xdotool", {"getwindowgeometry", "--shell", id});
    const auto at = geometry.output.find("WIDTH=");
    return at == std::string::npos ? 0 : std::atoi(geometry.output.c_str() + at + 6);
  }

  // A key to another of the application's windows than the main one.
  void keyTo(const std::string& id, const std::string& name) const {
    if (!focusOn(id)) {
      ADD_FAILURE() << "window " << id << " never took the keyboard for " << name;
      return;
    }
    ChildRun r = run("xdotool", {"key", name});
    EXPECT_EQ(r.termination.status, 0) << r.errors;
  }

  // The window titled `title` once `name`, pressed in window `to` (the main
  // window when none is named), shows it; pressed again only while that
  // window never took it, as pressUntil. Empty when none ever does.
  std::string keyUntilWindow(const std::string& name, const std::string& title, const std::string& to = {},
                             std::chrono::seconds each = 10s) const {
    std::string shown;
    pressUntil(
        name, to,
        [&](std::chrono::seconds limit) {
          return waitFor([&] { return !(shown = shownWindow(title)).empty(); }, limit);
        },
        5, each);
    return shown;
  }

  // How many key presses window `id` (the main window when none is named)
  // has taken from the X server, as the application counts them in its item
  // tree.
  int keysTaken(const std::string& id = {}) const {
    const JSONValue all = items();
    return int(json::asDouble(json::member(json::member(all, "keysTaken"), id.empty() ? window : id)).value_or(0));
  }

  // Whether a press made when window `to` had taken `before` presses has
  // done what `moved` looks for: true once it holds; false once the window
  // has taken the press and a look after that still finds it doesn't (the
  // press passed over, or one that leaves things as they are), or when
  // `limit` passes with the press never taken.
  bool pressAnswered(int before, const std::string& to, const std::function<bool()>& moved,
                     std::chrono::seconds limit) const {
    bool answered = false;
    waitFor(
        [&] {
          if (moved()) return answered = true;
          if (keysTaken(to) == before) return false;
          answered = moved();
          return true;
        },
        limit);
    return answered;
  }

  // When a press the window took is made again, once what it does still
  // hasn't shown.
  enum class Again {
    // Never: it is still being answered (a sheet coming up, a film closing).
    never,
    // Once a fresh look still finds nothing: the window let it go by (a pane
    // fading in passes a Tab over), and a second press starts from where the
    // first did.
    whenPassedOver,
  };

  // `name` pressed in window `to` (the main window when none is named) until
  // `shown` says what it does has happened, given the time it is called with.
  // A press is made again when the window never took the one before (on a
  // loaded machine it can land before the window takes the keyboard); one it
  // took is waited for, as a second would do something else (Ctrl+Return on
  // the sheet it opened turns the notes over, N types in the note it opened).
  // The later waits make up the time a second press had.
  bool pressUntil(const std::string& name, const std::string& to,
                  const std::function<bool(std::chrono::seconds)>& shown, int attempts, std::chrono::seconds each,
                  Again again = Again::never) const {
    int before = keysTaken(to);
    bool press = true;
    for (int attempt = 0; attempt <= attempts; ++attempt) {
      if (press) {
        if (to.empty())
          key(name);
        else
          keyTo(to, name);
      }
      if (shown(look(attempt, each))) return true;
      // The tree that shows the press counted was written after the window
      // handled it: a look after it sees all the press did.
      const int now = keysTaken(to);
      press = now == before;
      if (!press && again == Again::whenPassedOver) {
        if (shown(std::chrono::seconds(0))) return true;
        press = true;
      }
      before = now;
    }
    return false;
  }

  // The first look after a press is short, so a key that was lost is pressed
  // again in seconds rather than after a whole wait; the later ones are
  // `each` long, one more of them making up the time.
  static std::chrono::seconds look(int attempt, std::chrono::seconds each) {
    return attempt == 0 ? std::min(each, std::chrono::seconds(5)) : each;
  }

  // The item tree of another window shown beside the main one, which the
  // application writes next to the main window's, named by its title.
  std::optional<JSONValue> windowItems(const std::string& title) const {
    const fs::path file = tree.string() + "." + title;
    std::error_code ec;
    fs::remove(file, ec);
    (void)items();
    try {
      return JSONValue::parse(readFile(file));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // The item `find` takes once `name`, pressed in the main window, shows it;
  // pressed again only while the window never took it, as pressUntil.
  std::optional<JSONValue> keyUntil(const std::string& name,
                                    const std::function<const JSONValue*(const JSONValue&)>& find, int attempts = 5,
                                    std::chrono::seconds each = 20s) const {
    std::optional<JSONValue> found;
    pressUntil(
        name, {}, [&](std::chrono::seconds limit) { return (found = waitForItem(find, limit)).has_value(); }, attempts,
        each);
    return found;
  }

  // An item further down a scrolling page, by its name: the wheel brings it
  // up into view. The page glides on after a wheel turn, and a press while it
  // moves only stops it: the item is answered once two trees running find it
  // at the same height.
  std::optional<JSONValue> wheelIntoView(const std::string& name) const {
    auto find = [&] { return waitForItem([&](const JSONValue& t) { return named(t, name); }, 5s); };
    for (int i = 0; i < 12; ++i) {
      auto shown = find();
      if (shown && *json::asDouble((*shown)["y"]) + *json::asDouble((*shown)["height"]) < 700) break;
      ChildRun wheel = run("xdotool", {"mousemove", "--window", window, "600", "400", "click", "5"});
      EXPECT_EQ(wheel.termination.status, 0) << wheel.errors;
      if (wheel.termination.status != 0) return std::nullopt;
    }
    std::optional<JSONValue> shown;
    std::optional<double> lastY;
    waitFor(
        [&] {
          shown = find();
          if (!shown) return false;
          const std::optional<double> y = json::asDouble((*shown)["y"]);
          const bool still = y && y == lastY;
          lastY = y;
          return still;
        },
        20s);
    return shown;
  }

  bool shows(const std::function<const JSONValue*(const JSONValue&)>& find, std::chrono::seconds limit = 90s) const {
    return waitForItem(find, limit).has_value();
  }

  // The screen read by tesseract, grey and doubled so small type reads.
  // A screenshot of a window ("root": the whole screen) into `shot`. A grab
  // can fail while the screen changes under it (the window mapping, a
  // loaded machine): tried again a few times; the last errors when none took.
  // `treatment`: ImageMagick operators applied to the grab before it is written.
  std::string grab(const std::string& which, const fs::path& shot,
                   const std::vector<std::string>& treatment = {}) const {
    std::string errors;
    for (int attempt = 0; attempt < 5; ++attempt) {
      // zlib's fastest level, no row filters: the same pixels for a quarter of the work.
      std::vector<std::string> arguments = {"-window", which, "-quality", "10"};
      arguments.insert(arguments.end(), treatment.begin(), treatment.end());
      arguments.push_back(shot.string());
      ChildRun r = run("import", arguments);
      if (r.termination.status == 0) return {};
      errors = r.errors.empty() ? "import failed" : r.errors;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return errors;
  }

  std::string screenText(const std::string& name) const {
    // Greyed and doubled as it is grabbed, and left uncompressed, as
    // compressing a doubled screen cost more than reading it: a PNG between
    // the grab and a second ImageMagick was only written to be read again.
    fs::path big = root / "shots" / (name + "-big.pgm");
    // Called again and again until the words show: a grab that fails once
    // (the screen changing under it) is read as no words, not as a failure.
    // Eight bits first, as the PNG had them: the same bytes as before.
    if (std::string failed = grab("root", big, {"-depth", "8", "-colorspace", "Gray", "-resize", "200%"});
        !failed.empty())
      return "(no screenshot: " + failed + ")";
    return run("tesseract", {big.string(), "stdout"}).output;
  }

  std::string sql(const std::string& query) const {
    // The application may be writing; wait for its lock rather than read nothing.
    return trimmed(run("sqlite3", {"-cmd", ".timeout 10000", (film / "project.sqlite").string(), query}).output);
  }

private:
  // The last item tree read, as written and as parsed.
  mutable std::pair<std::string, JSONValue> lastTree_;
};

}  // namespace korvessan::testing::desktop
