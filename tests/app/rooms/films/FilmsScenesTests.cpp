// The films screen's scenes drawn by the real executable, read back with
// ffprobe and through their item trees.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing::filmsscenestests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

JSONValue drawn(SnapshotRun& run, const std::string& scene, const std::string& size) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), size) << scene;
  return json::parse(readText(tree));
}

// The visible items with an objectName starting with `prefix`, in reading order.
std::vector<const JSONValue*> visibleNamed(const JSONValue& tree, const std::string& prefix) {
  std::vector<const JSONValue*> out;
  each(tree, [&](const JSONValue& node) {
    if (node.value("objectName", "").rfind(prefix, 0) == 0 && node.value("visible", false)) out.push_back(&node);
  });
  std::stable_sort(out.begin(), out.end(), [](const JSONValue* a, const JSONValue* b) {
    double ay = (*a)["y"].get<double>(), by = (*b)["y"].get<double>();
    return ay != by ? ay < by : (*a)["x"].get<double>() < (*b)["x"].get<double>();
  });
  return out;
}

std::vector<std::string> texts(const JSONValue& tree) {
  std::vector<std::string> out;
  each(tree, [&](const JSONValue& node) {
    if (node.contains("text") && node.value("visible", false)) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

bool has(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

// Whether the desktop's scroll indicator stands on the scroll view.
bool holdsDesktopIndicator(const JSONValue& view) {
  bool found = false;
  each(view, [&](const JSONValue& node) { found = found || node.value("type", "") == "KitScrollIndicator"; });
  return found;
}

TEST(FilmsScenes, TheFullScreenListsThePreviewFilmsInOrder) {
  SnapshotRun run;
  JSONValue tree = drawn(run, "02-films", "1440x900");
  EXPECT_TRUE(holdsDesktopIndicator(named(tree, "filmsGrid"))) << "the grid scrolls without the desktop's indicator";
  EXPECT_EQ(named(tree, "filmsSubtitle").value("text", ""), "4 films · 1 waiting for you");
  std::vector<std::string> cards;
  for (auto* card : visibleNamed(tree, "card-")) cards.push_back((*card)["objectName"].get<std::string>());
  EXPECT_EQ(cards,
            (std::vector<std::string>{"card-Launch film", "card-Night shift", "card-Field notes", "card-Ridge test"}));
  auto all = texts(named(tree, "filmsPill"));
  EXPECT_TRUE(has(all, "Cutting Night shift")) << ::testing::PrintToString(all);
  auto everything = texts(tree);
  for (const char* text : {"2 notes waiting", "Picture locked", "48 takes", "Search films", "New film",
                           "Editor is cutting Cut 2 · 4 of 9 notes"})
    EXPECT_TRUE(has(everything, text)) << text;
  EXPECT_EQ(visibleNamed(tree, "newFilmCard").size(), 1u);
  // Every film has painted art, so no placeholder poster shows.
  EXPECT_TRUE(visibleNamed(tree, "placeholderPoster").empty());
}

TEST(FilmsScenes, FilmsWithoutPicturesShowThePlaceholderPoster) {
  SnapshotRun run;
  JSONValue tree = drawn(run, "02-films-no-picture", "1440x900");
  EXPECT_EQ(visibleNamed(tree, "placeholderPoster").size(), 3u);
  // Each poster's mark casts the shadow of its own shape.
  const auto shadows = visibleNamed(tree, "posterMarkShadow");
  EXPECT_EQ(shadows.size(), 3u);
  for (const JSONValue* shadow : shadows) EXPECT_TRUE(shadow->value("brandMark", false));
  EXPECT_EQ(visibleNamed(tree, "art").size(), 1u);
  int today = 0;
  for (const std::string& text : texts(tree))
    if (const std::string tail = " · Today 19:21"; text.size() > tail.size() && text.ends_with(tail)) ++today;
  EXPECT_EQ(today, 3);
  EXPECT_EQ(named(tree, "filmsSubtitle").value("text", ""), "4 films · 1 waiting for you");
}

TEST(FilmsScenes, AnEmptyLibraryWelcomes) {
  SnapshotRun run;
  JSONValue tree = drawn(run, "01-films-empty", "1440x900");
  auto all = texts(tree);
  for (const char* text : {"Start a film", "New film", "Start from", "Brief", "Footage", "First look", "Notes",
                           "Watch, mark, give notes. It recuts."})
    EXPECT_TRUE(has(all, text)) << text;
  EXPECT_FALSE(find(tree, "searchField"));
  const JSONValue& strip = named(tree, "howItWorks");
  EXPECT_EQ(strip.value("width", 0.0), 883);
  std::vector<double> widths;
  for (auto* step : visibleNamed(tree, "step-")) widths.push_back((*step)["width"].get<double>());
  EXPECT_EQ(widths, (std::vector<double>{220, 220, 220, 220}));
  // In a preview the page shows at once.
  EXPECT_EQ(named(tree, "welcomeTitle").value("visible", false), true);
  // A step's number and title are a row centred on one line.
  const auto numbers = visibleNamed(tree, "welcomeStepNumber");
  const auto titles = visibleNamed(tree, "welcomeStepTitle");
  ASSERT_EQ(numbers.size(), 4u);
  ASSERT_EQ(titles.size(), 4u);
  auto middle = [](const JSONValue* n) { return n->value("y", 0.0) + n->value("height", 0.0) / 2; };
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(middle(numbers[i]), middle(titles[i]), 0.01);
  // The mark's own shape casts its shadow.
  EXPECT_TRUE(named(tree, "welcomeMarkShadow").value("brandMark", false));
}

// At 1440 wide the grid holds four columns 22 apart inside its 40 of padding.
TEST(FilmsScenes, TheGridHoldsFourColumns) {
  SnapshotRun run;
  JSONValue tree = drawn(run, "02-films", "1440x900");
  std::vector<double> xs, ys;
  for (auto* card : visibleNamed(tree, "card-")) {
    xs.push_back((*card)["x"].get<double>());
    ys.push_back((*card)["y"].get<double>());
  }
  ASSERT_EQ(xs.size(), 4u);
  const double card = (1440 - 80 - 3 * 22) / 4.0;
  EXPECT_EQ(xs, (std::vector<double>{40, 40 + card + 22, 40 + 2 * (card + 22), 40 + 3 * (card + 22)}));
  EXPECT_EQ(ys, std::vector<double>(4, ys.front()));
  // The new-film card opens the second row, 28 below the first row's cards.
  const auto cards = visibleNamed(tree, "card-");
  const auto next = visibleNamed(tree, "newFilmCard");
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NEAR((*next[0])["y"].get<double>() - ((*cards[0])["y"].get<double>() + (*cards[0])["height"].get<double>()),
              28, 0.01);
  // A card's name is one line as high as it is drawn, its status line 10 under it.
  for (const JSONValue* c : cards) {
    SCOPED_TRACE((*c)["objectName"].get<std::string>());
    const JSONValue& name = named(*c, "name");
    const JSONValue& status = named(*c, "status");
    EXPECT_NEAR(status.value("y", 0.0) - (name.value("y", 0.0) + name.value("height", 0.0)), 10, 0.01);
    EXPECT_NEAR(status.value("y", 0.0) + status.value("height", 0.0),
                (*c)["y"].get<double>() + (*c)["height"].get<double>(), 0.01);
  }
}

// The welcome's glow stays inside the page under the titlebar, centred at
// 0.42 of its height, and the centre column is centred in the whole page,
// raised 20.
TEST(FilmsScenes, TheWelcomeGlowLeavesTheTitlebarAndTheColumnCentresInThePage) {
  SnapshotRun run;
  JSONValue tree = drawn(run, "01-films-empty", "1440x900");
  const double top = named(tree, "filmsTitlebar")["height"].get<double>();
  const double page = 900 - top;
  const JSONValue& glow = named(tree, "welcomeGlow");
  EXPECT_NEAR(glow["y"].get<double>(), top + page * 0.42 * 0.1, 0.5);
  const JSONValue& column = named(tree, "welcomeColumn");
  EXPECT_NEAR(column["y"].get<double>(), top + (page - column["height"].get<double>()) / 2 - 20, 0.5);
}

TEST(FilmsScenes, TheBrandMarkScenesDrawAtTwiceTheirSize) {
  SnapshotRun run;
  JSONValue row = drawn(run, "zz-chrome-mark", "2520x480");
  EXPECT_EQ(visibleNamed(row, "mark-").size(), 6u);
  JSONValue close = drawn(run, "zz-chrome-mark-close", "2080x1040");
  EXPECT_EQ(visibleNamed(close, "mark-").size(), 2u);
}

}  // namespace

}  // namespace korvessan::testing::filmsscenestests
