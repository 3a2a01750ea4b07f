// Frame arithmetic, lookups, ripples and free track space of the working
// sequence.

#include "core/KorvessanError.hpp"
#include "core/edit/CutTimecode.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"
#include "core/model/FilmShape.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace korvessan {

namespace {

// 2^62, a quarter of the unsigned 64-bit range, bounds numerators in framesAt so that the cast and
// the product both fit in int64_t.
constexpr double kTwo62 = 4611686018427387904.0;

// Both ends of the span are pulled in by the tolerance, so clips that merely touch it, or overlap
// by a rounding error, do not count. A clip whose start is invalid overlaps nothing.
bool spanOverlapsClip(double s, double e, const Clip& clip) {
  if (!clip.start.isValid()) return false;
  double cs = clip.start.seconds();
  double ce = clip.end().seconds();
  return e - kTimeTolerance > cs && s + kTimeTolerance < ce;
}

}  // namespace

// --- Frame arithmetic ---------------------------------------------------------

double EditWork::frame() const {
  // Length of one frame in seconds, the inverse of the rate: 30000/1001 gives about 0.0334. It
  // divides without a check, so the sequence needs a usable rate.
  const FrameRate& r = sequence().frameRate;
  return static_cast<double>(r.denominator) / static_cast<double>(r.numerator);
}

// Multiplies before dividing, which spares a second rounding that going through frame() would add.
double EditWork::secs(double frames) const {
  const FrameRate& r = sequence().frameRate;
  return frames * r.denominator / r.numerator;
}

namespace {

// Frames k of a rate as a time, refusing counts that would not hold.
MediaTime framesAt(double k, const FrameRate& rate) {
  // NaN and infinity are caught before the cast, where they would be undefined. The limit is
  // divided by the denominator because the count is multiplied by it below.
  if (!std::isfinite(k) || std::fabs(k) >= kTwo62 / rate.denominator)
    badArgument("That time is too far out to count in frames of this cut.");
  // The result is exact, on the rate's own timescale: frame 30 at 30000/1001 becomes 30030/30000,
  // or 1.001 s.
  return MediaTime(static_cast<int64_t>(k) * rate.denominator, rate.numerator);
}

// Gives the time as a fractional frame count, which the three snaps then round in their own way.
// The rate is checked first because it is divided by, and a time without finite seconds is refused
// here.
double framePosition(const MediaTime& t, const FrameRate& rate) {
  if (rate.numerator < 1 || rate.denominator < 1) badArgument("This cut has no usable frame rate.");
  double s = t.seconds();
  if (!std::isfinite(s)) badArgument("A time must be a finite number of seconds.");
  return s / (static_cast<double>(rate.denominator) / rate.numerator);
}

}  // namespace

// Nearest frame, with halves going away from zero: at 24 fps, 0.03 s is position 0.72 and lands on
// frame 1.
MediaTime EditWork::snap(const MediaTime& t) const {
  const FrameRate& rate = sequence().frameRate;
  return framesAt(std::round(framePosition(t, rate)), rate);
}

// The small allowance keeps a time that is already on a frame, but computed a hair above it, from
// jumping to the next one: position 10.0000005 stays 10, while 10.2 becomes 11.
MediaTime EditWork::snapUp(const MediaTime& t) const {
  const FrameRate& rate = sequence().frameRate;
  return framesAt(std::ceil(framePosition(t, rate) - 0.000001), rate);
}

// Mirror of snapUp: position 9.9999995 counts as frame 10, while 9.8 falls to 9. sourceRange
// relies on this rounding to keep an end within the media.
MediaTime EditWork::snapDown(const MediaTime& t) const {
  const FrameRate& rate = sequence().frameRate;
  return framesAt(std::floor(framePosition(t, rate) + 0.000001), rate);
}

// Turns a count of frames into a length. The sign is dropped, so -12 and 12 give the same time,
// and a caller that needs a direction must apply it itself.
MediaTime EditWork::frameAmount(int64_t n) const {
  const FrameRate& rate = sequence().frameRate;
  if (rate.numerator < 1 || rate.denominator < 1) badArgument("This cut has no usable frame rate.");
  // Widened to 128 bits before the negation and the product, since neither the lowest int64_t
  // negated nor a large count times the denominator need fit in 64 bits.
  __int128 units = static_cast<__int128>(n < 0 ? -static_cast<__int128>(n) : n) * rate.denominator;
  // Stopping at a quarter of the 64-bit range leaves room to add such lengths to other times on
  // the same timescale.
  if (units > std::numeric_limits<int64_t>::max() / 4) badArgument("frames is too large for this cut.");
  return MediaTime(static_cast<int64_t>(units), rate.numerator);
}

