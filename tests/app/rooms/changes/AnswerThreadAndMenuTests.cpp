/*
 * Checks how a note and its answers are read out in two places: as a message thread from
 * verdicts().threadMessages and as the entries of answerContextMenu. Each test builds a film with
 * cuts at revisions 30 and 40 and hands a hand-made note straight to the call, without putting it
 * in the film's own list. The results are flattened into strings, so a single comparison covers
 * order, wording and flags. The menu test keeps changing one film as it goes, so its steps depend
 * on the state the earlier ones left.
 */
#include "app/models/FilmModel.hpp"
#include "app/pieces/AnswerContextMenu.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

FeedbackReply reply(const std::string& id, const std::string& author, const std::string& text,
                    std::optional<int64_t> revision, double at) {
  return FeedbackReply(id, author, text, revision, at);
}

NoteAnswer answerIn(const std::string& cutID, int64_t revision, const std::string& summary, double at,
                    std::optional<MediaRange> range = std::nullopt) {
  return NoteAnswer(cutID, revision, summary, std::nullopt, range, std::nullopt, std::nullopt, at);
}

// The time is left out of the line, so the order of the lines is what shows the sorting.
std::vector<std::string> whoLines(const std::vector<ThreadMessage>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.id + " | " + m.who + " | " + m.text);
  return out;
}

}  // namespace

TEST(AnswerThread, MessagesWithWhoSaidThemInTimeOrder) {
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 30, "seq-1", 300), ReviewCut("cut-4", "Cut 4", 40, "seq-1", 400)});
  ReviewComment n;
  n.id = "feedback-1";
  n.cutID = "cut-3";
  n.text = "Tighter";
  // The film holds no cut-9, which leaves that answer's line with a bare "Cut" where a title would
  // be; the answer itself is not dropped.
  n.answers = std::vector{answerIn("cut-4", 40, "Trimmed the pause", 410), answerIn("cut-9", 90, "Gone", 900)};
  // Listed out of time order on purpose, so the thread has to sort. Revision 5 lies below both
  // cuts and reads "on this cut", revision 40 resolves to Cut 4, and a reply without a revision
  // has nothing after the dot.
  n.replies = {
      reply("reply-a", "Editor", "Trimmed the pause by 2 s.", 40, 405),  // the answer's own words
      reply("reply-b", "Director", "Accepted", 40, 420),                 // left by accepting
      reply("reply-c", "Director", "Not quite.", 40, 410),               // same time as the answer: after it
      reply("reply-d", "Editor", "Working on it", std::nullopt, 100),
      reply("reply-e", "Director", "Earlier", 5, 50),
  };
  // One note, two answers and five replies come to six lines. The answer for cut-4 takes over the
  // longer wording of reply-a, which then gets no line of its own, and the "Accepted" of reply-b
  // is left out.
  EXPECT_EQ(whoLines(film.verdicts().threadMessages(n)),
            (std::vector<std::string>{
                "feedback-1 | You \u00B7 on Cut 3 | Tighter",
                "reply-e | You \u00B7 on this cut | Earlier",
                "reply-d | Editor \u00B7  | Working on it",
                "answer-cut-4 | Editor \u00B7 Cut 4 | Trimmed the pause by 2 s.",
                "reply-c | You \u00B7 on Cut 4 | Not quite.",
                "answer-cut-9 | Editor \u00B7 Cut | Gone",
            }));
  struct Case {
    std::optional<std::string> role;
    std::optional<Person> person;
    std::string who;
    bool editor, outside;
  };
  // None of these notes names a cut, hence "Working cut". A person's name replaces the word
  // "Outside" but leaves the outside flag set, and a note without a role counts as the director's
  // own.
  for (const auto& c :
       std::vector<Case>{{"editor", std::nullopt, "Editor \u00B7 Unasked", true, false},
                         {"outside", Person{"Mara Lind", std::nullopt}, "Mara Lind \u00B7 on Working cut", false, true},
                         {"outside", std::nullopt, "Outside \u00B7 on Working cut", false, true},
                         {std::nullopt, std::nullopt, "You \u00B7 on Working cut", false, false}}) {
    ReviewComment own;
    own.id = "feedback-2";
    own.authorRole = c.role;
    own.person = c.person;
    // With no answers and no replies, the front message can be nothing but the note itself.
    const auto first = film.verdicts().threadMessages(own).front();
    EXPECT_EQ(first.who, c.who);
    EXPECT_EQ(first.editor, c.editor);
    EXPECT_EQ(first.outside, c.outside);
  }
}

