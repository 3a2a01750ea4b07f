// The share, offline and missing-footage scenes drawn by the real executable,
// read back with ffprobe and through their item trees; and the later scene
// sets gathered into one.

#include "app/rooms/graphics/GraphicsFixtures.hpp"
#include "app/rooms/index/IndexFixtures.hpp"
#include "app/rooms/looks/LooksFixtures.hpp"
#include "app/rooms/made/MadeFixtures.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "app/rooms/styles/StyleFixtures.hpp"
#include "app/snapshots/Phase2Fixtures.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "app/snapshots/Snapshots.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

void walkVisibleSheet(const JSONValue& node, const std::function<void(const JSONValue&)>& visit) {
  if (!node.value("visible", false)) return;
  visit(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) walkVisibleSheet(child, visit);
}

std::vector<std::string> sheetTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  walkVisibleSheet(tree, [&](const JSONValue& node) {
    for (const char* key : {"text", "title", "accessibleName"})
      if (node.contains(key) && node[key].is_string() && !node[key].get<std::string>().empty())
        out.push_back(node[key].get<std::string>());
  });
  return out;
}

std::vector<const JSONValue*> allNamed(const JSONValue& tree, const std::string& name) {
  std::vector<const JSONValue*> out;
  walkVisibleSheet(tree, [&](const JSONValue& node) {
    if (node.value("objectName", "") == name) out.push_back(&node);
  });
  return out;
}

JSONValue drawSheetScene(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900");
  // Qualified: a file compiled in the same unit may have a readText of its own.
  return json::parse(korvessan::testing::readText(tree));
}

TEST(SystemSheetScenes, EachSceneShowsItsTexts) {
  struct Case {
    const char* scene;
    std::vector<std::string> shown;
  } cases[] = {
      {"39-share",
       {"Share Cut 3", "No link yet", "Export a screening copy", "Viewers can leave notes", "Done", "In 7 days · Nov 4",
        "Sharing isn’t set up on this computer. Korvessan has no screening service yet. You can still "
        "share a copy yourself."}},
      {"51-offline", {"You’re offline.", "Last connected 14:02", "Try again"}},
      {"52-media-missing",
       {"14 takes are missing.", "The drive “Shoot SSD” isn’t connected. The editor can’t cut scenes that use them.",
        "Find missing footage", "Searching Day 3… 12 of 14 found", "Relink 12 takes", "/Volumes/Shoot SSD backup"}},
  };
  SnapshotRun run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const JSONValue drawn = drawSheetScene(run, c.scene);
    const auto seen = sheetTexts(drawn);
    for (const auto& t : c.shown)
      EXPECT_NE(std::find(seen.begin(), seen.end(), t), seen.end()) << t << "\n" << ::testing::PrintToString(seen);
    // The share sheet's notice is one wrapping line of two runs: its lead
    // semibold in the primary colour, the rest in the secondary one.
    const auto notices = allNamed(drawn, "noticeText");
    EXPECT_EQ(notices.size(), std::string(c.scene) == "39-share" ? 1u : 0u);
    for (const auto* notice : notices) {
      const std::string markup = notice->value("text", "");
      const size_t lead = markup.find("font-weight:600\">Sharing isn’t set up on this computer. </span>");
      const size_t rest = markup.find(">Korvessan has no screening service yet. You can still share a copy yourself.<");
      EXPECT_NE(lead, std::string::npos) << markup;
      EXPECT_NE(rest, std::string::npos) << markup;
      EXPECT_LT(lead, rest) << markup;
    }
    // The link row's symbol at 11 in medium weight.
    for (const auto* symbol : allNamed(drawn, "linkSymbol")) {
      EXPECT_EQ(symbol->value("fontWeight", 0), 500);
      EXPECT_EQ(symbol->value("fontPixels", 0.0), 11);
    }
    EXPECT_EQ(allNamed(drawn, "linkSymbol").size(), std::string(c.scene) == "39-share" ? 1u : 0u);
  }
}

