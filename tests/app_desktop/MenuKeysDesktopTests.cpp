// The menu bar's keys from each of the application's windows, in the running
// korvessan-app on an X server of the test's own: Settings (Ctrl+,), Close
// (Ctrl+W), Films (Ctrl+Shift+0), Minimize (Ctrl+M) and Quit (Ctrl+Q) each
// do the same from the main window, the settings window and the Library
// window. Close closes the window holding the keyboard (the main window's
// film); Films closes the film wherever it is pressed. With no window
// manager here, a minimize is the request the window sends one, which xev
// hears on the root window.
#include "core/store/ProjectStore.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
using namespace std::chrono_literals;

namespace {

enum class Then { settingsShows, windowCloses, filmCloses, windowMinimizes, appEnds };

struct Press {
  const char* key;
  Then then;
  // Pressed with the film open: Films does nothing without one, and Close
  // in another window closes that window, not the film.
  bool withFilm = false;
};

// Quit last: it ends the case's application.
const std::vector<Press> kMenuKeys = {{"ctrl+comma", Then::settingsShows},
                                      {"ctrl+w", Then::windowCloses, true},
                                      {"ctrl+shift+0", Then::filmCloses, true},
                                      {"ctrl+m", Then::windowMinimizes},
                                      {"ctrl+q", Then::appEnds}};

// The window the keys are pressed in, by its title: "Korvessan" (the main
// one), "General" (the settings window on its first tab) or "Library".
class MenuKeysDesktop : public ::testing::TestWithParam<std::string> {};

// The requests to be minimized sent to the root window so far, read from xev.
struct MinimizeRequests {
  ChildProcess xev;
  std::string said;

  bool heardFor(const std::string& window) {
    char id[32];
    std::snprintf(id, sizeof id, "window 0x%lx,", std::stoul(window));
    for (;;) {
      pollfd p{xev.output(), POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(xev.output(), buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, std::size_t(n));
    }
    for (std::size_t at = said.find("ClientMessage event"); at != std::string::npos;
         at = said.find("ClientMessage event", at + 1)) {
      const std::string event = said.substr(at, said.find("\n\n", at) - at);
      if (event.find(id) != std::string::npos && event.find("(WM_CHANGE_STATE)") != std::string::npos) return true;
    }
    return false;
  }
};

bool menuKeysFilmShows(const DesktopSession& desk) {
  const JSONValue tree = desk.items();
  return named(tree, "filmWindow") != nullptr;
}

std::string menuKeysLibrary(const DesktopSession& desk) {
  for (const char* entry : {"Window", "Library"}) {
    const char* name = entry == std::string("Window") ? "menuTitle" : "nativeItem";
    auto item = desk.waitForItem([&](const JSONValue& t) {
      return findItem(t, [&](const JSONValue& n) {
        return json::asString(json::member(n, "objectName")) == name &&
               json::asString(json::member(n, "text")) == entry;
      });
    });
    EXPECT_TRUE(item) << "no " << entry << " in the menus";
    if (!item) return {};
    desk.click(*item);
  }
  std::string library;
  EXPECT_TRUE(waitFor([&] { return !(library = desk.shownWindow("Library")).empty(); }, 60s))
      << "Window › Library showed no window";
  return library;
}

// The main window over the others, which stand where it does: a click
// meant for it would land on them.
void menuKeysRaiseMain(const DesktopSession& desk) {
  desk.focus();
  desk.run("xdotool", {"windowraise", desk.window});
}

// The window the case presses its keys in, shown, and the film open when asked.
std::string menuKeysWindowReady(const DesktopSession& desk, const std::string& window, bool withFilm) {
  if (withFilm && !menuKeysFilmShows(desk)) {
    menuKeysRaiseMain(desk);
    auto card = desk.waitForItem([](const JSONValue& t) { return named(t, "card-Night Ferry"); }, 60s);
    EXPECT_TRUE(card) << "the films screen shows no card for the film";
    if (card) desk.click(*card);
    EXPECT_TRUE(waitFor([&] { return menuKeysFilmShows(desk); }, 60s)) << "the film never opened again";
  }
  if (window == "Korvessan") return desk.window;
  if (std::string shown = desk.shownWindow(window); !shown.empty()) return shown;
  if (window == "Library") {
    menuKeysRaiseMain(desk);
    return menuKeysLibrary(desk);
  }
  return desk.keyUntilWindow("ctrl+comma", window, {}, 20s);
}

TEST_P(MenuKeysDesktop, EachMenuKeyDoesTheSameFromEveryWindow) {
  const std::string& shownIn = GetParam();
  DesktopSession desk({"Settings"});
  { auto store = ProjectStore::create(desk.film, "Night Ferry"); }
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  ChildLaunch watch;
  watch.program = "xev";
  watch.arguments = {"-root", "-event", "structure"};
  watch.environment = desk.environment();
  watch.errors = ChildStream::null;
  MinimizeRequests minimized{ChildProcesses::launch(watch), {}};

  for (const Press& press : kMenuKeys) {
    SCOPED_TRACE(std::string(press.key) + " in " + shownIn);
    const std::string window = menuKeysWindowReady(desk, shownIn, press.withFilm);
    ASSERT_FALSE(window.empty()) << "the window never showed";
    const bool main = window == desk.window;
    // Pressed again while nothing came of it: a press can land before the
    // window takes the keyboard. Each key does nothing more the second time.
    const auto done = [&]() -> bool {
      switch (press.then) {
        case Then::settingsShows:
          return !desk.shownWindow("General").empty();
        case Then::windowCloses:
          // The main window's Close closes its film.
          return main ? !menuKeysFilmShows(desk) : desk.shownWindow(shownIn).empty();
        case Then::filmCloses:
          return !menuKeysFilmShows(desk);
        case Then::windowMinimizes:
          return minimized.heardFor(window);
        case Then::appEnds:
          return desk.app->waitFor(std::chrono::milliseconds(0)).has_value();
      }
      return false;
    };
    bool happened = false;
    for (int attempt = 0; attempt < 4 && !happened; ++attempt) {
      desk.keyTo(window, press.key);
      happened = waitFor(done, DesktopSession::look(attempt, 15s));
    }
    EXPECT_TRUE(happened) << press.key << " did nothing in " << shownIn;
    if (press.then == Then::appEnds) {
      const auto ended = desk.app->waitFor(std::chrono::milliseconds(0));
      ASSERT_TRUE(ended);
      EXPECT_EQ(ended->reason, ChildTermination::Reason::exit);
      EXPECT_EQ(ended->status, 0);
      break;
    }
    ASSERT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
    if (press.then == Then::windowCloses && !main)
      EXPECT_TRUE(menuKeysFilmShows(desk)) << "Close in " << shownIn << " closed the film, not that window";
    if (press.then == Then::filmCloses && !main)
      EXPECT_FALSE(desk.shownWindow(shownIn).empty()) << "Films closed " << shownIn;
  }
  ChildProcesses::stop(minimized.xev.pid(), ChildProcesses::firmly);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuKeysDesktop, ::testing::Values("Korvessan", "General", "Library"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "Korvessan" ? std::string("Main") : info.param;
                         });

}  // namespace