TEST(AnswerContextMenu, EntriesInOrderAndWhenTheyAreEnabled) {
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 30, "seq-1", 300), ReviewCut("cut-4", "Cut 4", 40, "seq-1", 400)});
  ReviewComment n;
  n.id = "feedback-1";
  n.noteState = NoteState::answered;
  n.answers = std::vector{answerIn("cut-4", 40, "Trimmed", 410, MediaRange(MediaTime(2, 1), MediaTime(1, 1)))};
  // Marks a hidden or disabled entry instead of skipping it, so the string also fixes each entry's
  // index, which the actions at the end of the test rely on.
  auto titles = [](const std::vector<AnswerMenuEntry>& menu) {
    std::string out;
    for (const auto& e : menu)
      out += (e.divider ? std::string("--") : (e.shown ? "" : "(hidden)") + e.title + (e.enabled ? "" : "(off)")) + ";";
    return out;
  };
  EXPECT_EQ(titles(answerContextMenu(film, n)),
            "Accept;Reply\u2026;Play This Change;Keep as a Rule\u2026;Show in Cut 3;--;Revert This Change\u2026;");

  // A copy, because n is needed unchanged further down. The changes to state, range, kept rule and
  // reply are made together, so the expected string shows their joint effect and not which one
  // switched off which entry.
  auto reopened = n;
  reopened.noteState = NoteState::reopened;
  reopened.answers->back().state = "reopened";
  reopened.answers->back().range.reset();
  reopened.answers->back().keptRule = KeptRule{};
  reopened.replies = {reply("reply-1", "Director", "Put this back the way it was in Cut 3.", 40, 500)};
  EXPECT_EQ(titles(answerContextMenu(film, reopened)),
            "Accept(off);Reply\u2026;Play This Change(off);Keep as a Rule\u2026(off);Show in Cut 3;--;Put Back;");
  reopened.noteState = NoteState::turnedOver;
  // Compares just the tail from the divider on, since the entry after it is the one of interest
  // once the note is turned over.
  EXPECT_EQ(titles(answerContextMenu(film, reopened)).substr(titles(answerContextMenu(film, reopened)).rfind("--")),
            "--;Put Back(off);");

  // The picture locked; the first cut watched has no "Show in".
  DirectingState locked;
  // Keep as a Rule stays enabled under the lock while the entries that answer or alter the cut go
  // off. The hidden entry keeps its slot with an empty title, so later indexes do not shift.
  locked.pictureLocked = true;
  film.state().setDirecting(locked);
  film.playback().setWatchedCutID("cut-3");
  EXPECT_EQ(titles(answerContextMenu(film, n)),
            "Accept(off);Reply\u2026(off);Play This Change(off);Keep as a Rule\u2026;(hidden);--;Revert This "
            "Change\u2026(off);");

  // Choosing an entry acts on the model.
  film.state().setDirecting(DirectingState{});
  // Both the lock and the watched cut are reset before the menu is built again, so that the
  // entries match the first expected string.
  film.playback().setWatchedCutID(std::nullopt);
  auto menu = answerContextMenu(film, n);
  // Indexes follow the first expected string, counting the divider: 3 is Keep as a Rule, 4 is Show
  // in Cut 3, 5 the divider and 6 Revert This Change. Show in Cut 3 runs last because it changes
  // the watched cut.
  menu[3].action();
  EXPECT_EQ(film.changes().keepingNoteID(), "feedback-1");
  menu[6].action();
  EXPECT_EQ(film.changes().revertNoteID(), "feedback-1");
  menu[4].action();
  EXPECT_EQ(film.playback().watchedCutID(), "cut-3");
}
