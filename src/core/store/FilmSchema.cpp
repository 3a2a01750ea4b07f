/*
 * Holds the SQL that lays out a film's database and runs it on the connection it is given. The
 * base text fails if its tables exist already, while the later texts pass over what is there and
 * so can run again on the same film. No transaction is opened here: whether a half-finished group
 * is undone is up to the caller. The base tables must come before the note-number index, which is
 * built on comments.
 */
#include "core/store/FilmSchema.hpp"

namespace korvessan::schema {

namespace {

// Plain CREATE TABLE: run once, by the connection that creates the film.
constexpr const char* baseSQL = R"sql(
CREATE TABLE state (id INTEGER PRIMARY KEY CHECK(id=1), payload BLOB NOT NULL, revision INTEGER NOT NULL);
CREATE TABLE revisions (revision INTEGER PRIMARY KEY, payload BLOB NOT NULL, summary TEXT NOT NULL, created_at DOUBLE NOT NULL);
CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, revision INTEGER NOT NULL, summary TEXT NOT NULL, created_at DOUBLE NOT NULL);
CREATE TABLE idempotency (key TEXT PRIMARY KEY, request BLOB NOT NULL, revision INTEGER NOT NULL);
CREATE TABLE comments (id TEXT PRIMARY KEY, payload BLOB NOT NULL, cursor INTEGER NOT NULL);
CREATE TABLE cuts (id TEXT PRIMARY KEY, payload BLOB NOT NULL);
CREATE TABLE transcripts (id TEXT PRIMARY KEY, payload BLOB NOT NULL);
CREATE TABLE jobs (id TEXT PRIMARY KEY, payload BLOB NOT NULL);
PRAGMA user_version = 1;
)sql";

constexpr const char* directingSQL = R"sql(
CREATE TABLE IF NOT EXISTS directing (key TEXT PRIMARY KEY, payload BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS turnovers (id TEXT PRIMARY KEY, payload BLOB NOT NULL, created_at DOUBLE NOT NULL);
CREATE TABLE IF NOT EXISTS questions (id TEXT PRIMARY KEY, payload BLOB NOT NULL, created_at DOUBLE NOT NULL);
)sql";

// The five executions of the later tables, in order.
constexpr const char* runsSQL = R"sql(
CREATE TABLE IF NOT EXISTS editor_runs (id TEXT PRIMARY KEY, payload BLOB NOT NULL, created_at DOUBLE NOT NULL);
CREATE TABLE IF NOT EXISTS editor_activity (id INTEGER PRIMARY KEY AUTOINCREMENT, run_id TEXT, payload BLOB NOT NULL, at DOUBLE NOT NULL);
)sql";

// In index_fts only the text column can be matched; the UNINDEXED ones are stored beside it to be
// read back or filtered. The porter tokenizer stems English words, so "running" also finds "run".
// The indexes on asset and number or start let one asset's rows come out in order without a sort.
// A shot's print may be NULL, unlike its payload.
constexpr const char* indexSQL = R"sql(
CREATE TABLE IF NOT EXISTS index_takes (asset_id TEXT PRIMARY KEY, payload BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS index_shots (id TEXT PRIMARY KEY, asset_id TEXT NOT NULL, number INTEGER NOT NULL, payload BLOB NOT NULL, print BLOB);
CREATE INDEX IF NOT EXISTS index_shots_by_asset ON index_shots(asset_id, number);
CREATE TABLE IF NOT EXISTS index_sounds (asset_id TEXT NOT NULL, start DOUBLE NOT NULL, payload BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS index_sounds_by_asset ON index_sounds(asset_id, start);
CREATE TABLE IF NOT EXISTS index_vectors (shot_id TEXT NOT NULL, asset_id TEXT NOT NULL, kind TEXT NOT NULL, text TEXT NOT NULL, start DOUBLE NOT NULL, vector BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS index_vectors_by_asset ON index_vectors(asset_id);
CREATE VIRTUAL TABLE IF NOT EXISTS index_fts USING fts5(text, shot_id UNINDEXED, asset_id UNINDEXED, kind UNINDEXED, start UNINDEXED, tokenize = 'porter unicode61');
CREATE TABLE IF NOT EXISTS index_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS index_screen (asset_id TEXT NOT NULL, start DOUBLE NOT NULL, payload BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS index_screen_by_asset ON index_screen(asset_id, start);
CREATE TABLE IF NOT EXISTS index_watched (id INTEGER PRIMARY KEY AUTOINCREMENT, revision INTEGER NOT NULL, start DOUBLE NOT NULL, end DOUBLE NOT NULL, created_at DOUBLE NOT NULL);
)sql";

constexpr const char* looksSQL = "CREATE TABLE IF NOT EXISTS looks (key TEXT PRIMARY KEY, payload BLOB NOT NULL);";

constexpr const char* graphicsSQL =
    "CREATE TABLE IF NOT EXISTS graphics (name TEXT PRIMARY KEY, folder TEXT NOT NULL, words BLOB "
    "NOT NULL, director_words BLOB NOT NULL, asset_id TEXT, note_id TEXT, payload BLOB NOT NULL);";

constexpr const char* madeSQL =
    "CREATE TABLE IF NOT EXISTS made (asset_id TEXT PRIMARY KEY, payload BLOB NOT NULL, created_at "
    "DOUBLE NOT NULL);";

// The note numbers, so the next one is read from the index's end rather than
// by decoding every note. A payload that isn't JSON, or whose number isn't a
// whole number, holds no number back, as when it is decoded.
constexpr const char* noteNumbersSQL =
    "CREATE INDEX IF NOT EXISTS comments_by_number ON comments(" KORVESSAN_NOTE_NUMBER_SQL ")";

// The revision is the key, so a revision has at most one record.
constexpr const char* editChangesSQL =
    "CREATE TABLE IF NOT EXISTS edit_changes (revision INTEGER PRIMARY KEY, payload BLOB NOT NULL)";

}  // namespace

// The version is set by the last statement, after all the tables. The CHECK on state limits that
// table to the single row with id 1.
void createBase(Database& db) {
  db.execute(baseSQL);
}

void createEveryOpenTables(Database& db) {
  db.execute(directingSQL);
}

void ensurePhase2Tables(Database& db) {
  // No table here has a foreign key to another, so the order isn't forced by the tables
  // themselves.
  for (const char* sql : {runsSQL, indexSQL, looksSQL, graphicsSQL, madeSQL}) db.execute(sql);
}

// SQLite uses an index on an expression only when the query holds the same expression, so queries
// must use the same macro. With payloads numbered 3 and 7 and one numbered "7" as text, the index
// keeps 3, 7 and NULL; MAX skips the NULL and gives 7, so the next number is 8.
void ensureNoteNumbers(Database& db) {
  db.execute(noteNumbersSQL);
}

void ensureEditChanges(Database& db) {
  db.execute(editChangesSQL);
}

}  // namespace korvessan::schema
