/*
 * Writes a cut as an OpenTimelineIO JSON timeline and as a plain text outline with a row for each
 * clip. run() first gathers the sound clips and the scene runs, which row() reads for joins and
 * scene marks, so both have to be filled before the outline is written. It then builds the
 * markers, turns clips into Items, packs them into lanes without overlaps and has track() write
 * each lane with its gaps. With a range in the input, clips, scenes and notes outside it are
 * dropped, while times stay those of the whole cut.
 */
#include "core/timeline/TimelineExport.hpp"

#include "core/edit/CutTimecode.hpp"
#include "core/edit/EditResult.hpp"
#include "core/edit/ReviewAnchoring.hpp"
#include "core/interchange/Texts.hpp"
#include "core/model/FilmShape.hpp"
#include "core/model/LoudnessCheck.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan::TimelineExport {

namespace {

// Quotes inside the text are not escaped; the result is for reading, not for parsing.
std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// "fx/grain.glsl" gives "grain". A leading dot is part of the name, so ".grain" stays whole.
std::string stem(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}

// Six significant digits without trailing zeros: 2.0 gives "2" and 1.25 gives "1.25".
std::string general(double value) {
  return fmt::format("{:g}", value);
}

// `scale` is the number of steps per unit, so 1000 keeps three decimals. NaN and infinity become
// 0, since JSON has no number for them.
double rounded(double value, double scale) {
  double v = std::round(value * scale) / scale;
  return std::isfinite(v) ? v : 0;
}

bool finite(double value) {
  return std::isfinite(value);
}

// Line breaks and other control characters become spaces, so a row stays one line.
std::string oneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // The two bytes are one UTF-8 control character, U+0080 to U+009F. Both are consumed for a
      // single space, because a lone second byte would be broken UTF-8.
      out += ' ';
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 and U+2029, the line and paragraph separators, which some readers treat as line
      // breaks.
      out += ' ';
      i += 2;
    } else {
      // Other bytes pass unchanged, so accented letters and dashes, which take several bytes,
      // survive.
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A clip ready to be laid on a track. `start` and `end` are seconds in the cut, and have to be
// finite for lanes() to sort them.
struct Item {
  double start = 0;
  double end = 0;
  JSONValue json;
  // Laid just before the clip's own object; absent on sound items.
  std::optional<JSONValue> transition;
  const Clip* clip = nullptr;
};

// A stretch of layer 0 where clips of one scene follow each other without a gap. `scene` points
// into the input's dailies.
struct SceneRun {
  const DailiesScene* scene;
  double start, end;
  // The id of the run's last clip, the one whose outline row carries the scene mark.
  std::string last;
};

// Keeps references to the input, so the input has to outlive it. run() appends to `runs_` and
// `sound_` without clearing them, so a Builder serves for one document.
class Builder {
public:
  explicit Builder(const Input& input) : in_(input), sequence_(input.sequence) {
    fps_ = sequence_.frameRate.value();
    // Times are turned into frames with this rate, so a zero, negative or non-finite rate falls
    // back to 30.
    if (!std::isfinite(fps_) || fps_ <= 0) fps_ = 30;
  }

  TimelineDocument run();

private:
  const Input& in_;
  const Sequence& sequence_;
  double fps_ = 30;
  std::vector<SceneRun> runs_;
  std::vector<const Clip*> sound_;  // the sound clips in stored order: only they join

  // OTIO counts time in frames: 2 s at 24 fps is the value 48. Rounding to a millionth of a frame
  // removes floating-point noise but keeps times that fall between frames.
  JSONValue rt(double seconds) const {
    return JSONValue{{"OTIO_SCHEMA", "RationalTime.1"}, {"rate", fps_}, {"value", rounded(seconds * fps_, 1e6)}};
  }
  JSONValue tr(double start, double duration) const {
    return JSONValue{{"OTIO_SCHEMA", "TimeRange.1"}, {"start_time", rt(start)}, {"duration", rt(duration)}};
  }
  // Null both for a clip without an asset and for an id the project does not hold; callers treat
  // the two alike.
  const MediaAsset* asset(const Clip& clip) const {
    if (!clip.assetID) return nullptr;
    for (const MediaAsset& a : in_.project.assets)
      if (a.id == *clip.assetID) return &a;
    return nullptr;
  }
  // Setup and take code together, such as "4A 2", or the take code alone when there is no setup.
  // Without a take code there is no label, and callers fall back to other names.
  std::optional<std::string> take(const Clip& clip) const {
    if (!clip.assetID) return std::nullopt;
    auto it = in_.dailies.takes.find(*clip.assetID);
    if (it == in_.dailies.takes.end() || !it->second.code) return std::nullopt;
    return it->second.setupCode ? *it->second.setupCode + " " + *it->second.code : *it->second.code;
  }
  // A held clip is silent. Otherwise one unmuted audio stream is enough.
  bool audible(const Clip& clip) const {
    const MediaAsset* a = asset(clip);
    if (clip.hold || !a || a->audio.empty()) return false;
    return std::any_of(a->audio.begin(), a->audio.end(), [&](const AudioStream& s) {
      // An override on the clip replaces the stream's own setting in both directions: a stream
      // muted in the asset is heard when the clip's override says unmuted.
      auto o = clip.audioOverrides.find(std::to_string(s.id));
      return !(o != clip.audioOverrides.end() ? o->second.muted : s.settings.muted);
    });
  }
  // Half-open: for the range 10–20, a clip from 5 to 10 is out. One from 19 to 25 is in, and is
  // exported whole rather than trimmed.
  bool overlaps(double start, double end) const {
    if (!in_.range) return true;
    return start < in_.range->end().seconds() && in_.range->start.seconds() < end;
  }
  std::string time(double seconds) const { return CutTimecode::string(seconds, fps_); }
  // 0.5 s at 24 fps gives 12. The clamp comes before the cast because converting a double too
  // large for int64_t is undefined behaviour.
  int64_t frames(double seconds) const {
    double n = std::round(seconds * fps_);
    return std::isfinite(n) ? static_cast<int64_t>(std::clamp(n, -9e15, 9e15)) : 0;
  }

  JSONValue cutKeys(const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys, const Clip* clip) const;
  JSONValue effect(const ClipEffect& e, const Clip* clip) const;
  std::optional<JSONValue> transition(const Clip& clip) const;
  JSONValue clipObject(const Clip& clip, bool sound, const std::string& track) const;
  JSONValue track(const std::string& name, const char* kind, size_t lane, std::vector<Item>& items,
                  const JSONValue& markers) const;
  std::string firstLine() const;
  std::optional<std::string> row(const Clip& clip) const;
  std::string what(const Clip& clip) const;
};

// Keys with their times moved into the cut. Clip keys are stored in source time: for a clip at 10
// s with source start 2 s and speed 2, a key at 6 becomes 10 + (6 - 2) / 2 = 12. Track keys come
// with a null clip and are in cut time already. The result is null when there are no keys at all,
// so callers can leave the field out.
JSONValue Builder::cutKeys(const std::optional<std::map<std::string, std::vector<Keyframe>>>& keys,
                           const Clip* clip) const {
  if (!keys || keys->empty()) return nullptr;
  JSONValue out = JSONValue::object();
  for (const auto& [name, list] : *keys) {
    JSONValue array = JSONValue::array();
    for (const Keyframe& k : list) {
      double t = clip ? clip->start.seconds() + (k.t - clip->sourceRange.start.seconds()) / clip->speed : k.t;
      JSONValue key{{"t", rounded(t, 1000)}, {"v", k.v}};
      if (k.ease) key["ease"] = *k.ease;
      array.push_back(std::move(key));
    }
    out[name] = std::move(array);
  }
  return out;
}

// `name` carries the effect's id and `effect_name` its kind. Parameters and keys have no field of
// their own in OTIO, so they go into the metadata.
JSONValue Builder::effect(const ClipEffect& e, const Clip* clip) const {
  JSONValue params = JSONValue::object();
  for (const auto& [name, value] : e.params) params[name] = value;
  JSONValue meta{{"id", e.id}, {"params", std::move(params)}};
  JSONValue keys = cutKeys(e.keys, clip);
  if (!keys.is_null()) meta["keys"] = std::move(keys);
  return JSONValue{{"OTIO_SCHEMA", "Effect.1"},
                   {"name", e.id},
                   {"effect_name", e.name},
                   {"metadata", JSONValue{{"korvessan", std::move(meta)}}}};
}

// `before` and `after` are seconds on either side of the cut and become OTIO's two offsets. Absent
// params and file are written as null instead of being left out.
std::optional<JSONValue> Builder::transition(const Clip& clip) const {
  if (!clip.transition) return std::nullopt;
  const ClipTransition& t = *clip.transition;
  JSONValue params = nullptr;
  if (t.params) {
    params = JSONValue::object();
    for (const auto& [name, value] : *t.params) params[name] = value;
  }
  JSONValue meta{{"type", t.type},
                 {"frames", t.frames},
                 {"clipID", clip.id},
                 {"params", std::move(params)},
                 {"file", t.file ? JSONValue(*t.file) : JSONValue(nullptr)}};
  // SMPTE_Dissolve is the one type OTIO itself names, so a dissolve uses it. Other types get a
  // prefix, which keeps them apart from standard names: "wipe" becomes "Korvessan_wipe".
  return JSONValue{{"OTIO_SCHEMA", "Transition.1"},
                   {"name", t.type},
                   {"transition_type", t.type == "dissolve" ? std::string("SMPTE_Dissolve") : "Korvessan_" + t.type},
                   {"in_offset", rt(t.before)},
                   {"out_offset", rt(t.after)},
                   {"metadata", JSONValue{{"korvessan", std::move(meta)}}}};
}

// One clip as an OTIO clip. With `sound` set it describes the sound of a picture clip for an audio
// track, so framing, grade and effects are left out and the range follows soundRange().
JSONValue Builder::clipObject(const Clip& clip, bool sound, const std::string& trackName) const {
  const MediaAsset* a = asset(clip);
  // The first name that exists wins: title, take label, graphic, then the clip's own name.
  std::string name = clip.title ? *clip.title : take(clip) ? *take(clip) : a && a->graphic ? *a->graphic : clip.name;
  // The lead is in timeline seconds, so it is scaled by speed to step back in the source: source
  // start 10, speed 2 and lead 0.5 give 9. Durations stay in timeline seconds, and the
  // LinearTimeWarp below carries the speed.
  JSONValue range = sound ? tr(clip.sourceRange.start.seconds() - clip.speed * clip.soundLead.value_or(0),
                               clip.soundRange().duration.seconds())
                          : tr(clip.sourceRange.start.seconds(), clip.duration().seconds());
  JSONValue reference;
  // Titles are tested first because their content is text, whether or not the clip names an asset.
  // An asset that cannot be found becomes a MissingReference, so the clip keeps its place on the
  // track.
  if (clip.kind == ClipKind::title) {
    reference = JSONValue{{"OTIO_SCHEMA", "GeneratorReference.1"},
                          {"name", "title"},
                          {"generator_kind", "korvessan.title"},
                          {"parameters", JSONValue{{"text", clip.title.value_or(clip.name)}}},
                          {"available_range", nullptr},
                          {"metadata", JSONValue::object()}};
  } else if (!a) {
    reference = JSONValue{{"OTIO_SCHEMA", "MissingReference.1"},
                          {"name", ""},
                          {"available_range", nullptr},
                          {"metadata", JSONValue::object()}};
  } else if (a->graphic) {
    reference = JSONValue{{"OTIO_SCHEMA", "GeneratorReference.1"},
                          {"name", *a->graphic},
                          {"generator_kind", "korvessan.graphic"},
                          {"parameters", JSONValue{{"graphicID", *a->graphic}, {"assetID", a->id}}},
                          {"available_range", tr(0, a->duration.seconds())},
                          {"metadata", JSONValue::object()}};
  } else {
    reference = JSONValue{{"OTIO_SCHEMA", "ExternalReference.1"},
                          {"name", a->name},
                          {"target_url", Interchange::fileURL(a->path)},
                          {"available_range", tr(0, a->duration.seconds())},
                          {"metadata", JSONValue{{"korvessan", JSONValue{{"assetID", a->id}}}}}};
  }

  JSONValue effects = JSONValue::array();
  if (!sound && clip.effects)
    for (const ClipEffect& e : *clip.effects) effects.push_back(effect(e, &clip));
  // A held clip gets a FreezeFrame instead of a time warp, since its speed has no effect on a
  // single frame.
  if (clip.speed != 1 && !clip.hold)
    effects.push_back(JSONValue{{"OTIO_SCHEMA", "LinearTimeWarp.1"},
                                {"name", ""},
                                {"effect_name", "LinearTimeWarp"},
                                {"time_scalar", clip.speed},
                                {"metadata", JSONValue::object()}});
  if (!sound && clip.hold)
    effects.push_back(JSONValue{{"OTIO_SCHEMA", "FreezeFrame.1"},
                                {"name", ""},
                                {"effect_name", "FreezeFrame"},
                                {"time_scalar", 0},
                                {"metadata", JSONValue{{"korvessan", JSONValue{{"seconds", clip.hold->seconds()}}}}}});

  // Graphic and made are tested before audio, so a made sound is "made", not "sound".
  std::string kind = clip.kind == ClipKind::title   ? "title"
                     : a && a->graphic              ? "graphic"
                     : a && a->madeID               ? "made"
                     : clip.kind == ClipKind::audio ? "sound"
                                                    : "take";
  JSONValue meta{{"id", clip.id}, {"track", trackName}, {"kind", kind}};
  if (a) meta["assetID"] = a->id;
  if (auto label = take(clip)) meta["take"] = *label;
  if (const DailiesScene* scene = in_.dailies.scene(clip.assetID)) meta["scene"] = scene->number;
  // The same clip id appears on a picture track too; this marks the object as that clip's sound
  // and not a clip of its own.
  if (sound) meta["linked"] = "picture";
  if (clip.synced.value_or(false)) meta["synced"] = true;
  if (a && a->madeID) meta["madeID"] = *a->madeID;
  if (a && a->graphic) meta["graphic"] = *a->graphic;
  // Picture settings are written only where they differ from the default or are set, so an absent
  // key means untouched.
  if (!sound) {
    if (clip.grade != ColorGrade()) meta["balance"] = encode(clip.grade);
    if (clip.framing != Framing()) meta["framing"] = encode(clip.framing);
    if (clip.blend) meta["blend"] = *clip.blend;
    if (clip.aboveLook) meta["aboveLook"] = *clip.aboveLook;
    if (a && a->cameraLUT) meta["cameraLUT"] = *a->cameraLUT;
  }
  // A picture clip that can be heard carries these as well, so the values stand both on it and on
  // its linked sound.
  if (sound || clip.kind == ClipKind::audio || audible(clip)) {
    auto put = [&](const char* key, const std::optional<double>& value) {
      if (value) meta[key] = *value;
    };
    put("gainDB", clip.gainDB);
    put("fadeIn", clip.fadeIn);
    put("fadeOut", clip.fadeOut);
    put("soundLead", clip.soundLead);
    put("soundTail", clip.soundTail);
    auto keyList = [&](const char* key, const std::optional<std::vector<Keyframe>>& keys) {
      if (!keys) return;
      // cutKeys() takes named lists, so the single list is wrapped under "dB" and taken out again.
      // Passing the clip moves the key times into the cut.
      JSONValue list = cutKeys(std::map<std::string, std::vector<Keyframe>>{{"dB", *keys}}, &clip);
      meta[key] = list["dB"];
    };
    keyList("gainKeys", clip.gainKeys);
    keyList("duckKeys", clip.duckKeys);
  }
  // The active key has to match the name under which the reference is stored, or readers find no
  // media.
  return JSONValue{{"OTIO_SCHEMA", "Clip.2"},
                   {"name", name},
                   {"source_range", std::move(range)},
                   {"media_references", JSONValue{{"DEFAULT_MEDIA", std::move(reference)}}},
                   {"active_media_reference_key", "DEFAULT_MEDIA"},
                   {"effects", std::move(effects)},
                   {"markers", JSONValue::array()},
                   {"enabled", true},
                   {"metadata", JSONValue{{"korvessan", std::move(meta)}}}};
}

// Splits items into lanes whose items do not overlap, because an OTIO track holds its children one
// after another. Each item, by start, goes to the first lane that is free: 0–5, 3–8 and 5–9 give
// one lane with 0–5 and 5–9 and a second with 3–8. The slack of 1e-9 lets clips that touch share a
// lane.
std::vector<std::vector<Item>> lanes(std::vector<Item> items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
  std::vector<std::vector<Item>> out;
  for (Item& item : items) {
    auto lane = std::find_if(out.begin(), out.end(),
                             [&](const std::vector<Item>& l) { return l.back().end <= item.start + 1e-9; });
    if (lane == out.end()) {
      out.push_back({std::move(item)});
    } else {
      lane->push_back(std::move(item));
    }
  }
  // Even without items there is one empty lane, so V1 is still written and can carry the scene
  // markers.
  if (out.empty()) out.emplace_back();
  return out;
}

// Lays one lane as a track. The items have to be in time order without overlaps, as lanes() gives
// them, and their JSON is moved out, so a lane can be laid only once.
JSONValue Builder::track(const std::string& name, const char* kind, size_t lane, std::vector<Item>& items,
                         const JSONValue& markers) const {
  JSONValue children = JSONValue::array();
  double cursor = 0;
  for (Item& item : items) {
    // The cursor does not move for a skipped item, so the next gap covers it. With the range
    // 10–20, a clip at 0–9 dropped and the next at 12, the track opens with a 12 s gap and the
    // clip keeps its time in the cut.
    if (!overlaps(item.start, item.end)) continue;
    if (item.start > cursor + 1e-9)
      children.push_back(JSONValue{{"OTIO_SCHEMA", "Gap.1"},
                                   {"name", ""},
                                   {"source_range", tr(0, item.start - cursor)},
                                   {"effects", JSONValue::array()},
                                   {"markers", JSONValue::array()},
                                   {"enabled", true},
                                   {"metadata", JSONValue::object()}});
    if (item.transition) children.push_back(std::move(*item.transition));
    children.push_back(std::move(item.json));
    cursor = item.end;
  }
  JSONValue effects = JSONValue::array();
  JSONValue meta{{"track", name}};
  // Lanes of one track share its name; from the second on, this number, starting at 2, tells them
  // apart.
  if (lane > 0) meta["lane"] = lane + 1;
  // Looked up by track name, so each lane of a split track carries the same settings and effects.
  if (sequence_.tracks) {
    auto it = sequence_.tracks->find(name);
    if (it != sequence_.tracks->end()) {
      const TrackSettings& s = it->second;
      if (s.effects)
        for (const ClipEffect& e : *s.effects) effects.push_back(effect(e, nullptr));
      if (s.aboveLook) meta["aboveLook"] = *s.aboveLook;
      if (s.gainDB) meta["gainDB"] = *s.gainDB;
      if (s.gainKeys)
        meta["gainKeys"] = cutKeys(std::map<std::string, std::vector<Keyframe>>{{"dB", *s.gainKeys}}, nullptr)["dB"];
      if (s.ducked) meta["ducked"] = encode(*s.ducked);
    }
  }
  return JSONValue{{"OTIO_SCHEMA", "Track.1"},
                   {"name", name},
                   {"kind", kind},
                   {"children", std::move(children)},
                   {"source_range", nullptr},
                   {"effects", std::move(effects)},
                   {"markers", lane == 0 ? markers : JSONValue::array()},
                   {"enabled", true},
                   {"metadata", JSONValue{{"korvessan", std::move(meta)}}}};
}

// Sound layers have fixed roles: A1 voice, A2 music, A3 effects. Layers above those are just
// "sound".
std::string role(const Clip& clip) {
  switch (clip.layer) {
    case 0:
      return "voice";
    case 1:
      return "music";
    case 2:
      return "effects";
    default:
      return "sound";
  }
}

// A short form of an effect for the outline, such as "blur(4)" or "mask(rect)". Missing parameters
// show the fallback given here. Names without a form of their own show their numeric `amount`,
// else their text `option`, else the bare name.
std::string effectText(const ClipEffect& effect) {
  const std::string& name = effect.name;
  auto param = [&](const char* key, double fallback) { return general(effect.number(key, std::nullopt, fallback)); };
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = effect.params.find(key);
    if (it == effect.params.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
  };
  if (name == "transform") {
    // Only keys on `x` count, so a transform with keys on scale alone is not called keyed.
    bool keyed = effect.keys && effect.keys->count("x") && !effect.keys->at("x").empty();
    return "reframe(" + param("scale", 1) + (keyed ? ", keyed" : "") + ")";
  }
  if (name == "blur") return "blur(" + param("radius", 0) + ")";
  if (name == "sharpen") return name + "(" + param("amount", 0) + ")";
  if (name == "stabilize") return name + "(" + param("amount", 0.5) + ")";
  if (name == "mask") return "mask(" + text("shape").value_or("rect") + ")";
  if (name == "shader") return "shader(" + (text("file") ? stem(*text("file")) : std::string("shader")) + ")";
  auto amount = effect.params.find("amount");
  if (amount != effect.params.end() && amount->second.is_number())
    return name + "(" + general(amount->second.get<double>()) + ")";
  if (auto option = text("option")) return name + "(" + *option + ")";
  return name;
}

// True when `b` carries on from `a`: `b` is marked as joined, both are audio of the same asset on
// the same layer, and `b` starts where `a` ends. The order of the arguments matters, since only
// the later clip holds the mark.
bool joined(const Clip& a, const Clip& b) {
  return b.joined.value_or(false) && a.kind == ClipKind::audio && b.kind == ClipKind::audio && a.layer == b.layer &&
         a.assetID == b.assetID && std::abs(a.end().seconds() - b.start.seconds()) < 1e-6;
}

// The clip in words, with the special kinds tested before the general ones: a made sound on A2
// reads music "Theme" (made), and a plain take shows its label, or the clip's name when it has
// none.
std::string Builder::what(const Clip& clip) const {
  const MediaAsset* a = asset(clip);
  if (clip.kind == ClipKind::title) return "title " + quoted(clip.title.value_or(clip.name));
  if (a && a->graphic) return "graphic " + quoted(*a->graphic);
  if (a && a->madeID)
    return (clip.kind == ClipKind::audio ? role(clip) : std::string("shot")) + " " + quoted(clip.name) + " (made)";
  if (clip.kind == ClipKind::audio) {
    if (a && a->song && !a->song->empty()) return "music " + quoted(*a->song) + " " + a->part.value_or("part");
    return role(clip) + " " + quoted(clip.name);
  }
  return take(clip).value_or(clip.name);
}

// One outline row, or nothing when the clip lies outside the range. It reads `sound_` and `runs_`,
// which run() has to fill first; otherwise joins and scene marks are silently missing.
std::optional<std::string> Builder::row(const Clip& clip) const {
  const double start = clip.start.seconds(), end = clip.end().seconds();
  if (!overlaps(start, end)) return std::nullopt;
  const MediaAsset* a = asset(clip);
  const Clip* previous = nullptr;
  const Clip* next = nullptr;
  // Finds the clips this one is joined to on either side. Lead, tail and fades at a join are kept
  // out of the row below.
  if (clip.kind == ClipKind::audio)
    for (const Clip* other : sound_) {
      if (!previous && joined(*other, clip)) previous = other;
      if (!next && joined(clip, *other)) next = other;
    }
  std::vector<std::string> fields = {clip.trackName(), time(start) + "–" + time(end), clip.id, what(clip)};
  // Source times mean nothing for a still image or a graphic, so those rows go without.
  if (!a || (!a->graphic && !a->isImage)) {
    double sourceStart = clip.sourceRange.start.seconds();
    // A held clip shows a single source frame, so its source ends where it starts.
    double sourceEnd = clip.hold ? sourceStart : clip.sourceRange.end().seconds();
    fields.push_back("src " + time(sourceStart) + "–" + time(sourceEnd));
  }
  // Says how footage of another shape fits the frame. A 1920×1080 stream in a 1080×1920 cut is
  // first fitted at f = 0.5625, to 1080×607.5. Filling the height then takes 1920 / 607.5 = 3.16×,
  // and source pixels reach full size at 1 / f = 1.78×.
  if (clip.kind == ClipKind::video && a && !a->graphic && !a->video.empty() && a->video.front().width >= 1 &&
      a->video.front().height >= 1) {
    const auto& stream = a->video.front();
    std::string shape = FilmShape::label(stream.width, stream.height);
    if (shape != FilmShape::label(sequence_.width, sequence_.height)) {
      // At least 1, so a sequence without a size does not make `f` zero and the divisions below
      // infinite.
      double ws = static_cast<double>(std::max<int64_t>(1, sequence_.width));
      double hs = static_cast<double>(std::max<int64_t>(1, sequence_.height));
      double w = static_cast<double>(stream.width), h = static_cast<double>(stream.height);
      double f = std::min(ws / w, hs / h);
      double fills = std::max(ws / (f * w), hs / (f * h));
      fields.push_back(fmt::format("{} footage, fills at {:.2f}×, sharp to {:.2f}×", shape, fills, 1 / f));
    }
  }
  if (clip.synced.value_or(false)) fields.push_back("in sync");
  if (clip.layout)
    fields.push_back(std::string("layout ") + (clip.layout->role == ClipLayout::Role::camera ? "camera" : "screen"));
  if (clip.transition) {
    std::string type =
        clip.transition->type == "shader" && clip.transition->file ? *clip.transition->file : clip.transition->type;
    fields.push_back(fmt::format("{} {}f in", type, clip.transition->frames));
  }
  if (clip.effects)
    for (const auto& effect : *clip.effects) fields.push_back(effectText(effect));
  if (clip.hold) {
    fields.push_back(fmt::format("freeze({:.1f} s)", clip.hold->seconds()));
  } else if (clip.speed != 1) {
    fields.push_back("speed(" + general(clip.speed) + "×)");
  }
  if (clip.grade != ColorGrade()) fields.push_back("balance");
  if (clip.blend && *clip.blend != "normal") fields.push_back(*clip.blend);
  if (previous) fields.push_back("joined from " + time(previous->sourceRange.end().seconds()) + " of the song");
  if (clip.soundLead.value_or(0) > 0 && !previous) fields.push_back(fmt::format("J {}f", frames(*clip.soundLead)));
  if (clip.soundTail.value_or(0) > 0 && !next) fields.push_back(fmt::format("L {}f", frames(*clip.soundTail)));
  if (clip.gainDB) fields.push_back(dbText(*clip.gainDB));
  // Shown when either outer edge has a fade. The other side, or a side that is joined, reads 0f,
  // as in "fade 6f/0f".
  if ((!previous && clip.fadeIn) || (!next && clip.fadeOut))
    fields.push_back(fmt::format("fade {}f/{}f", previous ? 0 : frames(clip.fadeIn.value_or(0)),
                                 next ? 0 : frames(clip.fadeOut.value_or(0))));
  TrackSettings settings = sequence_.track(clip.trackName());
  // Needs both the duck keys on the clip and the ducking on its track, since level and source come
  // from the track.
  if (clip.duckKeys && settings.ducked)
    fields.push_back("ducked " + dbText(settings.ducked->dB) + " under " + settings.ducked->under);
  // The clip's own setting wins; the track's counts only when the clip has none, so an explicit
  // false hides it.
  if (clip.aboveLook.value_or(false) || (!clip.aboveLook && settings.aboveLook.value_or(false)))
    fields.push_back("above look");
  // Only the last clip of a run gets the mark, so it reads as the end of the scene.
  for (const SceneRun& run : runs_)
    if (run.last == clip.id)
      fields.push_back(fmt::format("‹scene {}{}›", run.scene->number, run.scene->locked ? " · locked" : ""));
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "  " : "") + fields[i];
  // Applied to the whole row, since titles, names and file names in it can hold line breaks.
  return oneLine(line);
}

