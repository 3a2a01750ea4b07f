/*
 * Runs whole batches against a small film and checks what comes back: mapped changes, note links,
 * scenes and warnings, or an error with its index. Batches are written as JSON text and read into
 * operations, so the wording a caller sends is covered too. EditReducer::run takes the batch, the
 * film and an optional context; with std::nullopt in its place there are no scenes and no note
 * check. Failures are caught with thrown, which hands back the KorvessanError to inspect.
 */
#include "core/edit/EditReducer.hpp"

#include "EditFixtures.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The revision, key and summary are the same for each batch; the 7 and the summary turn up again
// in the expected results. The list may be empty, so that a test can fill operations itself, as
// the size limits do.
EditBatch batchOf(std::vector<std::string> operations) {
  EditBatch b;
  b.baseEditRevision = 7;
  b.idempotencyKey = "key-1";
  b.summary = "Tighten the opening";
  for (const auto& text : operations) b.operations.push_back(EditOperation::read(json::parse(text)));
  return b;
}

// Three takes laid end to end on V1: a 0–10, b 10–20, c 20–30.
Project threeShots() {
  return film({take("a", 20), take("b", 20), take("c", 20)},
              {clip("ca", "a", 0, 0, 10), clip("cb", "b", 10, 0, 10), clip("cc", "c", 20, 0, 10)});
}

// noteNumbers are the notes the sender can see. Leaving the latitude out differs from giving one:
// without it, a change that answers no note passes unmarked.
EditContext contextWith(std::set<int64_t> visible, std::optional<Latitude> latitude = std::nullopt) {
  EditContext c;
  c.noteNumbers = std::move(visible);
  c.turnoverLatitude = latitude;
  return c;
}

}  // namespace

TEST(EditReducer, RefusesEmptyOrOversizedBatchesAndMissingSequencesWithoutIndex) {
  Project p = threeShots();
  EditBatch none = batchOf({});
  EditBatch tooMany = batchOf({});
  tooMany.operations.assign(1001, EditOperation("rename"));
  // Zero and 1,001 operations get the same refusal. It concerns the batch as a whole, so no index
  // is set.
  for (const EditBatch* b : {&none, &tooMany}) {
    KorvessanError e = thrown([&] { EditReducer::run(*b, p, std::nullopt); });
    EXPECT_EQ(e.code(), "bad_argument");
    EXPECT_EQ(e.message(), "Send between 1 and 1,000 operations.");
    EXPECT_FALSE(e.index);
  }
  EditBatch full = batchOf({});
  // The upper limit is inclusive: 1,000 operations still go through.
  full.operations.assign(1000, EditOperation("rename"));
  EXPECT_EQ(EditReducer::run(full, p, std::nullopt).result.operations.size(), 1000u);

  // No single operation is at fault when the sequence is missing, so this error has no index
  // either. The message is the same whether the film has no sequences or the batch names an
  // unknown one.
  Project empty = p;
  empty.sequences.clear();
  KorvessanError noSequence = thrown([&] { EditReducer::run(batchOf({R"({"op": "rename"})"}), empty, std::nullopt); });
  EXPECT_EQ(noSequence.message(), "Sequence not found.");
  EXPECT_FALSE(noSequence.index);
  EditBatch elsewhere = batchOf({R"({"op": "rename"})"});
  elsewhere.sequenceID = "sequence-9";
  EXPECT_EQ(thrown([&] { EditReducer::run(elsewhere, p, std::nullopt); }).message(), "Sequence not found.");
}

