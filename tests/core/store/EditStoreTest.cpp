/*
 * Runs edit batches, director edits and undos against a store on disk, then checks the results
 * through the store's own readers and through the sqlite3 shell. A commit moves the film on by one
 * revision and writes the state, revision, change and event rows together; a refusal must leave
 * them all as they were. Keys make a repeated request return its first result, while the base
 * revision, the kept cut and the locks decide whether a new one may go ahead. Most tests take the
 * current revision as their base and count on from it.
 */
#include "core/directing/Turnover.hpp"
#include "core/edit/EditBatch.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/EditStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include "StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class EditStoreTest : public FilmFixture {
protected:
  // Gives the fixture's film one take and three clips by writing the rows directly, so no edit
  // record or idempotency key exists when a test starts.
  void SetUp() override {
    FilmFixture::SetUp();
    Project film = store->database().read([](Database& db) {
      return store::decodePayload<Project>(db.fetchValue("SELECT payload FROM state WHERE id = 1")->bytes());
    });
    MediaAsset take;
    take.id = "take-1";
    take.name = "Take 1";
    take.duration = MediaTime::fromSeconds(60);
    film.assets.push_back(take);
    Sequence& s = film.sequences[0];
    // Clips are placed at 0, 4 and 8 seconds. For i = 1, clip-1 is placed at 4 and its range is
    // built from 10 and 14, well inside the 60-second take.
    for (int i = 0; i < 3; ++i)
      s.clips.push_back(Clip("clip-" + std::to_string(i), "take-1", "Take 1", ClipKind::video, 0,
                             MediaTime::fromSeconds(4.0 * i), MediaRange::fromSeconds(10.0 * i, 10.0 * i + 4), 1.0));
    store->database().write([&](Database& db) {
      // The state row and the revisions row get the same film under its unchanged revision number.
      // Writing just one would leave the current film and its history telling different stories.
      db.execute("UPDATE state SET payload = ? WHERE id = 1", {store::payload(film)});
      db.execute("INSERT OR REPLACE INTO revisions (revision, payload, summary, created_at) VALUES (?, ?, 'Set up', 0)",
                 {film.editRevision, store::payload(film)});
    });
  }

  // Builds a batch that removes one clip. It commits if the base is the film's current revision
  // and the clip is still there, so a second batch in the same test usually names another clip.
  EditBatch batch(const std::string& key, int64_t base, const std::string& clipID = "clip-1") {
    EditBatch b;
    b.baseEditRevision = base;
    b.idempotencyKey = key;
    b.summary = "Took out the middle shot";
    EditOperation op;
    op.type = "remove";
    op.clipID = clipID;
    b.operations.push_back(op);
    return b;
  }

  // The film's first sequence kept as the latest cut at `revision`.
  void keepCut(int64_t revision) {
    Project film = store->database().read([](Database& db) {
      return store::decodePayload<Project>(db.fetchValue("SELECT payload FROM state WHERE id = 1")->bytes());
    });
    // The cut remembers the revision it was kept at. Director edits are judged against that
    // number, so it has to be the film's current one for the cut to count as up to date.
    ReviewCut cut("cut-1", "First cut", revision, film.sequences[0].id, 100);
    store->database().write([&](Database& db) {
      db.execute("INSERT INTO cuts (id, payload) VALUES (?, ?)", {cut.id, store::payload(cut)});
    });
  }

  // Results come back as text with a newline after each row, which is why expected values end in
  // "\n".
  std::string sql(const std::string& query) { return sqliteShell(databasePath(), query); }
};

}  // namespace

TEST_F(EditStoreTest, CommitWritesOneRevisionEverywhere) {
  int64_t base = store->revision();
  EditResult result = store->edits().edit(batch("key-1", base), false);
  const int64_t n = base + 1;
  EXPECT_TRUE(result.committed);
  EXPECT_EQ(result.editRevision, n);
  ASSERT_TRUE(result.createdAt);
  // The real sqlite3 shell sees the same revision in every table.
  std::string rev = std::to_string(n) + "\n";
  EXPECT_EQ(sql("SELECT revision FROM state"), rev);
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.editRevision') FROM state"), rev);
  EXPECT_EQ(sql("SELECT max(revision) FROM revisions"), rev);
  EXPECT_EQ(sql("SELECT revision FROM idempotency WHERE key = 'key-1'"), rev);
  EXPECT_EQ(sql("SELECT revision FROM edit_changes"), rev);
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.editRevision') FROM edit_changes"), rev);
  EXPECT_EQ(sql("SELECT revision || '|' || kind || '|' || summary FROM events ORDER BY id DESC LIMIT 1"),
            std::to_string(n) + "|edit.committed|Took out the middle shot\n");
  EXPECT_EQ(sql("SELECT summary FROM revisions WHERE revision = " + std::to_string(n)), "Took out the middle shot\n");
  // The state and its revision row must hold the same document, so reading the film now and
  // reading revision n later give the same thing.
  EXPECT_EQ(sql("SELECT payload FROM state"),
            sql("SELECT payload FROM revisions WHERE revision = " + std::to_string(n)));
  EXPECT_EQ(store->edits().editRecord(n), result);
  // The revision written by SetUp has no edit record, so the list holds this one result.
  EXPECT_EQ(store->edits().editRecords(0, n), std::vector<EditResult>{result});
}

