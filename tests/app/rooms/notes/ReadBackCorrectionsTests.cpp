/*
 * Follows a director's correction to a read-back line: the note's id and the words go into the
 * notes panel's state, sendCorrection or startCutting passes them on, and the outcome is read from
 * the store, the panel and the announcements. On a real folder the words go to both the turnover
 * and the note's thread. If the thread takes them, even alone, the panel is cleared and the line
 * announced; if neither does, the words stay typed. The model must be refreshed after the store is
 * written and before it acts. Other tests cover the order of a turnover's notes and taking in
 * outside notes.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

struct Heard {
  std::string words;
  AnnouncementPriority priority;
};

class ReadBackCorrectionTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  std::vector<Heard> heard;

  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    // The sink outlives this object unless it is cleared, and it holds this. TearDown therefore
    // clears it first, or a later announcement would write into a destroyed vector.
    setAnnouncementSink([this](const std::string& words, AnnouncementPriority p) { heard.push_back({words, p}); });
  }
  void TearDown() override {
    setAnnouncementSink(nullptr);
    film.reset();
    DirectingFixture::TearDown();
  }
  NoteFields numbered() {
    NoteFields fields;
    fields.assignNumber = true;
    return fields;
  }
  // Fills in the panel's state and sends it, as one correction typed by the director. The refresh
  // comes first so that the model knows the notes and turnovers just written to the store.
  void correct(const std::string& noteID, const std::string& words) {
    film->refresh(true);
    film->writing().notesUI().setCorrectingNoteID(noteID);
    film->writing().notesUI().setCorrection(words);
    film->writing().sendCorrection(noteID);
  }
  std::vector<std::pair<std::string, std::string>> replies(const std::string& id) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : store->notes().comment(id).replies) out.emplace_back(r.author, r.text);
    return out;
  }
};

}  // namespace

TEST_F(ReadBackCorrectionTest, ACorrectionIsKeptOnTheTurnoverAndTheNoteThenAnnounced) {
  const std::string first = note("Tighter", numbered()).id;
  const std::string second = note("Warmer", numbered()).id;
  const Turnover turnover =
      store->turnovers().turnOver({first, second}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  store->turnovers().reportTurnover(turnover.id, TurnoverState::readBack,
                                    std::vector<ReadBackLine>{ReadBackLine{first, "Trim the pause"}}, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt);
  // Approved beforehand, so that the check further down can show the correction taking the
  // approval back.
  store->turnovers().approveReadBack(turnover.id);

  // Only white space: nothing is stored or said, and the line is no longer being corrected.
  const std::string before = everything();
  correct(first, " \n\t ");
  EXPECT_EQ(everything(), before);
  EXPECT_FALSE(film->writing().notesUI().correctingNoteID());
  EXPECT_EQ(film->writing().notesUI().correction(), "");
  EXPECT_TRUE(heard.empty());

  correct(first, "  Keep her breath before the line\n");
  const Turnover after = store->turnovers().turnover(turnover.id);
  EXPECT_EQ(after.adjustments.at(first), "Keep her breath before the line");
  EXPECT_FALSE(after.readBackApproved);
  EXPECT_EQ(replies(first),
            (std::vector<std::pair<std::string, std::string>>{{"Director", "Keep her breath before the line"}}));
  EXPECT_FALSE(film->writing().notesUI().correctingNoteID());
  EXPECT_EQ(film->writing().notesUI().correction(), "");
  EXPECT_FALSE(film->error());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].words,
            "Line " + std::to_string(*store->notes().comment(first).number) + " sent back to the editor");
  EXPECT_EQ(heard[0].priority, AnnouncementPriority::medium);
}

TEST_F(ReadBackCorrectionTest, ACorrectionTheTurnoverRefusesStillStandsInTheThreadAndIsAnnounced) {
  const std::string inTurnover = note("Tighter", numbered()).id;
  const std::string outside = note("Louder", numbered()).id;
  // Only the first note is turned over. The turnover refuses the other note's correction and sets
  // the film's error, but the thread still takes the words, and that is enough to close the line
  // and announce it.
  store->turnovers().turnOver({inTurnover}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);

  correct(outside, " Only the second half ");
  EXPECT_EQ(film->error(), "That note isn't in this turnover.");
  EXPECT_EQ(replies(outside), (std::vector<std::pair<std::string, std::string>>{{"Director", "Only the second half"}}));
  EXPECT_FALSE(film->writing().notesUI().correctingNoteID());
  EXPECT_EQ(film->writing().notesUI().correction(), "");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].words,
            "Line " + std::to_string(*store->notes().comment(outside).number) + " sent back to the editor");
}

TEST_F(ReadBackCorrectionTest, WithoutAnOpenTurnoverTheCorrectionStillStandsInTheThread) {
  const std::string unnumbered = note("Tighter").id;
  // The number is taken away after the note is made, so the announcement has none to name and says
  // a dash instead.
  rewriteNote(unnumbered, [](ReviewComment& n) { n.number.reset(); });
  correct(unnumbered, "Shorter still");
  EXPECT_EQ(replies(unnumbered), (std::vector<std::pair<std::string, std::string>>{{"Director", "Shorter still"}}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].words, "Line – sent back to the editor");

  // A note that is gone: nothing took the words, so they stay typed and nothing is said.
  correct("feedback-gone", "Anything");
  EXPECT_TRUE(film->error());
  EXPECT_EQ(film->writing().notesUI().correctingNoteID(), "feedback-gone");
  EXPECT_EQ(film->writing().notesUI().correction(), "Anything");
  EXPECT_EQ(heard.size(), 1u);
}

TEST(TurnoverNotes, AreOrderedByNumberWithUnnumberedLastAndMissingOnesLeftOut) {
  FilmModel preview;
  auto with = [](std::string id, std::optional<int64_t> number) {
    ReviewComment n;
    n.id = std::move(id);
    n.number = number;
    return n;
  };
  preview.state().setNotes(
      {with("a", 2), with("b", std::nullopt), with("c", 1), with("d", std::nullopt), with("e", 2)});
  Turnover turnover;
  turnover.noteIDs = {"d", "c", "gone", "e", "a", "b"};
  std::vector<std::string> ids;
  for (const auto& n : preview.writing().turnoverNotes(turnover)) ids.push_back(n.id);
  // c has number 1 and comes first. e and a both have 2 and keep the turnover's order, e before a;
  // d and b have no number and keep theirs at the end. No note has the id gone, so it drops out.
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "e", "a", "d", "b"}));

  // Two lines name note a and the first one wins; b has no line, so its lookup comes back empty.
  turnover.readBack = {ReadBackLine{"a", "First plan"}, ReadBackLine{"c", "Other"}, ReadBackLine{"a", "Second plan"}};
  EXPECT_EQ(preview.writing().readBackLine("a", turnover)->plan, "First plan");
  EXPECT_FALSE(preview.writing().readBackLine("b", turnover));

  // A preview stores nothing and says nothing, but the line is no longer being corrected.
  std::vector<std::string> heard;
  // Captures the local vector by reference, so the sink has to be cleared again before the test
  // ends.
  setAnnouncementSink([&](const std::string& words, AnnouncementPriority) { heard.push_back(words); });
  preview.writing().notesUI().setCorrectingNoteID("a");
  preview.writing().notesUI().setCorrection("Keep it");
  preview.writing().sendCorrection("a");
  setAnnouncementSink(nullptr);
  EXPECT_FALSE(preview.writing().notesUI().correctingNoteID());
  EXPECT_EQ(preview.writing().notesUI().correction(), "");
  EXPECT_TRUE(heard.empty());
}

TEST_F(ReadBackCorrectionTest, StartingToCutSendsTheCorrectionThenApprovesTheReadBack) {
  const std::string id = note("Tighter", numbered()).id;
  // Nothing open: nothing stored, but the panel's side is back to progress.
  film->refresh(true);
  // Set to another side first, so that the change back to progress can be seen.
  film->writing().notesUI().setCuttingSide(CuttingSide::readBack);
  const std::string before = everything();
  film->writing().startCutting();
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(film->writing().notesUI().cuttingSide(), CuttingSide::progress);

  const Turnover turnover =
      store->turnovers().turnOver({id}, "notes", Latitude::faithful, true, std::nullopt, std::nullopt);
  store->turnovers().reportTurnover(turnover.id, TurnoverState::readBack,
                                    std::vector<ReadBackLine>{ReadBackLine{id, "Trim the pause"}}, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt);
  film->refresh(true);
  film->writing().notesUI().setCuttingSide(CuttingSide::notes);
  film->writing().notesUI().setCorrectingNoteID(id);
  film->writing().notesUI().setCorrection("Only the pause");
  // The order inside this call matters: as the first test shows, a correction takes the approval
  // back, so the approval has to come after it. Were it the other way round, readBackApproved
  // would end up false.
  film->writing().startCutting();
  const Turnover after = store->turnovers().turnover(turnover.id);
  EXPECT_EQ(after.adjustments.at(id), "Only the pause");
  EXPECT_TRUE(after.readBackApproved);
  EXPECT_EQ(after.state, TurnoverState::cutting);
  EXPECT_EQ(film->writing().notesUI().cuttingSide(), CuttingSide::progress);
  EXPECT_TRUE(film->writing().showsCuttingPanel());
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ReadBackCorrectionTest, ACorrectionNothingTookKeepsTheReadBackWaiting) {
  const std::string id = note("Tighter", numbered()).id;
  // A note that is gone: the turnover and the thread both refuse it.
  const std::string other = "feedback-gone";
  const Turnover turnover =
      store->turnovers().turnOver({id}, "notes", Latitude::faithful, true, std::nullopt, std::nullopt);
  // Reported without lines, yet at its read-back, so the approval is held up by the refused
  // correction alone.
  store->turnovers().reportTurnover(turnover.id, TurnoverState::readBack, std::vector<ReadBackLine>{}, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt);
  film->refresh(true);
  film->writing().notesUI().setCuttingSide(CuttingSide::readBack);
  film->writing().notesUI().setCorrectingNoteID(other);
  film->writing().notesUI().setCorrection("Not in this turnover");
  // Since nothing takes the words, startCutting stops before it approves: the side stays on the
  // read-back and the correction stays typed. Approving here would start the cut without what the
  // director had written.
  film->writing().startCutting();
  EXPECT_FALSE(store->turnovers().turnover(turnover.id).readBackApproved);
  EXPECT_EQ(film->writing().notesUI().correctingNoteID(), other);
  EXPECT_EQ(film->writing().notesUI().correction(), "Not in this turnover");
  EXPECT_EQ(film->writing().notesUI().cuttingSide(), CuttingSide::readBack);
}

TEST_F(ReadBackCorrectionTest, EditingAnOutsideNoteFirstTakesItInAndOpensIt) {
  NoteFields fields;
  // An outside draft still in the inbox. The checks below follow these fields: inbox becomes
  // accepted, draft becomes written, and the note has a number.
  fields.noteState = NoteState::draft;
  fields.authorRole = "outside";
  fields.outsideState = "inbox";
  fields.person = Person{"Ana Ruiz", std::nullopt};
  const std::string id = note("Louder here", fields).id;
  film->refresh(true);
  film->writing().setNotesTab(NotesTab::outside);
  // The note is looked up in the model and dereferenced at once, so the refresh above has to come
  // first.
  film->writing().editOutsideFirst(*film->queries().note(id));
  const ReviewComment taken = store->notes().comment(id);
  EXPECT_EQ(taken.outsideState, "accepted");
  EXPECT_EQ(taken.lifecycle(), NoteState::written);
  EXPECT_TRUE(taken.number);
  // Once taken in, the note belongs to the sheet, so the tab changes from outside and the note's
  // text becomes the draft.
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), id);
  EXPECT_EQ(film->writing().draftText(), "Louder here");

  // A note of the director's own is refused and not opened.
  film->writing().stopWriting();
  const std::string own = note("Mine").id;
  film->refresh(true);
  film->writing().editOutsideFirst(*film->queries().note(own));
  EXPECT_EQ(film->error(), "Only outside notes wait in the inbox.");
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), own);
}
