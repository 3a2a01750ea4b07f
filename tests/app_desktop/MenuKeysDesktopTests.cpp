// The menu bar's keys from each of the application's windows, in the running
// korvessan-app on an X server of the test's own: Settings (Ctrl+,), Close
// (Ctrl+W), a room (Ctrl+3), Films (Ctrl+Shift+0), Minimize (Ctrl+M) and
// Quit (Ctrl+Q) each do the same from the main window, the settings window
// and the Library window. Close closes the window holding the keyboard (the
// main window's film); Films closes the film wherever it is pressed; Ctrl+3
// shows the film's dailies, but in the settings window its own Engines tab. With no window manager here, a minimize is
// the request the window sends one, which xev hears on the root window.
#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"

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

enum class Then { settingsShows, windowCloses, dailiesShow, filmCloses, windowMinimizes, appEnds };

struct Press {
  const char* key;
  Then then;
  // Pressed with the film open: Films and the rooms do nothing without one,
  // and Close in another window closes that window, not the film.
  bool withFilm = false;
};

// Quit last: it ends the case's application.
const std::vector<Press> kMenuKeys = {{"ctrl+comma", Then::settingsShows}, {"ctrl+w", Then::windowCloses, true},
                                      {"ctrl+3", Then::dailiesShow, true}, {"ctrl+shift+0", Then::filmCloses, true},
                                      {"ctrl+m", Then::windowMinimizes},   {"ctrl+q", Then::appEnds}};

enum class Pressed { main, settings, library };

const char* menuKeysWindowName(Pressed in) {
  return in == Pressed::main ? "Main" : in == Pressed::settings ? "Settings" : "Library";
}

void PrintTo(Pressed in, std::ostream* out) {
  *out << menuKeysWindowName(in);
}

class MenuKeysDesktop : public ::testing::TestWithParam<Pressed> {};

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

bool menuKeysDailiesShow(const DesktopSession& desk) {
  const JSONValue tree = desk.items();
  const JSONValue* entry = named(tree, "room-dailies");
  return entry && json::asBool(json::member(*entry, "selected")).value_or(false);
}

// Whether the X window `id` is mapped: the settings window's title follows
// its tab, so it is known by its id once found.
bool menuKeysViewable(const DesktopSession& desk, const std::string& id) {
  return desk.run("xwininfo", {"-id", id}).output.find("IsViewable") != std::string::npos;
}

// The main window over the others, which stand where it does: a click
// meant for it would land on them.
void menuKeysRaiseMain(const DesktopSession& desk) {
  desk.focus();
  desk.run("xdotool", {"windowraise", desk.window});
}

