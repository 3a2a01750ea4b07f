// Delivering a turnover: the new kept cut, an answer on every note and a new
// note for each change no note asked for. Everything is one write
// transaction that re-reads the turnover inside it, so a repeated or
// concurrent call finds it delivered and can't keep a second cut, and a
// failure part way leaves nothing behind.

#include "core/Ids.hpp"
#include "core/store/GraphicsStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <set>

namespace korvessan {

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The rule as it will be stored (text trimmed), or the refusal.
std::optional<RuleSuggestion> checkedRule(const std::optional<RuleSuggestion>& rule) {
  // An answer without a rule is fine and stays without one.
  if (!rule) return std::nullopt;
  RuleSuggestion out = *rule;
  out.text = text::trimmed(rule->text);
  bool scopeOK = !rule->scope || *rule->scope == "style" || *rule->scope == "house";
  // Length is measured after trimming and in graphemes, so an accented letter or an emoji counts
  // as one character.
  if (out.text.empty() || text::graphemeCount(out.text) > 300 || !scopeOK)
    throw KorvessanError("invalid_rule", "A rule is one sentence of up to 300 characters; scope is style or house.");
  return out;
}

// Options are either all looks, with no revision, or all versions of the cut, each with one. An
// absent or empty list passes.
void checkOptions(const std::optional<std::vector<NoteOption>>& options, int64_t checkRevision) {
  if (!options || options->empty()) return;
  std::set<std::string> labels;
  size_t versions = 0;
  bool ok = true;
  for (const NoteOption& o : *options) {
    // insert reports false for a label already in the set, which is how duplicates are caught.
    ok = ok && labels.insert(o.label).second;
    if (o.revision) {
      ++versions;
      // A version can't be newer than the revision being delivered: when delivering 12, an option
      // at 13 is refused.
      ok = ok && *o.revision <= checkRevision;
    }
  }
  // Two revisions among three options is a mix, and is refused.
  ok = ok && (versions == 0 || versions == options->size());
  if (!ok)
    throw KorvessanError("invalid_options",
                         "Give each option its own label. Two versions of the cut each need the revision you "
                         "committed them at, so the director can put either one in; looks carry none.");
}

// Numbers are sorted for reading, so notes 4 and 2 give "(#2, #4 have none)". Notes without a
// number aren't listed, and if none has one the brackets are dropped.
std::string unansweredMessage(const std::vector<const ReviewComment*>& unanswered) {
  std::vector<int64_t> numbers;
  for (const auto* note : unanswered)
    if (note->number) numbers.push_back(*note->number);
  std::sort(numbers.begin(), numbers.end());
  std::string message = "Answer every note in the turnover";
  if (!numbers.empty()) {
    message += " (";
    for (size_t i = 0; i < numbers.size(); ++i) message += (i ? ", #" : "#") + std::to_string(numbers[i]);
    message += unanswered.size() == 1 ? " has none)" : " have none)";
  }
  return message + "; for one you couldn't do, say why and what would.";
}

// The film's transcripts as the store lists them, read in the caller's transaction.
std::vector<SourceTranscript> transcriptsIn(Database& db) {
  std::vector<SourceTranscript> list;
  for (const auto& row : db.fetchAll("SELECT payload FROM transcripts"))
    list.push_back(store::decodePayload<SourceTranscript>(row.bytes("payload")));
  // The query sets no order, so the sort by asset and then audio track is what makes the list the
  // same each time.
  std::stable_sort(list.begin(), list.end(), [](const SourceTranscript& a, const SourceTranscript& b) {
    if (a.assetID != b.assetID) return a.assetID < b.assetID;
    return a.audioTrackID < b.audioTrackID;
  });
  return list;
}

// The view points into the caller's string, which must outlive it.
std::optional<std::string_view> viewOf(const std::optional<std::string>& s) {
  return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

}  // namespace

// Checks the turnover and every answer first, then stores the cut, then the answers that refer to
// it, and finally marks the turnover delivered. `revision` picks the saved revision to keep as the
// cut; without it the film's current state is used.
TurnoverStore::Delivery TurnoverStore::completeTurnover(const std::string& id, std::optional<int64_t> revision,
                                                        const std::optional<std::string>& sequenceID,
                                                        const std::vector<AnswerInput>& answers) {
  return store_.database().write([&](Database& db) {
    auto bytes = db.fetchValue("SELECT payload FROM turnovers WHERE id = ?", {id});
    if (!bytes) throw KorvessanError("turnover_not_found", "Turnover not found.");
    Turnover turnover = store::decodePayload<Turnover>(bytes->bytes());
    if (!isOpen(turnover.state)) throw KorvessanError("turnover_closed", "This turnover is closed.");
    // The newest revision an answer's option may name.
    const int64_t checkRevision = revision ? *revision : store::currentRevision(db);
    // Only a turnover of kind "notes" whose director asked to wait is held back here.
    if (turnover.kind == "notes" && turnover.waitForOK && !turnover.readBackApproved)
      throw KorvessanError("readback_not_approved", "The director asked to OK the read-back before cutting.");

    std::vector<std::optional<RuleSuggestion>> rules;
    for (const AnswerInput& answer : answers) {
      if (answer.noteID && !contains(turnover.noteIDs, *answer.noteID))
        throw KorvessanError("feedback_not_found", "Answer refers to a note outside this turnover.");
      // One entry is pushed for every answer, empty when it has no rule, because the answers loop
      // below looks rules up by the same index.
      rules.push_back(checkedRule(answer.rule));
      checkOptions(answer.options, checkRevision);
    }

    std::vector<ReviewComment> notes;
    for (const auto& row : db.fetchAll("SELECT payload FROM comments ORDER BY cursor"))
      notes.push_back(store::decodePayload<ReviewComment>(row.bytes("payload")));
    // These point into `notes`, which must not grow from here on.
    std::vector<const ReviewComment*> unanswered;
    for (const ReviewComment& note : notes) {
      if (!contains(turnover.noteIDs, note.id)) continue;
      bool answered = std::any_of(answers.begin(), answers.end(),
                                  [&](const AnswerInput& a) { return a.noteID && *a.noteID == note.id; });
      NoteState standing = note.lifecycle();
      // Notes already accepted or dropped need no answer; any other note of the turnover does.
      if (!answered && standing != NoteState::accepted && standing != NoteState::dropped) unanswered.push_back(&note);
    }
    if (!unanswered.empty()) throw KorvessanError("note_unanswered", unansweredMessage(unanswered));

    // The kept cut.
    const int64_t cutCount = db.fetchValue("SELECT COUNT(*) FROM cuts")->integer();
    // Counted before the new row goes in: with two cuts stored the next is "Cut 3". The first cut,
    // and any from an assembly turnover, is "Assembly".
    const std::string name =
        turnover.kind == "assembly" || cutCount == 0 ? "Assembly" : "Cut " + std::to_string(cutCount + 1);
    auto cutPayload = revision ? db.fetchValue("SELECT payload FROM revisions WHERE revision = ?", {*revision})
                               : db.fetchValue("SELECT payload FROM state WHERE id = 1");
    if (!cutPayload) throw KorvessanError("revision_not_found", "Review revision not found.");
    Project cutDocument = store::decodePayload<Project>(cutPayload->bytes());
    // The caller's sequence wins over the turnover's own. A reference is enough, since both
    // outlive the view made from it on the next line.
    const auto& cutSequenceID = sequenceID ? sequenceID : turnover.sequenceID;
    const Sequence& cutSequence = cutDocument.sequence(viewOf(cutSequenceID));
    // Revision and sequence id come from the decoded document and not from the arguments, so the
    // cut records what was really loaded.
    ReviewCut cut(newID("cut"), name, cutDocument.editRevision, cutSequence.id, store::now());
    db.execute("INSERT INTO cuts (id, payload) VALUES (?, ?)", {cut.id, store::payload(cut)});
    store::writeEvent(db, "cut.created", cut.editRevision, cut.name);

    // The answers.
    std::optional<Project> reviewed;  // the film as the cut shows it, for unasked changes
    std::optional<std::vector<SourceTranscript>> transcripts;
    for (size_t i = 0; i < answers.size(); ++i) {
      const AnswerInput& input = answers[i];
      std::optional<MediaRange> range;
      // A range needs both ends; with only one given, the answer has none.
      if (input.start && input.end) range = MediaRange::fromSeconds(*input.start, *input.end);
      NoteAnswer answer(cut.id, cut.editRevision, input.summary, input.delta, range, input.options, input.preferred,
                        store::now());
      answer.rule = rules[i];

      // The note id was checked against the turnover above. The answer is appended, so earlier
      // answers from previous cuts stay on the note, and the summary is also added as a reply from
      // the editor.
      if (input.noteID) {
        NotesStore::changeNote(
            db, *input.noteID, "feedback.updated", "Answered a note", [&](ReviewComment& note, Database&) {
              if (!note.answers) note.answers.emplace();
              note.answers->push_back(answer);
              note.status = "addressed";
              note.noteState = NoteState::answered;
              note.replies.emplace_back(newID("reply"), "Editor", input.summary, cut.editRevision, store::now());
            });
        continue;
      }
      // An answer with no note must be marked unasked to become a note; otherwise nothing is
      // stored for it.
      if (input.unasked != true) continue;

      if (!reviewed) {
        auto payload = db.fetchValue("SELECT payload FROM revisions WHERE revision = ?", {cut.editRevision});
        if (!payload) throw KorvessanError("revision_not_found", "Project revision not found.");
        // The saved revision is overlaid with the current locations and then the current graphics
        // before the anchors are worked out.
        reviewed = GraphicsStore::withCurrentGraphics(
            db, ProjectStore::withCurrentLocations(store::decodePayload<Project>(payload->bytes()), db));
        transcripts = transcriptsIn(db);
      }
      const Sequence& sequence = reviewed->sequence(std::string_view(cut.sequenceID));
      // Trimming serves only the test for emptiness; the summary is stored as written.
      if (text::trimmed(input.summary).empty() || text::graphemeCount(input.summary) > 20'000)
        throw KorvessanError("invalid_comment", "Feedback must contain 1\u201320,000 characters.");
      // A range may end exactly at the cut's end, but not past it.
      if (range && !(range->isValid() && range->end() <= sequence.duration()))
        throw KorvessanError("invalid_range", "Feedback range must be inside the reviewed cut.");
      if (sequence.id != cut.sequenceID || reviewed->editRevision != cut.editRevision)
        throw KorvessanError("cut_mismatch", "The comment revision/sequence does not match its review cut.");
      NotesStore::RestingPlace place = NotesStore::restsOn(*reviewed, sequence, range, std::nullopt, *transcripts);

      // The final 0 is a temporary cursor, replaced below once the event row exists.
      ReviewComment note(newID("feedback"), cut.id, cut.editRevision, sequence.id, range ? "range" : "cut", range,
                         std::nullopt, std::nullopt, input.summary, "Editor", "open", std::move(place.anchors),
                         std::move(place.words), {}, store::now(), 0);
      note.kind = input.kind;
      // The note is born with its own answer, so it starts as answered and not as one waiting for
      // the editor.
      note.noteState = NoteState::answered;
      note.authorRole = "editor";
      note.answers = std::vector<NoteAnswer>{answer};
      note.number = NotesStore::nextNoteNumber(db);
      // The event's id becomes the note's cursor, and comments are read back in cursor order. The
      // event must therefore be written first, and number and cursor set before the payload is
      // encoded, so that the JSON and the column agree.
      note.cursor = store::writeEvent(db, "feedback.created", cut.editRevision, "Feedback from Editor");
      db.execute("INSERT INTO comments (id, payload, cursor) VALUES (?, ?, ?)",
                 {note.id, store::payload(note), note.cursor});
    }

    turnover.state = TurnoverState::delivered;
    turnover.resultCutID = cut.id;
    turnover.percent = 1.0;
    // Notes marked `cant` keep that mark; those with other progress, or none yet, become done.
    for (const auto& noteID : turnover.noteIDs) {
      auto it = turnover.progress.find(noteID);
      if (it == turnover.progress.end() || it->second != NoteProgress::cant)
        turnover.progress[noteID] = NoteProgress::done;
    }
    turnover.updatedAt = store::now();
    // This passes the film's current revision, not the cut's. Delivering revision 12 while the
    // film stands at 15 gives 15 here, whereas the cut's own event carries the revision of its
    // document.
    saveTurnover(db, turnover, cut.name + " is ready", store::currentRevision(db));
    return Delivery{std::move(turnover), std::move(cut)};
  });
}

}  // namespace korvessan
