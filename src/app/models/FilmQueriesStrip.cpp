// The scene strip: the story clips of the sequence on screen grouped into
// the dailies scenes of their takes, with passages where no story clip plays.

#include "app/models/FilmQueries.hpp"

#include "app/models/FilmModel.hpp"
#include "core/timeline/SpanSignature.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// In seconds. Gaps up to this size are taken as rounding between clips and get no passage of their
// own.
constexpr double slack = 0.05;

FootageArt artFor(int number) {
  static constexpr FootageArt arts[] = {FootageArt::night, FootageArt::room, FootageArt::dusk, FootageArt::hands,
                                        FootageArt::day};
  // Numbers start at 1 and go round the five pictures: 1 gives night, 5 gives day and 6 gives
  // night again. Zero or less is treated as 1.
  return arts[std::max(number - 1, 0) % 5];
}

}  // namespace

std::vector<StripScene> FilmQueries::stripScenes() const {
  std::vector<StripScene> strip;
  const auto shown = sequence();
  if (!shown) return strip;
  // Points into the clips of `shown`, which must stay alive and unchanged until the strip is
  // built.
  std::vector<const Clip*> story;
  const int64_t layer = shown->storyLayer();
  for (const auto& c : shown->clips)
    if (c.kind == ClipKind::video && c.layer == layer) story.push_back(&c);
  std::stable_sort(story.begin(), story.end(),
                   [](const Clip* a, const Clip* b) { return a->start.seconds() < b->start.seconds(); });

  // Adds an entry for a stretch without story clips. Its thumbnail comes from the highest video
  // layer that overlaps the stretch; on equal layers the first clip found stays. Clips that merely
  // touch an end don't count.
  auto passage = [&](double from, double to) {
    const Clip* top = nullptr;
    for (const auto& c : shown->clips) {
      if (c.kind != ClipKind::video) continue;
      const double s = c.start.seconds();
      const double e = c.end().seconds();
      if (!std::isfinite(s) || !std::isfinite(e) || !(s < to && e > from)) continue;
      if (!top || c.layer > top->layer) top = &c;
    }
    StripScene entry;
    entry.id = "passage-" + TimelineLocks::exactText(from);
    entry.start = from;
    entry.end = to;
    entry.art = FootageArt::room;
    entry.passage = true;
    if (top)
      if (auto a = asset(top->assetID)) entry.thumbnail = a->thumbnailPath;
    strip.push_back(entry);
  };

  int k = 0;
  for (const Clip* clip : story) {
    // Counted before the skip below, so a clip's fallback number is its place among all story
    // clips, including those left out.
    ++k;
    const double s = clip->start.seconds();
    const double e = clip->end().seconds();
    // A clip whose times don't convert has no place on the strip.
    if (!std::isfinite(s) || !std::isfinite(e) || e < s) continue;
    const DailiesScene* scene = film_.dailies().scene(clip->assetID);
    if (strip.empty() && s > slack) passage(0, s);
    if (!strip.empty() && s - strip.back().end > slack) passage(strip.back().end, s);
    // Joins neighbouring clips of one scene into a single entry: 0–4 and 4.02–9 become 0–9. If a
    // passage was just added, it is now the last entry and its id prevents the join, so the scene
    // starts again after it.
    if (scene && !strip.empty() && strip.back().id == scene->id && std::abs(strip.back().end - s) < slack) {
      strip.back().end = e;
      continue;
    }
    StripScene entry;
    entry.id = scene ? scene->id : clip->id;
    entry.number = scene ? int(scene->number) : k;
    // The clip's name stands in for a title while the film has no scenes at all. Once it has some,
    // a clip outside them is left untitled.
    entry.title = scene ? scene->title : (film_.dailies().scenes.empty() ? clip->name : std::string());
    entry.start = s;
    entry.end = e;
    entry.art = artFor(entry.number);
    if (auto a = asset(clip->assetID)) entry.thumbnail = a->thumbnailPath;
    entry.locked = scene && scene->locked;
    strip.push_back(entry);
  }
  if (!strip.empty()) {
    const double length = shown->duration().seconds();
    // Covers the rest of the sequence when it runs on after the last story clip, for instance
    // under titles on another layer.
    if (length - strip.back().end > slack) passage(strip.back().end, length);
  }
  const auto changed = film_.changes().changedRanges(watchedCut());
  // Marked last, when the joins and passages have settled the final times. An entry that just
  // touches a changed range counts as changed.
  for (auto& entry : strip)
    entry.changed = std::any_of(changed.begin(), changed.end(),
                                [&](const CutStretch& r) { return entry.end >= r.lower && r.upper >= entry.start; });
  return strip;
}

std::optional<StripScene> FilmQueries::stripScene(double seconds) const {
  const auto strip = stripScenes();
  if (strip.empty()) return std::nullopt;
  // The end is exclusive, so a time on the border of two entries belongs to the later one.
  for (const auto& entry : strip)
    if (entry.start <= seconds && seconds < entry.end) return entry;
  return strip.back();
}

}  // namespace korvessan
