// Snapping splits, trims and rolls to the nearest cut point of the asked kind
// within 8 frames that the edit can reach. Snapping never refuses an edit:
// every outcome is one warning on the operation, and an edit that isn't moved
// stays exactly as it was sent.

#include "core/KorvessanError.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "tools/edit/CutPointSearch.hpp"
#include "tools/edit/EditArguments.hpp"
#include "tools/edit/EditResolvers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Which end of a clip the moving cut is. Only blinks treat the roles differently: a head may use
// the blink's end, while a tail or middle uses the point's own time.
enum class Role { head, tail, middle };

using Found = CutPointSearch::Found;

// Rounds to a whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. Infinity and NaN
// give 0, and the clamp keeps the cast inside int64_t, where an out-of-range double would be
// undefined.
int64_t nearest(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int64_t>(std::round(std::clamp(value, -9e15, 9e15)));
}

// Gives the size without the sign, so -1 reads "1 frame" and 3 reads "3 frames". The caller words
// the direction.
std::string framesText(int64_t n) {
  int64_t count = n < 0 ? -n : n;
  return fmt::format("{} frame{}", count, count == 1 ? "" : "s");
}

// times holds source seconds, nearest to the asked cut first; callers take the first one that
// fits. found is kept because none() reads it to explain an empty result.
struct Candidates {
  std::vector<double> times;
  Found found;
};

// One operation's snap: what it reads of the film, and its search of each
// clip it touches.
class Snapper {
public:
  // Dereferences op.snap, so it must be set before a Snapper is made. Members initialise in the
  // order they are declared: names needs search and project, name and plural need kind, and window
  // needs frame, so reordering the fields would read values not yet set.
  Snapper(EditOperation& operation, const Project& film, const Sequence& cut, CutPointSearch& cutPoints,
          std::vector<SourceTranscript> words)
      : op(operation),
        project(film),
        sequence(cut),
        search(cutPoints),
        transcripts(std::move(words)),
        names(search.takeNames(project)),
        kind(*op.snap),
        name(CutPointText::name(kind)),
        plural(CutPointText::plural(kind)),
        frame(1.0 / (static_cast<double>(sequence.frameRate.numerator) / sequence.frameRate.denominator)),
        window(8 * frame) {}

