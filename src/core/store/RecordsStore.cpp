// The event log, and the film's records kept one JSON payload a row: kept
// cuts, transcripts and durable jobs.

#include "core/store/ProcessStart.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"

#include <unistd.h>
#include "core/Ids.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <unordered_set>

namespace korvessan {

namespace {

// Beside `ownerPID` a stored job keeps when its owner process started, so a
// later process given the same id is not taken for the owner. Readers of the
// record ignore the key.
constexpr const char* ownerStartKey = "ownerStart";

// `records` casts its RecordTable to this index, so the strings must stay in the order of that
// enum's values.
const char* selectPayloads(int table) {
  static constexpr const char* sql[] = {"SELECT payload FROM cuts", "SELECT payload FROM transcripts",
                                        "SELECT payload FROM jobs"};
  return sql[table];
}

// Decides whether a job's owner has ended. An id still in use counts as gone only when the process
// holding it now started later than the recorded mark: if the owner had id 4120 and a newer
// process has it today, the job is orphaned. With either mark missing the answer is false, so a
// job that may still be running is left alone.
bool ownerIsGone(const JobRecord& job, const JSONValue& raw) {
  if (job.ownerPID <= 0) return true;
  if (!processExists(job.ownerPID)) return true;
  auto recorded = json::asString(json::member(raw, ownerStartKey));
  if (!recorded) return false;
  auto current = ProcessStart::mark(job.ownerPID);
  return current && ProcessStart::isLaterProcess(*current, *recorded);
}

}  // namespace

// Decodes each payload of one table. When `raw` is given, the parsed JSON is appended in step with
// the result, so raw[i] belongs to out[i] if the caller passes it empty. The SQL sets no order, so
// callers sort for themselves.
template <class T>
std::vector<T> ProjectStore::records(RecordTable table, std::vector<JSONValue>* raw) {
  auto rows = database_->read([&](Database& db) { return db.fetchAll(selectPayloads(static_cast<int>(table))); });
  std::vector<T> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    JSONValue value = json::parse(row.bytes("payload"));
    out.push_back(decode<T>(value));
    if (raw) raw->push_back(std::move(value));
  }
  return out;
}

int64_t ProjectStore::eventCursor() {
  return database_->read(
      [](Database& db) { return db.fetchValue("SELECT COALESCE(MAX(id),0) FROM events")->integer(); });
}

// The cursor itself is excluded, so a reader passes the last id it received to get the next batch.
// With 1200 events waiting, three calls return 500, 500 and 200.
std::vector<ProjectEvent> ProjectStore::events(int64_t since) {
  auto rows = database_->read(
      [&](Database& db) { return db.fetchAll("SELECT * FROM events WHERE id > ? ORDER BY id LIMIT 500", {since}); });
  std::vector<ProjectEvent> out;
  out.reserve(rows.size());
  for (const auto& row : rows)
    out.push_back(ProjectEvent{row.integer("id"), row.text("kind"), row.integer("revision"), row.text("summary"),
                               row.real("created_at")});
  return out;
}

// Inserts or replaces the job's whole row. The owner's start mark is not part of JobRecord, so it
// has to be added to the JSON on every save or the replacement would lose it.
void ProjectStore::saveJob(const JobRecord& job) {
  JSONValue value = encode(job);
  database_->write([&](Database& db) {
    // The owner's start is taken once, while the owner is known to hold the
    // id: from this process for its own jobs, else kept from the stored row.
    std::optional<std::string> start;
    if (auto stored = db.fetchValue("SELECT payload FROM jobs WHERE id = ?", {job.id})) {
      JSONValue old = json::parse(stored->bytes());
      // The old mark is kept only while the owner id is unchanged; a job taken over by another
      // process gets a fresh one.
      if (json::asInt(json::member(old, "ownerPID")) == job.ownerPID)
        start = json::asString(json::member(old, ownerStartKey));
    }
    if (!start && job.ownerPID > 0) start = ProcessStart::mark(job.ownerPID);
    if (start) value[ownerStartKey] = *start;
    db.execute("INSERT OR REPLACE INTO jobs (id, payload) VALUES (?, ?)", {job.id, Blob{json::dump(value)}});
    store::writeEvent(db, "job.updated", job.revision, job.phase);
  });
}

