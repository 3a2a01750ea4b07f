/*
 * Checks the text that fills the script and breakdown prompts against whole expected sentences. A
 * test builds a script or breakdown in memory, writes it to the fixture film's store, and then
 * asks EditorJobs::prepValues for the job's map of template values. The store is the one channel
 * between the two, so a change to a local script has no effect until it is stored again.
 * prepAnswers differs: it takes the breakdown as an argument and sees changes at once.
 */
#include "editor/jobs/PrepValues.hpp"

#include "PromptFilm.hpp"
#include "core/db/Database.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/PrepStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;
using korvessan::EditorJobs::Values;

namespace {

class PrepValues : public PromptFilm {
protected:
  // Writes under a fixed key, so a later call takes the place of the earlier script. TheScriptJob
  // relies on this to try several scripts on one film.
  void storeScript(const AVScript& s) {
    store->database().write([&](Database& db) { DirectingValues::setValue(db, "script", s); });
  }
  void storeBreakdown(const Breakdown& b) {
    store->database().write([&](Database& db) { DirectingValues::setValue(db, "breakdown", b); });
  }
  // Ids count from 1 while the vector counts from 0: rows[1] has the id row-2 and is row 2 in the
  // prompts.
  static AVScript rows(int n, bool withPictures = false) {
    AVScript s;
    for (int i = 1; i <= n; ++i) {
      AVRow row = AVRow::make("row-" + std::to_string(i), std::nullopt, {}, {HeardKind::voice, std::nullopt, "Hi"});
      if (withPictures) row.picture.text = "Pic";
      s.rows.push_back(row);
    }
    return s;
  }
  static PrepNote turned(int64_t number, std::vector<std::string> rows, std::optional<NoteKind> kind = {}) {
    return PrepNote{
        "prepnote-" + std::to_string(number), number, rows, std::nullopt, kind, "Fix it", PrepNoteState::turnedOver};
  }
};

}  // namespace

TEST_F(PrepValues, TheTextPieces) {
  EXPECT_EQ(EditorJobs::count(1, "beat"), "1 beat");
  EXPECT_EQ(EditorJobs::count(0, "note"), "0 notes");
  // The numbers may come unsorted. 8, 1, 2, 3, 5, 9 becomes the runs 1–3, 5 and 8–9, and even a
  // run of two is written as a span.
  EXPECT_EQ(EditorJobs::rowList({8, 1, 2, 3, 5, 9}), "1–3, 5 and 8–9");
  EXPECT_EQ(EditorJobs::rowList({}), "");
  EXPECT_EQ(EditorJobs::rowList({4}), "4");
  EXPECT_EQ(EditorJobs::notes({}, [](const PrepNote&) { return std::string(); }), "None this pass.");
}

