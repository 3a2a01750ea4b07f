/*
 * Converts source anchors and anchor projections to JSON and back, and feeds them to a hash. Every
 * field is listed by hand in all three functions of its type, so a field left out of the JSON pair
 * is lost on a round trip.
 */
#include "core/model/NoteAnchor.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const SourceAnchor& a) {
  out = JSONValue::object();
  put(out, "clipID", a.clipID);
  put(out, "lineageID", a.lineageID);
  put(out, "assetID", a.assetID);
  put(out, "kind", a.kind);
  put(out, "sourceRange", a.sourceRange);
  put(out, "sequenceRange", a.sequenceRange);
  put(out, "audioTrackIDs", a.audioTrackIDs);
}

void fromJSON(const JsonIn& in, SourceAnchor& a) {
  in.req("clipID", a.clipID);
  in.req("lineageID", a.lineageID);
  // Read with opt where the other keys use req, since a clip that shows no asset has no ID here.
  in.opt("assetID", a.assetID);
  in.req("kind", a.kind);
  in.req("sourceRange", a.sourceRange);
  in.req("sequenceRange", a.sequenceRange);
  in.req("audioTrackIDs", a.audioTrackIDs);
}

void feed(HashFeed& h, const SourceAnchor& a) {
  h(a.clipID, a.lineageID, a.assetID, a.kind, a.sourceRange, a.sequenceRange, a.audioTrackIDs);
}

void toJSON(JSONValue& out, const AnchorProjection& p) {
  out = JSONValue::object();
  put(out, "status", p.status);
  put(out, "clipIDs", p.clipIDs);
  put(out, "ranges", p.ranges);
}

void fromJSON(const JsonIn& in, AnchorProjection& p) {
  in.req("status", p.status);
  // ranges holds one entry per clip ID, so both lists must keep the same length.
  in.req("clipIDs", p.clipIDs);
  in.req("ranges", p.ranges);
}

void feed(HashFeed& h, const AnchorProjection& p) {
  h(p.status, p.clipIDs, p.ranges);
}

}  // namespace korvessan
