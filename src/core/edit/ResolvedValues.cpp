/*
 * Turns the measured values into JSON objects and reads them back, with one writer and one reader
 * for each struct. Both halves of a pair spell the same keys, so a key changed in just one of them
 * no longer survives the round trip. Plain fields are read with `req` and std::optional ones with
 * `opt`, which ties each reader to the field types in the header. ResolvedValues nests the other
 * two structs through `loudness` and `placed`, so its conversion builds on theirs.
 */
#include "core/edit/ResolvedValues.hpp"

namespace korvessan {

// Assigning a fresh object first drops whatever `out` held, so no earlier key leaks into the
// result.
void toJSON(JSONValue& out, const MixLoudness& v) {
  out = JSONValue::object();
  put(out, "integratedLUFS", v.integratedLUFS);
  put(out, "truePeakDBTP", v.truePeakDBTP);
  put(out, "mixGainDB", v.mixGainDB);
  put(out, "peakAt", v.peakAt);
}

void fromJSON(const JsonIn& in, MixLoudness& v) {
  in.opt("integratedLUFS", v.integratedLUFS);
  in.req("truePeakDBTP", v.truePeakDBTP);
  in.req("mixGainDB", v.mixGainDB);
  in.opt("peakAt", v.peakAt);
}

void toJSON(JSONValue& out, const PlacedGraphic& v) {
  out = JSONValue::object();
  put(out, "graphic", v.graphic);
  put(out, "assetID", v.assetID);
  put(out, "at", v.at);
  put(out, "seconds", v.seconds);
}

void fromJSON(const JsonIn& in, PlacedGraphic& v) {
  in.req("graphic", v.graphic);
  in.req("assetID", v.assetID);
  in.req("at", v.at);
  in.req("seconds", v.seconds);
}

void toJSON(JSONValue& out, const ResolvedValues& v) {
  out = JSONValue::object();
  put(out, "keys", v.keys);
  put(out, "grade", v.grade);
  put(out, "source", v.source);
  put(out, "quiet", v.quiet);
  put(out, "assetID", v.assetID);
  put(out, "layout", v.layout);
  put(out, "faces", v.faces);
  put(out, "activity", v.activity);
  put(out, "zoom", v.zoom);
  put(out, "box", v.box);
  put(out, "data", v.data);
  put(out, "sound", v.sound);
  put(out, "soundDB", v.soundDB);
  put(out, "warnings", v.warnings);
  put(out, "loudness", v.loudness);
  put(out, "placed", v.placed);
  put(out, "audioChanges", v.audioChanges);
  put(out, "music", v.music);
}

// Keys are matched by hand, not derived from the struct: a new field left out here or in the
// writer above still compiles, and is then silently lost.
void fromJSON(const JsonIn& in, ResolvedValues& v) {
  in.opt("keys", v.keys);
  in.opt("grade", v.grade);
  in.opt("source", v.source);
  in.opt("quiet", v.quiet);
  in.opt("assetID", v.assetID);
  in.opt("layout", v.layout);
  in.opt("faces", v.faces);
  in.opt("activity", v.activity);
  in.opt("zoom", v.zoom);
  in.opt("box", v.box);
  in.opt("data", v.data);
  in.opt("sound", v.sound);
  in.opt("soundDB", v.soundDB);
  in.opt("warnings", v.warnings);
  in.opt("loudness", v.loudness);
  in.opt("placed", v.placed);
  in.opt("audioChanges", v.audioChanges);
  in.opt("music", v.music);
}

}  // namespace korvessan
