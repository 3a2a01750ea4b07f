// The cut room's keys and its revert on a film in a temporary folder: what
// the store keeps, read back with the sqlite3 shell.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/SubModels.hpp"
#include "app/models/UndoManager.hpp"
#include "app/rooms/cut/CutKeys.hpp"
#include "app/rooms/cut/RevertPopover.hpp"
#include "app/rooms/cut/SheetAnswersModel.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class CutKeysFilmTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
    // A film without a brief opens on it; the room's keys wait under a sheet.
    ASSERT_EQ(CutKeys::press(*film, CutKeys::Press{Qt::Key_N, "n", {}, true}, false).handled, !film->sheet());
    film->state().setSheet(std::nullopt);
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
  std::string outside(const std::string& text, std::optional<std::string> from) {
    NoteFields fields;
    fields.noteState = NoteState::draft;
    fields.authorRole = "outside";
    fields.outsideState = "inbox";
    fields.assignNumber = false;
    if (from) fields.person = Person{*from, std::nullopt};
    const std::string id = note(text, fields).id;
    film->refresh(true);
    return id;
  }
  CutKeys::Decision press(int key, const char* text = "") {
    return CutKeys::press(*film, CutKeys::Press{key, QString::fromUtf8(text), Qt::NoModifier, false}, false);
  }
  std::string outsideState(const std::string& id) {
    return cli("SELECT json_extract(payload, '$.outsideState') FROM comments WHERE id = " + quotedSQL(id) + ";");
  }
};

}  // namespace

TEST_F(CutKeysFilmTest, DeleteDeclinesTheOutsideNoteAndSaysSoOnlyWhenTheStoreTookIt) {
  const std::string ana = outside("Cut the dog", "Ana Ruiz");
  const std::string anonymous = outside("Shorter", std::nullopt);
  film->writing().setNotesTab(NotesTab::outside);

  film->writing().notesUI().setSelectedOutsideID(ana);
  EXPECT_EQ(press(Qt::Key_Delete).action, CutKeys::Action::declineOutside);
  EXPECT_EQ(outsideState(ana), "declined\n");
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Declined Ana Ruiz’s note");
  film->layers().setToast(std::nullopt);

  // A note naming no one.
  film->writing().notesUI().setSelectedOutsideID(anonymous);
  press(Qt::Key_Backspace);
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Declined their’s note");
  film->layers().setToast(std::nullopt);

  // The store refuses: the error line alone tells, and nothing changed.
  const std::string bo = outside("Louder", "Bo Lind");
  rewriteNote(bo, [](ReviewComment& n) { n.authorRole.reset(); });  // behind the film's back
  film->writing().notesUI().setSelectedOutsideID(bo);
  const std::string before = everything();
  EXPECT_TRUE(press(Qt::Key_Delete).handled);
  EXPECT_EQ(film->error(), "Only outside notes wait in the inbox.");
  EXPECT_FALSE(film->layers().toast());
  EXPECT_EQ(everything(), before);
}

TEST_F(CutKeysFilmTest, ReturnTakesTheOutsideNoteInAndTypingStartsTheDraft) {
  const std::string ana = outside("Warmer", "Ana Ruiz");
  film->writing().setNotesTab(NotesTab::outside);
  // Down with nothing selected picks the first.
  press(Qt::Key_Down);
  EXPECT_EQ(film->writing().notesUI().selectedOutsideID(), ana);
  EXPECT_EQ(press(Qt::Key_Return).action, CutKeys::Action::acceptOutside);
  EXPECT_EQ(outsideState(ana), "accepted\n");

  NoteFields fields;
  fields.noteState = NoteState::draft;
  const std::string draft = note("", fields).id;
  film->refresh(true);
  film->writing().setNotesTab(NotesTab::sheet);
  film->writing().setSelectedNoteID(draft);
  EXPECT_EQ(CutKeys::press(*film, CutKeys::Press{Qt::Key_W, "W", Qt::ShiftModifier, false}, false).action,
            CutKeys::Action::write);
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), draft);
  EXPECT_EQ(film->writing().draftText(), "W");
}

