/*
 * Checks how a film's notes are written, numbered, answered and read back. A note that passes the
 * checks gets anchors in the source clips, the words it rests on and, unless its fields prevent
 * it, the next number; the id of its event becomes its cursor. A reply is added to the same note
 * and moves that cursor on, so a reader holding an older cursor sees the note again. Refused
 * writes must leave the stored notes as they were.
 */
#include "core/store/CutStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/FilmSchema.hpp"
#include "core/store/NotesStore.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A 20-second cut of one take with words every second.
class NotesStoreTest : public DirectingFixture {
protected:
  // At most one of range and time may be set; with neither, the note is on the whole cut. Notes
  // made here stand on revision 1 without a cut id or frame region, so tests that need those call
  // addComment themselves.
  ReviewComment note(std::optional<MediaRange> range, std::optional<MediaTime> time,
                     std::optional<NoteFields> extra = std::nullopt, std::string text = "Tighter") {
    return store->notes().addComment(text, "Director", std::nullopt, 1, std::nullopt, range, time, std::nullopt, extra);
  }
};

TEST_F(NotesStoreTest, ANoteRecordsWhatItRestsOn) {
  ReviewComment moment = note(std::nullopt, sec(1));
  EXPECT_EQ(moment.scope, "moment");
  EXPECT_EQ(moment.status, "open");
  EXPECT_EQ(moment.number, 1);
  EXPECT_FALSE(moment.kind);
  EXPECT_FALSE(moment.noteState);
  EXPECT_EQ(moment.id.rfind("feedback-", 0), 0u);
  // Words overlapping 0–6 s of the cut: source words 10..15 of clip-1.
  ASSERT_EQ(moment.transcriptContext.size(), 6u);
  EXPECT_EQ(moment.transcriptContext.front().id, "clip-1:w10");
  EXPECT_EQ(moment.transcriptContext.back().id, "clip-1:w15");
  ASSERT_EQ(moment.anchors.size(), 1u);
  EXPECT_EQ(moment.anchors[0].clipID, "clip-1");
  // The cut begins 10 s into the source of clip-1, so 1 s lands on 11 s. A moment has no length of
  // its own; its anchor covers one frame at 30 frames a second.
  EXPECT_EQ(moment.anchors[0].sourceRange, MediaRange(sec(11), sec(1.0 / 30)));
  EXPECT_EQ(moment.anchors[0].audioTrackIDs, std::vector<int32_t>{7});

  // The stretch runs from 9 to 11 s across the join at 10 s, so it is split into one anchor per
  // clip. Unlike a moment, it takes only the words inside it.
  ReviewComment stretch = note(MediaRange(sec(9), sec(2)), std::nullopt);
  EXPECT_EQ(stretch.number, 2);
  EXPECT_EQ(stretch.anchors.size(), 2u);
  EXPECT_EQ(stretch.anchors[1].sourceRange, MediaRange(sec(40), sec(1)));
  // Word 19 of clip-1 ends at 9.5 s; clip-2 starts with word 40 at 10 s.
  std::vector<std::string> ids;
  // Word 41 would start at 11 s, just where the stretch ends, and is left out: the end is
  // exclusive.
  for (auto& w : stretch.transcriptContext) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"clip-1:w19", "clip-2:w40"}));

  ReviewComment whole = note(std::nullopt, std::nullopt);
  EXPECT_EQ(whole.scope, "cut");
  EXPECT_EQ(whole.transcriptContext.size(), 20u);
  EXPECT_EQ(whole.anchors.size(), 2u);

  // The cursor is the id of the note's own event.
  auto events = store->events(0);
  EXPECT_EQ(events.back().id, whole.cursor);
  EXPECT_EQ(events.back().kind, "feedback.created");
  EXPECT_EQ(events.back().summary, "Feedback from Director");
  EXPECT_EQ(store->notes().comment(whole.id), whole);
}

