/*
 * Writes a cut as an FCPXML 1.10 document held in a pugixml tree. run sorts the pieces into lanes,
 * writes the first picture lane as the spine with gaps in its holes, then hangs the other lanes
 * and the markers on spine elements. That order matters: anchor finds its parent in slots_, which
 * the spine loop fills. Formats, assets and the dissolve effect are added to the resources when
 * first needed and reused by id. Timeline places are whole frames at the sequence's rate, while
 * times inside a source use that source's own grid.
 */
#include "core/interchange/Fcpxml.hpp"

#include "core/KorvessanError.hpp"
#include "core/edit/ReviewAnchoring.hpp"
#include "core/interchange/Pieces.hpp"
#include "core/interchange/Texts.hpp"
#include "core/interchange/Values.hpp"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

namespace korvessan::Interchange {

namespace {

using Node = pugi::xml_node;

// An asset resource already written, kept so later clips can refer to it. grid is the frame rate
// its times are rounded to, start the timecode its media begins at; a still leaves start and
// duration at their defaults.
struct Source {
  std::string id;
  std::optional<std::string> format;
  FrameRate grid;
  Rational start, duration;
  bool hasVideo = false, hasAudio = false, still = false;
};

// A spine element with its place in whole timeline frames. local is the time inside the element at
// its first frame: at 24 fps, with offset 48 and local 10 s, frame 72 is 11 s.
struct Slot {
  int64_t offset = 0, duration = 0;
  Rational local;
  Node element;
};

struct Span {
  double start, end;
};

// Picture lane groups: under the look before over it, then by layer.
struct Pair {
  bool a = false;
  int64_t b = 0;
  // Compares a before b, and false sorts before true, so {false, 3} comes before {true, 0};
  // std::map walks the groups in that order.
  auto operator<=>(const Pair&) const = default;
};

// Values pass through xmlSafe here and in attribute, so callers hand over plain text. The returned
// node is a handle into the document, not a copy.
Node element(Node parent, const char* name, std::initializer_list<std::pair<const char*, std::string>> attributes) {
  Node node = parent.append_child(name);
  for (const auto& [key, value] : attributes) node.append_attribute(key).set_value(xmlSafe(value).c_str());
  return node;
}

void attribute(Node node, const char* name, const std::string& value) {
  node.append_attribute(name).set_value(xmlSafe(value).c_str());
}

// Puts numbered A groups first and in number order: "A2" is {0, 2} and "A10" is {0, 10}, where
// plain text order would swap them. Other groups follow by the digits after their first character,
// or 0. The limit of 18 digits keeps stoll within 64 bits.
std::pair<int, int64_t> soundOrder(const std::string& group) {
  auto digits = [](std::string_view text) -> int64_t {
    size_t n = 0;
    while (n < text.size() && n < 18 && text[n] >= '0' && text[n] <= '9') ++n;
    return n == 0 ? 0 : std::stoll(std::string(text.substr(0, n)));
  };
  if (group.starts_with("A")) {
    std::string rest = group.substr(1);
    bool whole = !rest.empty() && rest.size() <= 18 &&
                 std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    return {0, whole ? std::stoll(rest) : 0};
  }
  return {1, group.empty() ? 0 : digits(std::string_view(group).substr(1))};
}

// Good for one run, since run appends to the document it holds. The Input is kept by reference and
// must outlive the writer.
class Writer {
public:
  explicit Writer(const Input& input) : in_(input), rate_(input.sequence.frameRate) {}

  std::string run();

private:
  const Input& in_;
  FrameRate rate_;
  pugi::xml_document doc_;
  Node resources_;
  // Formats, assets and effects draw their ids from this one counter, so an id is unique in the
  // document.
  int64_t counter_ = 1;
  std::map<std::tuple<int64_t, int64_t, int32_t, int32_t>, std::string> moving_;
  std::map<std::pair<int64_t, int64_t>, std::string> stills_;
  std::map<std::string, Source> sources_;
  std::optional<std::string> dissolve_;
  std::string sequenceFormat_;
  // Filled by run in spine order, gaps included; anchor and marker read it.
  std::vector<Slot> slots_;

  int64_t frames(double seconds) const { return Rational::frames(seconds, rate_); }
  Rational time(int64_t count) const { return Rational::of(count, rate_); }
  std::string rid() { return fmt::format("r{}", counter_++); }

