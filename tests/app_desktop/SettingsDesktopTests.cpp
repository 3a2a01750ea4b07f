// The settings window in the running korvessan-app on an X server of the
// test's own: Ctrl+, opens it beside the main window, 940 wide, on General;
// Ctrl+4 shows Cutting (its title follows), Ctrl+3 the Engines pane with the
// services groups offering a key; Escape closes it. On Engines the "This
// computer" group names this machine's processor, and "Use Recommended"
// writes its advice to the shared settings file. On Editor (Ctrl+2) a click
// on "Take a pass" reaches the preferences file and, once, the open film's
// store, read back with sqlite3, and Tab reaches a card, ringed, that
// Space chooses; Tab down the Engines and Cutting panes keeps each control in sight. The menus' Ctrl+W closes the
// window as the one holding the keyboard, leaving the film open. On General the keys walk the "When Korvessan opens"
// menu: Down lights each choice, Return stores the lit one, Esc closes the menu and leaves the window. On Engines, with
// the director's own session chosen, a click on "How to connect" shows the
// "Connect an editor" alert over the settings window, and Done closes it.
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(SettingsDesktop, CtrlCommaOpensTheSettingsWindowCtrl4ShowsCuttingAndEscapeClosesIt) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window on General";
  EXPECT_NE(settings, desk.window) << "a second window";
  EXPECT_EQ(desk.widthOf(settings), 940);

  const std::string cutting = desk.keyUntilWindow("ctrl+4", "Cutting", settings);
  ASSERT_EQ(cutting, settings) << "Ctrl+4 shows Cutting in the same window";

  // Engines holds the services groups: no key is kept here, so they offer one.
  const std::string engines = desk.keyUntilWindow("ctrl+3", "Engines", settings);
  ASSERT_EQ(engines, settings) << "Ctrl+3 shows Engines in the same window";
  EXPECT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("Engines");
        return tree && named(*tree, "addKey");
      },
      20s))
      << "the Engines pane shows no services groups";

  const bool closed = desk.pressUntil(
      "Escape", settings,
      [&](std::chrono::seconds limit) { return waitFor([&] { return desk.shownWindow("Engines").empty(); }, limit); },
      4, 10s);
  EXPECT_TRUE(closed) << "Escape closes the settings window";
  EXPECT_FALSE(desk.shownWindow("Korvessan").empty()) << "the main window stays";

  // Opened again it comes back on the tab it was left on, and the stored tab stays.
  const std::string again = desk.keyUntilWindow("ctrl+comma", "Engines", {}, 20s);
  EXPECT_FALSE(again.empty()) << "Ctrl+, opened the settings window on another tab than Engines";
  const fs::path preferences = desk.root / "config" / std::string(EditorSetup::preferencesFile);
  EXPECT_NE(readFile(preferences).find("\"engines\""), std::string::npos) << readFile(preferences);
}

TEST(SettingsDesktop, CtrlWInTheSettingsWindowClosesOnlyThatWindow) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";

  const bool closed = desk.pressUntil(
      "ctrl+w", settings,
      [&](std::chrono::seconds limit) { return waitFor([&] { return desk.shownWindow("General").empty(); }, limit); },
      4, 10s);
  EXPECT_TRUE(closed) << "Ctrl+W in the settings window closes it";
  EXPECT_FALSE(desk.shownWindow("Korvessan").empty()) << "the main window and its film stay";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "filmWindow"); })) << "the film was closed";
}

const JSONValue* shownNamed(const JSONValue& tree, const std::string& name) {
  return findItem(tree, [&](const JSONValue& n) {
    return json::asString(json::member(n, "objectName")) == name &&
           json::asBool(json::member(n, "visible")).value_or(false);
  });
}

