/*
 * Constructs turnovers and codes them, with their read-back lines and conflicts, to JSON and into
 * a hash. The values nest: a turnover holds read-back lines, and a line may hold one conflict, so
 * each level is coded by its own functions. A field added to any of these types has to be added to
 * its toJSON, fromJSON and feed together, or it is lost on a round trip or left out of the hash.
 */
#include "core/directing/Turnover.hpp"

namespace korvessan {

// Sets all but adjustments, flipped, phase, percent and message, which start empty. The strings
// and containers are taken by value and moved in, so a caller that passes temporaries pays for no
// copy.
Turnover::Turnover(std::string id_, int64_t number_, std::string kind_, std::vector<std::string> noteIDs_,
                   int64_t baseRevision_, std::optional<std::string> baseCutID_, std::optional<std::string> sequenceID_,
                   Latitude latitude_, bool waitForOK_, TurnoverState state_, std::vector<ReadBackLine> readBack_,
                   bool readBackApproved_, std::map<std::string, NoteProgress> progress_,
                   std::optional<std::string> resultCutID_, double createdAt_, double updatedAt_)
    : id(std::move(id_)),
      number(number_),
      kind(std::move(kind_)),
      noteIDs(std::move(noteIDs_)),
      baseRevision(baseRevision_),
      baseCutID(std::move(baseCutID_)),
      sequenceID(std::move(sequenceID_)),
      latitude(latitude_),
      waitForOK(waitForOK_),
      state(state_),
      readBack(std::move(readBack_)),
      readBackApproved(readBackApproved_),
      progress(std::move(progress_)),
      resultCutID(std::move(resultCutID_)),
      createdAt(createdAt_),
      updatedAt(updatedAt_) {}

void toJSON(JSONValue& out, const Conflict& v) {
  out = JSONValue::object();
  put(out, "withNoteID", v.withNoteID);
  put(out, "following", v.following);
  put(out, "range", v.range);
  put(out, "detail", v.detail);
}

// Both note ids are required, since a clash means little without the other note and the one to be
// followed.
void fromJSON(const JsonIn& in, Conflict& v) {
  in.req("withNoteID", v.withNoteID);
  in.req("following", v.following);
  in.opt("range", v.range);
  in.opt("detail", v.detail);
}

void feed(HashFeed& h, const Conflict& v) {
  h(v.withNoteID, v.following, v.range, v.detail);
}

void toJSON(JSONValue& out, const ReadBackLine& v) {
  out = JSONValue::object();
  put(out, "noteID", v.noteID);
  put(out, "plan", v.plan);
  put(out, "delta", v.delta);
  put(out, "twoWays", v.twoWays);
  put(out, "conflict", v.conflict);
  put(out, "cantYet", v.cantYet);
}

// twoWays is required although the struct defaults it to false: that default serves lines built in
// code, not lines read from JSON.
void fromJSON(const JsonIn& in, ReadBackLine& v) {
  in.req("noteID", v.noteID);
  in.req("plan", v.plan);
  in.opt("delta", v.delta);
  in.req("twoWays", v.twoWays);
  in.opt("conflict", v.conflict);
  in.opt("cantYet", v.cantYet);
}

// The conflict goes in as a whole, so two lines that differ only inside it feed different input.
void feed(HashFeed& h, const ReadBackLine& v) {
  h(v.noteID, v.plan, v.delta, v.twoWays, v.conflict, v.cantYet);
}

void toJSON(JSONValue& out, const Turnover& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "number", v.number);
  put(out, "kind", v.kind);
  put(out, "noteIDs", v.noteIDs);
  put(out, "baseRevision", v.baseRevision);
  put(out, "baseCutID", v.baseCutID);
  put(out, "sequenceID", v.sequenceID);
  put(out, "latitude", v.latitude);
  put(out, "waitForOK", v.waitForOK);
  put(out, "state", v.state);
  put(out, "readBack", v.readBack);
  put(out, "readBackApproved", v.readBackApproved);
  put(out, "adjustments", v.adjustments);
  put(out, "flipped", v.flipped);
  put(out, "progress", v.progress);
  put(out, "phase", v.phase);
  put(out, "percent", v.percent);
  put(out, "message", v.message);
  put(out, "resultCutID", v.resultCutID);
  put(out, "createdAt", v.createdAt);
  put(out, "updatedAt", v.updatedAt);
}

// The collections are required even when they have nothing in them: a turnover without adjustments
// still needs its adjustments key. Only fields declared std::optional are read with opt.
void fromJSON(const JsonIn& in, Turnover& v) {
  in.req("id", v.id);
  in.req("number", v.number);
  in.req("kind", v.kind);
  in.req("noteIDs", v.noteIDs);
  in.req("baseRevision", v.baseRevision);
  in.opt("baseCutID", v.baseCutID);
  in.opt("sequenceID", v.sequenceID);
  in.req("latitude", v.latitude);
  in.req("waitForOK", v.waitForOK);
  in.req("state", v.state);
  in.req("readBack", v.readBack);
  in.req("readBackApproved", v.readBackApproved);
  in.req("adjustments", v.adjustments);
  in.req("flipped", v.flipped);
  in.req("progress", v.progress);
  in.opt("phase", v.phase);
  in.opt("percent", v.percent);
  in.opt("message", v.message);
  in.opt("resultCutID", v.resultCutID);
  in.req("createdAt", v.createdAt);
  in.req("updatedAt", v.updatedAt);
}

// Covers the same fields as operator==, the two times included, so a turnover that only had
// updatedAt changed is a different value.
void feed(HashFeed& h, const Turnover& v) {
  h(v.id, v.number, v.kind, v.noteIDs, v.baseRevision, v.baseCutID, v.sequenceID, v.latitude, v.waitForOK, v.state,
    v.readBack, v.readBackApproved, v.adjustments, v.flipped, v.progress, v.phase, v.percent, v.message, v.resultCutID,
    v.createdAt, v.updatedAt);
}

}  // namespace korvessan