// Lists jobs newest first, and is not a pure read: an unfinished job whose owner is gone is turned
// into an interrupted one, logged and saved before it is returned.
std::vector<JobRecord> ProjectStore::jobs() {
  std::vector<JSONValue> raw;
  auto list = records<JobRecord>(RecordTable::jobs, &raw);
  // Indices are sorted instead of the jobs, because raw[i] must still match list[i] when the owner
  // is checked below.
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return list[a].createdAt > list[b].createdAt; });
  const int32_t self = static_cast<int32_t>(::getpid());
  std::vector<JobRecord> out;
  out.reserve(list.size());
  for (size_t i : order) {
    JobRecord& job = list[i];
    // Finished jobs and this process's own are ruled out first, so the process lookup is made only
    // for unfinished jobs of others.
    if (!job.isTerminal() && job.ownerPID != self && ownerIsGone(job, raw[i])) {
      job = job.interrupted(store::now());
      KorvessanLog::write(KorvessanLog::Level::warning, "jobs", job.interruptionWarning());
      saveJob(job);
    }
    out.push_back(std::move(job));
  }
  return out;
}

// Goes through `jobs()`, so looking up one job can also mark any orphaned job as interrupted.
JobRecord ProjectStore::job(const std::string& id) {
  for (auto& j : jobs())
    if (j.id == id) return j;
  throw KorvessanError("job_not_found", "Job not found.");
}

// --- Kept cuts --------------------------------------------------------------

std::vector<ReviewCut> ProjectStore::cuts() {
  auto list = records<ReviewCut>(RecordTable::cuts);
  std::stable_sort(list.begin(), list.end(),
                   [](const ReviewCut& a, const ReviewCut& b) { return a.createdAt > b.createdAt; });
  return list;
}

// Without a revision the cut is taken from the current state row. The cut records the revision and
// sequence id found in the document, so leaving out `sequenceID` still stores a definite sequence.
ReviewCut ProjectStore::createCut(const std::string& name, const std::optional<std::string>& sequenceID,
                                  std::optional<int64_t> revision) {
  return database_->write([&](Database& db) {
    auto payload = revision ? db.fetchValue("SELECT payload FROM revisions WHERE revision = ?", {*revision})
                            : db.fetchValue("SELECT payload FROM state WHERE id = 1");
    if (!payload) throw KorvessanError("revision_not_found", "Review revision not found.");
    Project document = store::decodePayload<Project>(payload->bytes());
    std::string id = newID("cut");
    const Sequence& sequence =
        document.sequence(sequenceID ? std::optional<std::string_view>(*sequenceID) : std::nullopt);
    ReviewCut cut(id, name, document.editRevision, sequence.id, store::now());
    db.execute("INSERT INTO cuts (id, payload) VALUES (?, ?)", {cut.id, store::payload(cut)});
    store::writeEvent(db, "cut.created", document.editRevision, cut.name);
    return cut;
  });
}

// --- Transcripts ------------------------------------------------------------

namespace {

// One transcript is kept per audio track of an asset: asset "a1" with track 2 gives "a1:2", and
// saving that pair again replaces the row.
std::string transcriptRowID(const SourceTranscript& t) {
  return t.assetID + ":" + std::to_string(t.audioTrackID);
}

// The timescales are tested first, so the comparisons only run on times with a usable scale. A
// word may start at zero but must last longer than zero.
bool hasValidTimes(const TranscriptWord& w) {
  return w.range.start.timescale >= 1 && w.range.duration.timescale >= 1 && w.range.start >= MediaTime::zero &&
         w.range.duration > MediaTime::zero;
}

// No word starts before the one before it ends, in time order; a word may
// start exactly where the previous one ends.
bool overlapsNothing(const std::vector<TranscriptWord>& words) {
  // Pointers are sorted so the caller's words keep their order. Comparing neighbours is enough
  // because `hasValidTimes` has already ensured positive durations: 0–2 s then 2–3 s passes, 0–2 s
  // then 1–3 s fails.
  std::vector<const TranscriptWord*> sorted;
  sorted.reserve(words.size());
  for (const auto& w : words) sorted.push_back(&w);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->range.start < b->range.start; });
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i]->range.start < sorted[i - 1]->range.end()) return false;
  return true;
}

}  // namespace