  void trim();
  void split();
  void roll();

private:
  // Points into sequence, or is null for an unset or unknown id. The callers then return and leave
  // the operation as it was, with no warning.
  const Clip* clip(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    for (const Clip& c : sequence.clips)
      if (c.id == *id) return &c;
    return nullptr;
  }
  const MediaAsset* asset(const Clip& c) const {
    if (!c.assetID) return nullptr;
    for (const MediaAsset& a : project.assets)
      if (a.id == *c.assetID) return &a;
    return nullptr;
  }
  std::string label(const Clip& c) const {
    if (c.assetID) {
      auto named = names.find(*c.assetID);
      if (named != names.end()) return named->second;
    }
    return EditArguments::withoutExtension(c.name);
  }
  // Creates resolved and its list on first use and appends, so warnings already on the operation
  // stay.
  void warn(const std::string& text) {
    if (!op.resolved) op.resolved = ResolvedValues();
    if (!op.resolved->warnings) op.resolved->warnings.emplace();
    op.resolved->warnings->push_back(text);
  }
  // Says why the clip can't have this kind of point; nullopt means it can be searched. It also
  // proves that asset(c) isn't null, which candidates() and trim() count on when they dereference
  // it.
  std::optional<std::string> reason(const Clip& c) const {
    if (c.hold) return label(c) + " is a freeze there: it has no " + plural;
    const MediaAsset* a = asset(c);
    if (!a || a->graphic || a->isImage) return label(c) + " isn’t footage or sound: it has no " + plural;
    if (kind != "pause" && a->video.empty()) return label(c) + " is sound only: " + plural + " need picture";
    if (kind == "pause" && a->audio.empty()) return label(c) + " has no sound: pauses are between words";
    return std::nullopt;
  }
  // outOfReach means points were found near the asked cut but the edit couldn't get to them.
  // Otherwise the text says none was near, with a hint when a lack of visible faces or of a
  // transcript may be the cause.
  std::string none(const std::optional<Found>& found, const std::string& who, bool outOfReach) const {
    if (outOfReach)
      return "The nearest " + name + " is further than " + who + " can reach, so the cut is where you asked.";
    std::string text = "No " + name + " within 8 frames in " + who + ", so the cut is where you asked.";
    if (kind == "blink" && (!found || found->faceSeconds < 0.5))
      text += " No face there is turned to the camera near enough to see its eyes.";
    if (kind == "pause" && found && !found->words)
      text += " " + who + " has no transcript: korvessan_transcribe makes one.";
    return text;
  }
  // The search of one clip around the source time where the asked cut falls.
  std::optional<Candidates> candidates(const Clip& c, double around, Role role, double shift) {
    // Also guards the dereference of asset(c) further down.
    if (reason(c)) return std::nullopt;
    const double speed = c.speed;
    // Pauses lie in the sound, whose edge can be shift seconds of source away from the picture's.
    // The search is centred on the sound edge, and shift comes off again so t is a picture time.
    // With the picture at 10.0 and shift 0.5, at 24 fps and speed 1, a pause from 10.6 to 11.0 is
    // entered at 10.725 and gives t = 10.225.
    const double center = kind == "pause" ? around + shift : around;
    // Eight frames of cut use up speed times as much source: at 24 fps and double speed, about
    // 0.667 s instead of 0.333 s.
    const double reach = window * speed;
    Candidates result;
    // Asks for 0.6 s more on both sides than the reach; the distance test below decides which
    // points count.
    result.found = search.cutPoints(*asset(c), center - reach - 0.6, center + reach + 0.6, {kind}, label(c));
    std::vector<std::pair<double, double>> kept;  // distance, time
    for (const auto& point : result.found.points) {
      double t;
      // A blink that has an end puts the head there, so the clip starts after the blink and not in
      // it.
      if (role == Role::head && point.kind == "blink") {
        t = point.end.value_or(point.t);
      } else if (point.kind == "pause") {
        if (!point.from || !point.to) continue;
        // A pause is a span, so the cut goes to the place in it closest to center, three frames
        // clear of the words, or to the middle when the pause is under six frames. At 24 fps and
        // speed 1 with center 4.05, a pause from 4.0 to 5.0 gives 4.125 and one from 4.0 to 4.1
        // gives 4.05.
        double margin = std::min((*point.to - *point.from) / 2, 3 * frame * speed);
        t = std::min(*point.to - margin, std::max(center, *point.from + margin)) - shift;
      } else {
        t = point.t;
      }
      double distance = std::abs(t - around);
      // The small allowance keeps a point exactly eight frames away from being lost to
      // floating-point error.
      if (distance <= reach + 0.000001) kept.emplace_back(distance, t);
    }
    // Stable, so points at equal distance keep the order the search gave them.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : kept) result.times.push_back(entry.second);
    return result;
  }
  // Length in the cut, not in the source. Shortening must stay below it: a clip of 24 frames can
  // lose 23, not 24.
  int64_t lengthInFrames(const Clip& c) const { return nearest(c.duration().seconds() / frame); }

  // A reference to the caller's operation: trim(), split() and roll() write the snapped value
  // straight into it.
  EditOperation& op;
  const Project& project;
  const Sequence& sequence;
  CutPointSearch& search;
  const std::vector<SourceTranscript> transcripts;
  const std::map<std::string, std::string> names;
  const std::string kind;
  const std::string name;
  const std::string plural;
  // One frame in seconds of the cut; multiply by a clip's speed to get seconds of its source.
  const double frame;
  const double window;
};

