#include "core/json/Json.hpp"
#include "core/store/OpenFilms.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <map>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

using FilmFolderTest = FilmFixture;

TEST_F(FilmFolderTest, CreationMakesTheSchemaTheFirstRowsAndTheManifest) {
  EXPECT_EQ(sqliteShell(databasePath(), ".schema"),
            readText(fs::path(KORVESSAN_SOURCE_DIR) / "tests/core/store/film_schema.sql"));
  EXPECT_EQ(sqliteShell(databasePath(), "PRAGMA journal_mode; PRAGMA user_version;"), "wal\n1\n");
  EXPECT_EQ(sqliteShell(databasePath(), "PRAGMA integrity_check"), "ok\n");

  auto [state, revision, event] = store->database().read([](Database& db) {
    return std::tuple(db.fetchAll("SELECT * FROM state"), db.fetchAll("SELECT * FROM revisions"),
                      db.fetchAll("SELECT * FROM events"));
  });
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0].integer("id"), 1);
  EXPECT_EQ(state[0].integer("revision"), 0);
  ASSERT_EQ(revision.size(), 1u);
  EXPECT_EQ(revision[0].integer("revision"), 0);
  EXPECT_EQ(revision[0].text("summary"), "Created project");
  EXPECT_EQ(revision[0].bytes("payload"), state[0].bytes("payload"));
  ASSERT_EQ(event.size(), 1u);
  EXPECT_EQ(event[0].text("kind"), "project.created");
  EXPECT_EQ(event[0].integer("revision"), 0);
  EXPECT_EQ(event[0].text("summary"), "Created Film");
  EXPECT_EQ(count("idempotency"), 0);
  EXPECT_EQ(store->revision(), 0);

  JSONValue document = json::parse(state[0].bytes("payload"));
  EXPECT_EQ(document["name"], "Film");
  EXPECT_EQ(document["editRevision"], 0);
  EXPECT_EQ(document["sequences"][0]["name"], "Main edit");
  JSONValue manifest = json::parse(readText(folder() + "/manifest.json"));
  EXPECT_EQ(manifest, JSONValue({{"format", "korvessan"}, {"projectID", document["id"]}, {"schemaVersion", 1}}));
  EXPECT_EQ(ProjectLibrary::projectID(folder()), document["id"].get<std::string>());
  // No temporary is left beside the manifest.
  for (const auto& entry : fs::directory_iterator(folder()))
    EXPECT_EQ(entry.path().filename().string().rfind(".manifest", 0), std::string::npos);
}

TEST(FilmFolder, CreationRefusesAnythingAlreadyThereAndTouchesNothing) {
  TempFolder temp;
  fs::create_directory(temp / "empty");
  writeText(temp / "file", "x");
  fs::create_symlink(temp / "nowhere", temp / "dangling");
  for (const char* name : {"empty", "file", "dangling"}) {
    SCOPED_TRACE(name);
    auto e = failure([&] { ProjectStore::create(temp / name, "Film"); });
    EXPECT_EQ(e.code(), "project_exists");
    EXPECT_EQ(e.message(), "A file or project already exists at " + (temp / name) + ".");
  }
  EXPECT_TRUE(fs::is_empty(temp / "empty"));
  EXPECT_EQ(readText(temp / "file"), "x");
  EXPECT_FALSE(fs::exists(temp / "nowhere"));
}

TEST(FilmFolder, CreationMakesMissingParents) {
  TempFolder temp;
  auto store = ProjectStore::create(temp / "a/b/Film.korvessan", "Film");
  EXPECT_TRUE(fs::exists(temp / "a/b/Film.korvessan/manifest.json"));
  EXPECT_EQ(store->url(), fs::path(temp / "a/b/Film.korvessan"));
}

// A creation that fails after making its folder removes what it made, and
// only that: here the database cannot grow past a tiny file size limit.
TEST(FilmFolder, AFailedCreationRemovesOnlyWhatItMade) {
  TempFolder temp;
  writeText(temp / "keep.txt", "mine");
  pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      ProjectStore::create(temp / "new/parent/Film.korvessan", "Film");
      _exit(0);
    } catch (const KorvessanError& e) {
      _exit(e.code() == "file_too_large" ? 3 : 4);
    } catch (...) {
      _exit(5);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_FALSE(fs::exists(temp / "new"));
  EXPECT_EQ(readText(temp / "keep.txt"), "mine");
}

