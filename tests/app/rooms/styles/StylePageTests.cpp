// The style page's draft on a real styles folder: when it saves (a hand-moved
// clock stands in for the wait), what leaving writes, a refused save and its
// retry, making a new style, and the trash.
#include "app/models/StyleSamples.hpp"
#include "app/rooms/styles/StylePage.hpp"
#include "core/json/Json.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// The whole file as text. A file that can't be opened gives an empty string, not an error.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The identity of style.json as it stands: every save replaces the file.
ino_t inode(const fs::path& file) {
  struct stat info {};
  // 0 stands for a file that can't be looked up, so a style.json that went missing doesn't pass
  // for the one seen before.
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Saves a real style, opens a page on it and lets the test move time by hand. The order of the
// members matters: styles is built from folder, and page comes last so that it is destroyed first,
// while the clock value it reads still exists.
struct PageOnDisk : ::testing::Test {
  TestFolder folder;
  fs::path styles = folder / "Styles";
  StyleAutosave::Clock::time_point now{};
  Style saved;
  std::unique_ptr<StylePageModel> page;

  void SetUp() override {
    StyleDraft draft = StyleDraft::makeNew();
    draft.name = "Desk Talk";
    draft.summary = "Talking at a desk.";
    draft.rules = {StyleRule{"rule-1", "pace", "Cut the pauses.", std::nullopt}};
    saved = draft.save(styles);
    // The last argument is false for a page that really writes. The preview tests further down
    // pass true.
    page = std::make_unique<StylePageModel>(StyleDraft::of(saved), styles, false);
    // The lambda reads now on each call, so changing that member is enough to move the page's
    // time, without sleeping.
    page->setClock([this] { return now; });
  }
  fs::path file() const { return saved.url / "style.json"; }
  void pass(int ms) {
    // The time has to move before the poll, which decides by the clock whether the wait is over.
    now += std::chrono::milliseconds(ms);
    page->poll();  // as the timer would, early or late
  }
};

TEST_F(PageOnDisk, TypingANameLetterByLetterWritesOnceAfterTheLastKey) {
  // Collects the identities of the file seen while typing. One save in between would add a second
  // entry.
  std::set<ino_t> seen{inode(file())};
  const QString name = QStringLiteral("Desk Talk Fast");
  // Starts at 10 letters, one more than the saved name, and ends at 14: five edits, 150 ms apart.
  // That is 750 ms in all, longer than the 600 ms that are enough for a save after a last key, so
  // the wait has to start again with each letter.
  for (int k = QStringLiteral("Desk Talk").size() + 1; k <= name.size(); ++k) {
    page->setName(name.left(k));
    pass(150);
    seen.insert(inode(file()));
  }
  EXPECT_EQ(seen.size(), 1u) << "nothing is written while the keys keep coming";
  // Together with the 150 ms that passed after the last letter this makes 600 ms without an edit.
  pass(450);
  EXPECT_EQ(json::parse(read(file())).value("name", ""), "Desk Talk Fast");
  const ino_t written = inode(file());
  EXPECT_NE(written, *seen.begin());
  // Neither more time nor leaving may write again when nothing has changed since the save.
  pass(2000);
  page->leave();
  EXPECT_EQ(inode(file()), written) << "written once";
}

TEST_F(PageOnDisk, LeavingWithinTheWaitWritesTheEditOnceAndTheTypedRule) {
  const ino_t before = inode(file());
  page->setSummary(QStringLiteral("Talking at a desk, fast."));
  page->setPendingArea(QStringLiteral("captions"));
  page->setPending(QStringLiteral("  Bold captions.  "));
  // Still inside the wait, so the write that follows has to come from leave itself.
  pass(300);
  EXPECT_EQ(inode(file()), before);
  page->leave();
  const ino_t after = inode(file());
  EXPECT_NE(after, before);
  const Style read = StyleLibrary::read(saved.url);
  EXPECT_EQ(read.summary, "Talking at a desk, fast.");
  // The saved rule plus the one still in the typing field, which leave adds as a trimmed rule in
  // its chosen area.
  ASSERT_EQ(read.rules().size(), 2u);
  EXPECT_EQ(read.rules()[1].area, "captions");
  EXPECT_EQ(read.rules()[1].text, "Bold captions.");
  pass(1000);
  page->leave();
  EXPECT_EQ(inode(file()), after) << "the wait was dropped as the page went";
}

TEST_F(PageOnDisk, ARefusedSaveShowsItsSentenceAndIsTriedAgainOnTheNextEdit) {
  const fs::path aside = folder / "aside";
  // Moving the folder away makes the save fail as it does for a removed style, and lets the test
  // put it back unharmed.
  fs::rename(saved.url, aside);
  page->setName(QStringLiteral("Desk Talk 2"));
  pass(600);
  EXPECT_TRUE(page->error().startsWith(QStringLiteral("There's no style desk-talk"))) << page->error().toStdString();
  EXPECT_FALSE(fs::exists(saved.url)) << "a refused save makes nothing";
  fs::rename(aside, saved.url);
  page->setSummary(QStringLiteral("Back again."));
  pass(600);
  // The save that goes through also clears the sentence of the one before.
  EXPECT_EQ(page->error(), QString());
  const Style read = StyleLibrary::read(saved.url);
  EXPECT_EQ(read.name, "Desk Talk 2") << "the refused edit went with the next one";
  EXPECT_EQ(read.summary, "Back again.");
}

TEST_F(PageOnDisk, TheTrashTakesTheFolderAndLeavingWritesNothingBack) {
  TestFolder data;
  // Points the Trash at a folder of this test, so the user's own isn't touched. It has to be set
  // before trash is called.
  ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
  // This edit and the typed rule below are unsaved when the style goes to the Trash, so both leave
  // and the later poll would have something to write if they weren't held back.
  page->setName(QStringLiteral("Desk Talk Gone"));
  page->setPending(QStringLiteral("A typed rule"));
  EXPECT_EQ(page->trashQuestion(), QStringLiteral("Move “Desk Talk Gone” to the Trash?"));
  ASSERT_TRUE(page->trash()) << page->error().toStdString();
  page->leave();
  pass(1000);
  EXPECT_FALSE(fs::exists(saved.url)) << "leaving didn't make the style again";
  const fs::path trashed = data.path() / "Trash" / "files" / saved.id;
  EXPECT_TRUE(fs::exists(trashed / "style.json"));
  // The Trash keeps a .trashinfo file of the same name beside each item. Its Path line records
  // where the item came from, which is needed to put it back.
  const std::string info = read(data.path() / "Trash" / "info" / (saved.id + ".trashinfo"));
  EXPECT_NE(info.find("Path=" + saved.url.string()), std::string::npos) << info;
  // A second trash of what isn't there says why.
  StylePageModel again(StyleDraft::of(saved), styles, false);
  EXPECT_FALSE(again.trash());
  EXPECT_EQ(again.error(), QStringLiteral("Couldn’t move it to the Trash: No such file or directory."));
}

TEST(StylePageNew, MakeStyleSavesTheDraftWhichThenSavesItself) {
  TestFolder folder;
  StylePageModel page(StyleDraft::makeNew(), folder / "Styles", false);
  StyleAutosave::Clock::time_point now{};
  page.setClock([&] { return now; });
  EXPECT_EQ(page.title(), QStringLiteral("New style"));
  EXPECT_FALSE(page.canMake());
  page.setName(QStringLiteral(" \t"));
  EXPECT_FALSE(page.canMake()) << "spaces and tabs are no name";
  page.setName(QStringLiteral("Long Walk"));
  // Far longer than the 600 ms after which a saved style is written, so it isn't a wait still
  // running that keeps the folder from being made.
  now += std::chrono::seconds(5);
  page.poll();
  EXPECT_FALSE(fs::exists(folder / "Styles")) << "a new style saves only by Make Style";
  page.setPending(QStringLiteral("Walk and talk."));
  // Make takes the rule still in the typing field along, as leaving does, which is why one rule is
  // read back below.
  ASSERT_TRUE(page.make()) << page.error().toStdString();
  EXPECT_FALSE(page.isNew());
  EXPECT_TRUE(page.showsActions());
  EXPECT_EQ(page.title(), QStringLiteral("Long Walk"));
  // After make the draft carries the style it was saved as, and its url tells where later edits
  // go.
  const Style made = StyleLibrary::read(page.draft().style->url);
  ASSERT_EQ(made.rules().size(), 1u);
  EXPECT_EQ(made.rules()[0].text, "Walk and talk.");
  page.setSummary(QStringLiteral("Outside."));
  // The same wait now leads to a save, because the draft is no longer new.
  now += std::chrono::milliseconds(600);
  page.poll();
  EXPECT_EQ(StyleLibrary::read(made.url).summary, "Outside.");
}

TEST(StylePageTitles, TheHouseAndClearedNames) {
  struct Case {
    const char* what;
    StyleDraft draft;
    const char* name;  // typed into the name field, or null
    const char* title;
    const char* subtitle;
    bool actions;
  };
  Style deskScreen = StyleSamples::styles().front();
  // The house keeps its title whatever is typed, and a saved style with a cleared name falls back
  // to its saved one. A new draft shows what was typed, or "New style" without a name.
  const Case cases[] = {
      {"the house style", StyleDraft::of(StyleSamples::house()), "Mine", "House style", "", false},
      {"a new draft", StyleDraft::makeNew(), nullptr, "New style", "", false},
      {"a new draft named", StyleDraft::makeNew(), "Quick", "Quick", "", false},
      {"a saved style", StyleDraft::of(deskScreen), nullptr, "Desk + Screen",
       "Talking to camera, then showing it on screen, you in the corner when it helps.", true},
      {"a saved style whose name was cleared", StyleDraft::of(deskScreen), "", "Desk + Screen",
       "Talking to camera, then showing it on screen, you in the corner when it helps.", true},
  };
  for (const Case& c : cases) {
    StylePageModel page(c.draft, StyleSamples::folder(), true);
    // Tests the pointer and not the text, so null leaves the name alone while "" is really typed
    // in and clears it.
    if (c.name) page.setName(QString::fromUtf8(c.name));
    EXPECT_EQ(page.title().toStdString(), c.title) << c.what;
    EXPECT_EQ(page.subtitle().toStdString(), c.subtitle) << c.what;
    EXPECT_EQ(page.showsActions(), c.actions) << c.what;
    EXPECT_EQ(page.showsParts(), c.actions) << c.what;
  }
}

TEST(StylePagePreview, EditsNeverReachTheDisk) {
  TestFolder folder;
  StyleDraft draft = StyleDraft::of(StyleSamples::styles().front());
  StylePageModel page(draft, folder / "Styles", true);
  StyleAutosave::Clock::time_point now{};
  page.setClock([&] { return now; });
  page.setName(QStringLiteral("Changed"));
  now += std::chrono::seconds(1);
  page.poll();
  page.leave();
  // A preview refuses the Trash too, and does so without a sentence, as the empty error below
  // shows.
  EXPECT_FALSE(page.trash());
  EXPECT_FALSE(fs::exists(folder / "Styles"));
  EXPECT_EQ(page.error(), QString());
}

TEST(StylePageRules, GroupsFollowTheAreasAndTheAddingTitleChanges) {
  StyleDraft draft = StyleDraft::makeNew();
  StylePageModel empty(draft, StyleSamples::folder(), true);
  EXPECT_EQ(empty.addTitle(), QStringLiteral("Your first rule"));
  EXPECT_TRUE(empty.groups().isEmpty());
  // The areas are out of order on purpose. Groups come in the order of the areas, and rules inside
  // a group keep the order of the draft. "Pace" with a capital is matched exactly here, unlike a
  // typed area, which addPending lower-cases, so rule c is in no group.
  draft.rules = {
      StyleRule{"a", "avoid", "No stock music.", std::nullopt}, StyleRule{"b", "captions", "Bold.", std::nullopt},
      StyleRule{"c", "Pace", "Not an area: exact ids only.", std::nullopt},
      StyleRule{"d", "general", "Short.", std::nullopt}, StyleRule{"e", "captions", "Lower third.", std::nullopt}};
  StylePageModel page(draft, StyleSamples::folder(), true);
  EXPECT_EQ(page.addTitle(), QStringLiteral("Another rule"));
  std::vector<std::string> shown;
  for (const QVariant& group : page.groups()) {
    const QVariantMap g = group.toMap();
    std::string line = g["label"].toString().toStdString() + ":";
    // The star marks a rule whose "first" is set, which should be just the one at the head of its
    // group.
    for (const QVariant& rule : g["rules"].toList())
      line += (rule.toMap()["first"].toBool() ? " *" : " ") + rule.toMap()["id"].toString().toStdString();
    shown.push_back(line);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"General: *d", "Captions: *b e", "Avoid: *a"}));
  page.setPending(QStringLiteral("   "));
  EXPECT_FALSE(page.canAdd());
  // Blank text adds nothing even when canAdd wasn't asked, so the count stays at 5.
  page.addPending();
  EXPECT_EQ(page.draft().rules.size(), 5u);
  page.setPendingArea(QStringLiteral("sound"));
  page.setPending(QStringLiteral("Music low."));
  page.addPending();
  EXPECT_EQ(page.pendingArea(), QStringLiteral("sound"));
  EXPECT_EQ(page.pending(), QString());
  page.removeRule(QStringLiteral("b"));
  // Five rules plus the one about music makes 6, and removing b brings it back to 5. The order is
  // now a, c, d, e and the new one, which puts c at index 1.
  ASSERT_EQ(page.draft().rules.size(), 5u);
  EXPECT_EQ(page.draft().rules[1].id, "c") << "a rule of no area stays in the draft";
}

}  // namespace
