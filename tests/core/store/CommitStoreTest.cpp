/*
 * Commits changes to a film and checks that each one lands whole or not at all. A commit goes
 * through update(), which checks the key, answers a known key from its recorded revision, compares
 * the expected revision, runs the transform and validates the result. It then writes the state, a
 * revision row, the key and an event. The later tests put this under strain with racing processes,
 * a held lock and a killed writer. The last one checks how old revisions are read with the file
 * locations of today.
 */
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

class CommitStoreTest : public FilmFixture {
protected:
  // A commit that renames the film.
  Project rename(int64_t expected, const std::string& key, const std::string& name) {
    // The request text holds the name but not the expected revision, so repeating a rename with
    // another revision still counts as the same request.
    return store->update(expected, key, "rename:" + name, "Renamed to " + name, [&](Project& p) { p.name = name; });
  }
  // Taken before and after a call, these counts show whether it wrote to the tables that a commit
  // adds rows to.
  struct Counts {
    int64_t revisions, idempotency, events;
    bool operator==(const Counts&) const = default;
  };
  Counts counts() { return {count("revisions"), count("idempotency"), count("events")}; }
  // The raw bytes are compared, so even a rewrite with the same meaning but another encoding would
  // show.
  std::string statePayload() {
    return store->database().read([](Database& db) { return db.fetchValue("SELECT payload FROM state")->bytes(); });
  }
};

TEST_F(CommitStoreTest, ACommitWritesStateRevisionKeyAndEvent) {
  Project committed = rename(0, "key-1", "Second");
  EXPECT_EQ(committed.editRevision, 1);
  EXPECT_EQ(committed.name, "Second");
  EXPECT_EQ(store->revision(), 1);
  EXPECT_EQ(store->read(), committed);
  EXPECT_EQ(statePayload(), encodeText(committed));

  auto [revision, key, event] = store->database().read([](Database& db) {
    return std::tuple(*db.fetchOne("SELECT * FROM revisions WHERE revision = 1"),
                      *db.fetchOne("SELECT * FROM idempotency"),
                      *db.fetchOne("SELECT * FROM events ORDER BY id DESC LIMIT 1"));
  });
  EXPECT_EQ(revision.text("summary"), "Renamed to Second");
  // The revision row holds the same bytes as the state.
  EXPECT_EQ(revision.bytes("payload"), statePayload());
  EXPECT_EQ(key.text("key"), "key-1");
  EXPECT_EQ(key.bytes("request"), "rename:Second");
  EXPECT_EQ(key.integer("revision"), 1);
  EXPECT_EQ(event.text("kind"), "edit.committed");
  EXPECT_EQ(event.integer("revision"), 1);
  EXPECT_EQ(event.text("summary"), "Renamed to Second");

  // The first revision stays as created.
  Project first = store->read(0);
  EXPECT_EQ(first.name, "Film");
  EXPECT_EQ(first.editRevision, 0);
  auto e = failure([&] { store->read(9); });
  EXPECT_EQ(e.code(), "revision_not_found");
  EXPECT_EQ(e.message(), "Project revision not found.");

  // Another store on the film sees the commit on its next read.
  ProjectStore other(folder());
  // This store was opened on the same folder while the first was still open.
  EXPECT_EQ(other.read(), committed);
  EXPECT_EQ(other.eventCursor(), store->eventCursor());
}

TEST_F(CommitStoreTest, AReplayReturnsTheRecordedDocumentAndWritesNothing) {
  Project first = rename(0, "key-1", "Second");
  Counts after = counts();
  // The expected revision is stale, but the key and request are those of the first commit.
  EXPECT_EQ(rename(0, "key-1", "Second"), first);
  EXPECT_EQ(counts(), after);
  rename(1, "key-2", "Third");
  EXPECT_EQ(rename(0, "key-1", "Second"), first);  // its own revision, not the newest

  // The film is at revision 2, so these are a stale, the current and a future revision. The same
  // error for all three shows that the key is judged before the revision.
  for (int64_t expected : {0, 2, 7}) {
    SCOPED_TRACE(expected);
    auto e = failure([&] { rename(expected, "key-1", "Other"); });
    EXPECT_EQ(e.code(), "idempotency_conflict");
    EXPECT_EQ(e.message(), "This idempotency key was used with a different request.");
  }
}

