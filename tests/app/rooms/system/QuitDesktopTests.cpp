// Ctrl+Q in the real korvessan-app on an X server of the test's own, with an
// agent program the application really started: the question, then "Quit"
// pauses the run and the application ends well.

#include "app/AppTestSupport.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/SessionBus.hpp"
#include "support/TestDisplay.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
using namespace std::chrono_literals;

namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <class Done>
bool eventually(Done done, std::chrono::seconds limit = 120s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class QuitDesktopTest : public ::testing::Test {
protected:
  void SetUp() override {
    film = root / "Harbour.korvessan";
    ProjectStore::create(film, "Harbour");
    ProjectStore store(film);
    // Two kept cuts, and a third turnover the editor is on.
    std::optional<Turnover> open;
    for (int i = 0; i < 3; ++i) {
      auto n = store.notes().addComment("Note " + std::to_string(i), "Director", std::nullopt, 0, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, NoteFields{});
      auto t = store.turnovers().turnOver({n.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
      if (i < 2)
        store.turnovers().completeTurnover(t.id, std::nullopt, std::nullopt, {AnswerInput(n.id, "Done.")});
      else
        open = t;
    }
    EditorRun run;
    run.id = "run-quit";
    run.job = EditorJob::turnover;
    run.state = EditorRunState::queued;
    run.program = "claudeCode";
    run.turnoverID = open->id;
    run.createdAt = run.updatedAt = double(std::time(nullptr));
    store.runs().saveRun(run);

    // The agent answers its version and then works without end.
    std::filesystem::create_directories(home / ".local/bin");
    auto agent = home / ".local/bin/claude";
    std::ofstream(agent) << "#!/bin/sh\ncase \"$1\" in --version) echo '2.4.1 (Claude Code)'; exit 0;; esac\n"
                         << "echo $$ > '" << (root / "agent-pid").string() << "'\nexec sleep 100000\n";
    std::filesystem::permissions(agent, std::filesystem::perms::owner_all);
  }

  std::map<std::string, std::string> environment() const {
    return {{"HOME", home.path().string()},
            {"KORVESSAN_TESTING", "1"},
            {"KORVESSAN_LIBRARY_PATH", (root / "projects.sqlite").string()},
            {"KORVESSAN_CONFIG_DIR", (root / "config").string()},
            {"KORVESSAN_LOG_DIR", (root / "logs").string()},
            {"KORVESSAN_CACHE_DIR", (root / "caches").string()},
            {"XDG_RUNTIME_DIR", root.path().string()},
            {"GSETTINGS_BACKEND", "memory"},
            {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
            {"DISPLAY", display.name()}};
  }

  ChildRun run(const std::string& program, std::vector<std::string> arguments) const {
    ChildLaunch how;
    how.program = program;
    how.arguments = std::move(arguments);
    how.environment = environment();
    return ChildProcesses::run(how);
  }

  std::string sql(const std::string& query) const {
    return trimmed(run("sqlite3", {(film / "project.sqlite").string(), query}).output);
  }

  // Whether the window's item tree holds `text` now.
  bool windowShows(const std::string& text) const {
    std::error_code ec;
    std::filesystem::remove(tree, ec);
    app->signal(SIGUSR1);
    if (!eventually([&] { return std::filesystem::exists(tree) && !readFile(tree).empty(); }, 30s)) return false;
    // The file is written whole before it is renamed into place, or read again.
    return readFile(tree).find(text) != std::string::npos;
  }

  void key(const std::string& name) const {
    run("xdotool", {"windowfocus", window});
    EXPECT_EQ(run("xdotool", {"key", name}).termination.status, 0);
  }

  TestFolder root;
  TestFolder home;
  SessionBus bus;
  TestDisplay display;
  std::filesystem::path film;
  std::filesystem::path tree = root / "tree.json";
  std::optional<ChildProcess> app;
  std::string window;
};

TEST_F(QuitDesktopTest, QuittingWhileTheEditorCutsAsksAndPausesTheRun) {
  ASSERT_FALSE(display.name().empty());
  ChildLaunch how;
  how.program = KORVESSAN_APP_BINARY;
  how.arguments = {"--project", film.string()};
  how.environment = environment();
  how.environment["QT_QPA_PLATFORM"] = "xcb";
  how.environment["KORVESSAN_SNAPSHOT_TREE"] = tree.string();
  how.output = how.errors = ChildStream::null;
  app = ChildProcesses::launch(how);

  // The runner looks at its queue as the film changes; a touch of the run
  // from outside, now and then, makes it look once the programs are known.
  ProjectStore outside(film);
  auto touched = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually(
      [&] {
        if (!readFile(root / "agent-pid").empty()) return true;
        if (std::chrono::steady_clock::now() - touched > 2s) {
          outside.runs().updateRun("run-quit", [](EditorRun&) {});
          touched = std::chrono::steady_clock::now();
        }
        return false;
      },
      240s))
      << "the agent never started";
  const pid_t agent = pid_t(std::stol(readFile(root / "agent-pid")));
  ASSERT_TRUE(eventually([&] {
    // Qt names its untitled hidden windows after the application too.
    window = trimmed(run("xdotool", {"search", "--onlyvisible", "--name", "^Korvessan$"}).output);
    if (auto n = window.find('\n'); n != std::string::npos) window = window.substr(0, n);
    return !window.empty();
  })) << "the window never showed";

  // Keys sent before the window takes them are lost, and the film reads the
  // run's start at its next poll: until the question names the cut, it is
  // cancelled with Escape and asked again.
  ASSERT_TRUE(eventually([&] {
    key("ctrl+q");
    std::string shown;
    eventually(
        [&] {
          shown = windowShows("Quit and pause it?") ? readFile(tree) : "";
          return !shown.empty();
        },
        10s);
    if (shown.find("The editor is cutting Cut 3. Quit and pause it?") != std::string::npos) return true;
    if (!shown.empty()) key("Escape");
    return false;
  }));
  EXPECT_TRUE(windowShows("It keeps its place. When you open Korvessan again, you can resume it."));
  key("Return");
  EXPECT_EQ(app->wait(), (ChildTermination{ChildTermination::Reason::exit, 0}));
  EXPECT_TRUE(eventually([&] { return ::kill(agent, 0) != 0; })) << "the agent outlived the quit";

  const std::string run = sql("SELECT payload FROM editor_runs WHERE id = 'run-quit'");
  EXPECT_NE(run.find("\"state\":\"paused\""), std::string::npos) << run;
  EXPECT_NE(run.find("\"pausedByQuit\":true"), std::string::npos) << run;
}

}  // namespace
