/*
 * Turns a finished check into what others read: a short line for people, a compact object for the
 * editor, and the stored JSON record. The hash is fed from the encoded record rather than field by
 * field.
 */
#include "core/made/MadeCheck.hpp"

#include "core/made/MadeEstimator.hpp"

#include <cmath>
#include <cstdio>

namespace korvessan {

std::string MadeCheck::shortLine() const {
  if (verdict == Verdict::clean) return "Looks clean";
  if (verdict == Verdict::minor) return "Slightly off";
  // The first broken frame in stored order gives the time, so a frame at 5.2 seconds reads "0:05".
  // A broken verdict with no broken frame falls through to the plain text.
  for (const Frame& f : frames)
    if (f.verdict == Verdict::broken) return "Looks broken at " + MadeFormat::length(f.at);
  return "Looks broken";
}

JSONValue MadeCheck::forEditor() const {
  JSONValue list = JSONValue::array();
  // Confidence stays out of the editor's list, and a time of 5.678 goes out as 5.68.
  for (const Frame& f : frames)
    list.push_back({{"at", std::round(f.at * 100) / 100}, {"verdict", std::string(enumName(f.verdict))}});
  return {{"verdict", std::string(enumName(verdict))}, {"findings", findings}, {"shadow", shadow}, {"frames", list}};
}

void toJSON(JSONValue& out, const MadeCheck::Frame& f) {
  out = JSONValue::object();
  put(out, "at", f.at);
  put(out, "verdict", f.verdict);
  put(out, "confidence", f.confidence);
}

void fromJSON(const JsonIn& in, MadeCheck::Frame& f) {
  in.req("at", f.at);
  in.req("verdict", f.verdict);
  in.opt("confidence", f.confidence);
}

void toJSON(JSONValue& out, const MadeCheck& c) {
  out = JSONValue::object();
  put(out, "verdict", c.verdict);
  put(out, "findings", c.findings);
  put(out, "frames", c.frames);
  put(out, "answers", c.answers);
  put(out, "version", c.version);
  put(out, "spend", c.spend);
  put(out, "checkedAt", c.checkedAt);
  put(out, "shadow", c.shadow);
}

void fromJSON(const JsonIn& in, MadeCheck& c) {
  in.req("verdict", c.verdict);
  in.req("findings", c.findings);
  in.req("frames", c.frames);
  in.req("answers", c.answers);
  in.req("version", c.version);
  // Only the spend, and a frame's confidence, may be absent from a stored record.
  in.opt("spend", c.spend);
  in.req("checkedAt", c.checkedAt);
  in.req("shadow", c.shadow);
}

void feed(HashFeed& h, const MadeCheck& c) {
  feed(h, encode(c));
}

}  // namespace korvessan
