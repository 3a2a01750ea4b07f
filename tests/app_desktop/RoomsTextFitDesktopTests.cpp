// Every room of a real film in the running korvessan-app, on an X server of
// the test's own: each room the switcher lets the director enter is entered
// by its button, and every text the window then shows fits its place, read
// from the item tree the application writes.
#include "app/TextFit.hpp"
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "support/TestFolder.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Named apart: the test files are compiled in units, whose helpers share a scope.
namespace rooms_text_fit {

// The switcher's rooms as the tree has them: each button's name.
std::vector<std::string> roomButtons(const JSONValue& tree) {
  std::vector<std::string> names;
  (void)findItem(tree, [&](const JSONValue& n) {
    const std::string name = n.value("objectName", "");
    if (name.rfind("room-", 0) == 0 && n.contains("selected")) names.push_back(name);
    return false;
  });
  return names;
}

// A film of one take cut whole, with a brief and a scene of long names; when
// `logged`, its take logged into that scene and the cut kept and locked as
// picture, else the take still waiting to be logged.
void makeFilm(DesktopSession& desk, bool logged) {
  const fs::path take = desk.root / "shots" / "take.mp4";
  const ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  OneTakeFilm film = filmOfOneTake(desk.film, take, 4);
  Brief brief;
  brief.logline = "A night ferry crosses the harbour and nobody on board says what they are leaving behind.";
  brief.feeling = "Quiet, then warm. Tired, then proud, and never triumphant about any of it.";
  film.store->brief().saveBrief(brief, desk.root / "data" / "Styles");
  const DailiesScene scene =
      film.store->dailies().addScene("The harbour at the hour before the first ferry, seen from the far quay");
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  if (!logged) return;
  film.store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Log the take", [&](Dailies& d) {
    TakeInfo t;
    t.assetID = film.asset.id;
    t.sceneID = scene.id;
    t.code = "T1";
    d.takes[t.assetID] = t;
  });
  // A kept cut, locked as picture: every room of the bar opens.
  const auto cut = film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  film.store->directing().lockPicture(cut.id, true);
}

// Every text of the window once it settles: two trees running alike, or,
// where something keeps moving (a spinner, a progress), the last one read.
void everyTextFits(const DesktopSession& desk, const std::string& what) {
  JSONValue tree;
  waitFor(
      [&] {
        JSONValue before = desk.items();
        std::this_thread::sleep_for(400ms);
        tree = desk.items();
        return json::dump(tree) == json::dump(before);
      },
      10s);
  for (const auto& fault : textsThatRunOver(tree)) ADD_FAILURE() << what << ": " << fault;
  const fs::path shot = desk.root / "shots" / (what + ".png");
  EXPECT_EQ(desk.grab(desk.window, shot), "");
  keepShot(shot);
}

// While the takes are logged the film shows its logging page, whose side
// lists the scenes found so far.
TEST(RoomsTextFitDesktop, EveryTextOfTheLoggingPageFitsItsPlace) {
  DesktopSession desk;
  makeFilm(desk, false);
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) { return n.value("objectName", "").rfind("loggingScene_", 0) == 0; });
  })) << "the logging page never listed its scene";
  everyTextFits(desk, "logging");
}

TEST(RoomsTextFitDesktop, EveryTextOfEveryRoomOfARealFilmFitsItsPlace) {
  DesktopSession desk;
  makeFilm(desk, true);
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "room-dailies"); }))
      << "the film's rooms never showed";
  const std::vector<std::string> rooms = roomButtons(desk.items());
  ASSERT_GE(rooms.size(), 3u) << ::testing::PrintToString(rooms);
  int entered = 0;
  for (const std::string& room : rooms) {
    SCOPED_TRACE(room);
    auto button = desk.waitForItem([&](const JSONValue& t) { return named(t, room); });
    ASSERT_TRUE(button);
    desk.click(*button);
    // The room is in once its button is the lit one.
    const bool lit = desk.shows(
        [&](const JSONValue& t) -> const JSONValue* {
          const JSONValue* b = named(t, room);
          return b && b->value("selected", false) ? b : nullptr;
        },
        20s);
    if (!lit) {
      // A room the film doesn't open yet stays unlit; it is told, not failed.
      std::cout << room << " was not entered\n";
      continue;
    }
    ++entered;
    everyTextFits(desk, room);
    if (room == "room-dailies") {
      // The scene's long title stops short of the controls beside it.
      const JSONValue tree = desk.items();
      const JSONValue* title = named(tree, "shownTitle");
      const JSONValue* filter = named(tree, "takeFilter");
      ASSERT_TRUE(title && filter);
      EXPECT_LE(title->value("x", 0.0) + title->value("contentWidth", 0.0), filter->value("x", 0.0))
          << "the scene's title runs under the take filter";
      EXPECT_EQ(title->value("truncated", 0), 1) << "the long title shows no ellipsis";
    }
  }
  EXPECT_GE(entered, 3) << "too few rooms were entered to tell";
}

}  // namespace rooms_text_fit