TEST_F(CommitStoreTest, RefusalsWriteNothingAndLeaveTheKeyFree) {
  Counts before = counts();
  std::string state = statePayload();

  auto e = failure([&] { rename(4, "key-1", "X"); });
  EXPECT_EQ(e.code(), "revision_conflict");
  // Moves the film to revision 5 in both the column and the payload, so that the message has two
  // different numbers to report.
  store->database().write([](Database& db) {
    db.execute("UPDATE state SET payload = json_set(payload, '$.editRevision', 5), revision = 5");
  });
  e = failure([&] { rename(4, "key-1", "X"); });
  EXPECT_EQ(e.message(), "Expected revision 4; current revision is 5. Refresh before applying changes.");
  // Puts back the exact bytes, since the cases below expect revision 0 and compare the state with
  // this copy.
  store->database().write(
      [&](Database& db) { db.execute("UPDATE state SET payload = ?, revision = 0", {Blob{state}}); });

  struct Case {
    const char* what;
    ProjectStore::Transform transform;
    const char* code;
  };
  for (auto& c : std::vector<Case>{
           {"transform fails", [](Project&) { throw KorvessanError("bad_argument", "No."); }, "bad_argument"},
           {"value not finite", [](Project& p) { p.createdAt = NAN; }, "invalid_number"},
           {"film not valid", [](Project& p) { p.sequences[0].width = 1921; }, "invalid_format"},
           {"name changed before failing",
            [](Project& p) {
              p.name = "half";
              throw KorvessanError("nope", "No.");
            },
            "nope"}}) {
    SCOPED_TRACE(c.what);
    auto err = failure([&] { store->update(0, "key-1", "r", "s", c.transform); });
    EXPECT_EQ(err.code(), c.code);
    EXPECT_EQ(counts(), before);
    // The name "half" was set on a document that was then dropped, so the stored one is untouched.
    EXPECT_EQ(statePayload(), state);
  }
  // The key was never bound: a later attempt with another request commits.
  EXPECT_EQ(rename(0, "key-1", "Done").editRevision, 1);
}

TEST_F(CommitStoreTest, KeysAreCountedInCharactersAndCheckedFirst) {
  std::string accented;
  // In all 768 bytes and 512 code points, but 256 characters, which is exactly the limit.
  for (int i = 0; i < 256; ++i) accented += "e\xCC\x81";  // e + combining acute: one character
  EXPECT_EQ(rename(0, accented, "A").editRevision, 1);
  // Without a state row, a call that got past the key check would report a corrupt project. The
  // refusals below name the key instead, so that check comes first.
  store->database().write([](Database& db) { db.execute("DELETE FROM state"); });
  for (const std::string& key : {std::string(), std::string(257, 'k')}) {
    SCOPED_TRACE(key.size());
    auto e = failure([&] { rename(1, key, "B"); });
    EXPECT_EQ(e.code(), "invalid_idempotency_key");
    EXPECT_EQ(e.message(), "Provide an idempotency key of 1–256 characters.");
  }
  auto e = failure([&] { rename(1, "key-2", "B"); });
  EXPECT_EQ(e.code(), "corrupt_project");
  EXPECT_EQ(e.message(), "Missing project state.");
  // With no state row the revision reads as 0 and doesn't throw.
  EXPECT_EQ(store->revision(), 0);
}

TEST_F(CommitStoreTest, DamagedIdempotencyRecordsAreCorruption) {
  rename(0, "key-1", "A");
  // The key still points to revision 1, which has no document any more, so a replay has nothing to
  // return.
  store->database().write([](Database& db) { db.execute("DELETE FROM revisions WHERE revision = 1"); });
  auto e = failure([&] { rename(0, "key-1", "A"); });
  EXPECT_EQ(e.code(), "corrupt_project");
  EXPECT_EQ(e.message(), "Missing idempotent revision.");
  // The request 'r' doesn't match the rename either, yet the unreadable revision is reported and
  // not a key conflict.
  store->database().write(
      [](Database& db) { db.execute("INSERT INTO idempotency VALUES ('key-2', 'r', 'not a number')"); });
  EXPECT_EQ(failure([&] { rename(1, "key-2", "B"); }).code(), "corrupt_project");
}