std::string EditWork::tc(double seconds) const {
  const FrameRate& r = sequence().frameRate;
  return CutTimecode::string(seconds, static_cast<double>(r.numerator) / r.denominator);
}

// Counts whole frames only: 2.9 frames reads "2 frames". The allowance keeps a length of exactly 3
// frames from reading as 2 after floating-point division.
std::string EditWork::framesText(double seconds) const {
  double n = std::floor(seconds / frame() + 0.000001);
  if (n == 1) return "1 frame";
  return fmt::format("{:.0f} frames", n);
}

// --- Lookups ------------------------------------------------------------------

size_t EditWork::clipIndex(const std::optional<std::string>& id, std::string_view argument) const {
  // A missing id and an empty one are refused alike, with the argument's name in the message. The
  // index returned is a position in clips(), so it goes stale once an operation inserts, removes
  // or reorders clips.
  if (!id || id->empty()) badArgument(std::string(argument) + " is required.");
  const auto& list = clips();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == *id) return i;
  badArgument("There's no clip " + *id + " in this cut. Read korvessan_timeline for ids.");
}

// Two passes, so an asset's own id wins over another asset's madeID wherever they stand in the
// list. The reference points into project.assets and lasts only as long as that vector is left
// alone.
const MediaAsset& EditWork::asset(const std::optional<std::string>& id, std::string_view argument) const {
  if (!id || id->empty()) badArgument(std::string(argument) + " is required.");
  for (const MediaAsset& a : project.assets)
    if (a.id == *id) return a;
  for (const MediaAsset& a : project.assets)
    if (a.madeID && *a.madeID == *id) return a;
  throw KorvessanError("missing_media", "There's no footage or made clip " + *id + " in this film.");
}

// Null when the clip names no asset or names one the project does not hold, so callers have to
// test it. Unlike asset(), it does not try madeID.
const MediaAsset* EditWork::assetOf(const Clip& clip) const {
  if (!clip.assetID) return nullptr;
  for (const MediaAsset& a : project.assets)
    if (a.id == *clip.assetID) return &a;
  return nullptr;
}

// Prefers the take's code from the dailies, led by the setup code when there is one: setup "12A"
// and take "3" read "12A 3". Without a context or a take code it falls back to the title, then the
// name.
std::string EditWork::label(const Clip& clip) const {
  if (clip.assetID && context) {
    auto it = context->dailies.takes.find(*clip.assetID);
    if (it != context->dailies.takes.end() && it->second.code) {
      const TakeInfo& take = it->second;
      return take.setupCode ? *take.setupCode + " " + *take.code : *take.code;
    }
  }
  return clip.title ? *clip.title : clip.name;
}

// Track names count from 1 and layers from 0: "V1" is picture layer 0, "A3" is sound layer 2. A
// sign is read too, so "V+2" equals "V2" and a negative number fails the range test. The highest
// layer accepted is 1000.
Track EditWork::parseTrack(const std::optional<std::string>& name) {
  auto bad = [] { badArgument("Tracks are V1, V2\u2026 for picture and A1, A2\u2026 for sound."); };
  // The emptiness tests come first because the later ones read the first character; bad() throws,
  // so nothing below runs on a missing name.
  if (!name || name->empty() || ((*name)[0] != 'V' && (*name)[0] != 'A')) bad();
  std::string_view rest = std::string_view(*name).substr(1);
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) bad();
  int64_t n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') bad();
    n = std::min<int64_t>(n * 10 + (c - '0'), 1'000'000);  // held: anything this large is refused below
  }
  if (negative) n = -n;
  if (n < 1 || n > 1001) bad();
  return Track{(*name)[0] == 'A', n - 1};
}

