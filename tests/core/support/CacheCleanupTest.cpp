/*
 * Checks which folders cache cleanup may delete, and which it must leave, on real folders in a
 * temporary place. The fixture points KORVESSAN_CACHE_DIR there, so the path lookups and the
 * cleanup calls work on the same throwaway folder. Tests fill it with folders whose dates are set
 * by hand, then compare the returned counts and bytes with what is left on disk. Writing into a
 * folder renews its date, so dates have to be set after the writes.
 */
#include "core/KorvessanError.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/CacheCleanup.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;
using CleanupDate = CacheCleanup::Date;
using namespace std::chrono_literals;

namespace {

// Seconds, 7 * 86,400; handed to prune as the age a cache must exceed.
constexpr double kWeek = 604800;
const std::string kA = "project-0a1b2c3d-0000-4000-8000-00000000000a";
const std::string kB = "project-0a1b2c3d-0000-4000-8000-00000000000b";
const std::string kC = "project-0a1b2c3d-0000-4000-8000-00000000000c";
const std::string kD = "project-0a1b2c3d-0000-4000-8000-00000000000d";

class CacheCleanupTest : public ::testing::Test {
protected:
  // Reads temp, which therefore has to be declared before cacheDir: members are built in the order
  // of declaration, not of this list.
  CacheCleanupTest() : cacheDir("KORVESSAN_CACHE_DIR", (temp / "caches").string()) {
    fs::create_directories(temp / "caches");
  }
  fs::path caches() const { return KorvessanPaths::caches(); }
  // Sets both access and modification time, split into whole seconds and the remaining
  // nanoseconds. A symbolic link would be dated itself, not its target.
  static void setDate(const fs::path& p, CleanupDate d) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d.time_since_epoch()).count();
    timespec t[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    utimensat(AT_FDCWD, p.c_str(), t, AT_SYMLINK_NOFOLLOW);
  }
  // A cache folder holding one file of `bytes`, everything dated `d`.
  fs::path cacheFolder(const std::string& name, CleanupDate d, size_t bytes = 100) {
    fs::path f = caches() / name;
    fs::create_directories(f / "Frames");
    // The unnamed stream closes at the end of this statement, so the bytes are on file before the
    // dates are set; a later write would renew them.
    std::ofstream(f / "Frames" / "1.jpg") << std::string(bytes, 'x');
    setDate(f / "Frames" / "1.jpg", d);
    setDate(f / "Frames", d);
    setDate(f, d);
    return f;
  }
  TestFolder temp;
  ScopedEnv cacheDir;
  // Taken once per test, so ages built from it and the time given to prune agree exactly.
  CleanupDate now = std::chrono::time_point_cast<CleanupDate::duration>(std::chrono::system_clock::now());
};

TEST_F(CacheCleanupTest, OnlyProjectIdsNameCacheFoldersInsideTheCachesFolder) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {kA, true},
      {"project-0A1B2C3D-0000-4000-8000-00000000000A", true},
      {"project-", false},
      {"project-../../etc", false},
      {"project-0a1b2c3d-0000-4000-8000-00000000000a/..", false},
      {"project-0a1b2c3d_0000-4000-8000-00000000000a", false},
      {"project-0a1b2c3d-0000-4000-8000-00000000000g", false},
      {"job-0a1b2c3d-0000-4000-8000-00000000000a", false},
      {"..", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KorvessanPaths::isFilmCacheName(c.name), c.ok);
    // A well-formed name is enough here: no folder for kA has been made yet, and it still gets a
    // path.
    EXPECT_EQ(KorvessanPaths::filmCache(c.name).has_value(), c.ok);
  }
  // A link in the caches folder that leads elsewhere is no film cache.
  fs::create_directories(temp / "elsewhere");
  // The name kB is valid, so only the place the link leads to can make the lookups below refuse
  // it.
  fs::create_directory_symlink(temp / "elsewhere", caches() / kB);
  EXPECT_FALSE(KorvessanPaths::filmCache(kB));
  EXPECT_THROW(KorvessanPaths::cacheForFilm(kB), KorvessanError);
  EXPECT_EQ(KorvessanPaths::cacheForFilm(kA), caches() / kA);
  CacheCleanup::forget(temp / "Film.korvessan", kB, nullptr);
  EXPECT_TRUE(fs::exists(temp / "elsewhere"));
  EXPECT_EQ(CacheCleanup::dropDecodedAudio(kB), 0);
}