TEST(EditReducer, MapsChangesToTheCutBeforeAndAfterTheBatch) {
  // Operation 0 takes 10–12 out and closes up; operation 1 then takes 20–21 of
  // the shorter cut, which was 22–23 before the batch.
  EditRun run = EditReducer::run(batchOf({R"({"op": "removeRange", "range": {"start": 10, "end": 12}})",
                                          R"({"op": "removeRange", "range": {"start": 20, "end": 21}})"}),
                                 threeShots(), std::nullopt);
  const auto& ops = run.result.operations;
  ASSERT_EQ(ops.size(), 2u);
  // old is measured in the cut before the batch, newRange in the cut after it. Operation 1 works
  // on 20–21 when 2 s are already gone at 10, so its old stretch is 22–23, and the second it
  // removes leaves the empty range 20–20.
  EXPECT_EQ(ops[0].changes[0].old, SecondsRange(10, 12));
  EXPECT_EQ(ops[0].changes[0].newRange, SecondsRange(10, 10));
  EXPECT_EQ(ops[1].changes[0].old, SecondsRange(22, 23));
  EXPECT_EQ(ops[1].changes[0].newRange, SecondsRange(20, 20));
  // The takes' own sound counts as touched on A1, though the film is built from picture clips
  // alone.
  EXPECT_EQ(ops[0].changes[0].tracks, (std::vector<std::string>{"A1", "V1"}));
  EXPECT_TRUE(ops[0].changes[0].scenes.empty());
  // An operation reports its own change in length and the batch the sum: −2 and −1 bring 30 s down
  // to 27 s.
  EXPECT_EQ(ops[0].delta, -2);
  EXPECT_EQ(ops[0].deltaText, "\u22122.0 s");
  EXPECT_EQ(run.result.oldLength, 30);
  EXPECT_EQ(run.result.newLength, 27);
  EXPECT_EQ(run.result.delta, -3);
  EXPECT_EQ(run.result.sequenceID, "sequence-1");
  EXPECT_EQ(run.result.summary, "Tighten the opening");
  EXPECT_FALSE(run.result.committed);
  // This run commits nothing, so editRevision stays at the base revision and createdAt is unset.
  EXPECT_EQ(run.result.editRevision, 7);
  EXPECT_EQ(run.result.baseEditRevision, 7);
  EXPECT_FALSE(run.result.createdAt);

  // An insert later in the batch moves an earlier change's new stretch along.
  EditRun grown = EditReducer::run(batchOf({R"({"op": "split", "clipID": "cc", "at": 25})",
                                            R"({"op": "insert", "assetID": "a", "at": 5,
                                                "sourceRange": {"start": 0, "end": 2}})"}),
                                   threeShots(), std::nullopt);
  // The split leaves an empty change at 25. The insert at 5 then adds 2 s ahead of it, so it ends
  // up at 25 + 2 = 27.
  EXPECT_EQ(grown.result.operations[0].changes[0].newRange, SecondsRange(27, 27));
  EXPECT_EQ(grown.result.operations[1].changes[0].old, SecondsRange(5, 5));
  EXPECT_EQ(grown.result.operations[1].changes[0].newRange, SecondsRange(5, 7));
  EXPECT_EQ(grown.result.operations[1].deltaText, "+2.0 s");
  ASSERT_TRUE(grown.result.operations[1].clipIDs);
  EXPECT_EQ(grown.result.operations[1].clipIDs->size(), 1u);
  EXPECT_FALSE(grown.result.operations[0].warnings);
}

TEST(EditReducer, FailureCarriesTheIndexAndThePublicCodeAndLeavesTheFilmAlone) {
  Project p = threeShots();
  const std::string before = encodeText(p);
  // third goes last in a batch whose first two operations succeed. The expected index is therefore
  // 2, and the comparison at the end shows that the work of those two doesn't stay in the film
  // either.
  struct Case {
    const char* third;
    const char* code;
    std::string message;
  } cases[] = {
      // A legacy insert lays the clip over what is there; the validation finds it.
      {R"({"type": "insert", "assetID": "a", "at": 1, "sourceRange": {"start": 0, "end": 2}})", "overlap",
       "ca and a would overlap on V1. Put one on another track."},
      {R"({"op": "title", "text": "Hi", "layer": 1001})", "bad_argument", "Invalid clip range, speed, or layer."},
      {R"({"op": "insert", "assetID": "zz"})", "missing_media", "There's no footage or made clip zz in this film."},
      {R"({"op": "Insert"})", "unknown_op", "There's no operation Insert. korvessan_edit_catalog lists them."},
      {R"({"op": "applyLook"})", "look_is_yours",
       "The look is the director's. Propose looks with korvessan_make_look, as options or in a question."},
      {R"({"op": "parts"})", "bad_argument", "clipID is required."},
      {R"({"op": "insert", "assetID": "a", "at": {"bar": 3}})", "bad_argument",
       "A time in bars is worked out by korvessan_edit from the music in the cut; send the batch there."},
  };
  // The errors arise at different stages: an unknown name, a missing field, or a film that no
  // longer validates after the work, as with layer 1001. Whatever the stage, the index of the
  // operation comes along.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.third);
    EditBatch b =
        batchOf({R"({"op": "rename", "text": "New"})", R"({"op": "split", "clipID": "cb", "at": 15})", c.third});
    KorvessanError e = thrown([&] { EditReducer::run(b, p, std::nullopt); });
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.index, 2);
  }
  EXPECT_EQ(encodeText(p), before);
}

