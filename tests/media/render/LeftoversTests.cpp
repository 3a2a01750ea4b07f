/*
 * Runs the export sweep and the trash against real files in a temporary home folder. Each test
 * first points XDG_DATA_HOME into that home and creates the folder, so whatever is trashed lands
 * there and can be inspected. Items are back-dated with age() instead of waiting, and then
 * clearLeftovers or Trash::move is called. The checks look at what is left on disk and at the
 * trash's own record of it.
 */
#include "core/support/Trash.hpp"
#include "media/render/InterchangeExport.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <ctime>
#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Back-dates both access and modification time. Call it after the item's content is in place,
// since adding an entry to a folder renews the folder's modification time.
void age(const fs::path& item, double hours) {
  struct timeval times[2];
  ::gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= static_cast<time_t>(hours * 3600);
  times[1] = times[0];
  // lutimes changes a symbolic link itself, where utimes would follow it and age the target.
  ASSERT_EQ(::lutimes(item.c_str(), times), 0);
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LeftoversTest, MovesOnlyOldLeftoverFoldersToTheTrash) {
  TestFolder home;
  ScopedEnv dataHome("XDG_DATA_HOME", (home / "data").string());
  fs::create_directories(home / "data");
  fs::path work = home / "exports";
  fs::create_directories(work);
  const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  auto leftover = [&](const std::string& name, double hours, bool folder = true) {
    fs::path item = work / name;
    if (folder) {
      fs::create_directories(item);
      std::ofstream(item / "part.mov") << "x";
    } else {
      std::ofstream(item) << "x";
    }
    age(item, hours);
    return item;
  };
  // The only item that meets every condition; the ones below each miss one. Seven hours is swept
  // and five is not, so the age limit lies between them.
  fs::path old = leftover(".korvessan-" + uuid, 7);
  fs::path young = leftover(".korvessan-1f8fad5b-d9cb-469f-a165-70867728950e", 5);
  fs::path file = leftover(".korvessan-2f8fad5b-d9cb-469f-a165-70867728950e", 7, false);
  fs::path capital = leftover(".Korvessan-3f8fad5b-d9cb-469f-a165-70867728950e", 7);
  fs::path word = leftover(".korvessan-leftover", 7);
  // A complete identifier followed by one more character: the whole name has to match, not just
  // its beginning.
  fs::path tail = leftover(".korvessan-" + uuid + "x", 7);
  fs::path target = leftover("elsewhere", 7);
  fs::path link = work / ".korvessan-4f8fad5b-d9cb-469f-a165-70867728950e";
  fs::create_directory_symlink(target, link);
  // Link and target are both seven hours old, so age can't be what spares them.
  age(link, 7);

  // The argument is the package about to be written, which need not exist; the sweep covers the
  // folder around it.
  InterchangeExport::clearLeftovers(work / "Package");

  EXPECT_FALSE(fs::exists(old));
  fs::path trashed = home / "data" / "Trash" / "files" / (".korvessan-" + uuid);
  EXPECT_TRUE(fs::exists(trashed / "part.mov"));
  std::string info = slurp(home / "data" / "Trash" / "info" / (".korvessan-" + uuid + ".trashinfo"));
  // rfind from position 0 is a prefix test, which leaves the changing deletion date out of the
  // comparison.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + Trash::percentEncoded(old.string()) + "\nDeletionDate=", 0), 0u) << info;
  for (const fs::path& kept : {young, file, capital, word, tail, target}) {
    SCOPED_TRACE(kept.filename().string());
    EXPECT_TRUE(fs::exists(kept));
  }
  EXPECT_TRUE(fs::is_symlink(link)) << "a link named like a leftover stays";
  EXPECT_TRUE(fs::exists(target / "part.mov"));

  // Nothing to sweep, and a parent that does not exist, are both fine.
  InterchangeExport::clearLeftovers(home / "nowhere" / "Package");
}

// An export that runs for hours holds its folder's lock: another export's
// sweep leaves the folder alone until that export has ended.
TEST(LeftoversTest, KeepsTheFolderOfAnExportStillRunning) {
  TestFolder home;
  ScopedEnv dataHome("XDG_DATA_HOME", (home / "data").string());
  fs::create_directories(home / "data");
  fs::path running = home / "exports" / ".korvessan-5f8fad5b-d9cb-469f-a165-70867728950e";
  fs::create_directories(running / "Renders");
  int held = InterchangeExport::holdFolder(running);
  ASSERT_GE(held, 0);
  EXPECT_EQ(InterchangeExport::holdFolder(running), -1) << "one holder at a time";
  // Old enough to be swept, so only the lock can explain why the folder stays.
  age(running, 7);

  InterchangeExport::clearLeftovers(home / "exports" / "Second package");
  EXPECT_TRUE(fs::exists(running / "Renders"));

  // The export ended without moving its folder into place: a leftover now.
  ::close(held);
  InterchangeExport::clearLeftovers(home / "exports" / "Third package");
  EXPECT_FALSE(fs::exists(running));
}

TEST(TrashTest, TakesTheNextFreeNameAndEncodesThePath) {
  TestFolder home;
  ScopedEnv dataHome("XDG_DATA_HOME", (home / "data").string());
  fs::create_directories(home / "data");
  for (int i = 0; i < 2; ++i) {
    fs::path item = home / "a b%c";
    std::ofstream(item) << i;
    auto moved = Trash::move(item);
    ASSERT_TRUE(moved);
    // The first file still occupies its name in the trash when the second arrives, so the second
    // gets the suffix .2.
    EXPECT_EQ(moved->filename(), i == 0 ? "a b%c" : "a b%c.2");
  }
  // Slashes stay, a space becomes %20, the percent sign itself %25, and é is encoded as its two
  // UTF-8 bytes.
  EXPECT_EQ(Trash::percentEncoded("/x/a b%c/é"), "/x/a%20b%25c/%C3%A9");
  EXPECT_FALSE(Trash::move(home / "missing"));
}

}  // namespace
}  // namespace korvessan
