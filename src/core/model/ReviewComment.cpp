/*
 * Builds notes and converts notes, replies and kept cuts to JSON, back, and into a hash. A note
 * carries its replies and anchors inside it, so converting one also runs the conversions of those
 * types. Fields are listed by hand in each function, while equality is defaulted in the structs
 * and picks up new fields by itself. A new field therefore has to be added to toJSON, fromJSON and
 * feed together.
 */
#include "core/model/ReviewComment.hpp"

namespace korvessan {

// Sets the fields up to cursor; number and everything declared after it start absent. A note made
// this way has no authorRole, so isOutside and isUnasked are both false until the caller sets one.
// The initializers follow the declaration order, which is the order members are built in whatever
// this list says.
ReviewComment::ReviewComment(std::string id_, std::optional<std::string> cutID_, int64_t editRevision_,
                             std::string sequenceID_, std::string scope_, std::optional<MediaRange> range_,
                             std::optional<MediaTime> time_, std::optional<FrameRegion> region_, std::string text_,
                             std::string author_, std::string status_, std::vector<SourceAnchor> anchors_,
                             std::vector<TimelineWord> transcriptContext_, std::vector<FeedbackReply> replies_,
                             double createdAt_, int64_t cursor_)
    : id(std::move(id_)),
      cutID(std::move(cutID_)),
      editRevision(editRevision_),
      sequenceID(std::move(sequenceID_)),
      scope(std::move(scope_)),
      range(range_),
      time(time_),
      region(region_),
      text(std::move(text_)),
      author(std::move(author_)),
      status(std::move(status_)),
      anchors(std::move(anchors_)),
      transcriptContext(std::move(transcriptContext_)),
      replies(std::move(replies_)),
      createdAt(createdAt_),
      cursor(cursor_) {}

// Assigning a fresh object discards whatever out held before.
void toJSON(JSONValue& out, const FeedbackReply& r) {
  out = JSONValue::object();
  put(out, "id", r.id);
  put(out, "author", r.author);
  put(out, "text", r.text);
  put(out, "revision", r.revision);
  put(out, "createdAt", r.createdAt);
}

void fromJSON(const JsonIn& in, FeedbackReply& r) {
  in.req("id", r.id);
  in.req("author", r.author);
  in.req("text", r.text);
  // A reply need not name a revision, so this is the one key not read with req.
  in.opt("revision", r.revision);
  in.req("createdAt", r.createdAt);
}

// Covers the same fields as the defaulted equality, so replies that differ in one field also feed
// different values.
void feed(HashFeed& h, const FeedbackReply& r) {
  h(r.id, r.author, r.text, r.revision, r.createdAt);
}

void toJSON(JSONValue& out, const ReviewCut& c) {
  out = JSONValue::object();
  put(out, "id", c.id);
  put(out, "name", c.name);
  put(out, "editRevision", c.editRevision);
  put(out, "sequenceID", c.sequenceID);
  put(out, "createdAt", c.createdAt);
}

// A kept cut has no optional fields; every key is read with req.
void fromJSON(const JsonIn& in, ReviewCut& c) {
  in.req("id", c.id);
  in.req("name", c.name);
  in.req("editRevision", c.editRevision);
  in.req("sequenceID", c.sequenceID);
  in.req("createdAt", c.createdAt);
}

void feed(HashFeed& h, const ReviewCut& c) {
  h(c.id, c.name, c.editRevision, c.sequenceID, c.createdAt);
}

// The keys here must match those in fromJSON letter for letter, as the two lists are kept apart.
void toJSON(JSONValue& out, const ReviewComment& c) {
  out = JSONValue::object();
  put(out, "id", c.id);
  put(out, "cutID", c.cutID);
  put(out, "editRevision", c.editRevision);
  put(out, "sequenceID", c.sequenceID);
  put(out, "scope", c.scope);
  put(out, "range", c.range);
  put(out, "time", c.time);
  put(out, "region", c.region);
  put(out, "text", c.text);
  put(out, "author", c.author);
  put(out, "status", c.status);
  put(out, "anchors", c.anchors);
  put(out, "transcriptContext", c.transcriptContext);
  put(out, "replies", c.replies);
  put(out, "createdAt", c.createdAt);
  put(out, "cursor", c.cursor);
  put(out, "number", c.number);
  put(out, "kind", c.kind);
  put(out, "noteState", c.noteState);
  put(out, "authorRole", c.authorRole);
  put(out, "person", c.person);
  put(out, "outsideState", c.outsideState);
  put(out, "scriptAction", c.scriptAction);
  put(out, "sceneID", c.sceneID);
  put(out, "turnoverID", c.turnoverID);
  put(out, "answers", c.answers);
  put(out, "updatedAt", c.updatedAt);
}

// The keys read with req are the note's core. cutID, range, time and region use opt because they
// are optional in the struct, and which of them a note has can vary.
void fromJSON(const JsonIn& in, ReviewComment& c) {
  in.req("id", c.id);
  in.opt("cutID", c.cutID);
  in.req("editRevision", c.editRevision);
  in.req("sequenceID", c.sequenceID);
  in.req("scope", c.scope);
  in.opt("range", c.range);
  in.opt("time", c.time);
  in.opt("region", c.region);
  in.req("text", c.text);
  in.req("author", c.author);
  in.req("status", c.status);
  in.req("anchors", c.anchors);
  in.req("transcriptContext", c.transcriptContext);
  in.req("replies", c.replies);
  in.req("createdAt", c.createdAt);
  in.req("cursor", c.cursor);
  // From here on each key uses opt, so a note stored without them can still be read. Absence has a
  // meaning for some: no authorRole stands for the director, and an outside note without
  // outsideState counts as being in the inbox.
  in.opt("number", c.number);
  in.opt("kind", c.kind);
  in.opt("noteState", c.noteState);
  in.opt("authorRole", c.authorRole);
  in.opt("person", c.person);
  in.opt("outsideState", c.outsideState);
  in.opt("scriptAction", c.scriptAction);
  in.opt("sceneID", c.sceneID);
  in.opt("turnoverID", c.turnoverID);
  in.opt("answers", c.answers);
  in.opt("updatedAt", c.updatedAt);
}

// cursor and updatedAt are fed too, matching equality. A note announced again under a new cursor
// is thus a different value, even if its text is unchanged.
void feed(HashFeed& h, const ReviewComment& c) {
  h(c.id, c.cutID, c.editRevision, c.sequenceID, c.scope, c.range, c.time, c.region, c.text, c.author, c.status,
    c.anchors, c.transcriptContext, c.replies, c.createdAt, c.cursor, c.number, c.kind, c.noteState, c.authorRole,
    c.person, c.outsideState, c.scriptAction, c.sceneID, c.turnoverID, c.answers, c.updatedAt);
}

}  // namespace korvessan
