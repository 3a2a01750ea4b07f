#include "core/edit/EditWork.hpp"

#include "core/edit/CutTimecode.hpp"
#include "core/edit/EditReducer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

constexpr double kEpsilon = 0.000000001;

[[noreturn]] void badArgument(std::string message) {
  throw KorvessanError("bad_argument", std::move(message));
}

// Operations of the catalogue whose own functions are not part of this build
// yet; they are refused by name rather than pretending to have run.
const std::set<std::string, std::less<>>& notYetBuilt() {
  static const std::set<std::string, std::less<>> names = {"move",
                                                           "trim",
                                                           "roll",
                                                           "slip",
                                                           "slide",
                                                           "splitEdit",
                                                           "replaceTake",
                                                           "removeWords",
                                                           "tightenPauses",
                                                           "syncSound",
                                                           "speed",
                                                           "freeze",
                                                           "reframe",
                                                           "cameraLUT",
                                                           "balance",
                                                           "color",
                                                           "matchBalance",
                                                           "addEffect",
                                                           "setEffect",
                                                           "removeEffect",
                                                           "transition",
                                                           "cutaway",
                                                           "pin",
                                                           "zoomThrough",
                                                           "placeGraphic",
                                                           "placeMade",
                                                           "captions",
                                                           "credits",
                                                           "gain",
                                                           "loudness",
                                                           "fade",
                                                           "duck",
                                                           "audio",
                                                           "placeMusic",
                                                           "layout",
                                                           "punchIn",
                                                           "emphasisPunch",
                                                           "slowPush",
                                                           "autoZoom",
                                                           "zoomTo",
                                                           "parts",
                                                           "frame",
                                                           "removeTransition",
                                                           "format",
                                                           "duplicateSequence"};
  return names;
}

bool isLookOperation(const std::string& name) {
  return name == "look" || name == "setLook" || name == "applyLook" || name == "removeLook";
}

MediaTime onFrame(double frames, const FrameRate& rate) {
  // Frame counts beyond what 64 bits hold at this rate cannot be a place in a cut.
  double value = frames * rate.denominator;
  if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
    badArgument("That time lies outside anything a cut can hold.");
  return MediaTime(static_cast<int64_t>(value), rate.numerator);
}

std::string seconds2(double s) {
  return fmt::format("{:.2f}", s);
}

}  // namespace

// --- Frame arithmetic ---------------------------------------------------------

double EditWork::frame() const {
  const FrameRate& r = sequence().frameRate;
  return static_cast<double>(r.denominator) / r.numerator;
}

double EditWork::secs(int64_t frames) const {
  const FrameRate& r = sequence().frameRate;
  return static_cast<double>(frames) * r.denominator / r.numerator;
}

MediaTime EditWork::snap(const MediaTime& t) const {
  return onFrame(std::round(t.seconds() / frame()), sequence().frameRate);
}

MediaTime EditWork::snapDown(const MediaTime& t) const {
  return onFrame(std::floor(t.seconds() / frame() + 0.000001), sequence().frameRate);
}

std::string EditWork::tc(const MediaTime& t) const {
  const FrameRate& r = sequence().frameRate;
  return CutTimecode::string(t.seconds(), static_cast<double>(r.numerator) / r.denominator);
}

// --- Lookups --------------------------------------------------------------------

size_t EditWork::clipIndex(const std::optional<std::string>& id, std::string_view argument) const {
  if (!id || id->empty()) badArgument(std::string(argument) + " is required.");
  const auto& clips = sequence().clips;
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].id == *id) return i;
  badArgument("There's no clip " + *id + " in this cut. Read korvessan_timeline for ids.");
}

const MediaAsset& EditWork::asset(const std::optional<std::string>& id, std::string_view argument) const {
  if (!id || id->empty()) badArgument(std::string(argument) + " is required.");
  for (const MediaAsset& a : project.assets)
    if (a.id == *id) return a;
  for (const MediaAsset& a : project.assets)
    if (a.madeID && *a.madeID == *id) return a;
  throw KorvessanError("missing_media", "There's no footage or made clip " + *id + " in this film.");
}

