/*
 * Turns one clip at a time into a render layer and, for moving pictures, into a composition track
 * whose pieces are cut from the file and stretched to their place on the cut. The clip is first
 * widened by its dissolve handles. Then titles, stills, held frames and video are tried in that
 * order, and each path appends at most one layer. The picture stream found in a file is remembered
 * between calls, so the same pass object should serve all clips of a compile. Sources that can't
 * be used raise an error, except unreachable ones when the pass is told to leave them out.
 */
#include "media/render/ClipPass.hpp"

#include "core/KorvessanError.hpp"
#include "core/model/CubeFiles.hpp"
#include "core/store/Relink.hpp"
#include "media/image/Vips.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/ClipRendering.hpp"
#include "media/render/FrameDecoder.hpp"
#include "media/render/TitleImage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

extern "C" {
#include <libavformat/avformat.h>
}

#include <vips/vips.h>

namespace korvessan {

// The pointer leads into `assets`, so it holds only while that vector is unchanged.
const MediaAsset* usedAsset(const std::vector<MediaAsset>& assets, const Clip& clip) {
  if (!clip.assetID) return nullptr;
  for (const MediaAsset& a : assets)
    if (a.id == *clip.assetID) return &a;
  return nullptr;
}

namespace fs = std::filesystem;

namespace {

// Drops one reference on leaving scope, so every early return in the still decoder releases its
// images.
struct VipsUnref {
  void operator()(VipsImage* image) const {
    if (image) g_object_unref(image);
  }
};
using VipsImagePtr = std::unique_ptr<VipsImage, VipsUnref>;

// The still as upright sRGB RGBA, or none when it cannot be decoded.
std::shared_ptr<const LayerImage> decodeStill(const fs::path& file) {
  vips::start();
  VipsImagePtr in(vips_image_new_from_file(file.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!in) return nullptr;
  VipsImage* out = nullptr;
  // Applies the file's orientation tag, so the width and height taken below are those of the
  // upright picture.
  if (vips_autorot(in.get(), &out, nullptr) != 0) return nullptr;
  VipsImagePtr upright(out);
  if (vips_colourspace(upright.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return nullptr;
  VipsImagePtr srgb(out);
  // Three bands get an opaque alpha and four are kept; any other count is refused below, since the
  // layer stores four bytes a pixel.
  if (srgb->Bands == 3) {
    if (vips_bandjoin_const1(srgb.get(), &out, 255, nullptr) != 0) return nullptr;
    srgb.reset(out);
  }
  if (vips_cast_uchar(srgb.get(), &out, nullptr) != 0) return nullptr;
  VipsImagePtr bytes(out);
  if (bytes->Bands != 4) return nullptr;
  size_t size = 0;
  void* memory = vips_image_write_to_memory(bytes.get(), &size);
  if (!memory) return nullptr;
  auto image = std::make_shared<LayerImage>();
  image->width = bytes->Xsize;
  image->height = bytes->Ysize;
  image->transfer = Transfer::srgb;
  // The bytes are copied because libvips allocated the buffer, which must go back through g_free.
  image->rgba.assign(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + size);
  g_free(memory);
  return image;
}

MediaTime maxTime(const MediaTime& a, const MediaTime& b) {
  return a < b ? b : a;
}

}  // namespace

double secondsOf(const MediaTime& t) {
  return t.seconds();
}

// A transition is stored on the clip it leads into, so the way out of this clip is found on the
// neighbour in its lane that starts where it ends. Half a frame of difference is allowed, about
// 0.0167 s at 30 fps. The first such neighbour decides, even if it has no transition.
std::optional<ClipTransition> ClipPass::outgoing(const Clip& clip) const {
  auto lane = lanes.find(clip.layer);
  if (lane == lanes.end()) return std::nullopt;
  double end = clip.end().seconds();
  for (const Clip* other : lane->second) {
    if (other->id == clip.id) continue;
    if (std::fabs(other->start.seconds() - end) < 0.5 / fps) return other->transition;
  }
  return std::nullopt;
}

std::vector<ClipEffect> ClipPass::trackEffects(const Clip& clip) const {
  if (!sequence.tracks) return {};
  auto entry = sequence.tracks->find(clip.trackName());
  if (entry == sequence.tracks->end() || !entry->second.effects) return {};
  return *entry->second.effects;
}

// The clip's own setting wins even when it is false; the track's is asked only when the clip has
// none.
bool ClipPass::above(const Clip& clip) const {
  if (clip.aboveLook) return *clip.aboveLook;
  if (sequence.tracks) {
    auto entry = sequence.tracks->find(clip.trackName());
    if (entry != sequence.tracks->end() && entry->second.aboveLook) return *entry->second.aboveLook;
  }
  return false;
}

void ClipPass::add(const Clip& clip, std::vector<RenderLayer>& layers) {
  // Only non-dip transitions need picture beyond the clip's edges. A clip from 10 to 14 s with 0.5
  // s handles on both sides gives a layer from 9.5 to 14.5 s.
  double before = clip.transition && !clip.transition->isDip() ? clip.transition->before : 0;
  std::optional<ClipTransition> out = outgoing(clip);
  double after = out && !out->isDip() ? out->after : 0;

  RenderLayer layer;
  layer.grade = clip.grade;
  layer.framing = clip.framing;
  layer.clip = clip;
  layer.start = clip.start.seconds() - before;
  layer.end = clip.end().seconds() + after;
  layer.outgoing = out;
  layer.trackEffects = trackEffects(clip);
  layer.aboveLook = above(clip);

  if (clip.kind == ClipKind::title) {
    layer.kind = LayerKind::title;
    layer.titleText = clip.title ? *clip.title : clip.name;
    // Never smaller than the canvas, whatever the preview size.
    double factor = std::max(scale, 1.0);
    layer.image =
        std::make_shared<LayerImage>(titleImage(*layer.titleText, static_cast<int64_t>(factor * double(sequence.width)),
                                                static_cast<int64_t>(factor * double(sequence.height))));
    layers.push_back(std::move(layer));
    return;
  }

  const MediaAsset* asset = usedAsset(assets, clip);
  // Refused even when missing files are left out, as that option covers only assets whose file
  // can't be reached.
  if (!asset) throw KorvessanError("missing_asset", "Missing source for " + clip.name + ".");
  if (leavesOutMissing && !FootageMatch::isReachable(*asset)) return;
  fs::path file = MediaInspector::checkedURL(*asset);

  // The camera LUT is chosen here; the compositor reads the file.
  std::optional<CameraLUTChoice> lut;
  // A cube file named on the asset comes first, and "none" switches off the look's LUT too. Any
  // other value falls through to the look's entry for this asset.
  if (asset->cameraLUT && namesCubeFile(*asset->cameraLUT)) {
    lut = CameraLUTChoice{*asset->cameraLUT};
  } else if (asset->cameraLUT && *asset->cameraLUT == "none") {
    lut = std::nullopt;
  } else if (looks) {
    auto entry = looks->cameraLUTs.find(asset->id);
    if (entry != looks->cameraLUTs.end()) lut = CameraLUTChoice{entry->second};
  }

  if (asset->isImage) {
    auto still = decodeStill(file);
    if (!still) throw KorvessanError("image_decode_failed", "Cannot load " + asset->name + ".");
    layer.kind = LayerKind::image;
    layer.image = std::move(still);
    layer.lut = lut;
    layers.push_back(std::move(layer));
    return;
  }
  if (clip.kind == ClipKind::audio) return;  // the sound side's

  auto known = sources.find(file);
  if (known == sources.end()) {
    std::unique_ptr<MediaInput> input = MediaInput::open(file);
    // An empty result is stored too, so a file without a picture stream is not opened again.
    known = sources.emplace(file, firstVideoTrack(*input)).first;
  }
  const std::optional<SourceVideoTrack> source = known->second;
  if (!source) return;

  if (clip.hold) {
    FrameDecoder decoder(file, source->stream);
    const MediaTime& at = clip.sourceRange.start;
    const AVFrame* frame = decoder.frameAt(ExactTime{at.value, at.timescale});
    if (!frame) throw KorvessanError("media_error", "Couldn't decode the held frame of " + clip.name + ".");
    layer.kind = LayerKind::freeze;
    // The rotation is applied to the pixels here, so no transform is set, unlike the video path
    // below.
    layer.image = std::make_shared<LayerImage>(uprightPicture(frame, source->rotation));
    layer.lut = lut;
    layers.push_back(std::move(layer));
    return;
  }

  const double speed = clip.speed;
  CompositionTrack& track = composition.addTrack(MediaKind::video, file, source->stream);
  const MediaTime zero = MediaTime::zero;
  const MediaRange& range = clip.sourceRange;
  // Handles are lengths on the cut, so speed scales them in the source. Take a clip at 10 s with
  // speed 2, source 4 to 12 s and 0.5 s handles: sourceStart is 3 s and the wanted range is 3 to
  // 13 s.
  MediaTime sourceStart = maxTime(zero, range.start - MediaTime::fromSeconds(before * speed));
  MediaRange wanted(sourceStart, (range.end() - sourceStart) + MediaTime::fromSeconds(after * speed));
  std::optional<MediaRange> available = wanted.intersection(source->timeRange);
  if (!available || !(available->duration > zero)) return;  // left out; its empty track stays

  MediaTime headPoint = clip.start - MediaTime::fromSeconds(before);
  // In that example headPoint is 9.5 s. If the file begins at 3.5 s, its picture starts at 9.5 +
  // 0.5 / 2 = 9.75 s.
  MediaTime insertPoint = maxTime(zero, headPoint + (available->start - sourceStart).scaled(1 / speed));
  // Half the available span stands in when the frame length is unknown or too long, so the piece
  // cut for a fill stays inside the file.
  MediaTime oneFrame =
      source->frameDuration && *source->frameDuration > zero && *source->frameDuration < available->duration
          ? *source->frameDuration
          : available->duration.scaled(0.5);

  // Where the file starts late, its first frame is stretched from headPoint to insertPoint. Gaps
  // up to 0.0001 s count as rounding.
  if ((available->start - sourceStart).seconds() > 0.0001 && headPoint >= zero) {
    track.insert(MediaRange(available->start, oneFrame), headPoint);
    track.scale(MediaRange(headPoint, oneFrame), insertPoint - headPoint);
  }
  track.insert(*available, insertPoint);
  // Inserted at source length, then scaled: 9.5 s at speed 2 lasts 4.75 s, from 9.75 to 14.5 s.
  if (speed != 1) track.scale(MediaRange(insertPoint, available->duration), available->duration.scaled(1 / speed));
  // Where the file ends early, its last frame is held. If it ended at 12 s in the example, the
  // frame would cover 14 to 14.5 s.
  if ((wanted.end() - available->end()).seconds() > 0.0001) {
    MediaTime tailPoint = headPoint + (available->end() - sourceStart).scaled(1 / speed);
    MediaTime endPoint = headPoint + (wanted.end() - sourceStart).scaled(1 / speed);
    track.insert(MediaRange(available->end() - oneFrame, oneFrame), tailPoint);
    track.scale(MediaRange(tailPoint, oneFrame), endPoint - tailPoint);
  }

  layer.kind = LayerKind::video;
  layer.trackID = track.trackID;
  layer.transform = source->upright;
  layer.lut = lut;
  layers.push_back(std::move(layer));
}

}  // namespace korvessan
