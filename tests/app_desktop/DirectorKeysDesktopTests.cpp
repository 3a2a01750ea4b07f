// The keyboard as a director on a Linux desktop uses it, in the running
// korvessan-app on an X server of the test's own: Tab and Shift+Tab move
// between a form's fields (the "@" list keeping Tab while it is open), the
// menu bar's menus answer the arrow keys, and the keys the menus show are
// ones the desktop leaves to applications, each doing what its item does.
#include "core/json/Json.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string keysShot(const DesktopSession& desk, const std::string& name) {
  const fs::path file = desk.root / "shots" / (name + ".png");
  EXPECT_EQ(desk.grab("root", file), "");
  keepShot(file);
  return file.string();
}

std::string keysTextOf(const JSONValue& tree, const std::string& name) {
  const JSONValue* item = named(tree, name);
  return item ? json::asString(json::member(*item, "text")).value_or("") : "";
}

// The rows of the open menus, each as its title, and the lit one.
struct KeysMenus {
  std::vector<std::string> titles;
  std::string lit;
};

void keysMenuRows(const JSONValue& node, KeysMenus& out) {
  if (!node.is_object() || !node.value("visible", false)) return;
  const std::string name = node.value("objectName", "");
  if (name == "nativeItem" || name == "nativeSubmenu") {
    std::string title;
    (void)findItem(node, [&](const JSONValue& n) {
      if (n.value("objectName", "") == "nativeItemTitle") title = n.value("text", "");
      return false;
    });
    out.titles.push_back(title);
    if (node.value("lit", false)) out.lit = title;
  }
  if (auto c = node.find("children"); c != node.end())
    for (const JSONValue& child : *c) keysMenuRows(child, out);
}

KeysMenus openMenus(const DesktopSession& desk) {
  KeysMenus out;
  keysMenuRows(desk.items(), out);
  return out;
}

std::string menuListing(const KeysMenus& m) {
  std::string out;
  for (const auto& t : m.titles) out += t + " | ";
  return out;
}

bool menuHolds(const std::vector<std::string>& titles, const std::string& title) {
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// The key text an open menu shows beside the item titled so.
std::string keysBeside(const JSONValue& tree, const std::string& title) {
  std::string key;
  (void)findItem(tree, [&](const JSONValue& n) {
    const std::string name = n.value("objectName", "");
    if (name != "nativeItem") return false;
    std::string t, k;
    (void)findItem(n, [&](const JSONValue& c) {
      if (c.value("objectName", "") == "nativeItemTitle") t = c.value("text", "");
      if (c.value("objectName", "") == "nativeItemKey") k = c.value("text", "");
      return false;
    });
    if (t != title) return false;
    key = k;
    return true;
  });
  return key;
}

}  // namespace

TEST(DirectorKeysDesktop, TabAndShiftTabMoveBetweenTheBriefsFieldsAndTheMentionListKeepsTab) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Untitled film");
  desk.start();
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "titleField"); });
  ASSERT_TRUE(title) << "the brief step never showed";
  desk.click(*title);
  desk.type("Harbour");
  desk.key("Tab");
  desk.type("A ferry leaves at dawn.");
  const auto loglineHolds = [](const std::string& words) {
    return [words](const JSONValue& t) -> const JSONValue* {
      const JSONValue* field = named(t, "loglineField");
      return field ? withText(*field, words) : nullptr;
    };
  };
  EXPECT_TRUE(desk.shows(loglineHolds("A ferry leaves at dawn."), 20s)) << keysTextOf(desk.items(), "titleField");
  EXPECT_EQ(keysTextOf(desk.items(), "titleField"), "Harbour");
  // Tab once more reaches the feeling; there, the "@" list keeps Tab to pick.
  desk.key("Tab");
  desk.type("Quiet. @Dissol");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "mentionRow-0"); }, 20s))
      << "no mention list under the \"@\"";
  desk.key("Tab");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* chips = named(t, "feelingMentions");
    return chips ? withText(*chips, "Dissolve") : nullptr;
  })) << "Tab did not pick the mention";
  // Shift+Tab twice goes back up to the title, its words selected to type over.
  desk.key("shift+Tab");
  desk.key("shift+Tab");
  desk.type("Night Ferry");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* field = named(t, "titleField");
    return field && field->value("text", "") == "Night Ferry" ? field : nullptr;
  })) << keysTextOf(desk.items(), "titleField");
  EXPECT_TRUE(desk.shows(loglineHolds("A ferry leaves at dawn.")));
  (void)keysShot(desk, "brief-tabbed");
}

TEST(DirectorKeysDesktop, TheMenuBarsMenusAnswerTheArrowKeysAndShowTheDesktopsKeys) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  const auto title = [&](const std::string& text) {
    return desk.waitForItem([text](const JSONValue& t) -> const JSONValue* {
      return findItem(t, [&](const JSONValue& n) {
        return n.value("objectName", "") == "menuTitle" && n.value("text", "") == text;
      });
    });
  };
  auto playback = title("Playback");
  ASSERT_TRUE(playback) << json::dump(desk.items());
  desk.click(*playback);
  ASSERT_TRUE(waitFor([&] { return menuHolds(openMenus(desk).titles, "Go to a Time…"); }, 20s))
      << "Playback did not open";
  // The keys shown are the desktop's: no Super.
  EXPECT_EQ(keysBeside(desk.items(), "Go to a Time…"), "Ctrl+Alt+G");

  // Down lights the first row; Up from there goes round to the last.
  desk.key("Down");
  ASSERT_TRUE(waitFor([&] { return !openMenus(desk).lit.empty(); }, 10s)) << "Down lit no row";
  const std::string first = openMenus(desk).lit;
  desk.key("Up");
  std::string last;
  EXPECT_TRUE(waitFor([&] { return (last = openMenus(desk).lit) != first && !last.empty(); }, 10s))
      << "Up from the first row stayed on " << first;
  desk.key("Down");
  EXPECT_TRUE(waitFor([&] { return openMenus(desk).lit == first; }, 10s))
      << "Down from the last row went to " << openMenus(desk).lit;
  (void)keysShot(desk, "menu-playback-lit");

  // Right on a row with no submenu moves to the next menu, Window; Left back.
  desk.key("Right");
  EXPECT_TRUE(waitFor(
      [&] { return menuHolds(openMenus(desk).titles, "Films") && !menuHolds(openMenus(desk).titles, "Go to a Time…"); },
      10s))
      << "Right did not open the Window menu";
  desk.key("Left");
  ASSERT_TRUE(waitFor([&] { return menuHolds(openMenus(desk).titles, "Go to a Time…"); }, 10s))
      << "Left did not come back";
  desk.key("Escape");
  ASSERT_TRUE(waitFor([&] { return openMenus(desk).titles.empty(); }, 10s)) << "Escape left the menu open";

  // View shows F11 for full screen.
  auto view = title("View");
  ASSERT_TRUE(view);
  desk.click(*view);
  ASSERT_TRUE(waitFor([&] { return menuHolds(openMenus(desk).titles, "Enter Full Screen"); }, 20s));
  EXPECT_EQ(keysBeside(desk.items(), "Enter Full Screen"), "F11");
  desk.key("Escape");
  ASSERT_TRUE(waitFor([&] { return openMenus(desk).titles.empty(); }, 10s));

  // A submenu opens with Right on its row and closes with Left: File's Open Recent.
  auto file = title("File");
  ASSERT_TRUE(file);
  desk.click(*file);
  ASSERT_TRUE(waitFor([&] { return menuHolds(openMenus(desk).titles, "Open Recent"); }, 20s));
  // One row at a time, each press seen lit before the next.
  for (int i = 0; i < 12 && openMenus(desk).lit != "Open Recent"; ++i) {
    const std::string before = openMenus(desk).lit;
    desk.key("Down");
    waitFor([&] { return openMenus(desk).lit != before; }, 5s);
  }
  ASSERT_EQ(openMenus(desk).lit, "Open Recent") << menuListing(openMenus(desk));
  desk.key("Right");
  EXPECT_TRUE(waitFor([&] { return menuHolds(openMenus(desk).titles, "Clear Menu"); }, 10s))
      << "Right opened no submenu";
  (void)keysShot(desk, "menu-file-recent");
  desk.key("Left");
  EXPECT_TRUE(waitFor(
      [&] {
        const KeysMenus m = openMenus(desk);
        return !menuHolds(m.titles, "Clear Menu") && menuHolds(m.titles, "Open Recent");
      },
      10s))
      << "Left did not close the submenu alone";
  desk.key("Escape");
  ASSERT_TRUE(waitFor([&] { return openMenus(desk).titles.empty(); }, 10s));

  // The keys do what the menus say: Ctrl+Alt+G asks for a time (F11's full
  // screen is the command palette's test of the strip).
  desk.key("ctrl+alt+g");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Go to a time"); }, 20s))
      << "Ctrl+Alt+G asked for no time";
  desk.key("Escape");
}

namespace {

// The style list's rows, each as its name, and the lit one.
std::pair<std::vector<std::string>, std::string> keysStyleRows(const JSONValue& tree) {
  std::vector<std::string> names;
  std::string lit;
  (void)findItem(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") != "styleRow") return false;
    std::string name;
    (void)findItem(n, [&](const JSONValue& c) {
      if (name.empty() && (c.value("type", "") == "Text" || c.value("type", "") == "GateText") &&
          !c.value("text", "").empty())
        name = c.value("text", "");
      return false;
    });
    names.push_back(name);
    if (n.value("lit", false)) lit = name;
    return false;
  });
  return {names, lit};
}

}  // namespace