TEST_F(PrepValues, TheScriptJob) {
  Values none = EditorJobs::prepValues(EditorJob::script, *store);
  EXPECT_EQ(none.at("task"), "Read the script and check every row has a picture that fits its words and the style.");
  EXPECT_EQ(none.at("notes"), "None this pass.");
  EXPECT_EQ(none.at("story"), "");
  EXPECT_EQ(none.size(), 8u);
  // The finish job has no prep values, and asking for them gives an empty map, not an error.
  EXPECT_TRUE(EditorJobs::prepValues(EditorJob::finish, *store).empty());

  AVScript one = rows(1);
  one.source = ScriptSource{"draft.txt", std::nullopt, 120, 1};
  storeScript(one);
  EXPECT_EQ(EditorJobs::prepValues(EditorJob::script, *store).at("task"),
            "The director brought in “draft.txt”, 120 words: 1 rows, about 0:02 read aloud. Write what we see under "
            "every row.");

  AVScript ten = rows(10, true);
  // A picture holding just a space counts as missing. Indexes 1, 2, 3 and 6 are rows 2, 3, 4 and
  // 7, hence “2–4 and 7” below.
  for (int i : {1, 2, 3, 6}) ten.rows[i].picture.text = " ";
  // No row has the id row-gone. Note 1 keeps its other two rows, while note 2, left with none,
  // loses the row label altogether.
  ten.notes = {turned(1, {"row-2", "row-3", "row-gone"}, NoteKind::pace), turned(2, {"row-gone"})};
  storeScript(ten);
  Values v = EditorJobs::prepValues(EditorJob::script, *store);
  EXPECT_EQ(v.at("task"),
            "Write what we see under the rows that have no picture yet: 2–4 and 7. The director turned over 2 notes on "
            "the script. Answer each one: change the rows it names, then reply.");
  EXPECT_EQ(v.at("notes"), "- Note 1 (id prepnote-1), Rows 2–3, Pace: “Fix it”\n- Note 2 (id prepnote-2): “Fix it”");

  AVScript story = rows(12);
  story.kind = ScriptKind::story;
  story.storyNotes = "No music.";
  for (AVRow& row : story.rows) row.sound = AVSound{};
  storeScript(story);
  v = EditorJobs::prepValues(EditorJob::script, *store);
  EXPECT_EQ(v.at("task"),
            "The director brought in a story, a story. Korvessan laid it out as 12 beats. Write what we see and what "
            "we hear under every one.");
  EXPECT_EQ(v.at("write"), "pictures and sounds");
  EXPECT_TRUE(v.at("story").starts_with("5. What we hear, on every row"));
  EXPECT_TRUE(v.at("story").ends_with("## The writer’s notes\nNo music.\n\n"));
}

TEST_F(PrepValues, TheBreakdownJobAndAnswers) {
  EXPECT_TRUE(EditorJobs::prepValues(EditorJob::breakdown, *store)
                  .at("task")
                  .starts_with("The director OK’d the script: 0 rows, about 0:00."));
  AVScript script = rows(2, true);
  script.revision = 4;
  storeScript(script);
  Breakdown b;
  BreakdownShot shot;
  shot.id = "shot-1";
  shot.code = "1A";
  PrepQuestion q{"q", "Drone?", {{"c1", "Yes"}}};
  // No choice has this id, so there is no label to show and the expected answer stops after the
  // question.
  q.answer = "gone";
  q.answeredAt = 20;
  shot.question = q;
  b.shots = {shot};
  // One behind the script's revision 4, which makes the task say that the script changed.
  b.scriptRevision = 3;
  // With the OK set, the task adds the sentence that keeps the shot numbers as they are.
  b.okAt = 1;
  b.notes = {PrepNote{"prepnote-1", 1, std::nullopt, std::vector<std::string>{"shot-1", "shot-x"}, std::nullopt,
                      "Wider", PrepNoteState::turnedOver}};
  storeBreakdown(b);
  Values v = EditorJobs::prepValues(EditorJob::breakdown, *store);
  EXPECT_EQ(v.at("task"),
            "The script changed since the breakdown was made. Bring the breakdown up to date: shots for rows that are "
            "new or whose picture changed, and out with shots whose rows are gone. It’s OK’d, so numbers stay as they "
            "are; new shots take the next letter. The director turned over 1 note on the breakdown. Answer each one: "
            "change the shots it names, then reply.");
  EXPECT_EQ(v.at("notes"), "- Note 1 (id prepnote-1), 1A: “Wider”");
  // The last argument is the time to look back to: an answer at 20 is reported when asked from 10,
  // but not from 30.
  EXPECT_EQ(EditorJobs::prepAnswers(EditorJob::breakdown, std::nullopt, b, 10),
            (std::vector<std::string>{"You asked about 1A: “Drone?” "}));
  EXPECT_TRUE(EditorJobs::prepAnswers(EditorJob::breakdown, std::nullopt, b, 30).empty());
  b.shots[0].question->answer = "c1";
  b.shots[0].question->answerText = "Low";
  EXPECT_EQ(EditorJobs::prepAnswers(EditorJob::breakdown, std::nullopt, b, 10),
            (std::vector<std::string>{"You asked about 1A: “Drone?” I chose “Yes”. I said: “Low”"}));
}