// The offline banner's time is written with the reader's own separator.
TEST(SystemSheetScenes, TheOfflineBannersTimeTakesTheLocalesSeparator) {
  SnapshotRun run;
  auto tree = run.folder / "finnish.json";
  auto png = run.folder / "finnish.png";
  auto result = run.app({"--snapshot", "51-offline", png.string()},
                        {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}, {"LANG", "fi_FI.UTF-8"}, {"LC_ALL", ""}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const auto seen = sheetTexts(json::parse(korvessan::testing::readText(tree)));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Last connected 14.02"), seen.end()) << ::testing::PrintToString(seen);
}

// The offline banner's second run is in the tertiary text colour, the one
// its "Last connected" time is in.
TEST(SystemSheetScenes, TheOfflineBannersSecondRunIsInTheTertiaryColour) {
  SnapshotRun run;
  const JSONValue drawn = drawSheetScene(run, "51-offline");
  const auto banners = allNamed(drawn, "offlineBanner");
  ASSERT_EQ(banners.size(), 1u);
  const auto details = allNamed(*banners.front(), "detail");
  const auto times = allNamed(*banners.front(), "lastConnected");
  ASSERT_EQ(details.size(), 1u);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(details.front()->value("text", "").rfind("You can watch, mark", 0), 0u);
  EXPECT_EQ(details.front()->value("color", "?"), times.front()->value("color", "!"));
}

// The share sheet hangs 52 under the window's top and leaves the titlebar
// to its own clicks: one on the empty titlebar keeps it, one on a room's
// name changes the room under it.
TEST(SystemSheetScenes, TheShareSheetLeavesTheTitlebarToItsClicks) {
  SnapshotRun run;
  const JSONValue drawn = drawSheetScene(run, "39-share");
  const auto scrims = allNamed(drawn, "scrim");
  const auto panels = allNamed(drawn, "panel");
  ASSERT_EQ(scrims.size(), 1u);
  ASSERT_FALSE(panels.empty());
  EXPECT_EQ((*scrims.front())["y"].get<double>(), 52);
  EXPECT_EQ((*panels.front())["y"].get<double>(), 52);
  const auto dailies = allNamed(drawn, "room-dailies");
  ASSERT_EQ(dailies.size(), 1u);
  const auto middle = [](const JSONValue& n) {
    return std::to_string(int(n["x"].get<double>() + n["width"].get<double>() / 2)) + " " +
           std::to_string(int(n["y"].get<double>() + n["height"].get<double>() / 2));
  };
  struct Case {
    const char* name;
    std::string at;
    bool roomChanges;
  };
  const std::vector<Case> cases = {{"the empty titlebar", "900 26", false},
                                   {"the Dailies room's name", middle(*dailies.front()), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = run.folder / "share-clicked.json";
    auto png = run.folder / "share-clicked.png";
    auto result = run.app({"--snapshot", "39-share", png.string()},
                          {{"KORVESSAN_SNAPSHOT_TREE", tree.string()},
                           {"KORVESSAN_SNAPSHOT_EVENTS", "move " + c.at + "|press " + c.at + "|release " + c.at}});
    ASSERT_EQ(result.termination.status, 0) << result.errors;
    const JSONValue after = json::parse(korvessan::testing::readText(tree));
    EXPECT_EQ(allNamed(after, "shareSheet").size(), 1u) << "the click closed the sheet";
    EXPECT_EQ(allNamed(after, "dailiesRoom").size(), c.roomChanges ? 1u : 0u);
  }
}

TEST(SystemSheetScenes, TheMissingFootageSheetHangsUnderTheBannerWithFourteenRows) {
  SnapshotRun run;
  const JSONValue drawn = drawSheetScene(run, "52-media-missing");
  const auto sheets = allNamed(drawn, "relinkSheet");
  ASSERT_EQ(sheets.size(), 1u);
  const auto panels = allNamed(drawn, "panel");
  ASSERT_FALSE(panels.empty());
  EXPECT_EQ((*panels.front())["y"].get<double>(), 88);
  const auto rows = allNamed(drawn, "relinkRow");
  ASSERT_EQ(rows.size(), 14u);
  // Fourteen rows in 290 points: the list's indicator shows its thumb at rest.
  const auto lists = allNamed(drawn, "relinkList");
  ASSERT_EQ(lists.size(), 1u);
  // The kit's scroll view, which stops at its ends.
  const auto scrolls = allNamed(*lists.front(), "relinkScroll");
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ((*scrolls.front())["type"], "KitScrollView");
  const auto thumbs = allNamed(*lists.front(), "scrollThumb");
  ASSERT_EQ(thumbs.size(), 1u) << "no scroll indicator on the list";
  EXPECT_GT((*thumbs.front())["opacity"].get<double>(), 0.3);
  EXPECT_GT((*thumbs.front())["height"].get<double>(), 20);
  EXPECT_LT((*thumbs.front())["height"].get<double>(), (*lists.front())["height"].get<double>() / 2);
  // The list's 4 above and below lie inside what scrolls: the view fills the
  // card, so rows scroll on to its edges, and the first stands 4 down at rest.
  const JSONValue& list = *lists.front();
  const JSONValue& scroll = *scrolls.front();
  EXPECT_EQ(scroll["y"].get<double>(), list["y"].get<double>());
  EXPECT_EQ(scroll["height"].get<double>(), list["height"].get<double>());
  EXPECT_EQ((*rows.front())["y"].get<double>(), list["y"].get<double>() + 4);
  int notFound = 0, found = 0;
  for (const auto* row : rows) {
    for (const auto* chip : allNamed(*row, "rowChip")) {
      const auto text = sheetTexts(*chip);
      if (std::find(text.begin(), text.end(), "Not in this folder") != text.end()) ++notFound;
      if (std::find(text.begin(), text.end(), "Found") != text.end()) ++found;
    }
  }
  EXPECT_EQ(notFound, 2);
  EXPECT_EQ(found, 12);
  // Found files show from the backup drive's label on.
  const auto paths = allNamed(*rows.front(), "rowPath");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ((*paths.front())["text"].get<std::string>().rfind("Shoot SSD backup/Day ", 0), 0u);
}

// Every item of a tree, shown or not: a spinner waits hidden in a sheet
// whose work is done.
void walkAll(const JSONValue& node, const std::function<void(const JSONValue&)>& visit) {
  visit(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) walkAll(child, visit);
}

// The share and missing-footage sheets wear the system sheet's head (its
// title in the brand face at 17) and turn the ring spinner of their size
// where they show work going on; the copy request says what it copies.
TEST(SystemSheetScenes, TheSheetsTakeTheSystemHeadAndTheRingSpinner) {
  struct Case {
    const char* scene;
    const char* sheet;
    const char* head;
    const char* title;
    std::vector<std::pair<std::string, double>> spinners;  // name, size
  } cases[] = {
      {"39-share", "shareSheet", "shareHead", "Share Cut 3", {{"exportSpinner", 14}}},
      {"52-media-missing",
       "relinkSheet",
       "relinkHead",
       "Find missing footage",
       {{"searchSpinner", 14}, {"rowSpinner", 12}}},
  };
  SnapshotRun run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const JSONValue drawn = drawSheetScene(run, c.scene);
    const auto sheets = allNamed(drawn, c.sheet);
    ASSERT_EQ(sheets.size(), 1u);
    const JSONValue& sheet = *sheets.front();
    const auto heads = allNamed(sheet, c.head);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ((*heads.front())["type"], "SystemSheetHead");
    const auto titles = allNamed(*heads.front(), "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ((*titles.front())["text"], c.title);
    EXPECT_NEAR((*titles.front())["fontPixels"].get<double>(), 17, 0.01);
    EXPECT_EQ((*titles.front())["y"].get<double>(), (*heads.front())["y"].get<double>() + 20);
    // The subtitle's web-style lines of 1.45 at its 12 points: the 12-point
    // line (15) and 3.12 more, half of that above the first line and half
    // below the last, so two lines are 36.24 high.
    const auto subtitles = allNamed(*heads.front(), "subtitle");
    ASSERT_EQ(subtitles.size(), 1u);
    const int lines = (*subtitles.front())["lineCount"].get<int>();
    EXPECT_GE(lines, 2);
    EXPECT_NEAR((*subtitles.front())["height"].get<double>(), lines * (15 + 12 * 0.26), 0.02);
    std::map<std::string, int> spinners;
    walkAll(sheet, [&](const JSONValue& node) {
      const std::string type = node.value("type", "");
      EXPECT_NE(type, "GateSpinner") << node.value("objectName", "");
      if (type != "RingSpinner") return;
      const std::string name = node.value("objectName", "");
      for (const auto& [wanted, size] : c.spinners)
        if (name == wanted) {
          ++spinners[name];
          EXPECT_EQ(node["width"].get<double>(), size) << name;
          EXPECT_EQ(node["height"].get<double>(), size) << name;
        }
    });
    for (const auto& [wanted, size] : c.spinners) EXPECT_GE(spinners[wanted], 1) << wanted;
    if (std::string(c.scene) == "39-share") {
      const JSONValue* copy = nullptr;
      walkAll(sheet, [&](const JSONValue& node) {
        if (node.value("objectName", "") == "copyRequest") copy = &node;
      });
      ASSERT_TRUE(copy);
      EXPECT_EQ(copy->value("help", ""),
                "Copies words you can paste into Claude Code or Codex, followed by the notes you got.");
      // The link options and the two ways to share it yourself are settings
      // rows: hairlines between them, none over a card's first, the link
      // options at half for they can't be changed here.
      std::vector<const JSONValue*> rows;
      walkVisibleSheet(sheet, [&](const JSONValue& node) {
        if (node.value("type", "") == "SettingsRow") rows.push_back(&node);
      });
      ASSERT_EQ(rows.size(), 6u);
      int hairlines = 0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        hairlines += int(allNamed(*rows[i], "rowHairline").size());
        EXPECT_EQ(rows[i]->value("opacity", 0.0), i < 4 ? 0.5 : 1.0) << i;
      }
      EXPECT_EQ(hairlines, 4) << "three between the four options, one between the two of the last card";
    }
  }
}

// A system sheet's subtitle stands on web-style lines of 1.45 at 12 points:
// the 12-point line (15) and 3.12 more, half of that above the first line
// and half below the last. A sheet of the film's own keeps the font's own
// line: its subtitle's first baseline stands 1.56 higher.
TEST(SystemSheetScenes, ASystemSheetsSubtitleStandsOnWebLinesAndAFilmSheetsOnTheFontsOwn) {
  SnapshotRun run;
  auto subtitleOf = [&](const char* scene) -> JSONValue {
    const JSONValue drawn = drawSheetScene(run, scene);
    std::vector<const JSONValue*> shown;
    walkVisibleSheet(drawn, [&](const JSONValue& node) {
      if (node.value("objectName", "") == "subtitle") shown.push_back(&node);
    });
    EXPECT_EQ(shown.size(), 1u) << scene;
    return shown.empty() ? JSONValue::object() : *shown.front();
  };
  const JSONValue system = subtitleOf("39-share");
  const JSONValue film = subtitleOf("22-turnover");
  ASSERT_TRUE(system.contains("lineCount") && film.contains("lineCount"));
  const int systemLines = system["lineCount"].get<int>();
  EXPECT_EQ(systemLines, 2);
  EXPECT_NEAR(system["height"].get<double>(), systemLines * (15 + 12 * 0.26), 0.02);
  EXPECT_NEAR(film["height"].get<double>(), film["lineCount"].get<int>() * 15, 0.02);
  EXPECT_NEAR(system["baseline"].get<double>() - film["baseline"].get<double>(), 12 * 0.26 / 2, 0.02);
}

TEST(Phase2Fixtures, GathersTheLaterSetsAndTheRegistryHoldsThemOnce) {
  std::set<std::string> expected;
  for (const SceneFrames& set : {RunsFixtures::frames(), IndexFixtures::frames(), LooksFixtures::frames(),
                                 GraphicsFixtures::frames(), MadeFixtures::frames(), StyleFixtures::frames()})
    for (const auto& [name, _] : set) expected.insert(name);
  std::set<std::string> gathered;
  for (const auto& [name, _] : Phase2Fixtures::frames()) gathered.insert(name);
  EXPECT_EQ(gathered, expected);
  // The later sets' 29 scenes, each set's own; the settings window's other panes are the system set's.
  const std::set<std::string> later = {"43-settings-editor",
                                       "54b-settings-engines-own-session",
                                       "54c-settings-engines-sign-in-unchecked",
                                       "56-editor-setup",
                                       "56-editor-not-signed-in",
                                       "56-editor-none-found",
                                       "57-editor-working",
                                       "58-editor-stopped",
                                       "59-dailies-shots",
                                       "60-dailies-search",
                                       "63-look",
                                       "63b-look-long-group",
                                       "64-changes-graphic",
                                       "61-changes-made",
                                       "61-made-checked",
                                       "62-notes-spend",
                                       "style-edit",
                                       "settings-library-entry",
                                       "style-house",
                                       "style-new",
                                       "settings-library-page",
                                       "keep-rule",
                                       "changes-keep-rule",
                                       "library",
                                       "library-sounds",
                                       "library-images",
                                       "mention-list",
                                       "mention-note",
                                       "learn-technique",
                                       "style-from-video",
                                       "style-learned"};
  EXPECT_EQ(gathered, later);
  for (const char* name :
       {"56-editor-setup", "59-dailies-shots", "63-look", "64-changes-graphic", "61-changes-made", "style-house"})
    EXPECT_TRUE(gathered.count(name)) << name;
  const auto registry = Snapshots::registry();
  for (const auto& name : gathered) EXPECT_TRUE(registry.count(name)) << name;
  for (const char* name : {"39-share", "51-offline", "52-media-missing"}) EXPECT_TRUE(registry.count(name)) << name;
  // A scene only a test draws is the registry's, never a view's set.
  EXPECT_FALSE(gathered.count("library-add-tip"));
  EXPECT_TRUE(registry.count("library-add-tip"));
}

}  // namespace