// Names the tracks with a clip inside the span, once each. They come in text order from the set,
// so "V10" stands before "V2".
std::vector<std::string> EditWork::tracksTouching(SecondsSpan span) const {
  double a = span.first;
  double hi = span.second;
  // An empty or reversed span is widened to the tolerance, so a single moment such as a cut still
  // finds the clip that plays there.
  if (!(hi > a + kTimeTolerance)) hi = a + kTimeTolerance;
  std::set<std::string> names;
  for (const Clip& c : clips()) {
    MediaTime end = c.end();
    if (!c.start.isValid() || !end.isValid()) continue;
    if (!(c.start.seconds() < hi && a < end.seconds())) continue;
    // Footage with its own sound on the base picture layer occupies both V1 and A1, so a change
    // there is reported on both tracks.
    if (c.kind == ClipKind::video && c.layer == 0 && !c.hold && c.assetID) {
      const MediaAsset* asset = assetOf(c);
      if (asset && !asset->audio.empty()) {
        names.insert("A1");
        names.insert("V1");
        continue;
      }
    }
    names.insert(c.trackName());
  }
  return {names.begin(), names.end()};
}

// Finds the base-layer picture clip playing at a time. Both bounds are moved earlier by the
// tolerance, so a time on a cut, or a hair before it, belongs to the incoming clip: with clips
// 0–10 and 10–20, time 10 finds the second. Gaps give nothing.
std::optional<size_t> EditWork::story(const MediaTime& t) const {
  if (!t.isValid()) return std::nullopt;
  double ts = t.seconds();
  const auto& list = clips();
  for (size_t i = 0; i < list.size(); ++i) {
    const Clip& c = list[i];
    if (c.kind != ClipKind::video || c.layer != 0 || !c.assetID) continue;
    MediaTime end = c.end();
    if (!c.start.isValid() || !end.isValid()) continue;
    if (c.start.seconds() - kTimeTolerance <= ts && ts < end.seconds() - kTimeTolerance) return i;
  }
  return std::nullopt;
}

// Reads "<left>|<right>", split at the first bar. "|b" means the head of b with no left clip, and
// is refused when needsLeft is set; the right clip is required in either case.
EditPoint EditWork::editPoint(const std::optional<std::string>& text, bool needsLeft) const {
  size_t bar = text ? text->find('|') : std::string::npos;
  if (bar == std::string::npos) badArgument("editPoint is \"<left clip>|<right clip>\".");
  std::string leftID = text->substr(0, bar);
  std::string rightID = text->substr(bar + 1);
  size_t right = clipIndex(rightID, "editPoint");
  if (leftID.empty()) {
    if (needsLeft) badArgument("Name both clips at the edit point.");
    return EditPoint{std::nullopt, right};
  }
  size_t left = clipIndex(leftID, "editPoint");
  const Clip& l = clips()[left];
  const Clip& r = clips()[right];
  bool sameTrack = (l.kind == ClipKind::audio) == (r.kind == ClipKind::audio) && l.layer == r.layer;
  // The ends may miss each other by less than half a frame, about 0.021 s at 24 fps. Written as a
  // negated comparison so that a NaN time is refused as well.
  if (!sameTrack || !(std::fabs(l.end().seconds() - r.start.seconds()) < frame() / 2))
    badArgument(leftID + " and " + rightID + " don't meet at a cut on one track.");
  return EditPoint{left, right};
}

// Unused source after the clip, measured in timeline seconds, hence the division by speed: a 10 s
// asset used up to 6 s at speed 2 leaves 2 s. Holds, images and clips without a known asset have
// no limit and give infinity.
double EditWork::handleAfter(const Clip& clip) const {
  const MediaAsset* a = clip.hold ? nullptr : assetOf(clip);
  if (!a || a->isImage) return std::numeric_limits<double>::infinity();
  return (a->duration - clip.sourceRange.end()).seconds() / clip.speed;
}

// The same for the source ahead of the clip: a source start of 3 s at speed 0.5 allows 6 s of
// timeline.
double EditWork::handleBefore(const Clip& clip) const {
  const MediaAsset* a = clip.hold ? nullptr : assetOf(clip);
  if (!a || a->isImage) return std::numeric_limits<double>::infinity();
  return clip.sourceRange.start.seconds() / clip.speed;
}

