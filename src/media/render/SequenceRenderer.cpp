/*
 * Turns a film's sequence into an immutable compiled cut and fetches single pictures from it.
 * compile checks the project, lays a clock track over the whole length, then sends the clips in
 * layer order through the picture pass and the sound pass, which add to one shared composition.
 * The layers gathered on the way are cut into back-to-back instructions, so that the set of active
 * layers is constant within each. SequenceReader hands a compiled cut to its own worker, under a
 * frame limit that the whole process shares.
 */
#include "media/render/SequenceRenderer.hpp"

#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/store/Relink.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/render/AudioPass.hpp"
#include "media/render/ClipPass.hpp"
#include "media/render/FrameDecoder.hpp"
#include "media/render/RenderWorker.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>

namespace korvessan {

namespace fs = std::filesystem;

// Ranges are half open: with instructions over 0–2 s and 2–5 s, t = 2 gives the second and t = 5
// gives null. The pointer reaches into `instructions` and lasts only while that vector is
// unchanged.
const RenderInstruction* VideoComposition::instructionAt(const MediaTime& t) const {
  for (const RenderInstruction& instruction : instructions)
    if (instruction.timeRange().start <= t && t < instruction.timeRange().end()) return &instruction;
  return nullptr;
}

CompiledSequence::CompiledSequence(Composition composition, VideoComposition videoComposition,
                                   std::vector<AudioMixInput> audioMix, Sequence sequence, int64_t revision,
                                   std::shared_ptr<const MediaAccess> access)
    : composition_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      audioMix_(std::move(audioMix)),
      sequence_(std::move(sequence)),
      revision_(revision),
      access_(std::move(access)) {
  // The counter is shared by the whole process and atomic, so cuts compiled at once on several
  // threads still get different serials. The first is 1, so 0 never names a cut built here.
  static std::atomic<uint64_t> serials{0};
  serial_ = ++serials;
}

SequenceReader::SequenceReader(std::shared_ptr<const CompiledSequence> compiled)
    : compiled_(std::move(compiled)), worker_(std::make_shared<RenderWorker>()) {}

PixelImage SequenceReader::picture(const MediaTime& time, int64_t maxDimension) {
  // The timescale is tested first, so the comparisons run only on a time that has a usable scale.
  // The cut's end itself is outside: a 10 s cut has no picture at 10 s.
  bool inside = time.timescale >= 1 && !(time < MediaTime::zero) && time < compiled_->sequence().duration();
  if (!inside) throw KorvessanError("invalid_time", "Frame time must fall inside the cut.");
  return worker_->frame(*compiled_, time, maxDimension, SequenceRenderer::frameLimit()).picture;
}

namespace SequenceRenderer {

namespace {

std::atomic<double> frameLimitSeconds{60.0};

// Truncates, then clears the lowest bit: 135.0 gives 134, and 1.9 gives 1, then 0, which is raised
// to 2. The range test must come before the cast, because casting NaN or a value too large for the
// integer is undefined.
int64_t evenSide(double scaled) {
  if (!std::isfinite(scaled) || scaled >= 2147483648.0)
    throw KorvessanError("bad_argument", "The render size must fit in 32 bits.");
  auto n = static_cast<int64_t>(scaled);  // truncated toward zero
  n &= ~int64_t{1};
  return n < 2 ? 2 : n;
}

// Cuts the timeline at the layer edges. With D = 10 and layers over 0–4 and 3–10, the bounds are
// 0, 3, 4, 10: the first layer alone, then both, then the second alone. Layers keep their incoming
// order inside each instruction, which carries over compile's sorting.
std::vector<RenderInstruction> instructions(const std::vector<RenderLayer>& layers, const MediaTime& duration,
                                            std::optional<int32_t> timingTrack,
                                            const std::shared_ptr<const RenderSettings>& settings) {
  const double D = duration.seconds();
  std::set<double> values;
  for (const RenderLayer& layer : layers) {
    values.insert(layer.start);
    values.insert(layer.end);
  }
  std::vector<double> kept;
  for (double v : values) {
    // Edges within a microsecond of 0 or D are dropped, since both ends are added exactly below.
    // Edges closer than that to the last one kept merge into it, which prevents sliver
    // instructions.
    if (!(v > 1e-6 && v < D - 1e-6)) continue;  // NaN falls out here too
    if (kept.empty() || v - kept.back() > 1e-6) kept.push_back(v);
  }
  std::vector<double> bounds;
  bounds.push_back(0);
  bounds.insert(bounds.end(), kept.begin(), kept.end());
  bounds.push_back(D);

  std::vector<RenderInstruction> out;
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    double a = bounds[i], b = bounds[i + 1];
    std::vector<RenderLayer> active;
    for (const RenderLayer& layer : layers)
      if (layer.start < b - 1e-9 && a + 1e-9 < layer.end) active.push_back(layer);
    // The outer ends use the exact times instead of a round trip through seconds, so the
    // instructions cover precisely zero to `duration`. Inner neighbours convert the same double,
    // so one ends exactly where the next starts.
    MediaTime start = i == 0 ? MediaTime::zero : MediaTime::fromSeconds(a);
    MediaTime end = i + 2 == bounds.size() ? duration : MediaTime::fromSeconds(b);
    out.emplace_back(MediaRange(start, end - start), std::move(active), timingTrack, settings);
  }
  return out;
}

// The clock's picture track laid over the whole cut; none when the file has
// no picture track.
std::optional<int32_t> layClock(Composition& composition, const fs::path& clock, const MediaTime& duration) {
  // The track is added only after the file has opened and shown a valid range. A failed try
  // therefore leaves the composition untouched, and compile can call this again with the same one.
  std::optional<SourceVideoTrack> source;
  try {
    std::unique_ptr<MediaInput> input = MediaInput::open(clock);
    source = firstVideoTrack(*input);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
  if (!source || !source->timeRange.isValid()) return std::nullopt;
  CompositionTrack& track = composition.addTrack(MediaKind::video, clock, source->stream);
  track.insert(source->timeRange, MediaTime::zero);
  // The whole clock is inserted at its own length first, then stretched or squeezed to the cut: a
  // 1 s clock under a 90 s cut would run 90 times slower.
  track.scale(MediaRange(MediaTime::zero, source->timeRange.duration), duration);
  return track.trackID;
}

}  // namespace

// A preview size only ever shrinks: 3840×2160 with a limit of 960 gives 960×540, while a limit
// above the longer side keeps the full size. Without a preview size, scale 0.125 on 1920×1080
// gives 240×134, since 135 is made even.
std::pair<int64_t, int64_t> renderSize(int64_t width, int64_t height, std::optional<int64_t> previewMaxDimension,
                                       double scale) {
  double s = scale;
  if (previewMaxDimension) {
    double r = static_cast<double>(*previewMaxDimension) / static_cast<double>(std::max(width, height));
    s = r < 1 ? r : 1;
  } else if (!std::isfinite(scale) || !(scale > 0)) {
    throw KorvessanError("bad_argument", "scale must be a finite number above 0.");
  }
  return {evenSide(s * static_cast<double>(width)), evenSide(s * static_cast<double>(height))};
}

double frameLimit() {
  return frameLimitSeconds.load();
}

// A value that is not finite or not above 0 is ignored without an error, and the earlier limit
// stays. Pictures asked for afterwards use the new one.
void setFrameLimit(double seconds) {
  if (std::isfinite(seconds) && seconds > 0) frameLimitSeconds.store(seconds);
}

std::shared_ptr<const CompiledSequence> compile(const Project& project, const CompileOptions& options) {
  return compile(project, options, nullptr);
}

// Throws instead of returning a partial cut. An empty sequence or a bad render size is refused
// before the GPU check and before the clock is asked for.
std::shared_ptr<const CompiledSequence> compile(const Project& project, const CompileOptions& options,
                                                LookFunction look) {
  EditReducer::validate(project);
  const Sequence& sequence = project.sequence(options.sequenceID);
  const MediaTime duration = sequence.duration();
  if (!(duration > MediaTime::zero))
    throw KorvessanError("empty_sequence", "Add footage to the sequence before playing or rendering.");
  auto [renderWidth, renderHeight] =
      renderSize(sequence.width, sequence.height, options.previewMaxDimension, options.scale);
  GPUProbe::require();

  // Collecting IDs in a set means an asset used by many clips is listed once, in the project's
  // order.
  std::set<std::string> usedIDs;
  for (const Clip& clip : sequence.clips)
    if (clip.assetID) usedIDs.insert(*clip.assetID);
  std::vector<MediaAsset> used;
  for (const MediaAsset& asset : project.assets)
    if (usedIDs.count(asset.id)) used.push_back(asset);
  // Left out, a missing take is no file to check.
  std::vector<MediaAsset> reached = used;
  if (options.leavesOutMissing)
    std::erase_if(reached, [](const MediaAsset& asset) { return !FootageMatch::isReachable(asset); });
  auto access = std::make_shared<const MediaAccess>(reached);

  Composition composition;
  fs::path renderFolder = options.cacheDirectory / "Render";
  fs::path clock = timingVideo(renderFolder, options.stop);
  std::optional<int32_t> timingTrack = layClock(composition, clock, duration);
  if (!timingTrack) {
    // A damaged clock would fail every later compile: it is written anew once.
    clock = rewriteTimingVideo(renderFolder, options.stop);
    timingTrack = layClock(composition, clock, duration);
    if (!timingTrack) throw KorvessanError("track_allocation", "Cannot allocate the composition clock.");
  }

  const double fps = sequence.frameRate.value();
  // The same share as in renderSize but without rounding to even sides, because the picture pass
  // takes the factor itself and not a pixel size.
  double s = options.scale;
  if (options.previewMaxDimension) {
    double r = static_cast<double>(*options.previewMaxDimension) /
               static_cast<double>(std::max(sequence.width, sequence.height));
    s = r < 1 ? r : 1;
  }
  ClipPass pass{sequence, used, {}, s, fps, composition, options.looks, {}};
  pass.leavesOutMissing = options.leavesOutMissing;
  // The lanes are complete before the first clip is added. They hold pointers into the sequence's
  // own clips, so the project must stay unchanged while this runs.
  for (const Clip& clip : sequence.clips)
    if (clip.kind != ClipKind::audio) pass.lanes[clip.layer].push_back(&clip);

  std::vector<const Clip*> order;
  for (const Clip& clip : sequence.clips) order.push_back(&clip);
  // Lower layers come first, then earlier starts, then the smaller id, so the order of clips on
  // different layers or at different times does not depend on how the project lists them.
  std::stable_sort(order.begin(), order.end(), [](const Clip* a, const Clip* b) {
    if (a->layer != b->layer) return a->layer < b->layer;
    // A start without seconds does not order two clips of one layer.
    if (a->start.timescale <= 0 || b->start.timescale <= 0) return false;
    double sa = a->start.seconds(), sb = b->start.seconds();
    if (sa != sb) return sa < sb;
    return a->id < b->id;
  });

  AudioPass sound{sequence, used, composition, options.cacheDirectory / "Audio", pass, {}, {}};
  std::vector<RenderLayer> layers;
  for (const Clip* clip : order) {
    // Cancelling is noticed between clips, so a clip already under way is finished first.
    if (options.stop.stop_requested()) throw KorvessanError("cancelled", "The compile was cancelled.");
    pass.add(*clip, layers);
    sound.add(*clip);
  }

  // Fills the tail when the tracks stop early: if they end at 8 s of a 10 s cut, 2 s of empty time
  // go in at 8 s.
  if (composition.duration() < duration) {
    MediaTime end = composition.duration();
    composition.insertEmpty(MediaRange(end, duration - end));
  }

  // One settings object is shared by all instructions. It carries the canvas size of the sequence,
  // while the video composition below carries the scaled size to render.
  auto settings = std::make_shared<RenderSettings>();
  settings->looks = options.looks;
  settings->fps = fps;
  settings->width = sequence.width;
  settings->height = sequence.height;
  settings->look = std::move(look);

  VideoComposition video;
  video.instructions = instructions(layers, duration, timingTrack, settings);
  video.frameDuration = sequence.frameRate.frameDuration();
  video.renderWidth = renderWidth;
  video.renderHeight = renderHeight;

  // The composition is moved out here, so neither pass may add to it after this point. The
  // sequence is copied, so later edits to the project do not reach the compiled cut.
  return std::make_shared<const CompiledSequence>(std::move(composition), std::move(video), std::move(sound.inputs),
                                                  sequence, project.editRevision, std::move(access));
}

}  // namespace SequenceRenderer
}  // namespace korvessan