// Turns the asked frames into a source time, searches around it, turns the points back into frames
// from the edge and takes the nearest one the clip can reach.
void Snapper::trim() {
  const Clip* c = clip(op.clipID);
  if (!c) return;
  if (!op.frames || *op.frames == 0 || !op.edge || (*op.edge != "head" && *op.edge != "tail")) {
    warn("snap goes with a trim by edge and frames, so this trim is as asked.");
    return;
  }
  if (auto why = reason(*c)) {
    warn(*why + ", so the trim is as asked.");
    return;
  }
  const int64_t n = *op.frames;
  const double s = c->speed;
  const bool tail = *op.edge == "tail";
  // E is the edge now, in source seconds. Positive frames lengthen the clip at either edge, so the
  // tail moves later and the head earlier: a head at 5.0 with +12 frames at 24 fps and speed 1 has
  // its target at 4.5.
  const double E = tail ? c->sourceRange.end().seconds() : c->sourceRange.start.seconds();
  const double target = tail ? E + frame * s * static_cast<double>(n) : E - frame * s * static_cast<double>(n);
  // soundTail carries the sound past the picture's end and soundLead starts it before the picture,
  // hence the opposite signs.
  const double shift = tail ? s * c->soundTail.value_or(0) : -(s * c->soundLead.value_or(0));
  auto found = candidates(*c, target, tail ? Role::tail : Role::head, shift);
  if (!found) return;
  std::vector<int64_t> sameWay;
  for (double t : found->times) {
    // Counts from the edge, not from the asked place. A point that would undo the trim or reverse
    // it is dropped: asked for +3, a point two frames inside the clip gives -2 and isn't used.
    int64_t m = nearest((tail ? t - E : E - t) / (s * frame));
    if (m != 0 && (m > 0) == (n > 0)) sameWay.push_back(m);
  }
  const MediaAsset* take = asset(*c);
  for (int64_t m : sameWay) {
    bool fits;
    // Shortening has to leave at least one frame; lengthening is bounded by the source left after
    // the tail or before the head.
    if (m < 0) {
      fits = -m < lengthInFrames(*c);
    } else {
      double room = tail ? take->duration.seconds() - c->sourceRange.end().seconds() : c->sourceRange.start.seconds();
      // Written as a negation so that NaN becomes 0 too.
      if (!(room >= 0)) room = 0;
      fits = s * frame * static_cast<double>(m) <= room + 0.000001;
    }
    if (!fits) continue;
    op.frames = m;
    if (m == n) {
      warn("The " + *op.edge + " lands on a " + name + " already.");
    } else {
      warn("Snapped " + label(*c) + "’s " + *op.edge + " to a " + name + ": " + (m > 0 ? "extended" : "trimmed") + " " +
           framesText(m) + ", not " + std::to_string(n < 0 ? -n : n) + ".");
    }
    return;
  }
  warn(none(found->found, label(*c), !sameWay.empty()));
}

// Maps the asked cut time to the clip's source, searches there and maps the point back. For a clip
// at 10 s that starts at source 30 and runs at speed 2, a split at 12 searches around 34, and a
// point at 34.2 comes back as 12.1.
void Snapper::split() {
  const Clip* c = clip(op.clipID);
  if (!c || !op.at) return;
  const double a = op.at->seconds();
  if (auto why = reason(*c)) {
    warn(*why + ", so the split is where you asked.");
    return;
  }
  const double s = c->speed;
  const double sourceStart = c->sourceRange.start.seconds();
  const double start = c->start.seconds(), end = c->end().seconds();
  const double target = sourceStart + (a - start) * s;
  auto found = candidates(*c, target, Role::middle, 0);
  if (!found) return;
  for (double t : found->times) {
    double h = start + (t - sourceStart) / s;
    // A split within half a frame of either end would leave a piece with no real length.
    if (!(start + frame / 2 < h && h < end - frame / 2)) continue;
    // k only chooses the warning's words; the operation gets the time itself.
    int64_t k = nearest((h - a) / frame);
    op.at = MediaTime::fromSeconds(h);
    if (k != 0) {
      warn("Snapped the split to a " + name + " in " + label(*c) + " at " + CutPointText::seconds(h) + ", " +
           framesText(k) + " " + (k > 0 ? "later" : "earlier") + " than asked.");
    } else {
      warn("The split is on a " + name + " already.");
    }
    return;
  }
  warn(none(found->found, label(*c), !found->times.empty()));
}