TEST_F(CacheCleanupTest, ForgettingRemovesTheCacheAndBothFormsOfThePath) {
  cacheFolder(kA, now);
  // Without an id no cache is touched, so the folder for kA must survive this call.
  CacheCleanup::forget(temp / "x", std::nullopt, nullptr);
  EXPECT_TRUE(fs::exists(caches() / kA));
  CacheCleanup::forget(temp / "x", kA, nullptr);
  EXPECT_FALSE(fs::exists(caches() / kA));
  CacheCleanup::forget(temp / "x", kA, nullptr);  // already gone: quietly nothing

  ProjectLibrary library(temp / "lib/projects.sqlite");
  fs::create_directories(temp / "real");
  fs::create_directory_symlink(temp / "real", temp / "link");
  auto store = ProjectStore::create(temp / "link/Film.korvessan", "Film");
  library.registerStore(*store);
  ASSERT_EQ(library.list().size(), 1u);
  // The film was created through a link, so its path has two spellings. Forgetting it by the
  // link's spelling must clear the entry whichever one the library recorded.
  CacheCleanup::forget(temp / "link/Film.korvessan", std::nullopt, &library);
  EXPECT_TRUE(library.list().empty());
}

TEST_F(CacheCleanupTest, PruneRemovesStaleCachesOfFilmsThatAreNotAvailable) {
  ProjectLibrary library(temp / "lib/projects.sqlite");
  auto kept = ProjectStore::create(temp / "Kept.korvessan", "Kept");
  auto gone = ProjectStore::create(temp / "Gone.korvessan", "Gone");
  auto away = ProjectStore::create(temp / "Away.korvessan", "Away");
  for (auto* s : {kept.get(), gone.get(), away.get()}) library.registerStore(*s);
  // The ids are read while the films still exist, as two of the films are deleted just below.
  auto keptID = *ProjectLibrary::projectID(temp / "Kept.korvessan");
  auto goneID = *ProjectLibrary::projectID(temp / "Gone.korvessan");
  fs::remove_all(temp / "Gone.korvessan");  // trashed
  fs::remove_all(temp / "Away.korvessan");  // gone, but not by the trash
  std::string gonePath;                     // as the library recorded it
  for (const auto& e : library.list()) {
    if (fs::path(e.path).filename() == "Gone.korvessan") gonePath = e.path;
  }

  CleanupDate old = now - 8 * 24h;
  cacheFolder(keptID, old);       // an available film: kept
  cacheFolder(goneID, old, 300);  // its film is gone: removed
  cacheFolder(kA, old, 50);       // unknown film: removed
  // The folder and its Frames are eight days old; a single newer entry must be enough to keep the
  // whole cache.
  fs::path fresh = cacheFolder(kB, old);
  std::ofstream(fresh / "new.txt") << "x";  // one entry changed an hour ago
  setDate(fresh / "new.txt", now - 1h);
  // Creating new.txt renewed the folder's own date. Setting it back leaves the entry as the only
  // sign of recent use.
  setDate(fresh, old);
  cacheFolder(kC, now - std::chrono::seconds(604800));  // exactly a week: stays
  cacheFolder(kD, now - std::chrono::seconds(604801));  // a second older: goes
  // As old as the removed ones, but this name and the next are not those of film caches, so prune
  // must pass them over.
  cacheFolder("." + kA.substr(1), old);
  cacheFolder("Library", old);

  auto result = CacheCleanup::prune({gonePath}, &library, kWeek, now);
  // Three folders go: 300 bytes for goneID, 50 for kA and 100 for kD, 450 in all.
  EXPECT_EQ(result, (CacheCleanup::PruneResult{3, 300 + 50 + 100}));
  for (const auto& [name, present] : std::vector<std::pair<std::string, bool>>{{keptID, true},
                                                                               {goneID, false},
                                                                               {kA, false},
                                                                               {kB, true},
                                                                               {kC, true},
                                                                               {kD, false},
                                                                               {"." + kA.substr(1), true},
                                                                               {"Library", true}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::exists(caches() / name), present);
  }
  // The trashed film left the library; the one gone some other way stays listed.
  std::vector<std::string> paths;
  for (const auto& e : library.list()) paths.push_back(fs::path(e.path).filename().string());
  // Sorted so that the check doesn't depend on the order in which the library lists films.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"Away.korvessan", "Kept.korvessan"}));

  // Without a library nothing is kept by id.
  EXPECT_EQ(CacheCleanup::prune({}, nullptr, kWeek, now), (CacheCleanup::PruneResult{1, 100}));
  // Of the folders left, only this one is both stale and named as a film cache. The library alone
  // had protected it, so its 100 bytes are the whole result.
  EXPECT_FALSE(fs::exists(caches() / keptID));
  // No caches folder at all.
  fs::remove_all(caches());
  EXPECT_EQ(CacheCleanup::prune({}, nullptr, kWeek, now), (CacheCleanup::PruneResult{}));
}

