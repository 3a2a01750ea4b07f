// The cost of the store's commit step on a film of 2,000 clips, beside the
// same rows written by a bare SQLite transaction on a copy of the same film
// (same file, journal mode and synchronous setting). The ratio of the two is
// what the commit adds: reading and decoding the state, the idempotency and
// revision checks, the transform, the checks and encoding.
//
// SQLite rewrites a row that keeps its size in place and writes only the
// pages whose bytes changed; the bare transaction writes the very same bytes
// each time, so the commit's change keeps the document's size too (a clip
// renamed to another name of the same length), or the two would differ in
// what reaches the disk rather than in what the commit adds.
//
// BM_NoteAtLog: one note written while another program holds a read open,
// so no checkpoint starts the log over, at a log of 3 MB and of 30 MB. The
// writer's checks of the log read what was written since the last check,
// so the 30 MB note stays within 1.5x the 3 MB one (at 3 and 31 MB they
// took 16 and 203 ms when every write read the whole log twice).
//
// BM_NextNoteNumber: the next note's number at 10 and at 10,000 notes of
// 19 KB each, read through the note-number index, so the two stay within
// 1.3x (0.20 against 0.21 ms here; decoding every note took 1.9 ms against
// 1,976 ms).

#include "core/Ids.hpp"
#include "core/json/Json.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <stdlib.h>
#include <filesystem>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

constexpr int clipCount = 2000;

struct Film {
  fs::path folder;
  std::unique_ptr<ProjectStore> store;

