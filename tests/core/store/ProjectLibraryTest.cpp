/*
 * Runs the film library against real SQLite files and film folders in a temporary directory.
 * Stores are recorded through a library, then the rows are read back through list() to check path,
 * name, time and availability. Films can also wait in a folder beside the library file:
 * keepUnlisted() puts them there, and the next ProjectLibrary constructed on that file takes them
 * in and clears the folder, so those tests finish their setup before opening the library they
 * check. The last test works without the fixture, because it changes a process-wide environment
 * variable and must restore it.
 */
#include "core/store/ProjectLibrary.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <cstdlib>
#include <fstream>
#include <map>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

class ProjectLibraryTest : public ::testing::Test {
protected:
  // Nothing here creates lib/nested, so each test of this fixture also relies on the library
  // making the missing parent folders of its file.
  ProjectLibraryTest() : library(fs::path(temp / "lib/nested/projects.sqlite")) {}
  std::vector<ProjectEntry> rows() { return library.list(); }
  // Changes the name inside the stored JSON directly, without going through the store's own
  // update. The UPDATE has no WHERE clause, which fits a state table holding a single row.
  void rename(ProjectStore& store, const std::string& name) {
    store.database().write([&](Database& db) {
      auto doc = json::parse(db.fetchValue("SELECT payload FROM state")->bytes());
      doc["name"] = name;
      db.execute("UPDATE state SET payload = ?", {Blob{json::dump(doc)}});
    });
  }
  // Must stay declared before library: members are built in this order and destroyed in reverse,
  // so the folder exists before the database opens in it and outlives the open database.
  TempFolder temp;
  ProjectLibrary library;
};

TEST_F(ProjectLibraryTest, RecordingTwiceKeepsOneRowWithTheLatestValues) {
  auto store = ProjectStore::create(temp / "A.korvessan", "First");
  library.registerStore(*store);
  double firstTime = rows().at(0).lastOpened;
  rename(*store, "Second");
  library.registerStore(*store);
  auto list = rows();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Second");
  // Greater or equal, since both recordings may read the same clock value.
  EXPECT_GE(list[0].lastOpened, firstTime);
  // Compared in canonical form because the temporary folder may itself be reached through a link.
  EXPECT_EQ(list[0].path, fs::canonical(temp / "A.korvessan").string());
  EXPECT_EQ(list[0].id, list[0].path);
  EXPECT_EQ(list[0].projectID, ProjectLibrary::projectID(store->url()));
  EXPECT_TRUE(list[0].available);
  // The JSON form leaves out an absent projectID.
  ProjectEntry noID = list[0];
  noID.projectID.reset();
  EXPECT_FALSE(encode(noID).contains("projectID"));
  EXPECT_EQ(decode<ProjectEntry>(encode(list[0])), list[0]);
}

TEST_F(ProjectLibraryTest, LinksAreResolvedWhenRecordingNotWhenForgetting) {
  fs::create_directory(temp / "real");
  fs::create_directory_symlink(temp / "real", temp / "link");
  auto store = ProjectStore::create(temp / "link/Film.korvessan", "Film");
  library.registerStore(*store);
  // A second store on the same folder, opened by its real path. Both recordings must resolve to
  // one key, or the film would be listed twice.
  ProjectStore direct(temp / "real/Film.korvessan");
  library.registerStore(direct);
  auto list = rows();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].path, fs::canonical(temp / "real/Film.korvessan").string());

  // Forgetting a path that has no row is accepted quietly and leaves the others alone.
  library.forget(temp / "never/recorded");
  EXPECT_EQ(rows().size(), 1u);
  // Forgetting takes the path exactly as passed.
  library.forget(temp / "link/Film.korvessan");
  EXPECT_EQ(rows().size(), 1u);
  // This names the same folder, but its text differs from the recorded canonical path, so no row
  // matches.
  library.forget(temp / "real/../real/Film.korvessan");
  EXPECT_EQ(rows().size(), 1u);
  library.forget(fs::canonical(temp / "real/Film.korvessan"));
  EXPECT_TRUE(rows().empty());
}

TEST_F(ProjectLibraryTest, ListsTheHundredLatestAndMarksMissingFilms) {
  // Times run from 0 to 119, so the latest hundred are 119 down to 20. None of these folders
  // exist, which is why the first one is listed as unavailable.
  library.database().write([](Database& db) {
    for (int i = 0; i < 120; ++i)
      db.execute("INSERT INTO projects VALUES (?, 'p', ?, ?)",
                 {"/nowhere/" + std::to_string(i), "n" + std::to_string(i), double(i)});
  });
  auto list = rows();
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list.front().lastOpened, 119);
  EXPECT_EQ(list.back().lastOpened, 20);
  EXPECT_FALSE(list.front().available);

  auto store = ProjectStore::create(temp / "Gone.korvessan", "Gone");
  // Recorded at the current clock time, far above 119, so this film comes to the front of the
  // list.
  library.registerStore(*store);
  // Only the manifest goes and the folder stays: a folder without its manifest counts as missing.
  fs::remove(temp / "Gone.korvessan/manifest.json");
  EXPECT_FALSE(rows().front().available);
}

