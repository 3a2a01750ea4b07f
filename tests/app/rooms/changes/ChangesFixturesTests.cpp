/*
 * Checks that the sample films built by ChangesFixtures really are in the state they are meant to
 * show: answers accepted, cuts registered, a reel playing, a full history, a draft reply and an
 * open question. Films come from the fixture calls and are then read through the model's own
 * queries and the answer menu. The registered cut documents live in CutProjects::preview(), which
 * is shared between films, so the test that counts them empties it first.
 */
#include "app/models/CutProjects.hpp"
#include "app/pieces/AnswerContextMenu.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// Throws on an unknown number, which ends the test with a clear message. The reference points into
// the film's list, so look the note up again after the notes have been replaced.
const ReviewComment& numbered(const FilmModel& film, int64_t number) {
  for (const auto& n : film.notes())
    if (n.number == number) return n;
  throw std::runtime_error("no note " + std::to_string(number));
}

// Collects the keys into a set, so the comparison does not depend on the order in which the cuts
// were registered.
std::set<int64_t> previewRevisions() {
  std::set<int64_t> out;
  for (const auto& [revision, _] : CutProjects::preview()) out.insert(revision);
  return out;
}

}  // namespace

TEST(ChangesFixtures, AcceptingAnAnswer) {
  auto film = ChangesFixtures::changesFilm();
  const auto before = film->notes();
  ChangesFixtures::accept(*film, 99);
  EXPECT_EQ(film->notes(), before);  // no such note

  // A note without answers stays as it is.
  auto notes = film->notes();
  // The full list stays in notes so that it can be put back afterwards; the later steps need note
  // 6's answers restored along with the rest.
  auto bare = notes;
  for (auto& n : bare)
    if (n.number == 6) n.answers.reset();
  film->state().setNotes(bare);
  ChangesFixtures::accept(*film, 6);
  EXPECT_EQ(film->notes(), bare);
  film->state().setNotes(notes);

  // No pick is passed for either note, which leaves the choice to the answer: note 1 offers no
  // options, note 2 has a preferred one.
  ChangesFixtures::accept(*film, 1);
  ChangesFixtures::accept(*film, 2);
  const auto& one = numbered(*film, 1);
  ASSERT_TRUE(one.answers);
  EXPECT_EQ(one.answers->back().state, "accepted");
  EXPECT_EQ(one.answers->back().pick, std::nullopt);  // no options, no pick
  EXPECT_EQ(one.status, "accepted");
  // Accepting has to reach three places that are read separately: the last answer's state, the
  // note's status and its noteState.
  EXPECT_EQ(one.noteState, NoteState::accepted);
  EXPECT_EQ(numbered(*film, 2).answers->back().pick, "B");  // its preferred option

  // Several answers: only the last is kept.
  notes = film->notes();
  for (auto& n : notes)
    if (n.number == 3) {
      // A copy, not a reference, since inserting into the same vector would invalidate one. It
      // goes in at the front so that the real answer stays last, the one accepting keeps.
      auto earlier = n.answers->back();
      earlier.summary = "An earlier try.";
      n.answers->insert(n.answers->begin(), earlier);
    }
  film->state().setNotes(notes);
  ChangesFixtures::accept(*film, 3, std::string("A"));
  const auto& three = numbered(*film, 3);
  ASSERT_EQ(three.answers->size(), 1u);
  EXPECT_NE(three.answers->back().summary, "An earlier try.");
  EXPECT_EQ(three.answers->back().pick, "A");
}

