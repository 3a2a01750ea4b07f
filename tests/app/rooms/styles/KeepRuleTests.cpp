// Keeping an answer's suggested rule into the film's own style or the house
// style, on a film and a styles folder in temp folders, through the cut
// sheet's popover calls; and the popover's starting values and texts.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/StyleSamples.hpp"
#include "app/rooms/cut/KeepRule.hpp"
#include "app/rooms/cut/SheetAnswersModel.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/styles/StyleLibrary.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// Checks the popover form's starting values and length limit on plain values first, then drives
// the same form through the sheet's calls against style folders on disk. The fixture saves a house
// style, creates a film style, puts an answered note in a cut and opens the popover, so its tests
// start where a keep can be made. What the keep did is read back from the style files, the events,
// the toast, the film's error and the keeping note's ID. The last two tests use a film built
// without a folder, the preview.
TEST(KeepRuleForm, StartingValuesReplacedRulesAndExplanations) {
  const AppliedStyle withStyle = StyleSamples::applied("desk-screen");
  const AppliedStyle houseOnly = StyleSamples::applied(std::nullopt);
  struct Case {
    const char* name;
    AppliedStyle applied;
    std::optional<RuleSuggestion> suggestion;
    std::string text;
    bool inStyle;
  };
  const Case cases[] = {
      {"no suggestion", withStyle, std::nullopt, "", true},
      {"scope house", withStyle, RuleSuggestion{"Hold.", std::nullopt, std::string("house"), std::nullopt}, "Hold.",
       false},
      {"scope style", withStyle, RuleSuggestion{"Hold.", std::nullopt, std::string("style"), std::nullopt}, "Hold.",
       true},
      {"no scope", withStyle, RuleSuggestion{"Hold.", std::nullopt, std::nullopt, std::nullopt}, "Hold.", true},
      {"no film style", houseOnly, RuleSuggestion{"Hold.", std::nullopt, std::string("style"), std::nullopt}, "Hold.",
       false},
  };
  // "no film style" suggests the scope "style" and still starts with inStyle false, because there
  // is no style to put the rule in. None of these suggestions names rules to replace, so
  // replaced() is empty each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeepRule::Form form = KeepRule::make(c.applied, c.suggestion);
    EXPECT_EQ(form.text, c.text);
    EXPECT_EQ(form.inStyle, c.inStyle);
    EXPECT_TRUE(form.replaced().empty());
  }

  // Rules of both styles, in the applied order; an id matching none is ignored.
  const KeepRule::Form both = KeepRule::make(
      withStyle,
      RuleSuggestion{"New.", std::nullopt, std::nullopt, std::vector<std::string>{"rule-3", "nope", "rule-1"}});
  // The ids come in as rule-3, nope, rule-1, yet the house rule is listed first. Two known ids
  // give three lines, so matching must not stop at the first rule found.
  std::vector<std::string> lines;
  for (const auto& r : both.replaced()) lines.push_back(r.rule.text + " · " + r.styleName);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Text never covers my face. · House style",
                "Cut waiting on screen down to its last half second. · Desk + Screen",
                "Zoom to what I'm talking about whenever its text would be under 24 px at 1080p. · Desk + Screen"}));

  EXPECT_EQ(both.explanation(true),
            "It goes into Desk + Screen. Films in that style follow it from their next turnover.");
  EXPECT_EQ(both.explanation(false),
            "It goes into your house style. Every film follows it, unless its style says otherwise.");
  // Asking for the film's style when there is none falls back to the house text.
  EXPECT_EQ(KeepRule::make(houseOnly, std::nullopt).explanation(true),
            "It goes into your house style. Every film follows it, unless its style says otherwise.");
}

TEST(KeepRuleForm, KeepableTextIsOneToThreeHundredCharactersTrimmed) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The length counts after trimming: a space, 300 letters and a newline are 302 characters and
  // pass, while 301 letters fail.
  const Case cases[] = {
      {"", false},
      {" \n\t", false},
      {"Hold.", true},
      {" " + std::string(300, 'x') + "\n", true},
      {std::string(301, 'x'), false},
      // Counted as the store counts: characters as seen, not bytes.
      {[] {
         std::string s;
         // Each of these takes at least two bytes in UTF-8, so a limit on size() would see 600 or
         // more and refuse the text.
         for (int i = 0; i < 300; ++i) s += "é";
         return s;
       }(),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(KeepRule::canKeep(c.text), c.ok);
  }
}

// A film whose brief names the style "Desk + Screen" of a temp styles folder,
// with an answered note suggesting a rule that replaces one of each style's.
class KeepRuleIntoAStyle : public DirectingFixture {
protected:
  AppPlaces places;
  // Declared after places because its initializer reads places.root, and members are initialized
  // in the order of declaration.
  ScopedEnv styles{"KORVESSAN_STYLES_PATH", (places.root / "Styles").string()};
  std::unique_ptr<FilmModel> film;
  SheetAnswersModel answers;
  std::string noteID;
  Style style;

