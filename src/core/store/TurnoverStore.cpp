// Turnovers up to delivery: handing notes over, the editor's read-back and
// reports, the director's approval, corrections and taking the notes back.

#include "core/store/TurnoverStore.hpp"
#include "core/Ids.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Takes a turnover from handover to the point where a cut can be delivered, keeping the turnover
// and its notes in step in the database. turnOver stores a new one as waiting and marks its notes.
// The editor's reports then move it to the read-back or to cutting, and the director approves,
// corrects, flips or cancels. Approving, correcting, flipping and reporting go through
// modifyTurnover, which edits a freshly loaded copy inside one write. turnOver and cancelTurnover
// open their own write, because they change note rows as well.
const KorvessanError turnoverNotFound("turnover_not_found", "Turnover not found.");

// The query must select a column named payload; the order of the result is whatever the SQL asks
// for.
std::vector<Turnover> storedTurnovers(Database& db, const char* sql) {
  std::vector<Turnover> out;
  for (const auto& row : db.fetchAll(sql)) out.push_back(store::decodePayload<Turnover>(row.bytes("payload")));
  return out;
}

bool listsID(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::vector<Turnover> TurnoverStore::turnovers() {
  return store_.database().read(
      [](Database& db) { return storedTurnovers(db, "SELECT payload FROM turnovers ORDER BY created_at"); });
}

// Decodes every stored turnover and scans for the id, so the cost grows with the project's
// history.
Turnover TurnoverStore::turnover(const std::string& id) {
  for (auto& t : turnovers())
    if (t.id == id) return t;
  throw turnoverNotFound;
}

// Opens no transaction of its own: the row and its event go through the caller's db, so they
// belong to the caller's write. INSERT OR REPLACE lets the same call create a turnover or
// overwrite the row with that id.
void TurnoverStore::saveTurnover(Database& db, const Turnover& turnover, const std::string& summary, int64_t revision) {
  db.execute("INSERT OR REPLACE INTO turnovers (id, payload, created_at) VALUES (?, ?, ?)",
             {turnover.id, store::payload(turnover), turnover.createdAt});
  store::writeEvent(db, "turnover.updated", revision, summary);
}

// The change callback may throw to refuse: the save comes after it, so nothing it altered is
// stored. It must leave the id alone, since the save is keyed by it. Any updatedAt it sets is
// overwritten.
Turnover TurnoverStore::modifyTurnover(const std::string& id, const std::string& summary,
                                       const TurnoverChange& change) {
  return store_.database().write([&](Database& db) {
    auto bytes = db.fetchValue("SELECT payload FROM turnovers WHERE id = ?", {id});
    if (!bytes) throw turnoverNotFound;
    auto turnover = store::decodePayload<Turnover>(bytes->bytes());
    change(turnover);
    turnover.updatedAt = store::now();
    saveTurnover(db, turnover, summary, store::currentRevision(db));
    return turnover;
  });
}

Turnover TurnoverStore::turnOver(const std::vector<std::string>& noteIDs, const std::string& kind, Latitude latitude,
                                 bool waitForOK, const std::optional<std::string>& cutID,
                                 const std::optional<std::string>& sequenceID) {
  return store_.database().write([&](Database& db) {
    auto stored = storedTurnovers(db, "SELECT payload FROM turnovers");
    // One open turnover at a time. The check sits inside the same write as the save, so both see
    // the same stored list.
    for (const auto& t : stored)
      if (isOpen(t.state)) throw KorvessanError("turnover_open", "The editor is still working on the last turnover.");
    if (kind == "notes" && noteIDs.empty()) throw KorvessanError("no_notes", "Write at least one note to turn over.");
    // Progress is kept per note, so the same note twice is one note.
    std::vector<std::string> ids;
    // Keeps the first of each id in the order given: a, b, a becomes a, b. The progress map, the
    // note loop and the count in the summary all work from this list.
    for (const auto& id : noteIDs)
      if (!listsID(ids, id)) ids.push_back(id);

    const double now = store::now();
    const int64_t revision = store::currentRevision(db);
    std::map<std::string, NoteProgress> progress;
    for (const auto& id : ids) progress[id] = NoteProgress::queued;
    // The number is the count of stored turnovers plus one, so after three the next is 4.
    // Cancelled turnovers keep their row and still count, which keeps numbers from being reused
    // after a cancel.
    Turnover turnover(newID("turnover"), static_cast<int64_t>(stored.size()) + 1, kind, ids, revision, cutID,
                      sequenceID, latitude, waitForOK, TurnoverState::waiting, {}, false, progress, std::nullopt, now,
                      now);

    // Each note is checked and marked in the same pass, so a bad third note throws after two were
    // already written. The enclosing write has to cover them all.
    for (const auto& id : ids) {
      auto bytes = db.fetchValue("SELECT payload FROM comments WHERE id = ?", {id});
      if (!bytes) throw KorvessanError("feedback_not_found", "Note " + id + " not found.");
      auto note = store::decodePayload<ReviewComment>(bytes->bytes());
      NoteState standing = note.lifecycle();
      // Only written or reopened notes may go. One that is already turned over fails here, so a
      // note can't be handed over twice.
      if (!note.visibleToEditor() || (standing != NoteState::written && standing != NoteState::reopened))
        throw KorvessanError("note_not_ready", "Note " + (note.number ? std::to_string(*note.number) : note.id) +
                                                   " isn't ready to turn over.");
      note.noteState = NoteState::turnedOver;
      note.turnoverID = turnover.id;
      note.updatedAt = now;
      // The event comes first because it yields the cursor, which must be in the note before it is
      // encoded. The payload and the cursor column then hold the same value.
      note.cursor = store::writeEvent(db, "feedback.updated", note.editRevision, "Turned over a note");
      db.execute("UPDATE comments SET payload = ?, cursor = ? WHERE id = ?",
                 {store::payload(note), note.cursor, note.id});
    }
    saveTurnover(db, turnover,
                 kind == "assembly" ? "Asked for the assembly" : "Turned over " + std::to_string(ids.size()) + " notes",
                 revision);
    return turnover;
  });
}

Turnover TurnoverStore::approveReadBack(const std::string& turnoverID) {
  return modifyTurnover(turnoverID, "Approved the read-back", [](Turnover& t) {
    // Approval counts only while the read-back is waiting; a second approval finds the turnover
    // cutting and throws.
    if (t.state != TurnoverState::readBack) throw KorvessanError("no_readback", "There's no read-back waiting.");
    t.readBackApproved = true;
    t.state = TurnoverState::cutting;
  });
}

Turnover TurnoverStore::adjustReadBack(const std::string& turnoverID, const std::string& noteID,
                                       const std::string& text) {
  return modifyTurnover(turnoverID, "Corrected a read-back line", [&](Turnover& t) {
    if (!listsID(t.noteIDs, noteID)) throw KorvessanError("feedback_not_found", "That note isn't in this turnover.");
    // Keyed by note, so a second correction replaces the first. A new read-back from the editor
    // clears them all.
    t.adjustments[noteID] = text;
    // Earlier approval didn't cover this wording. reportTurnover reads the flag before it lets a
    // turnover of notes that waits for an OK go to cutting.
    t.readBackApproved = false;
  });
}

Turnover TurnoverStore::flipConflict(const std::string& turnoverID, const std::string& noteID) {
  return modifyTurnover(turnoverID, "Flipped a conflict", [&](Turnover& t) {
    // A toggle: the first call adds the note to the flipped list, the next takes it out again.
    auto it = std::find(t.flipped.begin(), t.flipped.end(), noteID);
    if (it != t.flipped.end())
      t.flipped.erase(it);
    else
      t.flipped.push_back(noteID);
  });
}

void TurnoverStore::cancelTurnover(const std::string& id) {
  // One transaction for the turnover and its notes, so a failure part way
  // never leaves a cancelled turnover still holding notes. A note that is
  // gone is skipped: it can't be handed back, and the others still are.
  store_.database().write([&](Database& db) {
    auto bytes = db.fetchValue("SELECT payload FROM turnovers WHERE id = ?", {id});
    if (!bytes) throw turnoverNotFound;
    auto turnover = store::decodePayload<Turnover>(bytes->bytes());
    if (turnover.state != TurnoverState::waiting && turnover.state != TurnoverState::readBack)
      throw KorvessanError("turnover_started", "The editor already started cutting.");
    turnover.state = TurnoverState::cancelled;
    turnover.updatedAt = store::now();
    saveTurnover(db, turnover, "Took the notes back", store::currentRevision(db));
    for (const auto& noteID : turnover.noteIDs) {
      if (!db.fetchValue("SELECT 1 FROM comments WHERE id = ?", {noteID})) continue;
      NotesStore::changeNote(db, noteID, "feedback.updated", "Updated a note", [](ReviewComment& note, Database&) {
        // Only notes still marked as turned over are handed back; a note that has moved on keeps
        // its state and its turnover link.
        if (note.noteState == NoteState::turnedOver) {
          note.noteState = NoteState::written;
          note.turnoverID.reset();
        }
      });
    }
  });
}

Turnover TurnoverStore::reportTurnover(const std::string& id, const std::optional<TurnoverState>& state,
                                       const std::optional<std::vector<ReadBackLine>>& readBack,
                                       const std::optional<std::map<std::string, NoteProgress>>& progress,
                                       const std::optional<std::string>& phase, const std::optional<double>& percent,
                                       const std::optional<std::string>& message) {
  // Each absent argument leaves its stored value alone. The phase doubles as the event's summary
  // when it is given. A throw anywhere in the callback drops the whole report, including parts
  // already applied to the copy.
  return modifyTurnover(id, phase ? *phase : "The editor updated the turnover", [&](Turnover& t) {
    if (!isOpen(t.state)) throw KorvessanError("turnover_closed", "This turnover is closed.");
    if (readBack) {
      // A line for an unknown note rejects the report, while progress for an unknown note is just
      // skipped further down.
      for (const auto& line : *readBack)
        if (!listsID(t.noteIDs, line.noteID))
          throw KorvessanError("feedback_not_found", "Read-back line refers to a note outside this turnover.");
      t.readBack = *readBack;
      // Corrections belong to the lines they were made on, so a new read-back starts without them.
      // If the director didn't ask to OK it, it counts as approved and cutting starts at once.
      t.adjustments.clear();
      t.readBackApproved = !t.waitForOK;
      t.state = t.waitForOK ? TurnoverState::readBack : TurnoverState::cutting;
    }
    // Runs after the read-back, so an explicit state wins over the one set above. A report with
    // both a read-back and cutting is still refused when a turnover of notes waits for an OK,
    // because the approval was just cleared.
    if (state) {
      if (*state == TurnoverState::delivered)
        throw KorvessanError("invalid_state", "Use korvessan_turnover_complete to deliver a cut.");
      if (*state == TurnoverState::cutting && t.waitForOK && !t.readBackApproved && t.kind == "notes")
        throw KorvessanError("readback_not_approved", "The director asked to OK the read-back before cutting.");
      t.state = *state;
    }
    // Merged note by note: notes the report leaves out keep their last progress.
    if (progress)
      for (const auto& [noteID, p] : *progress)
        if (listsID(t.noteIDs, noteID)) t.progress[noteID] = p;
    // Percent is a fraction from 0 to 1, not 0 to 100: 1.4 is stored as 1, -0.2 as 0, and 0.35
    // stays.
    if (phase) t.phase = *phase;
    // NaN can't arrive through JSON; held to 0 all the same so it can't be stored.
    if (percent) t.percent = *percent > 1 ? 1.0 : *percent >= 0 ? *percent : 0.0;
    if (message) t.message = *message;
  });
}

}  // namespace korvessan