TEST(SettingsDesktop, TheEnginesPaneNamesThisProcessorAndUseRecommendedStoresTheAdvice) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  // Whisper chosen, so the advice (always the on-device engine) differs.
  const fs::path shared = desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json");
  SettingsStore(shared).set("transcriptionEngine", std::string("whisper"));
  SettingsStore(shared).set("lookAutomatically", false);
  desk.start();
  ASSERT_FALSE(desk.window.empty());

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  const std::string engines = desk.keyUntilWindow("ctrl+3", "Engines", settings);
  ASSERT_EQ(engines, settings);

  std::ifstream cpuinfo("/proc/cpuinfo");
  std::stringstream info;
  info << cpuinfo.rdbuf();
  std::string chip = "This computer";
  if (const auto at = info.str().find("model name"); at != std::string::npos) {
    const auto colon = info.str().find(':', at), end = info.str().find('\n', at);
    chip = trimmed(info.str().substr(colon + 1, end - colon - 1));
    chip.erase(0, chip.find_first_not_of(" \t"));
  }
  // A click while the pane still lays out its groups below can be lost: it
  // is tried again where the button is then.
  bool used = false;
  for (int attempt = 0; attempt < 5 && !used; ++attempt) {
    std::optional<JSONValue> button;
    EXPECT_TRUE(waitFor(
        [&] {
          const auto tree = desk.windowItems("Engines");
          if (!tree || !withText(*tree, chip)) return false;
          if (const JSONValue* b = shownNamed(*tree, "useRecommended")) button = *b;
          return button.has_value();
        },
        30s))
        << "the facts row names no " << chip << ", or nothing is recommended";
    ASSERT_TRUE(button);
    const auto at = centre(*button);
    ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(at.first),
                                            std::to_string(at.second), "click", "1"});
    EXPECT_EQ(clicked.termination.status, 0) << clicked.errors;
    used = waitFor([&] { return SettingsStore(shared).text("transcriptionEngine") == "apple"; }, 10s);
  }
  EXPECT_TRUE(used) << "Use Recommended left the transcription engine as it was";
  EXPECT_TRUE(SettingsStore(shared).text("lookEngine").has_value()) << "the look engine is stored";
  EXPECT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("Engines");
        return tree && shownNamed(*tree, "inUse") && !shownNamed(*tree, "useRecommended");
      },
      20s))
      << "the recommended row still offers the advice";
}

TEST(SettingsDesktop, HowToConnectShowsTheConnectAlertOverTheSettingsWindow) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_FALSE(desk.window.empty());

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  const std::string engines = desk.keyUntilWindow("ctrl+3", "Engines", settings);
  ASSERT_EQ(engines, settings);

  // A click while the pane still lays out its groups can be lost: it is
  // tried again where the words are then.
  std::optional<JSONValue> alert;
  for (int attempt = 0; attempt < 5 && !alert; ++attempt) {
    std::optional<std::pair<int, int>> words;
    waitFor(
        [&] {
          const auto tree = desk.windowItems("Engines");
          if (const JSONValue* found = tree ? named(*tree, "howToConnect") : nullptr) words = centre(*found);
          return words.has_value();
        },
        20s);
    ASSERT_TRUE(words) << "the Who edits group shows no How to connect";
    ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(words->first),
                                            std::to_string(words->second), "click", "1"});
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
    waitFor(
        [&] {
          const auto tree = desk.windowItems("Engines");
          if (const JSONValue* found = tree ? named(*tree, "desktopAlert") : nullptr) alert = *found;
          return alert.has_value();
        },
        15s);
  }
  ASSERT_TRUE(alert) << "How to connect showed no alert over the settings window";
  EXPECT_TRUE(withText(*alert, "Connect an editor"));
  // The configuration to copy stands in a box 420 by 150, in the
  // monospaced face at 11, regular, as code is read.
  const JSONValue* box = named(*alert, "desktopAlertAccessoryBox");
  const JSONValue* config = named(*alert, "desktopAlertAccessoryText");
  ASSERT_TRUE(box && config);
  EXPECT_NEAR(box->value("width", 0.0), 420, 0.01);
  EXPECT_NEAR(box->value("height", 0.0), 150, 0.01);
  EXPECT_NEAR(config->value("fontPixels", 0.0), 11, 0.01);
  EXPECT_EQ(config->value("fontWeight", 0), 400);
  EXPECT_EQ(config->value("fontFamily", ""), "JetBrains Mono");
  EXPECT_NE(json::asString(json::member(*config, "text")).value_or("").find("\"mcpServers\""), std::string::npos);
  const JSONValue* done = named(*alert, "desktopAlertButton2");
  ASSERT_TRUE(done);
  EXPECT_EQ(json::asString(json::member(*done, "text")), "Done");
  // A click read off a tree taken while the alert still came in can land
  // beside its button on a loaded machine: clicked again where it stands now.
  const auto gone = [&] {
    const auto tree = desk.windowItems("Engines");
    return tree && !named(*tree, "desktopAlert");
  };
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    const auto tree = desk.windowItems("Engines");
    const JSONValue* shown = tree ? named(*tree, "desktopAlertButton2") : nullptr;
    if (!shown) {
      closed = gone();
      break;
    }
    const auto at = centre(*shown);
    ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(at.first),
                                            std::to_string(at.second), "click", "1"});
    ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
    closed = waitFor(gone, attempt < 2 ? 10s : 20s);
  }
  EXPECT_TRUE(closed) << "Done left the alert up";
}