  explicit Film(int clipsMade = clipCount) {
    std::string pattern = (fs::temp_directory_path() / "korvessan-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    store = ProjectStore::create(folder / "Bench.korvessan", "Bench");
    MediaAsset take;
    take.id = "asset-1";
    take.name = "A001.mov";
    take.path = "/footage/A001.mov";
    take.duration = MediaTime(600000LL * 3600, 600000);
    take.video = {VideoStream(1, 1920, 1080, 30)};
    store->update(0, "setup", "setup", "Assembled", [&](Project& p) {
      p.assets = {take};
      auto& clips = p.sequences[0].clips;
      for (int i = 0; i < clipsMade; ++i) {
        MediaTime at(int64_t(i) * 600000, 600000);
        clips.emplace_back(newID("clip"), take.id, "A0000000.mov", ClipKind::video, 0, at,
                           MediaRange(at, MediaTime(600000, 600000)), 1.0);
      }
    });
  }
  ~Film() {
    store.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

}  // namespace

static void BM_StoreCommit(benchmark::State& state) {
  Film film;
  int64_t revision = film.store->revision();
  Project p;
  for (auto _ : state) {
    std::string key = "bench-" + std::to_string(revision);
    Project next = film.store->update(revision, key, key, "Trimmed a clip", [&](Project& d) {
      d.sequences[0].clips[revision % clipCount].name = fmt::format("A{:07}.mov", revision % 10000000);
    });
    revision = next.editRevision;
    // The caller's release of the film it held before is the caller's work, not the commit's.
    state.PauseTiming();
    p = std::move(next);
    state.ResumeTiming();
  }
  // Measured once, outside the timed loop: encoding is the commit's work, not the caller's.
  state.counters["payloadBytes"] = double(encodeText(p).size());
}
BENCHMARK(BM_StoreCommit)->Unit(benchmark::kMillisecond)->MinTime(3);

// The same four rows with the same bytes, written through the C API directly.
static void BM_BareTransaction(benchmark::State& state) {
  Film film;
  std::string payload = encodeText(film.store->read());
  int64_t revision = film.store->revision();
  film.store.reset();
  sqlite3* db = nullptr;
  check(sqlite3_open((film.folder / "Bench.korvessan/project.sqlite").c_str(), &db), db);
  sqlite3_busy_timeout(db, 10000);
  auto run = [&](const char* sql, auto bind) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    bind(stmt);
    check(sqlite3_step(stmt), db);
    sqlite3_finalize(stmt);
  };
  for (auto _ : state) {
    ++revision;
    std::string key = "bench-" + std::to_string(revision);
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    run("UPDATE state SET payload = ?, revision = ? WHERE id = 1", [&](sqlite3_stmt* s) {
      sqlite3_bind_blob64(s, 1, payload.data(), payload.size(), SQLITE_STATIC);
      sqlite3_bind_int64(s, 2, revision);
    });
    run("INSERT INTO revisions (revision, payload, summary, created_at) VALUES (?, ?, ?, ?)", [&](sqlite3_stmt* s) {
      sqlite3_bind_int64(s, 1, revision);
      sqlite3_bind_blob64(s, 2, payload.data(), payload.size(), SQLITE_STATIC);
      sqlite3_bind_text(s, 3, "Trimmed a clip", -1, SQLITE_STATIC);
      sqlite3_bind_double(s, 4, store::now());
    });
    run("INSERT INTO idempotency (key, request, revision) VALUES (?, ?, ?)", [&](sqlite3_stmt* s) {
      sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
      sqlite3_bind_blob(s, 2, key.data(), int(key.size()), SQLITE_STATIC);
      sqlite3_bind_int64(s, 3, revision);
    });
    run("INSERT INTO events (kind, revision, summary, created_at) VALUES (?, ?, ?, ?)", [&](sqlite3_stmt* s) {
      sqlite3_bind_text(s, 1, "edit.committed", -1, SQLITE_STATIC);
      sqlite3_bind_int64(s, 2, revision);
      sqlite3_bind_text(s, 3, "Trimmed a clip", -1, SQLITE_STATIC);
      sqlite3_bind_double(s, 4, store::now());
    });
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  sqlite3_close(db);
  state.counters["payloadBytes"] = double(payload.size());
}
BENCHMARK(BM_BareTransaction)->Unit(benchmark::kMillisecond)->MinTime(3);

static void BM_NoteAtLog(benchmark::State& state) {
  Film film(20);
  const fs::path database = film.folder / "Bench.korvessan/project.sqlite";
  sqlite3* reader = nullptr;
  check(sqlite3_open_v2(database.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), reader);
  check(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM events;", nullptr, nullptr, nullptr), reader);
  const uintmax_t logBytes = uintmax_t(state.range(0)) * 1024 * 1024;
  const fs::path log = database.string() + "-wal";
  const std::string filler(60000, 'f');
  while (fs::file_size(log) < logBytes)
    film.store->database().write([&](Database& db) { store::writeEvent(db, "bench.filler", 0, filler); });
  const int64_t revision = film.store->revision();
  int n = 0;
  for (auto _ : state)
    film.store->notes().addComment("Tighten the cut " + std::to_string(++n), "director", std::nullopt, revision,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  state.counters["logMB"] = double(fs::file_size(log)) / (1024 * 1024);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(reader);
}
BENCHMARK(BM_NoteAtLog)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_NextNoteNumber(benchmark::State& state) {
  Film film(20);
  const int64_t revision = film.store->revision();
  const ReviewComment first =
      film.store->notes().addComment(std::string(19000, 'n'), "director", std::nullopt, revision, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt);
  JSONValue payload = json::parse(encodeText(first));
  film.store->database().write([&](Database& db) {
    for (int64_t n = 2; n <= state.range(0); ++n) {
      payload["id"] = "feedback-" + std::to_string(n);
      payload["number"] = n;
      db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, 0)",
                 {payload["id"].get<std::string>(), Blob{json::dump(payload)}});
    }
  });
  int64_t next = 0;
  for (auto _ : state) next = film.store->database().read([](Database& db) { return NotesStore::nextNoteNumber(db); });
  if (next != state.range(0) + 1) state.SkipWithError("the next number is wrong");
}
BENCHMARK(BM_NextNoteNumber)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