TEST_F(FilmFolderTest, OpeningChecksTheDatabaseAndTheManifest) {
  store.reset();
  fs::path film = folder();
  auto manifest = readText(film / "manifest.json");

  struct Case {
    const char* manifest;
    const char* code;  // empty: opens
  };
  for (auto c : std::vector<Case>{{R"({"format":"korvessan","projectID":"p","schemaVersion":1.0})", ""},
                                  {R"({"format":"korvessan","schemaVersion":1,"extra":[1]})", ""},
                                  {R"({"format":"korvessan","schemaVersion":2})", "unsupported_project"},
                                  {R"({"format":"korvessan","schemaVersion":"1"})", "unsupported_project"},
                                  {R"({"format":"korvessan"})", "unsupported_project"},
                                  {R"({"format":"other","schemaVersion":1})", "unsupported_project"},
                                  {R"([{"format":"korvessan","schemaVersion":1}])", "unsupported_project"},
                                  {R"(not json)", "invalid_json"}}) {
    SCOPED_TRACE(c.manifest);
    writeText(film / "manifest.json", c.manifest);
    if (*c.code == 0) {
      EXPECT_NO_THROW(ProjectStore{film});
    } else {
      auto e = failure([&] { ProjectStore{film}; });
      EXPECT_EQ(e.code(), c.code);
      if (e.code() == "unsupported_project") {
        EXPECT_EQ(e.message(), "Unsupported Korvessan project format.");
      }
    }
  }

  fs::remove(film / "manifest.json");
  EXPECT_EQ(failure([&] { ProjectStore{film}; }).code(), "file_error");

  writeText(film / "manifest.json", manifest);
  fs::rename(film / "project.sqlite", temp / "moved.sqlite");
  auto e = failure([&] { ProjectStore{film}; });
  EXPECT_EQ(e.code(), "project_not_found");
  EXPECT_EQ(e.message(), "No Korvessan project at " + film.string() + ".");
  EXPECT_FALSE(fs::exists(film / "project.sqlite"));
}

TEST_F(FilmFolderTest, OpeningAddsMissingTablesAndLeavesRowsAlone) {
  store->database().write([](Database& db) {
    db.execute("INSERT INTO looks (key, payload) VALUES ('film', x'7b7d')");
    db.execute("DROP TABLE editor_runs; DROP TABLE directing; DROP TABLE index_fts;");
  });
  store.reset();
  ProjectStore reopened(folder());
  std::string dump = sqliteShell(databasePath(), ".dump");
  EXPECT_EQ(sqliteShell(databasePath(), ".schema editor_runs"),
            "CREATE TABLE editor_runs (id TEXT PRIMARY KEY, payload BLOB NOT NULL, created_at "
            "DOUBLE NOT NULL);\n");
  EXPECT_NE(sqliteShell(databasePath(), ".schema directing"), "");
  EXPECT_NE(sqliteShell(databasePath(), ".schema index_fts"), "");
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT key FROM looks"), "film\n");
  // An up-to-date film is not changed by opening it again.
  ProjectStore again(folder());
  EXPECT_EQ(sqliteShell(databasePath(), ".dump"), dump);
}

TEST_F(FilmFolderTest, AReadOnlyOpenReadsMakesNoTableAndRefusesEveryWrite) {
  store->database().write([](Database& db) { db.execute("DROP TABLE editor_runs"); });
  store.reset();
  std::string dump = sqliteShell(databasePath(), ".dump");
  auto reader = ProjectStore::openReadOnly(folder());
  EXPECT_EQ(reader->read().name, "Film");
  // The missing table stays missing, and a write fails without changing a row.
  EXPECT_EQ(sqliteShell(databasePath(), ".schema editor_runs"), "");
  EXPECT_THROW(reader->update(0, "key-1", "rename:X", "Named the film X", [](Project& p) { p.name = "X"; }),
               DatabaseError);
  reader.reset();
  EXPECT_EQ(sqliteShell(databasePath(), ".dump"), dump);
  // A folder that is no film is refused as the ordinary open refuses it.
  EXPECT_EQ(failure([&] { ProjectStore::openReadOnly(temp / "None.korvessan"); }).code(), "project_not_found");
}

}  // namespace

