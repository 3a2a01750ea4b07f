/*
 * Decides whether a project may be stored, throwing at the first rule it breaks. Assets are
 * checked before the sequences, because clips are measured against their durations; within a
 * sequence the format comes first, then unique ids, each clip alone, and last the clips against
 * each other. The overlap check relies on the clip checks having passed, since it divides by speed
 * and compares measured times.
 */
#include "core/edit/EditReducer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvessan {

namespace {

// When `EditReducer::run` validates, these codes go through `EditReducer::code`: "overlap" stays,
// "missing_asset" becomes "missing_media" and the other codes used here become "bad_argument".
[[noreturn]] void fail(const char* code, std::string message) {
  throw KorvessanError(code, std::move(message));
}

// The transition names a film may hold: the built-in shader transitions, then
// the three drawn without a shader.
constexpr std::string_view kTransitionNames[] = {"push", "slide",    "whip",       "zoom",       "wipe",
                                                 "iris", "dissolve", "dipToBlack", "dipToWhite", "shader"};
bool drawnWithoutShader(std::string_view type) {
  return type == "dissolve" || type == "dipToBlack" || type == "dipToWhite";
}

bool finite(double v) {
  return std::isfinite(v);
}
// Both limits are allowed; NaN and infinities are not. Callers pass the magnitude for a range that
// is even around zero, so a bass of −24 dB passes and −24.5 doesn't.
bool within(double v, double lo, double hi) {
  return finite(v) && v >= lo && v <= hi;
}

// A time that can be measured: a positive timescale and finite seconds.
bool measurable(const MediaTime& t) {
  // The timescale is tested first, so no seconds are worked out from a zero or negative one.
  return t.timescale >= 1 && finite(t.seconds());
}

bool audioWithinRange(const AudioSettings& s) {
  return within(s.gainDB, -96, 24) && within(s.fadeIn, 0, 120) && within(s.fadeOut, 0, 120) &&
         within(s.effects.highPassHz, 0, 5000) && within(std::fabs(s.effects.bassDB), 0, 24) &&
         within(std::fabs(s.effects.trebleDB), 0, 24) && within(s.effects.thresholdDB, -60, 0);
}

// The film's assets by id, the first of a repeated id as `Project::asset`
// finds it: a film holds hundreds, and every clip asks.
class AssetIndex {
public:
  explicit AssetIndex(const Project& project) : project_(project) {
    byID_.reserve(project.assets.size());
    // `emplace` leaves an existing key alone, which is what keeps the first of a repeated id.
    for (const MediaAsset& asset : project.assets) byID_.emplace(asset.id, &asset);
  }
  const MediaAsset& operator[](std::string_view id) const {
    auto it = byID_.find(id);
    return it != byID_.end() ? *it->second : project_.asset(id);  // the latter throws its own refusal
  }

private:
  const Project& project_;
  // The keys are views of the assets' own id strings, so the project must outlive the index and
  // its assets must not change meanwhile.
  std::unordered_map<std::string_view, const MediaAsset*> byID_;
};

// Whether two of the clips share an id: one table of slots, no allocation
// per id.
bool anyRepeated(const std::vector<Clip>& clips) {
  // A power of two lets the mask below stand in for a remainder, and twice the clip count leaves
  // empty slots, so every search ends. 100 clips give 256 slots.
  size_t slots = 16;
  while (slots < clips.size() * 2) slots <<= 1;
  std::vector<const std::string*> table(slots, nullptr);
  const std::hash<std::string_view> hash;
  for (const Clip& clip : clips) {
    // A taken slot sends the search to the next one, wrapping at the end of the table.
    for (size_t at = hash(clip.id) & (slots - 1);; at = (at + 1) & (slots - 1)) {
      if (!table[at]) {
        table[at] = &clip.id;
        break;
      }
      // Different ids can meet in one slot, so the ids themselves are compared, not their hashes.
      if (*table[at] == clip.id) return true;
    }
  }
  return false;
}

void checkClip(const AssetIndex& assets, const Clip& clip) {
  // Goes first because the checks below and `checkOverlaps` compute with these times and this
  // speed.
  bool timing = measurable(clip.start) && clip.start.seconds() >= 0 && clip.sourceRange.isValid() &&
                within(clip.speed, 0.1, 8) && clip.layer >= 0 && clip.layer <= 1000;
  if (!timing) fail("invalid_clip", "Invalid clip range, speed, or layer.");
  if (clip.hold && !(measurable(*clip.hold) && clip.hold->seconds() > 0))
    fail("invalid_clip", "A freeze needs a length.");
  // A title may go without an asset, but one that names an asset is held to its duration like any
  // other clip.
  if (clip.assetID) {
    const MediaAsset& asset = assets[*clip.assetID];
    // An image has no source time to run out of, so its range isn't compared with the asset's
    // duration.
    if (!asset.isImage) {
      MediaTime end = clip.sourceRange.end();
      // The microsecond allows for rounding between timescales: a range ending at 10.0000005 s
      // passes on a 10 s asset.
      if (!(end.timescale >= 1 && asset.duration.timescale >= 1 &&
            end.seconds() <= asset.duration.seconds() + 0.000001))
        fail("source_out_of_bounds", clip.name + " extends past the source duration.");
    }
  } else if (clip.kind != ClipKind::title) {
    fail("missing_asset", "A media clip must reference an asset.");
  }
  const ColorGrade& g = clip.grade;
  if (!(within(std::fabs(g.exposure), 0, 5) && within(g.contrast, 0, 4) && within(g.saturation, 0, 3) &&
        within(std::fabs(g.temperature), 0, 3000) && within(std::fabs(g.tint), 0, 100)))
    fail("invalid_grade", "Color values are outside supported ranges.");
  const Framing& f = clip.framing;
  if (!(within(f.scale, 0.05, 10) && within(std::fabs(f.offsetX), 0, 2) && within(std::fabs(f.offsetY), 0, 2) &&
        within(f.opacity, 0, 1)))
    fail("invalid_framing", "Framing values are outside supported ranges.");
  for (const auto& [stream, settings] : clip.audioOverrides)
    if (!audioWithinRange(settings)) fail("invalid_audio", "Audio settings are outside supported ranges.");
  auto optionalFinite = [](const std::optional<double>& v) { return !v || finite(*v); };
  // Unset values pass. The clip's own fades have no upper limit, unlike the 120 s of the
  // per-stream settings above.
  bool sound = optionalFinite(clip.gainDB) && optionalFinite(clip.fadeIn) && optionalFinite(clip.fadeOut) &&
               optionalFinite(clip.soundLead) && optionalFinite(clip.soundTail) &&
               (!clip.gainDB || within(*clip.gainDB, -96, 24)) && (!clip.fadeIn || *clip.fadeIn >= 0) &&
               (!clip.fadeOut || *clip.fadeOut >= 0);
  if (sound && clip.blend) {
    static const std::set<std::string> blends = {"normal", "screen", "multiply", "overlay", "add"};
    sound = blends.count(*clip.blend) > 0;
  }
  if (!sound) fail("invalid_clip", clip.name + " has sound or blend settings outside supported ranges.");
  if (const auto& t = clip.transition) {
    bool known =
        std::find(std::begin(kTransitionNames), std::end(kTransitionNames), t->type) != std::end(kTransitionNames);
    // A transition that needs a shader must carry its source; the three drawn without one may
    // leave it out.
    bool ok = known && t->frames >= 1 && t->before >= 0 && t->after >= 0 &&
              (drawnWithoutShader(t->type) || t->source.has_value());
    if (!ok) fail("invalid_clip", "Invalid transition on " + clip.name + ".");
  }
}

std::string_view kindName(ClipKind k) {
  switch (k) {
    case ClipKind::video:
      return "video";
    case ClipKind::audio:
      return "audio";
    case ClipKind::title:
      return "title";
  }
  return "video";
}

// Only clips of the same kind and layer can collide: video and sound on layer 1 are separate
// groups.
void checkOverlaps(const Sequence& sequence) {
  std::map<std::pair<std::string_view, int64_t>, std::vector<const Clip*>> groups;
  for (const Clip& clip : sequence.clips) groups[{kindName(clip.kind), clip.layer}].push_back(&clip);
  for (auto& [key, clips] : groups) {
    const auto earlier = [](const Clip* a, const Clip* b) { return a->start < b->start; };
    // A track's clips are mostly stored in time order already: one pass tells.
    if (!std::is_sorted(clips.begin(), clips.end(), earlier)) std::stable_sort(clips.begin(), clips.end(), earlier);
    // Once sorted by start, neighbors are enough: if each clip ends before the next begins, no two
    // further apart can overlap.
    for (size_t i = 1; i < clips.size(); ++i) {
      const Clip& prev = *clips[i - 1];
      const Clip& next = *clips[i];
      // A freeze lasts as long as its hold, whatever the speed; otherwise 4 s of source at speed 2
      // fills 2 s of the timeline.
      MediaTime end = prev.start + (prev.hold ? *prev.hold : prev.sourceRange.duration.scaled(1.0 / prev.speed));
      // Clips may touch. The nanosecond keeps a rounding error at the shared edge from counting as
      // an overlap.
      if (end.timescale >= 1 && next.start.seconds() < end.seconds() - 0.000000001)
        fail("overlap",
             prev.name + " and " + next.name + " would overlap on " + next.trackName() + ". Put one on another track.");
    }
  }
}

}  // namespace

