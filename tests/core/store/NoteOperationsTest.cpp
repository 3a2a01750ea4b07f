/*
 * Runs the director's operations on notes, such as edit, drop, restore, accept and reopen, on a
 * film's database. The operations go through store->turnovers(), while store->notes() writes and
 * reads the notes and offers modifyNote, which changes one note and writes its event. Tests make a
 * note, bring it into the needed state with rewriteNote where no operation is to be run for it,
 * then check the result in the stored JSON or the refusal's code and message. The film stands one
 * revision past the notes, so an event that took the film's revision instead of the note's would
 * show.
 */
#include "core/store/DirectingFixture.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <functional>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class NoteOperationsTest : public DirectingFixture {
protected:
  void SetUp() override {
    DirectingFixture::SetUp();
    commitSomething();  // the film is at revision 2; notes are written on 1
  }
  // A note with one answer in a kept cut, as completing a turnover leaves it.
  ReviewComment answeredNote(std::optional<std::vector<NoteOption>> options = std::nullopt) {
    // Sets by hand the fields that have to agree for a note to count as answered: status, state,
    // turnover, answer and the editor's reply. The options, if given, are the versions offered in
    // the answer.
    ReviewComment n = note();
    rewriteNote(n.id, [&](ReviewComment& c) {
      c.status = "addressed";
      c.noteState = NoteState::answered;
      c.turnoverID = "turnover-1";
      c.answers = std::vector<NoteAnswer>{
          NoteAnswer("cut-1", 5, "Did it.", std::nullopt, std::nullopt, options, std::nullopt, 1)};
      c.replies.emplace_back("reply-1", "Editor", "Did it.", 5, 1);
    });
    // Read back from the store, so the caller gets the note as it was saved.
    return store->notes().comment(n.id);
  }
};

