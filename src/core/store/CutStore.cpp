// Kept cuts and transcripts, kept one JSON payload a row.

#include "core/store/CutStore.hpp"
#include "core/Ids.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <unordered_set>

namespace korvessan {

// --- Kept cuts --------------------------------------------------------------

std::vector<ReviewCut> CutStore::cuts() {
  auto list = store::records<ReviewCut>(store_.database(), store::RecordTable::cuts);
  // Cuts made at the same time keep the order in which the records were read, because the sort is
  // stable.
  std::stable_sort(list.begin(), list.end(),
                   [](const ReviewCut& a, const ReviewCut& b) { return a.createdAt > b.createdAt; });
  return list;
}

// A kept cut holds no copy of the film, just a revision number and a sequence id. Without a given
// revision, the number of the current document is stored, so the cut stays at that revision while
// the film moves on.
ReviewCut CutStore::createCut(const std::string& name, const std::optional<std::string>& sequenceID,
                              std::optional<int64_t> revision) {
  return store_.database().write([&](Database& db) {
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

// Asset "a1" with track 2 gives "a1:2". Saving and retiming both build the row id here, which is
// what keeps one transcript for each asset and track.
std::string transcriptRowID(const SourceTranscript& t) {
  return t.assetID + ":" + std::to_string(t.audioTrackID);
}

// The timescales are tested first, so times with a zero or negative scale are never compared. A
// word may start at zero but must last longer than zero.
bool hasValidTimes(const TranscriptWord& w) {
  return w.range.start.timescale >= 1 && w.range.duration.timescale >= 1 && w.range.start >= MediaTime::zero &&
         w.range.duration > MediaTime::zero;
}

// No word starts before the one before it ends, in time order; a word may
// start exactly where the previous one ends.
bool overlapsNothing(const std::vector<TranscriptWord>& words) {
  // Pointers are sorted instead of the words, so the transcript keeps the order it was given in.
  std::vector<const TranscriptWord*> sorted;
  sorted.reserve(words.size());
  for (const auto& w : words) sorted.push_back(&w);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->range.start < b->range.start; });
  // Comparing neighbours is enough because every word has a positive length, which callers must
  // check first. Words at 0–2 and 2–3 pass; words at 0–2 and 1–3 fail, as 1 comes before 2.
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i]->range.start < sorted[i - 1]->range.end()) return false;
  return true;
}

}  // namespace

std::vector<SourceTranscript> CutStore::transcripts() {
  auto list = store::records<SourceTranscript>(store_.database(), store::RecordTable::transcripts);
  std::stable_sort(list.begin(), list.end(), [](const SourceTranscript& a, const SourceTranscript& b) {
    // UTF-8 bytes order as code points do.
    if (a.assetID != b.assetID) return a.assetID < b.assetID;
    return a.audioTrackID < b.audioTrackID;
  });
  return list;
}

void CutStore::saveTranscript(const SourceTranscript& transcript) {
  // The film is read before the write opens. The asset reference points into this document, which
  // must therefore live until the event is written.
  Project document = store_.read();
  const MediaAsset& asset = document.asset(transcript.assetID);
  bool hasTrack = false;
  for (const auto& stream : asset.audio) hasTrack = hasTrack || stream.id == transcript.audioTrackID;
  if (!hasTrack) throw KorvessanError("audio_track_not_found", "Transcript must refer to a real source audio track.");

  const KorvessanError invalidWords("invalid_transcript",
                                    "Transcript words need unique IDs and valid source times inside "
                                    "the recording.");
  if (transcript.words.size() > 200'000) throw invalidWords;
  std::unordered_set<std::string> ids;
  // Insertion reports false for an id already in the set, so the first duplicate refuses the whole
  // transcript.
  for (const auto& w : transcript.words)
    if (!ids.insert(w.id).second) throw invalidWords;
  for (const auto& w : transcript.words) {
    // Length is counted in graphemes, not bytes, and 1 to 1000 are allowed. A word may end exactly
    // at the end of the recording.
    size_t length = w.text.empty() ? 0 : text::graphemeCount(w.text);
    if (length == 0 || length > 1000 || !hasValidTimes(w) || !(w.range.end() <= asset.duration)) throw invalidWords;
  }
  if (!overlapsNothing(transcript.words))
    throw KorvessanError("invalid_transcript", "Word timestamps must not overlap.");

  SourceTranscript stored = transcript;
  // The time of saving replaces whatever the caller's transcript held here.
  stored.selectedAt = store::now();
  Blob bytes = store::payload(stored);
  store_.database().write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO transcripts (id, payload) VALUES (?, ?)", {transcriptRowID(stored), bytes});
    store::writeEvent(db, "transcript.updated", document.editRevision, "Transcribed " + asset.name);
  });
}

// Refusals come back as false instead of an error. The new words must have the same ids in the
// same order as the old ones, with valid times that don't overlap; the stored row is looked at
// only after that.
bool CutStore::retime(const SourceTranscript& transcript, const std::vector<TranscriptWord>& from) {
  if (transcript.words.size() != from.size()) return false;
  for (size_t i = 0; i < from.size(); ++i)
    if (transcript.words[i].id != from[i].id) return false;
  for (const auto& w : transcript.words)
    if (!hasValidTimes(w)) return false;
  if (!overlapsNothing(transcript.words)) return false;

  return store_.database().write([&](Database& db) {
    std::string rowID = transcriptRowID(transcript);
    auto payload = db.fetchValue("SELECT payload FROM transcripts WHERE id = ?", {rowID});
    if (!payload) return false;
    SourceTranscript current;
    try {
      current = store::decodePayload<SourceTranscript>(payload->bytes());
    } catch (const KorvessanError&) {
      return false;
    }
    // Compared inside the write, so no other save can come between this test and the replacement.
    // If the words were changed since the caller read them, the new times no longer belong to them
    // and are dropped.
    if (current.words != from) return false;
    SourceTranscript updated = transcript;
    // Everything else comes from the given transcript, but checking word times is not a new
    // selection, so the stored time of selection stays.
    updated.selectedAt = current.selectedAt;
    db.execute("INSERT OR REPLACE INTO transcripts (id, payload) VALUES (?, ?)", {rowID, store::payload(updated)});
    store::writeEvent(db, "transcript.updated", store::currentRevision(db), "Word times checked against the sound");
    return true;
  });
}

}  // namespace korvessan
