// `make run` where the director runs it: its last step, run-app, under
// xvfb-run with per-user folders of its own, opens the sample film's window
// on the cut room (read off a screenshot by tesseract), ends on SIGTERM, and
// leaves the film's takes where they were.
#include "SampleFilm.hpp"

#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Calls `ready` about twice a second until it holds, `gone` holds or `seconds` pass.
bool waitUntil(double seconds, const std::function<bool()>& ready, const std::function<bool()>& gone) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (ready()) return true;
    if (gone()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return ready();
}

// The application started inside the group: run-app execs it.
std::optional<pid_t> applicationIn(pid_t group, const fs::path& application) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (::getpgid(pid) != group) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) == application) return pid;
  }
  return std::nullopt;
}

std::map<std::string, std::string> environmentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::map<std::string, std::string> out;
  for (std::string entry; std::getline(in, entry, '\0');)
    if (auto eq = entry.find('='); eq != std::string::npos) out[entry.substr(0, eq)] = entry.substr(eq + 1);
  return out;
}

// A program on the application's display; its standard output.
ChildRun onDisplay(const std::map<std::string, std::string>& display, const std::string& program,
                   std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = program;
  how.arguments = std::move(arguments);
  how.environment = display;
  // tesseract's OpenMP threads spin against each other on a busy machine.
  how.environment["OMP_THREAD_LIMIT"] = "1";
  return ChildProcesses::run(how);
}

TEST(SampleFilmWindow, MakeRunOpensTheCutRoomAndEndsOnSIGTERMWithTheTakesKept) {
  // Made once for the run, by the first test that needs it.
  std::unique_ptr<sample::Shared> shared = sample::Shared::hold();
  const fs::path film = shared->film();
  ASSERT_TRUE(fs::exists(film / "project.sqlite"));

  TestFolder own;
  fs::create_directories(own / "runtime");
  fs::permissions(own / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const fs::path build = sample::buildFolder();
  const fs::path application = fs::canonical(build / "src" / "korvessan-app");
  const fs::path log = own / "run-app.log";

  // make run's last step; the rest of the user's places are fresh, the film's data folder the shared one.
  ChildLaunch how;
  how.program = "/bin/sh";
  how.arguments = {"-c",           "exec xvfb-run -a \"$1\" \"$2\" > \"$3\" 2>&1",
                   "sh",           std::string(KORVESSAN_SOURCE_DIR) + "/scripts/run-app",
                   build.string(), log.string()};
  how.environment = {{"HOME", (own / "home").string()},
                     {"XDG_DATA_HOME", (shared->root() / "data").string()},
                     {"XDG_CONFIG_HOME", (own / "config").string()},
                     {"XDG_STATE_HOME", (own / "state").string()},
                     {"XDG_CACHE_HOME", (own / "cache").string()},
                     {"XDG_RUNTIME_DIR", (own / "runtime").string()},
                     {"KORVESSAN_LIBRARY_PATH", (own / "projects.sqlite").string()},
                     {"KORVESSAN_CACHE_DIR", (own / "caches").string()},
                     {"KORVESSAN_LOG_DIR", (own / "logs").string()}};
  how.output = ChildStream::null;
  how.errors = ChildStream::null;
  ChildProcess xvfb = ChildProcesses::launch(how);
  // Whatever happens below, nothing of this run outlives the test.
  struct Ender {
    ChildProcess& child;
    ~Ender() {
      if (child.isRunning()) ChildProcesses::stop(child.pid(), ChildProcesses::firmly);
      child.wait();
    }
  } ender{xvfb};
  auto said = [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto ended = [&] { return !xvfb.isRunning(); };

  std::optional<pid_t> app;
  ASSERT_TRUE(waitUntil(
      120, [&] { return (app = applicationIn(xvfb.pid(), application)).has_value(); }, ended))
      << said();
  // The display xvfb-run chose, as the application got it: read again
  // until it shows, since a process caught in its exec may show none yet.
  std::map<std::string, std::string> display;
  ASSERT_TRUE(waitUntil(
      30,
      [&] {
        display.clear();
        const std::map<std::string, std::string> given = environmentOf(*app);
        for (const char* name : {"DISPLAY", "XAUTHORITY"})
          if (auto found = given.find(name); found != given.end()) display[name] = found->second;
        return display.count("DISPLAY") > 0;
      },
      ended))
      << "the application has no DISPLAY: " << said();

  // The window shows, named as the application names it.
  ASSERT_TRUE(waitUntil(
      180,
      [&] {
        return onDisplay(display, "xdotool", {"search", "--onlyvisible", "--name", "^Korvessan$"}).termination.status ==
               0;
      },
      ended))
      << said();

  // It shows the sample film in the cut room: the film's name in the
  // titlebar and the notes side of its kept cut, read off the screen.
  const fs::path shot = own / "screen.png";
  std::string read;
  auto shows = [&](const std::string& words) { return read.find(words) != std::string::npos; };
  bool drawn = waitUntil(
      240,
      [&] {
        if (onDisplay(display, "import", {"-window", "root", shot.string()}).termination.status != 0) return false;
        // The titlebar and the notes side read on their own: beside a drawn
        // frame of colour bars the reader misses the titlebar's small words.
        read.clear();
        for (const char* part : {"1280x80+0+0", "420x1024+860+0"}) {
          const fs::path piece = own / "piece.png";
          if (onDisplay(display, "convert", {shot.string(), "-crop", part, "+repage", piece.string()})
                  .termination.status != 0)
            return false;
          read += onDisplay(display, "tesseract", {piece.string(), "-", "--psm", "11"}).output + "\n";
        }
        return shows("Launch film") && shows("Notes on Assembly");
      },
      ended);
  EXPECT_TRUE(drawn) << "read off the screen:\n" << read << "\n" << said();

  // SIGTERM ends it as a quit does: the application's status is xvfb-run's.
  ASSERT_EQ(::kill(*app, SIGTERM), 0);
  std::optional<ChildTermination> end = xvfb.waitFor(std::chrono::seconds(120));
  ASSERT_TRUE(end) << "still running two minutes after SIGTERM\n" << said();
  EXPECT_EQ(*end, (ChildTermination{ChildTermination::Reason::exit, 0})) << said();
  EXPECT_FALSE(applicationIn(xvfb.pid(), application));

  // The takes are still in the film's folder, where the film finds them.
  int takes = 0;
  for (const auto& entry : fs::directory_iterator(film / "Footage")) takes += entry.is_regular_file();
  EXPECT_EQ(takes, 17);
  std::istringstream paths(sample::sql(film,
                                       "SELECT json_extract(value, '$.path') FROM state, "
                                       "json_each(CAST(payload AS TEXT), '$.assets')"));
  int found = 0;
  for (std::string path; std::getline(paths, path);) {
    EXPECT_EQ(path.rfind((film / "Footage").string() + "/", 0), 0u) << path;
    found += fs::is_regular_file(path);
  }
  EXPECT_EQ(found, 17);
}

}  // namespace