std::vector<SourceTranscript> ProjectStore::transcripts() {
  auto list = records<SourceTranscript>(RecordTable::transcripts);
  std::stable_sort(list.begin(), list.end(), [](const SourceTranscript& a, const SourceTranscript& b) {
    // UTF-8 bytes order as code points do.
    if (a.assetID != b.assetID) return a.assetID < b.assetID;
    // Tracks compare as numbers, so track 2 comes before track 10, which the text of the row ids
    // would reverse.
    return a.audioTrackID < b.audioTrackID;
  });
  return list;
}

// Every check runs before the write, so a refused transcript leaves the stored one untouched.
void ProjectStore::saveTranscript(const SourceTranscript& transcript) {
  Project document = read();
  const MediaAsset& asset = document.asset(transcript.assetID);
  bool hasTrack = false;
  for (const auto& stream : asset.audio) hasTrack = hasTrack || stream.id == transcript.audioTrackID;
  if (!hasTrack) throw KorvessanError("audio_track_not_found", "Transcript must refer to a real source audio track.");

  const KorvessanError invalidWords("invalid_transcript",
                                    "Transcript words need unique IDs and valid source times inside "
                                    "the recording.");
  if (transcript.words.size() > 200'000) throw invalidWords;
  std::unordered_set<std::string> ids;
  for (const auto& w : transcript.words)
    if (!ids.insert(w.id).second) throw invalidWords;
  for (const auto& w : transcript.words) {
    size_t length = w.text.empty() ? 0 : text::graphemeCount(w.text);
    // A word may end exactly at the end of the recording: in a 10 s asset, an end at 10 s passes
    // and anything beyond is refused.
    if (length == 0 || length > 1000 || !hasValidTimes(w) || !(w.range.end() <= asset.duration)) throw invalidWords;
  }
  if (!overlapsNothing(transcript.words))
    throw KorvessanError("invalid_transcript", "Word timestamps must not overlap.");

  SourceTranscript stored = transcript;
  stored.selectedAt = store::now();
  Blob bytes = store::payload(stored);
  database_->write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO transcripts (id, payload) VALUES (?, ?)", {transcriptRowID(stored), bytes});
    store::writeEvent(db, "transcript.updated", document.editRevision, "Transcribed " + asset.name);
  });
}

// Replaces a transcript's words only if the stored ones still equal `from`, the words the caller
// worked from. Ids must match one for one in the same order. Any mismatch, bad time or missing row
// returns false and writes nothing, so the caller must check the result.
bool ProjectStore::retime(const SourceTranscript& transcript, const std::vector<TranscriptWord>& from) {
  if (transcript.words.size() != from.size()) return false;
  for (size_t i = 0; i < from.size(); ++i)
    if (transcript.words[i].id != from[i].id) return false;
  for (const auto& w : transcript.words)
    if (!hasValidTimes(w)) return false;
  if (!overlapsNothing(transcript.words)) return false;

  return database_->write([&](Database& db) {
    std::string rowID = transcriptRowID(transcript);
    auto payload = db.fetchValue("SELECT payload FROM transcripts WHERE id = ?", {rowID});
    if (!payload) return false;
    SourceTranscript current;
    try {
      // A stored payload that cannot be decoded counts as a mismatch instead of an error.
      current = store::decodePayload<SourceTranscript>(payload->bytes());
    } catch (const KorvessanError&) {
      return false;
    }
    // This comparison sits in the same write as the replacement; a transcript saved in the
    // meantime with different words wins, and the new times are dropped.
    if (current.words != from) return false;
    SourceTranscript updated = transcript;
    // Retiming is not a new selection, so the stored selection time is carried over whatever the
    // caller passed.
    updated.selectedAt = current.selectedAt;
    db.execute("INSERT OR REPLACE INTO transcripts (id, payload) VALUES (?, ?)", {rowID, store::payload(updated)});
    store::writeEvent(db, "transcript.updated", store::currentRevision(db), "Word times checked against the sound");
    return true;
  });
}

}  // namespace korvessan
