/*
 * Writes a MusicMaterial to JSON, reads it back and hashes it; the three functions name the same
 * five fields, so a field added to one must go into the others.
 */
#include "core/extensions/MusicMaterial.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const MusicMaterial& v) {
  out = JSONValue::object();
  put(out, "grid", v.grid);
  put(out, "seconds", v.seconds);
  put(out, "bars", v.bars);
  put(out, "levels", v.levels);
  put(out, "lastHit", v.lastHit);
}

void fromJSON(const JsonIn& in, MusicMaterial& v) {
  in.req("grid", v.grid);
  in.req("seconds", v.seconds);
  in.req("bars", v.bars);
  in.req("levels", v.levels);
  in.req("lastHit", v.lastHit);
}

void feed(HashFeed& h, const MusicMaterial& v) {
  h(v.grid, v.seconds, v.bars, v.levels, v.lastHit);
}

}  // namespace korvessan