TEST(SettingsDesktop, TakeAPassOnTheEditorPaneReachesTheOpenFilmOnce) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const auto summaries = [&] {
    return trimmed(desk.run("sqlite3", {(desk.film / "project.sqlite").string(),
                                        "SELECT summary FROM events WHERE kind = 'directing.updated' ORDER BY id;"})
                       .output);
  };
  const std::string before = summaries();

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  const std::string editor = desk.keyUntilWindow("ctrl+2", "Editor", settings);
  ASSERT_EQ(editor, settings) << "Ctrl+2 shows Editor";

  std::optional<std::pair<int, int>> card;
  waitFor(
      [&] {
        const auto tree = desk.windowItems("Editor");
        if (const JSONValue* found = tree ? named(*tree, "latitudeCard-free") : nullptr) card = centre(*found);
        return card.has_value();
      },
      20s);
  ASSERT_TRUE(card) << "the Editor pane shows no latitude cards";
  ChildRun clicked = desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(card->first),
                                          std::to_string(card->second), "click", "1"});
  ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;

  const fs::path prefs = desk.root / "config" / "korvessan-app.json";
  EXPECT_TRUE(waitFor([&] { return summaries() != before; }, 20s)) << "no directing event came";
  std::string added = summaries().substr(before.size());
  if (!added.empty() && added.front() == '\n') added.erase(0, 1);
  EXPECT_EQ(added, "Freedom: Take a pass") << "one event";
  const JSONValue stored = JSONValue::parse(readFile(prefs));
  // Each value is kept under its kind.
  EXPECT_EQ(json::asString(json::member(json::member(stored, "defaultLatitude"), "string")), "free");
}

// From the keyboard: Tab reaches a latitude card, which shows the focus
// ring round it, and Space chooses that card.
TEST(SettingsDesktop, TheKeyboardOnALatitudeCardShowsItsRingAndSpaceChoosesIt) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+2", "Editor", settings), settings) << "Ctrl+2 shows Editor";
  ASSERT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("Editor");
        return tree && named(*tree, "latitudeCard-exact");
      },
      20s));

  // The card the keyboard is at, with the ring drawn inside its tree.
  std::string card;
  bool ringed = false;
  for (int tab = 0; tab < 12 && card.empty(); ++tab) {
    desk.keyTo(settings, "Tab");
    waitFor(
        [&] {
          const auto tree = desk.windowItems("Editor");
          const JSONValue* at =
              tree ? findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); }) : nullptr;
          const std::string name = at ? at->value("objectName", "") : "";
          if (name.rfind("latitudeCard-", 0) != 0) return false;
          card = name;
          ringed = named(*at, "focusRing") != nullptr;
          return true;
        },
        3s);
  }
  ASSERT_FALSE(card.empty()) << "Tab never reached a latitude card";
  EXPECT_TRUE(ringed) << card << " holds the keyboard with no ring round it";

  desk.keyTo(settings, "space");
  const fs::path prefs = desk.root / "config" / "korvessan-app.json";
  const std::string chosen = card.substr(std::string("latitudeCard-").size());
  EXPECT_TRUE(waitFor(
      [&] {
        try {
          const JSONValue stored = JSONValue::parse(readFile(prefs));
          return json::asString(json::member(json::member(stored, "defaultLatitude"), "string")) == chosen;
        } catch (const std::exception&) {
          return false;
        }
      },
      20s))
      << "Space chose no card: " << chosen;
}

