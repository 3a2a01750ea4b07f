// The Outside tab's model over a preview film and over a real film folder:
// what the cards and the foot say, and what taking in and declining store.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/notes/NoteComposer.hpp"
#include "app/rooms/notes/OutsideInbox.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Builds a note as an outside sender would leave it. The author is "Sam" throughout, so a card
// that shows "Sam" has fallen back from a missing person. Passing nullopt as the state overrides
// the "inbox" default; the note "ask" does so and is still listed as waiting.
ReviewComment outside(std::string id, std::optional<std::string> cut, double createdAt, std::string text,
                      std::optional<Person> person, std::optional<std::string> state = "inbox") {
  ReviewComment n;
  n.id = std::move(id);
  n.cutID = std::move(cut);
  n.scope = "cut";
  n.text = std::move(text);
  n.author = "Sam";
  n.createdAt = createdAt;
  n.authorRole = "outside";
  n.person = std::move(person);
  n.outsideState = std::move(state);
  return n;
}

// Finds a card by its id and returns it as a map of its own, so a card read earlier keeps its
// values when the inbox changes. An unknown id gives an empty map, whose values then fail the
// comparisons instead of stopping the test.
QVariantMap card(const OutsideInbox& inbox, const std::string& id) {
  for (const QVariant& v : inbox.cards())
    if (v.toMap().value("id").toString().toStdString() == id) return v.toMap();
  return {};
}

// Runs the inbox on a film model made without a folder, with cuts and notes set by hand. The steps
// build on each other: the watched cut and the cut list change partway, so checks moved up or down
// would see another film.
TEST(OutsideInbox, CardsAndFootOfAPreviewFilm) {
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "seq", 10), ReviewCut("cut-2", "Cut 2", 2, "seq", 20)});
  film.playback().setWatchedCutID(std::string("cut-2"));
  const Person ana{"Ana Ruiz", std::string("Producer")};
  ReviewComment own;
  own.id = "mine";
  own.text = "Tighter";
  // The creation times are out of order on purpose for the sorting check: 300, 100 and 200 must
  // come out as ask, lost, reaction. The accepted, declined and own notes must not appear.
  film.state().setNotes({
      outside("reaction", "cut-2", 300, "Love it", ana),
      outside("ask", "cut-1", 100, "The middle drags, cut it shorter", std::nullopt, std::nullopt),
      outside("taken", "cut-2", 50, "Sure", Person{"Ana Ruiz", std::nullopt}, "accepted"),
      outside("gone", "cut-2", 60, "No", Person{"Bo", std::nullopt}, "declined"),
      outside("lost", "cut-gone", 200, "Louder please", ana),
      own,
  });
  OutsideInbox inbox;
  inbox.setFilmObject(&film);

  // Waiting outside notes of every cut, oldest first.
  EXPECT_EQ(inbox.ids(), (QStringList{"ask", "lost", "reaction"}));
  const QVariantMap ask = card(inbox, "ask"), lost = card(inbox, "lost"), reaction = card(inbox, "reaction");
  // No person: the author's name, no role, the time alone.
  EXPECT_EQ(ask["sender"], "Sam");
  EXPECT_EQ(ask["role"], "");
  EXPECT_EQ(ask["meta"].toString().toStdString(), film.writing().ago(100));
  EXPECT_EQ(ask["help"], "Sam");
  EXPECT_EQ(ask["otherCut"], "On Cut 1");
  EXPECT_EQ(ask["reaction"], false);
  EXPECT_EQ(reaction["meta"].toString().toStdString(), "Producer · " + film.writing().ago(300));
  EXPECT_EQ(reaction["help"], "Ana Ruiz, Producer");
  EXPECT_EQ(reaction["reaction"], true);
  EXPECT_EQ(reaction["otherCut"], "");  // the watched cut
  EXPECT_EQ(lost["otherCut"], "");      // a cut no longer kept
  // Index 0 is the reaction note, the first one set above. The spoken text uses the role and the
  // anchor in lower case, joined into one sentence with the note's words at the end.
  EXPECT_EQ(reaction["spoken"].toString().toStdString(),
            "Ana Ruiz, producer, " +
                QString::fromStdString(film.writing().anchorStart(film.notes()[0])).toLower().toStdString() +
                ": Love it");

  // Taken-in and declined notes still count their senders, once per name.
  EXPECT_EQ(inbox.people(), 2);
  EXPECT_EQ(inbox.footLine(), "Screening link for Cut 2 · 2 people");
  film.playback().setWatchedCutID(std::string("cut-1"));
  EXPECT_EQ(inbox.footLine(), "No screening link for Cut 1 yet");  // its one note has no person
  film.playback().setWatchedCutID(std::nullopt);
  film.state().setCuts({});
  // With no cut watched and none kept, the name falls back to general words.
  EXPECT_EQ(inbox.cutName(), "this cut");

  // Picking selects; without a time or a scene the playhead stays.
  inbox.pick("ask");
  EXPECT_EQ(film.writing().notesUI().selectedOutsideID(), "ask");
  EXPECT_EQ(card(inbox, "ask")["selected"], true);
  EXPECT_EQ(card(inbox, "lost")["selected"], false);

  // A preview changes nothing, yet confirms the decline.
  const auto before = film.notes();
  inbox.decline("reaction");
  EXPECT_EQ(film.notes(), before);
  ASSERT_TRUE(film.layers().toast());
  EXPECT_EQ(film.layers().toast()->title, "Declined Ana Ruiz’s note");
  inbox.share();
  EXPECT_EQ(film.sheet(), ActiveSheet::share);
}

