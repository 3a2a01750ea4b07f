/*
 * Decides whether a brief is filled in enough, feeds briefs and their references to a hash, and
 * carries both to and from JSON. A new field has to be added to the feed, toJSON and fromJSON of
 * its type alike.
 */
#include "core/directing/Brief.hpp"

#include "core/text/Unicode.hpp"

namespace korvessan {

// Blanks don't count as text: a logline of two spaces with the feeling "warm" is not complete. No
// other field matters.
bool Brief::isComplete() const {
  return !text::trimmed(logline).empty() && !text::trimmed(feeling).empty();
}

void feed(HashFeed& h, const BriefReference& v) {
  h(v.id, v.title, v.why, v.path);
}

// The order is part of the result, and updatedAt is in it, so briefs differing only there feed
// different values.
void feed(HashFeed& h, const Brief& v) {
  h(v.logline, v.feeling, v.lengthMin, v.lengthMax, v.audience, v.mustKeep, v.references, v.avoid, v.style, v.shape,
    v.updatedAt);
}

void toJSON(JSONValue& out, const BriefReference& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "title", v.title);
  put(out, "why", v.why);
  put(out, "path", v.path);
}

void fromJSON(const JsonIn& in, BriefReference& v) {
  in.req("id", v.id);
  in.req("title", v.title);
  in.req("why", v.why);
  in.opt("path", v.path);
}

void toJSON(JSONValue& out, const Brief& v) {
  out = JSONValue::object();
  put(out, "logline", v.logline);
  put(out, "feeling", v.feeling);
  put(out, "lengthMin", v.lengthMin);
  put(out, "lengthMax", v.lengthMax);
  put(out, "audience", v.audience);
  put(out, "mustKeep", v.mustKeep);
  put(out, "references", v.references);
  put(out, "avoid", v.avoid);
  put(out, "style", v.style);
  put(out, "shape", v.shape);
  put(out, "updatedAt", v.updatedAt);
}

// Doesn't test logline or feeling for blanks; isComplete does.
void fromJSON(const JsonIn& in, Brief& v) {
  in.req("logline", v.logline);
  in.req("feeling", v.feeling);
  in.opt("lengthMin", v.lengthMin);
  in.opt("lengthMax", v.lengthMax);
  in.opt("audience", v.audience);
  in.req("mustKeep", v.mustKeep);
  in.req("references", v.references);
  in.opt("avoid", v.avoid);
  in.opt("style", v.style);
  in.opt("shape", v.shape);
  in.opt("updatedAt", v.updatedAt);
}

}  // namespace korvessan