// Cut name, length, size, rate and look. A look for the whole film is named first; failing that,
// the first scene look, provided its scene is still in the dailies.
std::string Builder::firstLine() const {
  std::string look = "no look";
  if (in_.looks && in_.looks->look.film) {
    look = "look " + quoted(in_.looks->look.film->name) + " (film)";
  } else if (in_.looks && !in_.looks->look.scenes.empty()) {
    const auto& [sceneID, settings] = *in_.looks->look.scenes.begin();
    for (const DailiesScene& scene : in_.dailies.scenes)
      if (scene.id == sceneID) {
        look = fmt::format("look {} (scene {})", quoted(settings.name), scene.number);
        break;
      }
  }
  std::vector<std::string> fields = {in_.cutName, CutTimecode::length(sequence_.duration().seconds(), fps_),
                                     fmt::format("{}×{}", sequence_.width, sequence_.height), CutTimecode::rate(fps_),
                                     look};
  // Added to the look field and not as a field of its own; the separator is the same, so the
  // reader sees no difference.
  if (sequence_.mixGainDB) fields.back() += " · mix " + LoudnessCheck::dBText(*sequence_.mixGainDB);
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? " · " : "") + fields[i];
  return oneLine(line);
}

// Builds both outputs in one pass. The order matters: `sound_` and `runs_` come first, markers
// before the tracks that carry them, and the outline last.
TimelineDocument Builder::run() {
  const Sequence& sequence = sequence_;
  auto isPicture = [](const Clip& c) { return c.kind != ClipKind::audio; };
  auto byStart = [](std::vector<const Clip*>& clips) {
    std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  };

  for (const Clip& clip : sequence.clips)
    if (clip.kind == ClipKind::audio) sound_.push_back(&clip);

  // 1–2. The V1 picture clips and their scene runs.
  std::vector<const Clip*> story;
  for (const Clip& clip : sequence.clips)
    if (clip.layer == 0 && isPicture(clip)) story.push_back(&clip);
  // Runs compare each clip with the one before it, so the clips have to be in time order; stored
  // order is not enough.
  byStart(story);
  for (const Clip* clip : story) {
    if (!clip->assetID) continue;
    auto take = in_.dailies.takes.find(*clip->assetID);
    if (take == in_.dailies.takes.end() || !take->second.sceneID) continue;
    const DailiesScene* scene = nullptr;
    for (const DailiesScene& s : in_.dailies.scenes)
      if (s.id == *take->second.sceneID) {
        scene = &s;
        break;
      }
    if (!scene) continue;
    double start = clip->start.seconds(), end = clip->end().seconds();
    // Clips of one scene at 0–5 and 5–9 make the run 0–9, while another at 12 opens a second run.
    // A clip without a scene in between is skipped above, but the time it takes up breaks the run
    // all the same.
    if (!runs_.empty() && runs_.back().scene->id == scene->id && std::abs(runs_.back().end - start) < 1e-6) {
      runs_.back().end = end;
      runs_.back().last = clip->id;
    } else {
      runs_.push_back(SceneRun{scene, start, end, clip->id});
    }
  }

  // 3. Scene markers.
  JSONValue sceneMarkers = JSONValue::array();
  for (const SceneRun& run : runs_) {
    // Without a range overlaps() accepts anything, NaN included, so finite times are checked
    // separately.
    if (!overlaps(run.start, run.end) || !finite(run.start) || !finite(run.end)) continue;
    const DailiesScene& scene = *run.scene;
    sceneMarkers.push_back(
        JSONValue{{"OTIO_SCHEMA", "Marker.2"},
                  {"name", fmt::format("Scene {} {}", scene.number, scene.title)},
                  {"marked_range", tr(run.start, run.end - run.start)},
                  {"color", scene.locked ? "PURPLE" : "GREEN"},
                  {"comment", ""},
                  {"metadata", JSONValue{{"korvessan", JSONValue{{"scene", JSONValue{{"number", scene.number},
                                                                                     {"title", scene.title},
                                                                                     {"locked", scene.locked}}}}}}}});
  }

  // 4. Note markers.
  JSONValue noteMarkers = JSONValue::array();
  for (const ReviewComment& note : in_.notes) {
    // Drafts, dropped notes and outside notes not yet accepted stay out, as do notes without a
    // number or on another sequence.
    if (note.noteState == NoteState::draft || note.noteState == NoteState::dropped) continue;
    if (note.authorRole == "outside" && note.outsideState != "accepted") continue;
    if (!note.number || note.sequenceID != sequence.id) continue;
    auto at = ReviewAnchoring::markerTime(note, sequence, in_.project.editRevision);
    // A note that cannot be placed in the current cut has no time and gets no marker.
    if (!at || !finite(*at)) continue;
    double length = note.range ? note.range->duration.seconds() : 0;
    if (!finite(length)) length = 0;
    // A note on a single moment has no length, and the half-open test would drop one lying exactly
    // at the range's start. A microsecond of width keeps it, while the marker itself is still
    // written with length 0.
    if (!overlaps(*at, *at + std::max(length, 1e-6))) continue;
    JSONValue noteMeta{{"number", *note.number}, {"id", note.id}};
    if (note.kind) noteMeta["kind"] = std::string(enumName(*note.kind));
    noteMarkers.push_back(JSONValue{{"OTIO_SCHEMA", "Marker.2"},
                                    {"name", fmt::format("Note {}", *note.number)},
                                    {"marked_range", tr(*at, length)},
                                    {"color", "YELLOW"},
                                    {"comment", note.text},
                                    {"metadata", JSONValue{{"korvessan", JSONValue{{"note", std::move(noteMeta)}}}}}});
  }

  // 5. The tracks. Items whose times are no numbers have no place on them.
  auto placeable = [&](double start, double end) { return finite(start) && finite(end); };
  // Layer 0 is there from the start, so V1 exists even in a cut without pictures.
  std::set<int64_t> pictureLayers = {0}, soundLayers, upperSound;
  bool v1Heard = false;
  for (const Clip& clip : sequence.clips) {
    if (clip.kind == ClipKind::audio) {
      soundLayers.insert(clip.layer);
    } else {
      pictureLayers.insert(clip.layer);
      if (clip.layer == 0 && audible(clip)) v1Heard = true;
      if (clip.layer > 0 && clip.kind == ClipKind::video && audible(clip)) upperSound.insert(clip.layer);
    }
  }
  // The sound of V1's pictures is laid on A1, so A1 has to exist even without an audio clip on it.
  if (v1Heard) soundLayers.insert(0);
  JSONValue tracks = JSONValue::array();
  // Lays one named track, or several of the same name when its items overlap.
  auto lay = [&](const std::string& name, const char* kind, std::vector<Item> items, const JSONValue& markers) {
    auto packed = lanes(std::move(items));
    for (size_t i = 0; i < packed.size(); ++i) tracks.push_back(track(name, kind, i, packed[i], markers));
  };
  auto clipsOf = [&](int64_t layer, bool picture) {
    std::vector<const Clip*> clips;
    for (const Clip& clip : sequence.clips)
      if (clip.layer == layer && isPicture(clip) == picture) clips.push_back(&clip);
    return clips;
  };
  // An Item for a clip at its own place in the cut. Clips with non-finite times yield nothing: a
  // NaN start would break the ordering that lanes() sorts by.
  auto own = [&](const Clip& clip, const std::string& name, bool withTransition) -> std::optional<Item> {
    double start = clip.start.seconds(), end = clip.end().seconds();
    if (!placeable(start, end) || !finite(clip.sourceRange.start.seconds())) return std::nullopt;
    return Item{start, end, clipObject(clip, false, name), withTransition ? transition(clip) : std::nullopt, &clip};
  };
  // An Item for the sound of a picture clip. It spans soundRange(), so with a lead or tail it can
  // overlap its neighbour and end up in a second lane.
  auto heard = [&](const Clip& clip, const std::string& name) -> std::optional<Item> {
    MediaRange range = clip.soundRange();
    double start = range.start.seconds(), end = range.end().seconds();
    if (!placeable(start, end) || !finite(clip.sourceRange.start.seconds())) return std::nullopt;
    return Item{start, end, clipObject(clip, true, name), std::nullopt, &clip};
  };
  // The set runs upward, so V1 comes first: OTIO stacks its children from bottom to top.
  for (int64_t layer : pictureLayers) {
    std::string name = "V" + std::to_string(layer + 1);
    std::vector<Item> items;
    for (const Clip* clip : clipsOf(layer, true))
      if (auto item = own(*clip, name, true)) items.push_back(std::move(*item));
    lay(name, "Video", std::move(items), layer == 0 ? sceneMarkers : JSONValue::array());
  }
  for (int64_t layer : soundLayers) {
    std::string name = "A" + std::to_string(layer + 1);
    std::vector<Item> items;
    for (const Clip* clip : clipsOf(layer, false))
      if (auto item = own(*clip, name, false)) items.push_back(std::move(*item));
    // The sound of V1's pictures shares A1 with the audio clips of layer 0; where they overlap,
    // lanes() puts them on separate tracks.
    if (layer == 0)
      for (const Clip& clip : sequence.clips)
        if (clip.layer == 0 && isPicture(clip) && audible(clip))
          if (auto item = heard(clip, "A1")) items.push_back(std::move(*item));
    lay(name, "Audio", std::move(items), JSONValue::array());
  }
  // Sound of pictures above V1 gets tracks of its own, named like "V2 sound", which keeps it apart
  // from the music or effects on the A track of the same number.
  for (int64_t layer : upperSound) {
    std::string name = "V" + std::to_string(layer + 1) + " sound";
    std::vector<Item> items;
    for (const Clip& clip : sequence.clips)
      if (clip.layer == layer && clip.kind == ClipKind::video && audible(clip))
        if (auto item = heard(clip, name)) items.push_back(std::move(*item));
    lay(name, "Audio", std::move(items), JSONValue::array());
  }

  // 6. The cut's metadata, the stack and the timeline.
  JSONValue look = nullptr;
  if (in_.looks && in_.looks->look.film) {
    const LookSettings& film = *in_.looks->look.film;
    look = JSONValue{{"name", film.name},
                     {"strength", film.strength},
                     {"by", film.by},
                     {"lut", film.lut ? JSONValue(*film.lut) : JSONValue(nullptr)}};
  }
  // `rate` is the rate the times above were counted in, so it is 30 when the sequence's own was
  // unusable.
  JSONValue cut{{"cut", in_.cutName},        {"editRevision", in_.project.editRevision},
                {"sequenceID", sequence.id}, {"width", sequence.width},
                {"height", sequence.height}, {"rate", fps_},
                {"look", std::move(look)}};
  if (in_.range) cut["range"] = JSONValue{{"start", in_.range->start.seconds()}, {"end", in_.range->end().seconds()}};
  if (sequence.mixGainDB) cut["mixGainDB"] = *sequence.mixGainDB;
  // Note markers belong to the whole cut and hang on the stack, while scene markers hang on V1.
  JSONValue stack{{"OTIO_SCHEMA", "Stack.1"},
                  {"name", "tracks"},
                  {"children", std::move(tracks)},
                  {"source_range", nullptr},
                  {"effects", JSONValue::array()},
                  {"markers", std::move(noteMarkers)},
                  {"enabled", true},
                  {"metadata", JSONValue::object()}};
  JSONValue otio{{"OTIO_SCHEMA", "Timeline.1"},
                 {"name", in_.cutName},
                 {"global_start_time", rt(0)},
                 {"metadata", JSONValue{{"korvessan", std::move(cut)}}},
                 {"tracks", std::move(stack)}};

  // 7. The outline.
  std::vector<std::string> lines{firstLine()};
  for (const LayoutSpan& span : sequence.layoutSpans())
    lines.push_back(oneLine("Layout  " + time(span.start) + "–" + time(span.end) + "  " + span.layout.label() +
                            (span.byDirector ? "  (the director’s)" : "")));
  // Pictures run from the top layer down, so what lies over the picture is read before the picture
  // itself.
  for (auto it = pictureLayers.rbegin(); it != pictureLayers.rend(); ++it) {
    auto clips = clipsOf(*it, true);
    byStart(clips);
    for (const Clip* clip : clips)
      if (auto line = row(*clip)) lines.push_back(*line);
  }
  // Not the same as `soundLayers`, which can hold layer 0 just for V1's sound; that sound has no
  // row of its own here.
  std::set<int64_t> soundRows;
  for (const Clip& clip : sequence.clips)
    if (clip.kind == ClipKind::audio) soundRows.insert(clip.layer);
  for (int64_t layer : soundRows) {
    auto clips = clipsOf(layer, false);
    byStart(clips);
    for (const Clip* clip : clips)
      if (auto line = row(*clip)) lines.push_back(*line);
  }
  if (sequence.tracks)
    for (const auto& [name, settings] : *sequence.tracks) {
      bool effects = settings.effects && !settings.effects->empty();
      // A track gets a row only for effects or gain; its other settings do not call for one.
      if (!effects && !settings.gainDB) continue;
      std::string line = name + "  track";
      if (settings.effects)
        for (const auto& e : *settings.effects) line += "  " + e.name;
      if (settings.gainDB) line += "  " + dbText(*settings.gainDB);
      lines.push_back(oneLine(line));
    }
  std::string outline;
  // The break goes before each line but the first, so the outline ends without one.
  for (size_t i = 0; i < lines.size(); ++i) outline += (i ? "\n" : "") + lines[i];
  return TimelineDocument{std::move(otio), std::move(outline)};
}

}  // namespace

TimelineDocument document(const Input& input) {
  return Builder(input).run();
}

}  // namespace korvessan::TimelineExport
