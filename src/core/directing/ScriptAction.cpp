/*
 * Codes a script action to JSON and back and feeds it to a hash. The gesture and the line's text
 * are required on reading, the rest is optional, and the three functions cover the same fields.
 */
#include "core/directing/ScriptAction.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const ScriptAction& a) {
  out = JSONValue::object();
  put(out, "gesture", a.gesture);
  put(out, "lineText", a.lineText);
  put(out, "lineLabel", a.lineLabel);
  put(out, "afterText", a.afterText);
  put(out, "takeAssetID", a.takeAssetID);
}

void fromJSON(const JsonIn& in, ScriptAction& a) {
  in.req("gesture", a.gesture);
  in.req("lineText", a.lineText);
  in.opt("lineLabel", a.lineLabel);
  in.opt("afterText", a.afterText);
  in.opt("takeAssetID", a.takeAssetID);
}

void feed(HashFeed& h, const ScriptAction& a) {
  h(a.gesture, a.lineText, a.lineLabel, a.afterText, a.takeAssetID);
}

}  // namespace korvessan