namespace {

// Kept cuts "Cut 2" then "Cut 3", the second delivering an answer to one note.
class RevertTest : public CutKeysFilmTest {
protected:
  std::string noteID;
  ReviewCut cut2, cut3;
  void SetUp() override {
    CutKeysFilmTest::SetUp();
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    noteID = note("Tighter").id;
    auto turnover =
        store->turnovers().turnOver({noteID}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    store->turnovers().completeTurnover(turnover.id, std::nullopt, std::nullopt,
                                        {AnswerInput(noteID, "Cut.", std::nullopt, 2.0, 3.0)});
    // Kept cuts carry their names; the fixture's first cut is renamed so
    // the two under test are Cut 2 and Cut 3.
    const auto all = store->cuts().cuts();  // newest first
    ASSERT_EQ(all.size(), 2u);
    store->database().write([&](Database& db) {
      setName(db, all[1], "Cut 2", 1000);
      setName(db, all[0], "Cut 3", 2000);
    });
    film->refresh(true);
    ASSERT_EQ(film->cuts().size(), 2u);
    cut2 = film->cuts()[0];
    cut3 = film->cuts()[1];
    ASSERT_EQ(cut3.name, "Cut 3");
    ASSERT_TRUE(film->queries().answer(*film->queries().note(noteID), cut3));
  }
  static void setName(Database& db, ReviewCut cut, const std::string& name, double createdAt) {
    cut.name = name;
    cut.createdAt = createdAt;
    db.execute("UPDATE cuts SET payload = ? WHERE id = ?", {Blob{encodeText(cut)}, cut.id});
  }
  std::string lastReply() {
    return cli("SELECT json_extract(payload, '$.replies[#-1].text') FROM comments WHERE id = " + quotedSQL(noteID) +
               ";");
  }
  std::string replies() {
    return cli("SELECT json_array_length(payload, '$.replies') FROM comments WHERE id = " + quotedSQL(noteID) + ";");
  }
  std::string noteState() {
    return cli("SELECT json_extract(payload, '$.noteState') FROM comments WHERE id = " + quotedSQL(noteID) + ";");
  }
};

}  // namespace

TEST_F(RevertTest, TheTextsNameTheCutAndTheOneBefore) {
  const auto note = *film->queries().note(noteID);
  EXPECT_EQ(RevertPopover::question(note, cut3), "Revert note 1’s change in Cut 3?");
  EXPECT_EQ(RevertPopover::explanation(*film, note, cut3),
            "This reopens note 1 and asks the editor to put it back the way it was in Cut 2. It goes into your next "
            "turnover; nothing changes until then.");
  // The first kept cut has none before it; a note without a number.
  ReviewComment unnumbered = note;
  unnumbered.number.reset();
  EXPECT_EQ(RevertPopover::question(unnumbered, cut2), "Revert note ’s change in Cut 2?");
  EXPECT_EQ(RevertPopover::explanation(*film, unnumbered, cut2),
            "This reopens note  and asks the editor to put it back the way it was in the cut before. It goes into "
            "your next turnover; nothing changes until then.");
}

TEST_F(RevertTest, RevertReopensTheNoteAskingForTheCutBeforeItsOwn) {
  film->changes().setRevertNoteID(noteID);
  EXPECT_TRUE(RevertPopover::revert(*film, noteID, cut3));
  EXPECT_EQ(lastReply(), "Put this back the way it was in Cut 2.\n");
  EXPECT_EQ(noteState(), "reopened\n");
  EXPECT_FALSE(film->changes().revertNoteID());
  EXPECT_EQ(undo.undoName(), "Reply");

  // An earlier comparison left Cut 2 chosen in the history: the reply still
  // names the cut before Cut 3, not the one before Cut 2.
  film->changes().compareWholeCuts(cut2);
  film->changes().setComparingCuts(false);
  ASSERT_EQ(film->changes().historyCutID(), cut2.id);
  const std::string before = replies();
  film->changes().setRevertNoteID(noteID);
  EXPECT_TRUE(RevertPopover::revert(*film, noteID, cut3));
  EXPECT_EQ(std::stoi(replies()), std::stoi(before) + 1);
  EXPECT_EQ(lastReply(), "Put this back the way it was in Cut 2.\n");
}

TEST_F(RevertTest, ANoteGoneMeanwhileChangesNothingAndKeepsThePopover) {
  film->changes().setRevertNoteID("feedback-gone");
  const std::string before = everything();
  EXPECT_FALSE(RevertPopover::revert(*film, "feedback-gone", cut3));
  EXPECT_EQ(film->changes().revertNoteID(), "feedback-gone");
  EXPECT_EQ(everything(), before);
  RevertPopover::cancel(*film);
  EXPECT_FALSE(film->changes().revertNoteID());
}

// The answered row shows the question for the note the keys or the menu
// named, about the watched cut's change; the row's dismissal clears it.
TEST_F(RevertTest, TheAnsweredRowsAskAboutTheWatchedCutsChange) {
  SheetAnswersModel answers;
  answers.setFilm(film.get());
  EXPECT_EQ(answers.revertNoteID(), "");
  film->changes().setRevertNoteID(noteID);
  EXPECT_EQ(answers.revertNoteID(), QString::fromStdString(noteID));
  ASSERT_TRUE(film->queries().watchedCut());
  EXPECT_EQ(answers.revertCutID(), QString::fromStdString(film->queries().watchedCut()->id));
  answers.endReverting();
  EXPECT_FALSE(film->changes().revertNoteID());
  answers.setFilm(nullptr);
}