std::string menuKeysLibrary(const DesktopSession& desk) {
  menuKeysRaiseMain(desk);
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

// The window the case presses its keys in, shown, and the film open when
// asked; `known` is the window's id once found.
std::string menuKeysWindowReady(const DesktopSession& desk, Pressed in, bool withFilm, std::string& known) {
  if (withFilm && !menuKeysFilmShows(desk)) {
    menuKeysRaiseMain(desk);
    auto card = desk.waitForItem([](const JSONValue& t) { return named(t, "card-Night Ferry"); }, 60s);
    EXPECT_TRUE(card) << "the films screen shows no card for the film";
    if (card) desk.click(*card);
    EXPECT_TRUE(waitFor([&] { return menuKeysFilmShows(desk); }, 60s)) << "the film never opened again";
  }
  if (in == Pressed::main) return desk.window;
  if (!known.empty() && menuKeysViewable(desk, known)) return known;
  if (in == Pressed::library) return known = menuKeysLibrary(desk);
  // Opened again, it is a new X window, on the tab it was left on.
  return known = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
}

TEST_P(MenuKeysDesktop, EachMenuKeyDoesTheSameFromEveryWindow) {
  const Pressed in = GetParam();
  DesktopSession desk({"Settings"});
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 2);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 2);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  ChildLaunch watch;
  watch.program = "xev";
  watch.arguments = {"-root", "-event", "structure"};
  watch.environment = desk.environment();
  watch.errors = ChildStream::null;
  MinimizeRequests minimized{ChildProcesses::launch(watch), {}};

  std::string known;
  for (const Press& press : kMenuKeys) {
    SCOPED_TRACE(press.key);
    const std::string window = menuKeysWindowReady(desk, in, press.withFilm, known);
    ASSERT_FALSE(window.empty()) << "the window never showed";
    if (press.then == Then::dailiesShow) {
      ASSERT_FALSE(menuKeysDailiesShow(desk)) << "the film shows its dailies";
    }
    // Pressed again while nothing came of it: a press can land before the
    // window takes the keyboard.
    const auto done = [&]() -> bool {
      switch (press.then) {
        case Then::settingsShows:
          return in == Pressed::settings ? menuKeysViewable(desk, window) : !desk.shownWindow("General").empty();
        case Then::windowCloses:
          // The main window's Close closes its film.
          return in == Pressed::main ? !menuKeysFilmShows(desk) : !menuKeysViewable(desk, window);
        case Then::dailiesShow:
          return in == Pressed::settings ? trimmed(desk.run("xdotool", {"getwindowname", window}).output) == "Engines"
                                         : menuKeysDailiesShow(desk);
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
    // Once the window has taken the press it is only slow to answer, and a
    // second press would act again on what the first left (Ctrl+W on the
    // window whose film it closed). A quitting application may answer no
    // item tree: there, as a second Ctrl+Q does no more, only its window's
    // going says.
    int taken = press.then == Then::appEnds ? 0 : desk.keysTaken(window);
    for (int attempt = 0; attempt < 4 && !happened; ++attempt) {
      if (attempt == 0) {
        desk.keyTo(window, press.key);
      } else if (menuKeysViewable(desk, window)) {
        // A window gone with the first press has nothing to press again:
        // what the key does (the application ending) is on its way, only slow.
        const int now = press.then == Then::appEnds ? taken : desk.keysTaken(window);
        if (now == taken) desk.keyTo(window, press.key);
        taken = now;
      }
      happened = waitFor(done, DesktopSession::look(attempt, 15s));
    }
    EXPECT_TRUE(happened) << press.key << " did nothing";
    if (press.then == Then::appEnds) {
      const auto ended = desk.app->waitFor(std::chrono::milliseconds(0));
      ASSERT_TRUE(ended);
      EXPECT_EQ(ended->reason, ChildTermination::Reason::exit);
      EXPECT_EQ(ended->status, 0);
      break;
    }
    ASSERT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
    if (in == Pressed::main) continue;
    if (press.then == Then::windowCloses) {
      EXPECT_TRUE(menuKeysFilmShows(desk)) << "Close closed the film";
    }
    if (press.then == Then::filmCloses) {
      EXPECT_TRUE(menuKeysViewable(desk, window)) << "Films closed the window";
    }
    if (press.then == Then::dailiesShow && in == Pressed::settings) {
      EXPECT_FALSE(menuKeysDailiesShow(desk)) << "the settings window's Ctrl+3 showed the dailies too";
    }
  }
  ChildProcesses::stop(minimized.xev.pid(), ChildProcesses::firmly);
}

// During a screening the window holds the watch titlebar's room switcher
// beside the film titlebar's, hidden: the rooms' keys are the View menu's
// alone, so Ctrl+3 leaves the screening for the dailies as its help says.
TEST(MenuKeysDesktopScreening, CtrlThreeDuringAScreeningShowsTheDailies) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  // Long enough that the screening can't come to its end by itself first.
  ChildRun made = makeTestPattern(take, 600);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 600);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "room-cut"); }, 60s));
  auto watching = desk.keyUntil("ctrl+shift+Return", [](const JSONValue& t) { return named(t, "watchTitlebar"); });
  ASSERT_TRUE(watching) << "Watch Through never showed the screening";
  const JSONValue* help = named(*watching, "room-dailies");
  ASSERT_TRUE(help) << json::dump(*watching);
  EXPECT_EQ(json::asString(json::member(*help, "help")), "Dailies (Ctrl+3)");
  EXPECT_TRUE(desk.keyUntil("ctrl+3", [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* room = named(t, "room-dailies");
    return room && json::asBool(json::member(*room, "selected")).value_or(false) ? room : nullptr;
  })) << "Ctrl+3 during the screening did nothing";
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuKeysDesktop,
                         ::testing::Values(Pressed::main, Pressed::settings, Pressed::library),
                         [](const ::testing::TestParamInfo<Pressed>& window) {
                           return menuKeysWindowName(window.param);
                         });

}  // namespace