  void SetUp() override {
    DirectingFixture::SetUp();
    const fs::path library = LibraryFolders::stylesFolder();
    StyleLibrary::Changes house;
    // This id makes it the house style, the one StyleLibrary::house reads back at the end of the
    // keeping test.
    house.id = "house";
    house.rules = std::vector<StyleRule>{{"rule-h1", "graphics", "Text never covers my face.", std::nullopt}};
    StyleLibrary::save(house, library);
    style =
        StyleLibrary::create("Desk + Screen", std::string("Talking, then the screen."),
                             std::vector<StyleRule>{{"rule-s1", "pace", "Cut waiting down.", std::nullopt}}, library);
    Brief brief;
    brief.logline = "A desk tour.";
    // The brief refers to the style by the id that create gave it, so the style has to exist
    // before the brief is written.
    brief.style = style.id;
    store->brief().saveBrief(brief, library);
    noteID = note("Keep text off my face").id;
    // The answer is in the cut the sheet watches.
    const ReviewCut watched = store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    rewriteNote(noteID, [&](ReviewComment& n) {
      NoteAnswer a;
      a.cutID = watched.id;
      a.summary = "Moved the title";
      a.state = "accepted";
      // With no scope given, the form starts on the film's style. The area "graphics" is not
      // passed to keep, so the saved rule can only get it from here.
      a.rule = RuleSuggestion{"Text never covers my face.", std::string("graphics"), std::nullopt,
                              std::vector<std::string>{"rule-s1", "rule-h1"}};
      n.answers = std::vector{a};
    });
    // The film is opened after the store holds the brief, the note and the cut, so no refresh is
    // needed before the form is asked for.
    film = std::make_unique<FilmModel>(fs::path(folder()));
    answers.setFilm(film.get());
    // Opens the popover for the note; without it, the later checks that keepingNoteID is empty
    // would prove nothing.
    answers.beginKeeping(QString::fromStdString(noteID));
  }
  void TearDown() override {
    // The sheet was given a raw pointer to the film, so it lets go before the film is destroyed.
    answers.setFilm(nullptr);
    film.reset();
    DirectingFixture::TearDown();
  }
};

TEST_F(KeepRuleIntoAStyle, KeptIntoTheFilmsStyleWithTheRulesItReplaces) {
  const QVariantMap form = answers.keepForm(QString::fromStdString(noteID));
  EXPECT_TRUE(form.value("hasFilmStyle").toBool());
  EXPECT_TRUE(form.value("inStyle").toBool());
  EXPECT_EQ(form.value("styleOption").toString(), "Desk + Screen films");
  EXPECT_EQ(form.value("replaced").toStringList(),
            (QStringList{"“Text never covers my face.” · House style", "“Cut waiting down.” · Desk + Screen"}));

  // Taken just before the keep, so the events searched below leave out those of the setup.
  const int64_t since = lastEvent();
  // The text ends in a newline and the rule read back below does not: keep trims what it saves.
  answers.keep(QString::fromStdString(noteID), "Text never covers my face.\n", true);
  const std::string events = eventsSince(since);
  EXPECT_NE(events.find("feedback.updated|"), std::string::npos) << events;
  EXPECT_NE(events.find("|Kept a rule"), std::string::npos) << events;
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Kept as a rule");
  EXPECT_EQ(film->layers().toast()->detail, "Desk + Screen films follow it from their next turnover.");
  EXPECT_FALSE(film->error());
  EXPECT_TRUE(answers.keepingNoteID().isEmpty());

  const Style saved = StyleLibrary::read(LibraryFolders::stylesFolder() / style.id);
  // One rule before, one replaced and one added leaves one. The assertion stops the test before
  // rules()[0] could read an empty list.
  ASSERT_EQ(saved.rules().size(), 1u) << "the replaced rule went";
  EXPECT_EQ(saved.rules()[0].text, "Text never covers my face.");
  EXPECT_EQ(saved.rules()[0].area, "graphics");
  // The rule went into the film's style, but the house rule it replaces is removed too: replacing
  // reaches both styles.
  EXPECT_TRUE(StyleLibrary::house(LibraryFolders::stylesFolder()).rules().empty()) << "and the house's";
}

TEST_F(KeepRuleIntoAStyle, AStyleGoneFromTheFolderShowsTheErrorAndClosesThePopover) {
  answers.keepForm(QString::fromStdString(noteID));
  // The form was built while the style still existed, so keep has to notice the missing folder
  // itself.
  fs::remove_all(LibraryFolders::stylesFolder() / style.id);
  // Taken after the folder is removed, so a difference could come only from keep.
  const std::string before = everything();
  answers.keep(QString::fromStdString(noteID), "Text never covers my face.", true);
  EXPECT_EQ(everything(), before) << "nothing kept";
  EXPECT_EQ(film->error(), "This film’s style isn’t in your Styles folder any more. Keep it in your house style.");
  EXPECT_TRUE(answers.keepingNoteID().isEmpty()) << "closed in every case";
  EXPECT_FALSE(film->layers().toast());
}

TEST(KeepRulePreview, KeepOnlyCloses) {
  FilmModel preview;
  SheetAnswersModel answers;
  answers.setFilm(&preview);
  // Sets the popover open directly on the film's changes, as there is no stored note to begin
  // from.
  preview.changes().setKeepingNoteID(std::string("note-1"));
  answers.keep("note-1", "Hold wides longer.", false);
  EXPECT_FALSE(preview.layers().toast());
  EXPECT_TRUE(answers.keepingNoteID().isEmpty());
  answers.setFilm(nullptr);
}

TEST(FilmAppliedStyle, APreviewAnswersTheSamples) {
  FilmModel preview;
  Brief brief;
  brief.style = "desk-talk";
  // The brief goes straight into the film's state, since a preview has no folder to load one from.
  preview.state().setBrief(brief);
  const AppliedStyle applied = preview.styles().appliedStyle();
  EXPECT_EQ(applied.house.name, "House style");
  ASSERT_TRUE(applied.style);
  EXPECT_EQ(applied.style->name, "Desk Talk");
}

}  // namespace
