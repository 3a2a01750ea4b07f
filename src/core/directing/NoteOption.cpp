/*
 * Codes the option, suggested rule and kept rule values to JSON and back, and feeds them to a
 * hash. Each type has the same trio of functions, and a field has to appear in all three to
 * survive a round trip and count in the hash.
 */
#include "core/directing/NoteOption.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const NoteOption& o) {
  out = JSONValue::object();
  put(out, "label", o.label);
  put(out, "summary", o.summary);
  put(out, "revision", o.revision);
  put(out, "cutID", o.cutID);
  put(out, "delta", o.delta);
}

// Label and summary are required; the other three are read as optional.
void fromJSON(const JsonIn& in, NoteOption& o) {
  in.req("label", o.label);
  in.req("summary", o.summary);
  in.opt("revision", o.revision);
  in.opt("cutID", o.cutID);
  in.opt("delta", o.delta);
}

// Takes the same fields that operator== compares, so equal options feed equal input.
void feed(HashFeed& h, const NoteOption& o) {
  h(o.label, o.summary, o.revision, o.cutID, o.delta);
}

void toJSON(JSONValue& out, const RuleSuggestion& r) {
  out = JSONValue::object();
  put(out, "text", r.text);
  put(out, "area", r.area);
  put(out, "scope", r.scope);
  put(out, "replaces", r.replaces);
}

// Only the text is required of a suggestion.
void fromJSON(const JsonIn& in, RuleSuggestion& r) {
  in.req("text", r.text);
  in.opt("area", r.area);
  in.opt("scope", r.scope);
  in.opt("replaces", r.replaces);
}

void feed(HashFeed& h, const RuleSuggestion& r) {
  h(r.text, r.area, r.scope, r.replaces);
}

void toJSON(JSONValue& out, const KeptRule& k) {
  out = JSONValue::object();
  put(out, "id", k.id);
  put(out, "styleID", k.styleID);
  put(out, "styleName", k.styleName);
}

// Nothing is optional here: a kept rule names its style by both id and name.
void fromJSON(const JsonIn& in, KeptRule& k) {
  in.req("id", k.id);
  in.req("styleID", k.styleID);
  in.req("styleName", k.styleName);
}

void feed(HashFeed& h, const KeptRule& k) {
  h(k.id, k.styleID, k.styleName);
}

}  // namespace korvessan