TEST(EditReducer, PublicCodes) {
  // Inner codes are narrowed to a public set: a few are renamed, public ones map to themselves and
  // the others become bad_argument. That's why layer 1001, which validation raises as
  // invalid_clip, shows up as bad_argument in the test above.
  struct Case {
    const char* raised;
    const char* reported;
  } cases[] = {{"overlapping_clips", "overlap"},
               {"asset_not_found", "missing_media"},
               {"missing_asset", "missing_media"},
               {"unknown_operation", "unknown_op"},
               {"overlap", "overlap"},
               {"missing_media", "missing_media"},
               {"unknown_op", "unknown_op"},
               {"scene_locked", "scene_locked"},
               {"picture_locked", "picture_locked"},
               {"not_in_sync", "not_in_sync"},
               {"layout_is_yours", "layout_is_yours"},
               {"stale_revision", "stale_revision"},
               {"invalid_clip", "bad_argument"},
               {"source_out_of_bounds", "bad_argument"},
               {"stale_transcript", "bad_argument"},
               {"not_available", "bad_argument"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raised);
    EXPECT_EQ(EditReducer::code(c.raised), c.reported);
  }
}

TEST(EditReducer, NoteCheckFollowsVisibleNotesAndLatitude) {
  Project p = threeShots();
  const char* rename = R"({"op": "rename", "text": "x"})";
  KorvessanError hidden = thrown([&] {
    // Note 7 isn't among the visible 3 and 5. The rename before it names no note but passes, since
    // no latitude is given, so the error points at index 1.
    EditReducer::run(batchOf({rename, R"({"op": "rename", "note": 7})"}), p, contextWith({3, 5}));
  });
  EXPECT_EQ(hidden.code(), "bad_argument");
  EXPECT_EQ(hidden.message(), "There's no note 7 you can see.");
  EXPECT_EQ(hidden.index, 1);

  EditBatch answering = batchOf({rename, R"({"op": "rename", "note": 3})"});
  // The batch's notes stand in for operations without one of their own: the first gets 5, the
  // second keeps its 3. The result's list then holds both, in rising order.
  answering.notes = std::vector<int64_t>{5};
  EditRun run = EditReducer::run(answering, p, contextWith({3, 5}));
  EXPECT_EQ(run.result.operations[0].notes, std::vector<int64_t>{5});
  EXPECT_EQ(run.result.operations[1].notes, std::vector<int64_t>{3});
  EXPECT_EQ(run.result.notes, (std::vector<int64_t>{3, 5}));

  EditBatch unasked = batchOf({rename});
  // The latitude decides about a change with no note: with none given it passes unmarked, free
  // marks it as unasked, and exact and faithful refuse it.
  EXPECT_FALSE(EditReducer::run(unasked, p, contextWith({})).result.operations[0].unasked);
  EXPECT_TRUE(EditReducer::run(unasked, p, contextWith({}, Latitude::free)).result.operations[0].unasked);
  for (Latitude strict : {Latitude::exact, Latitude::faithful}) {
    KorvessanError e = thrown([&] { EditReducer::run(unasked, p, contextWith({}, strict)); });
    EXPECT_EQ(e.message(),
              "Say which note this answers with notes or note. A change no note asked for needs latitude \u201cTake "
              "a pass\u201d.");
    EXPECT_EQ(e.index, 0);
  }
  EditBatch byDirector = batchOf({R"({"op": "rename", "note": 99})"});
  // The director's batch gets past both checks at once: note 99 isn't visible, and the latitude is
  // exact.
  byDirector.byDirector = true;
  EditRun director = EditReducer::run(byDirector, p, contextWith({}, Latitude::exact));
  EXPECT_EQ(director.result.byDirector, true);
  // A false flag comes back unset, not as false. Note 99 passes here because there's no context to
  // check it against.
  byDirector.byDirector = false;
  EXPECT_FALSE(EditReducer::run(byDirector, p, std::nullopt).result.byDirector);
}

