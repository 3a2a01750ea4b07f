/*
 * Takes LockedFile locks on files in a test folder, to show that a second holder blocks until the
 * first is destroyed and that a failed lock reports the step and errno that stopped it.
 */
#include "core/support/LockedFile.hpp"

#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

using namespace korvessan;
using korvessan::testing::TestFolder;

namespace fs = std::filesystem;

TEST(LockedFile, ASecondHolderWaitsUntilTheFirstGoes) {
  TestFolder folder;
  const fs::path file = folder / "turn.lock";
  // Held in an optional so that reset() can release it partway through the test, while the second
  // thread is still waiting.
  std::optional<LockedFile> first(std::in_place, file, 0600, LockedFile::Links::refuse);
  ASSERT_TRUE(first->held());
  EXPECT_TRUE(fs::exists(file));

  std::atomic<bool> taken = false;
  std::thread second([&] {
    const LockedFile lock(file, 0600, LockedFile::Links::refuse);
    taken = lock.held();
  });
  // Each hold is an open file of its own, so the second waits even in this process.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(taken.load());
  // Destroying the first lock lets the second thread's constructor return. It has to come before
  // join(), which would otherwise wait for a thread that waits for this lock.
  first.reset();
  second.join();
  EXPECT_TRUE(taken.load());
}

TEST(LockedFile, SaysWhyItHoldsNothing) {
  TestFolder folder;
  // The link dangles: its target doesn't exist until the case that follows links opens it.
  fs::create_symlink(folder / "elsewhere", folder / "planted.lock");
  struct Case {
    const char* name;
    fs::path file;
    LockedFile::Links links;
    LockedFile::Failure failure;
    int error;
  };
  const Case cases[] = {
      {"a link where links are refused", folder / "planted.lock", LockedFile::Links::refuse, LockedFile::Failure::open,
       ELOOP},
      {"a link where links are followed", folder / "planted.lock", LockedFile::Links::follow, LockedFile::Failure::none,
       0},
      {"a folder that isn't there", folder / "missing" / "x.lock", LockedFile::Links::follow, LockedFile::Failure::open,
       ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LockedFile lock(c.file, 0600, c.links);
    EXPECT_EQ(lock.failure(), c.failure);
    // held() and failure() must agree: a lock is held exactly when the failure is none.
    EXPECT_EQ(lock.held(), c.failure == LockedFile::Failure::none);
    EXPECT_EQ(lock.error(), c.error);
  }
  // The followed link made its target.
  EXPECT_TRUE(fs::exists(folder / "elsewhere"));
}
