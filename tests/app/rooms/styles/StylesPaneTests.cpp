// The Styles settings pane on real styles folders: its detail lines, the
// folder it shows, what it lists, picking another folder, and opening pages.
#include "app/models/StyleSamples.hpp"
#include "app/pieces/SettingsPages.hpp"
#include "app/rooms/styles/StylePage.hpp"
#include "app/rooms/styles/StylesPane.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QUrl>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// Takes the sample house style and replaces its rules with n made ones, so the count in a detail
// line is known: 2 gives r0 and r1. With 0 the rules are an empty array, not a missing key.
Style withRules(size_t n) {
  Style style = StyleSamples::house();
  JSONValue rules = JSONValue::array();
  for (size_t k = 0; k < n; ++k)
    rules.push_back({{"id", "r" + std::to_string(k)}, {"area", "pace"}, {"text", "Rule " + std::to_string(k)}});
  style.tokens["rules"] = rules;
  return style;
}

TEST(StylesPaneText, TheHouseStyleLine) {
  const std::string none = "Rules every film follows. Keep one from an answer in the Cut room, or write one here.";
  EXPECT_EQ(StylesPaneText::houseDetail(std::nullopt), none);
  // A house style without rules has to read the same as no house style at all, never as "0 rules".
  EXPECT_EQ(StylesPaneText::houseDetail(withRules(0)), none);
  EXPECT_EQ(StylesPaneText::houseDetail(withRules(1)),
            "1 rule every film follows. A film’s style wins where it says otherwise.");
  EXPECT_EQ(StylesPaneText::houseDetail(withRules(3)),
            "3 rules every film follows. A film’s style wins where it says otherwise.");
}

TEST(StylesPaneText, AStylesDetailLeavesOutWhatIsEmpty) {
  Style bare;
  bare.id = "bare";
  bare.tokens = JSONValue::object();
  // Nothing to say gives an empty line, with no separator or line break left over. The summary
  // alone, below, likewise ends without a break.
  EXPECT_EQ(StylesPaneText::styleDetail(bare), "");
  Style summary = bare;
  summary.summary = "Just words.";
  EXPECT_EQ(StylesPaneText::styleDetail(summary), "Just words.");
  const auto samples = StyleSamples::styles();
  // With both present, the summary comes first, then a line break, then what the style holds,
  // joined by middle dots.
  EXPECT_EQ(StylesPaneText::styleDetail(samples[0]),
            "Talking to camera, then showing it on screen, you in the corner when it helps.\n"
            "4 rules · Talking, Showing, Detail · 4 graphics · 2 sounds · a look");
}

TEST(StylesPaneText, TheFolderAsShown) {
  const fs::path home = "/home/you";
  struct Case {
    std::string setting;
    std::string shown;
  };
  // Worked out at run time, as the default folder depends on the machine. An empty setting has to
  // lead to the same path.
  const std::string standard = StylesPaneText::shown(LibraryFolders::korvessanFolder() / "Styles", home);
  const Case cases[] = {{"", standard},
                        {"~", "~"},
                        {"~/Work/Styles", "~/Work/Styles"},
                        {"/home/you/Styles", "~/Styles"},
                        {"/home/yours/Styles", "/home/yours/Styles"},
                        {"/srv/styles", "/srv/styles"}};
  // Each setting is expanded and then shortened again. "/home/you/Styles" becomes "~/Styles", but
  // "/home/yours/Styles" must stay whole: it starts with the same letters without being inside the
  // home, and a bare prefix cut would make "~rs/Styles" of it.
  for (const Case& c : cases)
    EXPECT_EQ(StylesPaneText::shown(StylesPaneText::expanded(c.setting, home), home), c.shown) << c.setting;
}

struct PaneOnDisk : ::testing::Test {
  // Declared first because config and styles are built from it, and members are built in the order
  // they are declared.
  TestFolder folder;
  ScopedEnv config{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  fs::path styles = folder / "Styles";
  void SetUp() override {
    fs::create_directories(folder / "config");
    // The shared settings are pointed at a file in the test's own folder, so what a test chooses
    // is written there.
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(folder / "config" / "shared.json"));
    LibraryFolders::setStylesFolderOverride(std::nullopt);
  }
  // The override is static and outlasts the fixture, so it is cleared here as well as in SetUp;
  // otherwise one test's folder would carry over into the next.
  void TearDown() override { LibraryFolders::setStylesFolderOverride(std::nullopt); }
  // Saves a new style into the fixture's folder and returns it as saved, with the id a test needs
  // to open its page.
  Style make(const std::string& name, const std::string& summary) {
    StyleDraft draft = StyleDraft::makeNew();
    draft.name = name;
    draft.summary = summary;
    return draft.save(styles);
  }
};

