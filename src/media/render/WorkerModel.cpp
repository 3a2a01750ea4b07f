/*
 * Carries the picture side of a compiled cut between processes as a JSON header and one string of
 * raw pixels. encode writes video tracks, pictures, instructions and settings, with layers naming
 * their pictures by position in a list; decode rebuilds that list first and then resolves the
 * positions. Both directions spell out the same keys by hand, so a field added to one must be
 * added to the other. Optional values are left out of the header and come back unset.
 */
#include "media/render/WorkerModel.hpp"

#include "core/KorvessanError.hpp"

#include <cmath>
#include <map>

namespace korvessan::WorkerModel {

namespace {

// JSON has no NaN or infinity, so such a value is sent as null. Layer times read null back as NaN,
// so an infinite time also returns as NaN.
JSONValue number(double v) {
  return std::isfinite(v) ? JSONValue(v) : JSONValue();
}

double numberOr(const JSONValue& v, double fallback) {
  return v.is_number() ? v.get<double>() : fallback;
}

// `images` must already hold every picture the layers use, because `at` throws for one that is
// absent. encode therefore walks all instructions for pictures before it encodes a single layer.
JSONValue encodeLayer(const RenderLayer& layer, const std::map<const LayerImage*, size_t>& images) {
  JSONValue out = JSONValue::object();
  // The kind travels as the enumerator's number, so both processes must agree on the order of
  // LayerKind.
  out["kind"] = static_cast<int>(layer.kind);
  if (layer.trackID) out["trackID"] = *layer.trackID;
  if (layer.image) out["image"] = images.at(layer.image.get());
  const Affine& t = layer.transform;
  out["transform"] = JSONValue::array({t.a, t.b, t.c, t.d, t.tx, t.ty});
  toJSON(out["grade"], layer.grade);
  toJSON(out["framing"], layer.framing);
  toJSON(out["clip"], layer.clip);
  out["start"] = number(layer.start);
  out["end"] = number(layer.end);
  if (layer.outgoing) toJSON(out["outgoing"], *layer.outgoing);
  out["trackEffects"] = JSONValue::array();
  for (const ClipEffect& e : layer.trackEffects) {
    JSONValue effect;
    toJSON(effect, e);
    out["trackEffects"].push_back(effect);
  }
  out["aboveLook"] = layer.aboveLook;
  if (layer.lut) out["lut"] = layer.lut->path;
  if (layer.titleText) out["title"] = *layer.titleText;
  return out;
}

RenderLayer decodeLayer(const JSONValue& in, const std::vector<std::shared_ptr<const LayerImage>>& images) {
  RenderLayer layer;
  layer.kind = static_cast<LayerKind>(json::asInt(json::member(in, "kind")).value_or(3));
  if (auto id = json::asInt(json::member(in, "trackID"))) layer.trackID = static_cast<int32_t>(*id);
  // A position outside the list leaves the layer without a picture instead of failing.
  if (auto index = json::asInt(json::member(in, "image"));
      index && *index >= 0 && static_cast<size_t>(*index) < images.size())
    layer.image = images[static_cast<size_t>(*index)];
  const JSONValue& t = json::member(in, "transform");
  // Anything but a list of six leaves the layer's default transform in place. The order a, b, c,
  // d, tx, ty must match encodeLayer.
  if (t.is_array() && t.size() == 6)
    layer.transform = Affine{t[0].get<double>(), t[1].get<double>(), t[2].get<double>(),
                             t[3].get<double>(), t[4].get<double>(), t[5].get<double>()};
  fromJSON(JsonIn(json::member(in, "grade")), layer.grade);
  fromJSON(JsonIn(json::member(in, "framing")), layer.framing);
  fromJSON(JsonIn(json::member(in, "clip")), layer.clip);
  // A time that is missing or null becomes NaN and not 0, so it can't pass for a layer that starts
  // at the head of the cut.
  layer.start = numberOr(json::member(in, "start"), NAN);
  layer.end = numberOr(json::member(in, "end"), NAN);
  if (json::member(in, "outgoing").is_object()) {
    ClipTransition outgoing;
    fromJSON(JsonIn(json::member(in, "outgoing")), outgoing);
    layer.outgoing = outgoing;
  }
  for (const JSONValue& e : json::member(in, "trackEffects")) {
    ClipEffect effect;
    fromJSON(JsonIn(e), effect);
    layer.trackEffects.push_back(effect);
  }
  layer.aboveLook = json::asBool(json::member(in, "aboveLook")).value_or(false);
  // Only the path of the table was sent, so the choice is built again from that alone.
  if (auto lut = json::asString(json::member(in, "lut"))) layer.lut = CameraLUTChoice{*lut};
  layer.titleText = json::asString(json::member(in, "title"));
  return layer;
}

}  // namespace

// The pointer reaches into `tracks` and is valid only while that vector is unchanged. An unknown
// id gives null.
const CompositionTrack* Model::track(int32_t id) const {
  for (const CompositionTrack& t : tracks)
    if (t.trackID == id) return &t;
  return nullptr;
}

std::pair<JSONValue, std::string> encode(const CompiledSequence& compiled) {
  JSONValue header = JSONValue::object();
  std::string bytes;
  const VideoComposition& video = compiled.videoComposition();

  header["tracks"] = JSONValue::array();
  for (const CompositionTrack& track : compiled.composition().tracks()) {
    // Sound tracks are skipped: the model is for drawing pictures only.
    if (track.kind != MediaKind::video) continue;
    JSONValue t = JSONValue::object();
    t["id"] = track.trackID;
    t["file"] = track.file.string();
    t["stream"] = track.stream;
    t["segments"] = JSONValue::array();
    for (const CompositionSegment& s : track.segments) {
      JSONValue segment = JSONValue::object();
      toJSON(segment["target"], s.target);
      // A segment without a source is sent without the key, and decode leaves its source unset, so
      // gaps keep their place and length.
      if (s.source) toJSON(segment["source"], *s.source);
      t["segments"].push_back(segment);
    }
    header["tracks"].push_back(t);
  }

  // Pictures are told apart by address. A title that spans three instructions is found three times
  // but its pixels are sent once.
  std::map<const LayerImage*, size_t> images;
  header["images"] = JSONValue::array();
  for (const RenderInstruction& instruction : video.instructions)
    for (const RenderLayer& layer : instruction.layers()) {
      if (!layer.image || images.count(layer.image.get())) continue;
      // Since C++17 the right side of an assignment is evaluated first, so size() is read before
      // the new key is inserted. The first picture gets 0, matching its position in the header's
      // list.
      images[layer.image.get()] = images.size();
      JSONValue image = JSONValue::object();
      image["width"] = layer.image->width;
      image["height"] = layer.image->height;
      image["transfer"] = layer.image->transfer == Transfer::srgb ? "srgb" : "bt709";
      // The offset is taken before the pixels are appended. A first picture of 2×2 has offset 0
      // and length 16, and the next one starts at 16.
      image["offset"] = bytes.size();
      image["length"] = layer.image->rgba.size();
      bytes.append(reinterpret_cast<const char*>(layer.image->rgba.data()), layer.image->rgba.size());
      header["images"].push_back(image);
    }

  header["instructions"] = JSONValue::array();
  for (const RenderInstruction& instruction : video.instructions) {
    JSONValue i = JSONValue::object();
    toJSON(i["range"], instruction.timeRange());
    i["layers"] = JSONValue::array();
    for (const RenderLayer& layer : instruction.layers()) i["layers"].push_back(encodeLayer(layer, images));
    header["instructions"].push_back(i);
  }
  // Relies on the clock being the first track, as compile lays it before any clip is added. 0
  // stands for no track, and decode turns it back into none.
  header["timingTrack"] = compiled.composition().tracks().empty() ? 0 : compiled.composition().tracks()[0].trackID;
  header["renderWidth"] = video.renderWidth;
  header["renderHeight"] = video.renderHeight;
  toJSON(header["frameDuration"], video.frameDuration);
  // The first instruction speaks for the whole cut, because compile gives all of them the same
  // settings object.
  const RenderSettings* settings = video.instructions.empty() ? nullptr : video.instructions.front().settings().get();
  if (settings) {
    header["fps"] = settings->fps;
    header["width"] = settings->width;
    header["height"] = settings->height;
    // A function can't be written as JSON, so the header only says whether there was one.
    header["hasLook"] = static_cast<bool>(settings->look);
    if (settings->looks) header["looks"] = encodeLookContext(*settings->looks);
  }
  return {header, bytes};
}

// Tracks, numbers and names fall back to defaults when missing, but a picture whose pixels do not
// match its size throws, since drawing would read past its buffer.
Model decode(const JSONValue& header, const std::string& bytes) {
  Model model;
  for (const JSONValue& t : json::member(header, "tracks")) {
    CompositionTrack track;
    track.trackID = static_cast<int32_t>(json::asInt(json::member(t, "id")).value_or(0));
    track.file = json::asString(json::member(t, "file")).value_or("");
    track.stream = static_cast<int>(json::asInt(json::member(t, "stream")).value_or(-1));
    for (const JSONValue& s : json::member(t, "segments")) {
      CompositionSegment segment;
      fromJSON(JsonIn(json::member(s, "target")), segment.target);
      if (json::member(s, "source").is_object()) {
        MediaRange source;
        fromJSON(JsonIn(json::member(s, "source")), source);
        segment.source = source;
      }
      track.segments.push_back(segment);
    }
    model.tracks.push_back(std::move(track));
  }

  std::vector<std::shared_ptr<const LayerImage>> images;
  for (const JSONValue& i : json::member(header, "images")) {
    auto image = std::make_shared<LayerImage>();
    image->width = static_cast<int>(json::asInt(json::member(i, "width")).value_or(0));
    image->height = static_cast<int>(json::asInt(json::member(i, "height")).value_or(0));
    image->transfer =
        json::asString(json::member(i, "transfer")).value_or("srgb") == "srgb" ? Transfer::srgb : Transfer::bt709;
    // A negative offset or length turns into a huge unsigned value and fails the test below. The
    // offset is checked first so that the subtraction can't wrap: with 32 bytes and offset 16, a
    // length of 16 passes and 20 does not.
    auto offset = static_cast<size_t>(json::asInt(json::member(i, "offset")).value_or(0));
    auto length = static_cast<size_t>(json::asInt(json::member(i, "length")).value_or(0));
    bool fits = offset <= bytes.size() && length <= bytes.size() - offset &&
                length == static_cast<size_t>(image->width) * image->height * 4;
    if (!fits) throw KorvessanError("invalid_arguments", "A picture of the render model is cut short.");
    image->rgba.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
    images.push_back(std::move(image));
  }

  // All decoded instructions share this one object, as they did before encoding. Its `look` stays
  // empty; `hasLook` on the model records that the cut had one.
  auto settings = std::make_shared<RenderSettings>();
  settings->fps = numberOr(json::member(header, "fps"), 30);
  settings->width = json::asInt(json::member(header, "width")).value_or(0);
  settings->height = json::asInt(json::member(header, "height")).value_or(0);
  model.hasLook = json::asBool(json::member(header, "hasLook")).value_or(false);
  // The looks travel in their own coding, so the worker grades with exactly
  // the filters, options and amounts the film stores.
  if (const JSONValue& looks = json::member(header, "looks"); looks.is_object())
    settings->looks = decodeLookContext(looks);

  std::optional<int32_t> timing;
  if (auto id = json::asInt(json::member(header, "timingTrack")); id && *id > 0) timing = static_cast<int32_t>(*id);
  for (const JSONValue& i : json::member(header, "instructions")) {
    MediaRange range;
    fromJSON(JsonIn(json::member(i, "range")), range);
    std::vector<RenderLayer> layers;
    for (const JSONValue& l : json::member(i, "layers")) layers.push_back(decodeLayer(l, images));
    // Layers of different instructions that named the same position share one decoded picture, so
    // its pixels are held once.
    model.video.instructions.emplace_back(range, std::move(layers), timing, settings);
  }
  model.video.renderWidth = json::asInt(json::member(header, "renderWidth")).value_or(0);
  model.video.renderHeight = json::asInt(json::member(header, "renderHeight")).value_or(0);
  if (json::member(header, "frameDuration").is_object())
    fromJSON(JsonIn(json::member(header, "frameDuration")), model.video.frameDuration);
  return model;
}

}  // namespace korvessan::WorkerModel