const MediaAsset* EditWork::assetOf(const Clip& clip) const {
  if (!clip.assetID) return nullptr;
  for (const MediaAsset& a : project.assets)
    if (a.id == *clip.assetID) return &a;
  return nullptr;
}

std::string EditWork::label(const Clip& clip) const {
  if (clip.assetID && context) {
    auto take = context->dailies.takes.find(*clip.assetID);
    if (take != context->dailies.takes.end() && take->second.code) {
      if (take->second.setupCode) return *take->second.setupCode + " " + *take->second.code;
      return *take->second.code;
    }
  }
  if (clip.title) return *clip.title;
  return clip.name;
}

Track EditWork::parseTrack(const std::optional<std::string>& name) {
  auto refuse = [] { badArgument("Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound."); };
  if (!name || name->size() < 2 || ((*name)[0] != 'V' && (*name)[0] != 'A')) refuse();
  std::string_view digits(name->data() + 1, name->size() - 1);
  bool negative = false;
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) refuse();
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') refuse();
    n = std::min<int64_t>(n * 10 + (c - '0'), 1'000'000);  // held small; anything past 1001 is refused anyway
  }
  if (negative) n = -n;
  if (n < 1 || n > 1001) refuse();
  return Track{(*name)[0] == 'A', n - 1};
}

std::vector<std::string> EditWork::tracksTouching(std::pair<double, double> span) const {
  auto [a, b] = span;
  double hi = b > a + kEpsilon ? b : a + kEpsilon;
  std::set<std::string> names;
  for (const Clip& clip : sequence().clips) {
    MediaTime end = clip.end();
    if (clip.start.timescale < 1 || end.timescale < 1) continue;
    if (!(clip.start.seconds() < hi && a < end.seconds())) continue;
    const MediaAsset* asset = assetOf(clip);
    if (clip.kind == ClipKind::video && clip.layer == 0 && !clip.hold && asset && !asset->audio.empty()) {
      names.insert("V1");
      names.insert("A1");
    } else {
      names.insert(clip.trackName());
    }
  }
  return {names.begin(), names.end()};
}

double EditWork::handleAfter(const Clip& clip) const {
  const MediaAsset* asset = assetOf(clip);
  if (clip.hold || !asset || asset->isImage) return INFINITY;
  return (asset->duration - clip.sourceRange.end()).seconds() / clip.speed;
}

MediaRange EditWork::sourceRange(const std::optional<MediaRange>& g, const MediaAsset& asset) const {
  auto messageA = [&] { badArgument("sourceRange needs a start and a later end, inside " + asset.name + "."); };
  MediaRange r;
  if (!g) {
    if (asset.isImage) return MediaRange(MediaTime::zero, MediaTime::fromSeconds(5));
    return MediaRange(MediaTime::zero, snapDown(asset.duration));
  }
  r.start = snap(g->start);
  r.duration = snap(g->start + g->duration) - r.start;
  if (asset.isImage) {
    if (!r.isValid()) messageA();
    return r;
  }
  if (asset.duration < r.start + r.duration) r.duration = snapDown(asset.duration) - r.start;
  if (!r.isValid()) messageA();
  if (!((g->start + g->duration).seconds() <= asset.duration.seconds() + frame()))
    badArgument(asset.name + " is only " + seconds2(asset.duration.seconds()) + " s long.");
  return r;
}

Outcome EditWork::change(std::string summary, const Clip& clip, bool head) const {
  std::pair<double, double> stretch;
  double s = clip.start.seconds();
  if (!head)
    stretch = {s, clip.end().seconds()};
  else if (clip.transition)
    stretch = {s - clip.transition->before, s + clip.transition->after};
  else
    stretch = {s, s + frame()};
  Outcome out;
  out.summary = std::move(summary);
  out.changes.push_back(LocalChange{stretch, stretch, {clip.trackName()}});
  return out;
}

