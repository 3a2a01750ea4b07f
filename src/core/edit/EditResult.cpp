/*
 * Carries times across a splice in either direction, writes lengths and levels as signed text, and
 * codes the batch's answer to and from JSON. Each pair of toJSON and fromJSON has to agree on its
 * key names, and the larger records are built from the smaller ones.
 */
#include "core/edit/EditResult.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {
constexpr const char* kMinus = "\u2212";
}

// Times before the splice stay, times past the removed stretch shift, and times inside it keep
// their distance from `at` until the inserted length runs out. With 4 s out and 1 s in at 10, 20
// becomes 17 and 12 becomes 11.
double Splice::forward(double t) const {
  if (t <= at) return t;
  if (t >= at + removed) return t - removed + inserted;
  return at + std::min(inserted, t - at);
}

// Mirrors `forward` but can't restore what a removal squeezed together: with the same splice 12
// went to 11, and 11 comes back as 14.
double Splice::back(double t) const {
  if (t <= at) return t;
  if (t >= at + inserted) return t - inserted + removed;
  return at + std::min(removed, t - at);
}

std::string deltaText(double d) {
  // Anything smaller would be written as a signed "0.0 s".
  if (std::isnan(d) || std::fabs(d) < 0.05) return "0 s";
  return (d < 0 ? kMinus : "+") + fmt::format("{:.1f} s", std::fabs(d));
}

std::string dbText(double x) {
  // The sign is chosen here and the number written from its magnitude, so a negative zero reads "0
  // dB" and no ASCII hyphen appears.
  std::string sign = std::isnan(x) || x == 0 ? "" : (x < 0 ? kMinus : "+");
  return sign + fmt::format("{:g} dB", std::fabs(x));
}

double roundedToMillisecond(double seconds) {
  return std::round(seconds * 1000.0) / 1000.0;
}

void toJSON(JSONValue& out, const SecondsRange& v) {
  out = JSONValue::object();
  put(out, "start", v.start);
  put(out, "end", v.end);
}

void fromJSON(const JsonIn& in, SecondsRange& v) {
  in.req("start", v.start);
  in.req("end", v.end);
}

// The key is "new", a reserved word in C++, so the field has another name.
void toJSON(JSONValue& out, const EditChange& v) {
  out = JSONValue::object();
  put(out, "new", v.newRange);
  put(out, "old", v.old);
  put(out, "tracks", v.tracks);
  put(out, "scenes", v.scenes);
}

void fromJSON(const JsonIn& in, EditChange& v) {
  in.req("new", v.newRange);
  in.req("old", v.old);
  in.req("tracks", v.tracks);
  in.req("scenes", v.scenes);
}

void toJSON(JSONValue& out, const OperationResult& v) {
  out = JSONValue::object();
  put(out, "index", v.index);
  put(out, "op", v.op);
  put(out, "notes", v.notes);
  put(out, "unasked", v.unasked);
  put(out, "summary", v.summary);
  put(out, "delta", v.delta);
  put(out, "deltaText", v.deltaText);
  put(out, "changes", v.changes);
  put(out, "effectID", v.effectID);
  put(out, "clipIDs", v.clipIDs);
  put(out, "warnings", v.warnings);
}

void fromJSON(const JsonIn& in, OperationResult& v) {
  in.req("index", v.index);
  in.req("op", v.op);
  in.req("notes", v.notes);
  in.req("unasked", v.unasked);
  in.req("summary", v.summary);
  in.req("delta", v.delta);
  in.req("deltaText", v.deltaText);
  in.req("changes", v.changes);
  // These three are optional fields, so they are read with `opt`; the rest are required.
  in.opt("effectID", v.effectID);
  in.opt("clipIDs", v.clipIDs);
  in.opt("warnings", v.warnings);
}

void toJSON(JSONValue& out, const EditResult& v) {
  out = JSONValue::object();
  put(out, "committed", v.committed);
  put(out, "editRevision", v.editRevision);
  put(out, "baseEditRevision", v.baseEditRevision);
  put(out, "sequenceID", v.sequenceID);
  put(out, "summary", v.summary);
  put(out, "notes", v.notes);
  put(out, "oldLength", v.oldLength);
  put(out, "newLength", v.newLength);
  put(out, "delta", v.delta);
  put(out, "operations", v.operations);
  put(out, "warnings", v.warnings);
  put(out, "createdAt", v.createdAt);
  put(out, "byDirector", v.byDirector);
}

void fromJSON(const JsonIn& in, EditResult& v) {
  in.req("committed", v.committed);
  in.req("editRevision", v.editRevision);
  in.req("baseEditRevision", v.baseEditRevision);
  in.req("sequenceID", v.sequenceID);
  in.req("summary", v.summary);
  in.req("notes", v.notes);
  in.req("oldLength", v.oldLength);
  in.req("newLength", v.newLength);
  in.req("delta", v.delta);
  in.req("operations", v.operations);
  // Required here, unlike an operation's own warnings: the batch's list is a plain vector and may
  // be empty.
  in.req("warnings", v.warnings);
  in.opt("createdAt", v.createdAt);
  in.opt("byDirector", v.byDirector);
}

}  // namespace korvessan