// On a screen 560 high the window is 484 high, and the Engines and Cutting
// panes run past its foot: Tab walks each one's controls to the last at the
// bottom, each one in the pane's sight as the keyboard reaches it.
TEST(SettingsDesktop, TabThroughALongPaneKeepsTheKeyboardInSight) {
  const struct {
    const char* keys;
    const char* title;
    const char* last;
  } panes[] = {{"ctrl+3", "Engines", "stopAtSelect"}, {"ctrl+4", "Cutting", "convertLogSwitch"}};
  DesktopSession desk({"Settings"});
  desk.screen = "1600x560x24";
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  for (const auto& p : panes) {
    SCOPED_TRACE(p.title);
    ASSERT_EQ(desk.keyUntilWindow(p.keys, p.title, settings), settings) << p.keys << " shows " << p.title;
    std::optional<JSONValue> tree;
    ASSERT_TRUE(waitFor([&] { return (tree = desk.windowItems(p.title)) && named(*tree, p.last); }, 20s));

    std::string last;
    for (int tab = 0; tab < 40 && last != p.last; ++tab) {
      desk.keyTo(settings, "Tab");
      const JSONValue* at = nullptr;
      waitFor(
          [&] {
            tree = desk.windowItems(p.title);
            at = tree ? findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); }) : nullptr;
            return at && at->value("objectName", "") != last;
          },
          5s);
      if (!at) continue;
      last = at->value("objectName", "");
      const JSONValue* scroll = named(*tree, "paneScroll");
      ASSERT_TRUE(scroll);
      const double top = at->value("y", 0.0), bottom = top + at->value("height", 0.0);
      const double shownTop = scroll->value("y", 0.0), shownBottom = shownTop + scroll->value("height", 0.0);
      EXPECT_GE(top, shownTop) << last << " above the pane's sight";
      EXPECT_LE(bottom, shownBottom) << last << " below the pane's sight";
    }
    EXPECT_EQ(last, p.last) << "Tab never reached the pane's last control";
  }
}

}  // namespace

namespace {

void writeBytes(const fs::path& file, std::size_t bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << std::string(bytes, 'k');
}

}  // namespace

