#pragma once

// The director's notes on a kept cut, their reply threads, and the kept cuts.

#include "core/Hashing.hpp"
#include "core/directing/NoteAnswer.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/directing/Person.hpp"
#include "core/directing/ScriptAction.hpp"
#include "core/json/Coding.hpp"
#include "core/model/FrameRegion.hpp"
#include "core/model/MediaTime.hpp"
#include "core/model/NoteAnchor.hpp"
#include "core/model/Transcript.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// One reply in a note's thread.
struct FeedbackReply {
  std::string id;      // "reply-" and a lowercased UUID
  std::string author;  // "Director", "Editor"
  std::string text;
  std::optional<int64_t> revision;
  double createdAt = 0;

  FeedbackReply() = default;
  FeedbackReply(std::string id_, std::string author_, std::string text_, std::optional<int64_t> revision_,
                double createdAt_)
      : id(std::move(id_)),
        author(std::move(author_)),
        text(std::move(text_)),
        revision(revision_),
        createdAt(createdAt_) {}

  friend bool operator==(const FeedbackReply&, const FeedbackReply&) = default;
};

// A kept cut: a named view of one sequence at one edit revision.
struct ReviewCut {
  std::string id;  // "cut-" and a lowercased UUID
  std::string name;
  int64_t editRevision = 0;
  std::string sequenceID;
  double createdAt = 0;

  ReviewCut() = default;
  ReviewCut(std::string id_, std::string name_, int64_t editRevision_, std::string sequenceID_, double createdAt_)
      : id(std::move(id_)),
        name(std::move(name_)),
        editRevision(editRevision_),
        sequenceID(std::move(sequenceID_)),
        createdAt(createdAt_) {}

  friend bool operator==(const ReviewCut&, const ReviewCut&) = default;
};

// One note. Equality takes every field, cursor and updatedAt included.
struct ReviewComment {
  std::string id;  // "feedback-" and a lowercased UUID
  std::optional<std::string> cutID;
  int64_t editRevision = 0;
  std::string sequenceID;
  std::string scope;  // "range", "moment" or "cut"
  std::optional<MediaRange> range;
  std::optional<MediaTime> time;
  std::optional<FrameRegion> region;
  std::string text;
  std::string author;
  std::string status;  // "open", "addressed" or "accepted"
  std::vector<SourceAnchor> anchors;
  std::vector<TimelineWord> transcriptContext;
  std::vector<FeedbackReply> replies;
  double createdAt = 0;
  int64_t cursor = 0;  // id of the event row that last announced the note
  std::optional<int64_t> number;
  std::optional<NoteKind> kind;
  std::optional<NoteState> noteState;
  std::optional<std::string> authorRole;  // absent for the director; "outside" or "editor"
  std::optional<Person> person;
  std::optional<std::string> outsideState;  // "inbox", "accepted" or "declined"
  std::optional<ScriptAction> scriptAction;
  std::optional<std::string> sceneID;
  std::optional<std::string> turnoverID;
  std::optional<std::vector<NoteAnswer>> answers;
  std::optional<double> updatedAt;

  ReviewComment() = default;
  ReviewComment(std::string id, std::optional<std::string> cutID, int64_t editRevision, std::string sequenceID,
                std::string scope, std::optional<MediaRange> range, std::optional<MediaTime> time,
                std::optional<FrameRegion> region, std::string text, std::string author, std::string status,
                std::vector<SourceAnchor> anchors, std::vector<TimelineWord> transcriptContext,
                std::vector<FeedbackReply> replies, double createdAt, int64_t cursor);

  // --- Views every reader of notes decides on (directing/NoteViews.cpp) ---
  // Where the note stands, from its stored state, answer status and answers.
  NoteState lifecycle() const;
  bool isOutside() const { return authorRole == "outside"; }
  bool isUnasked() const { return authorRole == "editor"; }
  // An outside note waiting for the director to take it in or decline it.
  bool inInbox() const { return isOutside() && (!outsideState || *outsideState == "inbox"); }
  bool visibleToEditor() const;
  std::optional<NoteAnswer> latestAnswer() const;
  // At most `limit` words of the cut around the note's moment, with "…"
  // where words were left out.
  std::string transcriptExcerpt(int64_t limit) const;

  friend bool operator==(const ReviewComment&, const ReviewComment&) = default;
};

void toJSON(JSONValue& out, const FeedbackReply& r);
void fromJSON(const JsonIn& in, FeedbackReply& r);
void feed(HashFeed& h, const FeedbackReply& r);
void toJSON(JSONValue& out, const ReviewCut& c);
void fromJSON(const JsonIn& in, ReviewCut& c);
void feed(HashFeed& h, const ReviewCut& c);
void toJSON(JSONValue& out, const ReviewComment& c);
void fromJSON(const JsonIn& in, ReviewComment& c);
void feed(HashFeed& h, const ReviewComment& c);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::FeedbackReply);
KORVESSAN_STD_HASH(korvessan::ReviewCut);
KORVESSAN_STD_HASH(korvessan::ReviewComment);
