// The script sheet: its subtitle, the order of its notes and questions, the
// rows a note names, the composer, the guidance and an answer's line; and on
// a real film, adding, dropping and answering.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/script/ScriptRoomView.hpp"
#include "app/rooms/script/ScriptSheet.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

namespace SS = ScriptSheet;
using namespace korvessan::testing;
namespace fs = std::filesystem;

// Ids count from 1 while indexes count from 0, so row-4 sits at rows[3] and reads "Row 4" in the
// labels below. An id such as row-gone matches none of them.
AVScript rows(int n) {
  AVScript s;
  for (int i = 1; i <= n; ++i) {
    AVRow r;
    r.id = "row-" + std::to_string(i);
    s.rows.push_back(r);
  }
  return s;
}

// The id follows from the number, so two notes given the same number share an id as well. Unless
// told otherwise a note hangs on row-1, so a test that only cares about states needs no rows of
// its own.
PrepNote note(int64_t number, PrepNoteState state, std::vector<std::string> ids = {"row-1"}) {
  PrepNote n;
  n.id = "prepnote-" + std::to_string(number);
  n.number = number;
  n.state = state;
  n.rowIDs = std::move(ids);
  return n;
}

// Each question made here has the id "q", so the tests tell them apart by the row that holds them.
// Answered means only that answeredAt is set, one later than createdAt; the answer itself stays
// unset.
PrepQuestion question(double createdAt, bool answered) {
  PrepQuestion q;
  q.id = "q";
  q.text = "What?";
  q.createdAt = createdAt;
  if (answered) q.answeredAt = createdAt + 1;
  return q;
}

}  // namespace

// Each state has its own count and a count of zero drops its part: two written, one turned over
// and three done give three parts, a single done note only one. Dropped notes count nowhere, and
// with nothing left to count the result is no subtitle rather than an empty one.
TEST(ScriptSheet, TheSubtitleCountsWaitingWithTheEditorAndDone) {
  struct Case {
    std::vector<PrepNoteState> states;
    std::optional<std::string> subtitle;
  };
  using S = PrepNoteState;
  const Case cases[] = {
      {{S::written, S::written, S::turnedOver, S::done, S::done, S::done},
       "2 waiting for Turn over \u00B7 1 with the editor \u00B7 3 done"},
      {{S::done}, "1 done"},
      {{}, std::nullopt},
      {{S::dropped, S::dropped}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtitle.value_or("none"));
    AVScript s = rows(2);
    // Numbering starts again for each case, so the notes of one script have different ids.
    int64_t n = 0;
    for (S state : c.states) s.notes.push_back(note(++n, state));
    EXPECT_EQ(SS::subtitle(s), c.subtitle);
  }
}

TEST(ScriptSheet, NotesByNumberAndQuestionsOpenFirstOldestFirst) {
  AVScript s = rows(4);
  // Stored out of order, with number 2 twice: the dropped one has to go, or the list would read 1,
  // 2, 2, 3.
  s.notes = {note(3, PrepNoteState::written), note(1, PrepNoteState::done), note(2, PrepNoteState::dropped),
             note(2, PrepNoteState::turnedOver)};
  std::vector<int64_t> numbers;
  for (const auto& n : SS::notes(s)) numbers.push_back(n.number);
  EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3}));

  // By time alone the order would be row-1 (10), row-4 (20), row-2 (30). Being answered outweighs
  // age, so row-1 goes last. Row-3 has no question and is left out.
  s.rows[0].question = question(10, true);  // answered, asked first
  s.rows[1].question = question(30, false);
  s.rows[3].question = question(20, false);
  std::vector<std::string> order;
  for (const AVRow* r : SS::questions(s)) order.push_back(r->id);
  EXPECT_EQ(order, (std::vector<std::string>{"row-4", "row-2", "row-1"}));
}