TEST(DirectorKeysDesktop, TheStyleListOpensAfreshAndAPointerAtRestLeavesTheKeysChoice) {
  DesktopSession desk;
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = (desk.root / "Styles").string();
  ProjectStore::create(desk.film, "Untitled film");
  StyleLibrary::create("Alpha Harbour", std::string("Quick explainers."), std::nullopt, desk.root / "Styles");
  StyleLibrary::create("Bravo Harbour", std::string("Slow and wide."), std::nullopt, desk.root / "Styles");
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "titleField"); }));
  const std::optional<JSONValue> field = desk.wheelIntoView("styleField");
  ASSERT_TRUE(field) << "no style field";
  const auto opened = [&] {
    return waitFor(
        [&] {
          const auto names = keysStyleRows(desk.items()).first;
          return menuHolds(names, "None") && menuHolds(names, "Alpha Harbour") && menuHolds(names, "Bravo Harbour");
        },
        20s);
  };
  // First open, nothing chosen: the pointer rests where it clicked, and
  // Return takes the keys' row, "None", whatever lies under the pointer.
  desk.click(*field);
  ASSERT_TRUE(opened()) << menuListing({keysStyleRows(desk.items()).first, ""});
  EXPECT_EQ(keysStyleRows(desk.items()).second, "None");
  // Typed words narrow it; Return picks Alpha.
  desk.type("alpha");
  ASSERT_TRUE(waitFor(
      [&] {
        const auto names = keysStyleRows(desk.items()).first;
        return menuHolds(names, "Alpha Harbour") && !menuHolds(names, "Bravo Harbour");
      },
      20s))
      << menuListing({keysStyleRows(desk.items()).first, ""});
  desk.key("Return");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* title = named(t, "styleTitle");
    return title && title->value("text", "") == "Alpha Harbour" ? title : nullptr;
  }));
  // Opened again under the same still pointer, once the list has finished
  // closing (a click during its fade turns the fade back, list and all): no
  // search, every row with "None", the current choice lit; Return keeps it.
  ASSERT_TRUE(waitFor([&] { return keysStyleRows(desk.items()).first.empty(); }, 20s))
      << "the list never closed: " << menuListing({keysStyleRows(desk.items()).first, ""});
  desk.click(*field);
  ASSERT_TRUE(opened()) << "the list reopened narrowed: " << menuListing({keysStyleRows(desk.items()).first, ""});
  EXPECT_EQ(keysTextOf(desk.items(), "styleSearch"), "");
  EXPECT_EQ(keysStyleRows(desk.items()).second, "Alpha Harbour");
  (void)keysShot(desk, "style-list-reopened");
  desk.key("Return");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "styleSearch") ? nullptr : &t; }));
  const JSONValue after = desk.items();
  const JSONValue* title = named(after, "styleTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->value("text", ""), "Alpha Harbour");
  // A pointer that moves onto a row does light it.
  desk.click(*field);
  ASSERT_TRUE(opened());
  auto bravo = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "styleRow" && withText(n, "Bravo Harbour") != nullptr;
    });
  });
  ASSERT_TRUE(bravo);
  // The row is found again at each try: on a busy machine the list may still
  // be settling where it opened when the pointer first goes there.
  EXPECT_TRUE(waitFor(
      [&] {
        const JSONValue items = desk.items();
        const JSONValue* row = findItem(items, [](const JSONValue& n) {
          return n.value("objectName", "") == "styleRow" && withText(n, "Bravo Harbour") != nullptr;
        });
        if (!row) return false;
        for (int dy : {-3, 0}) {
          ChildRun moved =
              desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(centre(*row).first),
                                   std::to_string(centre(*row).second + dy)});
          if (moved.termination.status != 0) return false;
        }
        return keysStyleRows(desk.items()).second == "Bravo Harbour";
      },
      20s));
}

namespace {

const JSONValue* cutPickerTip(const JSONValue& t) {
  return withText(t, "Every cut (Ctrl+Y)");
}

// A film of one take and its cut, the application started, and the pointer
// resting on the cut picker until its tip shows.
void restOnTheCutPicker(DesktopSession& desk) {
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto picker = desk.waitForItem([](const JSONValue& t) { return named(t, "cutPicker"); });
  ASSERT_TRUE(picker);
  for (int dx : {-2, 0}) {
    ChildRun moved =
        desk.run("xdotool", {"mousemove", "--window", desk.window, std::to_string(centre(*picker).first + dx),
                             std::to_string(centre(*picker).second)});
    EXPECT_EQ(moved.termination.status, 0);
  }
  ASSERT_TRUE(desk.shows(cutPickerTip, 20s)) << "no tooltip on the cut picker";
}

}  // namespace

TEST(DirectorKeysDesktop, ATooltipGoesWhenAnAlertOpensOverItsControl) {
  DesktopSession desk;
  ASSERT_NO_FATAL_FAILURE(restOnTheCutPicker(desk));
  const auto tip = cutPickerTip;
  // An alert opens over it (Ctrl+Alt+G asks for a time): the tip goes.
  desk.key("ctrl+alt+g");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Go to a time"); }, 20s));
  EXPECT_TRUE(waitFor([&] { return tip(desk.items()) == nullptr; }, 10s)) << "the tooltip stayed over the alert";
  (void)keysShot(desk, "alert-without-tip");
  desk.key("Escape");
}

// Pressing a control takes its tooltip away at once, while the button is
// still held and whatever the press goes on to open.
TEST(DirectorKeysDesktop, ATooltipGoesWhenItsControlIsPressed) {
  DesktopSession desk;
  ASSERT_NO_FATAL_FAILURE(restOnTheCutPicker(desk));
  const auto tip = cutPickerTip;
  ChildRun down = desk.run("xdotool", {"mousedown", "1"});
  EXPECT_EQ(down.termination.status, 0);
  EXPECT_TRUE(waitFor([&] { return tip(desk.items()) == nullptr; }, 10s))
      << "the tooltip stayed on its pressed control";
  (void)keysShot(desk, "pressed-without-tip");
  // Still resting on the control after the press, the tip stays away.
  ChildRun up = desk.run("xdotool", {"mouseup", "1"});
  EXPECT_EQ(up.termination.status, 0);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(tip(desk.items()), nullptr) << "the tooltip came back under the resting pointer";
  desk.key("Escape");
}

TEST(DirectorKeysDesktop, AMenuClosesBeforeThePanelItOpenedAppears) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto file = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return findItem(t, [&](const JSONValue& n) {
      return n.value("objectName", "") == "menuTitle" && n.value("text", "") == "File";
    });
  });
  ASSERT_TRUE(file);
  desk.click(*file);
  ASSERT_TRUE(waitFor([&] { return menuHolds(openMenus(desk).titles, "Open…"); }, 20s));
  auto open = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "nativeItem" && withText(n, "Open…") != nullptr;
    });
  });
  ASSERT_TRUE(open);
  desk.click(*open);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }, 30s))
      << "Open… showed no panel";
  EXPECT_TRUE(waitFor([&] { return openMenus(desk).titles.empty(); }, 10s))
      << "the File menu stayed behind the panel: " << menuListing(openMenus(desk));
  (void)keysShot(desk, "panel-without-menu");
  desk.key("Escape");
}

TEST(DirectorKeysDesktop, TheScriptPanelsFilterNamesTheKindsAsADirectorReadsThem) {
  DesktopSession desk;
  { auto store = ProjectStore::create(desk.film, "Night Ferry"); }
  const fs::path script = desk.root / "Videos" / "FERRY.MD";
  {
    std::ofstream out(script);
    out << "| Picture | Sound |\n|---|---|\n| The harbour. | Gulls. |\n";
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto file = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return findItem(t, [&](const JSONValue& n) {
      return n.value("objectName", "") == "menuTitle" && n.value("text", "") == "File";
    });
  });
  ASSERT_TRUE(file);
  desk.click(*file);
  auto bring = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "nativeItem" && withText(n, "Bring In a Script…") != nullptr;
    });
  });
  ASSERT_TRUE(bring);
  desk.click(*bring);
  // Each kind once, in lower case: whole where it fits, else cut at a kind
  // with an ellipsis.
  const std::string whole = "Scripts and stories (.md, .markdown, .txt, .fountain, .fdx, .pdf)";
  EXPECT_TRUE(desk.shows(
      [&](const JSONValue& t) {
        return findItem(t, [&](const JSONValue& n) {
          const std::string text = json::asString(json::member(n, "text")).value_or("");
          if (text == whole) return true;
          const size_t cut = text.rfind("…)");
          return cut != std::string::npos && cut + std::string("…)").size() == text.size() &&
                 text.rfind("Scripts and stories (.md", 0) == 0 && whole.compare(0, cut, text, 0, cut) == 0;
        });
      },
      30s))
      << "the filter reads otherwise";
  // Its patterns still match any case: the upper-case file is listed.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "FERRY.MD"); }, 20s));
  (void)keysShot(desk, "script-panel-filter");
  desk.key("Escape");
}

namespace {

// The mean lightness (0 black, 1 white) of an item's rectangle on a grab.
double lightnessUnder(const DesktopSession& desk, const fs::path& shot, const JSONValue& item) {
  const auto at = [&](const char* key) { return std::to_string(int(*json::asDouble(json::member(item, key)))); };
  ChildRun r =
      desk.run("convert", {shot.string(), "-crop", at("width") + "x" + at("height") + "+" + at("x") + "+" + at("y"),
                           "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"});
  return r.termination.status == 0 ? std::stod(r.output) : -1;
}

const JSONValue* panelRow(const JSONValue& tree, const std::string& name) {
  return findItem(tree, [&](const JSONValue& n) {
    const std::string id = n.value("objectName", "");
    return (id.rfind("fileDialogDelegate", 0) == 0 || id.rfind("folderDialogDelegate", 0) == 0) &&
           withText(n, name) != nullptr;
  });
}

}  // namespace

// The first panel of a fresh run, the new film's "Choose folder…": Qt's
// folder panel in the controls' one style, in the kit's dark colours, opening
// on the Videos folder; a folder's path typed into it (Ctrl+L, the path,
// Return) goes into the folder, and Bring brings the folder it stands in.
TEST(DirectorKeysDesktop, TheNewFilmsFolderPanelIsDarkOpensOnVideosAndBringsATypedFolder) {
  DesktopSession desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    Brief brief;
    brief.logline = "A night ferry crosses the harbour.";
    brief.feeling = "Quiet, then warm.";
    store->brief().saveBrief(brief, desk.root / "data" / "Styles");
  }
  const fs::path rushes = desk.root / "Videos" / "Rushes";
  fs::create_directories(rushes);
  for (const char* name : {"quay.mov", "ferry.mov"}) {
    ChildRun made = makeTestPattern(rushes / name, 3);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto choose = desk.waitForItem([](const JSONValue& t) { return named(t, "chooseFolder"); });
  ASSERT_TRUE(choose) << "the new film showed no Choose folder…";
  desk.click(*choose);
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }, 30s);
  ASSERT_TRUE(title) << "Choose folder… showed no panel";
  EXPECT_EQ(title->value("text", ""), "Bring footage");
  // Fusion's folder panel names its list as its file panel does.
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "fileDialogListView"); }, 20s))
      << "the panel was not drawn in the controls' one style";
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return panelRow(t, "Rushes"); }, 20s))
      << "the panel did not open on the Videos folder";
  const std::string shot = keysShot(desk, "new-film-folder-panel");
  const auto list = desk.waitForItem([](const JSONValue& t) { return named(t, "fileDialogListView"); }, 5s);
  ASSERT_TRUE(list);
  const double light = lightnessUnder(desk, shot, *list);
  EXPECT_GE(light, 0);
  EXPECT_LT(light, 0.3) << "the panel's list is drawn light";

  desk.key("ctrl+l");
  desk.focus();
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "20", rushes.string()});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  desk.key("Return");
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return panelRow(t, "Rushes") ? nullptr : &t; }, 20s))
      << "Return did not go into the typed folder";
  (void)keysShot(desk, "new-film-folder-panel-in-rushes");
  auto bring = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("text", "") == "Bring" && n.value("type", "").find("Button") != std::string::npos;
    });
  });
  ASSERT_TRUE(bring) << "Bring was not offered for the folder the panel stands in";
  desk.click(*bring);
  const auto assetPaths = [&] {
    return desk.sql(
        "SELECT group_concat(path, ' ') FROM (SELECT json_extract(a.value, '$.path') AS path FROM state, "
        "json_each(json_extract(CAST(state.payload AS TEXT), '$.assets')) AS a ORDER BY path)");
  };
  const std::string expected = (rushes / "ferry.mov").string() + " " + (rushes / "quay.mov").string();
  std::string paths;
  EXPECT_TRUE(waitFor(
      [&] {
        paths = assetPaths();
        return paths == expected;
      },
      120s))
      << paths;
}