  std::string movingFormat(int64_t width, int64_t height, FrameRate grid);
  std::string stillFormat(int64_t width, int64_t height);
  const Source& source(const std::string& path, const std::string& key, const std::string& name, const MediaAsset* a,
                       std::optional<double> renderDuration);
  std::string crossDissolve();
  Rational clipElement(Node parent, const Piece& piece, const Rational& offset, const Rational& duration,
                       std::optional<int64_t> lane);
  void picture(Node parent, const Clip& clip, const MediaAsset& asset,
               const std::function<Rational(double)>& localTime);
  void volume(Node parent, const Piece& piece, const MediaAsset& asset,
              const std::function<Rational(double)>& localTime);
  std::optional<std::string> take(const Clip& clip) const;
  std::string role(const Piece& piece) const;
  bool overLook(const Piece& piece) const;
  Span soundRange(const Piece& piece) const;
  std::vector<std::vector<const Piece*>> lanes(std::vector<const Piece*> pieces) const;
  std::pair<Node, Rational> anchor(int64_t frame) const;
  void marker(int64_t end, double at, double length, const std::string& value, const std::string& note);
};

// A frame's duration is the rate turned over: 30000/1001 frames a second gives 1001/30000 of a
// second.
std::string Writer::movingFormat(int64_t width, int64_t height, FrameRate grid) {
  auto key = std::make_tuple(width, height, grid.numerator, grid.denominator);
  auto it = moving_.find(key);
  if (it != moving_.end()) return it->second;
  std::string id = rid();
  element(resources_, "format",
          {{"id", id},
           {"frameDuration", Rational(grid.denominator, grid.numerator).description()},
           {"width", std::to_string(width)},
           {"height", std::to_string(height)},
           {"colorSpace", "1-1-1 (Rec. 709)"}});
  moving_.emplace(key, id);
  return id;
}

std::string Writer::stillFormat(int64_t width, int64_t height) {
  auto key = std::make_pair(width, height);
  auto it = stills_.find(key);
  if (it != stills_.end()) return it->second;
  std::string id = rid();
  element(resources_, "format",
          {{"id", id},
           {"name", "FFVideoFormatRateUndefined"},
           {"width", std::to_string(width)},
           {"height", std::to_string(height)},
           {"colorSpace", "1-1-1 (Rec. 709)"}});
  stills_.emplace(key, id);
  return id;
}

// Finds the asset by key or writes it on first use. a may be null just when renderDuration is
// given, which is why that case is tested first and a isn't read in it.
const Source& Writer::source(const std::string& path, const std::string& key, const std::string& name,
                             const MediaAsset* a, std::optional<double> renderDuration) {
  auto found = sources_.find(key);
  if (found != sources_.end()) return found->second;
  Source s;
  s.id = rid();
  const Sequence& sequence = in_.sequence;
  if (renderDuration) {
    s.grid = rate_;
    s.format = sequenceFormat_;
    s.hasVideo = true;
  } else if (a->isImage) {
    s.grid = rate_;
    int64_t width = a->video.empty() ? sequence.width : a->video.front().width;
    int64_t height = a->video.empty() ? sequence.height : a->video.front().height;
    s.format = stillFormat(width, height);
    s.hasVideo = s.still = true;
  } else if (!a->video.empty()) {
    // The first video stream stands for the file. A stream rate of 1 or less, or NaN, falls back
    // to the sequence's rate.
    const VideoStream& v = a->video.front();
    s.grid = v.frameRate > 1 ? FrameRate::nearest(v.frameRate) : rate_;
    s.format = movingFormat(v.width, v.height, s.grid);
    s.hasVideo = true;
  } else {
    s.grid = rate_;
  }
  if (!s.still) {
    auto facts = in_.sources.find(renderDuration ? std::string() : a->id);
    double t = facts == in_.sources.end() ? 0 : facts->second.timecodeStart;
    s.start = Rational::of(Rational::frames(t, s.grid), s.grid);
    s.duration = renderDuration ? Rational::covering(*renderDuration, s.grid)
                                : Rational::covering(a->duration.seconds(), s.grid);
  }
  // An empty list for audio to refer to; it has to live as long as that reference.
  const std::vector<AudioStream> none;
  const std::vector<AudioStream>& audio = s.still || renderDuration ? none : a->audio;
  s.hasAudio = !audio.empty();

  Node asset = element(resources_, "asset",
                       {{"id", s.id},
                        {"name", name},
                        {"start", s.start.description()},
                        {"duration", s.duration.description()},
                        {"hasVideo", s.hasVideo ? "1" : "0"}});
  if (s.format) attribute(asset, "format", *s.format);
  if (s.hasVideo) attribute(asset, "videoSources", "1");
  attribute(asset, "hasAudio", s.hasAudio ? "1" : "0");
  if (s.hasAudio) {
    attribute(asset, "audioSources", std::to_string(audio.size()));
    attribute(asset, "audioChannels", std::to_string(std::max<int64_t>(1, audio.front().channels)));
    double sampleRate = std::round(audio.front().sampleRate);
    attribute(asset, "audioRate", fmt::format("{:.0f}", std::isfinite(sampleRate) ? sampleRate : 0.0));
  }
  element(asset, "media-rep", {{"kind", "original-media"}, {"src", fileURL(path)}});
  // The map's elements stay in place when others are added, so the returned reference holds for
  // the writer's life.
  return sources_.emplace(key, s).first->second;
}

std::string Writer::crossDissolve() {
  if (!dissolve_) {
    dissolve_ = rid();
    element(resources_, "effect",
            {{"id", *dissolve_}, {"name", "Cross Dissolve"}, {"uid", "FxPlug:4731E73A-8DAC-4113-9A30-AE85B1761265"}});
  }
  return *dissolve_;
}

// Setup code "12A" and take code "3" give "12A 3". A clip without an asset, a logged take or a
// take code gives none, and clipElement falls back to other names.
std::optional<std::string> Writer::take(const Clip& clip) const {
  if (!clip.assetID) return std::nullopt;
  auto it = in_.dailies.takes.find(*clip.assetID);
  if (it == in_.dailies.takes.end() || !it->second.code) return std::nullopt;
  return it->second.setupCode ? *it->second.setupCode + " " + *it->second.code : *it->second.code;
}

// Picture clips and group A1 are dialogue before anything else is asked. Past that, a song is
// music in whatever group it lies, so a song in A4 isn't an effect.
std::string Writer::role(const Piece& piece) const {
  if (isPicture(piece.clip) || piece.group == "A1") return "dialogue";
  const MediaAsset* asset = assetOf(in_.project, piece.clip);
  if (asset && asset->song) return "music";
  return piece.group == "A2" ? "music" : "effects";
}

// The clip's own setting wins over its track's, and without either it stays under. A render is
// never over the look.
bool Writer::overLook(const Piece& piece) const {
  if (piece.render) return false;
  if (piece.clip.aboveLook) return *piece.clip.aboveLook;
  if (in_.sequence.tracks) {
    auto it = in_.sequence.tracks->find(piece.clip.trackName());
    if (it != in_.sequence.tracks->end() && it->second.aboveLook) return *it->second.aboveLook;
  }
  return false;
}

Span Writer::soundRange(const Piece& piece) const {
  if (piece.picture) {
    double start = piece.clip.start.seconds();
    return {start, start + piece.clip.duration().seconds()};
  }
  MediaRange range = piece.clip.soundRange();
  return {range.start.seconds(), range.end().seconds()};
}

// Puts each piece in the first lane where it overlaps nothing, going by clip start, then order.
// Ranges are half open, so touching pieces share a lane: frames 0–48, 24–72 and 48–96 give one
// lane with the first and third and a second lane with the other.
std::vector<std::vector<const Piece*>> Writer::lanes(std::vector<const Piece*> pieces) const {
  struct Entry {
    const Piece* piece;
    int64_t key, s, e;
  };
  std::vector<Entry> entries;
  for (const Piece* p : pieces) {
    Span span = soundRange(*p);
    entries.push_back({p, frames(p->clip.start.seconds()), frames(span.start), frames(span.end)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.piece->order < b.piece->order;
  });
  std::vector<std::vector<Entry>> packed;
  for (const Entry& entry : entries) {
    auto fits = [&](const std::vector<Entry>& lane) {
      return std::none_of(lane.begin(), lane.end(), [&](const Entry& o) { return entry.s < o.e && o.s < entry.e; });
    };
    auto lane = std::find_if(packed.begin(), packed.end(), fits);
    if (lane == packed.end()) {
      packed.push_back({entry});
    } else {
      lane->push_back(entry);
    }
  }
  std::vector<std::vector<const Piece*>> out;
  for (auto& lane : packed) {
    // Pieces were placed by clip start, but a lane is read by span start, and the two can differ
    // for sound.
    std::stable_sort(lane.begin(), lane.end(), [](const Entry& a, const Entry& b) { return a.s < b.s; });
    std::vector<const Piece*> list;
    for (const Entry& e : lane) list.push_back(e.piece);
    out.push_back(std::move(list));
  }
  return out;
}

// Needs at least one slot. A frame outside the spine takes the element at the nearer end, so the
// result can lie before or after that element's own time.
std::pair<Node, Rational> Writer::anchor(int64_t frame) const {
  const Slot* slot = nullptr;
  for (const Slot& s : slots_)
    if (s.offset <= frame && frame < s.offset + s.duration) {
      slot = &s;
      break;
    }
  if (!slot) slot = frame < 0 ? &slots_.front() : &slots_.back();
  return {slot->element, slot->local + time(frame - slot->offset)};
}

// Writes a marker into the spine element at its time, counted in that element's local time. A time
// that is no number, lies below 0 or lies at or past the end is dropped. With end below 1, just
// frame 0 is let through. A length of 0 becomes one frame.
void Writer::marker(int64_t end, double at, double length, const std::string& value, const std::string& note) {
  auto f = Rational::framesIf(at, rate_);
  if (!f || slots_.empty() || *f < 0 || (end >= 1 && *f >= end) || (end < 1 && *f != 0)) return;
  auto [node, local] = anchor(*f);
  int64_t count = std::max<int64_t>(1, Rational::framesIf(length, rate_).value_or(0));
  Node m = element(node, "marker",
                   {{"start", local.description()}, {"duration", time(count).description()}, {"value", value}});
  if (!note.empty()) attribute(m, "note", note);
}

// Writes one child into parent and returns its local time at the first frame, which run keeps in
// the slot. lane is empty for spine clips. Throws when the render's file or the clip's asset isn't
// found.
Rational Writer::clipElement(Node parent, const Piece& piece, const Rational& offset, const Rational& duration,
                             std::optional<int64_t> lane) {
  if (piece.render) {
    const Render& render = *piece.render;
    auto file = in_.rendered.find(render.id);
    if (file == in_.rendered.end())
      throw KorvessanError("render_missing", "The render for " + render.name + " is missing.");
    const Source& s = source(file->second, "render:" + render.id, render.name, nullptr, render.end - render.start);
    Node node = element(parent, "asset-clip", {{"ref", s.id}});
    if (lane) attribute(node, "lane", std::to_string(*lane));
    attribute(node, "offset", offset.description());
    attribute(node, "name", render.name);
    attribute(node, "start", "0s");
    attribute(node, "duration", duration.description());
    attribute(node, "format", sequenceFormat_);
    attribute(node, "tcFormat", "NDF");
    return Rational::zero;
  }

  const Clip& clip = piece.clip;
  const MediaAsset* asset = assetOf(in_.project, clip);
  if (!asset) throw KorvessanError("missing_asset", "Missing source for " + clip.name + ".");
  const Source s = source(asset->path, asset->id, asset->name, asset, std::nullopt);
  const FrameRate grid = s.grid;
  const double v = clip.speed;
  double from = clip.sourceRange.start.seconds();
  Rational shown;
  if (piece.picture) {
    shown = Rational::showing(std::max(from, 0.0), grid);
  } else {
    // soundLead is in timeline seconds, so its share of the source is scaled by speed: a lead of
    // 0.5 s at speed 2 begins 1 s earlier in the source. A start below 0 is raised to 0.
    from -= v * clip.soundLead.value_or(0);
    shown = Rational::of(Rational::frames(std::max(from, 0.0), grid), grid);
  }
  // Inside a retimed clip, times are counted after the retiming, so source time is divided by
  // speed: 10 s into a source that starts at 0 is 5 s at speed 2. The timeMap below states the
  // same relation.
  Rational local = v == 1 ? s.start + shown
                          : Rational::of(Rational::frames((std::max(from, 0.0) + s.start.seconds()) / v, grid), grid);
  std::string name = take(clip).value_or(clip.title.value_or(asset->graphic.value_or(clip.name)));

  Node node = element(parent, s.still ? "video" : "asset-clip", {{"ref", s.id}});
  if (lane) attribute(node, "lane", std::to_string(*lane));
  attribute(node, "offset", offset.description());
  attribute(node, "name", name);
  attribute(node, "start", local.description());
  attribute(node, "duration", duration.description());
  if (!s.still) {
    if (s.format) attribute(node, "format", *s.format);
    attribute(node, "tcFormat", "NDF");
    // A file with both picture and sound enables just the side this piece stands for; otherwise
    // the other side would come along with it.
    if (piece.picture && !piece.sound && s.hasAudio) attribute(node, "srcEnable", "video");
    if (!piece.picture && piece.sound && s.hasVideo) attribute(node, "srcEnable", "audio");
    if (piece.sound) attribute(node, "audioRole", role(piece));
    if (v != 1) {
      // Two linear points describe a constant speed: a source ending at 20 s and played at speed 2
      // maps 10 s to 20 s. The FCPXML DTD fixes the order of child elements, so this goes before
      // the adjustments, and the picture's before the volume.
      Node map = node.append_child("timeMap");
      element(map, "timept", {{"time", "0s"}, {"value", "0s"}, {"interp", "linear"}});
      Rational last = s.start + s.duration;
      element(map, "timept",
              {{"time", Rational::of(Rational::frames(last.seconds() / v, grid), grid).description()},
               {"value", last.description()},
               {"interp", "linear"}});
    }
  }
  // Turns source seconds, counted from the media's start, into the element's time for keyframes. A
  // still gets no timeMap, so speed isn't applied to it.
  auto localTime = [&](double t) {
    if (v == 1 || s.still) return s.start + Rational::of(Rational::frames(t, grid), grid);
    return Rational::of(Rational::frames((t + s.start.seconds()) / v, grid), grid);
  };
  if (piece.picture) picture(node, clip, *asset, localTime);
  if (piece.sound && !s.still) volume(node, piece, *asset, localTime);
  return local;
}

void param(Node parent, const char* name, const std::vector<std::pair<Rational, std::string>>& keys) {
  Node p = element(parent, "param", {{"name", name}});
  Node animation = p.append_child("keyframeAnimation");
  for (const auto& [at, value] : keys)
    element(animation, "keyframe",
            {{"time", at.description()}, {"value", value}, {"interp", "linear"}, {"curve", "linear"}});
}

// Combines the clip's framing with its transform effect and writes the result as crop, conform,
// transform and blend, in the order the DTD asks for. An element that would state nothing but
// defaults is left out.
void Writer::picture(Node parent, const Clip& clip, const MediaAsset& asset,
                     const std::function<Rational(double)>& localTime) {
  std::optional<ClipEffect> transform = clip.effect("transform");
  if (!transform && clip.effects)
    for (const ClipEffect& e : *clip.effects)
      if (e.name == "transform") {
        transform = e;
        break;
      }
  auto value = [&](const char* key, std::optional<double> at, double fallback) {
    return transform ? transform->number(key, at, fallback) : fallback;
  };
  auto keys = [&](const char* key) -> std::vector<Keyframe> {
    if (!transform || !transform->keys) return {};
    auto it = transform->keys->find(key);
    return it == transform->keys->end() ? std::vector<Keyframe>{} : it->second;
  };
  const Sequence& sequence = in_.sequence;
  // One timeline frame in source seconds, since the effect's keys lie in source time: at 24 fps
  // and speed 2 it is 2/24 s.
  const double frame = clip.speed * rate_.denominator / rate_.numerator;

  // Crop, in percent of the picture's height.
  double l = value("crop.l", std::nullopt, 0), r = value("crop.r", std::nullopt, 0);
  double t = value("crop.t", std::nullopt, 0), b = value("crop.b", std::nullopt, 0);
  if (l + r + t + b > 0) {
    double w = asset.video.empty() ? sequence.width : asset.video.front().width;
    double h = asset.video.empty() ? sequence.height : asset.video.front().height;
    Node crop = element(parent, "adjust-crop", {{"mode", "trim"}});
    // l and r are shares of the width, so they are rescaled: 0.1 of 1920 over a height of 1080 is
    // about 17.78 percent.
    element(crop, "trim-rect",
            {{"left", number(l * w / h * 100)},
             {"top", number(t * 100)},
             {"right", number(r * w / h * 100)},
             {"bottom", number(b * 100)}});
  }
  // FCPXML fits when nothing is said, so just the filling case is written.
  if (!clip.framing.fit) element(parent, "adjust-conform", {{"type", "fill"}});

  const double ws = sequence.width, hs = sequence.height;
  // Offsets are shares of the frame and add up; FCPXML counts percent of the height, with y
  // upwards. At 1920 by 1080, x 0.25 and y 0.1 become about 44.44 and -10.
  auto position = [&](std::optional<double> at) {
    return number((clip.framing.offsetX + value("x", at, 0)) * ws / hs * 100) + " " +
           number((clip.framing.offsetY + value("y", at, 0)) * -100);
  };
  auto scale = [&](std::optional<double> at) {
    std::string s = number(clip.framing.scale * value("scale", at, 1));
    return s + " " + s;
  };
  auto rotation = [&](std::optional<double> at) { return number(-value("rotation", at, 0)); };
  bool anyKeys = !keys("x").empty() || !keys("y").empty() || !keys("scale").empty() || !keys("rotation").empty();
  // Compares the written text, so a value that prints as the default counts as one. Keys force the
  // element even when the base values are default, since it has to hold the animation.
  if (position(std::nullopt) != "0 0" || scale(std::nullopt) != "1 1" || rotation(std::nullopt) != "0" || anyKeys) {
    Node node = element(
        parent, "adjust-transform",
        {{"position", position(std::nullopt)}, {"scale", scale(std::nullopt)}, {"rotation", rotation(std::nullopt)}});
    auto animate = [&](const char* name, std::initializer_list<const char*> names,
                       const std::function<std::string(std::optional<double>)>& text) {
      // Position is one parameter fed by x and y, so their key times are merged: x keyed at 1 s
      // and y at 2 s gives keyframes at both, each with both values. The set also sorts them.
      std::set<double> times;
      for (const char* key : names)
        for (double at : keyTimes(keys(key), frame)) times.insert(at);
      if (times.empty()) return;
      std::vector<std::pair<Rational, std::string>> pairs;
      for (double at : times) pairs.emplace_back(localTime(at), text(at));
      param(node, name, pairs);
    };
    animate("position", {"x", "y"}, position);
    animate("scale", {"scale"}, scale);
    animate("rotation", {"rotation"}, rotation);
  }

  std::optional<int> mode = clip.blend ? blendMode(*clip.blend) : std::nullopt;
  // Opacities multiply: 0.5 in the framing and 0.8 in the effect give 0.4.
  std::string amount = number(clip.framing.opacity * value("opacity", std::nullopt, 1));
  std::vector<Keyframe> opacity = keys("opacity");
  if (amount != "1" || !opacity.empty() || mode) {
    Node node = element(parent, "adjust-blend", {{"amount", amount}});
    if (mode) attribute(node, "mode", std::to_string(*mode));
    if (!opacity.empty()) {
      std::vector<std::pair<Rational, std::string>> pairs;
      for (double at : keyTimes(opacity, frame))
        pairs.emplace_back(localTime(at), number(clip.framing.opacity * value("opacity", at, 1)));
      param(node, "amount", pairs);
    }
  }
}

// Sums the gains that apply to the piece into one volume curve with fades. Clip and duck keys lie
// in source seconds, track keys in timeline seconds; the curve is built in timeline seconds and
// turned into local time at the end.
void Writer::volume(Node parent, const Piece& piece, const MediaAsset& asset,
                    const std::function<Rational(double)>& localTime) {
  const Clip& clip = piece.clip;
  const Sequence& sequence = in_.sequence;
  AudioSettings settings;
  for (const AudioStream& stream : asset.audio)
    if (!effectiveSettings(clip, stream).muted) {
      settings = effectiveSettings(clip, stream);
      break;
    }
  std::string trackName = !isPicture(clip) ? clip.trackName() : clip.layer == 0 ? "A1" : "-";
  std::optional<TrackSettings> track;
  if (sequence.tracks) {
    auto it = sequence.tracks->find(trackName);
    if (it != sequence.tracks->end()) track = it->second;
  }
  const double c = clip.start.seconds(), p = clip.sourceRange.start.seconds(), v = clip.speed;
  auto keyed = [](const std::optional<std::vector<Keyframe>>& keys, double at) {
    return keys ? Keyframe::value(*keys, at).value_or(0) : 0;
  };
  // x is in timeline seconds. With the clip at 10 s, its source from 4 s and speed 2, x = 12 reads
  // the clip's keys at 8 s. Decibels add, so -6, +2 and -1 give -5; the sum is held at -96 or
  // above.
  auto level = [&](double x) {
    double src = p + (x - c) * v;
    double sum = settings.gainDB + clip.gainDB.value_or(0) + keyed(clip.gainKeys, src) + keyed(clip.duckKeys, src);
    if (track) sum += track->gainDB.value_or(0) + keyed(track->gainKeys, x);
    return std::max(sum + sequence.mixGainDB.value_or(0), -96.0);
  };
  const Span range = soundRange(piece);
  const double s0 = range.start, s1 = range.end;
  const double frame = v * rate_.denominator / rate_.numerator;
  std::set<double> keys;
  // Keys at or outside the ends are dropped because both ends get a point of their own below.
  auto keep = [&](double x) {
    if (x > s0 + 1e-6 && x < s1 - 1e-6) keys.insert(x);
  };
  // Inverts the source time in level: with the numbers there, a key at source 8 s lands at 10 + (8
  // - 4) / 2 = 12 s. Track keys are on the timeline already and skip this step.
  for (const auto* list : {&clip.gainKeys, &clip.duckKeys})
    if (*list)
      for (double t : keyTimes(**list, frame)) keep(c + (t - p) / v);
  if (track && track->gainKeys)
    for (double t : keyTimes(*track->gainKeys, static_cast<double>(rate_.denominator) / rate_.numerator)) keep(t);
  // Each fade takes the longer of the clip's and the stream's, up to half the range, so the two
  // can't overlap: 3 s on a 4 s piece becomes 2 s.
  const double half = (s1 - s0) / 2;
  const double fadeIn = std::min(half, std::max(settings.fadeIn, clip.fadeIn.value_or(0)));
  const double fadeOut = std::min(half, std::max(clip.fadeOut.value_or(0), settings.fadeOut));
  // A flat level within 0.005 dB of zero and without fades needs no element.
  if (keys.empty() && !(std::abs(level(s0)) > 0.005) && !(fadeIn > 0) && !(fadeOut > 0)) return;
  Node node = element(parent, "adjust-volume", {{"amount", number(level(s0)) + "dB"}});
  if (keys.empty() && !(fadeIn > 0) && !(fadeOut > 0)) return;
  Node amount = element(node, "param", {{"name", "amount"}});
  if (fadeIn > 0)
    element(amount, "fadeIn", {{"type", "linear"}, {"duration", Rational::covering(fadeIn, rate_).description()}});
  if (fadeOut > 0)
    element(amount, "fadeOut", {{"type", "linear"}, {"duration", Rational::covering(fadeOut, rate_).description()}});
  if (!keys.empty()) {
    Node animation = amount.append_child("keyframeAnimation");
    std::vector<double> points{s0};
    points.insert(points.end(), keys.begin(), keys.end());
    points.push_back(s1);
    for (double x : points)
      element(animation, "keyframe",
              {{"time", localTime(p + v * (x - c)).description()}, {"value", number(level(x)) + "dB"}});
  }
}

std::string Writer::run() {
  const Sequence& sequence = in_.sequence;
  const double length = sequence.duration().seconds();
  // Written as a negation so that a length of NaN is refused too.
  if (!(length > 0)) throw KorvessanError("empty_sequence", "There’s nothing in this cut to export.");

  Node declaration = doc_.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  doc_.append_child(pugi::node_doctype).set_value("fcpxml");
  Node root = element(doc_, "fcpxml", {{"version", "1.10"}});
  resources_ = root.append_child("resources");
  // Made before the clips, since the sequence, its renders and their assets refer to this id.
  sequenceFormat_ = movingFormat(sequence.width, sequence.height, rate_);
  const int64_t total = frames(length);

  // The pieces with frames to show (a render always has).
  std::vector<Piece> all = pieces(in_.project, sequence, in_.plan.renders);
  std::vector<const Piece*> kept;
  for (const Piece& piece : all) {
    double s = piece.clip.start.seconds(), e = s + piece.clip.duration().seconds();
    auto fs = Rational::framesIf(s, rate_), fe = Rational::framesIf(e, rate_);
    Span sound = soundRange(piece);
    // Times that are no numbers have no place on the timeline.
    if (!fs || !fe || !Rational::framesIf(sound.start, rate_) || !Rational::framesIf(sound.end, rate_)) continue;
    if (*fs < *fe || piece.render) kept.push_back(&piece);
  }

  // Picture lanes: the first lane of the first group is the spine.
  std::map<Pair, std::vector<const Piece*>> groups;
  for (const Piece* piece : kept)
    if (piece->picture) groups[Pair{overLook(*piece), piece->clip.layer}].push_back(piece);
  std::vector<const Piece*> spine;
  std::vector<std::vector<const Piece*>> connected;
  bool first = true;
  // Map order makes later lanes lie higher once they are numbered. Without any picture the spine
  // stays empty and a gap fills it, which still gives sound something to hang on.
  for (auto& [key, list] : groups) {
    auto packed = lanes(list);
    for (auto& lane : packed) {
      if (first) {
        spine = std::move(lane);
        first = false;
      } else {
        connected.push_back(std::move(lane));
      }
    }
  }
  std::map<std::string, std::vector<const Piece*>> soundGroups;
  for (const Piece* piece : kept)
    if (!piece->picture) soundGroups[piece->group].push_back(piece);
  std::vector<std::string> groupNames;
  for (const auto& [name, list] : soundGroups) groupNames.push_back(name);
  std::stable_sort(groupNames.begin(), groupNames.end(),
                   [](const std::string& a, const std::string& b) { return soundOrder(a) < soundOrder(b); });
  std::vector<std::vector<const Piece*>> soundLanes;
  for (const auto& name : groupNames)
    for (auto& lane : lanes(soundGroups[name])) soundLanes.push_back(std::move(lane));

  Node library = root.append_child("library");
  Node event = element(library, "event", {{"name", in_.filmName}});
  Node project = element(event, "project", {{"name", in_.filmName + " – " + in_.cutName}});
  // The duration is filled in after the spine, when the end is known; naming it here keeps its
  // place among the attributes.
  Node sequenceNode = element(project, "sequence", {{"format", sequenceFormat_}, {"duration", ""}});
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"tcStart", "0s"}, {"tcFormat", "NDF"}, {"audioLayout", "stereo"}, {"audioRate", "48k"}})
    attribute(sequenceNode, key, value);
  Node spineNode = sequenceNode.append_child("spine");

