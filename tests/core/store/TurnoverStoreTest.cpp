/*
 * Follows a turnover, the handing of notes or a first assembly to the editor, from the request
 * through read-back and approval to a delivered cut with answers. A call may touch the turnover,
 * its notes and the cuts together, so the tests compare the stored payloads and the exact order of
 * events as well as the returned values. Only one turnover may be open at a time; a test has to
 * deliver or cancel it before the next can start. Refusals are checked by code and message, and
 * several are followed by a successful call to show that nothing was kept.
 */
#include "core/store/DirectingFixture.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/TurnoverStore.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class TurnoverStoreTest : public DirectingFixture {
protected:
  // waitForOK decides what a read-back does: with it the turnover stops until the director
  // approves, without it cutting starts at once.
  Turnover notesTurnover(const std::vector<std::string>& ids, bool waitForOK = false) {
    return store->turnovers().turnOver(ids, "notes", Latitude::faithful, waitForOK, std::nullopt, std::nullopt);
  }
  Turnover assembly() {
    return store->turnovers().turnOver({}, "assembly", Latitude::free, false, std::nullopt, std::nullopt);
  }
  AnswerInput answer(const std::string& noteID, const std::string& summary = "Took out the pause.") {
    return AnswerInput(noteID, summary);
  }
};

