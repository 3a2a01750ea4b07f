/*
 * Runs the director's verdicts on delivered answers, accepting, using an option and replying,
 * against a film stored on disk. The fixture has the store deliver three answers and then opens a
 * FilmModel on the same folder. Outcomes are checked on two sides: in the model's state, such as
 * the selection, the compared note and the drafts, and in the database, read past the model with
 * SQL. Undo steps land in the fixture's own UndoManager, where their number and name are checked.
 * The last test needs no store and hands its notes straight to a model.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>
#include <QTest>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

NoteOption verdictOption(const std::string& label) {
  NoteOption o;
  o.label = label;
  o.summary = "Option " + label;
  return o;
}

// Three notes answered in one delivered cut: two plain answers and one that
// offers options A and B with no pick.
class ChangesVerdictsTest : public DirectingFixture {
protected:
  AppPlaces places;
  // Declared before the film, which is given a pointer to it, so it is destroyed after the film.
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  // In the order written: ids[0] and ids[2] have plain answers, ids[1] the one with options.
  std::vector<std::string> ids;

  // The base runs first because the notes and the turnover need its store. The film is opened
  // last, when the answers are already stored, as no test asks it to load them later.
  void SetUp() override {
    DirectingFixture::SetUp();
    // The reply test counts on this one-second handle for the position it expects.
    AppPreferences::set("handleSeconds", 1.0);
    for (const char* text : {"Tighter", "Warmer", "Louder"}) ids.push_back(note(text).id);
    auto turnover = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    store->turnovers().completeTurnover(turnover.id, std::nullopt, std::nullopt,
                                        {AnswerInput(ids[0], "Cut.", std::nullopt, 2.0, 3.0),
                                         AnswerInput(ids[1], "Two ways.", std::nullopt, 8.0, 9.0,
                                                     std::vector{verdictOption("A"), verdictOption("B")}, "B"),
                                         AnswerInput(ids[2], "Louder.", std::nullopt, 14.0, 15.0)});
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  void TearDown() override {
    film.reset();
    EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt);
    EditorSetup::put(applicationEditorPrograms(), "filmQuality", std::nullopt);
  }
  // The shell's output keeps its line end, so expected values do too: "2\n" for a count, and a
  // bare "\n" for a NULL.
  std::string sql(const std::string& query) { return sqliteShell(databasePath(), query); }
  // Matches by the start of the summary, so "Used option" counts either option and "Used option A"
  // just the one.
  std::string events(const std::string& summary) {
    return sql("SELECT COUNT(*) FROM events WHERE summary LIKE '" + summary + "%';");
  }
  // In SQLite's JSON paths [#-1] is the last element, so this reads the note's newest answer.
  std::string answerState(const std::string& id) {
    return sql("SELECT json_extract(payload, '$.answers[#-1].state') FROM comments WHERE id = '" + id + "';");
  }
  std::string pick(const std::string& id) {
    return sql("SELECT json_extract(payload, '$.answers[#-1].pick') FROM comments WHERE id = '" + id + "';");
  }
};

}  // namespace

// Two answers are accepted and leave two events, yet they form a single undo step that takes both
// back.
TEST_F(ChangesVerdictsTest, AcceptAllTakesWhatNeedsNoChoiceAndOneUndoTakesItAllBack) {
  const auto shownTab = film->changes().answersTab();
  // Two of three: the answer offering A and B waits for a choice and is left out.
  ASSERT_EQ(film->verdicts().acceptableRemaining().size(), 2u);
  film->verdicts().acceptAllRemaining();
  EXPECT_EQ(events("Accepted an answer"), "2\n");
  EXPECT_EQ(answerState(ids[0]), "accepted\n");
  EXPECT_EQ(answerState(ids[1]), "unreviewed\n");
  EXPECT_EQ(answerState(ids[2]), "accepted\n");
  // The tab stays and the accepted rows stay listed.
  EXPECT_EQ(film->changes().answersTab(), shownTab);
  EXPECT_EQ(film->changes().answers(AnswersTab::review).size(), 3u);
  EXPECT_EQ(undo.undoCount(), 1);
  EXPECT_EQ(undo.undoName(), "Accept");

  undo.undo();
  EXPECT_EQ(events("Took back an accept"), "2\n");
  EXPECT_EQ(answerState(ids[0]), "unreviewed\n");
  EXPECT_EQ(answerState(ids[2]), "unreviewed\n");
  EXPECT_FALSE(undo.canUndo());
}

// An answer with an open choice is not accepted here; its options are opened for comparing and no
// event is written.
TEST_F(ChangesVerdictsTest, AcceptingAnAnswerWithOptionsShowsThemFirst) {
  film->verdicts().acceptAnswerFromChanges(ids[1], true);
  EXPECT_EQ(film->changes().comparingNoteID(), ids[1]);
  EXPECT_EQ(film->changes().selectedAnswerNoteID(), ids[1]);
  EXPECT_EQ(events("Accepted an answer"), "0\n");

  film->verdicts().acceptAnswerFromChanges(ids[0], true);
  EXPECT_EQ(answerState(ids[0]), "accepted\n");
  EXPECT_EQ(film->changes().selectedAnswerNoteID(), ids[1]);  // the next still to look at
  // Already accepted: nothing, even with advance.
  film->changes().setSelectedAnswerNoteID(ids[2]);
  film->verdicts().acceptAnswerFromChanges(ids[0], true);
  EXPECT_EQ(events("Accepted an answer"), "1\n");
  // Had the repeated accept advanced, the selection would have left ids[2] for ids[1], the next
  // one open after ids[0].
  EXPECT_EQ(film->changes().selectedAnswerNoteID(), ids[2]);
}

// The pick and the accept are two changes to the answer, but one undo must clear both, or an
// accepted answer could be left without its pick.
TEST_F(ChangesVerdictsTest, UsingAnOptionIsOneUndoStepWithItsAccept) {
  film->changes().setComparingNoteID(ids[1]);
  film->verdicts().useOption(ids[1], "A");
  EXPECT_EQ(pick(ids[1]), "A\n");
  EXPECT_EQ(answerState(ids[1]), "accepted\n");
  EXPECT_EQ(film->changes().comparingNoteID(), std::nullopt);
  EXPECT_EQ(undo.undoCount(), 1);
  EXPECT_EQ(undo.undoName(), "Accept");
  undo.undo();
  EXPECT_EQ(pick(ids[1]), "\n");
  EXPECT_EQ(answerState(ids[1]), "unreviewed\n");
  EXPECT_FALSE(undo.canUndo());
}

// A first choice is only held for a pause, with nothing written. A second choice within that pause
// is used at once and replaces the first, so B is stored without any waiting and A never is.
TEST_F(ChangesVerdictsTest, TheLatestChoiceOfOptionWins) {
  film->changes().setComparingNoteID(ids[1]);
  film->verdicts().chooseOption(ids[1], "A");
  EXPECT_TRUE(film->verdicts().optionPending());
  EXPECT_EQ(film->changes().optionChosen(), "A");
  EXPECT_EQ(events("Used option"), "0\n");
  film->verdicts().chooseOption(ids[1], "B");  // within the pause
  EXPECT_FALSE(film->verdicts().optionPending());
  EXPECT_EQ(film->changes().optionChosen(), std::nullopt);
  EXPECT_EQ(pick(ids[1]), "B\n");
  // Nothing is left to put A in later.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(pick(ids[1]), "B\n");
  EXPECT_EQ(events("Used option A"), "0\n");
}

TEST_F(ChangesVerdictsTest, AChoiceIsUsedAfterItsPauseOrAtOnceWhenTheFilmCloses) {
  film->changes().setComparingNoteID(ids[1]);
  film->verdicts().chooseOption(ids[1], "A");
  // Waiting this way keeps the event loop running, so the pause can end; the 10000 ms are only an
  // upper limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !film->verdicts().optionPending(); }, 10000));
  EXPECT_EQ(pick(ids[1]), "A\n");
  EXPECT_EQ(film->changes().optionChosen(), std::nullopt);

  // Clears the pick and the accept so the second half starts from an open answer. Using the option
  // also ended the comparison, which is why it is set again.
  undo.undo();
  film->changes().setComparingNoteID(ids[1]);
  film->verdicts().chooseOption(ids[1], "B");
  ASSERT_TRUE(film->verdicts().optionPending());
  // Closing must store the held choice before it returns: no events are processed between this
  // call and the checks.
  film->close();
  EXPECT_FALSE(film->verdicts().optionPending());
  EXPECT_EQ(pick(ids[1]), "B\n");
}

TEST_F(ChangesVerdictsTest, RepliesReopenOnlyWithWordsAndADraftGoesOnlyWhenStored) {
  auto& state = film->changes();
  film->verdicts().replyToAnswer(ids[0]);
  EXPECT_EQ(state.replyingNoteID(), ids[0]);
  EXPECT_EQ(film->changes().selectedAnswerNoteID(), ids[0]);
  EXPECT_EQ(film->playback().position(), 1.0);  // 2 s less a 1-s handle

  // A draft of nothing but white space counts as empty.
  state.setDraft(ids[0], " \n  \t");
  film->verdicts().sendReply(ids[0]);
  EXPECT_EQ(state.replyingNoteID(), ids[0]);  // nothing sent, the field stays open
  EXPECT_EQ(events("Reopened"), "0\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM comments WHERE payload LIKE '%\"noteState\":\"reopened\"%';"), "0\n");

  // An error line left from before does not keep a sent draft.
  film->state().setError("Something failed earlier.");
  // The spaces and the line end around the words are trimmed before storing, which leaves "Not
  // quite."
  state.setDraft(ids[0], "  Not quite.\n");
  film->verdicts().sendReply(ids[0]);
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.noteState') FROM comments WHERE id = '" + ids[0] + "';"),
            "reopened\n");
  // Text and author are joined into one value, so one comparison covers both.
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.replies[#-1].text') || '|' || json_extract(payload, "
                "'$.replies[#-1].author') FROM comments WHERE id = '" +
                ids[0] + "';"),
            "Not quite.|Director\n");
  EXPECT_EQ(state.drafts().count(ids[0]), 0u);
  EXPECT_EQ(state.replyingNoteID(), std::nullopt);
  EXPECT_EQ(undo.undoName(), "Reply");

  // A refused reply (the note was deleted meanwhile) keeps its words.
  const std::string gone = "feedback-gone";
  // Cleared first, so the error found below can only come from the refused reply.
  film->state().setError(std::nullopt);
  state.setDraft(gone, "Again.");
  film->verdicts().sendReply(gone);
  EXPECT_TRUE(film->error().has_value());
  EXPECT_EQ(state.drafts().count(gone), 1u);

  film->verdicts().replyToAnswer(ids[2]);
  EXPECT_EQ(state.replyingNoteID(), ids[2]);
  film->verdicts().cancelReply();
  EXPECT_EQ(state.replyingNoteID(), std::nullopt);
}

// The last reply by the Director decides, and it counts when it asks for a revert, whichever cut
// the sentence names. Later Editor replies don't hide it, but newer words from the Director do.
// The note must also be reopened or turned over.
TEST(ChangesRevertReply, OnlyTheLastDirectorReplyCounts) {
  FilmModel film;
  auto reply = [](const std::string& author, const std::string& text) {
    return FeedbackReply("reply-" + text, author, text, std::nullopt, 0);
  };
  ReviewComment n;
  n.noteState = NoteState::reopened;
  n.replies = {reply("Director", "Put this back the way it was in Cut 2."), reply("Editor", "On it.")};
  ASSERT_TRUE(film.verdicts().revertReply(n));
  EXPECT_EQ(film.verdicts().revertReply(n)->text, "Put this back the way it was in Cut 2.");
  n.replies.push_back(reply("Director", "Actually, keep it."));
  EXPECT_FALSE(film.verdicts().revertReply(n));
  n.replies = {reply("Director", "Put this back the way it was in the cut before.")};
  n.noteState = NoteState::turnedOver;
  EXPECT_TRUE(film.verdicts().revertReply(n));
  // The revert sentence is still the last reply, so the state alone turns the result here.
  n.noteState = NoteState::written;
  EXPECT_FALSE(film.verdicts().revertReply(n));
}