// The same panel gone to a typed folder that holds a folder of its own: Qt
// lights the first row (the folder inside) on coming there, and Bring still
// brings the typed folder, its own takes with it.
TEST(DirectorKeysDesktop, TheFolderPanelBringsATypedFolderThatHoldsAFolderNotItsFirstRow) {
  DesktopSession desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    Brief brief;
    brief.logline = "A night ferry crosses the harbour.";
    brief.feeling = "Quiet, then warm.";
    store->brief().saveBrief(brief, desk.root / "data" / "Styles");
  }
  const fs::path rushes = desk.root / "Videos" / "Rushes";
  const fs::path inside = rushes / "A day";
  fs::create_directories(inside);
  for (const fs::path& take : {rushes / "quay.mov", rushes / "ferry.mov", inside / "pier.mov"}) {
    ChildRun made = makeTestPattern(take, 2);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto choose = desk.waitForItem([](const JSONValue& t) { return named(t, "chooseFolder"); });
  ASSERT_TRUE(choose) << "the new film showed no Choose folder…";
  desk.click(*choose);
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return panelRow(t, "Rushes"); }, 30s))
      << "the panel did not open on the Videos folder";

  desk.key("ctrl+l");
  desk.focus();
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "20", rushes.string()});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  desk.key("Return");
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return panelRow(t, "A day"); }, 20s))
      << "Return did not go into the typed folder";
  // Its list fills and lights a row a moment after the folder changes.
  std::this_thread::sleep_for(700ms);
  (void)keysShot(desk, "folder-panel-typed-folder-with-a-folder");
  auto bring = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("text", "") == "Bring" && n.value("type", "").find("Button") != std::string::npos;
    });
  });
  ASSERT_TRUE(bring) << "Bring was not offered for the folder the panel stands in";
  desk.click(*bring);
  const auto assetPaths = [&] {
    return desk.sql(
        "SELECT group_concat(path, ' ') FROM (SELECT json_extract(a.value, '$.path') AS path FROM state, "
        "json_each(json_extract(CAST(state.payload AS TEXT), '$.assets')) AS a ORDER BY path)");
  };
  // The folder brought with what lies in it; its first row alone holds only pier.mov.
  std::string paths;
  EXPECT_TRUE(waitFor(
      [&] {
        paths = assetPaths();
        return paths.find((rushes / "quay.mov").string()) != std::string::npos &&
               paths.find((rushes / "ferry.mov").string()) != std::string::npos;
      },
      120s))
      << "brought: " << paths;
}

// A room's own panel, the brief's "Add…" for a reference, is the window's
// one panel: in the controls' one style and the kit's dark colours, opening
// on the Videos folder; what is picked there goes back to the brief, and the
// next reference panel opens where that pick was made.
TEST(DirectorKeysDesktop, TheBriefsReferencePanelIsTheWindowsDarkPanelAndOpensOnVideosThenTheLastPick) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Untitled film");
  const fs::path rushes = desk.root / "Videos" / "Rushes";
  fs::create_directories(rushes);
  for (const char* name : {"quay.mov", "ferry.mov"}) {
    ChildRun made = makeTestPattern(rushes / name, 2);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  desk.start();
  const auto openPanel = [&] {
    auto add = desk.waitForItem([](const JSONValue& t) { return named(t, "addReference"); });
    ASSERT_TRUE(add) << "the brief showed no Add… for references";
    desk.click(*add);
    auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }, 30s);
    ASSERT_TRUE(title) << "Add… showed no panel in the window";
    EXPECT_EQ(title->value("text", ""), "Add a reference");
  };
  openPanel();
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return panelRow(t, "Rushes"); }, 20s))
      << "the reference panel did not open on the Videos folder";
  const std::string shot = keysShot(desk, "brief-reference-panel");
  const auto list = desk.waitForItem([](const JSONValue& t) { return named(t, "fileDialogListView"); }, 5s);
  ASSERT_TRUE(list) << "the reference panel was not drawn in the controls' one style";
  const double light = lightnessUnder(desk, shot, *list);
  EXPECT_GE(light, 0);
  EXPECT_LT(light, 0.3) << "the reference panel's list is drawn light";

  desk.key("ctrl+l");
  desk.focus();
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "20", rushes.string()});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  desk.key("Return");
  auto quay = desk.waitForItem([](const JSONValue& t) { return panelRow(t, "quay.mov"); }, 20s);
  ASSERT_TRUE(quay) << "the typed folder's clips were not listed";
  desk.click(*quay);
  auto accept = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("text", "") == "Open" && n.value("type", "").find("Button") != std::string::npos;
    });
  });
  ASSERT_TRUE(accept);
  desk.click(*accept);
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }, 20s))
      << "the panel stayed up after the pick";

  openPanel();
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return panelRow(t, "ferry.mov"); }, 20s))
      << "the next reference panel did not open where the last pick was made";
  (void)keysShot(desk, "brief-reference-panel-again");
  desk.key("Escape");
}

namespace {

// A button of the panel up in a window, by its label.
const JSONValue* panelButton(const JSONValue& tree, const std::string& label) {
  return findItem(tree, [&](const JSONValue& n) {
    return n.value("text", "") == label && n.value("type", "").find("Button") != std::string::npos;
  });
}

// The panel a click on `control` opens in the window titled `title` (id
// `id`): that window's own panel view shows it, titled `panelTitle`, in the
// controls' one style and the kit's dark colours, starting in the folder that
// holds `row`; the main window shows none. Cancel takes it away again.
void checkWindowsPanel(const DesktopSession& desk, const std::string& id, const std::string& title,
                       const std::string& control, const std::string& panelTitle, const std::string& row,
                       const std::string& shotName) {
  SCOPED_TRACE(panelTitle);
  std::optional<JSONValue> tree;
  const auto looks = [&](const std::function<const JSONValue*(const JSONValue&)>& find, std::chrono::seconds limit) {
    const JSONValue* found = nullptr;
    waitFor(
        [&] {
          tree = desk.windowItems(title);
          found = tree ? find(*tree) : nullptr;
          return found != nullptr;
        },
        limit);
    return found ? std::optional<JSONValue>(*found) : std::nullopt;
  };
  // The pane slides in, so the button is clicked where it has come to rest
  // (two readings in a row at one place) and once it has seen the pointer
  // arrive: a busy machine can take a click made before that for the
  // pointer's arrival. The panel must come from a click, so one is made
  // again, at the button's place then.
  std::optional<JSONValue> label;
  std::string seen;
  for (int attempt = 0; attempt < 3 && !label; ++attempt) {
    std::optional<std::pair<int, int>> last;
    std::optional<std::pair<int, int>> rest;
    waitFor(
        [&] {
          const auto button = looks([&](const JSONValue& t) { return named(t, control); }, 30s);
          if (!button) return false;
          const std::pair<int, int> place = centre(*button);
          if (last && *last == place) rest = place;
          last = place;
          if (!rest) std::this_thread::sleep_for(150ms);
          return rest.has_value();
        },
        30s);
    ASSERT_TRUE(rest) << "the " << title << " window shows no " << control << " at rest";
    const auto [x, y] = *rest;
    ChildRun moved = desk.run("xdotool", {"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
    ASSERT_EQ(moved.termination.status, 0) << moved.errors;
    const bool hovered = looks(
                             [&](const JSONValue& t) -> const JSONValue* {
                               const JSONValue* b = named(t, control);
                               return b && b->value("hovered", false) ? b : nullptr;
                             },
                             10s)
                             .has_value();
    seen += " [" + std::to_string(x) + "," + std::to_string(y) + (hovered ? " hovered]" : " not hovered]");
    ChildRun clicked = desk.run("xdotool", {"click", "1"});
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
    label = looks([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }, 20s);
  }
  ASSERT_TRUE(label) << control << " showed no panel in its own window; clicks at" << seen << "; window "
                     << desk.run("xdotool", {"getwindowgeometry", id}).output;
  EXPECT_EQ(label->value("text", ""), panelTitle);
  EXPECT_TRUE(named(*tree, "desktopPanels")) << "the window has no panel view of its own";
  EXPECT_FALSE(named(desk.items(), "dialogTitleBarLabel")) << "the main window shows the panel too";
  EXPECT_TRUE(looks([](const JSONValue& t) { return named(t, "fileDialogListView"); }, 20s))
      << "the panel was not drawn in the controls' one style";
  EXPECT_TRUE(looks([&](const JSONValue& t) { return panelRow(t, row); }, 20s))
      << "the panel did not start in the folder holding " << row;
  const fs::path shot = desk.root / "shots" / (shotName + ".png");
  ASSERT_EQ(desk.grab(id, shot), "");
  keepShot(shot);
  const auto list = looks([](const JSONValue& t) { return named(t, "fileDialogListView"); }, 5s);
  ASSERT_TRUE(list);
  const double light = lightnessUnder(desk, shot, *list);
  EXPECT_GE(light, 0);
  EXPECT_LT(light, 0.3) << "the panel's list is drawn light";
  const auto cancel = looks([](const JSONValue& t) { return panelButton(t, "Cancel"); }, 10s);
  ASSERT_TRUE(cancel) << "the panel offers no Cancel";
  const auto [cx, cy] = centre(*cancel);
  desk.run("xdotool", {"mousemove", "--window", id, std::to_string(cx), std::to_string(cy), "click", "1"});
  EXPECT_TRUE(looks([](const JSONValue& t) { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }, 20s))
      << "Cancel left the panel up";
}

}  // namespace

// The panels of the windows beside the main one: the settings window's
// styles and looks folders and the Library window's "Add Sounds or Images…"
// each open that window's own panel view, dark as the main window's, the
// folders starting in the folder they change and the Library's on Videos.
TEST(DirectorKeysDesktop, TheSettingsAndLibraryWindowsPanelsAreEachTheirOwnWindowsDarkPanel) {
  DesktopSession desk({"Sounds", "Images"});
  desk.extraEnvironment["KORVESSAN_SOUNDS_PATH"] = (desk.root / "Sounds").string();
  desk.extraEnvironment["KORVESSAN_IMAGES_PATH"] = (desk.root / "Images").string();
  // The styles and looks folders where no setting moved them.
  fs::create_directories(desk.root / "Videos" / "Korvessan" / "Styles" / "Reference shelf");
  fs::create_directories(desk.root / "Videos" / "Korvessan" / "Looks" / "Camera");
  fs::create_directories(desk.root / "Videos" / "Rushes");
  ProjectStore::create(desk.film, "Night Ferry");
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+5", "Styles", settings), settings);
  checkWindowsPanel(desk, settings, "Styles", "changeFolder", "Choose a styles folder", "Reference shelf",
                    "settings-styles-folder-panel");
  ASSERT_EQ(desk.keyUntilWindow("ctrl+4", "Cutting", settings), settings);
  checkWindowsPanel(desk, settings, "Cutting", "changeLooksFolder", "Choose a looks folder", "Camera",
                    "settings-looks-folder-panel");

  // Window › Library, from the main window's menu, once the settings window
  // no longer lies over it.
  const bool closed = desk.pressUntil(
      "ctrl+w", settings,
      [&](std::chrono::seconds limit) { return waitFor([&] { return desk.shownWindow("Cutting").empty(); }, limit); },
      4, 10s);
  ASSERT_TRUE(closed) << "Ctrl+W left the settings window up";
  auto menu = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "menuTitle" && n.value("text", "") == "Window";
    });
  });
  ASSERT_TRUE(menu) << "no Window menu";
  desk.click(*menu);
  auto entry = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "nativeItem" && n.value("text", "") == "Library";
    });
  });
  ASSERT_TRUE(entry) << "the Window menu has no Library";
  desk.click(*entry);
  std::string library;
  ASSERT_TRUE(waitFor([&] { return !(library = desk.shownWindow("Library")).empty(); })) << "no Library window";
  checkWindowsPanel(desk, library, "Library", "libraryAdd", "Add Sounds or Images", "Rushes", "library-add-panel");
  // A folder has its own panel, which starts where the files' does.
  checkWindowsPanel(desk, library, "Library", "libraryAddFolder", "Add a Folder of Sounds or Images", "Rushes",
                    "library-folder-panel");
}