TEST(ChangesFixtures, RegisteredCutsRepliesAndTheReelIndex) {
  // Entries left by an earlier test would otherwise show up in the exact sets compared below.
  CutProjects::preview().clear();
  FilmModel bare;
  ChangesFixtures::registerCuts(bare);
  EXPECT_EQ(previewRevisions(), (std::set<int64_t>{4, 8, 12}));
  auto film = ChangesFixtures::changesFilm();
  EXPECT_EQ(previewRevisions(), (std::set<int64_t>{4, 8, 12, 19}));
  // The assembly runs 63/55 of cut 3's 220 s.
  ASSERT_FALSE(CutProjects::preview()[4].sequences.empty());
  // 220 / 55 is 4, and 4 times 63 gives the 252 s expected at revision 4.
  EXPECT_NEAR(CutProjects::preview()[4].sequences[0].duration().seconds(), 252, 0.01);
  EXPECT_NEAR(CutProjects::preview()[8].sequences[0].duration().seconds(), 232, 0.01);

  const auto r = ChangesFixtures::reply("Editor", "Done.", 19, 1000.9);
  // The id uses the whole seconds of the time, cut toward zero: 1000.9 gives 1000 and -2.5 gives
  // -2, hence the double hyphen below. Two replies within the same second would therefore share an
  // id.
  EXPECT_EQ(r.id, "reply-1000");
  EXPECT_EQ(r.author, "Editor");
  EXPECT_EQ(r.revision, 19);
  EXPECT_DOUBLE_EQ(r.createdAt, 1000.9);
  EXPECT_EQ(ChangesFixtures::reply("Editor", "Done.", 19, -2.5).id, "reply--2");

  // A playhead outside every passage gives the first.
  EXPECT_EQ(ChangesFixtures::changeIndexAt(*film, 10000), 0);
  auto playing = ChangesFixtures::playing();
  const auto reel = playing->changes().changeReel(playing->queries().watchedCut());
  // The index must be inside the reel before it is used. The cast also catches a negative index,
  // which becomes a huge number and fails here.
  ASSERT_LT(size_t(playing->changes().changeIndex()), reel.size());
  EXPECT_LE(reel[size_t(playing->changes().changeIndex())].lower, 68.5);
  EXPECT_GE(reel[size_t(playing->changes().changeIndex())].upper, 68.5);
  EXPECT_TRUE(playing->changes().reelOpen());
  EXPECT_TRUE(playing->changes().playingChanges());
}

TEST(ChangesFixtures, EveryAnswerReviewed) {
  auto film = ChangesFixtures::history();
  EXPECT_EQ(film->changes().answersTab(), AnswersTab::accepted);
  EXPECT_EQ(film->history().doneLabel(numbered(*film, 2)), "Used B");
  const auto& five = numbered(*film, 5);
  EXPECT_EQ(film->changes().status(five, std::nullopt), AnswerStatus::reopened);
  ASSERT_EQ(five.replies.size(), 1u);
  EXPECT_EQ(five.replies[0].text, "Put this back the way it was in Cut 3.");
  // Both start out false, so an entry missing from the menu fails the test just as a hidden one
  // does.
  bool putBack = false, showIn = false;
  for (const auto& entry : answerContextMenu(*film, five)) {
    if (entry.title == "Put Back") putBack = entry.shown && entry.enabled;
    if (entry.title == "Show in Cut 3") showIn = entry.shown;
  }
  EXPECT_TRUE(putBack);
  EXPECT_TRUE(showIn);
  // The history scene's film differs only in showing every answer.
  EXPECT_TRUE(film->changes().showAllAnswers());
  EXPECT_EQ(film->changes().selectedAnswerNoteID(), "note-5");
  const SnapshotScene cuts = ChangesFixtures::cutsList();
  EXPECT_EQ(cuts.size, QSizeF(1440, 900));
  EXPECT_EQ(cuts.properties.value("part").toString(), "cuts");
  // The scene carries its film as a plain QObject pointer inside a variant. The cast gives null if
  // the object is of another type, and the check after it stops the test before that is used.
  auto* listed = qobject_cast<FilmModel*>(cuts.properties.value("film").value<QObject*>());
  ASSERT_TRUE(listed);
  EXPECT_FALSE(listed->changes().showAllAnswers());
  EXPECT_EQ(listed->notes(), film->notes());
  EXPECT_EQ(listed->changes().selectedAnswerNoteID(), "note-5");

  auto replying = ChangesFixtures::replying();
  // The draft is kept under the note's id, apart from its replies: the single reply on note-3 is
  // the editor's, so the unsent text has not been added to the thread.
  EXPECT_EQ(replying->changes().drafts().at("note-3"),
            "Not quite. Still too much sky. Try 1.8× and favour her eyes, I’ll live with the softness");
  ASSERT_EQ(numbered(*replying, 3).replies.size(), 1u);
  EXPECT_EQ(numbered(*replying, 3).replies[0].author, "Editor");

  auto asked = ChangesFixtures::question();
  ASSERT_EQ(asked->questions().size(), 1u);
  EXPECT_EQ(asked->questions()[0].noteIDs, (std::vector<std::string>{"note-4"}));
}
