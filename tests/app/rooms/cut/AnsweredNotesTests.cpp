// Which answered notes head the cut room's notes sheet, which are left for
// the notes below, and the header's count line, over preview films.
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/pieces/SheetAnswers.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// With no watched cut set, Cut 3 is the one watched, being the latest; Cut 2 serves as the older
// cut.
const ReviewCut cut2("cut-2", "Cut 2", 4, "sequence-1", 100);
const ReviewCut cut3("cut-3", "Cut 3", 8, "sequence-1", 200);

// A note answered in `cutID`, its answer in `state`.
ReviewComment answered(std::string id, std::optional<int64_t> number, const std::string& state,
                       const std::string& cutID = "cut-3") {
  ReviewComment n;
  n.id = std::move(id);
  n.number = number;
  n.text = "Tighter";
  NoteAnswer a;
  a.cutID = cutID;
  a.summary = "Trimmed";
  a.state = state;
  n.answers = std::vector{a};
  // The note's state follows its answer's, and anything other than accepted or reopened, such as
  // "unreviewed", counts as answered.
  n.noteState = state == "accepted"   ? NoteState::accepted
                : state == "reopened" ? NoteState::reopened
                                      : NoteState::answered;
  // A reopened note keeps the status "answered"; only its note state tells it apart.
  n.status = state == "accepted" ? "accepted" : "answered";
  return n;
}

// Has no answers at all, so it can only turn up among the notes below.
ReviewComment written(std::string id, int64_t number) {
  ReviewComment n;
  n.id = std::move(id);
  n.number = number;
  n.text = "Louder";
  n.noteState = NoteState::written;
  n.status = "open";
  return n;
}

// Keeps the order, so comparing ids checks the sorting as well as the choice of notes.
std::vector<std::string> ids(const std::vector<ReviewComment>& notes) {
  std::vector<std::string> out;
  for (const auto& n : notes) out.push_back(n.id);
  return out;
}

}  // namespace

