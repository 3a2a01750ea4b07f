#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "core/db/DatabaseQueue.hpp"
#include "core/store/DirectingFixture.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>

namespace korvessan::testing::notesuitests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

NoteFields draft() {
  NoteFields fields;
  fields.noteState = NoteState::draft;
  return fields;
}

class NotesWritingTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  ReviewComment stored(const std::string& id) { return store->notes().comment(id); }
  ReviewComment shown(const std::string& id) {
    film->refresh(true);
    return *film->queries().note(id);
  }
};

}  // namespace

TEST_F(NotesWritingTest, TheNotesStateBelongsToItsFilmAndTellsOnlyChanges) {
  NotesUI& state = film->writing().notesUI();
  EXPECT_EQ(&film->writing().notesUI(), &state);
  EXPECT_EQ(state.parent(), film.get());
  FilmModel preview;
  EXPECT_NE(&preview.writing().notesUI(), &state);

  QSignalSpy editing(&state, &NotesUI::editingNoteIDChanged);
  QSignalSpy highlight(&state, &NotesUI::stripHighlightChanged);
  state.setEditingNoteID("feedback-1");
  state.setEditingNoteID("feedback-1");
  state.setStripHighlight(CutStretch{2, 4});
  state.setStripHighlight(CutStretch{2, 4});
  state.setStripHighlight(CutStretch{2, 5});
  state.setStripHighlight(std::nullopt);
  state.setStripHighlight(std::nullopt);
  EXPECT_EQ(editing.count(), 1);
  EXPECT_EQ(highlight.count(), 3);
}

TEST_F(NotesWritingTest, WritingSavesTrimmedWordsAndEditingAWrittenNoteCanBeUndone) {
  const std::string id = note("Tighter", NoteFields{}, MediaRange(sec(5), sec(2))).id;
  film->writing().setNotesTab(NotesTab::outside);
  film->writing().beginWriting(shown(id));
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), id);
  EXPECT_EQ(film->writing().selectedNoteID(), id);
  EXPECT_EQ(film->writing().draftText(), "Tighter");
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film->playback().position(), 5);
  EXPECT_EQ(film->writing().composerFocus(), 1);
  // The note already open only takes the focus again.
  film->writing().beginWriting(shown(id));
  EXPECT_EQ(film->writing().composerFocus(), 2);

  film->writing().setDraftText("  Much tighter\n");
  film->writing().saveWriting(false);
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  EXPECT_EQ(film->writing().draftText(), "");
  EXPECT_EQ(stored(id).text, "Much tighter");
  EXPECT_EQ(undo.undoName(), "Edit Note");
  undo.undo();
  EXPECT_EQ(stored(id).text, "Tighter");
  EXPECT_EQ(film->queries().note(id)->text, "Tighter");
  EXPECT_FALSE(undo.canRedo());

  // Saving the same words, or none, stores nothing and offers no undo.
  for (const std::string words : {"Tighter", " \n "}) {
    SCOPED_TRACE(words);
    int64_t since = lastEvent();
    film->writing().beginWriting(shown(id));
    film->writing().setDraftText(words);
    film->writing().saveWriting(false);
    EXPECT_EQ(eventsSince(since), "");
    EXPECT_FALSE(undo.canUndo());
  }
}

TEST_F(NotesWritingTest, OnlyNotesBeforeTurnoverOpenAndADraftGetsWordsWithoutAnUndo) {
  const std::string gone = note("Gone").id;
  rewriteNote(gone, [](ReviewComment& n) { n.noteState = NoteState::turnedOver; });
  film->writing().beginWriting(shown(gone));
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  EXPECT_FALSE(film->writing().selectedNoteID());

  const std::string fresh = note("", draft()).id;
  film->writing().beginWriting(shown(fresh));
  film->writing().setDraftText("Hold the wide");
  film->writing().setDraftKind(NoteKind::pace);
  film->writing().saveWriting(false);
  EXPECT_EQ(stored(fresh).text, "Hold the wide");
  EXPECT_EQ(stored(fresh).kind, NoteKind::pace);
  EXPECT_EQ(stored(fresh).lifecycle(), NoteState::written);
  EXPECT_FALSE(undo.canUndo());
}

// Words saved into a note the film as last read doesn't hold are stored when
// the store has the note, and the director is told when it has gone.
TEST_F(NotesWritingTest, WordsSavedIntoANoteTheFilmHasntReadAreKeptOrTheDirectorIsTold) {
  film->refresh(true);
  const ReviewComment fresh = note("", draft());
  film->writing().beginWriting(fresh);
  ASSERT_EQ(film->writing().notesUI().editingNoteID(), fresh.id);
  film->writing().setDraftText("Hold the wide");
  film->writing().saveWriting(false);
  EXPECT_EQ(stored(fresh.id).text, "Hold the wide");
  EXPECT_FALSE(film->state().error());

  const std::string gone = note("", draft()).id;
  film->writing().beginWriting(shown(gone));
  store->database().write([&](Database& db) { db.execute("DELETE FROM comments WHERE id = ?", {gone}); });
  film->writing().setDraftText("Louder");
  film->refresh(true);
  film->writing().saveWriting(false);
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  ASSERT_TRUE(film->state().error());
  EXPECT_EQ(*film->state().error(), "The note you were writing is no longer in the film, so its words weren’t kept.");
}