TEST(EditReducer, ScenesComeFromTheDailiesOnlyWithAContext) {
  EditContext c = contextWith({});
  c.dailies.scenes = {DailiesScene{"scene-a", 4}, DailiesScene{"scene-b", 9}};
  c.dailies.takes["a"].sceneID = "scene-a";
  c.dailies.takes["c"].sceneID = "scene-b";
  // 9–21 touches all three clips. Take a leads to scene 4 and take c to scene 9, while b has no
  // scene and adds nothing.
  EditBatch cut = batchOf({R"({"op": "removeRange", "range": {"start": 9, "end": 21}})"});
  EXPECT_EQ(EditReducer::run(cut, threeShots(), c).result.operations[0].changes[0].scenes,
            (std::vector<int64_t>{4, 9}));
  EXPECT_TRUE(EditReducer::run(cut, threeShots(), std::nullopt).result.operations[0].changes[0].scenes.empty());
}

TEST(EditReducer, PictureLockLetsOnlyFinishingWorkThrough) {
  EditContext c = contextWith({});
  c.state.pictureLocked = true;
  EditBatch title = batchOf({R"({"op": "title", "text": "End", "at": 2})"});
  EXPECT_NO_THROW(EditReducer::run(title, threeShots(), c));
  // The permitted title comes first, so the refusal has to name the cut at index 1.
  EditBatch cut =
      batchOf({R"({"op": "title", "text": "End"})", R"({"op": "removeRange", "range": {"start": 1, "end": 2}})"});
  KorvessanError e = thrown([&] { EditReducer::run(cut, threeShots(), c); });
  EXPECT_EQ(e.code(), "picture_locked");
  EXPECT_EQ(e.index, 1);
}

TEST(EditReducer, OperationWarningsComeFirstThenMeasuredOnesAndEmptyListsAreLeftOut) {
  EditOperation remove = EditOperation::read(json::parse(R"({"op": "remove", "clipID": "v2", "ripple": true})"));
  // Warnings worked out beforehand travel in resolved; those the operation finds itself must come
  // ahead of them.
  remove.resolved = ResolvedValues{};
  remove.resolved->warnings = std::vector<std::string>{"Measured twice."};
  Project p = threeShots();
  // Layer 1 is V2. Removing this clip with ripple moves nothing on V1, which is what the first
  // warning says.
  p.sequences[0].clips.push_back(clip("v2", "a", 2, 0, 1, 1));
  EditBatch b = batchOf({R"({"op": "rename"})"});
  b.operations.push_back(remove);
  EditRun run = EditReducer::run(b, p, std::nullopt);
  // Without warnings the list is unset, not empty, and so the key is missing from the JSON below.
  EXPECT_FALSE(run.result.operations[0].warnings);
  EXPECT_EQ(run.result.operations[1].warnings,
            (std::vector<std::string>{"Only V2 closed up; other tracks didn't move.", "Measured twice."}));
  EXPECT_EQ(run.result.warnings, *run.result.operations[1].warnings);
  JSONValue j = encode(run.result);
  EXPECT_FALSE(j["operations"][0].contains("warnings"));
  EXPECT_FALSE(j["operations"][0].contains("clipIDs"));
}