void EditReducer::validateAudio(const AudioSettings& settings) {
  if (!audioWithinRange(settings)) fail("invalid_audio", "Audio settings are outside supported ranges.");
}

// Called after every operation of a batch, and covers all the project's sequences, not just the
// one being cut.
void EditReducer::validate(const Project& project) {
  if (project.schemaVersion != 1) fail("unsupported_project", "Unsupported project format.");
  for (const MediaAsset& asset : project.assets) {
    if (!(measurable(asset.duration) && asset.duration.seconds() > 0))
      fail("invalid_asset", "Asset duration must be positive.");
    for (const AudioStream& stream : asset.audio) validateAudio(stream.settings);
  }
  const AssetIndex assets(project);
  for (const Sequence& sequence : project.sequences) {
    const FrameRate& rate = sequence.frameRate;
    // Both parts of the rate are known to be positive before the division, and the cast keeps its
    // fraction: 30000/1001 is about 29.97 and passes.
    bool format = sequence.width % 2 == 0 && sequence.width >= 16 && sequence.width <= 7680 &&
                  sequence.height % 2 == 0 && sequence.height >= 16 && sequence.height <= 7680 && rate.numerator >= 1 &&
                  rate.denominator >= 1 && within(static_cast<double>(rate.numerator) / rate.denominator, 1, 120);
    if (!format) fail("invalid_format", "Use even canvas dimensions from 16 to 7680 and a frame rate from 1 to 120.");
    // Ids are compared within one sequence only, so a duplicated sequence can keep its clips' ids.
    if (anyRepeated(sequence.clips)) fail("duplicate_clip_id", "Clip IDs must be unique within a sequence.");
    for (const Clip& clip : sequence.clips) checkClip(assets, clip);
    checkOverlaps(sequence);
  }
}

}  // namespace korvessan