// Words saved into a note the film as last read doesn't hold, while another
// program holds the film's database past the store's wait: the words stay in
// the composer with the store's reason, and are stored once the film is let
// go, never dropped as if the note had gone.
TEST_F(NotesWritingTest, WordsSavedWhileAnotherProgramHoldsTheFilmStayInTheComposerUntilStored) {
  film->refresh(true);
  const ReviewComment fresh = note("", draft());
  film->writing().beginWriting(fresh);
  ASSERT_EQ(film->writing().notesUI().editingNoteID(), fresh.id);
  film->writing().setDraftText("Hold the gulls longer");
  const int focus = film->writing().composerFocus();
  {
    // Another program's locks on the film's index, as one in the middle of
    // its recovery holds them: no read or write of the film gets in.
    const int held = ::open((std::filesystem::path(folder()) / "project.sqlite-shm").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct Closed {
      int fd;
      ~Closed() { ::close(fd); }
    } closed{held};
    struct flock exclusive {};
    exclusive.l_type = F_WRLCK;
    exclusive.l_whence = SEEK_SET;
    exclusive.l_start = 120;
    exclusive.l_len = 8;
    // The film's own reads the refresh began may still hold their shares on
    // a busy machine: the other program gets its locks once they let go.
    ASSERT_EQ(::fcntl(held, F_OFD_SETLKW, &exclusive), 0) << std::strerror(errno);
    const DatabaseQueue::WaitsUntil limit(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    film->writing().saveWriting(true);
    EXPECT_EQ(film->writing().notesUI().editingNoteID(), fresh.id);
    EXPECT_EQ(film->writing().draftText(), "Hold the gulls longer");
    EXPECT_GT(film->writing().composerFocus(), focus);
    ASSERT_TRUE(film->state().error());
    EXPECT_NE(*film->state().error(), "The note you were writing is no longer in the film, so its words weren’t kept.");
  }
  film->state().setError(std::nullopt);
  film->writing().saveWriting(true);
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  EXPECT_FALSE(film->state().error());
  EXPECT_EQ(stored(fresh.id).text, "Hold the gulls longer");
  EXPECT_EQ(film->queries().note(fresh.id)->text, "Hold the gulls longer");
}

// Another program's locks on the film's index for the life of the object, as
// one in the middle of its recovery holds them: no read or write of the film
// gets in, and this thread's waits end after `waitMs`.
struct IndexHeld {
  int fd;
  DatabaseQueue::WaitsUntil limit;
  IndexHeld(const std::string& folder, int waitMs)
      : fd(::open((std::filesystem::path(folder) / "project.sqlite-shm").c_str(), O_RDWR | O_CLOEXEC)),
        limit(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs)) {
    struct flock exclusive {};
    exclusive.l_type = F_WRLCK;
    exclusive.l_whence = SEEK_SET;
    exclusive.l_start = 120;
    exclusive.l_len = 8;
    // Taken once the film's own reads in flight let go, as above.
    EXPECT_EQ(fd >= 0 ? ::fcntl(fd, F_OFD_SETLKW, &exclusive) : -1, 0) << std::strerror(errno);
  }
  ~IndexHeld() {
    if (fd >= 0) ::close(fd);
  }
  IndexHeld(const IndexHeld&) = delete;
  IndexHeld& operator=(const IndexHeld&) = delete;
};

// A next note opened (a mark made, a draft clicked) while the words of the
// note open before can't be stored, another program holding the film: the
// words stay in the composer with the reason, the next note isn't opened
// over them, and they are stored once the film is let go; then the next
// note opens. The note open before is one the film has read, or one made
// since it last read the film.
TEST_F(NotesWritingTest, WordsTheStoreRefusesAreNotDroppedForTheNextNoteOpened) {
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "a note the film has read" : "a note made since the film read it");
    film->refresh(true);
    const ReviewComment next = note("", draft());
    film->refresh(true);
    const ReviewComment open = note("", draft());
    if (read) film->refresh(true);
    film->writing().beginWriting(open);
    ASSERT_EQ(film->writing().notesUI().editingNoteID(), open.id);
    film->writing().setDraftText("Hold the gulls longer");
    {
      const IndexHeld held(folder(), 300);
      film->writing().beginWriting(next);
      EXPECT_EQ(film->writing().notesUI().editingNoteID(), open.id);
      EXPECT_EQ(film->writing().draftText(), "Hold the gulls longer");
      EXPECT_TRUE(film->state().error());
    }
    EXPECT_EQ(stored(open.id).lifecycle(), NoteState::draft);
    film->state().setError(std::nullopt);
    film->writing().beginWriting(next);
    EXPECT_FALSE(film->state().error());
    EXPECT_EQ(film->writing().notesUI().editingNoteID(), next.id);
    EXPECT_EQ(stored(open.id).text, "Hold the gulls longer");
    EXPECT_EQ(film->queries().note(open.id)->text, "Hold the gulls longer");
    film->writing().stopWriting();
  }
}