// The style list opened by the keyboard under a pointer that rests where its
// rows come: the pointer picks nothing until it moves, so Return takes the
// keys' choice, "None" on a film with no style, else the film's own style,
// and the store keeps it.
TEST(DirectorKeysDesktop, TheStyleListOpenedByKeyUnderAStillPointerKeepsTheCurrentChoice) {
  DesktopSession desk;
  desk.extraEnvironment["KORVESSAN_STYLES_PATH"] = (desk.root / "Styles").string();
  ProjectStore::create(desk.film, "Untitled film");
  StyleLibrary::create("Alpha Harbour", std::string("Quick explainers."), std::nullopt, desk.root / "Styles");
  StyleLibrary::create("Bravo Harbour", std::string("Slow and wide."), std::nullopt, desk.root / "Styles");
  desk.start();
  // What the brief needs before Continue stores it.
  auto titleField = desk.waitForItem([](const JSONValue& t) { return named(t, "titleField"); });
  ASSERT_TRUE(titleField) << "the brief step never showed";
  desk.click(*titleField);
  desk.type("Harbour");
  desk.key("Tab");
  desk.type("A ferry leaves at dawn.");
  desk.key("Tab");
  desk.type("Quiet.");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* feeling = named(t, "feelingField");
    return feeling ? withText(*feeling, "Quiet.") : nullptr;
  }));
  const std::optional<JSONValue> field = desk.wheelIntoView("styleField");
  ASSERT_TRUE(field) << "no style field";
  const auto rowNamed = [](const JSONValue& t, const std::string& name) {
    return findItem(
        t, [&](const JSONValue& n) { return n.value("objectName", "") == "styleRow" && withText(n, name) != nullptr; });
  };
  const auto storedStyle = [&] {
    return desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.style') FROM directing WHERE key = 'brief'");
  };
  const auto listGone = [](const JSONValue& t) { return named(t, "styleSearch") ? nullptr : &t; };

  // The keyboard in the field above, the pointer at `spot`, Tab to the
  // style field and Space opens the list under it.
  const auto openByKey = [&](std::pair<int, int> spot) {
    auto audience = desk.waitForItem([](const JSONValue& t) { return named(t, "audienceField"); }, 20s);
    ASSERT_TRUE(audience) << "no audience field";
    desk.click(*audience);
    ChildRun moved = desk.run(
        "xdotool", {"mousemove", "--window", desk.window, std::to_string(spot.first), std::to_string(spot.second)});
    ASSERT_EQ(moved.termination.status, 0) << moved.errors;
    // The shape picker stands between the two.
    desk.key("Tab");
    desk.key("Tab");
    desk.key("space");
    ASSERT_TRUE(desk.waitForItem([&](const JSONValue& t) { return rowNamed(t, "Bravo Harbour"); }, 20s))
        << "Tab and Space did not open the style list";
    // Frames drawn after the list showed hand the resting pointer to its rows.
    std::this_thread::sleep_for(1s);
  };
  // The row under the pointer, by its title.
  const auto rowUnder = [&](std::pair<int, int> spot) {
    const JSONValue tree = desk.items();
    for (const char* name : {"None", "Alpha Harbour", "Bravo Harbour"})
      if (const JSONValue* row = rowNamed(tree, name)) {
        const double x = *json::asDouble((*row)["x"]), y = *json::asDouble((*row)["y"]);
        if (spot.first >= x && spot.first < x + *json::asDouble((*row)["width"]) && spot.second >= y &&
            spot.second < y + *json::asDouble((*row)["height"]))
          return std::string(name);
      }
    return std::string();
  };

  // The very first opening: the pointer rests a few rows below the field,
  // where the list's styles come.
  const auto [fx, fy] = centre(*field);
  std::pair<int, int> spot{fx, fy + int(*json::asDouble((*field)["height"]) / 2) + 150};
  openByKey(spot);
  const std::string first = rowUnder(spot);
  ASSERT_TRUE(first == "Alpha Harbour" || first == "Bravo Harbour") << "the pointer rests on no style's row: " << first;
  EXPECT_EQ(keysStyleRows(desk.items()).second, "None") << "the row under the still pointer took the choice";
  (void)keysShot(desk, "style-list-by-key-first");
  desk.key("Return");
  ASSERT_TRUE(desk.shows(listGone, 20s));
  EXPECT_TRUE(desk.shows([&](const JSONValue& t) -> const JSONValue* {
    const JSONValue* title = named(t, "styleTitle");
    return title && title->value("text", "") != first ? title : nullptr;
  }));
  // The rest of the test points at Bravo's row.
  {
    desk.click(*field);
    auto bravo = desk.waitForItem([&](const JSONValue& t) { return rowNamed(t, "Bravo Harbour"); }, 20s);
    ASSERT_TRUE(bravo);
    spot = centre(*bravo);
    desk.key("Escape");
    ASSERT_TRUE(desk.shows(listGone, 20s)) << "Escape left the list up";
  }

  // Alpha chosen by its words; opened by key again under a pointer resting
  // on Bravo's row, Alpha is lit and Return keeps it.
  desk.click(*field);
  ASSERT_TRUE(desk.waitForItem([&](const JSONValue& t) { return rowNamed(t, "Alpha Harbour"); }, 20s));
  desk.type("alpha");
  ASSERT_TRUE(desk.shows([&](const JSONValue& t) { return rowNamed(t, "Bravo Harbour") ? nullptr : &t; }, 20s));
  desk.key("Return");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* title = named(t, "styleTitle");
    return title && title->value("text", "") == "Alpha Harbour" ? title : nullptr;
  }));
  openByKey(spot);
  EXPECT_EQ(rowUnder(spot), "Bravo Harbour");
  EXPECT_EQ(keysStyleRows(desk.items()).second, "Alpha Harbour") << "the row under the still pointer took the choice";
  (void)keysShot(desk, "style-list-by-key-again");
  desk.key("Return");
  ASSERT_TRUE(desk.shows(listGone, 20s));
  const JSONValue after = desk.items();
  const JSONValue* title = named(after, "styleTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->value("text", ""), "Alpha Harbour");
  // Continue stores the brief with the style kept.
  desk.key("ctrl+Return");
  std::string stored;
  EXPECT_TRUE(waitFor([&] { return !(stored = storedStyle()).empty(); }, 30s)) << "Continue stored no style";
  EXPECT_EQ(stored, "alpha-harbour");
}

// The kit's buttons are stops of a form's tab order: Shift+Tab from the
// brief's "Avoid" reaches the references' "Add…", drawn with the kit's focus
// ring, and Space presses it, opening its panel.
TEST(DirectorKeysDesktop, ShiftTabReachesTheBriefsAddButtonAndSpacePressesIt) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Untitled film");
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "titleField"); }));
  const std::optional<JSONValue> avoid = desk.wheelIntoView("avoidField");
  ASSERT_TRUE(avoid) << "no Avoid field";
  desk.click(*avoid);
  const auto ringed = [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* add = named(t, "addReference");
    return add ? named(*add, "focusRing") : nullptr;
  };
  EXPECT_FALSE(ringed(desk.items())) << "Add… is ringed before the keyboard reached it";
  desk.key("shift+Tab");
  EXPECT_TRUE(desk.shows(ringed, 20s)) << "Shift+Tab from Avoid did not reach Add…";
  (void)keysShot(desk, "brief-add-reference-focused");
  EXPECT_FALSE(named(desk.items(), "dialogTitleBarLabel"));
  desk.key("space");
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }, 30s);
  ASSERT_TRUE(title) << "Space on Add… opened no panel";
  EXPECT_EQ(title->value("text", ""), "Add a reference");
  desk.key("Escape");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "dialogTitleBarLabel") ? nullptr : &t; }, 20s));
}