// Chooses the part of an asset to use, on frame boundaries. With no range given, an image gets 5 s
// and footage its whole length, rounded down so that it cannot run past the media.
MediaRange EditWork::sourceRange(const std::optional<MediaRange>& g, const MediaAsset& a) const {
  std::string messageA = "sourceRange needs a start and a later end, inside " + a.name + ".";
  if (!g) {
    if (a.isImage) return MediaRange(MediaTime::zero, MediaTime::fromSeconds(5));
    return MediaRange(MediaTime::zero, snapDown(a.duration));
  }
  // Start and end are snapped separately and the length taken from them, so both edges fall on
  // frames; snapping start and length would round twice.
  MediaTime start = snap(g->start);
  MediaTime end = snap(g->end());
  MediaRange r(start, end - start);
  if (a.isImage) {
    if (!r.isValid()) badArgument(messageA);
    return r;
  }
  // Rounding can carry the end past the media, so it is pulled back to the last whole frame. At 24
  // fps, a 10.03 s asset asked to end at 10.05 snaps to frame 241 (10.042 s) and is cut back to
  // frame 240 (10 s).
  if (a.duration < r.end()) r.duration = snapDown(a.duration) - start;
  if (!r.isValid()) badArgument(messageA);
  // Tests the end as asked, not the shortened one, so a request more than one frame past the media
  // is refused instead of being trimmed silently.
  if (!(g->end().seconds() <= a.duration.seconds() + frame()))
    badArgument(a.name + " is only " + fmt::format("{:.2f}", a.duration.seconds()) + " s long.");
  return r;
}

// Builds a sentence about what was placed for a shape, or nothing when there is nothing to look
// at. Titles and graphics are counted per clip.
std::optional<std::string> EditWork::placedForFrame(const std::string& shape) const {
  int64_t titles = 0;
  int64_t graphics = 0;
  std::vector<ClipLayout> layouts;
  for (const Clip& c : clips()) {
    if (c.kind == ClipKind::title) ++titles;
    if (c.kind == ClipKind::video) {
      const MediaAsset* a = assetOf(c);
      if (a && a->graphic) ++graphics;
    }
    // Layouts are counted by distinct value, so five clips sharing one layout add 1.
    if (c.layout && std::find(layouts.begin(), layouts.end(), *c.layout) == layouts.end()) layouts.push_back(*c.layout);
  }
  std::vector<std::string> items;
  auto item = [&](int64_t n, const char* word) {
    if (n >= 1) items.push_back(std::to_string(n) + " " + word + (n == 1 ? "" : "s"));
  };
  item(titles, "title");
  item(graphics, "graphic");
  item(static_cast<int64_t>(layouts.size()), "layout");
  if (items.empty()) return std::nullopt;
  // Joins with commas and a last "and": 2 titles, 1 graphic and 1 layout give "2 titles, 1 graphic
  // and 1 layout were placed for". The verb and pronoun follow the total, not the number of kinds.
  std::string text = items.back();
  if (items.size() > 1) {
    std::string head = items[0];
    for (size_t i = 1; i + 1 < items.size(); ++i) head += ", " + items[i];
    text = head + " and " + items.back();
  }
  int64_t total = titles + graphics + static_cast<int64_t>(layouts.size());
  text += total == 1 ? " was" : " were";
  text += " placed for " + shape + ". Look at " + (total == 1 ? "it" : "them") + " in the new shape.";
  return text;
}

// Reports a change on the clip's own track. With head set, the span narrows to the transition into
// the clip, or to its first frame: a start of 10 s with 0.5 s on either side gives 9.5–10.5.
Outcome EditWork::change(std::string summary, const Clip& clip, bool head) const {
  SecondsSpan span{clip.start.seconds(), clip.end().seconds()};
  if (head) {
    double s = clip.start.seconds();
    span = clip.transition ? SecondsSpan{s - clip.transition->before, s + clip.transition->after}
                           : SecondsSpan{s, s + frame()};
  }
  Outcome out;
  out.summary = std::move(summary);
  out.changes.push_back(LocalChange{span, span, {clip.trackName()}});
  return out;
}

// --- Ripples and free space -------------------------------------------------------

bool EditWork::free(Track track, const MediaRange& range, const std::optional<std::string>& except) const {
  // `except` lets a clip that is being moved or trimmed ignore the space it fills itself.
  double s = range.start.seconds();
  double e = range.end().seconds();
  for (const Clip& c : clips()) {
    if (except && c.id == *except) continue;
    if (!track.holds(c)) continue;
    if (spanOverlapsClip(s, e, c)) return false;
  }
  return true;
}

