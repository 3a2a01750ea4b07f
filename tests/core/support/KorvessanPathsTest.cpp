/*
 * Drives the KorvessanPaths getters and folder checks against environments and folder trees that
 * each test builds inside a TestFolder. The getters answer from environment variables, and in one
 * test from a user-dirs.dirs file, so the variables a test depends on are pinned with ScopedEnv
 * before it asks. The folder checks are run against a real file standing where a folder belongs,
 * and the KorvessanError that comes back is compared by code and often by its full message. Two
 * helpers, makeFolder and checkStillUsable, treat paths under the caches differently from paths
 * outside them, so one test sets KORVESSAN_CACHE_DIR first to say where the caches are.
 */
#include "core/KorvessanError.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;

TEST(KorvessanPaths, OverrideThenTestModeThenDefault) {
  TestFolder tmp;
  // Test mode puts its folders under TMPDIR, so pointing it at the test's own folder makes the
  // expected paths known and keeps them off the real temporary folder.
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  ScopedEnv home("HOME", "/home/someone");
  ScopedEnv cacheHome("XDG_CACHE_HOME", std::nullopt);
  // The two defaults come from different bases: with no XDG_CACHE_HOME the caches fall back to
  // HOME/.cache, while the tools follow this absolute value to /data/Korvessan/Tools.
  ScopedEnv dataHome("XDG_DATA_HOME", "/data");

  struct Case {
    const char* name;
    // An unset variable (nullopt) and an empty one ("") are separate inputs; the fourth case shows
    // that an empty override leaves test mode in charge.
    std::optional<std::string> testing, cacheDir, toolsDir;
    fs::path caches, tools;
  };
  const Case cases[] = {
      {"defaults", std::nullopt, std::nullopt, std::nullopt, "/home/someone/.cache/korvessan", "/data/Korvessan/Tools"},
      {"test mode", "1", std::nullopt, std::nullopt, tmp / "KorvessanTestCaches", tmp / "KorvessanTestTools"},
      {"only exactly 1 is test mode", "yes", std::nullopt, std::nullopt, "/home/someone/.cache/korvessan",
       "/data/Korvessan/Tools"},
      {"empty overrides are ignored", "1", "", "", tmp / "KorvessanTestCaches", tmp / "KorvessanTestTools"},
      {"overrides win over test mode", "1", "/c/d", "rel/tools", "/c/d", "rel/tools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv t("KORVESSAN_TESTING", c.testing);
    ScopedEnv cd("KORVESSAN_CACHE_DIR", c.cacheDir);
    ScopedEnv td("KORVESSAN_TOOLS_DIR", c.toolsDir);
    // Compared as optionals, so an unset variable counts as not testing, and "yes" differs from
    // "1" just as much.
    EXPECT_EQ(KorvessanPaths::isTesting(), c.testing == std::optional<std::string>("1"));
    EXPECT_EQ(KorvessanPaths::caches(), c.caches);
    EXPECT_EQ(KorvessanPaths::tools(), c.tools);
    const std::string film = "project-0a1b2c3d-0000-4000-8000-00000000000a";
    EXPECT_EQ(KorvessanPaths::cacheForFilm(film), c.caches / film);
  }
  // Two of the cases resolved to this folder, so it would exist by now if asking for a path also
  // created it.
  EXPECT_FALSE(fs::exists(tmp / "KorvessanTestCaches")) << "getters never create their folder";
}

TEST(KorvessanPaths, XdgFoldersIgnoreRelativeValuesAndReadUserDirs) {
  TestFolder tmp;
  ScopedEnv home("HOME", tmp.path().string());
  // A relative value is passed over as if unset, which is why the state folder is expected under
  // HOME/.local/state.
  ScopedEnv state("XDG_STATE_HOME", "relative/state");
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv videos("XDG_VIDEOS_DIR", std::nullopt);
  ScopedEnv desktop("XDG_DESKTOP_DIR", std::nullopt);
  EXPECT_EQ(KorvessanPaths::stateHome(), tmp / ".local/state");
  EXPECT_EQ(KorvessanPaths::state(), tmp / ".local/state/Korvessan");
  // Asked before user-dirs.dirs exists, so these two answers are the plain fallbacks under HOME.
  // Writing the file first would leave the fallback untested.
  EXPECT_EQ(KorvessanPaths::videosFolder(), tmp / "Videos");
  EXPECT_EQ(KorvessanPaths::desktopFolder(), tmp / "Desktop");

  fs::create_directories(tmp / ".config");
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the getters read it. One entry needs $HOME expanded and the other is an absolute path
  // taken as it stands.
  std::ofstream(tmp / ".config/user-dirs.dirs")
      << "# comment\nXDG_VIDEOS_DIR=\"$HOME/Films\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n";
  // The same getters now give other answers, so they can't keep the result of their first call.
  EXPECT_EQ(KorvessanPaths::videosFolder(), tmp / "Films");
  EXPECT_EQ(KorvessanPaths::desktopFolder(), "/srv/desk");
}

TEST(KorvessanPaths, FilmIdsCannotLeaveTheCachesFolder) {
  // The last id is a well-formed one followed by "/..", so matching only the start of the text
  // would let it through. "project-1" has the right prefix but not the rest of the form.
  for (const char* bad :
       {"", ".", "..", "../x", "a/b", "project-1", "project-0a1b2c3d-0000-4000-8000-00000000000a/.."}) {
    SCOPED_TRACE(bad);
    try {
      KorvessanPaths::cacheForFilm(bad);
      FAIL() << "accepted";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_film_id");
    }
  }
}

// A cache folder that can't be used is told by what is wrong with it: a file
// or a pipe where the folder belongs isn't a folder, whoever may write it.
TEST(KorvessanPaths, ACacheFolderInTheWayOfAFileIsSaidToBeNoFolder) {
  // Both cases share this root, but each puts its file at a different path, so the first file
  // doesn't stand in the way of the second case.
  TestFolder root;
  const fs::path caches = root / "caches";
  const std::string film = "project-0a1b2c3d-0000-4000-8000-00000000000a";
  struct Case {
    const char* name;
    fs::path at;       // what is made in the way
    fs::path checked;  // the folder asked for
  };
  // In the second case two levels are missing below the file: above/caches/film is asked for while
  // only above exists. The check has to climb to the nearest thing that is there.
  const Case cases[] = {{"the cache folder a file", caches, caches / film},
                        {"a file above the cache folder", root / "above", root / "above" / "caches" / film}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(c.at) << "x";
    try {
      KorvessanPaths::checkUsable(c.checked);
      FAIL() << "used";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "cache_unavailable");
      // The message names the file in the way, not the folder asked for, since that is the path
      // the user has to change.
      EXPECT_EQ(e.message(), "Korvessan’s cache folder " + c.at.string() +
                                 " can’t be used (it isn’t a folder), so this wasn’t done. Make it a folder this "
                                 "program can read and write, or set KORVESSAN_CACHE_DIR to one that is.");
    }
  }
}