TEST(AnsweredNotes, TheCountLineByAnswersAndThoseLeftToLookAt) {
  struct Case {
    int answers;
    int left;
    std::string line;
  };
  // Done is the answers less those left: 5 with 2 left gives 3 done, and that part is dropped when
  // it would be 0. With nothing left the line counts the answers instead, with its own wording for
  // a single one, and no answers give an empty line.
  const std::vector<Case> cases = {{5, 2, "2 to look at · 3 done"},
                                   {1, 1, "1 to look at"},
                                   {3, 3, "3 to look at"},
                                   {4, 1, "1 to look at · 3 done"},
                                   {1, 0, "1 answered"},
                                   {4, 0, "all 4 answered"},
                                   {0, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<ReviewComment> notes;
    // The first ones are left to look at and the rest accepted: for 5 and 2, n0 and n1 are
    // unreviewed and n2 to n4 accepted.
    for (int i = 0; i < c.answers; ++i)
      notes.push_back(answered("n" + std::to_string(i), i + 1, i < c.left ? "unreviewed" : "accepted"));
    FilmModel film;
    film.state().setCuts({cut2, cut3});
    film.state().setNotes(notes);
    EXPECT_EQ(SheetAnswers::answersLine(film), c.line);
  }
}

TEST(AnsweredNotes, TheListedAnswersFollowTheWatchedCutStickyAndShowAll) {
  // Numbered 3, none and 1, listed 1, 3, then the unnumbered one.
  const std::vector<ReviewComment> notes = {answered("three", 3, "unreviewed"),
                                            answered("none", std::nullopt, "unreviewed"),
                                            answered("one", 1, "unreviewed"),
                                            answered("accepted", 4, "accepted"),
                                            answered("reopened", 5, "reopened"),
                                            answered("older", 6, "unreviewed", "cut-2"),
                                            written("mine", 7)};
  struct Case {
    const char* name;
    std::optional<std::string> watched;
    bool showAll;
    std::set<std::string> sticky;
    std::vector<std::string> listed;
    std::vector<std::string> below;
    bool looksBack;
  };
  // Both lists run by number with the unnumbered note last. In the latest cut a reopened note
  // moves below unless it is held or all are shown, while an accepted one is in neither list until
  // then. Watching Cut 2 lists its one answer without either setting, and the notes answered in
  // Cut 3 go below, apart from the accepted one.
  const std::vector<Case> cases = {
      {"latest cut: those to look at",
       std::nullopt,
       false,
       {},
       {"one", "three", "none"},
       {"reopened", "older", "mine"},
       false},
      {"held ones stay in their place",
       std::nullopt,
       false,
       {"accepted", "reopened"},
       {"one", "three", "accepted", "reopened", "none"},
       {"older", "mine"},
       false},
      {"show all", std::nullopt, true, {}, {"one", "three", "accepted", "reopened", "none"}, {"older", "mine"}, false},
      {"an id naming no cut watches the latest",
       "cut-9",
       false,
       {},
       {"one", "three", "none"},
       {"reopened", "older", "mine"},
       false},
      {"an older cut lists all of its answers",
       "cut-2",
       false,
       {},
       {"older"},
       {"one", "three", "reopened", "mine", "none"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    film.state().setCuts({cut2, cut3});
    film.playback().setWatchedCutID(c.watched);
    film.state().setNotes(notes);
    film.changes().setShowAllAnswers(c.showAll);
    film.changes().setSticky(c.sticky);
    // Only an existing older cut counts as looking back; "cut-9" falls back to the latest and does
    // not.
    EXPECT_EQ(film.queries().looksBack(), c.looksBack);
    EXPECT_EQ(ids(SheetAnswers::sheetAnswers(film)), c.listed);
    EXPECT_EQ(ids(SheetAnswers::notesBelow(film)), c.below);
  }
}

TEST(AnsweredNotes, WithoutAWatchedCutOrAnswersNothingIsListed) {
  // With no cuts there is no watched cut to list answers for, so even the answered note stays with
  // the notes below, which then equal the full sheet.
  FilmModel none;
  none.state().setNotes({answered("one", 1, "unreviewed"), written("mine", 2)});
  EXPECT_FALSE(none.queries().looksBack());
  EXPECT_TRUE(SheetAnswers::sheetAnswers(none).empty());
  EXPECT_EQ(SheetAnswers::answersLine(none), "");
  EXPECT_EQ(ids(SheetAnswers::notesBelow(none)), ids(none.queries().sheetNotes()));

  // Here a cut is watched, but the only answer is in Cut 2 and Cut 3 is the latest. The count line
  // covers the watched cut alone, so it is empty and not "1 to look at".
  FilmModel quiet;
  quiet.state().setCuts({cut2, cut3});
  quiet.state().setNotes({answered("one", 1, "unreviewed", "cut-2"), written("mine", 2)});
  EXPECT_TRUE(SheetAnswers::sheetAnswers(quiet).empty());
  EXPECT_EQ(SheetAnswers::answersLine(quiet), "");
}

TEST(AnsweredNotes, UpAndDownWalkTheAnswersThenTheNotesBelowSelectingEachAsWhatItIs) {
  // Listed: one, three; below: reopened, mine.
  const std::vector<ReviewComment> notes = {answered("three", 3, "unreviewed"), answered("one", 1, "unreviewed"),
                                            answered("reopened", 5, "reopened"), written("mine", 7)};
  // At most one of the two selections is set in each case, before and after the step.
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // selected as an answer
    std::optional<std::string> note;    // selected as a note
    int step;
    std::optional<std::string> answerAfter;
    std::optional<std::string> noteAfter;
  };
  // The two lists act as one: one, three, reopened, mine. With nothing selected, down starts at
  // the first and up at the last, and neither end wraps round. Crossing from three to reopened
  // clears the answer selection and sets the note selection, and going up does the reverse.
  const std::vector<Case> cases = {
      {"nothing selected, down", std::nullopt, std::nullopt, 1, "one", std::nullopt},
      {"nothing selected, up", std::nullopt, std::nullopt, -1, std::nullopt, "mine"},
      {"down through the answers", "one", std::nullopt, 1, "three", std::nullopt},
      {"down from the last answer", "three", std::nullopt, 1, std::nullopt, "reopened"},
      {"up from the first note below", std::nullopt, "reopened", -1, "three", std::nullopt},
      {"up at the first answer stays", "one", std::nullopt, -1, "one", std::nullopt},
      {"down at the last note stays", std::nullopt, "mine", 1, std::nullopt, "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    film.state().setCuts({cut2, cut3});
    film.state().setNotes(notes);
    // The cases rely on this order, so a change in listing stops the test here and does not show
    // up as a wrong step.
    ASSERT_EQ(ids(SheetAnswers::sheetAnswers(film)), (std::vector<std::string>{"one", "three"}));
    film.changes().setSelectedAnswerNoteID(c.answer);
    film.writing().setSelectedNoteID(c.note);
    // Called on the writing model, yet it also has to move the selection held by the changes
    // model, so both are checked afterwards.
    film.writing().selectAdjacentNote(c.step);
    EXPECT_EQ(film.changes().selectedAnswerNoteID(), c.answerAfter);
    EXPECT_EQ(film.writing().selectedNoteID(), c.noteAfter);
  }
}
