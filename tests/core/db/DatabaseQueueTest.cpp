#include "core/db/DatabaseQueue.hpp"

#include "core/db/TempFolder.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

using namespace korvessan;
using korvessan::testing::TempFolder;

namespace {

class DatabaseQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    queue = std::make_unique<DatabaseQueue>(dir / "t.sqlite");
    queue->writeWithoutTransaction([](Database& db) { db.execute("PRAGMA journal_mode = WAL"); });
    queue->write(
        [](Database& db) { db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n DOUBLE, data BLOB)"); });
  }
  int64_t count() {
    return queue->read([](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM t")->integer(); });
  }
  TempFolder dir;
  std::unique_ptr<DatabaseQueue> queue;
};

// Another call holding the queue's connection inside a write (one row
// written, when `writes`) until it is let go; joined as it goes.
class HeldWrite {
public:
  explicit HeldWrite(DatabaseQueue& queue, bool writes = true) {
    holder_ = std::thread([this, &queue, writes] {
      queue.write([&](Database& db) {
        if (writes) db.execute("INSERT INTO t (name) VALUES ('held')");
        holding_ = true;
        while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      });
    });
    while (!holding_) std::this_thread::yield();
  }
  ~HeldWrite() { release(); }
  HeldWrite(const HeldWrite&) = delete;
  HeldWrite& operator=(const HeldWrite&) = delete;
  // Lets the write end without waiting for it (from any thread).
  void let() { done_ = true; }
  void release() {
    let();
    if (holder_.joinable()) holder_.join();
  }

private:
  std::atomic<bool> holding_ = false, done_ = false;
  std::thread holder_;
};

TEST_F(DatabaseQueueTest, WriteCommitsAndAFailureRollsBackAndPassesThrough) {
  queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES (?)", {"a"}); });
  EXPECT_EQ(count(), 1);

  KorvessanError thrown("bad", "The work failed.");
  try {
    queue->write([&](Database& db) {
      db.execute("INSERT INTO t (name) VALUES (?)", {"b"});
      EXPECT_TRUE(db.inTransaction());
      throw thrown;
    });
    FAIL() << "expected the work's error";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e, thrown);
  }
  EXPECT_EQ(count(), 1);

  // A failing statement keeps SQLite's code and message.
  try {
    queue->write([](Database& db) {
      db.execute("INSERT INTO t (id, name) VALUES (1, 'x'); INSERT INTO t (id, name) VALUES (1, 'y')");
    });
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.resultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(e.code(), "database_error");
    EXPECT_FALSE(e.isBusy());
    EXPECT_NE(e.message().find("UNIQUE constraint failed"), std::string::npos);
  }
  EXPECT_EQ(count(), 1);
  // The connection is usable after every failure.
  queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('c')"); });
  EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseQueueTest, ReadIsReadOnlyAndOneSnapshot) {
  queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('a')"); });
  try {
    queue->read([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('b')"); });
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.primaryCode(), SQLITE_READONLY);
  }
  // After a refused write the connection writes again.
  queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('c')"); });

  DatabaseQueue other(dir / "t.sqlite");
  auto seen = queue->read([&](Database& db) {
    int64_t first = db.fetchValue("SELECT COUNT(*) FROM t")->integer();
    other.write([](Database& o) { o.execute("INSERT INTO t (name) VALUES ('d')"); });
    int64_t second = db.fetchValue("SELECT COUNT(*) FROM t")->integer();
    return std::pair(first, second);
  });
  EXPECT_EQ(seen.first, 2);
  EXPECT_EQ(seen.second, 2);
  EXPECT_EQ(count(), 3);
}

TEST_F(DatabaseQueueTest, ReentrantCallsAreRefused) {
  auto expectRefused = [&](auto&& inner) {
    try {
      queue->write([&](Database& db) {
        db.execute("INSERT INTO t (name) VALUES ('outer')");
        inner();
      });
      FAIL() << "expected a refusal";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "database_reentrant");
    }
  };
  expectRefused([&] { queue->write([](Database&) {}); });
  expectRefused([&] { queue->read([](Database&) {}); });
  expectRefused([&] { queue->writeWithoutTransaction([](Database&) {}); });
  EXPECT_EQ(count(), 0);
  // A second queue on the same file inside a read is no re-entry.
  DatabaseQueue other(dir / "t.sqlite");
  EXPECT_EQ(queue->read([&](Database&) {
    return other.read([](Database& o) { return o.fetchValue("SELECT COUNT(*) FROM t")->integer(); });
  }),
            0);
}

TEST_F(DatabaseQueueTest, ScriptsBindArgumentsInOrderAcrossStatements) {
  queue->write([](Database& db) {
    db.execute("INSERT INTO t (name, n) VALUES (?, ?); INSERT INTO t (name, data) VALUES (?, ?);",
               {"first", 1.5, "second", Blob{std::string("a\0b", 3)}});
    EXPECT_EQ(db.lastInsertedRowID(), 2);
  });
  for (auto [args, what] :
       std::vector<std::pair<SQLArguments, const char*>>{{{"only one"}, "too few"}, {{"a", 1, 2}, "too many"}}) {
    SCOPED_TRACE(what);
    EXPECT_THROW(
        queue->write([&args = args](Database& db) { db.execute("INSERT INTO t (name, n) VALUES (?, ?)", args); }),
        DatabaseError);
  }
  EXPECT_EQ(count(), 2);

  auto rows = queue->read([](Database& db) { return db.fetchAll("SELECT * FROM t ORDER BY id"); });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].integer("id"), 1);
  EXPECT_EQ(rows[0].text("name"), "first");
  EXPECT_DOUBLE_EQ(rows[0].real("n"), 1.5);
  EXPECT_FALSE(rows[0].optionalBytes("data"));
  EXPECT_EQ(rows[1].bytes("data"), std::string("a\0b", 3));
  EXPECT_FALSE(rows[1].optionalReal("n"));
  EXPECT_DOUBLE_EQ(rows[1].real("id"), 2.0);  // an integer reads as a number

  for (auto [check, what] : std::vector<std::pair<std::function<void()>, const char*>>{
           {[&] { rows[1].real("n"); }, "NULL where a value is required"},
           {[&] { rows[0].integer("name"); }, "text read as an integer"},
           {[&] { rows[0].text("missing"); }, "unknown column"}}) {
    SCOPED_TRACE(what);
    try {
      check();
      FAIL();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "database_column");
    }
  }
  EXPECT_FALSE(queue->read([](Database& db) { return db.fetchOne("SELECT * FROM t WHERE id = 9"); }));
}

