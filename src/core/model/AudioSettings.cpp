/*
 * Lays partial JSON edits over audio settings, and gives the effects, settings and ducking values
 * their JSON and hash forms. An edit makes a round trip through JSON: applying() has merging()
 * encode the current settings and overwrite the patched members, then decodes the result into a
 * new value. A settings member missing from toJSON or fromJSON would therefore lose its value on
 * an edit.
 */
#include "core/model/AudioSettings.hpp"

namespace korvessan {

bool AudioEffects::isActive() const {
  // Bass and treble count as a cut or a boost, so they are compared with zero; the high pass
  // counts only above it.
  return highPassHz > 0 || bassDB != 0 || trebleDB != 0 || compressor || limiter;
}

std::optional<JSONValue> AudioSettings::merging(const JSONValue& patch) const {
  if (!patch.is_object()) return std::nullopt;
  JSONValue result = encode(*this);
  if (!result.is_object()) return std::nullopt;
  for (const auto& [key, value] : patch.items()) {
    // With {"effects": {"bassDB": 3}} only the bass changes and the other effects stay. An
    // "effects" that is not an object falls through and replaces the whole chain, leaving the
    // decoder to judge it.
    if (key == "effects" && value.is_object()) {
      auto current = result.find("effects");
      if (current != result.end() && current->is_object()) {
        for (const auto& [k, v] : value.items()) (*current)[k] = v;
        continue;
      }
    }
    // A null is a value like any other here: it overwrites the member instead of leaving it alone.
    result[key] = value;
  }
  return result;
}

AudioSettings AudioSettings::applying(const JSONValue& patch) const {
  auto merged = merging(patch);
  if (!merged) return *this;
  try {
    return decode<AudioSettings>(*merged);
  } catch (const KorvessanError&) {
    // The decoder's own message gives way to one that shows the accepted shape.
    throw KorvessanError("bad_argument",
                         "audio settings: {muted, gainDB, fadeIn, fadeOut, effects}, naming only what "
                         "changes.");
  }
}

void feed(HashFeed& h, const AudioEffects& e) {
  h(e.highPassHz, e.bassDB, e.trebleDB, e.compressor, e.thresholdDB, e.limiter);
}

void feed(HashFeed& h, const AudioSettings& s) {
  h(s.muted, s.gainDB, s.fadeIn, s.fadeOut, s.effects);
}

void feed(HashFeed& h, const DuckSettings& d) {
  h(d.under, d.dB, d.attack, d.release);
}

void toJSON(JSONValue& out, const AudioEffects& e) {
  out = JSONValue::object();
  put(out, "highPassHz", e.highPassHz);
  put(out, "bassDB", e.bassDB);
  put(out, "trebleDB", e.trebleDB);
  put(out, "compressor", e.compressor);
  put(out, "thresholdDB", e.thresholdDB);
  put(out, "limiter", e.limiter);
}

void fromJSON(const JsonIn& in, AudioEffects& e) {
  in.req("highPassHz", e.highPassHz);
  in.req("bassDB", e.bassDB);
  in.req("trebleDB", e.trebleDB);
  in.req("compressor", e.compressor);
  in.req("thresholdDB", e.thresholdDB);
  in.req("limiter", e.limiter);
}

void toJSON(JSONValue& out, const AudioSettings& s) {
  out = JSONValue::object();
  put(out, "muted", s.muted);
  put(out, "gainDB", s.gainDB);
  put(out, "fadeIn", s.fadeIn);
  put(out, "fadeOut", s.fadeOut);
  put(out, "effects", s.effects);
}

void fromJSON(const JsonIn& in, AudioSettings& s) {
  in.req("muted", s.muted);
  in.req("gainDB", s.gainDB);
  in.req("fadeIn", s.fadeIn);
  in.req("fadeOut", s.fadeOut);
  in.req("effects", s.effects);
}

void toJSON(JSONValue& out, const DuckSettings& d) {
  out = JSONValue::object();
  put(out, "under", d.under);
  put(out, "dB", d.dB);
  put(out, "attack", d.attack);
  put(out, "release", d.release);
}

void fromJSON(const JsonIn& in, DuckSettings& d) {
  in.req("under", d.under);
  in.req("dB", d.dB);
  in.req("attack", d.attack);
  in.req("release", d.release);
}

}  // namespace korvessan