// The cases share one store, so the count of zero after the loop shows that none of the refusals
// left a row behind.
TEST_F(NotesStoreTest, NotesAreChecked) {
  std::string longest;
  // An e with a combining accent is three bytes and two code points but one character to a reader.
  // 20,000 of them pass and one more letter is refused, so the limit counts whole characters, not
  // bytes.
  for (int i = 0; i < 20000; ++i) longest += "e\xCC\x81";
  struct Case {
    const char* what;
    std::function<void()> write;
    const char* code;
  };
  for (auto& c : std::vector<Case>{
           {"missing revision",
            [&] {
              store->notes().addComment("x", "D", std::nullopt, 9, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt);
            },
            "revision_not_found"},
           {"missing sequence",
            [&] {
              store->notes().addComment("x", "D", std::string("s-9"), 1, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt);
            },
            "sequence_not_found"},
           {"blank", [&] { note(std::nullopt, std::nullopt, std::nullopt, " \t\n\u2028\u3000"); }, "invalid_comment"},
           {"too long", [&] { note(std::nullopt, std::nullopt, std::nullopt, longest + "x"); }, "invalid_comment"},
           {"both", [&] { note(MediaRange(sec(1), sec(1)), sec(1)); }, "invalid_comment"},
           {"range past the end", [&] { note(MediaRange(sec(19), sec(1.5)), std::nullopt); }, "invalid_range"},
           {"empty range", [&] { note(MediaRange(sec(1), sec(0)), std::nullopt); }, "invalid_range"},
           {"moment at the end", [&] { note(std::nullopt, sec(20)); }, "invalid_time"},
           {"region without a moment",
            [&] {
              store->notes().addComment("x", "D", std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt,
                                        FrameRegion{0, 0, 0.5, 0.5});
            },
            "invalid_region"},
           {"region too wide",
            [&] {
              store->notes().addComment("x", "D", std::nullopt, 1, std::nullopt, std::nullopt, sec(1),
                                        FrameRegion{0.5, 0, 0.5001, 0.5});
            },
            "invalid_region"},
           {"cut of another revision",
            [&] {
              // The cut is made on revision 0 while the note names revision 1; a note may name a
              // cut only if both stand on the same revision.
              ReviewCut cut = store->cuts().createCut("Old", std::nullopt, 0);
              store->notes().addComment("x", "D", std::nullopt, 1, cut.id, std::nullopt, std::nullopt, std::nullopt);
            },
            "cut_mismatch"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failure(c.write).code(), c.code);
  }
  EXPECT_EQ(count("comments"), 0);

  // The edges that pass.
  EXPECT_NO_THROW(note(std::nullopt, std::nullopt, std::nullopt, longest));
  // 19 s plus 1 s ends exactly at the cut's 20 s and passes. A moment must lie before that end,
  // which is why 20 s was refused above.
  EXPECT_NO_THROW(note(MediaRange(sec(19), sec(1)), std::nullopt));
  EXPECT_NO_THROW(note(std::nullopt, sec(0)));
  // A region may pass the right edge by a rounding error: 0.5 + 0.50001 = 1.00001 is accepted, 0.5
  // + 0.5001 = 1.0001 is not.
  EXPECT_NO_THROW(store->notes().addComment("x", "D", std::nullopt, 1, std::nullopt, std::nullopt, sec(1),
                                            FrameRegion{0.5, 0, 0.50001, 0.5}));
  NoteFields draft;
  draft.noteState = NoteState::draft;
  // A draft may still be empty; the same blank text is refused for a note that isn't one.
  EXPECT_EQ(note(std::nullopt, std::nullopt, draft, "").noteState, NoteState::draft);
  ReviewCut cut = store->cuts().createCut("Now", std::nullopt, std::nullopt);
  EXPECT_EQ(
      store->notes().addComment("x", "D", std::nullopt, 1, cut.id, std::nullopt, std::nullopt, std::nullopt).cutID,
      cut.id);
}

TEST_F(NotesStoreTest, NumbersAndExtraFields) {
  NoteFields outside;
  outside.authorRole = "outside";
  // Asking for a number makes no difference here: a note with the outside role goes to the inbox
  // without one.
  outside.assignNumber = true;
  ReviewComment o = note(std::nullopt, std::nullopt, outside);
  EXPECT_FALSE(o.number);
  EXPECT_EQ(o.outsideState, "inbox");
  EXPECT_EQ(o.noteState, NoteState::written);

  NoteFields unnumbered;
  unnumbered.kind = NoteKind::pace;
  EXPECT_TRUE(unnumbered.assignNumber);  // numbered unless asked not to be
  unnumbered.assignNumber = false;
  EXPECT_FALSE(note(std::nullopt, std::nullopt, unnumbered).number);
  EXPECT_EQ(note(std::nullopt, std::nullopt).number, 1);
  // After notes numbered 1, 2 and 5 the next is 6; a note that can't be read is skipped.
  store->database().write([](Database& db) {
    // Note 1 serves as the template, so the two copies decode like real notes. They go in past the
    // store and log no event.
    auto payload =
        json::parse(db.fetchValue("SELECT payload FROM comments WHERE json_extract(payload, '$.number') = 1")->bytes());
    for (int n : {2, 5}) {
      payload["id"] = "feedback-" + std::to_string(n);
      payload["number"] = n;
      db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, 0)",
                 {payload["id"].get<std::string>(), Blob{json::dump(payload)}});
    }
    // This row has a number but no other field of a note. If it counted, the next number would be
    // 100.
    db.execute("INSERT INTO comments (id, payload, cursor) VALUES ('broken', '{\"number\":99}', 0)");
  });
  // The highest readable number plus one: the gap at 3 and 4 isn't filled.
  EXPECT_EQ(note(std::nullopt, std::nullopt).number, 6);
}