// A store writes only into the file its film holds: when the folder is
// deleted, the database replaced or cut short under it, a write is refused
// and nothing of it is kept anywhere; a film cut short is not opened again.
TEST(FilmFolder, AWriteIsRefusedWhenTheDatabaseIsNoLongerTheFilmsFile) {
  const auto addEvent = [](ProjectStore& store) {
    store.database().write([](Database& db) { store::writeEvent(db, "test.written", 0, "x"); });
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path& film)> harm;
    std::optional<std::string> reopened;  // the code opening it again then gives
  } cases[] = {
      {"folder deleted", [](const fs::path& film) { fs::remove_all(film); }, "project_not_found"},
      {"database replaced",
       [](const fs::path& film) {
         ProjectStore::create(film.parent_path() / "Other.korvessan", "Other");
         // As a copy of another film's database is put in place: with its
         // own log, not the one of the file it replaces.
         for (const char* name : {"project.sqlite-wal", "project.sqlite-shm"}) fs::remove(film / name);
         fs::rename(film.parent_path() / "Other.korvessan/project.sqlite", film / "project.sqlite");
       },
       std::nullopt},
      {"database cut short", [](const fs::path& film) { fs::resize_file(film / "project.sqlite", 4096); },
       "project_damaged"},
      {"database emptied", [](const fs::path& film) { fs::resize_file(film / "project.sqlite", 0); },
       "project_damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    fs::path film = temp / "Film.korvessan";
    auto store = ProjectStore::create(film, "Film");
    for (int i = 0; i < 40; ++i) addEvent(*store);  // a file of some pages, checkpointed
    store->database().writeWithoutTransaction([](Database& db) { db.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
    addEvent(*store);
    c.harm(film);
    try {
      addEvent(*store);
      ADD_FAILURE() << "the write was acknowledged";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), ProjectStore::goneCode);
      EXPECT_EQ(e.message(), "The film at " + film.string() +
                                 " was deleted, moved or cut short while it was open, so this change wasn’t saved.");
    }
    store.reset();
    if (c.reopened) {
      try {
        ProjectStore again(film);
        ADD_FAILURE() << "a film that is gone was opened";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), *c.reopened) << e.message();
      }
    } else {
      // The file now there never saw the refused write.
      ProjectStore again(film);
      EXPECT_EQ(again.database()
                    .read([](Database& db) {
                      return db.fetchValue("SELECT COUNT(*) FROM events WHERE kind = 'test.written'");
                    })
                    ->integer(),
                0);
    }
  }
}