// The whole cycle on one film: the assembly, then notes turned over, read
// back, approved and answered, with every refusal on the way.
TEST_F(TurnoverStoreTest, TheTurnoverCycle) {
  commitSomething();  // the film is at revision 2; the notes were written on 1
  ReviewComment n1 = note("Tighter at the top");
  ReviewComment n2 = note("Warmer ending");
  ASSERT_EQ(n1.number, 1);
  ASSERT_EQ(n2.number, 2);

  Turnover first;
  // Events are compared as kind|revision|summary, one per line, in the order they were written.
  expectEvents([&] { first = assembly(); }, "turnover.updated|2|Asked for the assembly\n");
  EXPECT_EQ(first.number, 1);
  // The base is the film's revision at the moment of asking, not that of the notes.
  EXPECT_EQ(first.baseRevision, 2);
  EXPECT_EQ(payload("turnovers", first.id)["state"], "waiting");
  // An open turnover blocks the next one even while it is only waiting. The notes stay untouched,
  // since both are turned over successfully further down.
  expectRefusal([&] { notesTurnover({n1.id}); }, "turnover_open", "The editor is still working on the last turnover.");

  TurnoverStore::Delivery assembled;
  // The editor may deliver straight from "waiting" with no report in between. An assembly has no
  // notes, so an empty list of answers is complete.
  expectEvents([&] { assembled = store->turnovers().completeTurnover(first.id, std::nullopt, std::nullopt, {}); },
               "cut.created|2|Assembly\nturnover.updated|2|Assembly is ready\n");
  EXPECT_EQ(assembled.cut.name, "Assembly");
  EXPECT_EQ(assembled.turnover.state, TurnoverState::delivered);
  EXPECT_EQ(payload("turnovers", first.id)["resultCutID"], assembled.cut.id);
  EXPECT_EQ(payload("cuts", assembled.cut.id)["editRevision"], 2);
  // A repeated call finds the turnover delivered and keeps no second cut.
  expectRefusal([&] { store->turnovers().completeTurnover(first.id, std::nullopt, std::nullopt, {}); },
                "turnover_closed", "This turnover is closed.");

  Turnover second;
  expectEvents(
      [&] {
        // Note events carry the revision the note was written on, 1, while the turnover's own
        // event carries the film's, 2.
        second = notesTurnover({n1.id, n2.id}, true);
      },
      "feedback.updated|1|Turned over a note\nfeedback.updated|1|Turned over a note\n"
      "turnover.updated|2|Turned over 2 notes\n");
  EXPECT_EQ(second.number, 2);
  JSONValue stored = payload("comments", n1.id);
  EXPECT_EQ(stored["noteState"], "turnedOver");
  EXPECT_EQ(stored["turnoverID"], second.id);
  // Each note starts as queued. The ids are generated, so the expected object is put together from
  // them.
  EXPECT_EQ(payload("turnovers", second.id)["progress"],
            JSONValue::parse(R"({")" + n1.id + R"(":"queued",")" + n2.id + R"(":"queued"})"));

  expectRefusal(
      [&] {
        // Both notes have an answer here, so the missing approval is the only reason to refuse.
        // Reporting the cutting state below is stopped by the same rule, so neither path gets
        // round the director.
        store->turnovers().completeTurnover(second.id, std::nullopt, std::nullopt, {answer(n1.id), answer(n2.id)});
      },
      "readback_not_approved", "The director asked to OK the read-back before cutting.");
  // Approval needs a stored read-back; asking for an OK beforehand doesn't count as one.
  expectRefusal([&] { store->turnovers().approveReadBack(second.id); }, "no_readback", "There's no read-back waiting.");
  expectRefusal(
      [&] {
        store->turnovers().reportTurnover(second.id, TurnoverState::cutting, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, std::nullopt);
      },
      "readback_not_approved", "The director asked to OK the read-back before cutting.");

  std::vector<ReadBackLine> plan = {ReadBackLine{n1.id, "Lose two seconds", std::nullopt, false, std::nullopt, {}},
                                    ReadBackLine{n2.id, "Hold the last shot", std::nullopt, false, std::nullopt, {}}};
  expectEvents(
      [&] {
        // No state is passed: the lines themselves move the turnover to readBack, because an OK
        // was asked for. The message becomes the event's summary.
        store->turnovers().reportTurnover(second.id, std::nullopt, plan, std::nullopt, "Reading back", 0.1,
                                          std::nullopt);
      },
      "turnover.updated|2|Reading back\n");
  EXPECT_EQ(payload("turnovers", second.id)["state"], "readBack");
  // The correction is kept beside the plan, under the note's id, and doesn't approve anything;
  // that takes the next call.
  expectEvents([&] { store->turnovers().adjustReadBack(second.id, n2.id, "Hold it longer"); },
               "turnover.updated|2|Corrected a read-back line\n");
  // Approving also moves the turnover to cutting, so no separate report is needed for that.
  expectEvents([&] { EXPECT_EQ(store->turnovers().approveReadBack(second.id).state, TurnoverState::cutting); },
               "turnover.updated|2|Approved the read-back\n");
  EXPECT_EQ(payload("turnovers", second.id)["adjustments"][n2.id], "Hold it longer");
  // Once cutting has begun, the director can't take the notes back.
  expectRefusal([&] { store->turnovers().cancelTurnover(second.id); }, "turnover_started",
                "The editor already started cutting.");

  // n1 has its answer, so the message names only note 2, by its number. The refusal leaves n1
  // unanswered too: the full call below still logs both answers.
  expectRefusal([&] { store->turnovers().completeTurnover(second.id, std::nullopt, std::nullopt, {answer(n1.id)}); },
                "note_unanswered",
                "Answer every note in the turnover (#2 has none); for one you couldn't do, say why and what would.");
  TurnoverStore::Delivery cut2;
  expectEvents(
      [&] {
        // One call writes the cut, the two answers and the turnover, in that order. The answers
        // need the cut first, since each stores its id.
        cut2 = store->turnovers().completeTurnover(second.id, std::nullopt, std::nullopt,
                                                   {answer(n1.id), answer(n2.id, "Held the last shot two seconds.")});
      },
      "cut.created|2|Cut 2\nfeedback.updated|1|Answered a note\nfeedback.updated|1|Answered a note\n"
      "turnover.updated|2|Cut 2 is ready\n");
  EXPECT_EQ(cut2.cut.name, "Cut 2");
  JSONValue answered = payload("comments", n2.id);
  EXPECT_EQ(answered["noteState"], "answered");
  // Answering sets both noteState and status. Other tests change only one of them, so readers of a
  // note have to consider both.
  EXPECT_EQ(answered["status"], "addressed");
  ASSERT_EQ(answered["answers"].size(), 1u);
  EXPECT_EQ(answered["answers"][0]["cutID"], cut2.cut.id);
  // The answer waits for a verdict on the new cut; delivering it doesn't accept it.
  EXPECT_EQ(answered["answers"][0]["state"], "unreviewed");
  // The summary is also added to the note's replies under the name Editor, so it shows up in the
  // conversation.
  EXPECT_EQ(answered["replies"].back()["author"], "Editor");
  EXPECT_EQ(answered["replies"].back()["text"], "Held the last shot two seconds.");
  JSONValue delivered = payload("turnovers", second.id);
  EXPECT_EQ(delivered["state"], "delivered");
  // The last report said 0.1; delivery itself sets the percentage to 1 and marks the queued notes
  // as done.
  EXPECT_EQ(delivered["percent"], 1);
  EXPECT_EQ(delivered["progress"][n1.id], "done");
  EXPECT_EQ(store->notes().notes().back().id, n2.id);  // the last one changed comes last

  // Answered notes can't go over again; the next turnover counts both before it.
  expectRefusal([&] { notesTurnover({n1.id}); }, "note_not_ready", "Note 1 isn't ready to turn over.");
  EXPECT_EQ(assembly().number, 3);
}

