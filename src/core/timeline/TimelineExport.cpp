#include "core/timeline/TimelineExport.hpp"

#include "core/edit/CutTimecode.hpp"
#include "core/edit/EditResult.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan::TimelineExport {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string withoutExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.find_last_of('.');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= base) return fileName;
  return fileName.substr(0, dot);
}

std::string lastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string general(double value) { return fmt::format("{:g}", value); }

struct Context {
  const Input& input;
  double fps;
  const MediaAsset* asset(const Clip& clip) const {
    if (!clip.assetID) return nullptr;
    for (const auto& a : input.project.assets)
      if (a.id == *clip.assetID) return &a;
    return nullptr;
  }
  bool overlaps(double start, double end) const {
    if (!input.range) return true;
    return start < input.range->end().seconds() && input.range->start.seconds() < end;
  }
  std::string time(double seconds) const { return CutTimecode::string(seconds, fps); }
  int64_t frames(double seconds) const {
    double n = seconds * fps;
    return std::isfinite(n) ? static_cast<int64_t>(std::round(std::clamp(n, -9e15, 9e15))) : 0;
  }
};

std::string role(const Clip& clip) {
  if (clip.layer == 0) return "voice";
  if (clip.layer == 1) return "music";
  if (clip.layer == 2) return "effects";
  return "sound";
}

std::string effectText(const ClipEffect& effect) {
  const std::string& name = effect.name;
  auto param = [&](const char* key, double fallback) { return general(effect.number(key, std::nullopt, fallback)); };
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = effect.params.find(key);
    if (it == effect.params.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
  };
  if (name == "transform") {
    bool keyed = effect.keys && effect.keys->count("x") && !effect.keys->at("x").empty();
    return "reframe(" + param("scale", 1) + (keyed ? ", keyed" : "") + ")";
  }
  if (name == "blur") return "blur(" + param("radius", 0) + ")";
  if (name == "sharpen") return name + "(" + param("amount", 0) + ")";
  if (name == "stabilize") return name + "(" + param("amount", 0.5) + ")";
  if (name == "mask") return "mask(" + text("shape").value_or("rect") + ")";
  if (name == "shader") {
    auto file = text("file");
    return "shader(" + (file ? withoutExtension(lastComponent(*file)) : std::string("shader")) + ")";
  }
  auto amount = effect.params.find("amount");
  if (amount != effect.params.end() && amount->second.is_number())
    return name + "(" + general(amount->second.get<double>()) + ")";
  if (auto option = text("option")) return name + "(" + *option + ")";
  return name;
}

std::string what(const Context& context, const Clip& clip) {
  const MediaAsset* asset = context.asset(clip);
  if (clip.kind == ClipKind::title) return "title " + quoted(clip.title.value_or(clip.name));
  if (asset && asset->graphic) return "graphic " + quoted(*asset->graphic);
  if (asset && asset->madeID)
    return (clip.kind == ClipKind::audio ? role(clip) : std::string("shot")) + " " + quoted(clip.name) + " (made)";
  if (clip.kind == ClipKind::audio) {
    if (asset && asset->song && !asset->song->empty())
      return "music " + quoted(*asset->song) + " " + asset->part.value_or("part");
    return role(clip) + " " + quoted(clip.name);
  }
  if (clip.assetID) {
    auto named = context.input.takeNames.find(*clip.assetID);
    if (named != context.input.takeNames.end()) return named->second;
  }
  return clip.name;
}

std::optional<std::string> row(const Context& context, const Clip& clip) {
  const double start = clip.start.seconds(), end = clip.end().seconds();
  if (!context.overlaps(start, end)) return std::nullopt;
  const MediaAsset* asset = context.asset(clip);
  std::vector<std::string> fields = {clip.trackName(), context.time(start) + "–" + context.time(end), clip.id,
                                     what(context, clip)};
  if (!asset || (!asset->graphic && !asset->isImage)) {
    double sourceStart = clip.sourceRange.start.seconds();
    double sourceEnd = clip.hold ? sourceStart : clip.sourceRange.end().seconds();
    fields.push_back("src " + context.time(sourceStart) + "–" + context.time(sourceEnd));
  }
  if (clip.synced.value_or(false)) fields.push_back("in sync");
  if (clip.layout)
    fields.push_back(std::string("layout ") + (clip.layout->role == ClipLayout::Role::camera ? "camera" : "screen"));
  if (clip.transition) {
    std::string type = clip.transition->type == "shader" && clip.transition->file ? *clip.transition->file
                                                                                 : clip.transition->type;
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
  if (clip.soundLead.value_or(0) > 0) fields.push_back(fmt::format("J {}f", context.frames(*clip.soundLead)));
  if (clip.soundTail.value_or(0) > 0) fields.push_back(fmt::format("L {}f", context.frames(*clip.soundTail)));
  if (clip.gainDB) fields.push_back(dbText(*clip.gainDB));
  if (clip.fadeIn || clip.fadeOut)
    fields.push_back(fmt::format("fade {}f/{}f", context.frames(clip.fadeIn.value_or(0)),
                                 context.frames(clip.fadeOut.value_or(0))));
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "  " : "") + fields[i];
  return line;
}

JSONValue rationalTime(double seconds, double fps) {
  double value = std::isfinite(seconds * fps) ? seconds * fps : 0;
  return JSONValue{{"OTIO_SCHEMA", "RationalTime.1"}, {"rate", fps}, {"value", value}};
}