// The Storage pane's button offers the whole measured render cache, the
// legend's figure; a clearing keeps the open film's own, so the button then
// offers that, still enabled.
TEST(SettingsDesktop, TheStorageButtonOffersTheMeasuredRenderCache) {
  DesktopSession desk({"Settings"});
  const std::string id = ProjectStore::create(desk.film, "Night Ferry")->read().id;
  const fs::path kept = desk.root / "caches" / id / "Render" / "frames.bin";
  const fs::path other = desk.root / "caches" / "project-0f9c3a56-2b1e-4d7a-9c1f-5e8b7a6d4c3b" / "Frames" / "old.bin";
  writeBytes(kept, 1'200'000);
  writeBytes(other, 300'000);
  desk.start();

  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+9", "Storage", settings), settings) << "Ctrl+9 shows Storage";
  std::optional<JSONValue> button;
  auto offered = [&] {
    const auto tree = desk.windowItems("Storage");
    const JSONValue* found = tree ? named(*tree, "clearCache") : nullptr;
    if (found) button = *found;
    return found ? json::asString(json::member(*found, "text")).value_or("") : std::string();
  };
  // Both films' caches, as the legend counts them.
  std::string text;
  EXPECT_TRUE(waitFor([&] { return (text = offered()) == "Clear 1.5 MB"; }, 30s)) << text;
  EXPECT_EQ(desk.grab(settings, desk.root / "shots" / "storage-offered.png"), "");
  keepShot(desk.root / "shots" / "storage-offered.png");
  ASSERT_TRUE(button);
  ChildRun click = desk.run("xdotool", {"mousemove", "--window", settings, std::to_string(centre(*button).first),
                                        std::to_string(centre(*button).second), "click", "1"});
  ASSERT_EQ(click.termination.status, 0) << click.errors;
  EXPECT_TRUE(waitFor([&] { return !fs::exists(other); }, 30s)) << "the other film's frames were not cleared";
  EXPECT_TRUE(waitFor([&] { return (text = offered()) == "Clear 1.2 MB"; }, 30s)) << text;
  EXPECT_TRUE(fs::exists(kept)) << "the open film's render cache is kept";
  // The row's detail is the plain one; the meter shows the cache on its track.
  const auto tree = desk.windowItems("Storage");
  ASSERT_TRUE(tree);
  EXPECT_TRUE(findItem(*tree, [](const JSONValue& n) {
    return n.value("text", "") == "Rebuilt when needed. Nothing you made is lost.";
  })) << "the render cache row has no detail";
  const JSONValue* track = named(*tree, "usageTrack");
  ASSERT_TRUE(track) << "the meter has no track";
  EXPECT_GT(track->value("width", 0.0), 100);
  const JSONValue* render = nullptr;
  (void)findItem(*track, [&](const JSONValue& n) {
    if (n.value("objectName", "") == "usageSlice" && n.value("width", 0.0) > 0) render = &n;
    return false;
  });
  ASSERT_TRUE(render) << "the render cache has no block on the meter";
  EXPECT_GE(render->value("width", 0.0), 2);
  // The pane stands 28 in from its sides and 4 below its top; its groups
  // follow one another on their own spacing.
  const JSONValue* pane = named(*tree, "storagePane");
  const JSONValue* library = named(*tree, "libraryGroup");
  const JSONValue* usage = named(*tree, "usageGroup");
  ASSERT_TRUE(pane && library && usage);
  EXPECT_NEAR(library->value("x", 0.0) - pane->value("x", 0.0), 28, 0.5);
  EXPECT_NEAR(library->value("y", 0.0) - pane->value("y", 0.0), 4, 0.5);
  if (!named(*tree, "lowSpaceBanner")) {
    EXPECT_NEAR(usage->value("y", 0.0), library->value("y", 0.0) + library->value("height", 0.0), 0.5)
        << "the pane spaces its groups beyond their own spacing";
  }
  EXPECT_EQ(desk.grab(settings, desk.root / "shots" / "storage-cleared.png"), "");
  keepShot(desk.root / "shots" / "storage-cleared.png");
}

namespace {

// The title of the menu row lit in the tree, empty when none is.
std::string litRow(const JSONValue& tree) {
  const JSONValue* row = findItem(tree, [](const JSONValue& n) { return n.value("lit", false); });
  if (!row) return {};
  const JSONValue* title = findItem(*row, [](const JSONValue& n) { return n.contains("text"); });
  return title ? title->value("text", "") : std::string();
}

TEST(SettingsDesktop, TheKeysWalkAMenuReturnStoresTheLitChoiceAndEscClosesOnlyTheMenu) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  const fs::path preferences = desk.root / "config" / std::string(EditorSetup::preferencesFile);

  // Opened by a click on the select showing `shown`, the pointer resting
  // where it clicked; open once the list shows `row`.
  auto open = [&](const std::string& shown, const std::string& row) -> bool {
    std::optional<JSONValue> tree;
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::optional<JSONValue> select;
      EXPECT_TRUE(waitFor(
          [&] {
            tree = desk.windowItems("General");
            const JSONValue* found = tree ? withText(*tree, shown) : nullptr;
            if (found) select = *found;
            return found != nullptr;
          },
          30s));
      if (!select) return false;
      const auto at = centre(*select);
      desk.run("xdotool",
               {"mousemove", "--window", settings, std::to_string(at.first), std::to_string(at.second), "click", "1"});
      if (waitFor(
              [&] {
                tree = desk.windowItems("General");
                return tree && withText(*tree, row);
              },
              10s))
        return true;
    }
    return false;
  };

  ASSERT_TRUE(open("Reopen the last film", "Start a new film")) << "the menu did not open";
  for (const char* lit : {"Reopen the last film", "Show Films", "Start a new film"}) {
    SCOPED_TRACE(lit);
    desk.keyTo(settings, "Down");
    std::string shown;
    EXPECT_TRUE(waitFor(
        [&] {
          const auto tree = desk.windowItems("General");
          return tree && (shown = litRow(*tree)) == lit;
        },
        20s))
        << "lit: " << shown;
  }
  desk.keyTo(settings, "Return");
  EXPECT_TRUE(waitFor([&] { return SettingsStore(preferences).text("whenOpening") == "newFilm"; }, 20s))
      << readFile(preferences);

  // Esc closes the menu, not the settings window the key would close.
  ASSERT_TRUE(open("Start a new film", "Show Films")) << "the menu did not open again";
  desk.keyTo(settings, "Escape");
  EXPECT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("General");
        return tree && !withText(*tree, "Show Films");
      },
      20s))
      << "Esc left the menu open";
  EXPECT_EQ(desk.shownWindow("General"), settings) << "Esc closed the settings window";
  EXPECT_EQ(SettingsStore(preferences).text("whenOpening"), "newFilm");
}

}  // namespace