TEST_F(TurnoverStoreTest, WhichNotesCanBeTurnedOver) {
  NoteFields draft;
  draft.noteState = NoteState::draft;
  NoteFields outside;
  outside.authorRole = "outside";
  ReviewComment ready = note();
  // The table's notes are created from left to right, which fixes their numbers: `ready` took 1,
  // the draft gets 2, the outside note gets none, and the other four get 3 to 6. Moving a row
  // changes the labels.
  struct Case {
    const char* name;
    std::string id;
    std::string label;
  } cases[] = {
      {"draft", note("x", draft).id, "2"}, {"outside in the inbox", note("x", outside).id, ""},
      {"dropped", note().id, "3"},         {"answered", note().id, "4"},
      {"accepted", note().id, "5"},        {"turned over", note().id, "6"},
  };
  cases[1].label = cases[1].id;  // unnumbered: named by its id
  rewriteNote(cases[2].id, [](ReviewComment& n) { n.noteState = NoteState::dropped; });
  // Only the status changes here and in the next line, not noteState. That alone must make the
  // note count as answered or accepted.
  rewriteNote(cases[3].id, [](ReviewComment& n) { n.status = "addressed"; });
  rewriteNote(cases[4].id, [](ReviewComment& n) { n.status = "accepted"; });
  rewriteNote(cases[5].id, [](ReviewComment& n) { n.noteState = NoteState::turnedOver; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefusal(
        [&] {
          // The ready note comes first in each call. If a refusal had left it turned over, the
          // next case would complain about note 1 and not about its own note.
          notesTurnover({ready.id, c.id});
        },
        "note_not_ready", "Note " + c.label + " isn't ready to turn over.");
  }
  expectRefusal([&] { notesTurnover({"feedback-gone"}); }, "feedback_not_found", "Note feedback-gone not found.");
  // An assembly may have no notes, but a turnover of notes needs at least one.
  expectRefusal([&] { notesTurnover({}); }, "no_notes", "Write at least one note to turn over.");

  // A reopened note goes over again; the same id twice is one note.
  rewriteNote(ready.id, [](ReviewComment& n) { n.noteState = NoteState::reopened; });
  expectEvents(
      [&] {
        // The ids are made unique before they are counted and stored, so one note gets one event.
        // The summary uses the bare count, hence "1 notes".
        EXPECT_EQ(notesTurnover({ready.id, ready.id}).noteIDs.size(), 1u);
      },
      "feedback.updated|1|Turned over a note\nturnover.updated|1|Turned over 1 notes\n");
}

TEST_F(TurnoverStoreTest, ReportsFromTheEditor) {
  ReviewComment n1 = note();
  Turnover t = notesTurnover({n1.id});
  // A read-back without an OK asked for goes straight to cutting.
  Turnover r = store->turnovers().reportTurnover(
      t.id, std::nullopt, std::vector<ReadBackLine>{{n1.id, "Trim", std::nullopt, false, std::nullopt, {}}},
      std::map<std::string, NoteProgress>{{n1.id, NoteProgress::cant}, {"feedback-other", NoteProgress::done}},
      std::nullopt, 1.7, "Stuck on the wide");
  EXPECT_EQ(r.state, TurnoverState::cutting);
  // No one approved anything; without waitForOK the read-back counts as approved on arrival.
  EXPECT_TRUE(r.readBackApproved);
  // Percentages are held between 0 and 1: 1.7 becomes 1 and, in the next report, -0.2 becomes 0.
  EXPECT_EQ(r.percent, 1.0);
  // Progress for a note outside the turnover is dropped without an error. A read-back line for
  // such a note, tried below, is refused.
  EXPECT_EQ(r.progress, (std::map<std::string, NoteProgress>{{n1.id, NoteProgress::cant}}));
  EXPECT_EQ(store->turnovers()
                .reportTurnover(t.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -0.2, std::nullopt)
                .percent,
            0.0);
  expectRefusal(
      [&] {
        store->turnovers().reportTurnover(
            t.id, std::nullopt, std::vector<ReadBackLine>{{"feedback-x", "p", std::nullopt, false, std::nullopt, {}}},
            std::nullopt, std::nullopt, std::nullopt, std::nullopt);
      },
      "feedback_not_found", "Read-back line refers to a note outside this turnover.");
  expectRefusal(
      [&] {
        // Delivery has to go through completeTurnover, which makes the cut and checks the answers;
        // a bare state change would leave a delivered turnover with no cut.
        store->turnovers().reportTurnover(t.id, TurnoverState::delivered, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, std::nullopt);
      },
      "invalid_state", "Use korvessan_turnover_complete to deliver a cut.");
  expectRefusal([&] { store->turnovers().adjustReadBack(t.id, "feedback-x", "no"); }, "feedback_not_found",
                "That note isn't in this turnover.");
  // The note id is a real one, so it is the turnover that can't be found.
  expectRefusal([&] { store->turnovers().flipConflict("turnover-none", n1.id); }, "turnover_not_found",
                "Turnover not found.");

  // Flipping twice leaves `flipped` as it was.
  store->turnovers().flipConflict(t.id, n1.id);
  // The first flip puts the note's id on the list, the second takes it off again.
  EXPECT_EQ(store->turnovers().turnover(t.id).flipped, std::vector<std::string>{n1.id});
  EXPECT_TRUE(store->turnovers().flipConflict(t.id, n1.id).flipped.empty());

  // A failed turnover is still open; the editor may stop it itself.
  store->turnovers().reportTurnover(t.id, TurnoverState::failed, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt);
  expectRefusal([&] { assembly(); }, "turnover_open", "The editor is still working on the last turnover.");
  store->turnovers().reportTurnover(t.id, TurnoverState::cancelled, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt);
  expectRefusal(
      [&] {
        // A cancelled turnover refuses even a report that carries nothing but a message.
        store->turnovers().reportTurnover(t.id, std::nullopt, std::nullopt, std::nullopt, "Again", std::nullopt,
                                          std::nullopt);
      },
      "turnover_closed", "This turnover is closed.");

  // An assembly may go to cutting without an OK.
  Turnover a = store->turnovers().turnOver({}, "assembly", Latitude::free, true, std::nullopt, std::nullopt);
  EXPECT_EQ(store->turnovers()
                .reportTurnover(a.id, TurnoverState::cutting, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt)
                .state,
            TurnoverState::cutting);
  // Turnover rows keep their place: the row's created_at is the turnover's own.
  EXPECT_EQ(cli("SELECT COUNT(*) FROM turnovers WHERE created_at = json_extract(payload, '$.createdAt');"), "2\n");
  std::vector<Turnover> listed = store->turnovers().turnovers();
  ASSERT_EQ(listed.size(), 2u);
  // The list runs from oldest to newest, and the many later changes to the first turnover haven't
  // moved it.
  EXPECT_EQ(listed[0].id, t.id);
}

TEST_F(TurnoverStoreTest, TakingTheNotesBackSkipsNotesThatAreGone) {
  ReviewComment n1 = note(), n2 = note(), n3 = note();
  // The OK is asked for on purpose. Without it the read-back below would go straight to cutting,
  // and cancelling would be refused.
  Turnover t = notesTurnover({n1.id, n2.id, n3.id}, true);
  store->turnovers().reportTurnover(t.id, std::nullopt,
                                    std::vector<ReadBackLine>{{n1.id, "Trim", std::nullopt, false, std::nullopt, {}}},
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // Deletes the row directly in the database, so the turnover still lists an id that no note has.
  store->database().write([&](Database& db) { db.execute("DELETE FROM comments WHERE id = ?", {n2.id}); });
  // Stands for a note that moved on by itself while the turnover was open.
  rewriteNote(n3.id, [](ReviewComment& n) { n.noteState = NoteState::answered; });
  // The turnover's event comes first, then one each for n1 and n3. The deleted n2 adds none and
  // doesn't stop the others from being handled.
  expectEvents([&] { store->turnovers().cancelTurnover(t.id); },
               "turnover.updated|1|Took the notes back\nfeedback.updated|1|Updated a note\n"
               "feedback.updated|1|Updated a note\n");
  EXPECT_EQ(payload("turnovers", t.id)["state"], "cancelled");
  JSONValue released = payload("comments", n1.id);
  EXPECT_EQ(released["noteState"], "written");
  // The link is removed from the payload, not set to null, so the note looks as it did before it
  // was handed over.
  EXPECT_FALSE(released.contains("turnoverID"));
  EXPECT_EQ(payload("comments", n3.id)["turnoverID"], t.id);  // not turned over any more: left as it is
  // A second cancel is refused with the same code and words as one that comes after cutting began.
  expectRefusal([&] { store->turnovers().cancelTurnover(t.id); }, "turnover_started",
                "The editor already started cutting.");
  // The released note can be turned over again.
  EXPECT_EQ(notesTurnover({n1.id}).number, 2);
}

TEST_F(TurnoverStoreTest, CompletionChecksTheAnswers) {
  ReviewComment n1 = note();
  commitSomething();
  commitSomething();  // revision 3
  Turnover t = notesTurnover({n1.id});
  // The refusals share one turnover. If any of them had closed it, the next would fail with
  // turnover_closed instead of its own code, so each call also checks the one before.
  auto refused = [&](std::vector<AnswerInput> answers, std::optional<int64_t> revision, const std::string& code,
                     const std::string& message) {
    expectRefusal([&] { store->turnovers().completeTurnover(t.id, revision, std::nullopt, answers); }, code, message);
  };
  const std::string ruleMessage = "A rule is one sentence of up to 300 characters; scope is style or house.";
  const std::string optionsMessage =
      "Give each option its own label. Two versions of the cut each need the revision you committed them at, so the "
      "director can put either one in; looks carry none.";
  auto withRule = [&](std::string text, std::optional<std::string> scope) {
    AnswerInput a = answer(n1.id);
    a.rule = RuleSuggestion{std::move(text), std::nullopt, std::move(scope), std::nullopt};
    return a;
  };
  auto withOptions = [&](std::vector<NoteOption> options) {
    AnswerInput a = answer(n1.id);
    a.options = std::move(options);
    return a;
  };
  auto option = [](const char* label, std::optional<int64_t> revision) {
    return NoteOption{label, "v", revision, std::nullopt, std::nullopt};
  };
  refused({answer("feedback-other")}, std::nullopt, "feedback_not_found",
          "Answer refers to a note outside this turnover.");
  // One character over the limit of 300.
  refused({withRule(std::string(301, 'a'), std::nullopt)}, std::nullopt, "invalid_rule", ruleMessage);
  // Only white space, which counts as empty once trimmed.
  refused({withRule("   \n ", std::nullopt)}, std::nullopt, "invalid_rule", ruleMessage);
  // "film" is neither of the two scopes the message allows.
  refused({withRule("Hold wides.", "film")}, std::nullopt, "invalid_rule", ruleMessage);
  refused({withOptions({option("A", std::nullopt), option("A", std::nullopt)})}, std::nullopt, "invalid_options",
          optionsMessage);
  // Either both options carry a revision or neither does; here only A has one.
  refused({withOptions({option("A", 2), option("B", std::nullopt)})}, std::nullopt, "invalid_options", optionsMessage);
  // The cut is delivered at revision 2 while option A points to 3. The pair 3 and 1 passes further
  // down, where the cut is delivered at 3.
  refused({withOptions({option("A", 3), option("B", 2)})}, 2, "invalid_options", optionsMessage);
  // The film ends at revision 3, so 9 doesn't exist.
  refused({answer(n1.id)}, 9, "revision_not_found", "Review revision not found.");
  // An unasked change must lie inside the new cut, and a failure there keeps
  // nothing: no cut, no answer, the turnover still open.
  AnswerInput outsideCut(std::nullopt, "Added a beat.", std::nullopt, 12.5, 25.0);
  // Marks a change made without a note, which becomes a note of its own. Its end, 25, lies past
  // the end of the cut; the change from 15 to 20 below fits. The valid answer to n1 comes first in
  // the list, so it would show if the failure didn't undo it.
  outsideCut.unasked = true;
  refused({answer(n1.id), outsideCut}, std::nullopt, "invalid_range",
          "Feedback range must be inside the reviewed cut.");
  AnswerInput wordless(std::nullopt, " \n", std::nullopt);
  // An unasked change becomes a note, so its text follows the rule for notes: blank counts as no
  // characters at all.
  wordless.unasked = true;
  refused({answer(n1.id), wordless}, std::nullopt, "invalid_comment",
          "Feedback must contain 1\u201320,000 characters.");

  // 302 characters as given, 300 once the spaces are trimmed: the limit applies to the trimmed
  // text, and that is what gets stored.
  AnswerInput ruled = withRule(" " + std::string(300, 'a') + " ", "house");
  ruled.start = 12.5;
  ruled.end = 10;  // stored as given on a note's answer
  // Distinct labels, both with revisions, and the cut is delivered at 3: the form the option rules
  // accept.
  ruled.options = std::vector<NoteOption>{option("A", 3), option("B", 1)};
  AnswerInput unasked(std::nullopt, "Tightened the end too.", std::nullopt, 15.0, 20.0);
  unasked.unasked = true;
  unasked.kind = NoteKind::pace;
  // Records that the editor couldn't do the note before the turnover is completed; delivery must
  // not turn that into "done".
  store->turnovers().reportTurnover(t.id, std::nullopt, std::nullopt,
                                    std::map<std::string, NoteProgress>{{n1.id, NoteProgress::cant}}, std::nullopt,
                                    std::nullopt, std::nullopt);
  TurnoverStore::Delivery d;
  expectEvents(
      [&] {
        // The third answer has no note and isn't marked as unasked, so it is passed over: no
        // error, no event and no new note.
        d = store->turnovers().completeTurnover(t.id, 3, std::nullopt,
                                                {ruled, unasked, AnswerInput(std::nullopt, "dropped silently")});
      },
      "cut.created|3|Assembly\nfeedback.updated|1|Answered a note\nfeedback.created|3|Feedback from Editor\n"
      "turnover.updated|3|Assembly is ready\n");
  // The blank ends of the rule are gone in the stored answer, while the range that runs backwards
  // is kept unchanged.
  NoteAnswer stored = *store->notes().comment(n1.id).latestAnswer();
  EXPECT_EQ(stored.rule->text, std::string(300, 'a'));
  EXPECT_EQ(stored.range, MediaRange::fromSeconds(12.5, 10));
  // Only notes with no verdict of their own become "done" on delivery, as in the full cycle above;
  // "cant" stays.
  EXPECT_EQ(d.turnover.progress.at(n1.id), NoteProgress::cant);
  std::vector<ReviewComment> all = store->notes().notes();
  ASSERT_EQ(all.size(), 2u);
  const ReviewComment& added = all.back();
  EXPECT_EQ(added.authorRole, "editor");
  EXPECT_TRUE(added.isUnasked());
  // The editor's note takes the next number after the director's note 1.
  EXPECT_EQ(added.number, 2);
  EXPECT_EQ(added.kind, NoteKind::pace);
  // The scope follows from the start and end given with the answer. A note on the whole cut would
  // have no range to check.
  EXPECT_EQ(added.scope, "range");
  EXPECT_EQ(added.cutID, d.cut.id);
  // The new note belongs to the cut just made and to its revision, unlike n1, whose events keep
  // revision 1.
  EXPECT_EQ(added.editRevision, 3);
  // It starts out as answered, because the change it tells of is already in the cut.
  EXPECT_EQ(added.lifecycle(), NoteState::answered);
  EXPECT_FALSE(added.transcriptContext.empty());
  // The refused completions above left no cut behind; only the last call made one.
  EXPECT_EQ(cli("SELECT COUNT(*) FROM cuts;"), "1\n");
}

TEST_F(TurnoverStoreTest, AcceptedOrDroppedNotesNeedNoAnswer) {
  ReviewComment n1 = note(), n2 = note(), n3 = note();
  Turnover t = notesTurnover({n1.id, n2.id, n3.id});
  // Dropped after it was turned over, so it no longer needs an answer, though its id is still in
  // the turnover.
  rewriteNote(n1.id, [](ReviewComment& n) { n.noteState = NoteState::dropped; });
  // Takes away the number, so messages have no short name for this note.
  rewriteNote(n3.id, [](ReviewComment& n) { n.number.reset(); });
  // n2 and n3 both lack an answer. Only n2 has a number to print, but the verb follows the two
  // missing notes: "#2 have none".
  expectRefusal([&] { store->turnovers().completeTurnover(t.id, std::nullopt, std::nullopt, {}); }, "note_unanswered",
                "Answer every note in the turnover (#2 have none); for one you couldn't do, say why and what would.");
  rewriteNote(n2.id, [](ReviewComment& n) { n.status = "accepted"; });
  // Accepting n2 leaves n3 as the one missing note. It has no number, so the bracketed part is
  // left out, yet completion is still refused.
  expectRefusal([&] { store->turnovers().completeTurnover(t.id, std::nullopt, std::nullopt, {}); }, "note_unanswered",
                "Answer every note in the turnover; for one you couldn't do, say why and what would.");
  // The answer finds its note by id, so the lost number doesn't matter. This is the first
  // delivery, so it is called Assembly although notes were turned over.
  EXPECT_EQ(store->turnovers().completeTurnover(t.id, std::nullopt, std::nullopt, {answer(n3.id)}).cut.name,
            "Assembly");
}

TEST_F(TurnoverStoreTest, SavingATurnoverAgainKeepsItsRow) {
  Turnover t = assembly();
  // Moves updatedAt away from createdAt, so the query below can tell which of the two the row's
  // column follows.
  t.updatedAt += 100;
  // Works inside the caller's write and takes the summary and revision from it: the event says 7,
  // whatever revision the film is at.
  expectEvents([&] { store->database().write([&](Database& db) { TurnoverStore::saveTurnover(db, t, "Again", 7); }); },
               "turnover.updated|7|Again\n");
  // One row, so the second save replaced the first. created_at still equals createdAt, and the
  // payload holds the later updatedAt.
  EXPECT_EQ(cli("SELECT COUNT(*), created_at = json_extract(payload, '$.createdAt'), "
                "json_extract(payload, '$.updatedAt') > created_at FROM turnovers;"),
            "1|1|1\n");
  // A stored turnover that lacks a required key fails every read of the list.
  store->database().write(
      [&](Database& db) { db.execute("UPDATE turnovers SET payload = json_remove(payload, '$.flipped')"); });
  // The stored JSON fails to decode, and the error reaches the caller; the broken row isn't
  // skipped.
  EXPECT_EQ(failure([&] { store->turnovers().turnovers(); }).code(), "invalid_arguments");
  EXPECT_EQ(failure([&] { store->turnovers().turnover(t.id); }).code(), "invalid_arguments");
  // Starting a turnover also reads the stored ones, so a single broken row blocks new ones too.
  EXPECT_EQ(failure([&] { assembly(); }).code(), "invalid_arguments");
}

}  // namespace
