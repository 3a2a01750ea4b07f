// The films screen of the running application: the real korvessan-app on a
// virtual display of its own, keys sent by xdotool, the store read after.

#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestDisplay.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

template <typename P>
bool waitUntil(P&& done, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

void stop(const ChildProcess& child) {
  child.signal(SIGTERM);
  if (!child.waitFor(std::chrono::seconds(30))) {
    child.signal(SIGKILL);
    child.wait();
  }
}

class RunningAppTest : public ::testing::Test {
protected:
  AppPlaces places;
  std::optional<TestDisplay> xvfb;
  std::optional<ChildProcess> app;
  std::string display;

  void SetUp() override {
    xvfb.emplace();
    ASSERT_FALSE(xvfb->name().empty());
    display = xvfb->name();
  }
  void TearDown() override {
    if (app) stop(*app);
    xvfb.reset();
  }

  std::map<std::string, std::string> environment() const {
    return {{"DISPLAY", display},
            {"QT_QPA_PLATFORM", "xcb"},
            {"KORVESSAN_LIBRARY_PATH", (places.root / "projects.sqlite").string()},
            {"KORVESSAN_CONFIG_DIR", (places.root / "config").string()},
            {"KORVESSAN_CACHE_DIR", (places.root / "caches").string()},
            {"KORVESSAN_LOG_DIR", (places.root / "logs").string()},
            {"XDG_VIDEOS_DIR", (places.root / "Videos").string()},
            {"XDG_DATA_HOME", (places.root / "data").string()},
            {"XDG_RUNTIME_DIR", places.root.path().string()}};
  }
  ChildRun xdotool(std::vector<std::string> arguments) const {
    ChildLaunch how;
    how.program = "timeout";
    how.arguments = {"60", "xdotool"};
    how.arguments.insert(how.arguments.end(), arguments.begin(), arguments.end());
    how.environment = {{"DISPLAY", display}};
    return ChildProcesses::run(how);
  }
  // Starts the application and gives its main window the keyboard; answers
  // the window's id.
  std::string launch() {
    ChildLaunch how;
    how.program = KORVESSAN_APP_BINARY;
    how.environment = environment();
    how.output = ChildStream::null;
    how.errors = ChildStream::null;
    app = ChildProcesses::launch(how);
    // A window that goes while xdotool looks at it ends the search with
    // BadWindow; the application's own come and go as it starts.
    ChildRun found;
    std::string id;
    waitUntil(
        [&] {
          found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Korvessan$"});
          id = found.output.substr(0, found.output.find('\n'));
          return !id.empty();
        },
        std::chrono::seconds(30));
    EXPECT_FALSE(id.empty()) << "no main window: " << found.errors;
    if (id.empty()) return id;
    ChildRun focused = xdotool({"windowfocus", "--sync", id});
    EXPECT_EQ(focused.termination.status, 0) << focused.errors;
    return id;
  }
};

TEST_F(RunningAppTest, CtrlNOnTheFilmsScreenStartsAFilmWithNothingFocused) {
  const std::string window = launch();
  ASSERT_FALSE(window.empty());
  const fs::path made = places.root / "Videos" / "Korvessan" / "Untitled film.korvessan";
  EXPECT_FALSE(fs::exists(made));

  // Nothing was clicked: the keys reach the window, no item inside it.
  ChildRun typed = xdotool({"key", "--clearmodifiers", "ctrl+n"});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  ASSERT_TRUE(waitUntil([&] { return fs::exists(made / "manifest.json"); }, std::chrono::seconds(60)));
  const fs::path library = places.root / "projects.sqlite";
  EXPECT_TRUE(
      waitUntil([&] { return sqliteShell(library.string(), "SELECT name FROM projects;") == "Untitled film\n"; },
                std::chrono::seconds(60)));
}

}  // namespace