// Of two processes committing on the same base revision, one wins and the
// other is told of the conflict, or replays when its key and request match.
TEST_F(CommitStoreTest, TwoProcessesOnTheSameRevision) {
  // Closed before the first fork, because a SQLite connection must not be used across one.
  store.reset();
  auto race = [&](const std::string& keyA, const std::string& keyB) {
    int go[2], ready[2];
    EXPECT_EQ(pipe(go), 0);
    EXPECT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (const std::string& key : {keyA, keyB}) {
      pid_t child = fork();
      if (child == 0) {
        // Each child gives up its copy of the write end. The parent's close further down is then
        // the last one and ends the wait of both children.
        close(go[1]);
        close(ready[0]);
        char c = 'r';
        ProjectStore mine(folder());
        int64_t base = mine.revision();
        (void)!write(ready[1], &c, 1);  // both have read the same base revision
        (void)!read(go[0], &c, 1);
        try {
          mine.update(base, key, "same request", "Raced", [](Project& p) { p.name = "Raced"; });
          _exit(0);
        } catch (const KorvessanError& e) {
          // Exit code 0 means committed or replayed, 1 a revision conflict and 2 another refusal
          // by the store.
          _exit(e.code() == "revision_conflict" ? 1 : 2);
        }
      }
      children.push_back(child);
    }
    close(go[0]);
    close(ready[1]);
    char byte;
    // Two bytes mean that both children have read their base revision, so neither can start from
    // the other's commit.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Nothing is written to this pipe: the end of file lets both children go at once.
    close(go[1]);
    std::vector<int> codes;
    for (pid_t c : children) {
      int status = 0;
      waitpid(c, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    // Either child may win, so the codes are sorted before they are compared.
    std::sort(codes.begin(), codes.end());
    return codes;
  };
  EXPECT_EQ(race("key-a", "key-b"), (std::vector<int>{0, 1}));
  ProjectStore check(folder());
  EXPECT_EQ(check.revision(), 1);
  // With one key and one request, the loser finds the winner's commit and replays it. Both
  // succeed, but the film moves by a single revision, from 1 to 2, which with revision 0 makes
  // three rows.
  EXPECT_EQ(race("key-c", "key-c"), (std::vector<int>{0, 0}));
  EXPECT_EQ(check.revision(), 2);
  EXPECT_EQ(
      check.database().read([](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM revisions")->integer(); }),
      3);
}

// The one slow test: a writer held off by another connection gives up after
// the store's 10 seconds with SQLite's busy error.
TEST_F(CommitStoreTest, AWriterHeldOffPastTenSecondsGetsTheBusyError) {
  // A connection of its own, whose write block keeps the lock until the test sets release.
  DatabaseQueue holder(databasePath());
  std::atomic<bool> holding = false, release = false;
  std::thread t([&] {
    holder.write([&](Database&) {
      holding = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
  });
  while (!holding) std::this_thread::yield();
  // The clock starts once the lock is known to be held, so the time measured is the writer's wait.
  auto started = std::chrono::steady_clock::now();
  try {
    rename(0, "key-1", "Late");
    ADD_FAILURE() << "expected busy";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.isBusy());
    EXPECT_EQ(e.code(), "database_busy");
    EXPECT_EQ(e.message(), "database is locked");
  }
  auto waited = std::chrono::steady_clock::now() - started;
  // This has to come before the join, which would otherwise wait for a thread that is still
  // holding the lock.
  release = true;
  t.join();
  // Half a second of leeway below the 10 seconds.
  EXPECT_GE(waited, std::chrono::milliseconds(9'500));
  EXPECT_EQ(store->revision(), 0);
}

// A process killed in the middle of committing leaves a sound database that
// holds every revision it acknowledged.
TEST_F(CommitStoreTest, KillingACommittingProcessLosesNothingAcknowledged) {
  store.reset();
  int64_t acknowledged = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    pid_t child = fork();
    if (child == 0) {
      close(acks[0]);
      ProjectStore mine(folder());
      // The loop has no end of its own: the child runs until it is killed or can't write to the
      // pipe. It starts from the film's revision, so the keys of one round don't meet those of the
      // last.
      for (int64_t n = mine.revision();; ++n) {
        Project p = mine.update(n, "kill-" + std::to_string(n), "r" + std::to_string(n), "Loop",
                                [&](Project& d) { d.name = "Loop " + std::to_string(n); });
        int64_t revision = p.editRevision;
        // Sent after update has returned, so a number in the pipe stands for a finished commit.
        if (write(acks[1], &revision, sizeof revision) != sizeof revision) _exit(3);
      }
    }
    // While the parent held a write end, its reads wouldn't see the end of file after the child's
    // death.
    close(acks[1]);
    int64_t revision = 0;
    int seen = 0;
    // Kill after a different number of acknowledged commits each round.
    while (seen < 3 + round * 4 && read(acks[0], &revision, sizeof revision) == sizeof revision) {
      acknowledged = revision;
      ++seen;
    }
    // Numbers sent before the kill may still be in the pipe, so the loop below reads on to its
    // end.
    kill(child, SIGKILL);
    while (read(acks[0], &revision, sizeof revision) == sizeof revision) acknowledged = revision;
    close(acks[0]);
    waitpid(child, nullptr, 0);

    EXPECT_EQ(sqliteShell(databasePath(), "PRAGMA integrity_check"), "ok\n");
    ProjectStore check(folder());
    // The child may have been killed between a commit and its message, so the film can be ahead of
    // what was acknowledged, but not behind.
    EXPECT_GE(check.revision(), acknowledged);
    EXPECT_EQ(check.read(acknowledged).editRevision, acknowledged);
    // Revisions count from 0 with one row each, so a film at revision 7 has 8 rows.
    EXPECT_EQ(
        check.database().read([](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM revisions")->integer(); }),
        check.revision() + 1);
  }
  // The rounds wait for 3, 7, 11 and 15 commits, at least 36 together.
  EXPECT_GT(acknowledged, 20);
}

TEST_F(CommitStoreTest, PastRevisionsPlayTodaysFileLocations) {
  auto asset = [](const std::string& id, const std::string& path) {
    MediaAsset a;
    a.id = id;
    a.name = fs::path(path).filename().string();
    a.path = path;
    a.duration = MediaTime(600000, 600000);
    a.fileSize = 10;
    a.modifiedAt = 1;
    return a;
  };
  store->update(0, "k1", "r1", "Add", [&](Project& p) {
    p.assets = {asset("a1", "/old/A.mov"), asset("a2", "/old/B.mov"), asset("a3", "/old/C.mov"),
                asset("a4", "/old/Caf\xC3\xA9.mov")};
  });
  store->update(1, "k2", "r2", "Move", [&](Project& p) {
    p.assets[0] = asset("a1", "/new/A2.mov");
    p.assets[0].fileSize = 99;
    p.assets[1].bookmark = std::vector<uint8_t>{1, 2};
    // Removing a3 moves a4 to index 2, which is why the next line changes a4.
    p.assets.erase(p.assets.begin() + 2);
    p.assets[2].path = "/old/Cafe\xCC\x81.mov";  // the same text, decomposed
  });
  // Revision 1 lists all four assets again, with locations taken from the current state by asset
  // id.
  Project old = store->read(1);
  EXPECT_EQ(old.editRevision, 1);
  EXPECT_EQ(old.assets[0].path, "/new/A2.mov");
  EXPECT_EQ(old.assets[0].name, "A2.mov");
  EXPECT_EQ(old.assets[0].fileSize, 99);
  EXPECT_EQ(old.assets[1].bookmark, (std::vector<uint8_t>{1, 2}));  // one side had a bookmark
  EXPECT_EQ(old.assets[2].path, "/old/C.mov");                      // removed since: as it was
  EXPECT_EQ(old.assets[3].path, "/old/Caf\xC3\xA9.mov");            // canonically equal: left alone

  // Graphic assets follow their graphic's current render.
  store->database().write([](Database& db) {
    db.execute("INSERT INTO graphics VALUES ('title', 'f', x'5b5d', x'7b7d', 'a1', NULL, ?)",
               {Blob{R"({"duration":4,"updatedAt":1,"render":{"path":"/renders/t.mov","hash":"h",)"
                     R"("duration":{"value":4,"timescale":1},"width":8,"height":8,)"
                     R"("frameRate":{"numerator":30,"denominator":1},"frames":120,"fileSize":5,"modifiedAt":2}})"}});
    // This graphic names an asset the film doesn't have and has no render, and the reads below
    // still succeed.
    db.execute("INSERT INTO graphics VALUES ('other', 'f', x'5b5d', x'7b7d', 'a9', NULL, '{}')");
  });
  for (auto document : {store->read(), store->read(1)}) {
    // The render's path wins over "/new/A2.mov", for the current document and the old one alike.
    EXPECT_EQ(document.assets[0].path, "/renders/t.mov");
    EXPECT_EQ(document.assets[0].fileSize, 5);
  }
  store->database().write(
      [](Database& db) { db.execute("UPDATE graphics SET payload = 'nope' WHERE name = 'title'"); });
  // A graphic that can't be decoded makes the read fail; it isn't passed over.
  EXPECT_EQ(failure([&] { store->read(); }).code(), "invalid_json");

  // Without a state row an old document is left as it was.
  store->database().write([](Database& db) { db.execute("DELETE FROM graphics; DELETE FROM state;"); });
  // With the state and the graphics gone there are no newer locations to take, so the recorded
  // path stands.
  EXPECT_EQ(store->read(1).assets[0].path, "/old/A.mov");
}

}  // namespace