namespace {

// The item the keyboard is at: its name, else its accessible name, else its type.
std::string keyboardAt(const JSONValue& tree) {
  std::string at;
  (void)findItem(tree, [&](const JSONValue& n) {
    if (!n.value("keyboard", false)) return false;
    at = n.value("objectName", "");
    if (at.empty()) at = n.value("accessibleName", "");
    if (at.empty()) at = n.value("type", "");
    // Where it stands tells two of the same name apart: in the content that
    // scrolls it, where there is one, as a field brought into view moves.
    const bool scrolled = n.contains("contentY");
    at += "@" + std::to_string(int(n.value(scrolled ? "contentX" : "x", 0.0))) + "," +
          std::to_string(int(n.value(scrolled ? "contentY" : "y", 0.0)));
    return true;
  });
  return at;
}

// Where the keyboard stands after each of `presses` presses of `key`, in
// the main window or, given a title, in that window.
std::vector<std::string> walk(const DesktopSession& desk, const std::string& key, int presses,
                              const std::string& window = {}) {
  std::vector<std::string> seen;
  for (int i = 0; i < presses; ++i) {
    const std::string before = seen.empty() ? std::string() : seen.back();
    const std::string to = window.empty() ? std::string() : desk.shownWindow(window);
    const int taken = desk.keysTaken(to);
    if (window.empty())
      desk.key(key);
    else
      desk.keyTo(to, key);
    std::string now;
    // The next press only once the window has answered this one: on a
    // loaded machine a press still on its way when the next comes would
    // leave a stop unseen.
    desk.pressAnswered(
        taken, to,
        [&] {
          if (window.empty()) {
            now = keyboardAt(desk.items());
          } else {
            const auto tree = desk.windowItems(window);
            now = tree ? keyboardAt(*tree) : std::string();
          }
          return !now.empty() && now != before;
        },
        30s);
    seen.push_back(now);
  }
  return seen;
}

std::string listing(const std::vector<std::string>& seen) {
  std::string out;
  for (const auto& s : seen) out += s + " | ";
  return out;
}

bool holds(const std::vector<std::string>& seen, const std::string& name) {
  return std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return s.rfind(name + "@", 0) == 0; });
}

}  // namespace

TEST(DirectorKeysDesktop, TabWalksEveryFieldAndControlOfTheBriefInReadingOrder) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Untitled film");
  desk.start();
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "titleField"); });
  ASSERT_TRUE(title) << "the brief step never showed";
  desk.click(*title);
  // The three answers Continue needs, so it can be pressed and is a stop.
  desk.type("Night Ferry");
  desk.key("Tab");
  desk.type("A ferry leaves at dawn.");
  desk.key("Tab");
  desk.type("Quiet.");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* b = named(t, "primaryButton");
    return b && b->value("text", "") == "Continue" && b->value("opacity", 0.0) == 1 ? b : nullptr;
  })) << "Continue never became pressable";
  const auto forward = walk(desk, "Tab", 16);
  std::cout << "Tab: " << listing(forward) << "\n";
  for (const char* stop : {"shapePicker", "styleField", "newStyleMenu", "addMustKeep", "primaryButton"})
    EXPECT_TRUE(holds(forward, stop)) << stop << " was never reached: " << listing(forward);
  const auto back = walk(desk, "shift+Tab", 16);
  std::cout << "Shift+Tab: " << listing(back) << "\n";
  for (const char* stop : {"shapePicker", "newStyleMenu", "addMustKeep", "titleField"})
    EXPECT_TRUE(holds(back, stop)) << stop << " was never reached going back: " << listing(back);
  (void)keysShot(desk, "brief-tab-walk");
}

// A must-keep's remove mark is a button to the keyboard: Tab reaches it,
// its ring shows, and Space takes the line out of the brief.
TEST(DirectorKeysDesktop, TabReachesAMustKeepsRemoveMarkAndSpaceTakesTheLineOut) {
  DesktopSession desk;
  {
    auto store = ProjectStore::create(desk.film, "Untitled film");
    Brief brief;
    brief.mustKeep = {"Her first line."};
    store->brief().saveBrief(brief, desk.root / "data" / "Styles");
  }
  desk.start();
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "titleField"); });
  ASSERT_TRUE(title) << "the brief step never showed";
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "mustKeepChip"); })) << "no must-keep chip";
  desk.click(*title);
  std::string at;
  for (int i = 0; i < 24 && at.rfind("removeMustKeep@", 0) != 0; ++i) at = walk(desk, "Tab", 1).back();
  ASSERT_EQ(at.rfind("removeMustKeep@", 0), 0u) << "Tab never reached the remove mark, last at " << at;
  EXPECT_TRUE(desk.shows(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* mark = named(t, "removeMustKeep");
        return mark ? named(*mark, "focusRing") : nullptr;
      },
      20s))
      << "the remove mark shows no ring";
  (void)keysShot(desk, "brief-must-keep-remove-focused");
  desk.key("space");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "mustKeepChip") ? nullptr : &t; }, 20s))
      << "Space left the line in the brief";
}

// Tab leaves the note composer for the next control, its words untouched;
// in the turnover sheet and the look sheet, which hold the keyboard without
// a field, Tab walks their own controls, and in Settings › General it walks
// the pane's pickers and switches.
TEST(DirectorKeysDesktop, TabLeavesTheNoteComposerAndWalksTheSheetsAndTheSettingsPane) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    // A written note, so the turnover sheet has one to turn over: the
    // composer's stays a draft while the keyboard is elsewhere.
    film.store->notes().addComment("Warmer at the quay", "Director", std::nullopt, film.store->revision(), std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", [](const JSONValue& t) { return named(t, "sceneStrip"); }));

  {
    SCOPED_TRACE("the note composer");
    ASSERT_TRUE(desk.keyUntil(
        "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 15s));
    desk.type("Hold the gulls");
    ASSERT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
      const JSONValue* f = named(t, "noteEditor");
      return f && f->value("keyboard", false) ? withText(*f, "Hold the gulls") : nullptr;
    }));
    const auto left = [](const JSONValue& t) -> const JSONValue* {
      const std::string at = keyboardAt(t);
      return !at.empty() && at.rfind("noteEditor@", 0) != 0 ? &t : nullptr;
    };
    desk.key("Tab");
    // A kind the words suggest is the first Tab's to take; the next moves on.
    if (!desk.shows(left, 3s)) desk.key("Tab");
    EXPECT_TRUE(desk.shows(left, 20s)) << "Tab stayed in the note: " << keyboardAt(desk.items());
    // The note keeps its words, with no tab in them, while the keyboard is elsewhere.
    const JSONValue tree = desk.items();
    const JSONValue* field = named(tree, "noteEditor");
    ASSERT_TRUE(field) << "the composer closed";
    EXPECT_EQ(field->value("text", ""), "Hold the gulls");
    EXPECT_FALSE(field->value("keyboard", false));
    (void)keysShot(desk, "composer-tabbed");
  }
  {
    SCOPED_TRACE("the turnover sheet");
    ASSERT_TRUE(desk.keyUntil("ctrl+Return", [](const JSONValue& t) { return named(t, "turnoverSheet"); }))
        << "no turnover sheet";
    // Turn over is a stop once the sheet counts the written note.
    ASSERT_TRUE(desk.shows(
        [](const JSONValue& t) -> const JSONValue* {
          const JSONValue* confirm = named(t, "turnoverConfirm");
          return confirm && confirm->value("enabled", true) ? confirm : nullptr;
        },
        20s))
        << "Turn over never became pressable";
    // Once round: the note rows that pick their note are stops too.
    const auto seen = walk(desk, "Tab", 8);
    for (const char* stop : {"latitudeGroup", "waitForOK", "turnoverCancel", "turnoverConfirm", "compactNoteRow"})
      EXPECT_TRUE(holds(seen, stop)) << stop << " was never reached: " << listing(seen);
    (void)keysShot(desk, "turnover-sheet-tabbed");
    desk.key("Escape");
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "turnoverSheet") ? nullptr : &t; }, 20s));
  }
  {
    SCOPED_TRACE("the look sheet");
    ASSERT_TRUE(desk.keyUntil("ctrl+alt+l", [](const JSONValue& t) { return named(t, "lookSheet"); }))
        << "no look sheet";
    const auto seen = walk(desk, "Tab", 4);
    std::vector<std::string> distinct(seen.begin(), seen.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GE(distinct.size(), 3u) << "Tab walked too little of the look sheet: " << listing(seen);
    for (const auto& at : seen) EXPECT_FALSE(at.empty()) << listing(seen);
    desk.key("Escape");
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "lookSheet") ? nullptr : &t; }, 20s));
  }
  {
    SCOPED_TRACE("Settings › General");
    const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
    ASSERT_FALSE(settings.empty()) << "no settings window";
    const auto seen = walk(desk, "Tab", 6, "General");
    EXPECT_TRUE(holds(seen, "GateSelect")) << "Tab never reached a picker: " << listing(seen);
    EXPECT_TRUE(holds(seen, "GateSwitch")) << "Tab never reached a switch: " << listing(seen);
    const auto back = walk(desk, "shift+Tab", 2, "General");
    EXPECT_EQ(back.size(), 2u);
    if (back.size() == 2 && seen.size() >= 6) {
      EXPECT_EQ(back[1], seen[3]) << "Shift+Tab did not walk back";
    }
  }
}

