#include "core/directing/Dailies.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const DailiesScene& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "number", v.number);
  put(out, "title", v.title);
  put(out, "locked", v.locked);
}

void fromJSON(const JsonIn& in, DailiesScene& v) {
  in.req("id", v.id);
  in.req("number", v.number);
  in.opt("title", v.title);
  in.opt("locked", v.locked);
}

void toJSON(JSONValue& out, const TakeInfo& v) {
  out = JSONValue::object();
  put(out, "sceneID", v.sceneID);
  put(out, "setupCode", v.setupCode);
  put(out, "code", v.code);
}

void fromJSON(const JsonIn& in, TakeInfo& v) {
  in.opt("sceneID", v.sceneID);
  in.opt("setupCode", v.setupCode);
  in.opt("code", v.code);
}

void toJSON(JSONValue& out, const Dailies& v) {
  out = JSONValue::object();
  put(out, "scenes", v.scenes);
  put(out, "takes", v.takes);
}

void fromJSON(const JsonIn& in, Dailies& v) {
  in.opt("scenes", v.scenes);
  in.opt("takes", v.takes);
}

}  // namespace korvessan