// Whisper chosen where mlx_whisper isn't installed: the Engines pane gives
// the line that installs it on a Linux desktop.
TEST(SettingsDesktop, TheEnginesPaneGivesTheLineThatInstallsWhisper) {
  DesktopSession desk({"Settings"});
  ProjectStore::create(desk.film, "Night Ferry");
  const fs::path shared = desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json");
  SettingsStore(shared).set("transcriptionEngine", std::string("whisper"));
  SettingsStore(shared).set("lookAutomatically", false);
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+3", "Engines", settings), settings);
  const std::string line =
      "Copy Command gives a line for a terminal: Debian\u2019s python3-venv, then mlx-whisper for the processor in a "
      "folder of its own, about 150 MB to fetch. Until then, the on-device engine transcribes.";
  EXPECT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("Engines");
        return tree && withText(*tree, "mlx-whisper isn\u2019t installed") && withText(*tree, line);
      },
      30s))
      << "the Engines pane doesn't say how to install mlx-whisper";
}

// On the films screen, with no film: the Engines pane opens with its rows
// where they stay, the Who edits line having its answer from the first; and
// a Whisper model of the director's own, a folder, reads as there, never as
// one that downloads.
TEST(SettingsDesktop, TheEnginesPaneStandsStillAndAFolderModelReadsAsThere) {
  DesktopSession desk({"Settings"});
  desk.opensFilm = false;
  const fs::path model = desk.root / "home" / "whisper-small";
  fs::create_directories(model);
  std::ofstream(model / "config.json") << "{}";
  std::ofstream(model / "weights.safetensors") << "weights";
  const fs::path shared = desk.root / "config" / (std::string(SharedSettings::suiteName) + ".json");
  SettingsStore(shared).set("transcriptionEngine", std::string("whisper"));
  SettingsStore(shared).set("whisperModel", model.string());
  SettingsStore(shared).set("lookAutomatically", false);
  // The settings open on Engines, where they were left.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("settingsTab", std::string("engines"));
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "Engines", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window on Engines";

  std::vector<double> rows;
  std::string status;
  ASSERT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("Engines");
        const JSONValue* start = tree ? named(*tree, "startWorkRow") : nullptr;
        if (!start) return false;
        rows.push_back(start->value("y", 0.0));
        if (const JSONValue* line = named(*tree, "whoEditsStatus")) status = line->value("text", "");
        return true;
      },
      30s))
      << "the Engines pane shows no Start work row";
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(150ms);
    if (const auto tree = desk.windowItems("Engines"))
      if (const JSONValue* start = named(*tree, "startWorkRow")) rows.push_back(start->value("y", 0.0));
  }
  ASSERT_GT(rows.size(), 10u);
  for (double y : rows) EXPECT_DOUBLE_EQ(y, rows.front()) << "the rows under Editor runs on moved, from " << status;

  const std::string detail = "Uses " + model.string() + ", a version this list doesn\u2019t offer. Downloaded.";
  EXPECT_TRUE(waitFor(
      [&] {
        const auto tree = desk.windowItems("Engines");
        return tree && withText(*tree, detail);
      },
      30s))
      << "the folder's model doesn't read as there";
}

// Settings › Notifications stacks its two groups on their own spacing.
TEST(SettingsDesktop, TheNotificationsGroupsFollowOneAnotherOnTheirOwnSpacing) {
  DesktopSession desk({"Settings"});
  desk.start();
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+7", "Notifications", settings), settings) << "Ctrl+7 shows Notifications";
  std::optional<JSONValue> tree;
  ASSERT_TRUE(waitFor(
      [&] {
        tree = desk.windowItems("Notifications");
        return tree && named(*tree, "notificationsGroups");
      },
      20s));
  const JSONValue& groups = *named(*tree, "notificationsGroups");
  std::vector<JSONValue> shown;
  for (const auto& child : groups["children"])
    if (child.value("visible", false)) shown.push_back(child);
  ASSERT_GE(shown.size(), 2u) << json::dump(groups).substr(0, 2000);
  EXPECT_NEAR(shown[1].value("y", 0.0), shown[0].value("y", 0.0) + shown[0].value("height", 0.0), 0.5);
  EXPECT_EQ(desk.grab(settings, desk.root / "shots" / "settings-notifications.png"), "");
  keepShot(desk.root / "shots" / "settings-notifications.png");
}

