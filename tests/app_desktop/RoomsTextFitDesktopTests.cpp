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

#include <optional>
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

double rightOf(const JSONValue& n) {
  return n.value("x", 0.0) + n.value("width", 0.0);
}

// Every shown text of `tree` under the item named `box` stays inside it.
void textsStayInside(const JSONValue& tree, const std::string& box) {
  const JSONValue* outer = named(tree, box);
  ASSERT_TRUE(outer) << box;
  const double left = outer->value("x", 0.0), right = rightOf(*outer);
  (void)findItem(*outer, [&](const JSONValue& n) {
    if (n.value("text", "") != "" && n.contains("contentWidth") && n.value("opacity", 1.0) > 0) {
      const double x = n.value("x", 0.0);
      const double painted = std::min(n.value("contentWidth", 0.0), n.value("width", 0.0));
      EXPECT_GE(x, left - 1) << box << ": “" << n.value("text", "") << "” starts before it";
      EXPECT_LE(x + painted, right + 1) << box << ": “" << n.value("text", "") << "” runs past it";
    }
    return false;
  });
}

// Names far longer than their places: the film's title, the cut's, a sound's.
// Each ends in an ellipsis or wraps where it stands, clear of what stands
// beside it: the rooms, the lock chip, the cuts popover's edge, the
// Library's icon and pane, the notes list's empty heading.
TEST(RoomsTextFitDesktop, LongNamesStayInTheirPlacesInEveryWindow) {
  DesktopSession desk;
  const std::string title("The Night Ferry Crosses the Harbour at the Hour Before the First Light Comes Up Over Towns");
  const std::string cutName("The Long Cut of the Night Ferry, With the Harbour Bell and the Far Quay, Again!!");
  const std::string sound(
      "Harbour Bells Rung Twice at the Far Quay Before the First Ferry Leaves, Recorded From the Deck in the Rain "
      "and Wind, Low");
  ASSERT_EQ(title.size(), 90u);
  ASSERT_EQ(cutName.size(), 80u);
  ASSERT_EQ(sound.size(), 120u);
  desk.extraEnvironment["KORVESSAN_SOUNDS_PATH"] = (desk.root / "Sounds").string();
  desk.extraEnvironment["KORVESSAN_IMAGES_PATH"] = (desk.root / "Images").string();
  fs::create_directories(desk.root / "Sounds");
  const ChildRun bell = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=880:duration=1",
                                            (desk.root / "Sounds" / (sound + ".wav")).string()});
  ASSERT_EQ(bell.termination.status, 0) << bell.errors;
  {
    const fs::path take = desk.root / "shots" / "take.mp4";
    const ChildRun made = makeTestPattern(take, 4);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    OneTakeFilm film = filmOfOneTake(desk.film, take, 4, title);
    const DailiesScene scene = film.store->dailies().addScene("Harbour");
    film.store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Log the take", [&](Dailies& d) {
      TakeInfo t;
      t.assetID = film.asset.id;
      t.sceneID = scene.id;
      t.code = "T1";
      d.takes[t.assetID] = t;
    });
    const auto cut = film.store->cuts().createCut(cutName, std::nullopt, std::nullopt);
    film.store->directing().lockPicture(cut.id, true);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  // The titlebar: the crumb gives way before the rooms, the lock chip whole.
  auto bar = desk.waitForItem([](const JSONValue& t) {
    const JSONValue* chip = named(t, "pictureLockChip");
    return chip && named(t, "roomSwitcher") ? &t : nullptr;
  });
  ASSERT_TRUE(bar) << "the titlebar never showed the rooms and the lock chip";
  {
    const JSONValue* switcher = named(*bar, "roomSwitcher");
    const JSONValue* chip = named(*bar, "pictureLockChip");
    const JSONValue* film = named(*named(*bar, "filmMenu"), "crumbText");
    const JSONValue* cut = named(*named(*bar, "cutPicker"), "crumbText");
    ASSERT_TRUE(switcher && chip && film && cut);
    EXPECT_LE(rightOf(*chip), switcher->value("x", 0.0)) << "the lock chip runs under the rooms";
    EXPECT_EQ(film->value("truncated", 0), 1)
        << "the film's long title shows no ellipsis: " << json::dump(*film) << json::dump(*switcher);
    EXPECT_LE(rightOf(*film), chip->value("x", 0.0));
    EXPECT_LE(rightOf(*cut), chip->value("x", 0.0));
    EXPECT_GT(film->value("width", 0.0), 60) << "the title was squeezed to nothing";
  }
  everyTextFits(desk, "long-titlebar");

  // The film menu, from the crumb: the long title ends inside its card.
  auto filmCrumb = desk.waitForItem([](const JSONValue& t) { return named(t, "filmMenu"); });
  ASSERT_TRUE(filmCrumb);
  desk.click(*filmCrumb);
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "kitMenuCard"); }))
      << "the film menu never opened";
  {
    const JSONValue tree = desk.items();
    textsStayInside(tree, "kitMenuCard");
    const fs::path shot = desk.root / "shots" / "long-film-menu.png";
    EXPECT_EQ(desk.grab(desk.window, shot), "");
    keepShot(shot);
  }
  desk.key("Escape");
  ASSERT_TRUE(waitFor([&] { return named(desk.items(), "kitMenuCard") == nullptr; }, 20s));

  // The cuts popover, from the cut picker.
  auto picker = desk.waitForItem([](const JSONValue& t) { return named(t, "cutPicker"); });
  ASSERT_TRUE(picker);
  desk.click(*picker);
  auto popover = desk.waitForItem([](const JSONValue& t) { return named(t, "cutName"); });
  ASSERT_TRUE(popover) << "the cuts popover never listed the cut";
  {
    const JSONValue tree = desk.items();
    textsStayInside(tree, "cutsList");
    const JSONValue* name = named(tree, "cutName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->value("truncated", 0), 1) << "the cut's long name shows no ellipsis";
    const fs::path shot = desk.root / "shots" / "long-cuts-popover.png";
    EXPECT_EQ(desk.grab(desk.window, shot), "");
    keepShot(shot);
  }
  desk.key("Escape");
  ASSERT_TRUE(waitFor([&] { return named(desk.items(), "cutName") == nullptr; }, 20s));

  // The cut room's notes list, empty: its heading says the whole sentence.
  auto cutRoom = desk.waitForItem([](const JSONValue& t) { return named(t, "room-cut"); });
  ASSERT_TRUE(cutRoom);
  desk.click(*cutRoom);
  auto empty = desk.waitForItem([](const JSONValue& t) { return named(t, "noteListEmpty"); }, 30s);
  ASSERT_TRUE(empty) << "the cut room shows no empty notes list";
  {
    const JSONValue* heading = named(*empty, "title");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->value("text", ""), "No notes on " + cutName + " yet.");
    EXPECT_EQ(heading->value("truncated", 0), 0) << "the heading ends in an ellipsis";
    EXPECT_GT(heading->value("lineCount", 0), 1) << "the long heading didn't wrap";
    EXPECT_GE(heading->value("x", 0.0), empty->value("x", 0.0));
    EXPECT_LE(rightOf(*heading), rightOf(*empty));
  }
  everyTextFits(desk, "long-notes-empty");

  // The Library's detail of the long-named sound.
  auto windowTitle = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "menuTitle" && n.value("text", "") == "Window";
    });
  });
  ASSERT_TRUE(windowTitle);
  desk.click(*windowTitle);
  auto libraryItem = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "nativeItem" && n.value("text", "") == "Library";
    });
  });
  ASSERT_TRUE(libraryItem);
  desk.click(*libraryItem);
  std::string library;
  ASSERT_TRUE(waitFor([&] { return !(library = desk.shownWindow("Library")).empty(); })) << "no Library window";
  std::optional<JSONValue> tree;
  // Searched for, so its card stands in view.
  ASSERT_TRUE(waitFor([&] { return (tree = desk.windowItems("Library")) && named(*tree, "librarySearch"); }));
  const auto [sx, sy] = centre(*named(*tree, "librarySearch"));
  ChildRun into =
      desk.run("xdotool", {"mousemove", "--window", library, std::to_string(sx), std::to_string(sy), "click", "1"});
  ASSERT_EQ(into.termination.status, 0) << into.errors;
  desk.run("xdotool", {"windowfocus", library});
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "60", "rung twice"});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  const JSONValue* card = nullptr;
  ASSERT_TRUE(waitFor([&] {
    tree = desk.windowItems("Library");
    card = nullptr;
    if (tree)
      (void)findItem(*tree, [&](const JSONValue& n) {
        const JSONValue* cardName = named(n, "libraryCardName");
        if (n.value("objectName", "") == "libraryCard" && cardName && cardName->value("text", "") == sound) card = &n;
        return card != nullptr;
      });
    return card != nullptr;
  })) << "the Library shows no card for the sound";
  // On its name: the card's middle is its play button.
  const auto [cx, cy] = centre(*named(*card, "libraryCardName"));
  ChildRun chose =
      desk.run("xdotool", {"mousemove", "--window", library, std::to_string(cx), std::to_string(cy), "click", "1"});
  ASSERT_EQ(chose.termination.status, 0) << chose.errors;
  ASSERT_TRUE(waitFor([&] {
    tree = desk.windowItems("Library");
    const JSONValue* name = tree ? named(*tree, "libraryItemName") : nullptr;
    return name && name->value("text", "") == sound;
  })) << "the sound's detail never showed its name: "
      << (tree && named(*tree, "libraryItemName") ? json::dump(*named(*tree, "libraryItemName")) : "none");
  std::this_thread::sleep_for(600ms);
  tree = desk.windowItems("Library");
  ASSERT_TRUE(tree);
  for (const auto& fault : textsThatRunOver(*tree)) ADD_FAILURE() << "library: " << fault;
  {
    const JSONValue* name = named(*tree, "libraryItemName");
    const JSONValue* mention = named(*tree, "libraryItemMention");
    ASSERT_TRUE(name && mention);
    EXPECT_EQ(mention->value("text", ""), "@" + sound);
    EXPECT_GT(mention->value("lineCount", 0), 1) << "the long mention didn't wrap";
    // The long name ends in an ellipsis inside its line, never cut mid-letter.
    const JSONValue* shown = named(*tree, "libraryItemNameShown");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->value("truncated", 0), 1) << json::dump(*shown);
    EXPECT_LE(shown->value("x", 0.0) + std::min(shown->value("contentWidth", 0.0), shown->value("width", 0.0)),
              name->value("x", 0.0) + name->value("width", 0.0) + 1)
        << json::dump(*shown);
  }
  const fs::path shot = desk.root / "shots" / "long-library-detail.png";
  EXPECT_EQ(desk.grab(library, shot), "");
  keepShot(shot);
}

}  // namespace rooms_text_fit