TEST_F(DatabaseQueueTest, BusyWriterFailsAfterTheTimeoutWithSQLitesMessage) {
  DatabaseQueue impatient(dir / "t.sqlite", {.busyTimeout = std::chrono::milliseconds(150)});
  HeldWrite held(*queue);
  try {
    impatient.write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('late')"); });
    ADD_FAILURE() << "expected busy";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.isBusy());
    EXPECT_EQ(e.code(), "database_busy");
    EXPECT_EQ(e.message(), "database is locked");
  }
  // Readers are not blocked by the writer.
  EXPECT_EQ(impatient.read([](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM t")->integer(); }), 0);
  held.release();
  EXPECT_EQ(count(), 1);
}

// A wait for another connection's write lock gives up once the thread's
// stop is asked (a call its client cancelled), long before the busy limit,
// and ends in SQLite's busy error; with no stop asked it waits on.
TEST_F(DatabaseQueueTest, AWaitForAnotherConnectionsLockGivesUpWhenItsStopIsAsked) {
  DatabaseQueue patient(dir / "t.sqlite", {.busyTimeout = std::chrono::minutes(10)});
  HeldWrite held(*queue);
  std::stop_source stop;
  std::atomic<bool> answered = false;
  std::optional<std::string> code;
  std::thread waiter([&] {
    DatabaseQueue::GivesUpWhen givesUp(stop.get_token());
    try {
      patient.write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('cancelled')"); });
    } catch (const KorvessanError& e) {
      code = e.code();
    }
    answered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(answered) << "it waits while nothing asks it to stop";
  stop.request_stop();
  // Far short of the ten minutes it would otherwise wait.
  for (int i = 0; i < 6000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(answered) << "the wait went on after its stop was asked";
  held.release();
  waiter.join();
  EXPECT_EQ(code, "database_busy");
  EXPECT_EQ(count(), 1);
  // A wait of its own elsewhere is the same: given up, not waited out.
  std::stop_source stopped;
  stopped.request_stop();
  DatabaseQueue::GivesUpWhen givesUp(stopped.get_token());
  EXPECT_EQ(DatabaseQueue::waitOnAnother(std::chrono::minutes(10), [] { return false; }),
            DatabaseQueue::Waited::stopped);
}

// A call waiting its turn behind another call on the same connection, which
// may itself be waiting for another program, waits no longer than a wait on
// that program would: given up at its cancel, ended by its deadline or by
// what is left of its one limit. Unbounded, it waits its turn.
TEST_F(DatabaseQueueTest, ACallWaitingItsTurnWaitsAsItWouldForAnotherProgram) {
  std::stop_source cancelled;
  cancelled.request_stop();
  const struct {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"cancelled",
       [&] {
         DatabaseQueue::GivesUpWhen givesUp(cancelled.get_token());
         queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('cancelled')"); });
       }},
      {"past its deadline",
       [&] {
         DatabaseQueue::WaitsUntil until(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
         queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('late')"); });
       }},
      {"its one limit spent",
       [&] {
         DatabaseQueue::SharesOneLimit limit(std::chrono::milliseconds(100));
         queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('spent')"); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldWrite held(*queue);
    std::atomic<bool> answered = false;
    std::optional<std::string> code;
    std::thread waiter([&] {
      try {
        c.write();
      } catch (const KorvessanError& e) {
        code = e.code();
      }
      answered = true;
    });
    // While the other call still holds the connection.
    for (int i = 0; i < 6000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(answered) << "it waited its turn past its bound";
    held.release();
    waiter.join();
    EXPECT_EQ(code, "database_busy");
  }
  EXPECT_EQ(count(), 3);
  // Unbounded, the turn comes once the other call is done.
  std::atomic<bool> written = false;
  HeldWrite held(*queue, false);
  std::thread waiter([&] {
    queue->write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('patient')"); });
    written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(written);
  held.release();
  waiter.join();
  EXPECT_EQ(count(), 4);
}

// The waits of the work marked as coming before a write, and of that write,
// share one limit: once spent, the next such wait gives up at its first try,
// while other waits, and waits after that write, wait as any do. A deadline
// passed ends every wait at its first try; an inner limit holds for its own
// scope.
TEST_F(DatabaseQueueTest, WaitsShareOneLimitOrADeadline) {
  const auto tries = [](std::atomic<int>& count, int succeedAt = 0) {
    return [&count, succeedAt] { return ++count == succeedAt; };
  };
  const auto minutes = std::chrono::minutes(10);
  {
    DatabaseQueue::SharesOneLimit limit(std::chrono::milliseconds(200));
    std::atomic<int> first = 0, second = 0, other = 0, inner = 0;
    {
      DatabaseQueue::SharesOneLimit::Before before;
      EXPECT_EQ(DatabaseQueue::waitOnAnother(minutes, tries(first)), DatabaseQueue::Waited::timedOut);
      EXPECT_GT(first.load(), 1);
      EXPECT_EQ(DatabaseQueue::waitOnAnother(minutes, tries(second)), DatabaseQueue::Waited::timedOut);
      EXPECT_EQ(second.load(), 1);
      {
        DatabaseQueue::SharesOneLimit own(std::chrono::milliseconds(100));
        DatabaseQueue::SharesOneLimit::Before alsoBefore;
        EXPECT_EQ(DatabaseQueue::waitOnAnother(minutes, tries(inner)), DatabaseQueue::Waited::timedOut);
        EXPECT_GT(inner.load(), 1);
      }
    }
    EXPECT_EQ(DatabaseQueue::waitOnAnother(minutes, tries(other, 3)), DatabaseQueue::Waited::done);
    // The write draws on what is left, nothing, so another connection's
    // lock refuses it at once; the write after it waits as any does.
    DatabaseQueue patient(dir / "t.sqlite", {.busyTimeout = minutes});
    HeldWrite held(*queue);
    const auto write = [&](std::atomic<bool>& answered, std::optional<std::string>& code) {
      try {
        patient.write([](Database& db) { db.execute("INSERT INTO t (name) VALUES ('late')"); });
      } catch (const KorvessanError& e) {
        code = e.code();
      }
      answered = true;
    };
    std::atomic<bool> firstAnswered = false, secondAnswered = false;
    std::optional<std::string> firstCode, secondCode;
    // On this thread, which holds the limit; a hang guard from outside.
    std::thread guard([&] {
      for (int i = 0; i < 6000 && !firstAnswered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!firstAnswered) held.let();
    });
    write(firstAnswered, firstCode);
    guard.join();
    EXPECT_EQ(firstCode, "database_busy") << "the write waited past the limit it was left";
    // Another thread's write, bound by no limit.
    std::thread secondWrite([&] { write(secondAnswered, secondCode); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondAnswered) << "a write without a limit spent waits on";
    held.release();
    secondWrite.join();
    EXPECT_EQ(secondCode, std::nullopt);
    // And on this thread, after the write that spent it: waits as any.
    std::atomic<int> after = 0;
    EXPECT_EQ(DatabaseQueue::waitOnAnother(minutes, tries(after, 3)), DatabaseQueue::Waited::done);
  }
  DatabaseQueue::WaitsUntil passed(std::chrono::steady_clock::now());
  std::atomic<int> late = 0;
  EXPECT_EQ(DatabaseQueue::waitOnAnother(minutes, tries(late)), DatabaseQueue::Waited::timedOut);
  EXPECT_EQ(late.load(), 1);
  // A later deadline inside an earlier one keeps the earlier.
  DatabaseQueue::WaitsUntil later(std::chrono::steady_clock::now() + minutes);
  std::atomic<int> still = 0;
  EXPECT_EQ(DatabaseQueue::waitOnAnother(minutes, tries(still)), DatabaseQueue::Waited::timedOut);
  EXPECT_EQ(still.load(), 1);
}

TEST_F(DatabaseQueueTest, CallsFromManyThreadsRunOneAtATime) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 25; ++k)
        queue->write([](Database& db) {
          auto n = db.fetchValue("SELECT COUNT(*) FROM t")->integer();
          db.execute("INSERT INTO t (id, name) VALUES (?, 'x')", {n + 1});
        });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(count(), 100);
}

}  // namespace