// A mark made and its words kept while every reload of the film fails (here
// its brief, which a reload reads before the notes, no longer reads): the
// note is listed as the store took it, at the mark and again with its words,
// never left off the sheet or shown as an empty draft while the error line
// tells the reload's failure.
TEST_F(NotesWritingTest, AMarkAndItsWordsAreListedAsStoredWhenTheReloadAfterThemFails) {
  film->refresh(true);
  film->state().setRoom(Room::cut);
  store->database().write([](Database& db) {
    db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES ('brief', ?)", {Blob{std::string("{")}});
  });

  film->screenings().mark();
  const auto editing = film->writing().notesUI().editingNoteID();
  ASSERT_TRUE(editing) << film->state().error().value_or("no error");
  ASSERT_TRUE(film->state().error()) << "the reload after the mark didn't fail";
  EXPECT_EQ(stored(*editing).lifecycle(), NoteState::draft);
  ASSERT_TRUE(film->queries().note(*editing)) << "the mark isn't listed";
  const auto& sheet = film->queries().sheetNotes();
  EXPECT_TRUE(std::any_of(sheet.begin(), sheet.end(), [&](const ReviewComment& n) { return n.id == *editing; }));

  film->state().setError(std::nullopt);
  film->writing().setDraftText("Hold the gulls longer ");
  film->writing().saveWriting(true);
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  ASSERT_TRUE(film->state().error()) << "the reload after the words didn't fail";
  EXPECT_EQ(stored(*editing).text, "Hold the gulls longer");
  ASSERT_TRUE(film->queries().note(*editing));
  EXPECT_EQ(film->queries().note(*editing)->text, "Hold the gulls longer");
  EXPECT_EQ(film->queries().note(*editing)->lifecycle(), NoteState::written);
}

TEST_F(NotesWritingTest, ReturnWalksFromOneScreeningMarkToTheNext) {
  const std::string first = note("", draft()).id;
  const std::string unmarked = note("", draft()).id;
  const std::string second = note("", draft()).id;
  film->refresh(true);
  film->screenings().setScreeningMarkIDs({first, second});
  film->writing().beginWriting(*film->queries().note(first));
  film->writing().setDraftText("Cut the pause");
  film->writing().saveWriting(true);
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), second);
  film->writing().setDraftText("Louder");
  film->writing().saveWriting(true);
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  EXPECT_EQ(stored(unmarked).lifecycle(), NoteState::draft);
}

TEST_F(NotesWritingTest, ANewNoteOpensOnlyWhenNothingPlaysOrIsScreened) {
  struct Case {
    bool playing;
    bool screening;
    bool opens;
  };
  for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.playing << c.screening);
    film->writing().stopWriting();
    film->playback().setPlaying(c.playing);
    film->screenings().setWatchingCut(c.screening);
    film->writing().setNotesTab(NotesTab::questions);
    film->writing().setDrawingRegion(true);
    film->writing().setRangeSelection(CutStretch{1, 2});
    const std::string id = note("", draft()).id;
    film->writing().made(shown(id));
    EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
    EXPECT_FALSE(film->writing().drawingRegion());
    EXPECT_FALSE(film->writing().rangeSelection());
    EXPECT_EQ(film->writing().notesUI().editingNoteID() == id, c.opens);
  }
}

TEST_F(NotesWritingTest, SelectingSavesTheOtherNoteAndSeeksOnlyToATime) {
  const std::string open = note("Open", NoteFields{}, MediaRange(sec(2), sec(1))).id;
  const std::string timeless = note("Whole cut").id;
  film->writing().beginWriting(shown(open));
  film->writing().setDraftText("Open wider");
  film->changes().setSelectedAnswerNoteID("feedback-x");
  film->writing().select(shown(timeless));
  EXPECT_EQ(stored(open).text, "Open wider");
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  EXPECT_EQ(film->writing().selectedNoteID(), timeless);
  EXPECT_FALSE(film->changes().selectedAnswerNoteID());
  EXPECT_EQ(film->playback().position(), 2);
  EXPECT_FALSE(film->writing().noteTime(*film->queries().note(timeless)));
}

TEST_F(NotesWritingTest, ClosingTheFilmTakesItsStepsOffTheWindowsStack) {
  const std::string id = note("Tighter").id;
  film->writing().beginWriting(shown(id));
  film->writing().setDraftText("Tighter still");
  film->writing().saveWriting(false);
  ASSERT_TRUE(undo.canUndo());
  film.reset();
  EXPECT_FALSE(undo.canUndo());
}

}  // namespace korvessan::testing::notesuitests