TEST_F(EditStoreTest, ReplaysConflictsAndStaleBases) {
  int64_t base = store->revision();
  EditBatch first = batch("key-1", base);
  int64_t revisions = count("revisions");
  EditResult committed = store->edits().edit(first, false);
  int64_t events = count("events");

  // Same request again, measured differently: the recorded result, nothing written.
  EditBatch again = first;
  // Resolved values are measured from the media and may differ between two sendings of one
  // request. They don't take part in the comparison with the recorded request; if they did, this
  // retry would be a conflict.
  again.operations[0].resolved = ResolvedValues();
  again.operations[0].resolved->assetID = "measured";
  EditResult replay = store->edits().edit(again, false, first);
  EXPECT_EQ(replay, committed);
  // The time is that of the first commit, not of the retry.
  EXPECT_EQ(replay.createdAt, committed.createdAt);
  EXPECT_EQ(store->edits().recordedEdit(again), committed);
  EXPECT_EQ(count("events"), events);
  EXPECT_EQ(count("revisions"), revisions + 1);

  // Later commits do not change the replay.
  store->edits().edit(batch("key-2", base + 1, "clip-2"), false);
  // The base of this batch is now two revisions behind. It still replays, because the key is
  // looked up before the base is checked; the other order would turn a late retry into a
  // stale_revision error.
  EXPECT_EQ(store->edits().edit(first, false), committed);

  const std::string conflict = "This idempotency key was used with a different request.";
  EditBatch other = first;
  // A changed summary alone makes it a different request under a used key, for edit and
  // recordedEdit alike. A key that was never used is no error and gives nothing.
  other.summary = "Something else";
  auto e = failure([&] { store->edits().edit(other, false); });
  EXPECT_EQ(e.code(), "idempotency_conflict");
  EXPECT_EQ(e.message(), conflict);
  EXPECT_EQ(failure([&] { store->edits().recordedEdit(other); }).message(), conflict);
  EXPECT_EQ(store->edits().recordedEdit(batch("never-used", 0)), std::nullopt);

  // A fresh key can't replay, so the base check decides. Two commits have landed: with a base of 0
  // the message would name revisions 0 and 2.
  EditBatch stale = batch("key-3", base);
  e = failure([&] { store->edits().edit(stale, false); });
  EXPECT_EQ(e.code(), "stale_revision");
  EXPECT_EQ(e.message(), "This batch is based on revision " + std::to_string(base) + "; the cut is now at " +
                             std::to_string(base + 2) + ". Read korvessan_timeline again and replan.");
  // validateOnly never replays: the committed key's batch is stale now.
  EXPECT_EQ(failure([&] { store->edits().edit(first, true); }).code(), "stale_revision");
  // The two commits are the only new revisions; the replays, conflicts and stale batches added
  // none.
  EXPECT_EQ(count("revisions"), revisions + 2);
}