TEST_F(NoteOperationsTest, EveryChangeIsOneEventWithTheNotesRevision) {
  NoteFields draftFields;
  draftFields.noteState = NoteState::draft;
  // Draft and answered note are the two that take a number here, 1 and 2. The outside note gets
  // none until it is accepted, which makes it number 3 below.
  ReviewComment draft = note("First go", draftFields);
  NoteFields outsideFields;
  outsideFields.authorRole = "outside";
  outsideFields.person = Person{"Ana Ruiz", std::string("Producer")};
  ReviewComment outside = note("From outside", outsideFields);
  ReviewComment answered = answeredNote(std::vector<NoteOption>{{"A", "short", 12, std::nullopt, std::nullopt},
                                                                {"B", "long", 14, std::nullopt, std::nullopt}});
  // The steps share three notes and each starts from what the ones before left, so their order
  // matters: the draft must be dropped before it is restored, and the answer accepted before that
  // is taken back.
  struct Step {
    const char* summary;
    std::function<void()> run;
    std::function<void(const JSONValue&)> check;
  } steps[] = {
      {"Updated a note",
       [&] { store->turnovers().editNote(draft.id, std::nullopt, NoteKind::pace, std::nullopt, std::nullopt); },
       [](const JSONValue& n) {
         EXPECT_EQ(n["kind"], "pace");
         EXPECT_EQ(n["noteState"], "draft");  // the kind alone leaves a draft a draft
       }},
      {"Updated a note",
       [&] { store->turnovers().editNote(draft.id, " Now \n", std::nullopt, std::nullopt, std::nullopt); },
       [](const JSONValue& n) {
         // Kept exactly as given, spaces and line end included; trimming is for the check that
         // there are words at all.
         EXPECT_EQ(n["text"], " Now \n");
         EXPECT_EQ(n["noteState"], "written");
       }},
      {"Dropped a note", [&] { store->turnovers().dropNote(draft.id); },
       [](const JSONValue& n) { EXPECT_EQ(n["noteState"], "dropped"); }},
      {"Restored a note", [&] { store->turnovers().restoreNote(draft.id); },
       [](const JSONValue& n) { EXPECT_EQ(n["noteState"], "written"); }},
      {"Restored a note", [&] { store->turnovers().restoreNote(draft.id); },  // nothing to restore: still one event
       [](const JSONValue& n) { EXPECT_EQ(n["noteState"], "written"); }},
      {"Updated a note",
       [&] { store->turnovers().editNote(outside.id, "Reworded", std::nullopt, std::nullopt, std::nullopt); },
       [](const JSONValue& n) { EXPECT_EQ(n["text"], "Reworded"); }},
      {"Declined an outside note", [&] { store->turnovers().declineOutside(outside.id); },
       [](const JSONValue& n) {
         // Declining leaves the note in place without a number, and it can still be accepted
         // afterwards.
         EXPECT_EQ(n["outsideState"], "declined");
         EXPECT_FALSE(n.contains("number"));
       }},
      {"Accepted an outside note", [&] { store->turnovers().acceptOutside(outside.id, "  "); },
       [](const JSONValue& n) {
         // A text of spaces counts as none, so the wording from the earlier edit stays.
         EXPECT_EQ(n["outsideState"], "accepted");
         EXPECT_EQ(n["noteState"], "written");
         EXPECT_EQ(n["text"], "Reworded");
         EXPECT_EQ(n["number"], 3);
       }},
      {"Accepted an outside note", [&] { store->turnovers().acceptOutside(outside.id, "Better words"); },
       [](const JSONValue& n) {
         EXPECT_EQ(n["text"], "Better words");
         EXPECT_EQ(n["number"], 3);  // keeps its number
       }},
      {"Accepted an answer", [&] { store->turnovers().acceptAnswer(answered.id); },
       [](const JSONValue& n) {
         EXPECT_EQ(n["status"], "accepted");
         EXPECT_EQ(n["noteState"], "accepted");
         EXPECT_EQ(n["answers"][0]["pick"], "B");  // the newer version is the one in the cut
         EXPECT_EQ(n["answers"][0]["state"], "accepted");
         EXPECT_EQ(n["replies"].back()["text"], "Accepted");
         EXPECT_EQ(n["replies"].back()["author"], "Director");
         EXPECT_EQ(n["replies"].back()["revision"], 5);
       }},
      {"Took back an accept", [&] { store->turnovers().unacceptAnswer(answered.id); },
       [](const JSONValue& n) {
         EXPECT_EQ(n["status"], "addressed");
         EXPECT_EQ(n["noteState"], "answered");
         EXPECT_EQ(n["answers"][0]["state"], "unreviewed");
         // The pick outlives the taken back accept, while the "Accepted" reply goes and leaves the
         // editor's one.
         EXPECT_EQ(n["answers"][0]["pick"], "B");
         EXPECT_EQ(n["replies"].size(), 1u);
       }},
      {"Took back an accept", [&] { store->turnovers().unacceptAnswer(answered.id); },  // not accepted: nothing changes
       [](const JSONValue& n) { EXPECT_EQ(n["replies"].size(), 1u); }},
      {"Reopened a note", [&] { store->turnovers().reopenAnswer(answered.id, " Still long "); },
       [](const JSONValue& n) {
         EXPECT_EQ(n["status"], "open");
         EXPECT_EQ(n["noteState"], "reopened");
         // Reopening frees the note from its turnover, which is why undoReopen has to be told the
         // turnover to put back.
         EXPECT_FALSE(n.contains("turnoverID"));
         EXPECT_EQ(n["answers"][0]["state"], "reopened");
         EXPECT_EQ(n["replies"].back()["text"], " Still long ");
       }},
      {"Took back a reply", [&] { store->turnovers().undoReopen(answered.id, std::string("turnover-1")); },
       [](const JSONValue& n) {
         EXPECT_EQ(n["noteState"], "answered");
         EXPECT_EQ(n["turnoverID"], "turnover-1");
         EXPECT_EQ(n["replies"].size(), 1u);
         // What was removed is the director's last reply, not the editor's answer before it.
         EXPECT_EQ(n["replies"].back()["author"], "Editor");
       }},
  };
  for (auto& step : steps) {
    SCOPED_TRACE(step.summary);
    // Read just before the step, so that eventsSince lists what this step wrote and a second event
    // would break the comparison.
    int64_t since = lastEvent();
    step.run();
    // The event carries revision 1, the note's, though the film is at 2.
    EXPECT_EQ(eventsSince(since), std::string("feedback.updated|1|") + step.summary + "\n");
    // Finds the changed note by its cursor, which must equal the last event and be the highest
    // among the notes. If the step didn't move the note's cursor, nothing is found and the
    // assertion below stops the test.
    std::string changed = cli("SELECT id FROM comments WHERE cursor = " + std::to_string(lastEvent()) +
                              " AND cursor = (SELECT "
                              "MAX(cursor) FROM comments);");
    ASSERT_FALSE(changed.empty());
    // The shell ends its output with a newline, which has to go before the text can serve as an
    // id.
    JSONValue stored = payload("comments", changed.substr(0, changed.size() - 1));
    EXPECT_TRUE(stored.contains("updatedAt"));
    step.check(stored);
  }
}