  // The spine in whole frames, gaps between its clips.
  int64_t cursor = 0;
  // A gap is a slot like a clip, so pieces and markers can hang on it. Its local time starts at 0.
  auto gap = [&](int64_t from, int64_t to) {
    Node node = element(spineNode, "gap",
                        {{"name", "Gap"},
                         {"offset", time(from).description()},
                         {"start", "0s"},
                         {"duration", time(to - from).description()}});
    slots_.push_back(Slot{from, to - from, Rational::zero, node});
  };
  for (const Piece* piece : spine) {
    Span span = soundRange(*piece);
    int64_t s = frames(span.start), e = frames(span.end);
    if (s >= e) continue;
    if (cursor < s) gap(cursor, s);
    // The transition lies across the cut and is held to the length of the slot before and the clip
    // after. With a cut at frame 100 and 12 frames each way it covers 88 to 112; after a slot of
    // just 8 frames it starts at 92. It takes no time of its own, so cursor doesn't move.
    if (piece->dissolve && !slots_.empty()) {
      int64_t before = std::min(slots_.back().duration, frames(piece->dissolve->before));
      int64_t after = std::min(e - s, frames(piece->dissolve->after));
      if (before + after >= 1) {
        Node transition = element(spineNode, "transition",
                                  {{"name", "Cross Dissolve"},
                                   {"offset", time(s - before).description()},
                                   {"duration", time(before + after).description()}});
        element(transition, "filter-video", {{"ref", crossDissolve()}, {"name", "Cross Dissolve"}});
      }
    }
    Rational local = clipElement(spineNode, *piece, time(s), time(e - s), std::nullopt);
    // clipElement adds one child to the spine, so last_child is the clip just written.
    slots_.push_back(Slot{s, e - s, local, spineNode.last_child()});
    cursor = e;
  }
  // Connected pieces can run past the picture: with the cut and its spine ending at frame 240 and
  // a sound at 264, the end becomes 264 and a gap of 24 frames carries it.
  int64_t end = total;
  for (const auto* lanesOf : {&connected, &soundLanes})
    for (const auto& lane : *lanesOf)
      for (const Piece* piece : lane) end = std::max(end, frames(soundRange(*piece).end));
  if (cursor < end) gap(cursor, end);
  sequenceNode.attribute("duration").set_value(time(end).description().c_str());