TEST_F(EditStoreTest, KeysAreBoundedInCharactersAndBytes) {
  const std::string message = "Provide an idempotency key of 1\u2013256 characters.";
  int64_t base = store->revision();
  int64_t revisions = count("revisions");
  std::string wide;
  for (int i = 0; i < 256; ++i) wide += "\u00e9";  // two bytes each: 512 bytes, 256 characters
  // At 512 bytes this key would fail a limit of 256 counted in bytes, so its acceptance shows that
  // the count is in characters.
  EditResult dry = store->edits().edit(batch(wide, base), true);
  EXPECT_FALSE(dry.committed);
  EXPECT_EQ(count("revisions"), revisions);
  // A dry run touches nothing, not even the change table.
  EXPECT_EQ(sql("SELECT count(*) FROM sqlite_master WHERE name = 'edit_changes'"), "0\n");
  // 256 grapheme clusters built of many code points each: within the count, far past 4 KiB.
  std::string combining;
  // Each cluster is one byte for the letter and eight accents of two bytes, 17 in all; 256 of them
  // make 4352 bytes, past 4096.
  for (int i = 0; i < 256; ++i) combining += "e\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301";
  ASSERT_EQ(text::graphemeCount(combining), 256u);
  ASSERT_GT(combining.size(), 4096u);
  // The keys are empty, one character too long, and within the count but too large in bytes. All
  // get the same error, in a dry run as in a real edit.
  for (const std::string& key : {std::string(), std::string(257, 'k'), combining}) {
    SCOPED_TRACE(key.size());
    for (bool validateOnly : {true, false}) {
      auto e = failure([&] { store->edits().edit(batch(key, base), validateOnly); });
      EXPECT_EQ(e.code(), "bad_argument");
      EXPECT_EQ(e.message(), message);
    }
  }
  // A failed first edit leaves no change table behind.
  EXPECT_EQ(failure([&] { store->edits().edit(batch("key", base, "no-such-clip"), false); }).index.value_or(-1), 0);
  EXPECT_EQ(sql("SELECT count(*) FROM sqlite_master WHERE name = 'edit_changes'"), "0\n");
  // Reading records before the change table exists gives an empty list and doesn't throw.
  EXPECT_EQ(store->edits().editRecords(0, 100), std::vector<EditResult>{});
}

TEST_F(EditStoreTest, DirectorEditsAndUndo) {
  int64_t base = store->revision();
  EditOperation remove;
  remove.type = "remove";
  remove.clipID = "clip-1";
  // Without a kept cut the director has nothing to edit, even when the base is current.
  EXPECT_EQ(failure([&] { store->edits().directorEdit({remove}, "Made the film tall", base); }).code(), "no_cut");
  keepCut(base);
  // The base is one behind the film, as when a commit lands while the director's change is being
  // measured.
  auto e = failure([&] { store->edits().directorEdit({remove}, "Made the film tall", base - 1); });
  EXPECT_EQ(e.code(), "stale_revision");
  EXPECT_EQ(e.message(), "The cut changed while that was measured. Try again.");

  EditResult made = store->edits().directorEdit({remove}, "Made the film tall", base);
  EXPECT_EQ(made.byDirector, true);
  EXPECT_EQ(made.editRevision, base + 1);
  // A director edit has no key from its caller, so no idempotency row is written for its revision.
  EXPECT_EQ(sql("SELECT count(*) FROM idempotency WHERE revision = " + std::to_string(base + 1)), "0\n");
  // The kept cut moves along with the director's edit. If it stayed at the old revision, the cut
  // would no longer match the film it belongs to.
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.editRevision') FROM cuts"), std::to_string(base + 1) + "\n");

  const std::string movedOn = "The cut has changed since, so that can\u2019t be undone by itself.";
  // Only the newest edit can be undone: the film is at base + 1, so asking for base is refused.
  EXPECT_EQ(failure([&] { store->edits().undoDirectorEdit(base); }).message(), movedOn);
  // An undo is a new revision, base + 2, that puts the recorded sequence back. History is added to
  // and not cut short.
  store->edits().undoDirectorEdit(base + 1);
  auto undo = store->edits().editRecord(base + 2);
  ASSERT_TRUE(undo);
  // The summary is the undone edit's own, with its first letter lowered, after "Undid".
  EXPECT_EQ(undo->summary, "Undid made the film tall");
  // The undo's record mirrors the edit: old and new length change places and the delta changes
  // sign. It lists no operations, since the sequence is restored whole.
  EXPECT_EQ(undo->oldLength, made.newLength);
  EXPECT_EQ(undo->newLength, made.oldLength);
  EXPECT_EQ(undo->delta, -made.delta);
  EXPECT_TRUE(undo->operations.empty());
  EXPECT_EQ(undo->byDirector, true);
  EXPECT_EQ(sql("SELECT json_array_length(payload, '$.sequences[0].clips') FROM state"), "3\n");
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.editRevision') FROM cuts"), std::to_string(base + 2) + "\n");

  // An editor's revision after the kept cut blocks the director; it can't be undone either.
  store->edits().edit(batch("editor", base + 2), false);
  EXPECT_EQ(failure([&] { store->edits().directorEdit({remove}, "Again", base + 3); }).code(), "editor_working");
  // This revision is the newest one, yet it is the editor's and not the director's, so it is
  // refused with the same message as an edit that others have followed.
  e = failure([&] { store->edits().undoDirectorEdit(base + 3); });
  EXPECT_EQ(e.code(), "cut_moved_on");
  EXPECT_EQ(e.message(), movedOn);
}

