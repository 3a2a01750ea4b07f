// The looks folder watcher on real folders: a burst of copies is one batch
// (or a few), a LUT in a folder made after the start is seen, the handler
// runs off the main thread, and a stopped or dropped watcher stays silent.
// Silence is judged against a second watcher that did hear the change.

#include "app/models/LooksWatcher.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// Counts the handler's calls and where they ran.
struct Calls {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  bool onMain = false;

  std::function<void()> handler() {
    return [this] {
      std::lock_guard lock(mutex);
      ++count;
      onMain = onMain || QThread::currentThread() == QCoreApplication::instance()->thread();
      changed.notify_all();
    };
  }
  bool waitFor(int atLeast) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count >= atLeast; });
  }
  // Until no call has come for a while: the end of a burst's batches.
  int settled() {
    std::unique_lock lock(mutex);
    for (int last = -1; last != count;) {
      last = count;
      changed.wait_for(lock, std::chrono::milliseconds(3 * LooksWatcher::batchMilliseconds));
    }
    return count;
  }
  int now() {
    std::lock_guard lock(mutex);
    return count;
  }
};

void touch(const fs::path& file, const std::string& text = "LUT_3D_SIZE 17\n") {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(LooksWatcher, ABurstOfCopiesIsOneBatchOrAFew) {
  TestFolder temp;
  fs::create_directories(temp / "Looks");
  fs::create_directories(temp / "Film" / "Editor" / "Looks");
  touch(temp / "Looks" / "before.cube");  // before the start: never reported
  Calls calls;
  LooksWatcher watcher({temp / "Looks", temp / "Film" / "Editor" / "Looks", temp / "missing"}, calls.handler());
  for (int i = 0; i < 20; ++i) touch(temp / "Looks" / ("look " + std::to_string(i) + ".cube"));
  ASSERT_TRUE(calls.waitFor(1));
  int batches = calls.settled();
  EXPECT_GE(batches, 1);
  EXPECT_LE(batches, 5);
  EXPECT_FALSE(calls.onMain);

  touch(temp / "Film" / "Editor" / "Looks" / "warm.json");
  EXPECT_TRUE(calls.waitFor(batches + 1));
}

TEST(LooksWatcher, FoldersMadeAfterTheStartAreWatchedToo) {
  TestFolder temp;
  fs::create_directories(temp / "Looks" / "Old" / "Deep");
  Calls calls;
  LooksWatcher watcher({temp / "Looks"}, calls.handler());
  touch(temp / "Looks" / "Old" / "Deep" / "a.cube");  // below the start folder
  ASSERT_TRUE(calls.waitFor(1));
  int before = calls.settled();
  fs::create_directories(temp / "Looks" / "Kodak");
  ASSERT_TRUE(calls.waitFor(before + 1));
  before = calls.settled();
  touch(temp / "Looks" / "Kodak" / "2383.cube");
  EXPECT_TRUE(calls.waitFor(before + 1));
}

// Any change to a file in a watched folder or below is heard, not only the
// folder's own listing: a LUT rewritten in place is the common case.
TEST(LooksWatcher, EveryKindOfFileChangeIsHeard) {
  TestFolder temp;
  fs::create_directories(temp / "Looks" / "Kodak");
  const fs::path lut = temp / "Looks" / "Kodak" / "2383.cube";
  touch(lut);
  touch(temp / "Looks" / "warm.cube");
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"rewritten in place", [&] { touch(lut, "LUT_3D_SIZE 33\n"); }},
      {"appended to", [&] { std::ofstream(lut, std::ios::binary | std::ios::app) << "0 0 0\n"; }},
      {"attributes changed", [&] { fs::permissions(lut, fs::perms::owner_exec, fs::perm_options::add); }},
      {"moved", [&] { fs::rename(temp / "Looks" / "warm.cube", temp / "Looks" / "Kodak" / "warm.cube"); }},
      {"removed", [&] { fs::remove(lut); }},
  };
  Calls calls;
  LooksWatcher watcher({temp / "Looks"}, calls.handler());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = calls.settled();
    c.change();
    EXPECT_TRUE(calls.waitFor(before + 1));
  }
}

TEST(LooksWatcher, AStoppedOrDroppedWatcherIsSilent) {
  TestFolder temp;
  fs::create_directories(temp / "Looks");
  Calls stoppedCalls, droppedCalls, listening;
  LooksWatcher stopped({temp / "Looks"}, stoppedCalls.handler());
  stopped.stop();
  stopped.stop();
  { LooksWatcher dropped({temp / "Looks"}, droppedCalls.handler()); }
  LooksWatcher hearing({temp / "Looks"}, listening.handler());
  touch(temp / "Looks" / "a.cube");
  ASSERT_TRUE(listening.waitFor(1));
  listening.settled();  // every batch the change makes has come by now
  EXPECT_EQ(stoppedCalls.now(), 0);
  EXPECT_EQ(droppedCalls.now(), 0);
}

}  // namespace
}  // namespace korvessan