// Ctrl+A in the Library's "Add Sounds or Images" panel picks every file it
// lists, lit, and Add brings them all to the shelf.
TEST(DirectorKeysDesktop, CtrlAInTheAddSoundsPanelPicksEveryFileAndAddBringsThemAll) {
  DesktopSession desk({"Sounds", "Images"});
  desk.extraEnvironment["KORVESSAN_SOUNDS_PATH"] = (desk.root / "Sounds").string();
  desk.extraEnvironment["KORVESSAN_IMAGES_PATH"] = (desk.root / "Images").string();
  fs::create_directories(desk.root / "Videos" / "Rushes");
  const std::vector<std::string> names = {"gulls.wav", "horn.wav", "rope.wav"};
  for (const std::string& name : names) {
    ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                        (desk.root / "Videos" / name).string()});
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  ProjectStore::create(desk.film, "Night Ferry");
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto menu = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "menuTitle" && n.value("text", "") == "Window";
    });
  });
  ASSERT_TRUE(menu) << "no Window menu";
  desk.click(*menu);
  auto entry = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return n.value("objectName", "") == "nativeItem" && n.value("text", "") == "Library";
    });
  });
  ASSERT_TRUE(entry) << "the Window menu has no Library";
  desk.click(*entry);
  std::string library;
  ASSERT_TRUE(waitFor([&] { return !(library = desk.shownWindow("Library")).empty(); })) << "no Library window";

  std::optional<JSONValue> tree;
  const auto looks = [&](const std::function<const JSONValue*(const JSONValue&)>& find, std::chrono::seconds limit) {
    const JSONValue* found = nullptr;
    waitFor(
        [&] {
          tree = desk.windowItems("Library");
          found = tree ? find(*tree) : nullptr;
          return found != nullptr;
        },
        limit);
    return found ? std::optional<JSONValue>(*found) : std::nullopt;
  };
  const auto clickIn = [&](const JSONValue& item) {
    const auto [x, y] = centre(item);
    ChildRun clicked =
        desk.run("xdotool", {"mousemove", "--window", library, std::to_string(x), std::to_string(y), "click", "1"});
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
  };
  const auto add = looks([](const JSONValue& t) { return named(t, "libraryAdd"); }, 30s);
  ASSERT_TRUE(add) << "the Library shows no Add Sounds or Images…";
  clickIn(*add);
  const auto row = looks([](const JSONValue& t) { return panelRow(t, "horn.wav"); }, 30s);
  ASSERT_TRUE(row) << "the panel does not list the sounds";
  clickIn(*row);
  desk.keyTo(library, "ctrl+a");
  // Every file's row is lit, the folder's is not.
  const auto litRows = [&](const JSONValue& t) {
    std::vector<std::string> lit;
    (void)findItem(t, [&](const JSONValue& n) {
      if (n.value("objectName", "").rfind("fileDialogDelegate", 0) == 0 && n.value("highlighted", false))
        for (const std::string& name : {std::string("Rushes"), names[0], names[1], names[2]})
          if (withText(n, name)) lit.push_back(name);
      return false;
    });
    std::sort(lit.begin(), lit.end());
    lit.erase(std::unique(lit.begin(), lit.end()), lit.end());
    return lit;
  };
  EXPECT_TRUE(looks([&](const JSONValue& t) { return litRows(t) == names ? &t : nullptr; }, 20s))
      << "Ctrl+A lit: " << (tree ? listing(litRows(*tree)) : "(no tree)");
  const fs::path shot = desk.root / "shots" / "library-add-select-all.png";
  EXPECT_EQ(desk.grab(library, shot), "");
  keepShot(shot);
  const auto accept = looks([](const JSONValue& t) { return panelButton(t, "Add"); }, 10s);
  ASSERT_TRUE(accept) << "the panel offers no Add";
  clickIn(*accept);
  std::size_t kept = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        kept = 0;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(desk.root / "Sounds", ec))
          if (e.path().extension() == ".wav") ++kept;
        return kept == names.size();
      },
      60s))
      << "the shelf took " << kept << " of the " << names.size() << " sounds";
}

// The brief's length fields read a bare number as minutes, a leading zero
// and all, and Continue stores them so.
TEST(DirectorKeysDesktop, TheBriefsLengthReadsABareNumberAsMinutes) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Untitled film");
  desk.start();
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "titleField"); });
  ASSERT_TRUE(title) << "the brief step never showed";
  desk.click(*title);
  desk.type("Harbour Crossing");
  desk.key("Tab");
  desk.type("A ferry leaves at dawn.");
  desk.key("Tab");
  desk.type("Quiet.");
  for (const auto& typed : {std::pair<std::string, std::string>{"lengthMin", "90"}, {"lengthMax", "0130"}}) {
    const std::string field = typed.first, digits = typed.second;
    auto at = desk.waitForItem([&](const JSONValue& t) { return named(t, field); });
    ASSERT_TRUE(at) << "no " << field;
    desk.click(*at);
    desk.type(digits);
    EXPECT_TRUE(desk.shows([&](const JSONValue& t) -> const JSONValue* {
      const JSONValue* f = named(t, field);
      return f ? withText(*f, digits) : nullptr;
    })) << field
        << " never held " << digits;
  }
  (void)keysShot(desk, "brief-length-typed");
  desk.key("ctrl+Return");
  const auto stored = [&] {
    return desk.sql(
        "SELECT json_extract(CAST(payload AS TEXT), '$.lengthMin') || '-' || "
        "json_extract(CAST(payload AS TEXT), '$.lengthMax') FROM directing WHERE key = 'brief'");
  };
  EXPECT_TRUE(waitFor([&] { return stored() == "5400.0-7800.0" || stored() == "5400-7800"; }, 60s)) << stored();
}

// On the films welcome, "A Story…" opens the story's panel, and the file
// chosen there comes into the new film as its story.
TEST(DirectorKeysDesktop, AStoryOnTheFilmsWelcomeOpensTheStorysPanelAndBringsAStory) {
  DesktopSession desk;
  // No film at all: the films screen shows its welcome.
  std::ofstream(desk.root / "Videos" / "Crossing.md") << "# The Crossing\n\nA ferry leaves at dawn.\n";
  desk.opensFilm = false;
  desk.start();
  auto from = desk.waitForItem([](const JSONValue& t) { return named(t, "welcomeStartFrom"); });
  ASSERT_TRUE(from) << "the films welcome never showed";
  // A click just as the page fades in can be lost: clicked again while no menu shows.
  std::optional<JSONValue> story;
  for (int attempt = 0; attempt < 4 && !story; ++attempt) {
    if (!named(desk.items(), "startFromMenu")) desk.click(*from);
    story = desk.waitForItem([](const JSONValue& t) { return withText(t, "A Story…"); }, 5s);
  }
  ASSERT_TRUE(story) << "the Start from menu offers no story";
  desk.click(*story);
  auto title = desk.waitForItem([](const JSONValue& t) { return named(t, "dialogTitleBarLabel"); }, 30s);
  ASSERT_TRUE(title) << "A Story… opened no panel";
  EXPECT_EQ(title->value("text", ""), "Start from a story");
  auto row = desk.waitForItem([](const JSONValue& t) { return panelRow(t, "Crossing.md"); }, 20s);
  ASSERT_TRUE(row) << "the panel does not list the story";
  desk.click(*row);
  auto start = desk.waitForItem([](const JSONValue& t) { return panelButton(t, "Start"); }, 10s);
  ASSERT_TRUE(start);
  desk.click(*start);
  // The new film keeps the file as a story.
  std::string kind;
  EXPECT_TRUE(waitFor(
      [&] {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(desk.root.path(), ec))
          if (e.path().filename() == "project.sqlite" && e.path().parent_path() != desk.film) {
            kind = trimmed(desk.run("sqlite3", {"-cmd", ".timeout 10000", e.path().string(),
                                                "SELECT json_extract(CAST(payload AS TEXT), '$.kind') FROM "
                                                "directing WHERE key = 'script'"})
                               .output);
            if (!kind.empty()) return true;
          }
        return false;
      },
      60s))
      << "no film took the story";
  EXPECT_EQ(kind, "story");
}

// Return is the films welcome's default action: it makes a new film while the
// page shows, whatever holds the keyboard there, here the "Start from"
// button its menu closed back onto.
TEST(DirectorKeysDesktop, ReturnOnTheFilmsWelcomeMakesANewFilm) {
  DesktopSession desk;
  desk.opensFilm = false;
  desk.start();
  auto from = desk.waitForItem([](const JSONValue& t) { return named(t, "welcomeStartFrom"); });
  ASSERT_TRUE(from) << "the films welcome never showed";
  std::optional<JSONValue> menu;
  for (int attempt = 0; attempt < 4 && !menu; ++attempt) {
    desk.click(*from);
    menu = desk.waitForItem([](const JSONValue& t) { return withText(t, "A Story…"); }, 5s);
  }
  ASSERT_TRUE(menu) << "the Start from menu never opened";
  desk.key("Escape");
  ASSERT_TRUE(waitFor([&] { return !withText(desk.items(), "A Story…"); }, 10s)) << "Escape left the menu open";
  const fs::path made = desk.root / "Videos" / "Korvessan" / "Untitled film.korvessan" / "project.sqlite";
  std::error_code ec;
  EXPECT_FALSE(fs::exists(made, ec)) << "Escape made a film";
  desk.key("Return");
  EXPECT_TRUE(waitFor([&] { return fs::exists(made, ec); }, 30s)) << "Return on the welcome made no film";
}

// Escape on the footage step opens the brief sheet while the step shows,
// whatever holds the keyboard there: after the sheet was cancelled with a
// click, and after the editor's popover, closed with Escape, left the
// keyboard on no item. The sheet and the popover keep their own Escape.
TEST(DirectorKeysDesktop, EscapeOnTheFootageStepOpensTheBriefWhateverHoldsTheKeyboard) {
  DesktopSession desk;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    Brief brief;
    brief.logline = "A ferry crosses at night.";
    brief.feeling = "Quiet.";
    store->brief().saveBrief(brief, desk.root / "styles");
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "chooseFolder"); }, 60s))
      << "the footage step never showed";
  auto shown = [&](const char* name, bool on) {
    return waitFor([&] { return (named(desk.items(), name) != nullptr) == on; }, 20s);
  };
  desk.key("Escape");
  ASSERT_TRUE(shown("briefSheet", true)) << "Escape on the footage step opened no brief";
  auto cancel = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* sheet = named(t, "briefSheet");
    return sheet ? named(*sheet, "cancel") : nullptr;
  });
  ASSERT_TRUE(cancel);
  desk.click(*cancel);
  ASSERT_TRUE(shown("briefSheet", false)) << "Cancel left the brief open";
  desk.key("Escape");
  EXPECT_TRUE(shown("briefSheet", true)) << "after Cancel, Escape opened no brief; the keyboard was at "
                                         << keyboardAt(desk.items());
  desk.key("Escape");
  ASSERT_TRUE(shown("briefSheet", false)) << "Escape left the brief open";

  auto pill = desk.waitForItem([](const JSONValue& t) { return named(t, "editorPillButton"); });
  ASSERT_TRUE(pill);
  std::optional<JSONValue> popover;
  for (int attempt = 0; attempt < 4 && !popover; ++attempt) {
    desk.click(*pill);
    popover = desk.waitForItem([](const JSONValue& t) { return named(t, "editorStatusPopover"); }, 5s);
  }
  ASSERT_TRUE(popover) << "the editor's popover never opened";
  desk.key("Escape");
  EXPECT_TRUE(shown("editorStatusPopover", false)) << "Escape left the editor's popover open";
  EXPECT_FALSE(named(desk.items(), "briefSheet")) << "Escape in the editor's popover opened the brief";
  desk.key("Escape");
  EXPECT_TRUE(shown("briefSheet", true)) << "with the keyboard at " << keyboardAt(desk.items())
                                         << ", Escape opened no brief";
}

