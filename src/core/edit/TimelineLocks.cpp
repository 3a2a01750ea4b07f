/*
 * Enforces the picture lock from two sides. `gate` judges an operation by its type and the track
 * or clip it names, while `check` compares the whole cut before and after and then hands over to
 * the scene locks. The comparison first walks both clip lists in step, which is cheap, and writes
 * sorted text lines only when that walk finds a difference. Sound is left out of it, and so are
 * titles and exempt graphics above V1.
 */
#include "core/edit/TimelineLocks.hpp"

#include "core/edit/EditOperations.hpp"
#include "core/edit/EditWork.hpp"
#include "core/timeline/SceneLocks.hpp"
#include "core/timeline/SpanSignature.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace korvessan {

namespace {

// The shortest text that reads back as the same double, with ".0" on whole
// numbers so 3 and 3.5 read alike in kind.
std::string exact(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string s(buffer, ec == std::errc() ? end : buffer);
  // Text with an exponent already reads as a floating number, and infinities and NaN are left as
  // they are.
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// A value that `json::dump` refuses gets the text of an absent one, so a comparison does not end
// in an exception.
std::string canonical(const JSONValue& v) {
  try {
    return json::dump(v);
  } catch (const KorvessanError&) {
    return "null";
  }
}

template <class T>
std::string jsonText(const std::optional<T>& v) {
  return v ? canonical(encode(*v)) : "null";
}

// The JSON text of a framing; most clips of a cut share one, so the last is
// kept. Equal framings give equal text (a zero of either sign is written "0").
class FramingText {
public:
  // The reference lasts until a call with a different framing replaces the kept text, so the
  // caller must copy it at once, as `timingLine` does by appending it.
  const std::string& operator()(const Framing& framing) {
    if (!last_ || !(last_->first == framing)) last_.emplace(framing, canonical(encode(framing)));
    return last_->second;
  }

private:
  std::optional<std::pair<Framing, std::string>> last_;
};

// Writes down what the lock protects in one clip; a field missing here can change without the
// lines differing. Absent values get a fixed text: no hold is -1.0, and an unset `aboveLook`
// equals false.
std::string timingLine(const Clip& c, FramingText& framing) {
  std::string line;
  line += c.id + "|" + c.assetID.value_or("") + "|" + exact(c.start.seconds()) + "|" +
          exact(c.sourceRange.start.seconds()) + "|" + exact(c.sourceRange.duration.seconds()) + "|" + exact(c.speed) +
          "|" + std::to_string(c.layer) + "|" + exact(c.hold ? c.hold->seconds() : -1.0) + "|" + jsonText(c.effects) +
          "|" + jsonText(c.transition) + "|" + c.blend.value_or("") + "|" +
          (c.aboveLook.value_or(false) ? "true" : "false") + "|" + framing(c.framing);
  return line;
}

std::vector<std::string> timing(const Sequence& s, const std::optional<std::set<std::string>>& graphics) {
  std::vector<std::string> lines;
  lines.reserve(s.clips.size());
  FramingText framing;
  for (const Clip& c : s.clips) {
    if (c.kind == ClipKind::audio) continue;
    // Titles and graphics are passed over only from layer 1 up. On V1 they are part of the cut and
    // still count.
    if (graphics && c.layer >= 1 && (c.kind == ClipKind::title || (c.assetID && graphics->count(*c.assetID)))) continue;
    lines.push_back(timingLine(c, framing));
  }
  // Sorting makes the order of the clip list irrelevant, so the same clips stored in another order
  // compare equal.
  std::sort(lines.begin(), lines.end());
  return lines;
}

const Clip* firstClip(const Sequence& s, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const Clip& c : s.clips)
    if (c.id == *id) return &c;
  return nullptr;
}

}  // namespace

std::set<std::string> TimelineLocks::graphics(const Project& project) {
  std::set<std::string> ids;
  for (const MediaAsset& a : project.assets)
    if (a.graphic) ids.insert(a.id);
  return ids;
}

// Adds to the earlier graphics only those whose asset is new. An asset that was already in the
// film as a plain take and became a graphic during the edit is not exempt, so its clips stay under
// the lock.
std::set<std::string> TimelineLocks::exemptGraphics(const Project& before, const Project& after) {
  std::set<std::string> ids = graphics(before);
  std::set<std::string> known;
  for (const MediaAsset& a : before.assets) known.insert(a.id);
  for (const std::string& id : graphics(after))
    if (!known.count(id)) ids.insert(id);
  return ids;
}

