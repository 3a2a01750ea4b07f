// A log found beside a film's database at its first open after a crash is
// replayed only when it is the film's own: one copied from another film, or
// an older log of the same film, is set aside whole and the film opens on
// its own database.

#include "core/store/FilmManifest.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/KorvessanLog.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace foreign_log_test {

void writeNotes(ProjectStore& store, int count, const std::string& lead) {
  for (int i = 0; i < count; ++i)
    store.notes().addComment(lead + " " + std::to_string(i), "director", std::nullopt, store.revision(), std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt);
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The log of a film some program holds, as that program leaves it when it
// is killed: the connection still open, nothing checkpointed.
std::string logOfAnOpenFilm(const fs::path& film) {
  const std::string log = bytesOf(film / "project.sqlite-wal");
  EXPECT_GT(log.size(), 32u * 1024);
  return log;
}

void putLog(const fs::path& film, const std::string& log) {
  std::ofstream(film / "project.sqlite-wal", std::ios::binary) << log;
}

std::vector<fs::path> setAside(const fs::path& film) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(film))
    if (entry.path().filename().string().rfind("project.sqlite-wal.set-aside-", 0) == 0) found.push_back(entry.path());
  return found;
}

struct Warnings {
  Warnings() {
    KorvessanLog::setObserver([this](KorvessanLog::Level level, const std::string&, const std::string& message) {
      if (level != KorvessanLog::Level::warning || message.find("set aside") == std::string::npos) return;
      std::lock_guard lock(mutex);
      lines.push_back(message);
    });
  }
  ~Warnings() { KorvessanLog::setObserver({}); }
  size_t count() {
    std::lock_guard lock(mutex);
    return lines.size();
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

}  // namespace foreign_log_test

using namespace foreign_log_test;

TEST(ForeignLog, ALogThatIsNotTheFilmsOwnIsSetAsideAndTheFilmOpensOnItsOwnDatabase) {
  struct Case {
    const char* name;
    // Leaves the film closed with a log beside it; returns that log's bytes.
    std::function<std::string(const fs::path& film, const fs::path& temp)> leave;
    size_t notes;
    const char* lead;
    bool setAside;
  };
  const Case cases[] = {
      {"another film's log, made the same way",
       [](const fs::path& film, const fs::path& temp) {
         writeNotes(*std::make_unique<ProjectStore>(film), 30, "ours");
         const fs::path other = temp / "Other.korvessan";
         ProjectStore::create(other, "Film");
         auto store = std::make_unique<ProjectStore>(other);
         writeNotes(*store, 30, "theirs");
         const std::string log = logOfAnOpenFilm(other);
         putLog(film, log);
         return log;
       },
       30, "ours", true},
      {"an older log of the same film",
       [](const fs::path& film, const fs::path&) {
         auto store = std::make_unique<ProjectStore>(film);
         writeNotes(*store, 10, "ours");
         const std::string old = logOfAnOpenFilm(film);
         writeNotes(*store, 20, "ours");
         store.reset();
         putLog(film, old);
         return old;
       },
       30, "ours", true},
      // The footage index rebuilt once leaves free pages, which the later
      // run's new leaves take: the old log's pages are then leaves the later
      // run went on filling, its newest event on a page the log never held.
      {"an older log of the same film, replayed after a crash, whose pages a later run went on filling",
       [](const fs::path& film, const fs::path& temp) {
         {
           ProjectStore store(film);
           writeNotes(store, 100, "ours");
           std::vector<IndexSearchRow> rows;
           for (int i = 0; i < 400; ++i)
             rows.push_back(IndexSearchRow{"shot-" + std::to_string(i), "asset-a", IndexSearchRow::Kind::words,
                                           std::string(300, 'a'), double(i), std::nullopt});
           store.index().replaceSearchRows("asset-a", rows);
           store.index().replaceSearchRows("asset-a", {});
         }
         const fs::path crashed = temp / "Crashed.korvessan";
         auto store = std::make_unique<ProjectStore>(film);
         writeNotes(*store, 1, "ours");
         const std::string old = bytesOf(film / "project.sqlite-wal");
         fs::create_directory(crashed);
         for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal"})
           fs::copy_file(film / name, crashed / name);
         store.reset();
         fs::remove_all(film);
         fs::rename(crashed, film);
         writeNotes(*std::make_unique<ProjectStore>(film), 80, "ours");
         putLog(film, old);
         return old;
       },
       181, "ours", true},
      {"the film's own log, left by a crash",
       [](const fs::path& film, const fs::path& temp) {
         const fs::path crashed = temp / "Crashed.korvessan";
         auto store = std::make_unique<ProjectStore>(film);
         writeNotes(*store, 30, "ours");
         fs::create_directory(crashed);
         for (const char* name : {"manifest.json", "project.sqlite", "project.sqlite-wal"})
           fs::copy_file(film / name, crashed / name);
         store.reset();
         fs::remove_all(film);
         fs::rename(crashed, film);
         return std::string();
       },
       30, "ours", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path film = temp / "Film.korvessan";
    ProjectStore::create(film, "Film");
    const std::string log = c.leave(film, temp.path());
    Warnings warnings;
    {
      ProjectStore store(film);
      const auto notes = store.notes().notes();
      ASSERT_EQ(notes.size(), c.notes);
      for (const auto& note : notes) EXPECT_EQ(note.text.rfind(c.lead, 0), 0u) << note.text;
      EXPECT_EQ(store.read().id, FilmManifest::projectID(film));
      // The film goes on from its own state.
      writeNotes(store, 1, "ours");
    }
    const auto aside = setAside(film);
    if (!c.setAside) {
      EXPECT_TRUE(aside.empty());
      EXPECT_EQ(warnings.count(), 0u);
      continue;
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(bytesOf(aside[0]), log) << "the log is kept whole";
    // Said once: the next open finds nothing to set aside.
    EXPECT_EQ(ProjectStore(film).notes().notes().size(), c.notes + 1);
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_EQ(setAside(film).size(), 1u);
    EXPECT_EQ(sqliteShell((film / "project.sqlite").string(), "PRAGMA integrity_check"), "ok\n");
  }
}