TEST_F(EditStoreTest, UndoWhoseSequenceIsGoneChangesNothing) {
  int64_t base = store->revision();
  keepCut(base);
  EditOperation remove;
  remove.type = "remove";
  remove.clipID = "clip-1";
  EditResult made = store->edits().directorEdit({remove}, "Cut", base);
  // The recorded sequence is gone from the film: nothing to put back.
  store->database().write([&](Database& db) {
    db.execute("UPDATE edit_changes SET payload = json_set(payload, '$.sequenceID', 'sequence-gone')");
  });
  // Counted after the director's edit, so any revision added from here on would come from the
  // undo.
  int64_t revisions = count("revisions");
  const Project before = store->read();
  // Having no sequence to restore is not an error: the call returns quietly and commits no empty
  // revision.
  EXPECT_NO_THROW(store->edits().undoDirectorEdit(made.editRevision));
  EXPECT_EQ(count("revisions"), revisions);
  EXPECT_EQ(store->read(), before);
}

TEST_F(EditStoreTest, EditContextReadsDirectingValues) {
  // With no directing rows stored, the context holds empty dailies, an unlocked picture and no
  // turnover latitude.
  EditContext empty = store->edits().editContext();
  EXPECT_EQ(empty.dailies, Dailies());
  EXPECT_FALSE(empty.state.pictureLocked);
  EXPECT_FALSE(empty.turnoverLatitude);
  EXPECT_EQ(empty.filmURL, std::filesystem::path(folder()));

  auto note = [](const std::string& id, std::optional<int64_t> number, std::optional<NoteState> state,
                 std::optional<std::string> role = std::nullopt, std::optional<std::string> outside = std::nullopt) {
    ReviewComment c;
    c.id = id;
    c.number = number;
    c.noteState = state;
    c.authorRole = std::move(role);
    c.outsideState = std::move(outside);
    return c;
  };
  store->database().write([&](Database& db) {
    int64_t cursor = 0;
    for (const ReviewComment& c :
         {note("n1", 1, NoteState::written), note("n2", 2, NoteState::draft), note("n3", 3, NoteState::dropped),
          note("n4", 4, std::nullopt), note("n5", std::nullopt, NoteState::written),
          note("n6", 6, NoteState::written, "outside"), note("n7", 7, NoteState::written, "outside", "accepted")})
      db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, ?)", {c.id, store::payload(c), ++cursor});
    // A note that isn't JSON is passed over when the context is built. A damaged directing state,
    // tested below, is not.
    db.execute("INSERT INTO comments (id, payload, cursor) VALUES ('bad', 'not json', 99)");
    auto turnover = [&](const std::string& id, const char* kind, Latitude latitude, TurnoverState state, double at) {
      Turnover t(id, 1, kind, {}, 0, std::nullopt, std::nullopt, latitude, false, state, {}, false, {}, std::nullopt,
                 at, at);
      db.execute("INSERT INTO turnovers (id, payload, created_at) VALUES (?, ?, ?)", {id, store::payload(t), at});
    };
    // The latitude comes from a notes turnover that is still being cut. t2 is delivered and t3 is
    // an assembly, so t1 gives exact although both others are newer; taking the newest row would
    // give faithful.
    turnover("t1", "notes", Latitude::exact, TurnoverState::cutting, 1);
    turnover("t2", "notes", Latitude::free, TurnoverState::delivered, 2);
    turnover("t3", "assembly", Latitude::faithful, TurnoverState::cutting, 3);
    DirectingState locked;
    locked.pictureLocked = true;
    db.execute("INSERT INTO directing (key, payload) VALUES ('state', ?)", {store::payload(locked)});
  });
  EditContext context = store->edits().editContext();
  EXPECT_EQ(context.turnoverLatitude, Latitude::exact);
  // Notes 1 and 4 count, being written or without a state. The draft 2 and the dropped 3 don't,
  // and n5 has no number to give. A note from outside needs accepting as well: 6 is left out and 7
  // is in.
  EXPECT_EQ(context.noteNumbers, (std::set<int64_t>{1, 4, 7}));
  EXPECT_TRUE(context.state.pictureLocked);

  // A directing state that doesn't decode stops every edit until it is rewritten.
  store->database().write([&](Database& db) {
    // The lock is text where a boolean belongs. Reading it as unlocked would let edits through a
    // lock the director may have set, so building the context fails instead.
    db.execute("UPDATE directing SET payload = '{\"pictureLocked\": \"yes\"}' WHERE key = 'state'");
  });
  EXPECT_EQ(failure([&] { store->edits().editContext(); }).code(), "invalid_arguments");
}