// Set to start a new film, the application opens one with the editor set-up
// sheet over it, where the director chooses who edits.
TEST(DirectorKeysDesktop, ANewFilmOpensWithTheEditorSetUpSheet) {
  DesktopSession desk;
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("whenOpening", std::string("newFilm"));
  desk.opensFilm = false;
  desk.start();
  EXPECT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "editorSetupSheet"); }, 30s))
      << "the new film opened without the editor set-up sheet";
  std::error_code ec;
  EXPECT_TRUE(fs::exists(desk.root / "Videos" / "Korvessan" / "Untitled film.korvessan" / "project.sqlite", ec));
}

// The films screen with the editor set to Codex: its pill names Codex, and
// the welcome's "Start from" draws its chevron, light on the button's face.
TEST(DirectorKeysDesktop, TheFilmsScreensPillNamesTheChosenProgramAndStartFromShowsItsChevron) {
  DesktopSession desk;
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("codex"));
  desk.opensFilm = false;
  desk.start();
  auto from = desk.waitForItem([](const JSONValue& t) { return named(t, "welcomeStartFrom"); });
  ASSERT_TRUE(from) << "the films welcome never showed";
  const JSONValue tree = desk.items();
  const JSONValue* pill = named(tree, "filmsPill");
  ASSERT_TRUE(pill);
  // The program's picture is named for who edits, drawn or not.
  bool codex = false;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
    codex = codex || n.value("accessibleName", "") == "Codex";
    if (auto c = n.find("children"); c != n.end())
      for (const JSONValue& child : *c) walk(child);
  };
  walk(*pill);
  EXPECT_TRUE(codex) << "the pill names no Codex";
  const JSONValue* chevron = named(*from, "trailingIcon");
  ASSERT_TRUE(chevron) << "Start from draws no chevron";
  EXPECT_FALSE(chevron->value("text", "").empty());
  // The welcome fades in: looked at until it stands.
  const fs::path shot = desk.root / "shots" / "start-from.png";
  const std::pair<int, int> at = centre(*chevron);
  double brightest = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        if (!desk.grab("root", shot).empty()) return false;
        ChildRun read =
            desk.run("convert", {shot.string(), "-crop",
                                 "8x8+" + std::to_string(at.first - 4) + "+" + std::to_string(at.second - 4),
                                 "-colorspace", "Gray", "-format", "%[fx:maxima]", "info:"});
        brightest = 0;
        std::from_chars(read.output.data(), read.output.data() + read.output.size(), brightest);
        return brightest > 0.5;
      },
      30s))
      << "the chevron's place is dark: " << brightest;
  keepShot(shot);
}

// Film › Film Settings… with no film open opens the settings window on its
// Editor tab, even when it was last left on another.
TEST(DirectorKeysDesktop, FilmSettingsWithNoFilmOpensTheSettingsWindowOnTheEditorTab) {
  DesktopSession desk;
  desk.opensFilm = false;
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "welcomeStartFrom"); })) << "no films screen";
  const auto open = [&] {
    auto film = desk.waitForItem([](const JSONValue& t) {
      return findItem(t, [](const JSONValue& n) {
        return n.value("objectName", "") == "menuTitle" && n.value("text", "") == "Film";
      });
    });
    ASSERT_TRUE(film) << "no Film menu";
    desk.click(*film);
    auto entry = desk.waitForItem([](const JSONValue& t) {
      return findItem(t, [](const JSONValue& n) {
        return n.value("objectName", "") == "nativeItem" && n.value("text", "") == "Film Settings…";
      });
    });
    ASSERT_TRUE(entry) << "the Film menu has no Film Settings…";
    desk.click(*entry);
  };
  // Left on General first.
  const std::string general = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(general.empty()) << "no settings window";
  desk.keyTo(general, "ctrl+w");
  ASSERT_TRUE(waitFor([&] { return desk.shownWindow("General").empty(); }, 20s));
  desk.focus();
  open();
  std::string editor;
  EXPECT_TRUE(waitFor([&] { return !(editor = desk.shownWindow("Editor")).empty(); }, 30s))
      << "Film Settings… opened no settings window on its Editor tab";
}

namespace korvessan::tab_table_desktop {
namespace {

// One sheet, pane or form: how it is opened, the window it shows in (the
// film window when none is named), its stops in reading order, each by the
// name the keyboard walk gives it, and how it is closed.
struct TabTableRow {
  std::string what;
  std::function<bool(const DesktopSession&)> open;
  std::string window;
  std::vector<std::string> stops;
  std::function<void(const DesktopSession&)> close;
};

std::string tabStopName(const std::string& at) {
  return at.substr(0, at.rfind('@'));
}

std::string tabKeyboardNow(const DesktopSession& desk, const std::string& window) {
  if (window.empty()) return keyboardAt(desk.items());
  const auto tree = desk.windowItems(window);
  return tree ? keyboardAt(*tree) : std::string();
}

// Presses `key` until the keyboard comes back to a stop it has been at: the
// stops of one turn round the sheet, each with where it stands. Each press
// is read once the keyboard has left where it was, so none is missed.
std::vector<std::string> tabTurn(const DesktopSession& desk, const std::string& key, const std::string& window,
                                 int most) {
  std::vector<std::string> seen;
  std::string at = tabKeyboardNow(desk, window);
  // A sheet still coming in may let its first press go by: only a third
  // press that doesn't move the keyboard says the sheet has one stop.
  int unmoved = 0;
  for (int press = 0; press < most; ++press) {
    const std::string to = window.empty() ? std::string() : desk.shownWindow(window);
    const int taken = desk.keysTaken(to);
    if (window.empty())
      desk.key(key);
    else
      desk.keyTo(to, key);
    std::string now;
    // Read once the window has answered the press, so a slow one is never
    // taken for a stop that keeps the keyboard.
    desk.pressAnswered(
        taken, to,
        [&] {
          now = tabKeyboardNow(desk, window);
          return !now.empty() && now != at;
        },
        30s);
    if (now == at && seen.empty() && !at.empty() && ++unmoved < 3) continue;
    // A sheet of one stop: Tab keeps the keyboard where it is.
    if (now == at && seen.empty() && !at.empty()) return {at};
    if (now.empty() || now == at) break;
    if (const auto again = std::find(seen.begin(), seen.end(), now); again != seen.end()) {
      seen.erase(seen.begin(), again);
      return seen;
    }
    seen.push_back(now);
    at = now;
  }
  return seen;
}

// The turn's names, begun at `first` (as the keyboard may enter the turn anywhere).
std::vector<std::string> tabTurnFrom(const std::vector<std::string>& turn, const std::string& first) {
  std::vector<std::string> names;
  for (const auto& at : turn) names.push_back(tabStopName(at));
  const auto start = std::find(names.begin(), names.end(), first);
  if (start != names.end()) std::rotate(names.begin(), start, names.end());
  return names;
}

std::string tabNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += n + " | ";
  return out;
}

void checkTabRow(const DesktopSession& desk, const TabTableRow& row) {
  SCOPED_TRACE(row.what);
  ASSERT_TRUE(row.open(desk)) << "could not open " << row.what;
  const int most = std::max(int(row.stops.size()) * 2 + 4, 30);
  const auto forward = tabTurn(desk, "Tab", row.window, most);
  std::cout << row.what << " Tab: " << listing(forward) << "\n";
  EXPECT_EQ(tabNames(tabTurnFrom(forward, row.stops.front())), tabNames(row.stops));
  const auto back = tabTurn(desk, "shift+Tab", row.window, most);
  std::cout << row.what << " Shift+Tab: " << listing(back) << "\n";
  const std::vector<std::string> reversed(row.stops.rbegin(), row.stops.rend());
  EXPECT_EQ(tabNames(tabTurnFrom(back, reversed.front())), tabNames(reversed));
  std::string file;
  for (char c : row.what) file += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
  const fs::path shot = desk.root / "shots" / ("tab-walk-" + file + ".png");
  EXPECT_EQ(desk.grab(row.window.empty() ? "root" : desk.shownWindow(row.window), shot), "");
  keepShot(shot);
  if (row.close) row.close(desk);
}

std::function<bool(const DesktopSession&)> tabOpensByKey(std::string key, std::string sheet) {
  return [key, sheet](const DesktopSession& desk) {
    return desk.keyUntil(key, [sheet](const JSONValue& t) { return named(t, sheet); }).has_value();
  };
}

std::function<void(const DesktopSession&)> tabClosesByEscape(std::string sheet) {
  return [sheet](const DesktopSession& desk) {
    desk.key("Escape");
    EXPECT_TRUE(desk.shows([sheet](const JSONValue& t) { return named(t, sheet) ? nullptr : &t; }, 20s))
        << "Escape left " << sheet << " open";
  };
}

// A click on a named item of the settings window, shown on pane `from`,
// until the pane titled `title` shows.
bool tabClickSettings(const DesktopSession& desk, const std::string& settings, const std::string& from,
                      const std::string& name, const std::string& title) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto items = desk.windowItems(from);
    const JSONValue* item = items ? named(*items, name) : nullptr;
    if (!item) return false;
    const auto [x, y] = centre(*item);
    desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(x), std::to_string(y), "click", "1"});
    if (waitFor([&] { return !desk.shownWindow(title).empty(); }, 10s)) return true;
  }
  return false;
}

// A sheet opened from the menu bar: the menu titled `menu`, then its entry
// titled `entry`, until the sheet named `sheet` shows.
std::function<bool(const DesktopSession&)> tabOpensFromMenu(std::string menu, std::string entry, std::string sheet) {
  return [menu, entry, sheet](const DesktopSession& desk) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      auto title = desk.waitForItem(
          [&](const JSONValue& t) {
            return findItem(t, [&](const JSONValue& n) {
              return n.value("objectName", "") == "menuTitle" && n.value("text", "") == menu;
            });
          },
          10s);
      if (!title) continue;
      desk.click(*title);
      auto item = desk.waitForItem(
          [&](const JSONValue& t) {
            return findItem(t, [&](const JSONValue& n) {
              return n.value("objectName", "") == "nativeItem" && n.value("text", "") == entry;
            });
          },
          10s);
      if (!item) {
        desk.key("Escape");
        continue;
      }
      desk.click(*item);
      if (desk.waitForItem([&](const JSONValue& t) { return named(t, sheet); }, 15s)) return true;
    }
    return false;
  };
}

}  // namespace

