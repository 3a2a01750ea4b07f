/*
 * Finds where locked scenes lie in a cut and refuses an edit that changes them.
 * `TimelineLocks::spans` gathers a scene's clips into stretches of time, which `inCut` lists and
 * `check` compares before and after the edit. `check` first matches the clips one by one, then the
 * window of time around them by its signature. A whole span may move in time, but its clips must
 * keep their distances.
 */
#include "core/timeline/SceneLocks.hpp"

#include "core/KorvessanError.hpp"
#include "core/model/PlainTime.hpp"
#include "core/timeline/SpanSignature.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace korvessan {

namespace {

// To four decimals: 1.23456 becomes 1.2346.
double nearest(double v) {
  return std::round(v * 10000) / 10000;
}

// A take with no scene matches none, so it is never counted as locked.
std::set<std::string> takesOf(const Dailies& dailies, const std::string& sceneID) {
  std::set<std::string> ids;
  for (const auto& [assetID, take] : dailies.takes)
    if (take.sceneID == sceneID) ids.insert(assetID);
  return ids;
}

std::string sceneLabel(const Dailies& dailies, const std::optional<std::string>& assetID) {
  if (assetID) {
    auto take = dailies.takes.find(*assetID);
    if (take != dailies.takes.end() && take->second.sceneID)
      for (const DailiesScene& scene : dailies.scenes)
        if (scene.id == *take->second.sceneID) return std::to_string(scene.number) + " " + scene.title;
  }
  return "That scene";
}

}  // namespace

std::string LockedScene::line() const {
  std::string out = "Scene " + std::to_string(number) + " " + title;
  if (start && end) return out + " (" + PlainTime::text(*start) + "\u2013" + PlainTime::text(*end) + ")";
  return out + ", not in the cut";
}

void toJSON(JSONValue& out, const LockedScene& v) {
  out = JSONValue::object();
  put(out, "number", v.number);
  put(out, "title", v.title);
  put(out, "start", v.start);
  put(out, "end", v.end);
}

void fromJSON(const JsonIn& in, LockedScene& v) {
  in.req("number", v.number);
  in.req("title", v.title);
  in.opt("start", v.start);
  in.opt("end", v.end);
}

std::vector<TimelineLocks::Span> TimelineLocks::spans(const Sequence& sequence, const std::set<std::string>& assetIDs) {
  // These point into `sequence.clips`, so the sequence must stay as it is while they are in use.
  std::vector<const Clip*> clips;
  for (const Clip& c : sequence.clips)
    if (c.layer == 0 && c.assetID && assetIDs.count(*c.assetID)) clips.push_back(&c);
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  std::vector<Span> out;
  for (const Clip* c : clips) {
    double s = c->start.seconds();
    double e = (c->start + c->duration()).seconds();
    // Clips that touch or overlap, within a microsecond, share a span: 0 to 2 and 2 to 5 become 0
    // to 5, while a clip at 7 begins another. A start that is not a number always begins its own
    // span.
    if (!out.empty() && !std::isnan(s) && s <= out.back().end + 0.000001) {
      // The larger end is kept, since a short clip may lie wholly inside a longer one before it.
      if (!std::isnan(e)) out.back().end = std::max(out.back().end, e);
      out.back().clipIDs.push_back(c->id);
    } else {
      // The span keeps the asset of its first clip alone, and a refusal takes its scene label from
      // that one.
      out.push_back({s, e, {c->id}, c->assetID});
    }
  }
  return out;
}

// Blanks the fields a locked clip may change, so that comparing two results compares only the
// rest. A new start, grade, gain or fade passes here; whatever is not reset below still counts as
// a change.
Clip TimelineLocks::cut(const Clip& clip) {
  Clip out = clip;
  out.start = MediaTime::zero;
  out.grade = ColorGrade{};
  out.audioOverrides.clear();
  out.gainDB.reset();
  out.gainKeys.reset();
  out.duckKeys.reset();
  out.fadeIn.reset();
  out.fadeOut.reset();
  out.synced.reset();
  return out;
}

std::set<std::string> SceneLocks::lockedAssetIDs(const Dailies& dailies) {
  std::set<std::string> ids;
  for (const DailiesScene& scene : dailies.scenes)
    if (scene.locked) {
      auto takes = takesOf(dailies, scene.id);
      ids.insert(takes.begin(), takes.end());
    }
  return ids;
}