TEST_F(PaneOnDisk, ItListsTheFolderAndPicksAnother) {
  ScopedEnv env("KORVESSAN_STYLES_PATH", "");            // empty reads as unset, and the name stays
  ScopedEnv testing("KORVESSAN_TESTING", std::nullopt);  // the setting, not the test folder
  LibraryFolders::setStylesFolderOverride(styles);
  make("Desk Talk", "At a desk.");
  StylesPaneModel pane;
  pane.load();
  ASSERT_EQ(pane.loaded().size(), 1u);
  EXPECT_EQ(pane.loaded()[0].name, "Desk Talk");
  EXPECT_TRUE(pane.houseLoaded());
  // With no setting the path shown is the default's, whatever the override lists.
  EXPECT_EQ(pane.folderShown().toStdString(),
            StylesPaneText::shown(LibraryFolders::korvessanFolder() / "Styles", KorvessanPaths::home()));

  const fs::path other = folder / "Other";
  StyleDraft draft = StyleDraft::makeNew();
  draft.name = "Long Walk";
  draft.save(other);
  // The same draft saved under a second name has to make a second style, not replace the first:
  // two are expected below.
  draft.name = "Short Walk";
  draft.save(other);
  // Cleared before choosing, so that what is listed next comes from the setting and not from the
  // override.
  LibraryFolders::setStylesFolderOverride(std::nullopt);
  pane.choose(QUrl::fromLocalFile(QString::fromStdString(other.string())));
  EXPECT_EQ(SharedSettings::defaults()->text("stylesFolder").value_or(""), other.string());
  EXPECT_EQ(pane.folderFull().toStdString(), other.string());
  ASSERT_EQ(pane.loaded().size(), 2u) << "the new folder is listed at once";
}

TEST_F(PaneOnDisk, OpeningPushesTheRightPage) {
  LibraryFolders::setStylesFolderOverride(styles);
  const Style desk = make("Desk Talk", "");
  StylesPaneModel pane;
  SettingsPages pages;
  pane.open(&pages, QStringLiteral("house"));
  EXPECT_EQ(pages.count(), 0) << "the house style isn't loaded yet";
  pane.load();
  pane.open(&pages, QStringLiteral("house"));
  pane.open(&pages, QString::fromStdString(desk.id));
  pane.open(&pages, QString());
  // Without pages to push to, the call has to do nothing: the four calls since load leave three
  // pages.
  pane.open(nullptr, QString());
  ASSERT_EQ(pages.count(), 3);
  std::vector<std::pair<QString, QString>> shown;
  // Ten characters are "style:" and four more, enough to tell the pages apart. What follows "new-"
  // is left out of the comparison.
  for (const SettingsPage& page : pages.stack()) shown.emplace_back(page.id.left(10), page.title);
  EXPECT_EQ(shown, (std::vector<std::pair<QString, QString>>{
                       {"style:hous", "House style"}, {"style:desk", "Desk Talk"}, {"style:new-", "New style"}}));
  // The back title is that of the page under the top one: New style is on top, Desk Talk below it.
  EXPECT_EQ(pages.backTitle(), QStringLiteral("Desk Talk"));
  pages.back();
  pages.back();
  pages.back();
  // One more back than there are pages: on an empty stack it has to change nothing.
  pages.back();
  EXPECT_EQ(pages.count(), 0);
}

TEST_F(PaneOnDisk, ThePreviewShowsTheSamples) {
  StylesPaneModel pane;
  // Set before load, so that load takes the samples. The fixture's own styles folder was never
  // filled, yet three styles are listed.
  pane.setPreview(true);
  pane.load();
  EXPECT_EQ(pane.loaded().size(), 3u);
  EXPECT_EQ(pane.houseDetail(),
            QStringLiteral("2 rules every film follows. A film’s style wins where it says otherwise."));
  EXPECT_EQ(pane.folderShown(), QStringLiteral("~/Videos/Korvessan/Styles"));
  pane.choose(QUrl::fromLocalFile(QString::fromStdString((folder / "Elsewhere").string())));
  pane.revealFolder();
  // The store was new in SetUp, so a missing value shows that neither call above wrote the
  // setting.
  EXPECT_FALSE(SharedSettings::defaults()->text("stylesFolder").has_value()) << "the preview changes nothing";
  SettingsPages pages;
  pane.open(&pages, QStringLiteral("desk-screen"));
  ASSERT_EQ(pages.count(), 1);
  // The cast gives null when the page's model is of another type, and the ASSERT stops the test
  // before it is used.
  auto* page = qobject_cast<StylePageModel*>(pages.stack()[0].model.get());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->folder(), StyleSamples::folder());
  EXPECT_TRUE(page->preview());
}

}  // namespace