// Pauses from both clips compete together. For other kinds the left clip's tail is tried first,
// and the right clip's head is used only when the left offers nothing reachable.
void Snapper::roll() {
  if (!op.editPoint) return;
  const size_t bar = op.editPoint->find('|');
  if (bar == std::string::npos) return;
  const Clip* L = clip(op.editPoint->substr(0, bar));
  const Clip* R = clip(op.editPoint->substr(bar + 1));
  if (!L || !R) return;
  if (!op.frames || *op.frames == 0) return;
  // The edit point in cut seconds, read from the right clip. Positive frames roll it later.
  const double T = R->start.seconds();
  const int64_t n = *op.frames;
  // The source time x would show at the rolled cut, even outside its present range. With x at 4 s
  // from source 20, speed 1, T at 10 and +12 frames at 24 fps, that is 26.5.
  auto around = [&](const Clip& x) {
    return x.sourceRange.start.seconds() + x.speed * (T + frame * static_cast<double>(n) - x.start.seconds());
  };
  // The reverse of around: source times become frames from T, and those that don't move the cut
  // the asked way are left out.
  auto rolls = [&](const Clip& x, const std::vector<double>& times) {
    std::vector<int64_t> values;
    for (double t : times) {
      int64_t r = nearest(((x.start.seconds() + (t - x.sourceRange.start.seconds()) / x.speed) - T) / frame);
      if (r != 0 && (r > 0) == (n > 0)) values.push_back(r);
    }
    return values;
  };
  // Rolling earlier shortens L and needs source before R's start; rolling later shortens R and
  // needs source after L's end. The shortened clip must keep at least one frame.
  auto reachable = [&](int64_t r) {
    if (r < 0) {
      if (!(-r < lengthInFrames(*L))) return false;
      // A time without a positive timescale counts as no room.
      double room = R->sourceRange.start.timescale <= 0 ? 0 : std::max(R->sourceRange.start.seconds(), 0.0);
      return frame * static_cast<double>(-r) * R->speed <= room + 0.000001;
    }
    const MediaAsset* take = asset(*L);
    double duration = take ? take->duration.seconds() : 0;
    MediaTime sourceEnd = L->sourceRange.end();
    double room = sourceEnd.timescale <= 0 ? 0 : duration - sourceEnd.seconds();
    if (!(room >= 0)) room = 0;
    return frame * static_cast<double>(r) * L->speed <= room + 0.000001 && r < lengthInFrames(*R);
  };
  // Compares in frames, since pooled pauses come from clips that may differ in speed. On a tie the
  // first stays: for n = 5, the values 3 and 7 give 3.
  auto closest = [&](const std::vector<int64_t>& values) -> std::optional<int64_t> {
    std::optional<int64_t> best;
    for (int64_t r : values)
      if (!best || std::llabs(r - n) < std::llabs(*best - n)) best = r;
    return best;
  };
  auto snapped = [&](int64_t r) {
    op.frames = r;
    if (r == n) {
      warn("The cut lands on a " + name + " already.");
    } else {
      warn("Snapped the cut to a " + name + ": rolled " + framesText(r) + " " + (r > 0 ? "later" : "earlier") +
           ", not " + std::to_string(n < 0 ? -n : n) + ".");
    }
  };

  // The first search that ran, kept for the hints in none().
  std::optional<Found> first;
  bool outOfReach = false;
  if (kind == "pause") {
    std::vector<int64_t> values;
    auto side = [&](const Clip& x, double shift) {
      auto found = candidates(x, around(x), Role::middle, shift);
      if (!found) return;
      if (!first) first = found->found;
      auto more = rolls(x, found->times);
      values.insert(values.end(), more.begin(), more.end());
    };
    side(*L, L->speed * L->soundTail.value_or(0));
    side(*R, -(R->speed * R->soundLead.value_or(0)));
    // Set before the word and reach tests, so a pause that fails either is reported as out of
    // reach, not as missing.
    outOfReach = !values.empty();
    // Same take, same speed, and R picks up within half a frame of where L stops. The word test is
    // skipped there, because the take carries on across the cut.
    const bool continuous =
        L->assetID == R->assetID && L->speed == R->speed &&
        std::abs(R->sourceRange.start.seconds() - L->sourceRange.end().seconds()) < frame * L->speed * 0.5;
    // Allows 0.06 s at both ends of a word: one from 2.00 to 2.40 blocks edges between 2.06 and
    // 2.34, and one under 0.12 s blocks nothing. It dereferences assetID, so callers check that
    // first.
    auto insideWord = [&](const Clip& x, double edge) {
      for (const auto& word : TranscriptEditing::sourceWords(*x.assetID, transcripts)) {
        if (word.range.start.timescale <= 0 || word.range.end().timescale <= 0) continue;
        if (word.range.start.seconds() + 0.06 < edge && word.range.end().seconds() - 0.06 > edge) return true;
      }
      return false;
    };
    std::vector<int64_t> usable;
    for (int64_t r : values) {
      if (!continuous) {
        // A pause in one clip may fall in the middle of a word in the other, so the sound edges of
        // both clips are tested at the rolled cut.
        double F = T + frame * static_cast<double>(r);
        if (L->assetID && insideWord(*L, L->sourceRange.start.seconds() + (F - L->start.seconds()) * L->speed +
                                             L->speed * L->soundTail.value_or(0)))
          continue;
        if (R->assetID && insideWord(*R, R->sourceRange.start.seconds() + (F - R->start.seconds()) * R->speed -
                                             R->speed * R->soundLead.value_or(0)))
          continue;
      }
      if (reachable(r)) usable.push_back(r);
    }
    if (auto best = closest(usable)) {
      snapped(*best);
      return;
    }
  } else {
    for (auto [x, role] : {std::pair{L, Role::tail}, std::pair{R, Role::head}}) {
      auto found = candidates(*x, around(*x), role, 0);
      // A clip that can't have this kind is passed over; the other may still give a point.
      if (!found) continue;
      if (!first) first = found->found;
      auto values = rolls(*x, found->times);
      if (!values.empty()) outOfReach = true;
      std::vector<int64_t> usable;
      for (int64_t r : values)
        if (reachable(r)) usable.push_back(r);
      if (auto best = closest(usable)) {
        snapped(*best);
        return;
      }
    }
  }
  // The reason is given only when neither clip could be searched, and it is the left clip's.
  auto whyL = reason(*L);
  if (whyL && reason(*R)) {
    warn(*whyL + ", so the roll is as asked.");
    return;
  }
  warn(none(first, label(*L) + " or " + label(*R), outOfReach));
}

}  // namespace

// Runs one snap and changes op in place. The test of op.snap is what lets Snapper dereference it,
// and a type other than trim, split or roll is left alone.
void EditResolvers::resolveSnap(EditOperation& op, const Project& project, const Sequence& sequence) {
  if (!op.snap) return;
  Snapper snap(op, project, sequence, search_, store().cuts().transcripts());
  if (op.type == "trim")
    snap.trim();
  else if (op.type == "split")
    snap.split();
  else if (op.type == "roll")
    snap.roll();
}

}  // namespace korvessan