// The edit transaction reads the locks as stored in the film, not as its caller knows them.
TEST_F(EditStoreTest, StoredLocksHoldInTheEditTransaction) {
  // Reads the revision at the moment of the call, so each batch has a current base and a refusal
  // comes from the lock and not from a stale revision.
  auto batchOf = [&](const std::string& key, std::vector<const char*> operations) {
    EditBatch b = batch(key, store->revision());
    b.operations.clear();
    for (const char* op : operations) b.operations.push_back(EditOperation::read(json::parse(op)));
    return b;
  };
  const char* grade = R"({"op": "balance", "clipID": "clip-1", "exposure": 0.5})";
  const char* trim = R"({"op": "trim", "clipID": "clip-1", "edge": "tail", "frames": -5})";
  // Takes the film's revision and the row counts of three tables before and after the edit. A
  // refused batch must leave all four the same, its key included, and the error is handed back for
  // closer checks.
  auto refused = [&](const EditBatch& b) {
    const std::string before =
        sql("SELECT revision FROM state; SELECT count(*) FROM revisions; "
            "SELECT count(*) FROM idempotency; SELECT count(*) FROM events");
    KorvessanError e = failure([&] { store->edits().edit(b, false); });
    EXPECT_EQ(sql("SELECT revision FROM state; SELECT count(*) FROM revisions; "
                  "SELECT count(*) FROM idempotency; SELECT count(*) FROM events"),
              before);
    return e;
  };

  DailiesScene scene = store->dailies().addScene("Kitchen");
  // All three clips use take-1, so giving the take a scene puts every clip under that scene's
  // lock.
  store->dailies().setTakeScene("take-1", scene.id);
  store->directing().lockScene(scene.id, true);
  // The grade at index 0 is allowed and the trim at index 1 is not. One refused operation stops
  // the whole batch, so the grade isn't kept either.
  KorvessanError e = refused(batchOf("scene-1", {grade, trim}));
  EXPECT_EQ(e.code(), "scene_locked");
  EXPECT_EQ(e.message(), "1 Kitchen is locked. The director has to unlock it first.");
  EXPECT_EQ(e.index, 1);
  EXPECT_TRUE(store->edits().edit(batchOf("scene-2", {grade}), false).committed);  // its color may change

  // The scene is unlocked first, so that the next refusal can come from the picture lock alone.
  store->directing().lockScene(scene.id, false);
  store->directing().lockPicture(std::nullopt, true);
  e = refused(batchOf("picture-1", {grade, trim}));
  EXPECT_EQ(e.code(), "picture_locked");
  EXPECT_EQ(e.message(),
            "Picture is locked. After picture lock only color, sound and the graphics over the picture change; the "
            "director can unlock picture from the Film menu.");
  EXPECT_EQ(e.index, 1);

  store->directing().lockPicture(std::nullopt, false);
  // The same trim that was refused twice now commits, so the locks were all that held it back.
  EXPECT_TRUE(store->edits().edit(batchOf("unlocked", {trim}), false).committed);
}

TEST_F(EditStoreTest, ARenameAfterTheCutLeavesTheDirectorFreeToEditIt) {
  int64_t base = store->revision();
  keepCut(base);
  // Puts the film one revision past the kept cut without touching its clips. Comparing the two
  // revision numbers alone would take this for an editor's work and shut the director out.
  store->update(base, "rename-1", "rename:Harbour", "Named the film Harbour", [](Project& p) { p.name = "Harbour"; });
  const int64_t renamed = store->revision();
  ASSERT_EQ(renamed, base + 1);

  EditOperation remove;
  remove.type = "remove";
  remove.clipID = "clip-1";
  EditResult made = store->edits().directorEdit({remove}, "Made the film tall", renamed);
  EXPECT_EQ(made.editRevision, renamed + 1);
  // The cut goes from base straight to base + 2, past the rename, and the name set in between is
  // still in the film.
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.editRevision') FROM cuts"), std::to_string(renamed + 1) + "\n");
  EXPECT_EQ(sql("SELECT json_extract(payload, '$.name') FROM state"), "Harbour\n");

  // The editor's edit since the cut still holds the director off, with a rename after it too.
  store->edits().edit(batch("editor", renamed + 1, "clip-2"), false);
  store->update(renamed + 2, "rename-2", "rename:Dock", "Named the film Dock", [](Project& p) { p.name = "Dock"; });
  // The base is the current revision, so the refusal isn't about staleness. The rename on top
  // doesn't hide the editor's edit beneath it: all revisions since the cut count, not just the
  // last.
  EXPECT_EQ(failure([&] { store->edits().directorEdit({remove}, "Again", renamed + 3); }).code(), "editor_working");
}
