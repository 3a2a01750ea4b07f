// The director's operations on single notes. Each changes one note in one
// write transaction through changeNote, with one "feedback.updated" event.

#include "core/Ids.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"

namespace korvessan {

namespace {

// Takes single notes through editing, dropping and restoring, the outside inbox, and the accepting
// or reopening of an answer. The state checks sit inside the callbacks given to modifyNote, so
// they judge the note as read in that same write, and a throw abandons the change. The answer
// operations keep the last answer's state, the note's status and its noteState in step.
// unacceptAnswer and undoReopen also take away the reply that the forward step added.
constexpr const char* updated = "feedback.updated";

std::optional<int64_t> lastAnswerRevision(const ReviewComment& note) {
  if (auto answer = note.latestAnswer()) return answer->revision;
  return std::nullopt;
}

void addDirectorReply(ReviewComment& note, const std::string& text) {
  note.replies.emplace_back(newID("reply"), "Director", text, lastAnswerRevision(note), store::now());
}

// Looks only at the very last reply: once someone else has replied after the director, nothing is
// removed.
void removeLastDirectorReply(ReviewComment& note) {
  if (!note.replies.empty() && note.replies.back().author == "Director") note.replies.pop_back();
}

void requireOutside(const ReviewComment& note) {
  if (!note.isOutside()) throw KorvessanError("not_outside", "Only outside notes wait in the inbox.");
}

}  // namespace

ReviewComment TurnoverStore::editNote(const std::string& id, const std::optional<std::string>& text,
                                      const std::optional<std::optional<NoteKind>>& kind,
                                      const std::optional<std::optional<FrameRegion>>& region,
                                      const std::optional<MediaRange>& range) {
  // Filled exactly when a range is given, which the dereferences in the callback rely on. It is
  // worked out before the write opens.
  std::optional<NotesStore::RestingPlace> place;
  if (range) {
    ReviewComment stored = store_.notes().comment(id);
    // The range is measured against the revision the note was made on, not the current film.
    Project film = store_.read(stored.editRevision);
    const Sequence& sequence = film.sequence(std::string_view(stored.sequenceID));
    if (!stored.range)
      throw KorvessanError("invalid_range", "Only a note on a stretch of the cut has a stretch to move.");
    // The end may touch the cut's end: in a 10 s cut, 8 to 10 s passes and 8 to 10.5 s is refused.
    if (!range->isValid() || range->end() > sequence.duration())
      throw KorvessanError("invalid_range", "Feedback range must be inside the reviewed cut.");
    place = store_.notes().restsOn(film, sequence, range, std::nullopt);
  }
  return store_.notes().modifyNote(id, updated, "Updated a note", [&](ReviewComment& note, Database&) {
    NoteState standing = note.lifecycle();
    bool editable = standing == NoteState::draft || standing == NoteState::written || standing == NoteState::reopened ||
                    note.inInbox();
    if (!editable) throw KorvessanError("note_turned_over", "This note was turned over. Reply to it instead.");
    if (text) {
      // Trimming serves the test only; the text is stored with its spaces as typed.
      if (text::trimmed(*text).empty() || text::graphemeCount(*text) > 20'000)
        throw KorvessanError("invalid_comment", "A note needs words.");
      note.text = *text;
      // Words turn a draft into a written note, while a reopened note stays reopened.
      if (note.noteState == NoteState::draft) note.noteState = NoteState::written;
    }
    // Two layers of optional: an absent outer value leaves the field alone, a present but empty
    // inner one clears it.
    if (kind) note.kind = *kind;
    if (region) note.region = *region;
    if (range) {
      note.range = *range;
      // Anchors and words move with the range, or they would still describe the old stretch.
      note.anchors = place->anchors;
      note.transcriptContext = place->words;
    }
  });
}

void TurnoverStore::dropNote(const std::string& id) {
  store_.notes().modifyNote(id, updated, "Dropped a note", [](ReviewComment& note, Database&) {
    NoteState standing = note.lifecycle();
    if (standing == NoteState::answered || standing == NoteState::accepted)
      throw KorvessanError("note_answered", "Answered notes can't be dropped.");
    note.noteState = NoteState::dropped;
  });
}

void TurnoverStore::restoreNote(const std::string& id) {
  store_.notes().modifyNote(id, updated, "Restored a note", [](ReviewComment& note, Database&) {
    // The state before the drop isn't kept, so the text decides: an empty note comes back as a
    // draft, and one that was reopened comes back as written.
    if (note.noteState == NoteState::dropped)
      note.noteState = note.text.empty() ? NoteState::draft : NoteState::written;
  });
}

void TurnoverStore::acceptOutside(const std::string& id, const std::optional<std::string>& text) {
  store_.notes().modifyNote(id, updated, "Accepted an outside note", [&](ReviewComment& note, Database& db) {
    requireOutside(note);
    // A blank replacement is ignored and the note keeps its own words.
    if (text && !text::trimmed(*text).empty()) note.text = *text;
    note.outsideState = "accepted";
    note.noteState = NoteState::written;
    // addComment leaves outside notes unnumbered, so the number is taken here, inside the write
    // that stores it. Accepting again keeps the first number.
    if (!note.number) note.number = NotesStore::nextNoteNumber(db);
  });
}

void TurnoverStore::declineOutside(const std::string& id) {
  store_.notes().modifyNote(id, updated, "Declined an outside note", [](ReviewComment& note, Database&) {
    requireOutside(note);
    note.outsideState = "declined";
  });
}

void TurnoverStore::acceptAnswer(const std::string& noteID) {
  store_.notes().modifyNote(noteID, updated, "Accepted an answer", [](ReviewComment& note, Database&) {
    if (!note.answers || note.answers->empty()) throw KorvessanError("no_answer", "This note has no answer yet.");
    NoteAnswer& last = note.answers->back();
    // A pick already made stands; otherwise the option in the cut is recorded as the choice.
    if (!last.pick) last.pick = last.optionInCut();
    last.state = "accepted";
    note.status = "accepted";
    note.noteState = NoteState::accepted;
    addDirectorReply(note, "Accepted");
  });
}

void TurnoverStore::reopenAnswer(const std::string& noteID, const std::string& text) {
  if (text::trimmed(text).empty()) throw KorvessanError("invalid_reply", "Say what's not right yet.");
  store_.notes().modifyNote(noteID, updated, "Reopened a note", [&](ReviewComment& note, Database&) {
    // A note without answers can be reopened too; only its own state then changes.
    if (note.answers && !note.answers->empty()) note.answers->back().state = "reopened";
    note.status = "open";
    note.noteState = NoteState::reopened;
    // The old turnover id is not kept on the note, which is why undoReopen has to be given it.
    note.turnoverID.reset();
    addDirectorReply(note, text);
  });
}

void TurnoverStore::unacceptAnswer(const std::string& noteID) {
  store_.notes().modifyNote(noteID, updated, "Took back an accept", [](ReviewComment& note, Database&) {
    // With no accept to take back the note's content stays as it is, though modifyNote still
    // stamps it and writes the event.
    if (note.status != "accepted" || !note.answers || note.answers->empty()) return;
    note.answers->back().state = "unreviewed";
    note.status = "addressed";
    note.noteState = NoteState::answered;
    removeLastDirectorReply(note);
  });
}

void TurnoverStore::undoReopen(const std::string& noteID, const std::optional<std::string>& turnoverID) {
  store_.notes().modifyNote(noteID, updated, "Took back a reply", [&](ReviewComment& note, Database&) {
    if (note.noteState != NoteState::reopened || !note.answers || note.answers->empty()) return;
    note.answers->back().state = "unreviewed";
    note.status = "addressed";
    note.noteState = NoteState::answered;
    note.turnoverID = turnoverID;
    removeLastDirectorReply(note);
  });
}

}  // namespace korvessan