TEST(ScriptSheet, TheComposerNamesTheSelectedRowsInTheScript) {
  AVScript s = rows(8);
  // One note, numbered 4: the composer offers 5, so the next number follows the highest number and
  // not the count of notes, which would give 2.
  s.notes = {note(4, PrepNoteState::done)};
  struct Case {
    std::vector<std::string> selected;
    std::string text;
    std::string line;
    std::optional<std::string> chip;
    bool canSend;
  };
  // Ids that the script no longer has are passed over, and a selection of nothing else counts as
  // empty. Sending needs both a row that exists and text beyond white space. Rows next to each
  // other join into a range, so 2, 3, 4 and 7 become "2–4 and 7".
  const Case cases[] = {
      {{}, "Wider", "Select rows to leave a note", std::nullopt, false},
      {{"row-gone"}, "Wider", "Select rows to leave a note", std::nullopt, false},
      {{"row-2", "row-3", "row-4", "row-7"}, "Wider", "Note 5 on", "Rows 2\u20134 and 7", true},
      {{"row-4", "row-gone"}, "Wider", "Note 5 on", "Row 4", true},
      {{"row-4"}, " \t\n ", "Note 5 on", "Row 4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.chip.value_or("no chip"));
    SS::Composer got = SS::composer(s, c.selected, c.text);
    EXPECT_EQ(got.line, c.line);
    EXPECT_EQ(got.chip, c.chip);
    EXPECT_EQ(got.canSend, c.canSend);
  }
  EXPECT_EQ(SS::anchor(s, {"row-3", "row-gone"}), "Row 3");
  // The ids come as 6, 4, 5 and still make one range, so the label goes by the order of the script
  // and not of the list.
  EXPECT_EQ(SS::anchor(s, {"row-6", "row-4", "row-5"}), "Rows 4\u20136");
}

TEST(ScriptSheet, TheGuidanceWhileTheEditorWritesAndOtherwise) {
  const std::vector<std::string> seven = {"1", "2", "3", "4", "5", "6", "7"};
  SS::Guidance writing = SS::guidance(true, "Night Drive", seven);
  EXPECT_EQ(writing.lead, "I\u2019m writing what we see under each line, from the Night Drive style.");
  // Seven rules go in and the first five come out, in their order.
  EXPECT_EQ(writing.rules, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(SS::guidance(true, std::nullopt, {}).lead, "I\u2019m writing what we see under each line, from the brief.");
  SS::Guidance idle = SS::guidance(false, "Night Drive", seven);
  EXPECT_FALSE(idle.writing);
  // The same seven rules are passed as above, but they show only while the editor writes.
  EXPECT_TRUE(idle.rules.empty());
  EXPECT_EQ(idle.closing,
            "Notes wait here until you turn them over. What you type in a cell is yours, and the editor keeps it.");
}

TEST(ScriptSheet, AnAnswersLineNamesTheChoiceAndWhatWasSaid) {
  PrepQuestion q = question(1, true);
  q.choices = {{"make", "Make it", std::nullopt, true}};
  struct Case {
    std::optional<std::string> answer, text;
    std::string line;
  };
  // The answer is looked up among the choices by id, and an id that isn't there adds nothing. The
  // two parts are independent and joined by a space. The choice gets a full stop after its
  // quotation mark, while the director's words end as they were typed.
  const Case cases[] = {
      {"make", std::nullopt, "You chose \u201CMake it\u201D."},
      {"gone", std::nullopt, ""},
      {"gone", "Just black", "You said \u201CJust black\u201D"},
      {"make", "Just black", "You chose \u201CMake it\u201D. You said \u201CJust black\u201D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    q.answer = c.answer;
    q.answerText = c.text;
    EXPECT_EQ(SS::answerLine(q), c.line);
  }
  // The chip is an optional pair of label and tone. A written note has none, so the arrow works
  // only for states known to have one.
  EXPECT_EQ(SS::stateChip(PrepNoteState::turnedOver)->first, "With the editor");
  EXPECT_EQ(SS::stateChip(PrepNoteState::done)->second, "ok");
  EXPECT_EQ(SS::stateChip(PrepNoteState::written), std::nullopt);
}

class ScriptSheetFilm : public FilmFixture {
protected:
  AppPlaces places;
};

// One film is carried through every step, so the order matters: each part reads the state the last
// one left, and the event count at the end adds up all the writes.
TEST_F(ScriptSheetFilm, NotesAreAddedDroppedAndQuestionsAnsweredInTheStore) {
  store->prep().importScript("| Picture | Sound |\n|---|---|\n| A | One |\n| B | Two |\n| | Three |\n", "d.md",
                             std::nullopt, ScriptKind::script);
  // The question goes on the third row before the FilmModel is made, so the model has it from its
  // first read.
  store->prep().changeScript("Asked", [](AVScript& s) {
    PrepQuestion q;
    q.id = "ask-1";
    q.text = "What under three?";
    q.choices = {{"make", "Make it", std::nullopt, true}, {"lose", "Lose it", std::nullopt, std::nullopt}};
    q.createdAt = 5;
    s.rows[2].question = q;
  });
  FilmModel film{fs::path(folder())};
  ScriptRoomView view;
  view.setFilmObject(&film);
  // The import makes the row ids, so they are read back from the film rather than written out
  // here.
  const QString first = QString::fromStdString(film.script()->rows[0].id);
  const QString second = QString::fromStdString(film.script()->rows[1].id);
  const QString third = QString::fromStdString(film.script()->rows[2].id);

  view.setNoteText("Too early");
  view.addNote();
  EXPECT_EQ(view.noteText(), "Too early") << "without rows nothing is sent or emptied";
  view.select(first, false, false);
  // The second argument keeps the first row selected, which the chip "Rows 1–2" confirms.
  view.select(second, true, false);
  view.setNoteKind("pace");
  EXPECT_EQ(view.sheet().value("composer").toMap().value("chip").toString(), "Rows 1\u20132");
  view.setNoteText("  Slower here.\n");
  view.addNote();
  // Lets work queued by the call run before the model and the sheet are read; the drop and the
  // answer below do the same.
  QCoreApplication::processEvents();
  EXPECT_EQ(view.noteText(), "");
  EXPECT_EQ(view.noteKind(), "");
  ASSERT_EQ(film.script()->notes.size(), 1u);
  // The white space around the typed text is gone from the stored note.
  EXPECT_EQ(film.script()->notes[0].text, "Slower here.");
  EXPECT_EQ(film.script()->notes[0].kind, NoteKind::pace);
  QVariantMap listed = view.sheet().value("notes").toList().at(0).toMap();
  EXPECT_EQ(listed.value("anchor").toString(), "Rows 1\u20132");
  EXPECT_TRUE(listed.value("canDrop").toBool());
  EXPECT_EQ(view.sheet().value("subtitle").toString(), "1 waiting for Turn over");

  view.dropNote(QString::fromStdString(film.script()->notes[0].id));
  QCoreApplication::processEvents();
  // A dropped note stays in the script at its index with a new state; only the sheet's list and
  // subtitle leave it out.
  EXPECT_EQ(film.script()->notes[0].state, PrepNoteState::dropped);
  EXPECT_TRUE(view.sheet().value("notes").toList().isEmpty());
  EXPECT_FALSE(view.sheet().contains("subtitle"));

  EXPECT_EQ(view.sheet().value("questionsCount").toInt(), 1);
  view.answer(third, QString("lose"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(film.script()->rows[2].question);
  EXPECT_EQ(film.script()->rows[2].question->answer, "lose");
  QVariantList questions = view.sheet().value("questions").toList();
  ASSERT_EQ(questions.size(), 1) << "answered questions stay listed";
  EXPECT_FALSE(questions[0].toMap().value("open").toBool());
  EXPECT_EQ(questions[0].toMap().value("answer").toString(), "You chose \u201CLose it\u201D.");
  EXPECT_EQ(questions[0].toMap().value("label").toString(), "Row 3");
  // The addNote without rows wrote no event, or the count would be 6. The shell's output ends in a
  // newline, which is part of the comparison.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT COUNT(*) FROM events WHERE kind = 'script.updated';"), "5\n")
      << "import, question, note, drop, answer";
}

}  // namespace korvessan