TEST_F(ProjectLibraryTest, ProjectIDOfAFolderNeverFails) {
  fs::create_directory(temp / "f");
  EXPECT_FALSE(ProjectLibrary::projectID(temp / "f"));
  // In turn: text that doesn't parse, an id that isn't a string, and valid JSON that isn't an
  // object. Each must give no id instead of throwing.
  for (const char* text : {"not json", R"({"projectID": 12})", R"(["projectID"])"}) {
    SCOPED_TRACE(text);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // projectID() reads it.
    std::ofstream(temp / "f/manifest.json") << text;
    EXPECT_FALSE(ProjectLibrary::projectID(temp / "f"));
  }
  std::ofstream(temp / "f/manifest.json") << R"({"projectID": "project-1"})";
  EXPECT_EQ(ProjectLibrary::projectID(temp / "f"), "project-1");
}

// Films kept waiting beside the library are listed by the next library
// opened on the file, each as it was kept: one still in its folder, never
// over a newer record of it; one that left its folder, one whose folder now
// holds another film and a kept file that can't be read are dropped; and
// nothing is left waiting. Registering a film takes it off the waiting.
TEST_F(ProjectLibraryTest, FilmsKeptWaitingAreListedByTheNextLibraryOpened) {
  // The same file the fixture's library already has open. That library took in its waiting films
  // when it was constructed, so the ones kept below stay waiting until another is opened.
  const fs::path file = temp / "lib/nested/projects.sqlite";
  auto kept = ProjectStore::create(temp / "Kept.korvessan", "Kept");
  auto newer = ProjectStore::create(temp / "Newer.korvessan", "Newer");
  auto left = ProjectStore::create(temp / "Left.korvessan", "Left");
  auto replaced = ProjectStore::create(temp / "Replaced.korvessan", "Replaced");
  auto listed = ProjectStore::create(temp / "Listed.korvessan", "Listed");
  for (ProjectStore* store : {kept.get(), newer.get(), left.get(), replaced.get(), listed.get()})
    ProjectLibrary::keepUnlisted(file, *store);
  // Recorded since by another program, which knows nothing of the waiting.
  library.database().write([&](Database& db) {
    // A minute ahead of now, so this row is certainly newer than the kept record, whose older name
    // must not replace "Newer since".
    db.execute("INSERT INTO projects (path, project_id, name, last_opened) VALUES (?, ?, ?, ?)",
               {fs::canonical(newer->url()).string(), *ProjectLibrary::projectID(newer->url()), "Newer since",
                store::now() + 60});
  });
  library.registerStore(*listed);
  fs::rename(temp / "Left.korvessan", temp / "Elsewhere");
  // Closes the store before its folder is deleted. The film created next at the same path has a
  // project id of its own, so the kept entry no longer fits the folder.
  replaced.reset();
  fs::remove_all(temp / "Replaced.korvessan");
  ProjectStore::create(temp / "Replaced.korvessan", "Another");
  const fs::path folder = ProjectLibrary::unlistedFolder(file);
  std::ofstream(folder / "unreadable.json") << "{not json";
  ProjectLibrary next(file);
  std::map<std::string, std::string> names;
  for (const ProjectEntry& entry : next.list()) names[fs::path(entry.path).filename().string()] = entry.name;
  EXPECT_EQ(names,
            (std::map<std::string, std::string>{
                {"Kept.korvessan", "Kept"}, {"Newer.korvessan", "Newer since"}, {"Listed.korvessan", "Listed"}}));
  // The whole folder must be gone, including the unreadable entry, or each later opening would
  // meet it again.
  EXPECT_FALSE(fs::exists(folder)) << "films are still kept waiting";
}