// Work that makes a folder under the caches says a folder in the way as the
// cache's; one outside the caches fails as the system says, as before.
TEST(KorvessanPaths, AFolderMadeUnderTheCachesIsSaidAsTheCachesWhenItCantBe) {
  TestFolder root;
  const fs::path caches = root / "caches";
  ScopedEnv cacheDir("KORVESSAN_CACHE_DIR", caches.string());
  const fs::path film = caches / "project-0a1b2c3d-0000-4000-8000-00000000000a";
  fs::create_directories(film);
  // Frames hasn't been made yet, so the answer can't depend on the folder existing.
  EXPECT_TRUE(KorvessanPaths::insideCaches(film / "Frames"));
  EXPECT_TRUE(KorvessanPaths::insideCaches(caches));
  // "caches-other" begins with the same letters as "caches", so the comparison must go by whole
  // path components and not by text prefix.
  EXPECT_FALSE(KorvessanPaths::insideCaches(root / "caches-other/Frames"));
  // The ".." has to be resolved before comparing: this path starts with the caches folder but
  // means root/elsewhere.
  EXPECT_FALSE(KorvessanPaths::insideCaches(caches / "../elsewhere"));
  KorvessanPaths::makeFolder(film / "Frames/deep");
  EXPECT_TRUE(fs::is_directory(film / "Frames/deep"));

  // A file now sits where the parent of Audio/part belongs. The expected message names Audio,
  // although Audio/part is what gets asked for.
  std::ofstream(film / "Audio") << "x";
  const std::string said = "Korvessan’s cache folder " + (film / "Audio").string() +
                           " can’t be used (it isn’t a folder), so this wasn’t done. Make it a folder this program can "
                           "read and write, or set KORVESSAN_CACHE_DIR to one that is.";
  // Under the caches both overloads throw the KorvessanError. A caller passing an error_code must
  // still expect an exception there.
  for (const bool withCode : {false, true}) {
    SCOPED_TRACE(withCode ? "answered in an error code" : "thrown");
    try {
      std::error_code error;
      if (withCode)
        KorvessanPaths::makeFolder(film / "Audio/part", error);
      else
        KorvessanPaths::makeFolder(film / "Audio/part");
      FAIL() << "made";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "cache_unavailable");
      EXPECT_EQ(e.message(), said);
    }
    try {
      KorvessanPaths::checkStillUsable(film / "Audio/part");
      FAIL() << "said to be usable";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.message(), said);
    }
  }
  // A folder that is there and usable passes silently; a throw here would fail the test.
  KorvessanPaths::checkStillUsable(film / "Frames");

  // The same obstacle outside the caches: one overload fills the error_code, the other throws
  // filesystem_error, and checkStillUsable has no complaint because the path isn't the cache's.
  std::ofstream(root / "elsewhere") << "x";
  std::error_code error;
  KorvessanPaths::makeFolder(root / "elsewhere/part", error);
  EXPECT_TRUE(error);
  EXPECT_THROW(KorvessanPaths::makeFolder(root / "elsewhere/part"), fs::filesystem_error);
  EXPECT_NO_THROW(KorvessanPaths::checkStillUsable(root / "elsewhere/part"));
}
