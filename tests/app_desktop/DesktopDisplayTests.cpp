// The X server the desktop cases drive: a key a case presses is pressed
// once, however late its release comes on a loaded machine. The server's
// own repeats of a held key would otherwise reach the window as presses of
// their own whenever the window reads them too late to pair them up.
#include "DesktopSession.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestDisplay.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace korvessan::testing {
namespace {

using namespace std::chrono_literals;

// Reads what `fd` says onto `said` until `done` holds; a hang guard bounds it.
bool readUntil(int fd, std::string& said, const std::function<bool()>& done) {
  const auto guard = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > guard) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return done();
    said.append(buffer, std::size_t(n));
  }
  return true;
}

// How many times xev was told of `event` ("KeyPress", "KeyRelease") for the key `keysym` names.
int told(const std::string& said, const std::string& event, const std::string& keysym) {
  int n = 0;
  for (std::size_t at = said.find(event + " event"); at != std::string::npos;
       at = said.find(event + " event", at + 1)) {
    const std::size_t end = said.find("\n\n", at);
    if (said.substr(at, end == std::string::npos ? std::string::npos : end - at).find(", " + keysym + ")") !=
        std::string::npos)
      ++n;
  }
  return n;
}

TEST(DesktopDisplay, AKeyHeldPastTheRepeatDelayIsPressedOnce) {
  TestDisplay display;
  ASSERT_FALSE(display.name().empty());
  const std::map<std::string, std::string> environment = {{"DISPLAY", display.name()}};
  ChildLaunch watch;
  watch.program = "xev";
  // No window manager: the keyboard goes to the root window.
  watch.arguments = {"-root", "-event", "keyboard"};
  watch.environment = environment;
  watch.errors = ChildStream::null;
  ChildProcess xev = ChildProcesses::launch(watch);
  const auto xdotool = [&](std::vector<std::string> arguments) {
    ChildLaunch how;
    how.program = "xdotool";
    how.arguments = std::move(arguments);
    how.environment = environment;
    return ChildProcesses::run(how).termination.status;
  };
  std::string said;
  // xev listens once a key pressed reaches it.
  ASSERT_TRUE(readUntil(xev.output(), said, [&] {
    EXPECT_EQ(xdotool({"key", "shift"}), 0);
    return told(said, "KeyRelease", "Shift_L") > 0;
  })) << "xev never heard a key";

  // Held a second, past the server's repeat delay.
  ASSERT_EQ(xdotool({"keydown", "x", "sleep", "1", "keyup", "x"}), 0);
  ASSERT_TRUE(readUntil(xev.output(), said, [&] { return told(said, "KeyRelease", "x") > 0; }))
      << "xev never heard x let go";
  ChildProcesses::stop(xev.pid(), ChildProcesses::firmly);
  EXPECT_EQ(told(said, "KeyPress", "x"), 1) << said;
  EXPECT_EQ(told(said, "KeyRelease", "x"), 1);
}

// A launch that finds no X server (as one does now and then on a loaded
// machine, just after its server said it was ready) is started again, and
// what it said is not held against a case that wants a quiet terminal.
TEST(DesktopDisplay, ALaunchThatFindsNoServerIsStartedAgainWithItsWordsKeptOffTheTerminal) {
  DesktopSession desk;
  desk.quietTerminal = true;
  const fs::path tried = desk.root / "tried";
  desk.appBinary = desk.root / "first-launch-finds-no-server";
  {
    std::ofstream script(desk.appBinary);
    script << "#!/bin/sh\n"
           << "if [ ! -e '" << tried.string() << "' ]; then : > '" << tried.string() << "'; export DISPLAY=:none; fi\n"
           << "exec '" << KORVESSAN_APP_BINARY << "' \"$@\"\n";
  }
  fs::permissions(desk.appBinary, fs::perms::owner_all);
  desk.start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(fs::exists(tried)) << "the first launch never ran";
  // The launch that found its server is the one the case drives.
  EXPECT_FALSE(desk.window.empty());
}

// The item tree counts the presses each window took, which a case reads to
// press a key again only when the first never reached its window: a press
// in the settings window is its own, not the main window's.
TEST(DesktopDisplay, TheItemTreeCountsThePressesEachWindowTook) {
  DesktopSession desk;
  desk.start();
  ASSERT_FALSE(HasFatalFailure());
  const int main = desk.keysTaken();
  desk.key("shift");
  EXPECT_TRUE(waitFor([&] { return desk.keysTaken() == main + 1; })) << "counted " << desk.keysTaken() - main;

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, showed no settings window";
  ASSERT_NE(settings, desk.window);
  const int mainBefore = desk.keysTaken();
  EXPECT_GE(mainBefore, main + 3) << "Ctrl+, wasn't counted in the main window";
  const int settingsBefore = desk.keysTaken(settings);
  desk.keyTo(settings, "shift");
  EXPECT_TRUE(waitFor([&] { return desk.keysTaken(settings) == settingsBefore + 1; }))
      << "counted " << desk.keysTaken(settings) - settingsBefore << " in the settings window";
  EXPECT_EQ(desk.keysTaken(), mainBefore) << "the settings window's press was counted in the main window";
}

}  // namespace
}  // namespace korvessan::testing
