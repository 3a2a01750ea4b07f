/*
 * Checks the graphics model alone, in a film without a store, and in a film on disk whose changes
 * are rendered in the background. In both films the popover takes one path: openWords fills the
 * draft, type or setDraft edits it, and changeWords sends it and closes the popover. A change in
 * the film without a store shows at once, while one in the film on disk is finished only when
 * rendering() is empty, so those tests wait before they read the database. Undo and redo run
 * through the UndoManager that each film fixture hands to its film.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/GraphicsStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "media/graphics/GraphicMaker.hpp"
#include "media/graphics/GraphicPage.hpp"
#include "media/render/RenderWorker.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The three slots differ in their limits: 24 characters, none, and 12. A graphic belongs to a note
// through noteID, which the lookup tests vary along with the name.
Graphic lowerThird(const std::string& name = "lower-third", std::optional<std::string> noteID = "feedback-1") {
  Graphic g;
  g.name = name;
  g.words = {GraphicWord("name", "Name", "Mara Quill", 24), GraphicWord("role", "Role", "Director", std::nullopt),
             GraphicWord("place", "Place", "Oslo", 12)};
  g.noteID = std::move(noteID);
  return g;
}

// The limit counts what a reader sees as one character. In the clusters case the limit is 2, and
// the flag alone is already two code points, so a cut by code points would lose the accented
// letter that has to stay.
TEST(GraphicsModelTyping, TextIsCutToTheSlotInUserPerceivedCharacters) {
  GraphicsModel graphics;
  const struct {
    const char* why;
    std::optional<int64_t> max;
    std::string typed;
    std::string kept;
  } cases[] = {
      {"30 into 24", 24, "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
      {"no limit", std::nullopt, std::string(300, 'a'), std::string(300, 'a')},
      {"exactly the limit", 3, "abc", "abc"},
      // A flag and an accent made of two code points are one character each.
      {"clusters", 2,
       "\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4"
       "e\xCC\x81x",
       "\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4"
       "e\xCC\x81"},
      {"empty", 4, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // One model serves all the cases, so each call replaces the draft's entry for "name". The 30
    // characters of the first case lose their last six.
    graphics.type(c.typed, GraphicWord("name", "Name", "x", c.max));
    EXPECT_EQ(graphics.draft().at("name"), c.kept);
  }
  // The same text again is kept again and tells no one.
  QSignalSpy drafted(&graphics, &GraphicsModel::draftChanged);
  // The last case left an empty text in the draft, so this call changes nothing. The spy is made
  // after the loop and counts this call alone.
  graphics.type("", GraphicWord("name", "Name", "x", 4));
  EXPECT_EQ(drafted.count(), 0);
}

TEST(GraphicsModelNotes, TheFirstGraphicOfANoteInStoreOrder) {
  GraphicsModel graphics;
  // Two graphics share feedback-1, so the position in the list has to decide: b-title is found and
  // c-title is not. The graphic of the other note stands first, which rules out simply answering
  // with the head of the list.
  graphics.setGraphics(
      {lowerThird("a-title", "feedback-2"), lowerThird("b-title", "feedback-1"), lowerThird("c-title", "feedback-1")});
  QSignalSpy changed(&graphics, &GraphicsModel::graphicsChanged);
  graphics.setGraphics(graphics.graphics());
  EXPECT_EQ(changed.count(), 0);
  ReviewComment note;
  for (const auto& [id, expected] : {std::pair<std::string, std::optional<std::string>>{"feedback-1", "b-title"},
                                     {"feedback-2", "a-title"},
                                     {"feedback-3", std::nullopt}}) {
    SCOPED_TRACE(id);
    // The id is the one field of the note that is filled in, so the match rests on it alone. A
    // note without a graphic gets no value.
    note.id = id;
    auto found = graphics.graphicFor(note);
    EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, expected);
  }
}

// A film without a store, with the popover already open on its one graphic. The undo manager is
// declared before the film, so it is destroyed after the film that was given its address.
class PreviewGraphics : public ::testing::Test {
protected:
  UndoManager undo;
  FilmModel film;
  void SetUp() override {
    film.setUndoManager(&undo);
    film.graphics().setGraphics({lowerThird()});
    film.graphics().openWords("feedback-1", lowerThird());
  }
  // Holds the words the director changed, not the full text of the graphic, so an empty map means
  // that the graphic's own words stand.
  std::map<std::string, std::string> held() { return film.graphics().graphics().at(0).directorWords; }
};

// Three slots are in the graphic but one was typed over, so directorWords must gain "name" alone.
// Sending also empties the draft and clears the open note.
TEST_F(PreviewGraphics, OnlyChangedWordsAreSentAndUndoAndRedoAlternate) {
  ASSERT_EQ(film.graphics().draft().at("name"), "Mara Quill");
  ASSERT_EQ(film.graphics().wordsNoteID(), "feedback-1");
  film.graphics().type("Ines Vale", lowerThird().words[0]);
  film.graphics().changeWords(film, lowerThird());
  EXPECT_EQ(film.graphics().wordsNoteID(), std::nullopt);
  EXPECT_TRUE(film.graphics().draft().empty());
  EXPECT_EQ(held(), (std::map<std::string, std::string>{{"name", "Ines Vale"}}));
  ASSERT_EQ(undo.undoName(), "Change Words");
  // The second round shows that an undo leaves a redo behind and that the redo leaves an undo
  // again, not just for the first pair.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    undo.undo();
    EXPECT_TRUE(held().empty());
    ASSERT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(held(), (std::map<std::string, std::string>{{"name", "Ines Vale"}}));
  }
}

// Typing the text that the graphic already has makes no difference to send. The popover still
// closes, but no word is stored and no undo step appears.
TEST_F(PreviewGraphics, APopoverSentUnchangedOnlyCloses) {
  film.graphics().type("Mara Quill", lowerThird().words[0]);
  film.graphics().changeWords(film, lowerThird());
  EXPECT_EQ(film.graphics().wordsNoteID(), std::nullopt);
  EXPECT_TRUE(held().empty());
  EXPECT_FALSE(undo.canUndo());
  // A graphic the list no longer holds is put back by no one.
  Graphic gone = lowerThird("gone");
  film.graphics().put(film, gone, "Put back");
  EXPECT_FALSE(undo.canUndo());
}

// A lower third of the web graphics maker on a film in a temporary folder,
// changed through the model as the popover changes it.
const std::string lowerThirdPage = R"(<!doctype html>
<html><head><style>html, body { margin: 0; background: transparent; }
#n { position: absolute; left: 40px; top: 120px; font: 24px sans-serif; color: white; background: black; }</style></head>
<body><div id=n data-word=name></div>
<script>
korvessan.graphic({ duration: 1, words: { name: { label: 'Name', text: 'Two years.', max: 40 },
                                          role: { label: 'Role', text: 'Director' } },
  render(t, words) { document.getElementById('n').textContent = words.name + ' ' + words.role; } });
</script></body></html>
)";

// Works on a real film folder: the page is rendered by a headless browser, and the results are
// read back both from the model and from the database.
class FilmGraphics : public FilmFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  std::string noteID;

  void SetUp() override {
    // A failed assertion here ends SetUp before the film is made. TearDown still runs then, which
    // is why it checks the pointer first.
    ASSERT_TRUE(GraphicPage::browser()) << "chromium-headless-shell is not installed (scripts/install-deps puts it in)";
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    FilmFixture::SetUp();
    // The page places its text 120 pixels from the top, which lies inside the 180 rows set here.
    store->update(store->revision(), "k", "k", "Sized", [&](Project& p) {
      p.sequences[0].width = 320;
      p.sequences[0].height = 180;
      p.sequences[0].frameRate = FrameRate{24, 1};
    });
    noteID = store->notes()
                 .addComment("A title over the opening", "Director", std::nullopt, 1, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, NoteFields{})
                 .id;
    // The page has to lie in the film's folder, under the graphic's name, before the maker is
    // called with that name.
    const fs::path page = store->url() / "Editor" / "Graphics" / "lower-third" / "index.html";
    fs::create_directories(page.parent_path());
    std::ofstream(page) << lowerThirdPage;
    // The graphic is made before the model is built, so the model's first load already lists it
    // and the tests need no refresh.
    GraphicMaker::make(*store, "lower-third", noteID, false, temp / "cache");
    film = std::make_unique<FilmModel>(fs::path(folder()));
    film->setUndoManager(&undo);
  }
  void TearDown() override {
    // Background work is finished before the film is destroyed.
    if (film) film->graphics().waitForDone();
    film.reset();
  }
  // Asks the database directly, past the model. The answer ends in a line break, so the expected
  // texts carry one too.
  std::string sql(const std::string& statement) { return sqliteShell(databasePath(), statement); }
  std::string lastWordsEvent() {
    return sql("SELECT summary FROM events WHERE kind = 'graphic.words' ORDER BY id DESC LIMIT 1;");
  }
  // A missing name is shown as "-", which tells "the director set no word" apart from a stored
  // text.
  std::string storedName() {
    return sql(
        "SELECT COALESCE(json_extract(CAST(director_words AS TEXT), '$.name'), '-') FROM graphics WHERE name = "
        "'lower-third';");
  }
  const Graphic& shown() { return film->graphics().graphics().at(0); }
  // This is also true before any change has begun, so it means "finished" only after a call that
  // has put a name into rendering().
  bool settled() { return film->graphics().rendering().empty(); }
};

TEST_F(FilmGraphics, AChangeStoresTheDirectorsWordsAndUndoAndRedoPutThemBackAndForth) {
  ASSERT_EQ(film->graphics().graphics().size(), 1u);
  ReviewComment note;
  note.id = noteID;
  auto graphic = film->graphics().graphicFor(note);
  ASSERT_TRUE(graphic);
  film->graphics().openWords(noteID, *graphic);
  film->graphics().type("Two years, alone.", graphic->words[0]);
  film->graphics().changeWords(*film, *graphic);
  // The name is in the set as soon as changeWords returns. Otherwise the wait below could end
  // before the work had started.
  EXPECT_EQ(film->graphics().rendering(), std::set<std::string>{"lower-third"});
  ASSERT_TRUE(spinUntil([&] { return settled(); }));
  EXPECT_EQ(film->error(), std::nullopt);
  EXPECT_EQ(storedName(), "Two years, alone.\n");
  EXPECT_EQ(lastWordsEvent(), "You changed the words of the lower third\n");
  EXPECT_EQ(shown().text("name"), "Two years, alone.");
  ASSERT_EQ(undo.undoName(), "Change Words");

  // After an undo the stored name is "-": the director's word is taken away, rather than the old
  // text being written as a new word. Each step also records an event of its own.
  const struct {
    const char* step;
    std::string name;
    std::string summary;
  } steps[] = {{"undo", "-", "Put back the words of the lower third"},
               {"redo", "Two years, alone.", "You changed the words of the lower third"},
               {"undo again", "-", "Put back the words of the lower third"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (std::string(s.step).starts_with("undo")) {
      ASSERT_TRUE(undo.canUndo());
      undo.undo();
    } else {
      ASSERT_TRUE(undo.canRedo());
      undo.redo();
    }
    // Undo and redo render in the background as well, so each step needs its own wait before the
    // row and the event are read.
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    EXPECT_EQ(storedName(), s.name + "\n");
    EXPECT_EQ(lastWordsEvent(), s.summary + "\n");
    EXPECT_EQ(film->error(), std::nullopt);
  }
  // The render shown is the one of the words now stored.
  EXPECT_EQ(sql("SELECT json_extract(CAST(payload AS TEXT), '$.render.path') FROM graphics;"),
            shown().render->path + "\n");
}

TEST_F(FilmGraphics, AFailedChangeOpensThePopoverAgainWithTheWordsSentAndRegistersNoStep) {
  ReviewComment note;
  note.id = noteID;
  const Graphic graphic = *film->graphics().graphicFor(note);
  // The payload and the number of events are taken before the first attempt, so a refused change
  // that left any trace in either would show.
  const std::string before = sql("SELECT hex(payload) FROM graphics; SELECT COUNT(*) FROM events;");
  const struct {
    const char* why;
    bool otherOpened;
  } cases[] = {{"nothing else opened", false}, {"another popover opened meanwhile", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The wait below looks for an error, so one left from the first case must not be there to
    // satisfy it.
    film->state().setError(std::nullopt);
    film->graphics().openWords(noteID, graphic);
    film->graphics().type("Two years, alone.", graphic.words[0]);
    // A key the page declares no slot for: the maker refuses the change.
    auto draft = film->graphics().draft();
    // Set through setDraft because type works on a slot, and this key has none.
    draft["subtitle"] = "Later";
    film->graphics().setDraft(draft);
    film->graphics().changeWords(*film, graphic);
    // The popover closes on sending, before the refusal is known. That gap is what lets another
    // popover open in the second case.
    EXPECT_EQ(film->graphics().wordsNoteID(), std::nullopt);
    if (c.otherOpened) film->graphics().openWords("feedback-other", graphic);
    ASSERT_TRUE(spinUntil([&] { return settled() && film->error(); }));
    EXPECT_NE(film->error()->find("subtitle"), std::string::npos) << *film->error();
    EXPECT_FALSE(undo.canUndo());
    // The refused words come back only if no other popover took their place. The other one keeps
    // its own draft, "Two years.", which differs from the "Two years, alone." that was sent.
    if (c.otherOpened) {
      EXPECT_EQ(film->graphics().wordsNoteID(), "feedback-other");
      EXPECT_EQ(film->graphics().draft().at("name"), "Two years.");
    } else {
      EXPECT_EQ(film->graphics().wordsNoteID(), noteID);
      EXPECT_EQ(film->graphics().draft().at("name"), "Two years, alone.");
      EXPECT_EQ(film->graphics().draft().at("subtitle"), "Later");
      EXPECT_EQ(film->graphics().draft().at("role"), "Director");
    }
    film->graphics().closeWords();
    EXPECT_EQ(sql("SELECT hex(payload) FROM graphics; SELECT COUNT(*) FROM events;"), before);
  }
}

}  // namespace
}  // namespace korvessan
