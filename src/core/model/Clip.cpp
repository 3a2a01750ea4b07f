/*
 * Maps a clip between its place in the sequence and its source media, and gives the clip, its
 * grade, framing and layout their JSON and hash forms. duration(), sourceTime() and sequenceTime()
 * test for a hold first, which makes the speed irrelevant; without one, a speed that is not finite
 * and positive gives an invalid time. soundRange() builds on duration() and so follows the same
 * rules. A new Clip member belongs in feed, toJSON and fromJSON together.
 */
#include "core/model/Clip.hpp"

#include <cmath>

namespace korvessan {

namespace {

// Time functions scale by the speed and its inverse; a speed of zero, below
// zero or not a number has no meaningful mapping.
bool usable(double speed) {
  // Infinity passes the comparison with zero, so it needs the finite check; its inverse would
  // shrink any clip to nothing.
  return std::isfinite(speed) && speed > 0;
}

}  // namespace

// A new clip starts its own lineage, with both ids the same. Members initialise in the order the
// struct declares them, so `id` has to stay declared ahead of `lineageID`: the copy must be taken
// before the string is moved away.
Clip::Clip(std::string clipID, std::optional<std::string> asset, std::string clipName, ClipKind clipKind, int64_t track,
           MediaTime at, MediaRange source, double rate)
    : id(clipID),
      lineageID(std::move(clipID)),
      assetID(std::move(asset)),
      name(std::move(clipName)),
      kind(clipKind),
      layer(track),
      start(at),
      sourceRange(source),
      speed(rate) {}

MediaTime Clip::duration() const {
  // A held clip lasts as long as its hold says, whatever the length of its source range.
  if (hold) return *hold;
  if (!usable(speed)) return MediaTime::invalid();
  // Ten seconds of source at speed 2 last five in the sequence.
  return sourceRange.duration.scaled(1.0 / speed);
}

MediaTime Clip::sourceTime(const MediaTime& t) const {
  if (hold) return sourceRange.start;
  if (!usable(speed)) return MediaTime::invalid();
  // For a clip that starts at 4 s, with source from 10 s and speed 2, sequence time 6 s gives 10 +
  // (6 - 4) * 2 = 14 s. Nothing limits the result to the source range, so a time outside the clip
  // maps outside the range too.
  return sourceRange.start + (t - start).scaled(speed);
}

MediaTime Clip::sequenceTime(const MediaTime& s) const {
  // A held clip shows one source moment throughout, so there is no way back to a single sequence
  // time and the clip's start stands for all of it. Otherwise this undoes sourceTime(): source
  // time 14 s in the example there gives 4 + 4 / 2 = 6 s.
  if (hold) return start;
  if (!usable(speed)) return MediaTime::invalid();
  return start + (s - sourceRange.start).scaled(1.0 / speed);
}

// The sound may begin before the picture and end after it. A clip from 4 s lasting 5 s, with a
// lead of 0.5 and a tail of 1, sounds from 3.5 s to 10 s, a length of 6.5 s. Lead and tail are in
// sequence seconds and aren't scaled by the speed.
MediaRange Clip::soundRange() const {
  MediaTime lead = MediaTime::fromSeconds(soundLead.value_or(0));
  MediaTime tail = MediaTime::fromSeconds(soundTail.value_or(0));
  MediaTime soundStart = start - lead;
  MediaTime soundEnd = (start + duration()) + tail;
  return MediaRange(soundStart, soundEnd - soundStart);
}

std::string Clip::trackName() const {
  // Unsigned for the largest layer a decoded film may carry, so the number never overflows.
  std::string number = layer >= 0 ? std::to_string(static_cast<uint64_t>(layer) + 1) : std::to_string(layer + 1);
  // Layers count from 0 and names from 1, so layer 0 is "A1" for an audio clip and "V1" for a clip
  // of any other kind.
  return (kind == ClipKind::audio ? "A" : "V") + number;
}

// Hands back a copy of the first effect with that id, so changing it leaves the clip as it was. A
// clip without an effect list and one without a match give the same empty answer.
std::optional<ClipEffect> Clip::effect(std::string_view effectID) const {
  if (!effects) return std::nullopt;
  for (const auto& e : *effects)
    if (e.id == effectID) return e;
  return std::nullopt;
}

void feed(HashFeed& h, const ColorGrade& g) {
  h(g.exposure, g.contrast, g.saturation, g.temperature, g.tint);
}
void feed(HashFeed& h, const Framing& f) {
  h(f.fit, f.scale, f.offsetX, f.offsetY, f.opacity);
}
void feed(HashFeed& h, const ClipLayout& l) {
  h(l.layout, l.role, l.byDirector);
}

// The ids are fed along with the content, so copies of a clip that differ only in id are not the
// same value here.
void feed(HashFeed& h, const Clip& c) {
  h(c.id, c.lineageID, c.assetID, c.name, c.kind, c.layer, c.start, c.sourceRange, c.speed, c.grade, c.framing,
    c.audioOverrides, c.title, c.effects, c.blend, c.aboveLook, c.transition, c.gainDB, c.gainKeys, c.duckKeys,
    c.fadeIn, c.fadeOut, c.soundLead, c.soundTail, c.hold, c.synced, c.layout, c.joined);
}

void toJSON(JSONValue& out, const ColorGrade& g) {
  out = JSONValue::object();
  put(out, "exposure", g.exposure);
  put(out, "contrast", g.contrast);
  put(out, "saturation", g.saturation);
  put(out, "temperature", g.temperature);
  put(out, "tint", g.tint);
}

void fromJSON(const JsonIn& in, ColorGrade& g) {
  in.req("exposure", g.exposure);
  in.req("contrast", g.contrast);
  in.req("saturation", g.saturation);
  in.req("temperature", g.temperature);
  in.req("tint", g.tint);
}

void toJSON(JSONValue& out, const Framing& f) {
  out = JSONValue::object();
  put(out, "fit", f.fit);
  put(out, "scale", f.scale);
  put(out, "offsetX", f.offsetX);
  put(out, "offsetY", f.offsetY);
  put(out, "opacity", f.opacity);
}

void fromJSON(const JsonIn& in, Framing& f) {
  in.req("fit", f.fit);
  in.req("scale", f.scale);
  in.req("offsetX", f.offsetX);
  in.req("offsetY", f.offsetY);
  in.req("opacity", f.opacity);
}

void toJSON(JSONValue& out, const ClipLayout& l) {
  out = JSONValue::object();
  put(out, "layout", l.layout);
  put(out, "role", l.role);
  put(out, "byDirector", l.byDirector);
}

void fromJSON(const JsonIn& in, ClipLayout& l) {
  in.req("layout", l.layout);
  in.req("role", l.role);
  in.opt("byDirector", l.byDirector);
}

// Only stored members are written. The duration, sound range and track name are worked out from
// them when asked for.
void toJSON(JSONValue& out, const Clip& c) {
  out = JSONValue::object();
  put(out, "id", c.id);
  put(out, "lineageID", c.lineageID);
  put(out, "assetID", c.assetID);
  put(out, "name", c.name);
  put(out, "kind", c.kind);
  put(out, "layer", c.layer);
  put(out, "start", c.start);
  put(out, "sourceRange", c.sourceRange);
  put(out, "speed", c.speed);
  put(out, "grade", c.grade);
  put(out, "framing", c.framing);
  put(out, "audioOverrides", c.audioOverrides);
  put(out, "title", c.title);
  put(out, "effects", c.effects);
  put(out, "blend", c.blend);
  put(out, "aboveLook", c.aboveLook);
  put(out, "transition", c.transition);
  put(out, "gainDB", c.gainDB);
  put(out, "gainKeys", c.gainKeys);
  put(out, "duckKeys", c.duckKeys);
  put(out, "fadeIn", c.fadeIn);
  put(out, "fadeOut", c.fadeOut);
  put(out, "soundLead", c.soundLead);
  put(out, "soundTail", c.soundTail);
  put(out, "hold", c.hold);
  put(out, "synced", c.synced);
  put(out, "layout", c.layout);
  put(out, "joined", c.joined);
}

// Members read with opt may be absent and those read with req may not, so a new member that saved
// clips lack has to use opt for them to stay readable. The sign of the speed isn't checked here,
// which is why the time functions check it at each use.
void fromJSON(const JsonIn& in, Clip& c) {
  in.req("id", c.id);
  in.req("lineageID", c.lineageID);
  in.opt("assetID", c.assetID);
  in.req("name", c.name);
  in.req("kind", c.kind);
  in.req("layer", c.layer);
  in.req("start", c.start);
  in.req("sourceRange", c.sourceRange);
  in.req("speed", c.speed);
  in.req("grade", c.grade);
  in.req("framing", c.framing);
  in.req("audioOverrides", c.audioOverrides);
  in.opt("title", c.title);
  in.opt("effects", c.effects);
  in.opt("blend", c.blend);
  in.opt("aboveLook", c.aboveLook);
  in.opt("transition", c.transition);
  in.opt("gainDB", c.gainDB);
  in.opt("gainKeys", c.gainKeys);
  in.opt("duckKeys", c.duckKeys);
  in.opt("fadeIn", c.fadeIn);
  in.opt("fadeOut", c.fadeOut);
  in.opt("soundLead", c.soundLead);
  in.opt("soundTail", c.soundTail);
  in.opt("hold", c.hold);
  in.opt("synced", c.synced);
  in.opt("layout", c.layout);
  in.opt("joined", c.joined);
}

}  // namespace korvessan