// Puts the inbox over a film opened on the fixture's real folder, so a test can act through the
// inbox and then read the result straight from the store. Announcements are caught in a list
// instead of being spoken.
class OutsideStoreTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  OutsideInbox inbox;
  std::vector<std::pair<std::string, AnnouncementPriority>> heard;

  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    inbox.setFilmObject(film.get());
    setAnnouncementSink([this](const std::string& words, AnnouncementPriority p) { heard.emplace_back(words, p); });
  }
  // The order matters. The sink holds a pointer to this test, so it is removed first; the inbox
  // lets go of the film before the film is destroyed; and the film is closed before the fixture
  // takes down the folder it was opened on.
  void TearDown() override {
    setAnnouncementSink(nullptr);
    inbox.setFilmObject(nullptr);
    film.reset();
    DirectingFixture::TearDown();
  }
  // Stores a note from an outside sender and returns its id. It gets no number, so a number found
  // after accepting must come from taking the note in. The forced refresh makes the film read the
  // new note, which the inbox needs in order to list it.
  std::string sent(const std::string& text, const std::string& from) {
    NoteFields fields;
    fields.noteState = NoteState::draft;
    fields.authorRole = "outside";
    fields.outsideState = "inbox";
    fields.assignNumber = false;
    fields.person = Person{from, std::nullopt};
    const std::string id = note(text, fields).id;
    film->refresh(true);
    return id;
  }
};

// Each action is checked twice: in the store for what was written, and in the film for the toast
// or error the director sees. Accepting and clearing show no toast, declining does.
TEST_F(OutsideStoreTest, TakingInAndDecliningStoreTheNoteAndConfirmOnlyWhatWasDone) {
  const std::string accepted = sent("Make the ending longer", "Ana Ruiz");
  const std::string declined = sent("Cut the dog", "Bo Lind");
  const std::string cleared = sent("Love it", "Cy");
  EXPECT_EQ(inbox.ids().size(), 3);

  inbox.accept(QString::fromStdString(accepted));
  const ReviewComment taken = store->notes().comment(accepted);
  EXPECT_EQ(taken.outsideState, "accepted");
  EXPECT_EQ(taken.text, "Make the ending longer");
  EXPECT_TRUE(taken.number);
  EXPECT_FALSE(film->layers().toast());

  inbox.decline(QString::fromStdString(declined));
  EXPECT_EQ(store->notes().comment(declined).outsideState, "declined");
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Declined Bo Lind’s note");
  // Removes the toast of the decline, or the check after clearing would find this old one.
  film->layers().setToast(std::nullopt);

  // "Got it" declines without a word.
  inbox.clear(QString::fromStdString(cleared));
  EXPECT_EQ(store->notes().comment(cleared).outsideState, "declined");
  EXPECT_FALSE(film->layers().toast());
  EXPECT_TRUE(inbox.ids().isEmpty());
  EXPECT_FALSE(film->error());

  // A decline the store refuses says why and claims nothing was declined.
  const std::string own = note("Mine").id;
  film->refresh(true);
  // A snapshot taken just before the refused decline; the same call afterwards must give an equal
  // result, which shows that the refusal wrote nothing.
  const std::string before = everything();
  inbox.decline(QString::fromStdString(own));
  EXPECT_EQ(film->error(), "Only outside notes wait in the inbox.");
  EXPECT_FALSE(film->layers().toast());
  EXPECT_EQ(everything(), before);
  // So does one for a note that is gone.
  film->state().setError(std::nullopt);
  inbox.accept("feedback-gone");
  EXPECT_EQ(film->error(), "Note not found.");
}