// Entries planted beside the library list a film under its own path, once,
// however they spell the way to it (doubled slashes, a trailing slash, a
// detour, a link), never under a relative path or another film's id; a time
// that is no real time or one to come lists a film not yet listed and
// neither renames nor pins one listed since. The folder is its owner's alone.
TEST_F(ProjectLibraryTest, EntriesPlantedBesideTheLibraryListAFilmOnlyAsItIs) {
  // Not the fixture's file, which lies one folder deeper, so this library starts empty.
  const fs::path file = temp / "lib/projects.sqlite";
  auto film = ProjectStore::create(temp / "A.korvessan", "A");
  auto listed = ProjectStore::create(temp / "B.korvessan", "B");
  auto waiting = ProjectStore::create(temp / "C.korvessan", "C");
  const std::string own = fs::canonical(film->url()).string();
  const std::string id = *ProjectLibrary::projectID(film->url());
  fs::create_directories(temp / "sub");
  fs::create_directory_symlink(own, temp / "link");
  {
    // The inner scope closes this library before the next one opens the file.
    ProjectLibrary first(file);
    first.registerStore(*listed);
  }
  // B is the only film recorded so far, so the front row holds its time. It is kept to show later
  // that no planted entry moved it.
  const double before = ProjectLibrary(file).list().front().lastOpened;
  // Besides leaving C waiting, this creates the folder that the planted entries are written into.
  ProjectLibrary::keepUnlisted(file, *waiting);
  const fs::path folder = ProjectLibrary::unlistedFolder(file);
  EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // Writes an entry by joining raw text. The time goes in without quotes so that it stays a JSON
  // number, and nothing is escaped, so names and paths passed here must not contain quotes or
  // backslashes.
  const auto plant = [&](const std::string& as, const std::string& path, const std::string& projectID,
                         const std::string& name, const std::string& at) {
    std::ofstream(folder / (as + ".json")) << R"({"lastOpened":)" << at << R"(,"name":")" << name << R"(","path":")"
                                           << path << R"(","projectID":")" << projectID << R"("})";
  };
  // A second in the past, so the plain entries can't be taken for ones with a time still to come.
  const std::string now = std::to_string(store::now() - 1);
  plant("plain", own, id, "A", now);
  plant("doubled", "/" + own, id, "A", now);
  plant("trailing", own + "/", id, "A", now);
  plant("detour", fs::path(temp / "sub/../A.korvessan").string(), id, "A", now);
  plant("link", fs::path(temp / "link").string(), id, "A", now);
  plant("relative", "A.korvessan", id, "Relative", now);
  plant("another's id", own, *ProjectLibrary::projectID(listed->url()), "Wrong", now);
  // 1e300 parses as a finite number, so a test for infinity alone would let it through, and sorted
  // by time it would keep B at the top for good.
  plant("far future", fs::canonical(listed->url()).string(), *ProjectLibrary::projectID(listed->url()), "Pinned",
        "1e300");
  plant("tomorrow", fs::canonical(listed->url()).string(), *ProjectLibrary::projectID(listed->url()), "Tomorrow",
        std::to_string(store::now() + 86400));
  ProjectLibrary next(file);
  std::map<std::string, std::pair<std::string, double>> seen;
  // Keyed by path, so a spelling that was not resolved would show up as a fourth key beside A, B
  // and C.
  for (const ProjectEntry& entry : next.list()) seen[entry.path] = {entry.name, entry.lastOpened};
  ASSERT_EQ(seen.size(), 3u) << "films listed more than once, or under paths of their own";
  EXPECT_EQ(seen[own].first, "A");
  EXPECT_EQ(seen[fs::canonical(waiting->url()).string()].first, "C");
  const auto b = seen[fs::canonical(listed->url()).string()];
  EXPECT_EQ(b.first, "B") << "a listed film was renamed";
  EXPECT_EQ(b.second, before) << "a listed film was pinned";
  EXPECT_FALSE(fs::exists(folder)) << "entries are still waiting";
}

TEST(ProjectLibraryPlace, TheEnvironmentChoosesTheFile) {
  const char* saved = std::getenv("KORVESSAN_LIBRARY_PATH");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("KORVESSAN_LIBRARY_PATH", "/tmp/some/library.sqlite", 1);
  EXPECT_EQ(ProjectLibrary::defaultURL(), fs::path("/tmp/some/library.sqlite"));
  // An empty value counts as unset and leads to the fallback path.
  setenv("KORVESSAN_LIBRARY_PATH", "", 1);
  fs::path fallback = ProjectLibrary::defaultURL();
  EXPECT_EQ(fallback.filename(), "projects.sqlite");
  EXPECT_EQ(fallback.parent_path().filename(), "Korvessan");
  // Tests run in test mode: the fallback is a private temporary folder.
  if (std::getenv("KORVESSAN_TESTING")) {
    EXPECT_EQ(fallback.parent_path().parent_path().filename(), "KorvessanTestData");
    // Constructed without a path, it opens the fallback file and creates it.
    ProjectLibrary library;
    EXPECT_TRUE(fs::exists(fallback));
  }
  // Puts back the earlier state, telling unset from set, so that later tests in this process see
  // the environment they expect.
  if (keep)
    setenv("KORVESSAN_LIBRARY_PATH", keep->c_str(), 1);
  else
    unsetenv("KORVESSAN_LIBRARY_PATH");
}

}  // namespace