TEST_F(NoteOperationsTest, RefusalsLeaveTheNoteAsItWas) {
  ReviewComment written = note();
  // A note on a single moment, at 3 seconds, so it has no stretch that could be moved.
  ReviewComment moment = store->notes().addComment("At the cut", "Director", std::nullopt, 1, std::nullopt,
                                                   std::nullopt, sec(3), std::nullopt);
  ReviewComment answered = answeredNote();
  ReviewComment turnedOver = note();
  // Put into the state by hand, without a turnover being made.
  rewriteNote(turnedOver.id, [](ReviewComment& n) { n.noteState = NoteState::turnedOver; });
  // Gives back the edit to be run later. It captures by copy because the id, text and range are
  // this call's own parameters and are gone by the time a case runs; capturing by reference would
  // leave them dangling.
  auto edit = [&](const std::string& id, std::optional<std::string> text, std::optional<MediaRange> range) {
    return [=, this] { store->turnovers().editNote(id, text, std::nullopt, std::nullopt, range); };
  };
  const std::string twentyThousand(20'000, 'a');
  // Where two things are wrong, the case fixes which is reported: the turned over note given a
  // range gets invalid_range, not note_turned_over. A missing note has one code but two messages,
  // depending on whether the edit moves a stretch or changes the words.
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* code;
    const char* message;
  } cases[] = {
      {"empty words", edit(written.id, " \n\t", std::nullopt), "invalid_comment", "A note needs words."},
      {"too many words", edit(written.id, twentyThousand + "a", std::nullopt), "invalid_comment",
       "A note needs words."},
      {"turned over", edit(turnedOver.id, "New", std::nullopt), "note_turned_over",
       "This note was turned over. Reply to it instead."},
      {"a moment has no stretch", edit(moment.id, std::nullopt, MediaRange(sec(1), sec(2))), "invalid_range",
       "Only a note on a stretch of the cut has a stretch to move."},
      {"the range is checked first", edit(turnedOver.id, std::nullopt, MediaRange(sec(1), sec(2))), "invalid_range",
       "Only a note on a stretch of the cut has a stretch to move."},
      {"missing note", edit("feedback-gone", "x", std::nullopt), "feedback_not_found", "Note not found."},
      {"missing note, moved", edit("feedback-gone", std::nullopt, MediaRange(sec(1), sec(2))), "feedback_not_found",
       "Feedback not found."},
      {"drop answered", [&] { store->turnovers().dropNote(answered.id); }, "note_answered",
       "Answered notes can't be dropped."},
      {"accept outside", [&] { store->turnovers().acceptOutside(written.id, std::nullopt); }, "not_outside",
       "Only outside notes wait in the inbox."},
      {"decline outside", [&] { store->turnovers().declineOutside(written.id); }, "not_outside",
       "Only outside notes wait in the inbox."},
      {"no answer", [&] { store->turnovers().acceptAnswer(written.id); }, "no_answer", "This note has no answer yet."},
      {"wordless reply", [&] { store->turnovers().reopenAnswer(answered.id, " \n"); }, "invalid_reply",
       "Say what's not right yet."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefusal(c.run, c.code, c.message);
  }
  // The limit itself passes: 20,000 characters are taken, while the case above with 20,001 is
  // refused. It also shows that the refusals left this note open to edits.
  EXPECT_NO_THROW(edit(written.id, twentyThousand, std::nullopt)());
}

TEST_F(NoteOperationsTest, MovingAStretchAndClearingABox) {
  ReviewComment n =
      store->notes().addComment("Here", "Director", std::nullopt, 1, std::nullopt, MediaRange(sec(2), sec(2)),
                                std::nullopt, FrameRegion{0.1, 0.1, 0.2, 0.2});
  // Ending exactly at the cut's end passes; one frame longer is refused.
  ReviewComment moved =
      store->turnovers().editNote(n.id, std::nullopt, std::nullopt, std::nullopt, MediaRange(sec(18), sec(2)));
  // The cut is 20 seconds long: 18 + 2 ends right on it.
  EXPECT_EQ(moved.range, MediaRange(sec(18), sec(2)));
  ASSERT_FALSE(moved.transcriptContext.empty());
  // The transcript context is made anew for the new place, which now begins in the second clip.
  EXPECT_EQ(moved.transcriptContext.front().clipID, "clip-2");
  EXPECT_EQ(moved.scope, "range");
  expectRefusal(
      [&] {
        // The same start but a thirtieth of a second longer, so the end lies one frame past the
        // cut.
        store->turnovers().editNote(n.id, std::nullopt, std::nullopt, std::nullopt,
                                    MediaRange(sec(18), sec(2) + FrameRate(30, 1).frameDuration()));
      },
      "invalid_range", "Feedback range must be inside the reviewed cut.");
  // A bare nullopt means "leave the box as it is".
  EXPECT_TRUE(store->turnovers().editNote(n.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt).region);
  // An empty optional of the region's own type is a value that was given, and it says "clear the
  // box". The two look alike at the call, so the type has to be spelled out.
  EXPECT_FALSE(
      store->turnovers().editNote(n.id, std::nullopt, std::nullopt, std::optional<FrameRegion>(), std::nullopt).region);
  // The kind is cleared in the same manner, and the box that was removed before must not come
  // back.
  EXPECT_TRUE(
      store->turnovers().editNote(n.id, std::nullopt, std::optional<NoteKind>(), std::nullopt, std::nullopt).region ==
      std::nullopt);
  EXPECT_FALSE(payload("comments", n.id).contains("region"));

  // An outside note in the inbox can be edited whatever its state.
  NoteFields outside;
  outside.authorRole = "outside";
  outside.noteState = NoteState::accepted;
  // Its state is accepted but its place in the inbox is undecided, and for an edit the latter
  // counts.
  ReviewComment o = note("Theirs", outside);
  EXPECT_EQ(store->turnovers().editNote(o.id, "Ours", std::nullopt, std::nullopt, std::nullopt).text, "Ours");

  // Restoring a dropped note without words makes it a draft.
  rewriteNote(n.id, [](ReviewComment& c) {
    // Emptied by hand, since editNote refuses a text without words. With words, as in the steps of
    // the first test, a restored note becomes written instead.
    c.text = "";
    c.noteState = NoteState::dropped;
  });
  store->turnovers().restoreNote(n.id);
  EXPECT_EQ(store->notes().comment(n.id).noteState, NoteState::draft);
}

TEST_F(NoteOperationsTest, ChangeNoteIsAllOrNothing) {
  ReviewComment a = note(), b = note();
  // The change does nothing, yet the note still gets a new cursor and so moves behind b, which was
  // written after it.
  store->notes().modifyNote(a.id, "feedback.updated", "x", [](ReviewComment&, Database&) {});
  EXPECT_EQ(store->notes().notes().back().id, a.id);  // changed later, listed later
  EXPECT_GT(store->notes().comment(a.id).cursor, store->notes().comment(b.id).cursor);
  expectRefusal(
      [&] {
        store->notes().modifyNote(b.id, "feedback.updated", "x", [](ReviewComment& n, Database&) {
          // Changed before the throw, so there is something to lose: the exception must reach the
          // caller with its own code and the new text must not be stored.
          n.text = "changed";
          throw KorvessanError("stop", "Stopped.");
        });
      },
      "stop", "Stopped.");
  expectRefusal([&] { store->notes().modifyNote("feedback-none", "k", "s", [](ReviewComment&, Database&) {}); },
                "feedback_not_found", "Note not found.");
  // Undecodable notes fail the reader and are skipped by the numbering.
  store->database().write([](Database& db) {
    // A payload with nothing but a number: too little for a note, yet enough to mislead the
    // numbering if it were counted.
    db.execute("INSERT INTO comments (id, payload, cursor) VALUES ('bad', '{\"number\": 50}', 0)");
  });
  EXPECT_EQ(failure([&] { store->notes().notes(); }).code(), "invalid_arguments");
  // With a and b as 1 and 2 the next is 3; taking the bad row's 50 into account would give 51.
  EXPECT_EQ(note().number, 3);
}

}  // namespace