TEST_F(OutsideStoreTest, EditFirstTakesTheNoteInAndOpensItInTheComposer) {
  const std::string id = sent("Louder here", "Ana Ruiz");
  // Starting on the outside tab makes the switch visible: opening the note for writing must bring
  // the sheet tab forward.
  film->writing().setNotesTab(NotesTab::outside);
  inbox.editFirst(QString::fromStdString(id));
  EXPECT_EQ(store->notes().comment(id).outsideState, "accepted");
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), id);
}

// Follows one draft from empty to stored, with the composer working on the note the film has open.
// The draft must be read by the film and opened for writing before the composer is attached.
TEST_F(OutsideStoreTest, TheComposerSuggestsAnnouncesAndChoosesKinds) {
  NoteFields fields;
  fields.noteState = NoteState::draft;
  const ReviewComment draft = note("", fields);
  film->refresh(true);
  film->writing().beginWriting(*film->queries().note(draft.id));
  NoteComposer composer;
  composer.setFilmObject(film.get());
  composer.setNumber(QVariant(3));
  EXPECT_EQ(composer.label(), "Note 3 words");
  composer.setNumber(QVariant());
  EXPECT_EQ(composer.label(), "Note  words");

  EXPECT_EQ(composer.suggestion(), "");
  // An empty draft suggests nothing, so there is nothing to take and the call returns false.
  EXPECT_FALSE(composer.takeSuggestion());
  composer.setDraftText("It's too dark");
  EXPECT_EQ(composer.suggestion(), "picture");
  EXPECT_EQ(composer.suggestionText(), "Editor suggests Picture.");
  composer.setDraftText("It's too dark!");  // the same kind: said once
  composer.setDraftText("the music is too loud here");
  composer.setDraftText("ok");  // none: nothing said
  using H = std::vector<std::pair<std::string, AnnouncementPriority>>;
  // Four texts were set, but only two announcements are heard: Picture once for both "too dark"
  // texts, then Sound. The list is compared here, before later drafts can add to it.
  EXPECT_EQ(heard, (H{{"Suggested kind: Picture. Press Tab to take it.", AnnouncementPriority::low},
                      {"Suggested kind: Sound. Press Tab to take it.", AnnouncementPriority::low}}));

  // Tab takes it; a chosen kind hides every suggestion.
  composer.setDraftText("It's too dark");
  EXPECT_TRUE(composer.takeSuggestion());
  EXPECT_EQ(composer.draftKind(), "picture");
  EXPECT_EQ(composer.suggestion(), "");
  // These words suggested Sound earlier; with Picture already chosen they suggest nothing.
  composer.setDraftText("the music is too loud here");
  EXPECT_EQ(composer.suggestion(), "");
  // Alt+3 chooses pace, again clears it and the words suggest again.
  composer.chooseKind(3);
  EXPECT_EQ(composer.draftKind(), "pace");
  composer.chooseKind(3);
  EXPECT_EQ(composer.draftKind(), "");
  EXPECT_EQ(composer.suggestion(), "sound");

  // Keeping stores the words and gives the keyboard back.
  EXPECT_TRUE(composer.keep());
  // Read from the store rather than the film, so it shows that the words were really written.
  EXPECT_EQ(store->notes().comment(draft.id).text, "the music is too loud here");
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
}

}  // namespace