// Tab and Shift+Tab walk every field and control of the film window's
// sheets, the composer and the settings window's panes in reading order,
// round and back, in one turn that keeps to the sheet or pane.
TEST(DirectorKeysDesktop, TabAndShiftTabWalkEverySheetAndPaneInReadingOrder) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    film.store->notes().addComment("Warmer at the quay", "Director", std::nullopt, film.store->revision(), std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt);
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", [](const JSONValue& t) { return named(t, "sceneStrip"); }));
  const std::vector<TabTableRow> rows = {
      {"the note composer",
       tabOpensByKey("n", "noteEditor"),
       {},
       // The window's main button carries the note on, and Tab goes back into the note from it.
       {"noteEditor", "kind-feeling", "kind-story", "kind-pace", "kind-picture", "kind-sound", "doneButton",
        "primaryButton"},
       tabClosesByEscape("noteEditor")},
      {"the turnover sheet",
       tabOpensByKey("ctrl+Return", "turnoverSheet"),
       {},
       {"compactNoteRow", "latitudeGroup", "waitForOK", "turnoverCancel", "turnoverConfirm"},
       tabClosesByEscape("turnoverSheet")},
      {"the look sheet",
       tabOpensByKey("ctrl+alt+l", "lookSheet"),
       {},
       {"still-2.0", "tile-None", "GateSwitch", "GateSwitch", "GateSwitch", "GateSwitch", "GateSwitch", "GateSwitch",
        "GateSwitch", "GateSwitch", "GateSwitch", "GateSwitch", "GateSwitch", "applyTo", "cancelLook", "useThisLook"},
       tabClosesByEscape("lookSheet")},
      {"the brief sheet",
       tabOpensByKey("ctrl+b", "briefSheet"),
       {},
       {"titleField", "editor", "editor", "input", "input", "input", "shapePicker", "styleField", "newStyleMenu",
        "addMustKeep", "addReference", "input", "cancel", "saveBrief"},
       tabClosesByEscape("briefSheet")},
      {"the share sheet",
       tabOpensByKey("ctrl+shift+s", "shareSheet"),
       {},
       {"exportButton", "copyRequest", "GateButton"},
       tabClosesByEscape("shareSheet")},
  };
  for (const auto& row : rows) checkTabRow(desk, row);

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "no settings window";
  const auto pane = [&](std::string key, std::string title) {
    return [&settings, key, title](const DesktopSession& d) { return !d.keyUntilWindow(key, title, settings).empty(); };
  };
  const std::vector<TabTableRow> panes = {
      {"Settings › General",
       pane("ctrl+1", "General"),
       "General",
       {"GateSelect", "GateSwitch", "GateSwitch", "GateSelect", "audioOutputSelect", "GateSwitch", "GateSelect"},
       {}},
      {"Settings › Editor",
       pane("ctrl+2", "Editor"),
       "Editor",
       {"latitudeCard-exact", "latitudeCard-faithful", "latitudeCard-free", "waitForReadBackSwitch",
        "cutFeelingTwoWaysSwitch", "askBeforeGuessingSwitch", "changeConflictOrder"},
       {}},
      {"Settings › Engines",
       pane("ctrl+3", "Engines"),
       "Engines",
       {"useRecommended", "Editor runs on", "transcriptionEngine", "GateSegmented", "copyCommand", "GateSwitch",
        "addKey", "askAboveSelect", "stopAtSelect"},
       {}},
      {"Settings › Cutting",
       pane("ctrl+4", "Cutting"),
       "Cutting",
       {"stepDown", "stepUp", "frameRateSelect", "loudnessSelect", "duckingSelect", "transitionsSelect",
        "changeLooksFolder", "showLooksFolder", "convertLogSwitch"},
       {}},
      {"Settings › Styles",
       pane("ctrl+5", "Styles"),
       "Styles",
       {"houseRow", "newStyle", "changeFolder", "showFolder"},
       {}},
      {"Settings › Library",
       pane("ctrl+6", "Library"),
       "Library",
       {"librarySummaryRow", "GateButton", "GateButton", "GateButton"},
       {}},
      {"Settings › Notifications",
       pane("ctrl+7", "Notifications"),
       "Notifications",
       {"GateSwitch", "GateSwitch", "GateSwitch", "notifyOutsideSelect", "notifyDeliverySwitch", "GateSwitch",
        "notificationSoundSelect"},
       {}},
      {"Settings › Shortcuts",
       pane("ctrl+8", "Shortcuts"),
       "Shortcuts",
       // The search, Restore Defaults, then every key one can change.
       {"shortcutsPaneSearch",         "restoreShortcuts",          "shortcutKeys-commandMenu",
        "shortcutKeys-shortcutsList",  "shortcutKeys-turnOver",     "shortcutKeys-lockScene",
        "shortcutKeys-share",          "shortcutKeys-playPause",    "shortcutKeys-mark",
        "shortcutKeys-startScreening", "shortcutKeys-region",       "shortcutKeys-dropDraft",
        "shortcutKeys-editCell",       "shortcutKeys-rowNote",      "shortcutKeys-circle",
        "shortcutKeys-openTake",       "shortcutKeys-nextTake",     "shortcutKeys-assemble",
        "shortcutKeys-playChanges",    "shortcutKeys-acceptAnswer", "shortcutKeys-reply",
        "shortcutKeys-revert"},
       {}},
      {"Settings › Storage",
       pane("ctrl+9", "Storage"),
       "Storage",
       {"changeLibrary", "footageImport", "clearCache"},
       {}},
      {"Settings › Sharing",
       [&settings](const DesktopSession& d) {
         return tabClickSettings(d, settings, "Storage", "settingsTab-sharing", "Sharing");
       },
       "Sharing",
       {"creditSwitch"},
       {}},
      {"Settings › Styles › New style",
       [&settings](const DesktopSession& d) {
         return !d.keyUntilWindow("ctrl+5", "Styles", settings).empty() &&
                tabClickSettings(d, settings, "Styles", "newStyle", "New style");
       },
       "New style",
       // Add and Make Style wait for words, so they are no stops yet.
       {"settingsBack", "nameField", "summaryField", "pendingArea", "pendingField", "cancel"},
       {}},
  };
  for (const auto& row : panes) checkTabRow(desk, row);
}

// The sheets of a film with nothing left open: "Who’s editing?" as it opens
// by itself, the lock picture sheet, the two sheets the Film menu opens,
// and once the picture is locked the deliver sheet.
TEST(DirectorKeysDesktop, TabAndShiftTabWalkTheSetUpLockAndDeliverSheetsInReadingOrder) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  }
  desk.start();
  const std::vector<TabTableRow> rows = {
      {"the set-up sheet",
       [](const DesktopSession& d) {
         return d.waitForItem([](const JSONValue& t) { return named(t, "editorSetupSheet"); }, 60s).has_value();
       },
       {},
       {"copyButton", "copyButton", "copyButton", "GateSegmented", "Speed and quality", "ownSessionLink", "setupCancel",
        "setupPrimary"},
       tabClosesByEscape("editorSetupSheet")},
      {"the lock picture sheet",
       tabOpensByKey("ctrl+shift+l", "lockPictureSheet"),
       {},
       {"cancel", "lockPictureButton"},
       // Locking it, so the deliver sheet can open.
       [](const DesktopSession& d) {
         const auto gone = [](const JSONValue& t) { return named(t, "lockPictureSheet") ? nullptr : &t; };
         bool locked = false;
         for (int attempt = 0; attempt < 5 && !locked; ++attempt) {
           auto button = d.waitForItem([](const JSONValue& t) { return named(t, "lockPictureButton"); }, 10s);
           if (button) d.click(*button);
           locked = d.shows(gone, 10s);
         }
         EXPECT_TRUE(locked) << "the lock picture sheet stayed";
       }},
      {"the learn a technique sheet",
       tabOpensFromMenu("Film", "Learn a Technique…", "learnTechniqueSheet"),
       {},
       // The main button waits for a link or a file, so it is no stop yet.
       {"learnLink", "GateButton", "editor", "learnCancel"},
       tabClosesByEscape("learnTechniqueSheet")},
      {"the style from a video sheet",
       tabOpensFromMenu("Film", "Make a Style from a Video…", "styleFromVideoSheet"),
       {},
       {"linkInput", "chooseFile", "addVideo", "editor", "cancel"},
       tabClosesByEscape("styleFromVideoSheet")},
      {"the deliver sheet",
       tabOpensByKey("ctrl+e", "deliverSheet"),
       {},
       // Captions are off with no transcript, so no stop.
       {"output-master", "output-web", "output-hevc", "output-timeline", "folderMenu", "desktopLink", "cancel",
        "deliverButton"},
       // Its folder list: the folders, a divider, then "Choose…".
       [](const DesktopSession& d) {
         bool open = false;
         for (int attempt = 0; attempt < 5 && !open; ++attempt) {
           auto box = d.waitForItem([](const JSONValue& t) { return named(t, "folderMenu"); }, 10s);
           if (box) d.click(*box);
           open = d.shows([](const JSONValue& t) { return withText(t, "Choose\u2026"); }, 10s);
         }
         ASSERT_TRUE(open) << "the folder list didn't open";
         std::vector<std::string> listed;
         // The list's rows: a divider by its name, an item by its spoken title.
         std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
           if (!n.value("visible", false)) return;
           if (n.value("objectName", "") == "menuDivider")
             listed.push_back("—");
           else if (!n.value("accessibleName", "").empty())
             listed.push_back(n.value("accessibleName", ""));
           if (n.contains("children"))
             for (const auto& child : n["children"]) walk(child);
         };
         std::function<void(const JSONValue&)> lists = [&](const JSONValue& n) {
           if (!n.value("visible", false)) return;
           if (n.value("objectName", "") == "menuList") return walk(n);
           if (n.contains("children"))
             for (const auto& child : n["children"]) lists(child);
         };
         lists(d.items());
         ASSERT_GE(listed.size(), 3u) << ::testing::PrintToString(listed);
         EXPECT_EQ(listed.back(), "Choose\u2026") << ::testing::PrintToString(listed);
         EXPECT_EQ(listed[listed.size() - 2], "—") << ::testing::PrintToString(listed);
         EXPECT_EQ(std::count(listed.begin(), listed.end(), "—"), 1) << ::testing::PrintToString(listed);
         d.key("Escape");
         EXPECT_TRUE(d.shows([](const JSONValue& t) { return withText(t, "Choose\u2026") ? nullptr : &t; }, 20s));
         tabClosesByEscape("deliverSheet")(d);
       }},
  };
  for (const auto& row : rows) checkTabRow(desk, row);
}

}  // namespace korvessan::tab_table_desktop