  // Connected clips hang on the spine element showing their first frame.
  auto hang = [&](const std::vector<const Piece*>& lane, int64_t number, bool sound) {
    for (const Piece* piece : lane) {
      Span span = soundRange(*piece);
      int64_t s = frames(span.start), e = frames(span.end);
      if (s >= e || slots_.empty()) continue;
      // at is the parent's local time for the piece's first frame, which is what offset means on a
      // connected clip.
      auto [node, at] = anchor(sound ? std::max<int64_t>(s, 0) : s);
      clipElement(node, *piece, at, time(e - s), number);
    }
  };
  // Positive lanes lie above the spine and negative ones below, counted from 1 since lane 0 is the
  // spine's own.
  for (size_t i = 0; i < connected.size(); ++i) hang(connected[i], static_cast<int64_t>(i + 1), false);
  for (size_t i = 0; i < soundLanes.size(); ++i) hang(soundLanes[i], -static_cast<int64_t>(i + 1), true);

  // Scene markers, then note markers.
  std::vector<const Clip*> story;
  for (const Clip& clip : sequence.clips)
    if (clip.layer == 0 && isPicture(clip)) story.push_back(&clip);
  std::stable_sort(story.begin(), story.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  struct Run {
    const DailiesScene* scene;
    double start, end;
  };
  std::vector<Run> runs;
  for (const Clip* clip : story) {
    if (!clip->assetID) continue;
    auto it = in_.dailies.takes.find(*clip->assetID);
    if (it == in_.dailies.takes.end() || !it->second.sceneID) continue;
    const DailiesScene* scene = nullptr;
    for (const DailiesScene& s : in_.dailies.scenes)
      if (s.id == *it->second.sceneID) {
        scene = &s;
        break;
      }
    if (!scene) continue;
    double start = clip->start.seconds(), stop = clip->end().seconds();
    // The tolerance of a microsecond takes up rounding in the seconds. Three takes of one scene
    // back to back give one marker, while a return to it after another scene gives a second.
    if (!runs.empty() && runs.back().scene->id == scene->id && std::abs(runs.back().end - start) <= 0.000001) {
      runs.back().end = stop;
    } else {
      runs.push_back({scene, start, stop});
    }
  }
  for (const Run& run : runs) {
    std::string value = fmt::format("Scene {}", run.scene->number);
    if (!run.scene->title.empty()) value += ": " + run.scene->title;
    marker(end, run.start, 0, value, "");
  }
  for (const ReviewComment& note : in_.notes) {
    if (note.noteState == NoteState::draft || note.noteState == NoteState::dropped) continue;
    if (note.authorRole == "outside" && note.outsideState != "accepted") continue;
    if (!note.number || note.sequenceID != sequence.id) continue;
    auto at = ReviewAnchoring::markerTime(note, sequence, in_.project.editRevision);
    if (!at) continue;
    // A note without a range passes length 0 and so gets a marker of one frame.
    marker(end, *at, note.range ? note.range->duration.seconds() : 0, fmt::format("Note {}", *note.number), note.text);
  }

  std::ostringstream out;
  doc_.save(out, "    ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

}  // namespace

std::string fcpxml(const Input& input) {
  return Writer(input).run();
}

}  // namespace korvessan::Interchange