// --- Ripples ----------------------------------------------------------------------

void EditWork::spliceTrackKeys(const Splice& splice) {
  sequence().tracks = spliced(sequence().tracks, splice);
}

std::optional<Splice> EditWork::removeRange(const MediaRange& range, bool ripple) {
  sequence().clips = EditReducer::removing(range, sequence().clips, ripple);
  if (!ripple) return std::nullopt;
  Splice splice{range.start.seconds(), range.duration.seconds(), 0};
  spliceTrackKeys(splice);
  return splice;
}

Splice EditWork::insertGap(const MediaTime& t, const MediaTime& length) {
  if (t.timescale >= 1) {
    double at = t.seconds();
    std::vector<Clip> out;
    out.reserve(sequence().clips.size() + 1);
    for (Clip& clip : sequence().clips) {
      double start = clip.start.seconds();
      if (start >= at - kEpsilon) {
        clip.start = clip.start + length;
        out.push_back(std::move(clip));
      } else if (clip.end().seconds() > at + kEpsilon) {
        auto [left, right] = EditReducer::split(clip, t);
        right.start = t + length;
        out.push_back(std::move(left));
        out.push_back(std::move(right));
      } else {
        out.push_back(std::move(clip));
      }
    }
    sequence().clips = std::move(out);
  }
  Splice splice{t.seconds(), 0, length.seconds()};
  spliceTrackKeys(splice);
  return splice;
}

std::optional<Splice> EditWork::shift(const MediaTime& from, const MediaTime& by,
                                      const std::optional<std::string>& except, const std::optional<Track>& track) {
  for (Clip& clip : sequence().clips) {
    if (except && *except == clip.id) continue;
    if (clip.start.timescale < 1 || from.timescale < 1 || !(from.seconds() - kEpsilon <= clip.start.seconds()))
      continue;
    if (track && !((clip.kind == ClipKind::audio) == track->audio && clip.layer == track->layer)) continue;
    clip.start = clip.start + by;
  }
  if (track) return std::nullopt;
  double d = by.seconds();
  Splice splice = d >= 0 ? Splice{from.seconds(), 0, d} : Splice{from.seconds() + d, -d, 0};
  spliceTrackKeys(splice);
  return splice;
}

// --- Dispatch ---------------------------------------------------------------------

Outcome EditWork::perform(const EditOperation& op) {
  if ((op.atMusic && !op.at) || (op.fromMusic && !op.from))
    badArgument("A time in bars is worked out by korvessan_edit from the music in the cut; send the batch there.");
  const std::string& name = op.type;
  if (name == "insert") return insert(op, false);
  if (name == "overwrite") return insert(op, true);
  if (name == "removeRange") return removeRangeOp(op);
  if (name == "remove") return remove(op);
  if (name == "split") return split(op);
  if (name == "title") return title(op);
  if (name == "rename") return rename(op);
  if (name == "technique")
    badArgument(op.transitionName.value_or("A technique") +
                " is set up from the Techniques folder by Korvessan's tools; send it through korvessan_edit.");
  if (isLookOperation(name))
    throw KorvessanError("look_is_yours",
                         "The look is the director's. Propose looks with korvessan_make_look, as options or in a "
                         "question.");
  if (notYetBuilt().count(name))
    throw KorvessanError("not_available", "The operation " + name + " isn't available in this build yet.");
  throw KorvessanError("unknown_op", "There's no operation " + name + ". korvessan_edit_catalog lists them.");
}

Outcome EditWork::rename(const EditOperation& op) {
  if (op.text && !op.text->empty()) sequence().name = *op.text;
  Outcome out;
  out.summary = "Renamed the cut";
  return out;
}

}  // namespace korvessan
