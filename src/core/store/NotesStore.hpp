#pragma once

// Notes and replies: the director's and the editor's notes on a cut, what
// they rest on, and the one way of rewriting a note with its event.

#include "core/directing/NoteAnswer.hpp"
#include "core/directing/NoteFields.hpp"
#include "core/model/FrameRegion.hpp"
#include "core/model/NoteAnchor.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/model/Transcript.hpp"
#include "core/store/ProjectStore.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class NotesStore {
public:
  explicit NotesStore(ProjectStore& store) : store_(store) {}

  // What a note rests on: the source material under it and the cut's words.
  struct RestingPlace {
    std::vector<SourceAnchor> anchors;
    std::vector<TimelineWord> words;  // at most 500
  };

  // Checks and writes a new note on a revision of a sequence (absent: the first).
  ReviewComment addComment(const std::string& text, const std::string& author,
                           const std::optional<std::string>& sequenceID, int64_t revision,
                           const std::optional<std::string>& cutID, const std::optional<MediaRange>& range,
                           const std::optional<MediaTime>& time, const std::optional<FrameRegion>& region,
                           const std::optional<NoteFields>& extra = std::nullopt,
                           const std::optional<std::vector<NoteAnswer>>& answers = std::nullopt);
  // Appends a reply and may change the note's status.
  ReviewComment reply(const std::string& commentID, const std::string& text, const std::string& author,
                      std::optional<int64_t> revision, const std::optional<std::string>& status, bool asDirector);
  // At most 500 notes whose cursor is above `since`, by cursor.
  std::vector<ReviewComment> comments(int64_t since);
  ReviewComment comment(const std::string& id);
  RestingPlace restsOn(const Project& project, const Sequence& sequence, const std::optional<MediaRange>& range,
                       const std::optional<MediaTime>& time);
  // The same with the film's transcripts already read (inside a transaction).
  static RestingPlace restsOn(const Project& project, const Sequence& sequence, const std::optional<MediaRange>& range,
                              const std::optional<MediaTime>& time, const std::vector<SourceTranscript>& transcripts);
  // One more than the highest number of the stored notes, inside a write.
  static int64_t nextNoteNumber(Database& db);

  using NoteChange = std::function<void(ReviewComment&, Database&)>;

  // Every note, least recently changed first.
  std::vector<ReviewComment> notes();
  // Rewrites one note inside the caller's write with one event carrying the
  // note's own revision; the note's cursor becomes that event.
  static ReviewComment changeNote(Database& db, const std::string& id, const std::string& kind,
                                  const std::string& summary, const NoteChange& change);
  // changeNote in a write transaction of its own.
  ReviewComment modifyNote(const std::string& id, const std::string& kind, const std::string& summary,
                           const NoteChange& change);

private:
  ProjectStore& store_;
};

inline NotesStore ProjectStore::notes() {
  return NotesStore(*this);
}

}  // namespace korvessan