// Tries layers upward from `from`. The search ends at layer 1000, the highest parseTrack gives, or
// at `from` if that is higher, and that last layer is returned without regard to whether it is
// taken.
int64_t EditWork::firstFree(bool audio, int64_t from, const MediaRange& range) const {
  if (clips().empty()) return from;
  int64_t last = std::max<int64_t>(from, 1000);
  double s = range.start.seconds();
  double e = range.end().seconds();
  for (int64_t layer = from;; ++layer) {
    Track track{audio, layer};
    bool taken = std::any_of(clips().begin(), clips().end(),
                             [&](const Clip& c) { return track.holds(c) && spanOverlapsClip(s, e, c); });
    if (!taken || layer >= last) return layer;
  }
}

// With ripple, later material closes up, so the track keys are spliced by the same amount and the
// splice is returned for the caller. Without it nothing moves in time, and there is no splice to
// report.
std::optional<Splice> EditWork::removeRange(const MediaRange& range, bool ripple) {
  clips() = EditReducer::removing(range, clips(), ripple);
  if (!ripple) return std::nullopt;
  Splice splice{range.start.seconds(), range.duration.seconds(), 0};
  spliceTrackKeys(splice);
  return splice;
}

// Always ripples, but holds one clip out so it is neither cut nor moved. That clip is put back at
// the front of the list, so indices taken before the call no longer apply.
Splice EditWork::removeRange(const MediaRange& range, const Except& except) {
  std::vector<Clip> kept;
  std::vector<Clip> others;
  for (Clip& c : clips()) (c.id == except.id ? kept : others).push_back(std::move(c));
  std::vector<Clip> rest = EditReducer::removing(range, others, true);
  kept.insert(kept.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  clips() = std::move(kept);
  Splice splice{range.start.seconds(), range.duration.seconds(), 0};
  spliceTrackKeys(splice);
  return splice;
}

// Opens a gap across all tracks. With `at` 5 and length 2, a clip at 3–8 becomes 3–5 and 7–10, a
// clip starting at 5 moves to 7, and one that ends by 5 stays.
Splice EditWork::insertGap(const MediaTime& at, const MediaTime& length) {
  if (at.isValid()) {
    double t = at.seconds();
    std::vector<Clip> out;
    out.reserve(clips().size() + 1);
    for (Clip& c : clips()) {
      // NaN makes both comparisons below false, so a clip without a valid start is kept as it is.
      double cs = c.start.isValid() ? c.start.seconds() : std::numeric_limits<double>::quiet_NaN();
      // The tolerance moves a clip that starts a hair before `at` as a whole, where a split would
      // leave a sliver behind.
      if (t - kTimeTolerance <= cs) {
        c.start += length;
        out.push_back(std::move(c));
      } else if (cs < t && c.end().seconds() > t + kTimeTolerance) {
        auto [left, right] = EditReducer::split(c, at);
        right.start = at + length;
        out.push_back(std::move(left));
        out.push_back(std::move(right));
      } else {
        out.push_back(std::move(c));
      }
    }
    clips() = std::move(out);
  }
  Splice splice{at.seconds(), 0, length.seconds()};
  spliceTrackKeys(splice);
  return splice;
}

// Moves clips that start at or after `from`, without cutting those that run across it. When
// limited to one track, the rest of the cut keeps its timing, so the track keys stay put and no
// splice is returned.
std::optional<Splice> EditWork::shift(const MediaTime& from, const MediaTime& by,
                                      const std::optional<std::string>& except, std::optional<Track> track) {
  for (Clip& c : clips()) {
    if (except && c.id == *except) continue;
    if (!c.start.isValid() || !from.isValid() || !(from.seconds() - kTimeTolerance <= c.start.seconds())) continue;
    if (track && !track->holds(c)) continue;
    c.start += by;
  }
  if (track) return std::nullopt;
  double d = by.seconds();
  // A move to the left is recorded as a removal of the time it closes: `from` 10 and `by` -2 give
  // 2 s removed at 8.
  Splice splice = d >= 0 ? Splice{from.seconds(), 0, d} : Splice{from.seconds() + d, -d, 0};
  spliceTrackKeys(splice);
  return splice;
}

// removeRange, insertGap and an unrestricted shift all end here. A ripple that skipped it would
// leave the track keys at their old times while the clips moved.
void EditWork::spliceTrackKeys(const Splice& splice) {
  sequence().tracks = spliced(sequence().tracks, splice);
}

// --- Song parts ---------------------------------------------------------------------

std::optional<std::string> EditWork::song(const Clip& clip) const {
  // Names the song only for an audio clip that is not a hold and whose asset carries a non-empty
  // song name. The functions below treat any other clip as standing alone.
  if (clip.kind != ClipKind::audio || clip.hold || !clip.assetID) return std::nullopt;
  const MediaAsset* a = assetOf(clip);
  if (!a || !a->song || a->song->empty()) return std::nullopt;
  return a->song;
}

namespace {

// Where the song's own time 0 falls in the cut.
double songOrigin(const Clip& clip) {
  // Cutting a clip leaves this value unchanged, which is how pieces of one placement are
  // recognised. Start 20 with source 8 at speed 1 gives 12; cut at 25, the right piece has source
  // 13 and still gives 12.
  return clip.start.seconds() - clip.sourceRange.start.seconds() / clip.speed;
}

}  // namespace

// Collects the clips that form one placed song with the given clip, growing the set from that clip
// until a full pass adds nothing. The indices come back in ascending order; a clip without a song
// gives only itself.
std::vector<size_t> EditWork::stretch(size_t index) const {
  const std::vector<Clip>& list = clips();
  const std::optional<std::string> name = song(list[index]);
  if (!name) return {index};
  const Clip& clip = list[index];
  const double origin = songOrigin(clip);
  const double half = frame() / 2;
  std::vector<bool> in(list.size(), false);
  in[index] = true;
  // Overlapping counts as touching, and so does a gap of up to half a frame.
  auto touches = [&](const Clip& c, const Clip& member) {
    return c.start.seconds() <= member.end().seconds() + half && c.end().seconds() >= member.start.seconds() - half;
  };
  // A fitted song's pieces each start the song at another moment; a piece
  // that carries on from another of its part at a bar join is the same
  // placed song, so the whole fit moves, slips and fades as one.
  auto seam = [&](const Clip& before, const Clip& after) {
    return after.joined.value_or(false) && after.assetID == before.assetID &&
           std::fabs(after.start.seconds() - before.end().seconds()) < half;
  };
  // The song's origins in play: the clip's, and those of pieces met at a seam.
  std::vector<std::pair<double, double>> origins{{origin, clip.speed}};
  // Repeated because a piece may come earlier in the list than the neighbour that links it to the
  // set; one pass would miss it.
  for (bool grown = true; grown;) {
    grown = false;
    for (size_t i = 0; i < list.size(); ++i) {
      if (in[i] || song(list[i]) != name) continue;
      const Clip& c = list[i];
      const double own = songOrigin(c);
      const bool inTime = std::any_of(origins.begin(), origins.end(), [&](const auto& o) {
        // Origins are computed in floating point and so compared loosely, while speeds must be
        // equal.
        return std::fabs(own - o.first) < 0.0001 && c.speed == o.second;
      });
      for (size_t k = 0; k < list.size(); ++k) {
        if (!in[k]) continue;
        const Clip& member = list[k];
        const bool atSeam = seam(member, c) || seam(c, member);
        if ((inTime && touches(c, member)) || atSeam) {
          in[i] = true;
          grown = true;
          // A piece admitted at a seam brings its own origin, so pieces cut from it can join in
          // turn. If the part starts at origin 12 and a joined piece has origin 4, a further piece
          // with origin 4 that touches it now belongs too.
          if (!inTime) origins.emplace_back(own, c.speed);
          break;
        }
      }
    }
  }
  std::vector<size_t> out;
  for (size_t i = 0; i < list.size(); ++i)
    if (in[i]) out.push_back(i);
  return out;
}

std::vector<size_t> EditWork::withSong(size_t index) const {
  return song(clips()[index]) ? stretch(index) : std::vector<size_t>{index};
}

// `moved` is the number of clips handled together. From two on, the song's name describes them
// better than the label of one piece.
std::string EditWork::songLabel(const Clip& clip, size_t moved) const {
  if (moved < 2) return label(clip);
  std::optional<std::string> name = song(clip);
  return name ? *name : label(clip);
}

}  // namespace korvessan