TEST_F(NotesStoreTest, RepliesMoveTheCursor) {
  ReviewComment n = note(std::nullopt, sec(2));
  // Taken after the note's own event, so reads from here on see the replies alone.
  int64_t before = store->eventCursor();
  store->notes().reply(n.id, "On it", "Editor", std::nullopt, std::nullopt, false);
  store->notes().reply(n.id, "Done", "Editor", 1, std::string("addressed"), false);
  // The last argument says that the director is replying, which "accepted" needs; with false the
  // same status is refused below.
  ReviewComment last = store->notes().reply(n.id, "Yes", "Director", std::nullopt, std::string("accepted"), true);
  EXPECT_EQ(last.replies.size(), 3u);
  EXPECT_EQ(last.replies[1].revision, 1);
  EXPECT_EQ(last.status, "accepted");
  EXPECT_FALSE(last.updatedAt);
  auto page = store->notes().comments(before);
  // Three replies log three events but give one entry, because a note is listed once, at its
  // latest cursor.
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0], last);
  EXPECT_EQ(last.cursor, store->eventCursor());
  for (auto& e : store->events(before)) {
    EXPECT_EQ(e.kind, "feedback.updated");
    EXPECT_EQ(e.summary, "Updated feedback");
    EXPECT_EQ(e.revision, 1);
  }
  // The cursor is exclusive, so a reader who has reached the latest event isn't handed the same
  // note twice.
  EXPECT_TRUE(store->notes().comments(store->eventCursor()).empty());

  struct Case {
    const char* what;
    std::function<void()> write;
    const char* code;
  };
  for (auto& c : std::vector<Case>{
           {"empty text", [&] { store->notes().reply(n.id, "", "E", std::nullopt, std::string("open"), false); },
            "invalid_reply"},
           {"unknown status", [&] { store->notes().reply(n.id, "x", "E", std::nullopt, std::string("closed"), false); },
            "invalid_reply"},
           {"accepted by the editor",
            [&] { store->notes().reply(n.id, "x", "E", std::nullopt, std::string("accepted"), false); },
            "director_action_required"},
           {"missing revision", [&] { store->notes().reply(n.id, "x", "E", 9, std::nullopt, false); },
            "revision_not_found"},
           {"missing note", [&] { store->notes().reply("feedback-x", "x", "E", std::nullopt, std::nullopt, false); },
            "feedback_not_found"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failure(c.write).code(), c.code);
  }
  EXPECT_EQ(store->notes().comment(n.id), last);
  EXPECT_EQ(failure([&] { store->notes().comment("feedback-x"); }).message(), "Feedback not found.");
}

}  // namespace

// The next number is read from the end of the note-number index, whatever
// the film's notes: a plan that scans or sorts the notes costs more with each.
TEST_F(NotesStoreTest, TheNextNumberIsReadThroughTheNoteNumberIndex) {
  for (int i = 0; i < 3; ++i) note(std::nullopt, std::nullopt);
  // SQLite uses an index on an expression only when the query holds the same expression, so both
  // the filter and the sort take it from the macro.
  const std::string plan =
      sqliteShell(store->url().string() + "/project.sqlite",
                  "EXPLAIN QUERY PLAN SELECT payload FROM comments WHERE " KORVESSAN_NOTE_NUMBER_SQL
                  " IS NOT NULL ORDER BY " KORVESSAN_NOTE_NUMBER_SQL " DESC LIMIT 1 OFFSET 0");
  EXPECT_NE(plan.find("USING INDEX comments_by_number"), std::string::npos) << plan;
  // SQLite names a temporary B-tree in the plan when it has to sort rows itself. Without one, the
  // index gives the order and LIMIT 1 can stop early.
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  EXPECT_EQ(note(std::nullopt, std::nullopt).number, 4);
}
