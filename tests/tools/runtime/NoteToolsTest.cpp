/*
 * Drives the note tools by name through a ToolRuntime and checks the JSON they answer, then tests
 * the excerpt and visibility helpers of the editor's form directly. Ids, revisions and cursors
 * from one answer feed the next call, so the order of calls inside a test matters. Changes made
 * straight to the store show up in the next tool answer, which is how the context test moves a
 * note's material about.
 */
#include "FilmFixture.hpp"

#include "media/render/RenderWorker.hpp"
#include "tools/notes/EditorNoteForm.hpp"

namespace korvessan::testing::notetoolstest {
namespace {

using NoteToolsTest = FilmFixture;

// Keeps only the JSON of the answer. Left-out arguments are sent as an empty object, not null, and
// a refusal passes straight through, so tests of refusals wrap this in failureOf.
JSONValue call(ToolRuntime& runtime, const std::string& tool, JSONValue arguments = JSONValue::object()) {
  return runtime.invoke(tool, arguments).value;
}

// Follows two notes on one cut, one without a time and one at 2 s. A note without a time is about
// the whole cut, so it comes back without anchors.
TEST_F(NoteToolsTest, WriteReadAndReplyInTheEditorsForm) {
  addTake("A");
  EXPECT_EQ(call(*runtime, "korvessan_feedback"),
            JSONValue({{"comments", JSONValue::array()}, {"nextCursor", 0}, {"hasMore", false}}));
  JSONValue whole = call(*runtime, "korvessan_add_comment", JSONValue{{"text", "Tighter overall."}});
  EXPECT_EQ(whole["author"], "Director");
  EXPECT_EQ(whole["anchored"], "the whole cut");
  EXPECT_FALSE(whole.contains("anchors"));
  EXPECT_EQ(whole["transcriptContext"], JSONValue({{"excerpt", ""}, {"wordCount", 0}}));
  JSONValue moment = call(*runtime, "korvessan_add_comment", JSONValue{{"text", "Hold here."}, {"time", 2}});
  EXPECT_TRUE(moment.contains("anchors"));

  JSONValue page = call(*runtime, "korvessan_feedback");
  ASSERT_EQ(page["comments"].size(), 2u);
  EXPECT_EQ(page["hasMore"], false);
  // Has to be read before the reply below. Passed back as since, it leaves out both notes until
  // one of them changes.
  int64_t cursor = page["nextCursor"].get<int64_t>();
  EXPECT_EQ(call(*runtime, "korvessan_feedback", JSONValue{{"since", cursor}})["comments"], JSONValue::array());

  JSONValue replied = call(*runtime, "korvessan_feedback_reply",
                           JSONValue{{"commentID", whole["id"]}, {"text", "Done."}, {"status", "addressed"}});
  EXPECT_EQ(replied["status"], "addressed");
  EXPECT_EQ(replied["replies"][0]["author"], "Agent");
  // The reply moves the note after the cursor.
  EXPECT_EQ(call(*runtime, "korvessan_feedback", JSONValue{{"since", cursor}})["comments"].size(), 1u);

  // The whole-cut context needs no anchoring; without media it answers.
  JSONValue context =
      call(*runtime, "korvessan_feedback_context", JSONValue{{"commentID", whole["id"]}, {"includeMedia", false}});
  EXPECT_EQ(context["frames"], JSONValue::array());
  EXPECT_EQ(context["previewTool"]["end"], 3);
  // With media, the cut is drawn; a take whose file is gone fails the call
  // with the renderer's own error.
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  // includeMedia is left out of this call, and media is on by default, so the renderer goes
  // looking for A.mov. failureOf returns the error code and fills message.
  std::string message;
  EXPECT_EQ(failureOf(
                [&] {
                  call(*runtime, "korvessan_feedback_context", JSONValue{{"commentID", whole["id"]}});
                },
                &message),
            "file_error");
  EXPECT_EQ(message, "Couldn't read " + (folder / "A.mov").string() + ": No such file or directory.");
}

// Where a note's material plays now: found again after the clip moved, and
// nowhere once its sequence is gone.
TEST_F(NoteToolsTest, ContextProjectsAnchorsOntoTheCurrentCut) {
  addTake("A");
  JSONValue moment = call(*runtime, "korvessan_add_comment", JSONValue{{"text", "Hold here."}, {"time", 2}});
  JSONValue whole = call(*runtime, "korvessan_add_comment", JSONValue{{"text", "Tighter."}});
  // The clip slides 5 seconds later in the cut.
  store->update(store->revision(), "slide", "slide", "Slid A",
                [](Project& project) { project.sequences.front().clips.front().start = MediaTime::fromSeconds(5); });
  JSONValue context = call(*runtime, "korvessan_feedback_context",
                           JSONValue{{"commentID", moment["id"]}, {"includeMedia", false}, {"includeAudio", true}});
  ASSERT_EQ(context["anchors"].size(), 1u);
  JSONValue projection = context["anchors"][0]["currentProjection"];
  EXPECT_EQ(projection["status"], "exact");
  EXPECT_EQ(projection["clipIDs"], JSONValue::array({"clip-A"}));
  // The clip moved from 0 to 5 and the note sits 2 s into it, so its material now plays at 5 + 2 =
  // 7.
  EXPECT_EQ(decode<MediaRange>(projection["ranges"][0]).start.seconds(), 7);
  EXPECT_EQ(context["anchors"][0]["source"]["clipID"], "clip-A");
  EXPECT_EQ(context["sourceAssets"].size(), 1u);
  EXPECT_EQ(context["currentEditRevision"], store->revision());
  EXPECT_EQ(context["originalSequence"]["clips"][0]["start"], encode(MediaTime::fromSeconds(0)));
  // includeAudio was asked for, but includeMedia false wins.
  EXPECT_FALSE(context.contains("audioSample"));
  // The preview names the note's own revision, so its range starts at the old 2. The projected 7
  // belongs to the current revision and would point elsewhere in the old one.
  EXPECT_EQ(context["previewTool"], JSONValue({{"name", "korvessan_preview"},
                                               {"revision", moment["editRevision"]},
                                               {"sequenceID", moment["sequenceID"]},
                                               {"start", 2},
                                               {"end", 5}}));
  // A whole-cut note shows no anchors to the editor, but its context lists them all.
  EXPECT_FALSE(whole.contains("anchors"));
  EXPECT_EQ(
      call(*runtime, "korvessan_feedback_context",
           JSONValue{{"commentID", whole["id"]}, {"includeMedia", false}})["anchors"][0]["currentProjection"]["status"],
      "exact");

  // The sequence goes; the note's material is nowhere now.
  store->update(store->revision(), "gone", "gone", "New cut", [](Project& project) {
    // Copied before the list is replaced, as front() belongs to that list. The new id and the
    // empty clips leave the anchor nothing to match.
    Sequence fresh = project.sequences.front();
    fresh.id = "sequence-new";
    fresh.clips.clear();
    project.sequences = {fresh};
  });
  context =
      call(*runtime, "korvessan_feedback_context", JSONValue{{"commentID", moment["id"]}, {"includeMedia", false}});
  // The anchor is still listed and only its projection turns null. Lost material isn't an error,
  // while an unknown note id is.
  EXPECT_TRUE(context["anchors"][0]["currentProjection"].is_null());
  EXPECT_EQ(failureOf([&] {
              call(*runtime, "korvessan_feedback_context", JSONValue{{"commentID", "note-x"}});
            }),
            "feedback_not_found");
}

// Tells wrong combinations of fields from wrong values. A start without an end, or a time mixed
// with a range, is invalid_arguments; a range from 2 to 1 is well formed but runs backwards, so it
// is invalid_range. The region case gives a box but no time. The empty list at the end shows that
// none of these calls stored a note.
TEST_F(NoteToolsTest, PlacementRefusalsWriteNothing) {
  addTake("A");
  struct Case {
    JSONValue arguments;
    std::string code;
  };
  const Case cases[] = {
      {{{"text", "x"}, {"start", 1}}, "invalid_arguments"},
      {{{"text", "x"}, {"time", 1}, {"start", 1}, {"end", 2}}, "invalid_arguments"},
      {{{"text", "x"}, {"time", 1}, {"end", 2}}, "invalid_arguments"},
      {{{"text", "x"}, {"start", 2}, {"end", 1}}, "invalid_range"},
      {{{"text", "x"}, {"time", -1}}, "invalid_time"},
      {{{"text", "x"}, {"region", {{"x", 0.1}, {"y", 0.1}, {"width", 0.2}, {"height", 0.2}}}}, "invalid_region"},
      {{{"text", ""}}, "invalid_arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    EXPECT_EQ(failureOf([&] { call(*runtime, "korvessan_add_comment", c.arguments); }), c.code);
  }
  EXPECT_EQ(call(*runtime, "korvessan_feedback")["comments"], JSONValue::array());
}

// Word n has the text n and covers second n−1 to n. Twenty words either side of the 90th would run
// past the end, so the window of 40 slides back to 61–100 instead of shrinking, with an ellipsis
// only in front. At time 0 it is held at the start and gives 1–40.
TEST(EditorNoteFormTest, ExcerptWindowAndVisibility) {
  ReviewComment note;
  for (int i = 0; i < 100; ++i)
    note.transcriptContext.push_back(
        TimelineWord{"w" + std::to_string(i), "s", "c", "a", std::to_string(i + 1), MediaRange::fromSeconds(i, i + 1)});
  note.time = MediaTime::fromSeconds(89.5);  // in the 90th word
  std::string excerpt = EditorNoteForm::transcriptExcerpt(note, 40);
  EXPECT_TRUE(excerpt.starts_with("…61 62")) << excerpt;
  EXPECT_TRUE(excerpt.ends_with("99 100")) << excerpt;
  note.time = MediaTime::fromSeconds(0);
  excerpt = EditorNoteForm::transcriptExcerpt(note, 40);
  EXPECT_TRUE(excerpt.starts_with("1 2 ")) << excerpt;
  EXPECT_TRUE(excerpt.ends_with("40…")) << excerpt;

  // An outside note stays hidden until it is accepted, and a draft stays hidden even then. A
  // comment with default fields is visible.
  ReviewComment outside;
  outside.authorRole = "outside";
  EXPECT_FALSE(EditorNoteForm::visibleToEditor(outside));
  outside.outsideState = "accepted";
  EXPECT_TRUE(EditorNoteForm::visibleToEditor(outside));
  outside.noteState = NoteState::draft;
  EXPECT_FALSE(EditorNoteForm::visibleToEditor(outside));
  EXPECT_TRUE(EditorNoteForm::visibleToEditor(ReviewComment()));
}

}  // namespace
}  // namespace korvessan::testing::notetoolstest