JSONValue timeRange(double start, double duration, double fps) {
  return JSONValue{{"OTIO_SCHEMA", "TimeRange.1"},
                   {"start_time", rationalTime(start, fps)},
                   {"duration", rationalTime(duration, fps)}};
}

JSONValue otioClip(const Context& context, const Clip& clip) {
  const MediaAsset* asset = context.asset(clip);
  JSONValue korvessan = JSONValue{{"id", clip.id}, {"kind", std::string(enumName(clip.kind))}};
  if (clip.assetID) korvessan["assetID"] = *clip.assetID;
  if (clip.effects) {
    JSONValue effects = JSONValue::array();
    for (const auto& effect : *clip.effects) {
      JSONValue entry{{"id", effect.id}, {"name", effect.name}, {"params", encode(effect.params)}};
      if (effect.keys) entry["keys"] = encode(*effect.keys);
      effects.push_back(std::move(entry));
    }
    korvessan["effects"] = std::move(effects);
  }
  JSONValue reference = asset ? JSONValue{{"OTIO_SCHEMA", "ExternalReference.1"}, {"target_url", "file://" + asset->path}}
                              : JSONValue{{"OTIO_SCHEMA", "MissingReference.1"}};
  double duration = clip.duration().seconds();
  return JSONValue{{"OTIO_SCHEMA", "Clip.2"},
                   {"name", clip.name},
                   {"source_range", timeRange(clip.sourceRange.start.seconds(),
                                              clip.hold ? duration : duration * clip.speed, context.fps)},
                   {"media_references", JSONValue{{"DEFAULT_MEDIA", std::move(reference)}}},
                   {"active_media_reference_key", "DEFAULT_MEDIA"},
                   {"metadata", JSONValue{{"korvessan", std::move(korvessan)}}}};
}

}  // namespace

TimelineDocument document(const Input& input) {
  const Sequence& sequence = input.sequence;
  double fps = sequence.frameRate.value();
  if (!std::isfinite(fps) || fps <= 0) fps = 30;
  Context context{input, fps};

  // The first line.
  std::vector<std::string> first = {input.cutName, CutTimecode::length(sequence.duration().seconds(), fps),
                                    fmt::format("{}×{}", sequence.width, sequence.height), CutTimecode::rate(fps),
                                    "no look"};
  if (sequence.mixGainDB) first.push_back("mix " + dbText(*sequence.mixGainDB));
  std::string outline;
  for (size_t i = 0; i < first.size(); ++i) outline += (i ? " · " : "") + first[i];

  // Picture layers from the top down to V1, then sound layers upwards.
  std::set<int64_t> pictureLayers = {0}, soundLayers;
  for (const Clip& clip : sequence.clips)
    (clip.kind == ClipKind::audio ? soundLayers : pictureLayers).insert(clip.layer);
  auto byStart = [&](bool sound, int64_t layer) {
    std::vector<const Clip*> clips;
    for (const Clip& clip : sequence.clips)
      if ((clip.kind == ClipKind::audio) == sound && clip.layer == layer) clips.push_back(&clip);
    std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
    return clips;
  };
  JSONValue tracks = JSONValue::array();
  auto lay = [&](bool sound, int64_t layer) {
    JSONValue children = JSONValue::array();
    double cursor = 0;
    for (const Clip* clip : byStart(sound, layer)) {
      if (auto line = row(context, *clip)) outline += "\n" + *line;
      double start = clip->start.seconds();
      if (!context.overlaps(start, clip->end().seconds())) continue;
      if (start > cursor + 1e-9)
        children.push_back(JSONValue{{"OTIO_SCHEMA", "Gap.1"}, {"name", ""},
                                     {"source_range", timeRange(0, start - cursor, fps)}});
      children.push_back(otioClip(context, *clip));
      cursor = std::max(cursor, clip->end().seconds());
    }
    std::string name = (sound ? "A" : "V") + std::to_string(layer + 1);
    tracks.push_back(JSONValue{{"OTIO_SCHEMA", "Track.1"},
                               {"name", name},
                               {"kind", sound ? "Audio" : "Video"},
                               {"children", std::move(children)}});
  };
  for (auto it = pictureLayers.rbegin(); it != pictureLayers.rend(); ++it) lay(false, *it);
  for (int64_t layer : soundLayers) lay(true, layer);

  // Track settings that carry effects or a gain.
  if (sequence.tracks)
    for (const auto& [name, settings] : *sequence.tracks) {
      bool effects = settings.effects && !settings.effects->empty();
      if (!effects && !settings.gainDB) continue;
      std::string line = name + "  track";
      if (settings.effects)
        for (const auto& effect : *settings.effects) line += "  " + effect.name;
      if (settings.gainDB) line += "  " + dbText(*settings.gainDB);
      outline += "\n" + line;
    }

  JSONValue metadata{{"sequenceID", sequence.id},
                     {"editRevision", input.project.editRevision},
                     {"width", sequence.width},
                     {"height", sequence.height},
                     {"frameRate", encode(sequence.frameRate)}};
  JSONValue otio{{"OTIO_SCHEMA", "Timeline.1"},
                 {"name", input.cutName},
                 {"global_start_time", nullptr},
                 {"metadata", JSONValue{{"korvessan", std::move(metadata)}}},
                 {"tracks", JSONValue{{"OTIO_SCHEMA", "Stack.1"}, {"name", "tracks"}, {"children", std::move(tracks)}}}};
  return TimelineDocument{std::move(otio), std::move(outline)};
}

}  // namespace korvessan::TimelineExport