// Settings › Styles from the keyboard alone: Tab stops on the House style
// row, its ring drawn, and Return opens its page as a click does.
TEST(SettingsDesktop, TabReachesTheHouseStyleRowAndReturnOpensItsPage) {
  DesktopSession desk({"Settings"});
  desk.start();
  const std::string settings = desk.keyUntilWindow("ctrl+comma", "General", {}, 20s);
  ASSERT_FALSE(settings.empty()) << "Ctrl+, opened no settings window";
  ASSERT_EQ(desk.keyUntilWindow("ctrl+5", "Styles", settings), settings) << "Ctrl+5 shows Styles";
  std::optional<JSONValue> tree;
  const auto keyboardAt = [&] {
    tree = desk.windowItems("Styles");
    const JSONValue* at =
        tree ? findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); }) : nullptr;
    return at ? at->value("objectName", "") : std::string();
  };
  ASSERT_TRUE(waitFor(
      [&] {
        tree = desk.windowItems("Styles");
        return tree && named(*tree, "houseRow");
      },
      20s));
  // A press that lands while the pane still fades in is passed over: Tab
  // again only while nothing holds the keyboard.
  std::string at;
  desk.pressUntil(
      "Tab", settings,
      [&](std::chrono::seconds limit) { return waitFor([&] { return !(at = keyboardAt()).empty(); }, limit); }, 3, 20s,
      DesktopSession::Again::whenPassedOver);
  ASSERT_EQ(at, "houseRow") << "Tab stopped elsewhere first";
  const JSONValue* row = findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); });
  ASSERT_TRUE(row);
  const JSONValue* ring = named(*row, "linkFocus");
  ASSERT_TRUE(ring) << "no ring on the row that holds the keyboard";
  EXPECT_TRUE(ring->value("visible", false));
  desk.keyTo(settings, "Return");
  EXPECT_TRUE(waitFor(
      [&] {
        const auto page = desk.windowItems("House style");
        return page && named(*page, "stylePage");
      },
      20s))
      << "Return opened no House style page";
}

// Ctrl+Q while the Engines pane still looks at this computer, whose Pythons
// never answer the install test: the quit stops the one asked then, and the
// application ends all the same, though the look goes on to ask the next.
TEST(SettingsDesktop, QuitWhileTheEnginesPaneWaitsOnPythonsThatNeverAnswerEndsTheApplication) {
  DesktopSession desk({"Settings", "uv/mlx-vlm/bin", "home/.local/bin"});
  const auto neverAnswers = [&](const fs::path& python, const std::string& asked) {
    std::ofstream(python) << "#!/bin/sh\n[ \"$3\" = 'import mlx_vlm' ] || exit 9\n: > '" << (desk.root / asked).string()
                          << "'\nexec sleep 600\n";
    fs::permissions(python, fs::perms::owner_all);
  };
  neverAnswers(desk.root / "uv/mlx-vlm/bin/python", "asked-uv");
  neverAnswers(desk.root / "home/.local/bin/python3", "asked-own");
  desk.extraEnvironment["UV_TOOL_DIR"] = (desk.root / "uv").string();
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("settingsTab", std::string("engines"));
  desk.start();
  ASSERT_FALSE(desk.window.empty());
  ASSERT_FALSE(desk.keyUntilWindow("ctrl+comma", "Engines", {}, 20s).empty())
      << "Ctrl+, opened no settings window on Engines";
  ASSERT_TRUE(waitFor([&] { return fs::exists(desk.root / "asked-uv"); }, 60s)) << "the look never asked a Python";

  desk.key("ctrl+q");
  const auto ended = desk.app->waitFor(std::chrono::milliseconds(90'000));
  ASSERT_TRUE(ended) << "the application didn't end";
  EXPECT_EQ(ended->reason, ChildTermination::Reason::exit);
  EXPECT_EQ(ended->status, 0);
}
