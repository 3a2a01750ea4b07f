/*
 * Turns made-asset records and their parts into JSON and back, and feeds them to a hash. For
 * MadeFrom, MadeFrame and MadeRecord, the writer, the reader and the hash feed name the same set
 * of fields, so a new field has to go into all three functions for its type, and its key must be
 * spelled alike in writer and reader.
 */
#include "core/made/MadeRecord.hpp"

#include "core/text/Unicode.hpp"

namespace korvessan {

// Compares the stored words exactly, in lower case; a service matching neither falls through to
// capitalization, so an unknown one still gets a label.
std::string MadeRecord::serviceName() const {
  if (service == "openrouter") return "OpenRouter";
  if (service == "local") return "This computer";
  return text::capitalized(service);
}

void toJSON(JSONValue& out, const MadeFrom& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "side", v.side);
}

// A stretch needs its asset and start; end and side are std::optional and read as such, so a
// stretch without them is valid.
void fromJSON(const JsonIn& in, MadeFrom& v) {
  in.req("assetID", v.assetID);
  in.req("start", v.start);
  in.opt("end", v.end);
  in.opt("side", v.side);
}

void feed(HashFeed& h, const MadeFrom& v) {
  h(v.assetID, v.start, v.end, v.side);
}

void toJSON(JSONValue& out, const MadeFrame& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "at", v.at);
}

void fromJSON(const JsonIn& in, MadeFrame& v) {
  in.req("assetID", v.assetID);
  in.opt("at", v.at);
}

void feed(HashFeed& h, const MadeFrame& v) {
  h(v.assetID, v.at);
}

void toJSON(JSONValue& out, const MadeRecord& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "kind", v.kind);
  put(out, "service", v.service);
  put(out, "version", v.version);
  put(out, "versionName", v.versionName);
  put(out, "asked", v.asked);
  put(out, "seconds", v.seconds);
  put(out, "spend", v.spend);
  put(out, "estimate", v.estimate);
  put(out, "noteID", v.noteID);
  put(out, "turnoverID", v.turnoverID);
  put(out, "from", v.from);
  put(out, "first", v.first);
  put(out, "last", v.last);
  put(out, "references", v.references);
  put(out, "factor", v.factor);
  put(out, "sharpenedFrom", v.sharpenedFrom);
  put(out, "file", v.file);
  put(out, "way", v.way);
  put(out, "jobID", v.jobID);
  put(out, "createdAt", v.createdAt);
  put(out, "check", v.check);
  put(out, "otherChecks", v.otherChecks);
}

// The keys read with opt are the std::optional fields. References is read with req even though the
// list may be empty.
void fromJSON(const JsonIn& in, MadeRecord& v) {
  in.req("assetID", v.assetID);
  in.req("kind", v.kind);
  in.req("service", v.service);
  in.req("version", v.version);
  in.req("versionName", v.versionName);
  in.req("asked", v.asked);
  in.opt("seconds", v.seconds);
  in.req("spend", v.spend);
  in.req("estimate", v.estimate);
  in.opt("noteID", v.noteID);
  in.opt("turnoverID", v.turnoverID);
  in.opt("from", v.from);
  in.opt("first", v.first);
  in.opt("last", v.last);
  in.req("references", v.references);
  in.opt("factor", v.factor);
  in.opt("sharpenedFrom", v.sharpenedFrom);
  in.req("file", v.file);
  in.opt("way", v.way);
  in.opt("jobID", v.jobID);
  in.req("createdAt", v.createdAt);
  in.opt("check", v.check);
  in.opt("otherChecks", v.otherChecks);
}

// Covers the same fields as the defaulted operator==, so equal records feed equal values. Leaving
// a new field out here would make records differing only in it hash alike.
void feed(HashFeed& h, const MadeRecord& v) {
  h(v.assetID, v.kind, v.service, v.version, v.versionName, v.asked, v.seconds, v.spend, v.estimate, v.noteID,
    v.turnoverID, v.from, v.first, v.last, v.references, v.factor, v.sharpenedFrom, v.file, v.way, v.jobID, v.createdAt,
    v.check, v.otherChecks);
}

}  // namespace korvessan
