/*
 * Converts an event row to a JSON object and back; both functions must use the same keys, or a
 * written event cannot be read again.
 */
#include "core/model/ProjectEvent.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const ProjectEvent& e) {
  out = JSONValue::object();
  put(out, "id", e.id);
  put(out, "kind", e.kind);
  put(out, "revision", e.revision);
  put(out, "summary", e.summary);
  put(out, "createdAt", e.createdAt);
}

void fromJSON(const JsonIn& in, ProjectEvent& e) {
  in.req("id", e.id);
  in.req("kind", e.kind);
  in.req("revision", e.revision);
  in.req("summary", e.summary);
  in.req("createdAt", e.createdAt);
}

}  // namespace korvessan
