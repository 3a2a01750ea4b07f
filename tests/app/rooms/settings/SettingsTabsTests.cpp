// The settings window's tab table, its height from the screen, the tab a
// later "settingsTab" asks for, a stepper's arithmetic, the version line and
// the library path as the Storage pane shows it.
#include "app/pieces/SettingsPages.hpp"
#include "app/pieces/SettingsTabs.hpp"
#include "app/rooms/settings/CuttingPaneModel.hpp"
#include "app/rooms/settings/GeneralPaneModel.hpp"
#include "app/rooms/settings/StoragePaneModel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace korvessan;

namespace {

// Height is the screen less 76, held between 420 and 760. A screen of 700 gives 624; 1000 would
// give 924 and is cut to 760; 450 would give 374 and is raised to 420. With no screen to measure,
// the upper bound is used.
TEST(SettingsTabs, TheWindowHeightIsTheScreenLess76WithinItsBounds) {
  struct Case {
    std::optional<int> screen;
    int height;
  };
  // The last two rows sit exactly on the bounds: 836 - 76 is 760 and 496 - 76 is 420, so a change
  // of the margin or of either bound shows up here.
  const Case cases[] = {{1000, 760}, {700, 624}, {450, 420}, {std::nullopt, 760}, {836, 760}, {496, 420}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen ? std::to_string(*c.screen) : std::string("no screen"));
    EXPECT_EQ(SettingsTabs::windowHeight(c.screen), c.height);
  }
  EXPECT_EQ(SettingsTabs::windowWidth, 940);
}

TEST(SettingsTabs, TenTabsInOrderEachOfTheFirstNineWithItsKeyAndTooltip) {
  const auto& tabs = SettingsTabs::all();
  ASSERT_EQ(tabs.size(), 10u);
  const char* ids[] = {"general", "editor",        "engines",   "cutting", "styles",
                       "library", "notifications", "shortcuts", "storage", "sharing"};
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(tabs[i].id, ids[i]);
    // The key is the tab's place counted from one, so moving a tab in the table also moves its
    // shortcut. The tenth tab has no digit left and holds 0.
    EXPECT_EQ(tabs[i].key, i < 9 ? int(i) + 1 : 0);
  }
  struct Case {
    const char* tab;
    const char* tooltip;
  };
  // The empty tooltip covers two cases: "sharing" is a real tab without a key, and "nothing" is no
  // tab at all. An unknown id must give an empty text and not fail.
  const Case cases[] = {{"general", "General (Ctrl+1)"},
                        {"cutting", "Cutting (Ctrl+4)"},
                        {"storage", "Storage (Ctrl+9)"},
                        {"sharing", ""},
                        {"nothing", ""}};
  for (const auto& c : cases) EXPECT_EQ(SettingsTabs::tooltip(c.tab), c.tooltip) << c.tab;
}

TEST(SettingsTabs, ALaterStoredTabMapsRetiredNamesAndIgnoresWordsThatNameNoTab) {
  struct Case {
    const char* stored;
    std::optional<std::string> tab;
  };
  // Two retired names, "footage" and "services", both lead to "engines". The match is exact in
  // case, so "Styles" gives nothing although "styles" is a tab. An empty optional means that the
  // stored word asks for no tab.
  const Case cases[] = {{"engines", "engines"},  {"sharing", "sharing"},   {"footage", "engines"},
                        {"services", "engines"}, {"Styles", std::nullopt}, {"", std::nullopt},
                        {"colour", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(SettingsTabs::observed(c.stored), c.tab) << c.stored;
}

// The back bar names the level it goes back to, or reads "Back" when that
// name is the page's own.
TEST(SettingsPages, TheBackTitleNamesTheLevelBelowOrReadsBack) {
  SettingsPages pages;
  pages.setRoot("Library");
  EXPECT_EQ(pages.backTitle(), QStringLiteral("Library"));  // no page: the root
  pages.open("library", "Library", SettingsPages::LibraryPage);
  EXPECT_EQ(pages.backTitle(), QStringLiteral("Back"));
  pages.open("library:sounds", "Sounds", SettingsPages::LibraryEntryPage);
  EXPECT_EQ(pages.backTitle(), QStringLiteral("Library"));
  // The two pages have different ids but the same title, so the comparison must be made on titles.
  // Comparing ids would give "Sounds" here, the name already at the head of the page.
  pages.open("library:sounds-2", "Sounds", SettingsPages::LibraryEntryPage);
  EXPECT_EQ(pages.backTitle(), QStringLiteral("Back"));
  pages.back();
  pages.back();
  // Two of the three opened pages have been left by now. The title follows the root's new name and
  // not the one that was set when the first page opened.
  pages.setRoot("Styles");
  EXPECT_EQ(pages.backTitle(), QStringLiteral("Styles"));
}

TEST(GeneralPaneModel, TheVersionLineWithAndWithoutAReleaseAndAVersion) {
  EXPECT_EQ(GeneralPaneModel::versionLine("0.1.0", std::string("r42")), "Korvessan 0.1.0 (r42)");
  // A missing release is written as a dash inside the brackets, while an empty version below
  // replaces the whole line and drops the release even when there is one.
  EXPECT_EQ(GeneralPaneModel::versionLine("0.1.0", std::nullopt), "Korvessan 0.1.0 (–)");
  EXPECT_EQ(GeneralPaneModel::versionLine("", std::string("r42")), "Korvessan · development build");
}

TEST(StoragePaneModel, TheHomeFolderIsWrittenAsATilde) {
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  };
  // The home folder must match whole path components: "/home/adam" begins with the letters of
  // "/home/ada" but stays as it is. A slash at the end of the home folder makes no difference, and
  // a home of "/" shortens nothing, as otherwise every absolute path would get a tilde.
  const Case cases[] = {{"/home/ada/Videos/Korvessan", "/home/ada", "~/Videos/Korvessan"},
                        {"/home/ada", "/home/ada/", "~"},
                        {"/home/adam/Films", "/home/ada", "/home/adam/Films"},
                        {"/srv/films", "/", "/srv/films"}};
  for (const auto& c : cases) EXPECT_EQ(StoragePaneModel::withTilde(c.path, c.home), c.shown) << c.path;
}

}  // namespace

TEST(CuttingPaneModel, TheHandlesDetailSaysHowLongPlayChangesRuns) {
  const std::string shortSentence = "Untouched picture shown before and after each change.";
  EXPECT_EQ(CuttingPaneModel::handlesDetail(static_cast<const FilmModel*>(nullptr)), shortSentence) << "no film open";
  EXPECT_EQ(CuttingPaneModel::handlesDetail(std::nullopt), shortSentence);
  // 83.4 seconds is one minute and 23 whole seconds. From an hour on the minutes are padded too:
  // 3725 is 3600 + 2 * 60 + 5, shown as 1:02:05.
  EXPECT_EQ(CuttingPaneModel::handlesDetail(83.4),
            "Untouched picture shown before and after each change. Play changes runs 1:23.");
  EXPECT_EQ(CuttingPaneModel::handlesDetail(3725.0),
            "Untouched picture shown before and after each change. Play changes runs 1:02:05.");
  // A pane that was given no app must still answer, with the sentence that has no running time.
  CuttingPaneModel pane;
  EXPECT_FALSE(pane.assemblyExists());
  EXPECT_EQ(pane.handlesDetailText().toStdString(), shortSentence);
}
