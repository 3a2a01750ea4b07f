// Editor runs and the activity lines of the editor, kept per film.

#include "core/store/RunStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"

namespace korvessan {

namespace {

std::string runSummary(const EditorRun& run) {
  return std::string(enumName(run.job)) + " " + std::string(enumName(run.state));
}

// An agent's own words (its last error line, its summary) may quote a key;
// the film keeps them as the log does, with the key masked.
void maskSecrets(std::optional<std::string>& text) {
  if (text) text = KorvessanLog::redact(*text);
}

// Covers the run's free text; a new field that can hold an agent's words has to be added here, or
// it is stored unmasked.
void maskSecrets(EditorRun& run) {
  maskSecrets(run.detail);
  maskSecrets(run.summary);
  maskSecrets(run.request);
  for (auto& line : run.needsYou) line = KorvessanLog::redact(line);
}

// Turns a payload that doesn't decode into nothing, so one bad row drops out of a list instead of
// failing the whole read. Other kinds of exception still pass through.
template <class T>
std::optional<T> decodeOrNothing(const std::string& bytes) {
  try {
    return store::decodePayload<T>(bytes);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

}  // namespace

void RunStore::saveRun(const EditorRun& run) {
  // The caller's run keeps its unmasked text and its old updatedAt; what is stored differs from it
  // in both.
  EditorRun copy = run;
  maskSecrets(copy);
  copy.updatedAt = store::now();
  store_.database().write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO editor_runs (id, payload, created_at) VALUES (?, ?, ?)",
               {copy.id, store::payload(copy), copy.createdAt});
    store::writeEvent(db, "editor.run", store::currentRevision(db), runSummary(copy));
  });
}

// Reads, changes and writes within one write call, so change sees the stored run and not a copy
// the caller may have read earlier. Unlike in run(), a payload that doesn't decode throws here,
// since there is nothing to change.
EditorRun RunStore::updateRun(const std::string& id, const std::function<void(EditorRun&)>& change) {
  return store_.database().write([&](Database& db) {
    auto bytes = db.fetchValue("SELECT payload FROM editor_runs WHERE id = ?", {id});
    if (!bytes) throw KorvessanError("run_not_found", "That run isn't in this film.");
    auto run = store::decodePayload<EditorRun>(bytes->bytes());
    change(run);
    // Masked after change has run, so text that change put in is covered too.
    maskSecrets(run);
    run.updatedAt = store::now();
    // created_at is not written, so the run keeps its place in runs().
    db.execute("UPDATE editor_runs SET payload = ? WHERE id = ?", {store::payload(run), id});
    store::writeEvent(db, "editor.run", store::currentRevision(db), runSummary(run));
    return run;
  });
}

std::optional<EditorRun> RunStore::run(const std::string& id) {
  auto bytes = store_.database().read(
      [&](Database& db) { return db.fetchValue("SELECT payload FROM editor_runs WHERE id = ?", {id}); });
  if (!bytes) return std::nullopt;
  return decodeOrNothing<EditorRun>(bytes->bytes());
}

std::vector<EditorRun> RunStore::runs() {
  // rowid settles the order of runs created at the same moment.
  auto rows = store_.database().read(
      [](Database& db) { return db.fetchAll("SELECT payload FROM editor_runs ORDER BY created_at, rowid"); });
  std::vector<EditorRun> out;
  for (const auto& row : rows)
    if (auto run = decodeOrNothing<EditorRun>(row.bytes("payload"))) out.push_back(std::move(*run));
  return out;
}

EditorActivity RunStore::recordActivity(const ActivityInput& given, const std::optional<std::string>& runID,
                                        double at) {
  ActivityInput input = given;
  // Masked before the comparison below, because stored lines hold masked text; an object that
  // quotes a key would otherwise not match its own repeat.
  input.verb = KorvessanLog::redact(input.verb);
  input.object = KorvessanLog::redact(input.object);
  maskSecrets(input.detail);
  return store_.database().write([&](Database& db) {
    std::optional<EditorActivity> latest;
    // Only the newest line of the whole film can be extended. The same verb, object and run twice
    // in a row give one line with count 2; with another line in between, even one of another run,
    // the repeat starts a new line.
    if (auto row = db.fetchOne("SELECT id, payload FROM editor_activity ORDER BY id DESC LIMIT 1"))
      latest = decodeOrNothing<EditorActivity>(row->bytes("payload"));

    EditorActivity line;
    if (latest && latest->runID == runID && latest->verb == input.verb && latest->object == input.object) {
      line = std::move(*latest);
      line.count += 1;
      line.at = at;
      // A repeat without a time, detail or turnover keeps the values the line already has.
      if (input.time) line.time = input.time;
      if (input.detail) line.detail = input.detail;
      if (input.turnoverID) line.turnoverID = input.turnoverID;
      db.execute("UPDATE editor_activity SET payload = ?, at = ? WHERE id = ?", {store::payload(line), at, line.id});
    } else {
      // The payload holds the row id, so the row comes first.
      db.execute("INSERT INTO editor_activity (run_id, payload, at) VALUES (?, ?, ?)", {runID, Blob{"{}"}, at});
      // at goes in twice; a later repeat moves only line.at, so the other keeps the first time.
      line = EditorActivity{db.lastInsertedRowID(),
                            runID,
                            input.verb,
                            input.object,
                            input.detail,
                            input.mono,
                            input.time,
                            input.tool,
                            at,
                            at,
                            1,
                            input.turnoverID};
      db.execute("UPDATE editor_activity SET payload = ? WHERE id = ?", {store::payload(line), line.id});
    }
    store::writeEvent(db, "editor.activity", store::currentRevision(db), input.verb + " " + input.object);
    return line;
  });
}

// Newest first. The limit counts rows before decoding, so the list can be shorter than limit
// though older lines exist; in SQLite a negative limit means no bound.
std::vector<EditorActivity> RunStore::activity(const std::optional<std::string>& runID, int64_t limit) {
  auto rows = store_.database().read([&](Database& db) {
    if (runID)
      return db.fetchAll("SELECT payload FROM editor_activity WHERE run_id = ? ORDER BY id DESC LIMIT ?",
                         {*runID, limit});
    return db.fetchAll("SELECT payload FROM editor_activity ORDER BY id DESC LIMIT ?", {limit});
  });
  std::vector<EditorActivity> out;
  for (const auto& row : rows)
    if (auto line = decodeOrNothing<EditorActivity>(row.bytes("payload"))) out.push_back(std::move(*line));
  return out;
}

}  // namespace korvessan