TEST_F(CacheCleanupTest, TouchedAndSizeHelpers) {
  EXPECT_EQ(CacheCleanup::lastTouched(temp / "missing"), CleanupDate::min());
  EXPECT_EQ(CacheCleanup::size(temp / "missing"), 0);
  fs::path f = cacheFolder(kA, now - 48h, 10);
  std::ofstream(f / ".hidden") << "12345";
  setDate(f / ".hidden", now - 2h);
  setDate(f, now - 48h);
  // The newest date wins: the folder and Frames are 48 hours old, the hidden file two.
  EXPECT_EQ(CacheCleanup::lastTouched(f), now - 2h);
  // Added after the date check, because a new entry renews the folder's date.
  fs::create_symlink("/etc/hostname", f / "link");
  // 10 bytes in Frames plus 5 in the hidden file; the link adds nothing.
  EXPECT_EQ(CacheCleanup::size(f), 15);
}

TEST_F(CacheCleanupTest, DroppingDecodedSoundTakesOnlyCafFilesOfTwoFolders) {
  EXPECT_EQ(CacheCleanup::dropDecodedAudio(kA), 0);
  fs::path f = caches() / kA;
  fs::create_directories(f / "Audio/deep");
  std::ofstream(f / "a.caf") << std::string(10, 'x');
  std::ofstream(f / "b.CAF") << "x";
  std::ofstream(f / "c.txt") << "x";
  std::ofstream(f / "Audio/d.caf") << std::string(20, 'x');
  std::ofstream(f / "Audio/deep/e.caf") << "x";
  // 10 bytes from a.caf plus 20 from Audio/d.caf. The capital extension doesn't match, and the
  // search doesn't go below Audio.
  EXPECT_EQ(CacheCleanup::dropDecodedAudio(kA), 30);
  EXPECT_FALSE(fs::exists(f / "a.caf"));
  EXPECT_FALSE(fs::exists(f / "Audio/d.caf"));
  for (const char* left : {"b.CAF", "c.txt", "Audio/deep/e.caf"}) EXPECT_TRUE(fs::exists(f / left)) << left;
  // A name that is no project id yields zero instead of an error.
  EXPECT_EQ(CacheCleanup::dropDecodedAudio("project-x"), 0);
}

}  // namespace