void TimelineLocks::gate(const EditOperation& op, const EditWork& work, const EditContext& context) {
  if (!context.state.pictureLocked) return;
  using AfterLock = EditOperations::AfterLock;
  const EditOperations::Operation* known = EditOperations::find(op.type);
  // An operation type that is not in the table counts as closed.
  const AfterLock lock = known ? known->lock : AfterLock::closed;
  if (lock == AfterLock::open || lock == AfterLock::overPicture) return;
  // `rfind` from position 0 tests the prefix: "A1" passes, "V2" does not.
  if (lock == AfterLock::onSoundTrack && op.track && op.track->rfind("A", 0) == 0) return;
  if (lock == AfterLock::onSoundClip || lock == AfterLock::onSoundClipOrGraphic) {
    // A missing or unknown clip ID gives null here and ends in the refusal below.
    const Clip* clip = firstClip(work.sequence(), op.clipID);
    if (clip && clip->kind == ClipKind::audio) return;
    if (lock == AfterLock::onSoundClipOrGraphic && clip && clip->layer >= 1) {
      if (clip->kind == ClipKind::title) return;
      if (clip->assetID && graphics(work.project).count(*clip->assetID)) return;
    }
  }
  throw KorvessanError("picture_locked",
                       "Picture is locked. After picture lock only color, sound and the graphics over the picture "
                       "change; the director can unlock picture from the Film menu.");
}

// Whether the two cuts' picture clips are the same, one by one in order, with
// no line written: true is sure; false leaves it to the lines.
bool sameClipsInOrder(const Sequence& a, const Sequence& b, const std::optional<std::set<std::string>>& graphics) {
  // Must skip exactly the clips that `timing` skips. If it skipped more, the quick answer could be
  // true where the lines differ.
  auto counts = [&](const Clip& c) {
    if (c.kind == ClipKind::audio) return false;
    return !(graphics && c.layer >= 1 && (c.kind == ClipKind::title || (c.assetID && graphics->count(*c.assetID))));
  };
  auto x = a.clips.begin(), y = b.clips.begin();
  for (;;) {
    while (x != a.clips.end() && !counts(*x)) ++x;
    while (y != b.clips.end() && !counts(*y)) ++y;
    // Both lists have to run out together: three counted clips against two is a difference.
    if (x == a.clips.end() || y == b.clips.end()) return x == a.clips.end() && y == b.clips.end();
    if (!TimelineLocks::sameForLocks(*x, *y)) return false;
    ++x;
    ++y;
  }
}

bool TimelineLocks::samePicture(const Sequence& a, const Sequence& b,
                                const std::optional<std::set<std::string>>& graphics) {
  if (!(a.width == b.width && a.height == b.height && a.frameRate == b.frameRate)) return false;
  // The walk fails on a mere reordering, for instance A, B against B, A; the sorted lines then
  // settle it.
  return sameClipsInOrder(a, b, graphics) || timing(a, graphics) == timing(b, graphics);
}

// `si` must be a valid index in both films, and both must hold the same sequence there for the
// comparison to mean anything.
void TimelineLocks::check(const Project& before, const Project& after, size_t si, const EditContext& context) {
  const Sequence& a = before.sequences[si];
  const Sequence& b = after.sequences[si];
  bool windowsKept = false;
  if (context.state.pictureLocked) {
    // Comparing `exempt` with both graphics sets makes sure no graphic was added, dropped or
    // converted. Otherwise the shortcut is not taken and the full comparison decides.
    std::set<std::string> exempt = exemptGraphics(before, after);
    // Most finishing work leaves every picture clip and track as it was: then
    // no window of the cut can differ either, and none is written out.
    windowsKept = exempt == graphics(before) && exempt == graphics(after) && a.width == b.width &&
                  a.height == b.height && a.frameRate == b.frameRate && sameClipsInOrder(a, b, exempt) &&
                  sameForLocks(a.tracks, b.tracks);
    if (!windowsKept && !samePicture(a, b, exempt))
      throw KorvessanError("picture_locked",
                           "Picture is locked. Finishing changes color, sound and the graphics over the picture, not "
                           "the cut.");
  }
  // Runs with or without the picture lock. Unlocked, `windowsKept` is still false, so the shortcut
  // is claimed only after the comparison above has proved it.
  SceneLocks::check(a, b, before, after, context.dailies, context.state.pictureLocked, windowsKept);
}

}  // namespace korvessan
