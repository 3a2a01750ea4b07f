// The director's notes and their replies.

#include "core/store/NotesStore.hpp"

#include "core/Ids.hpp"
#include "core/edit/ReviewAnchoring.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/FilmSchema.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

namespace korvessan {

namespace {

// Checks and stores new notes and replies, and reads notes back singly or in pages. addComment
// tests its input against the film revision it names, gathers the source anchors and spoken words
// through restsOn, and only then opens the write that numbers the note, records the event and
// inserts the row. reply loads, extends and saves a note within one write. Both store the event's
// cursor with the note, and comments() pages on that cursor, so a changed note turns up again for
// a reader who had already passed it.
const KorvessanError invalidComment("invalid_comment", "Feedback must contain 1\u201320,000 characters.");
const KorvessanError invalidReply("invalid_reply", "Invalid feedback reply or status.");
const KorvessanError feedbackNotFound("feedback_not_found", "Feedback not found.");

// Tab, line feed to carriage return, the Unicode line breaks and the space separators count as
// blank. A no-break space is therefore blank, while a zero-width space is a format character and
// counts as content.
bool isBlankCharacter(UChar32 c) {
  return c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 ||
         u_charType(c) == U_SPACE_SEPARATOR;
}

// Whether anything but white space and line breaks remains.
bool hasContent(std::string_view text) {
  int32_t i = 0, n = static_cast<int32_t>(text.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(text.data(), i, n, c);
    // U8_NEXT advances i itself and gives a negative value for malformed UTF-8, which counts as
    // content here.
    if (c < 0 || !isBlankCharacter(c)) return true;
  }
  return false;
}

}  // namespace

int64_t NotesStore::nextNoteNumber(Database& db) {
  // The notes from the highest number down, through the note-number index:
  // the first that can be read holds the highest number, so the next costs
  // the same at ten notes as at ten thousand.
  for (int64_t skipped = 0;; ++skipped) {
    auto row = db.fetchOne("SELECT payload FROM comments WHERE " KORVESSAN_NOTE_NUMBER_SQL
                           " IS NOT NULL ORDER BY " KORVESSAN_NOTE_NUMBER_SQL " DESC LIMIT 1 OFFSET ?",
                           {skipped});
    // No row at this offset means that no note is numbered, or that every numbered one was skipped
    // as unreadable.
    if (!row) return 1;
    std::optional<int64_t> number;
    try {
      number = store::decodePayload<ReviewComment>(row->bytes("payload")).number;
    } catch (const KorvessanError&) {
      continue;  // a note that can't be read doesn't hold a number back
    }
    if (!number || *number < 1) return 1;
    // Tested before the addition, since overflowing a signed integer is undefined.
    if (*number == std::numeric_limits<int64_t>::max())
      throw KorvessanError("note_numbers_exhausted",
                           "The film’s notes have used every number there is, so this note can’t be numbered.");
    return *number + 1;
  }
}

NotesStore::RestingPlace NotesStore::restsOn(const Project& project, const Sequence& sequence,
                                             const std::optional<MediaRange>& range,
                                             const std::optional<MediaTime>& time) {
  return restsOn(project, sequence, range, time, store_.cuts().transcripts());
}

NotesStore::RestingPlace NotesStore::restsOn(const Project& project, const Sequence& sequence,
                                             const std::optional<MediaRange>& range,
                                             const std::optional<MediaTime>& time,
                                             const std::vector<SourceTranscript>& transcripts) {
  // With neither range nor moment the window stays empty and words from the whole cut are taken,
  // up to the cap.
  std::optional<MediaRange> window = range;
  if (!range && time) {
    MediaTime start = *time - MediaTime::fromSeconds(3);
    // Only the start is clamped and the length stays 6 s: a moment at 10 s gives 7 to 13 s, one at
    // 1 s gives 0 to 6 s.
    if (start < MediaTime::zero) start = MediaTime::zero;
    window = MediaRange(start, MediaTime::fromSeconds(6));
  }
  RestingPlace place;
  for (auto& word : TranscriptEditing::words(TranscriptEditing::spoken(sequence), transcripts)) {
    if (window) {
      // The overlap runs from the later start to the earlier end. Against a window of 7 to 13 s, a
      // word at 6.8 to 7.2 s overlaps by 0.2 s and is kept, while one ending at exactly 7 s has no
      // overlap and is passed over.
      MediaTime from = word.range.start < window->start ? window->start : word.range.start;
      MediaTime to = word.range.end() < window->end() ? word.range.end() : window->end();
      if (!(from < to)) continue;
    }
    // Counted after the window test, so words outside the window don't use up the 500.
    if (place.words.size() == 500) break;
    place.words.push_back(std::move(word));
  }
  // Anchors get the range or moment as given, not the widened window used for the words.
  place.anchors = ReviewAnchoring::anchors(project, sequence, range, time);
  return place;
}

ReviewComment NotesStore::addComment(const std::string& text, const std::string& author,
                                     const std::optional<std::string>& sequenceID, int64_t revision,
                                     const std::optional<std::string>& cutID, const std::optional<MediaRange>& range,
                                     const std::optional<MediaTime>& time, const std::optional<FrameRegion>& region,
                                     const std::optional<NoteFields>& extra,
                                     const std::optional<std::vector<NoteAnswer>>& answers) {
  Project document = store_.read(revision);
  const Sequence& sequence =
      document.sequence(sequenceID ? std::optional<std::string_view>(*sequenceID) : std::nullopt);

  // A draft may be empty, but the upper length limit still holds for it.
  bool draft = extra && extra->noteState == NoteState::draft;
  if ((!draft && !hasContent(text)) || text::moreGraphemesThan(text, 20'000)) throw invalidComment;

  const MediaTime length = sequence.duration();
  if (range && time) throw KorvessanError("invalid_comment", "Choose a moment or range, not both.");
  if (range && !(range->isValid() && range->end() <= length))
    throw KorvessanError("invalid_range", "Feedback range must be inside the reviewed cut.");
  // A moment must fall before the end, whereas a range may reach it: in a 10 s cut a range of 8 to
  // 10 s passes and a moment at 10 s doesn't. The timescale is tested first, so the comparisons
  // see only a positive one.
  if (time && !(time->timescale >= 1 && *time >= MediaTime::zero && *time < length))
    throw KorvessanError("invalid_time", "Feedback moment must be inside the reviewed cut.");
  if (region && !(region->isValid() && (range || time)))
    throw KorvessanError("invalid_region",
                         "Frame regions use normalized top-left coordinates and require a moment or "
                         "range.");
  if (cutID) {
    // Id, revision and sequence must all match the same cut; a known id with another revision is
    // refused.
    bool matches = false;
    for (const auto& cut : store_.cuts().cuts())
      matches = matches || (cut.id == *cutID && cut.editRevision == revision && cut.sequenceID == sequence.id);
    if (!matches) throw KorvessanError("cut_mismatch", "The comment revision/sequence does not match its review cut.");
  }
  // Done before the write below, because this overload reads the transcripts through the store.
  RestingPlace place = restsOn(document, sequence, range, time);

  // The closing 0 is a placeholder cursor, replaced once the event has been written.
  ReviewComment note(newID("feedback"), cutID, revision, sequence.id,
                     range  ? "range"
                     : time ? "moment"
                            : "cut",
                     range, time, region, text, author, "open", std::move(place.anchors), std::move(place.words), {},
                     store::now(), 0);
  if (extra) {
    note.kind = extra->kind;
    note.noteState = extra->noteState.value_or(NoteState::written);
    note.authorRole = extra->authorRole;
    note.person = extra->person;
    // An outside note waits in the inbox unless the caller gives another state; for other roles
    // the given outsideState is not used.
    if (extra->authorRole == "outside") note.outsideState = extra->outsideState.value_or("inbox");
    note.scriptAction = extra->scriptAction;
    note.sceneID = extra->sceneID;
  }
  note.answers = answers;
  // Plain notes are numbered. Those with extra fields are numbered only on request, and outside
  // ones not until acceptOutside.
  bool numbered = !extra || (extra->assignNumber && extra->authorRole != "outside");

  return store_.database().write([&](Database& db) {
    // Taken in the same transaction as the insert, so the number can't be given to another note in
    // between.
    if (numbered) note.number = nextNoteNumber(db);
    // The event must precede the insert: its cursor goes into both the payload and the column.
    note.cursor = store::writeEvent(db, "feedback.created", note.editRevision, "Feedback from " + author);
    db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, ?)",
               {note.id, store::payload(note), note.cursor});
    return note;
  });
}

ReviewComment NotesStore::reply(const std::string& commentID, const std::string& text, const std::string& author,
                                std::optional<int64_t> revision, const std::optional<std::string>& status,
                                bool asDirector) {
  if (text.empty() || text::moreGraphemesThan(text, 20'000)) throw invalidReply;
  if (status && *status != "open" && *status != "addressed" && *status != "accepted") throw invalidReply;
  // An absent status never equals "accepted", so a plain reply passes for anyone.
  if (status == "accepted" && !asDirector)
    throw KorvessanError("director_action_required", "Only the director can accept feedback in the review UI.");
  // The film read here is discarded; the call stands as a check on the revision before anything is
  // written.
  if (revision) store_.read(revision);

  return store_.database().write([&](Database& db) {
    auto bytes = db.fetchValue("SELECT payload FROM comments WHERE id = ?", {commentID});
    if (!bytes) throw feedbackNotFound;
    auto note = store::decodePayload<ReviewComment>(bytes->bytes());
    note.replies.emplace_back(newID("reply"), author, text, revision, store::now());
    // Only status changes: noteState and the answers stay as they are, unlike in acceptAnswer.
    if (status) note.status = *status;
    note.cursor = store::writeEvent(db, "feedback.updated", note.editRevision, "Updated feedback");
    db.execute("UPDATE comments SET payload = ?, cursor = ? WHERE id = ?",
               {store::payload(note), note.cursor, note.id});
    return note;
  });
}

std::vector<ReviewComment> NotesStore::comments(int64_t since) {
  auto rows = store_.database().read([&](Database& db) {
    // A caller continues by passing the last note's cursor as the next `since`: 1,200 waiting
    // notes come as 500, 500 and 200.
    return db.fetchAll("SELECT payload FROM comments WHERE cursor > ? ORDER BY cursor LIMIT 500", {since});
  });
  std::vector<ReviewComment> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(store::decodePayload<ReviewComment>(row.bytes("payload")));
  return out;
}

ReviewComment NotesStore::comment(const std::string& id) {
  auto bytes = store_.database().read(
      [&](Database& db) { return db.fetchValue("SELECT payload FROM comments WHERE id = ?", {id}); });
  // An unknown id throws rather than giving an empty result, so callers such as editNote can use
  // the note directly.
  if (!bytes) throw feedbackNotFound;
  return store::decodePayload<ReviewComment>(bytes->bytes());
}

}  // namespace korvessan