std::vector<LockedScene> SceneLocks::inCut(const Sequence& sequence, const Dailies& dailies) {
  std::vector<const DailiesScene*> locked;
  for (const DailiesScene& scene : dailies.scenes)
    if (scene.locked) locked.push_back(&scene);
  std::stable_sort(locked.begin(), locked.end(),
                   [](const DailiesScene* a, const DailiesScene* b) { return a->number < b->number; });
  std::vector<LockedScene> in, out;
  for (const DailiesScene* scene : locked) {
    auto found = TimelineLocks::spans(sequence, takesOf(dailies, scene->id));
    // A scene found in two separate places gives two entries, each with its own times.
    for (const auto& span : found) in.push_back({scene->number, scene->title, nearest(span.start), nearest(span.end)});
    if (found.empty()) out.push_back({scene->number, scene->title, std::nullopt, std::nullopt});
  }
  std::stable_sort(in.begin(), in.end(), [](const LockedScene& a, const LockedScene& b) {
    return a.start.value_or(0) < b.start.value_or(0);
  });
  // Scenes missing from the cut follow those in it, in order of their number, as `locked` was
  // sorted by it.
  in.insert(in.end(), out.begin(), out.end());
  return in;
}

void SceneLocks::check(const Sequence& before, const Sequence& after, const Project& beforeFilm,
                       const Project& afterFilm, const Dailies& dailies, bool pictureLocked, bool windowsKept) {
  std::set<std::string> locked = lockedAssetIDs(dailies);
  if (locked.empty()) return;
  auto spans = TimelineLocks::spans(before, locked);
  // The spans' clips by id, before and after. Only clips that could be in a
  // span are looked at: one found elsewhere in the cut differs from its cut()
  // anyway (another take or track), so leaving it unfound refuses just the same.
  std::unordered_map<std::string_view, std::pair<const Clip*, const Clip*>> clips;
  for (const auto& span : spans)
    for (const std::string& id : span.clipIDs) clips.try_emplace(id, nullptr, nullptr);
  auto find = [&](const Sequence& sequence, const Clip* std::pair<const Clip*, const Clip*>::*side) {
    for (const Clip& c : sequence.clips) {
      if (c.layer != 0 || !c.assetID || !locked.count(*c.assetID)) continue;
      // Only an empty side is filled, so the first clip with an id wins over a later one with the
      // same id.
      if (auto it = clips.find(c.id); it != clips.end() && !(it->second.*side)) it->second.*side = &c;
    }
  };
  find(before, &std::pair<const Clip*, const Clip*>::first);
  find(after, &std::pair<const Clip*, const Clip*>::second);
  for (const auto& span : spans) {
    auto refuse = [&] {
      throw KorvessanError("scene_locked",
                           sceneLabel(dailies, span.assetID) + " is locked. The director has to unlock it first.");
    };
    double shift = 0;
    for (size_t i = 0; i < span.clipIDs.size(); ++i) {
      auto [a, b] = clips.at(span.clipIDs[i]);
      // A clip gone from either side is a change as well. `refuse` throws, so past this line both
      // pointers are set.
      if (!a || !b || !(*a == *b || TimelineLocks::cut(*a) == TimelineLocks::cut(*b))) refuse();
      // The first clip sets the shift and the others must match it. Clips at 10 and 12 may go to
      // 13 and 15, a shift of 3, but not to 13 and 15.5. The test below is written as a negation
      // so that a difference that is not a number refuses too.
      double moved = b->start.seconds() - a->start.seconds();
      if (i == 0)
        shift = moved;
      else if (!(std::abs(moved - shift) <= 0.000001))
        refuse();
    }
    // Unmoved and untouched: the signatures are sure to agree without writing them.
    if (windowsKept && shift == 0) continue;
    // `sameWindow` takes one start and end for both cuts, so it can only be asked about a span
    // that hasn't moved. A false answer refuses nothing yet: the signatures decide.
    if (shift == 0 &&
        TimelineLocks::sameWindow(before, beforeFilm, after, afterFilm, span.start, span.end, pictureLocked))
      continue;
    // The window after the edit is read at its new place, so moving the span is not itself a
    // difference in position.
    if (TimelineLocks::signature(before, beforeFilm, span.start, span.end, pictureLocked) !=
        TimelineLocks::signature(after, afterFilm, span.start + shift, span.end + shift, pictureLocked))
      refuse();
  }
}

}  // namespace korvessan