// Writes of a store on a film left alone, and of two stores on one film,
// go on as ever.
TEST_F(FilmFolderTest, WritesOfTwoStoresOnOneFilmAreNotTakenForAReplacedFile) {
  ProjectStore other(folder());
  for (int i = 0; i < 200; ++i) {
    ProjectStore& writer = i % 2 ? other : *store;
    writer.database().write([](Database& db) { store::writeEvent(db, "test.written", 0, std::string(3000, 'x')); });
    if (i % 50 == 0)
      writer.database().writeWithoutTransaction([](Database& db) { db.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
  }
  EXPECT_EQ(count("events"), 201);
}

// Opening a film that this process already has open leaves the first store's
// locks in place: another process closing its connection then leaves the log
// alone, and what the first store writes afterwards is seen from outside.
TEST_F(FilmFolderTest, OpeningAFilmAgainKeepsTheFirstStoresWritesInTheSharedLog) {
  const auto addEvent = [](ProjectStore& writer) {
    writer.database().write([](Database& db) { store::writeEvent(db, "test.written", 0, "x"); });
  };
  addEvent(*store);
  ProjectStore other(folder());
  auto readOnly = ProjectStore::openReadOnly(folder());
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT COUNT(*) FROM events WHERE kind = 'test.written'"), "1\n");
  addEvent(*store);
  addEvent(other);
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT COUNT(*) FROM events WHERE kind = 'test.written'"), "3\n");
}

namespace {

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void addFiller(ProjectStore& store, int count) {
  for (int i = 0; i < count; ++i)
    store.database().write([&](Database& db) { store::writeEvent(db, "test.filler", 0, std::string(3000, 'f')); });
}

// The events a copy of the film's database file holds, taken alone: no log beside it.
std::string eventsInTheFileAlone(const fs::path& film, const fs::path& copy) {
  fs::create_directories(copy);
  fs::copy_file(film / "project.sqlite", copy / "project.sqlite", fs::copy_options::overwrite_existing);
  return sqliteShell((copy / "project.sqlite").string(), "SELECT kind FROM events WHERE kind LIKE 'test.%'");
}

}  // namespace

// A store that closes, or a process that ends with stores still held, leaves
// the film whole in its project.sqlite, even while another connection has it
// open (when SQLite's own close would leave it all in the log).
TEST_F(FilmFolderTest, ClosingLeavesTheFilmWholeInItsDatabaseFile) {
  const fs::path film = folder();
  auto other = std::make_unique<ProjectStore>(film);
  auto write = [](ProjectStore& on, const std::string& kind) {
    on.database().write([&](Database& db) { store::writeEvent(db, kind, 0, "x"); });
  };
  write(*store, "test.closed");
  store.reset();
  EXPECT_EQ(eventsInTheFileAlone(film, temp / "first"), "test.closed\n");

  write(*other, "test.held");
  auto third = std::make_shared<ProjectStore>(film);
  write(*third, "test.third");
  OpenFilms::closeAll();
  EXPECT_EQ(eventsInTheFileAlone(film, temp / "second"), "test.closed\ntest.held\ntest.third\n");
  EXPECT_TRUE(!fs::exists(film / "project.sqlite-wal") || fs::file_size(film / "project.sqlite-wal") == 0);
  // A store still held after the ending is refused, never written into.
  EXPECT_EQ(failure([&] { write(*other, "test.late"); }).code(), "database_closed");
  EXPECT_EQ(failure([&] { third->revision(); }).code(), "database_closed");
  other.reset();
  third.reset();
  EXPECT_EQ(eventsInTheFileAlone(film, temp / "third"), "test.closed\ntest.held\ntest.third\n");
  // The stores opened after the ending are open as ever.
  ProjectStore again(film);
  write(again, "test.again");
}

// The film's log deleted under an open store: the next write is refused as
// the film gone, and what the log held is saved into the database file
// from the log the connection still has open.
TEST_F(FilmFolderTest, AWriteIsRefusedWhenTheLogIsDeletedAndTheLogsWritesAreKept) {
  const fs::path film = folder();
  addFiller(*store, 3);
  ASSERT_GT(fs::file_size(film / "project.sqlite-wal"), 0u);
  fs::remove(film / "project.sqlite-wal");
  for (int i = 0; i < 3; ++i) {
    KorvessanError refused = failure([&] { addFiller(*store, 1); });
    EXPECT_EQ(refused.code(), ProjectStore::goneCode);
  }
  EXPECT_EQ(eventsInTheFileAlone(film, temp / "copy"), "test.filler\ntest.filler\ntest.filler\n");
  store.reset();
  // Opened again, the film takes writes into a log of its own.
  ProjectStore again(film);
  addFiller(again, 1);
  EXPECT_EQ(
      again.database()
          .read([](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"); })
          ->integer(),
      4);
}

// A film damaged where its length doesn't show it: the write that meets the
// damage is refused as a damaged film, every write after it is refused
// before it touches the file, closing writes nothing into it, and it is
// refused when opened again.
TEST_F(FilmFolderTest, ADamagedFilmIsRefusedAndNeverWrittenIntoAgain) {
  const fs::path film = folder();
  const fs::path database = film / "project.sqlite";
  addFiller(*store, 40);
  store.reset();
  store = std::make_unique<ProjectStore>(film);
  const auto size = fs::file_size(database);
  ASSERT_GT(size, 3u * 4096);
  {
    // Every page but the first two overwritten in place.
    std::fstream bytes(database, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(2 * 4096);
    const std::string noise(size - 2 * 4096, '\xA5');
    bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  // As a film larger than its page cache is read: from the file.
  store->database().writeWithoutTransaction([](Database& db) { db.execute("PRAGMA shrink_memory"); });
  const std::string damaged = fileBytes(database);
  const std::string log = fileBytes(database.string() + "-wal");
  const std::string sentence =
      "The film’s database at " + film.string() + " is damaged, so nothing more is saved into it.";
  KorvessanError first = failure([&] { addFiller(*store, 1); });
  EXPECT_EQ(first.code(), ProjectStore::damagedCode);
  EXPECT_EQ(first.message(), sentence);
  const std::function<void()> later[] = {
      [&] { addFiller(*store, 1); },
      [&] {
        store->update(store->revision(), "key-1", "rename:X", "Named the film X", [](Project& p) { p.name = "X"; });
      },
      [&] {
        store->database().writeWithoutTransaction([](Database& db) { store::writeEvent(db, "test.plain", 0, "x"); });
      },
  };
  for (const auto& write : later) {
    KorvessanError refused = failure(write);
    EXPECT_EQ(refused.code(), ProjectStore::damagedCode);
    EXPECT_EQ(refused.message(), sentence);
  }
  store.reset();
  EXPECT_EQ(fileBytes(database), damaged);
  EXPECT_EQ(fileBytes(database.string() + "-wal"), log);
  KorvessanError reopened = failure([&] { ProjectStore again(film); });
  EXPECT_EQ(reopened.code(), ProjectStore::damagedCode);
  EXPECT_EQ(reopened.message(),
            "The film’s database at " + film.string() + " is damaged, so the film can’t be opened.");
  EXPECT_EQ(fileBytes(database), damaged);
}

namespace {

int64_t fillerCount(ProjectStore& store) {
  return store.database()
      .read([](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"); })
      ->integer();
}

// A copy of the film's database file alone, with no log beside it.
std::string copyAlone(const fs::path& film, const fs::path& copy) {
  fs::create_directories(copy);
  fs::copy_file(film / "project.sqlite", copy / "project.sqlite", fs::copy_options::overwrite_existing);
  return (copy / "project.sqlite").string();
}

// Each entry of a folder with its bytes, to tell a folder left as it was.
std::map<std::string, std::string> folderBytes(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out[entry.path().filename()] = fileBytes(entry.path());
  return out;
}

}  // namespace

// The film's log deleted under a store that then closes before its next
// write: what the log held is saved from the connection's own copy, by
// the store's close as by the process's ending.
TEST_F(FilmFolderTest, ClosingSavesWhatADeletedLogHeld) {
  const fs::path film = folder();
  for (bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "the process's ending" : "the store's close");
    auto writer = std::make_shared<ProjectStore>(film);
    const int64_t before = fillerCount(*writer);
    addFiller(*writer, 20);
    ASSERT_GT(fs::file_size(film / "project.sqlite-wal"), 0u);
    fs::remove(film / "project.sqlite-wal");
    if (ending)
      OpenFilms::closeAll();
    else
      writer.reset();
    store.reset();
    EXPECT_EQ(sqliteShell(copyAlone(film, temp / "copy"), "SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"),
              std::to_string(before + 20) + "\n");
    store = std::make_unique<ProjectStore>(film);
  }
}

// The film's folder renamed under open stores: reads go on; a write is
// refused as the film gone; the store's close, or the process's ending,
// checkpoints what it wrote into the moved database, which alone holds it,
// and nothing is made at the old place.
TEST(FilmFolder, ClosingCheckpointsAFilmWhoseFolderWasRenamedIntoItsMovedDatabase) {
  for (bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "the process's ending" : "the store's close");
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan", moved = temp / "Moved.korvessan";
    auto writer = std::shared_ptr<ProjectStore>(ProjectStore::create(film, "Film"));
    auto other = std::make_shared<ProjectStore>(film);
    addFiller(*writer, 20);
    addFiller(*other, 5);
    ASSERT_GT(fs::file_size(film / "project.sqlite-wal"), 0u);
    fs::rename(film, moved);
    EXPECT_EQ(fillerCount(*writer), 25);
    EXPECT_EQ(failure([&] { addFiller(*writer, 1); }).code(), ProjectStore::goneCode);
    if (ending) {
      OpenFilms::closeAll();
    } else {
      writer.reset();
      other.reset();
    }
    EXPECT_FALSE(fs::exists(film));
    EXPECT_EQ(sqliteShell(copyAlone(moved, temp / "copy"), "SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"),
              "25\n");
    EXPECT_EQ(ProjectStore(moved).read().name, "Film");
  }
}

// The film's log cut short or rewritten in place under an open store: the
// next write is refused before it is made, the film as the store holds it
// is saved into the database file, the broken log is never checkpointed,
// and the film opened again takes writes as ever.
TEST_F(FilmFolderTest, ALogCutShortInPlaceIsNeverCheckpointedAndWhatTheStoreHeldIsSaved) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& log)> harm;
  } cases[] = {
      {"emptied", [](const fs::path& log) { fs::resize_file(log, 0); }},
      {"cut in half", [](const fs::path& log) { fs::resize_file(log, fs::file_size(log) / 2); }},
      {"header rewritten",
       [](const fs::path& log) {
         std::fstream bytes(log, std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(16);
         bytes.write("saltsalt", 8);
       }},
  };
  const fs::path film = folder();
  const fs::path log = film / "project.sqlite-wal";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->database().writeWithoutTransaction([](Database& db) { db.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
    const int64_t before = fillerCount(*store);
    addFiller(*store, 20);
    ASSERT_GT(fs::file_size(log), 20u * 4096);
    c.harm(log);
    KorvessanError refused = failure([&] { addFiller(*store, 1); });
    EXPECT_EQ(refused.code(), ProjectStore::goneCode) << refused.message();
    const std::string copy = copyAlone(film, temp / "copy");
    EXPECT_EQ(sqliteShell(copy, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(sqliteShell(copy, "SELECT COUNT(*) FROM events WHERE kind = 'test.filler'"),
              std::to_string(before + 20) + "\n");
    // Later calls on the store are refused, and its close copies nothing in.
    EXPECT_EQ(failure([&] { addFiller(*store, 1); }).code(), ProjectStore::goneCode);
    store.reset();
    EXPECT_EQ(sqliteShell(databasePath(), "PRAGMA integrity_check"), "ok\n");
    store = std::make_unique<ProjectStore>(film);
    EXPECT_EQ(fillerCount(*store), before + 20);
    addFiller(*store, 1);
    EXPECT_EQ(fillerCount(*store), before + 21);
  }
}

// A folder whose project.sqlite is not a film's, or is damaged, is refused
// at open and left as it was found: the file byte for byte, no film table
// made in it, no log or index made beside it.
TEST(FilmFolder, ARefusedFilmIsLeftAsItWasFound) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& database)> make;
    const char* prefix;   // the refusal, before the folder's path
    const char* message;  // and after it
  } cases[] = {
      {"another program's database",
       [](const fs::path& database) {
         sqliteShell(database.string(),
                     "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); "
                     "INSERT INTO notes (text) VALUES ('mine'), ('also mine');");
       },
       "The database at ", " isn’t a Korvessan film’s, so the film can’t be opened."},
      {"another program's database in WAL mode",
       [](const fs::path& database) {
         sqliteShell(database.string(),
                     "PRAGMA journal_mode = WAL; CREATE TABLE state (x); "
                     "INSERT INTO state VALUES (1);");
       },
       "The database at ", " isn’t a Korvessan film’s, so the film can’t be opened."},
      {"a film damaged inside",
       [](const fs::path& database) {
         fs::path made = database.parent_path().parent_path() / "Made.korvessan";
         {
           auto film = ProjectStore::create(made, "Made");
           addFiller(*film, 40);
         }
         const auto size = fs::file_size(made / "project.sqlite");
         std::fstream bytes(made / "project.sqlite", std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(2 * 4096);
         const std::string noise(size - 2 * 4096, '\xA5');
         bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
         bytes.close();
         fs::rename(made / "project.sqlite", database);
       },
       "The film’s database at ", " is damaged, so the film can’t be opened."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    fs::create_directories(film);
    writeText(film / "manifest.json", R"({"format":"korvessan","projectID":"project-x","schemaVersion":1})");
    c.make(film / "project.sqlite");
    const auto found = folderBytes(film);
    ASSERT_EQ(found.size(), 2u);
    KorvessanError refused = failure([&] { ProjectStore{film}; });
    EXPECT_EQ(refused.code(), ProjectStore::damagedCode);
    EXPECT_EQ(refused.message(), c.prefix + film.string() + c.message);
    EXPECT_EQ(folderBytes(film), found);
  }
}

// A film is at its place whole or not at all, however its making is cut
// off: killed at any moment, it leaves no folder that can be neither opened
// nor made again, and the next making clears what the killed one left.
TEST(FilmFolder, AFilmAppearsWholeOrNotAtAllWhenItsMakingIsKilled) {
  TempFolder temp;
  const fs::path film = temp / "Film.korvessan";
  const auto started = std::chrono::steady_clock::now();
  ProjectStore::create(temp / "Timed.korvessan", "Timed");
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  int whole = 0, none = 0;
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    pid_t child = fork();
    if (child == 0) {
      try {
        ProjectStore::create(film, "Film");
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    ::usleep(static_cast<useconds_t>(took.count() * run / 40));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!fs::exists(film)) {
      ++none;
      continue;
    }
    ++whole;
    EXPECT_TRUE(fs::exists(film / "manifest.json"));
    try {
      ProjectStore opened(film);
      EXPECT_EQ(opened.read().name, "Film");
    } catch (const KorvessanError& e) {
      ADD_FAILURE() << e.code() << ": " << e.message();
    }
    fs::remove_all(film);
  }
  EXPECT_GT(none, 0);
  // What killed makings left beside the film goes with the next one.
  ProjectStore::create(film, "Film");
  for (const auto& entry : fs::directory_iterator(temp.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".Film.korvessan", 0), std::string::npos) << entry.path();
  (void)whole;
}

// A folder an earlier making left at the film's place with its database but
// no manifest is refused as anything else there is, and neither opened nor
// written.
TEST(FilmFolder, MakingAFilmWhereAHalfMadeOneLiesIsRefusedAndTouchesNothing) {
  TempFolder temp;
  const fs::path film = temp / "Film.korvessan";
  { ProjectStore::create(film, "Film"); }
  fs::remove(film / "manifest.json");
  const auto found = folderBytes(film);
  KorvessanError refused = failure([&] { ProjectStore::create(film, "Film"); });
  EXPECT_EQ(refused.code(), "project_exists");
  EXPECT_EQ(refused.message(), "A file or project already exists at " + film.string() + ".");
  EXPECT_EQ(folderBytes(film), found);
}

// The film's database overwritten in place with another film's bytes (the
// same file, the same length) under an open store: the write that meets it
// is refused as the film gone, the store's log is neither checkpointed nor
// left to be replayed into the other film, and the film there opens whole.
TEST_F(FilmFolderTest, ADatabaseOverwrittenInPlaceWithAnotherFilmsIsNeverWrittenInto) {
  const fs::path film = folder();
  const fs::path other = temp / "Other.korvessan";
  const std::string otherID = ProjectStore::create(other, "Film")->read().id;
  addFiller(*store, 5);
  ASSERT_EQ(fs::file_size(other / "project.sqlite"), fs::file_size(film / "project.sqlite"));
  fs::copy_file(other / "project.sqlite", film / "project.sqlite", fs::copy_options::overwrite_existing);
  KorvessanError refused = failure([&] { addFiller(*store, 1); });
  EXPECT_EQ(refused.code(), ProjectStore::goneCode);
  store.reset();
  EXPECT_EQ(sqliteShell(databasePath(), "PRAGMA integrity_check"), "ok\n");
  ProjectStore again(film);
  EXPECT_EQ(again.read().id, otherID);
  EXPECT_EQ(fillerCount(again), 0);
}
