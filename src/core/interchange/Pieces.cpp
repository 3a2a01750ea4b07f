/*
 * Lays a cut out as one flat, numbered list of pieces. Clips are taken by layer, start and id;
 * each picture clip is reduced to the stretches no render covers, and its sound either stays on
 * the one whole piece or follows as a piece of its own. The renders come last, as pictures on the
 * bottom layer. The order field is simply the position in the finished list, so what is added
 * first has the lower number.
 */
#include "core/interchange/Pieces.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::Interchange {

namespace {

constexpr double touching = 1e-9;
constexpr double together = 1e-6;

struct Stretch {
  double start, end;
};

// A time that is not a number sorts after every other.
double orderable(double seconds) {
  // NaN compares false with everything, which would break the strict ordering std::stable_sort
  // relies on.
  return std::isnan(seconds) ? INFINITY : seconds;
}

std::string pictureGroup(int64_t layer) {
  return "V" + std::to_string(layer + 1);
}

}  // namespace

Clip fitted(const Clip& clip, const MediaAsset* asset) {
  Clip out = clip;
  if (clip.soundLead && *clip.soundLead > 0) {
    double lead = *clip.soundLead;
    double start = clip.start.seconds();
    // Source seconds divided by speed become seconds in the cut: a range that starts 4 s into its
    // media at speed 2 has room for 2 s of lead. The lead also can't reach back before the cut's
    // own start.
    double sourceStart = clip.sourceRange.start.seconds() / clip.speed;
    if (std::isfinite(start)) lead = std::min(lead, start);
    if (std::isfinite(sourceStart)) lead = std::min(lead, sourceStart);
    out.soundLead = lead;
  }
  if (clip.soundTail && *clip.soundTail > 0 && asset) {
    // With 10 s of media, a range ending at 9 s and speed 2, the room is 0.5 s, so a tail of 1 s
    // becomes 0.5 s. Negative room gives a tail of 0.
    double room = (asset->duration.seconds() - clip.sourceRange.end().seconds()) / clip.speed;
    if (std::isfinite(room) && room < *clip.soundTail) out.soundTail = std::max(0.0, room);
  }
  return out;
}

std::vector<Piece> pieces(const Project& project, const Sequence& sequence, const std::vector<Render>& renders) {
  const int64_t bottom = bottomLayer(sequence);
  std::vector<const Clip*> clips;
  for (const Clip& clip : sequence.clips) clips.push_back(&clip);
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) {
    if (a->layer != b->layer) return a->layer < b->layer;
    double sa = orderable(a->start.seconds()), sb = orderable(b->start.seconds());
    if (sa != sb) return sa < sb;
    return a->id < b->id;
  });

  std::vector<Piece> out;
  auto add = [&](Piece piece) {
    piece.order = static_cast<int64_t>(out.size());
    out.push_back(std::move(piece));
  };

  for (const Clip* c : clips) {
    const Clip& clip = *c;
    const MediaAsset* asset = assetOf(project, clip);
    const bool heard = audible(clip, asset);
    if (!isPicture(clip)) {
      if (heard)
        add(Piece{fitted(clip, asset), false, true, std::nullopt, std::nullopt, "A" + std::to_string(clip.layer + 1),
                  0});
      continue;
    }
    const double start = clip.start.seconds(), end = clip.end().seconds();
    std::vector<Stretch> stretches{{start, end}};
    for (const Render& render : renders) {
      // A render holds the picture up to its upToLayer, so clips on higher layers keep theirs.
      if (render.upToLayer < clip.layer) continue;
      std::vector<Stretch> next;
      for (const Stretch& s : stretches) {
        if (!(render.start < s.end - touching && render.end > s.start + touching)) {
          next.push_back(s);
          continue;
        }
        // A clip from 0 to 10 under a render from 4 to 6 leaves 0–4 and 6–10. A render over the
        // whole clip leaves no stretch, yet its sound is still added below.
        if (render.start - s.start > touching) next.push_back({s.start, render.start});
        if (s.end - render.end > touching) next.push_back({render.end, s.end});
      }
      stretches = std::move(next);
    }
    const bool whole = stretches.size() == 1 && std::abs(stretches[0].start - start) <= touching &&
                       std::abs(stretches[0].end - end) <= touching;
    const bool dissolveIn = crossesAsDissolve(clip, bottom);
    bool dissolveOut = false;
    // A dissolve is stored on the clip it leads into, so the one at this clip's end is found on
    // the neighbour that starts there.
    for (const Clip& other : sequence.clips)
      if (&other != &clip && isPicture(other) && other.layer == clip.layer && crossesAsDissolve(other, bottom) &&
          std::abs(other.start.seconds() - end) < together)
        dissolveOut = true;
    const bool travels = heard && whole && clip.soundLead.value_or(0) == 0 && clip.soundTail.value_or(0) == 0 &&
                         !dissolveIn && !dissolveOut;

    for (const Stretch& s : stretches) {
      Clip piece = clip;
      // An uncut clip keeps its exact times instead of taking them through seconds and back.
      const bool same = s.start == start && s.end == end;
      if (!same) piece.start = MediaTime::fromSeconds(s.start);
      if (!clip.hold && !same) {
        // For a clip at 10 with source start 20 and speed 2, the stretch 13–15 reads its source
        // from 26 for 4 s. A hold keeps its source range however it is cut.
        piece.sourceRange.start =
            MediaTime::fromSeconds(clip.sourceRange.start.seconds() + (s.start - start) * clip.speed);
        piece.sourceRange.duration = MediaTime::fromSeconds((s.end - s.start) * clip.speed);
      }
      std::optional<ClipTransition> dissolve;
      if (dissolveIn && std::abs(s.start - start) <= touching) dissolve = clip.transition;
      add(Piece{std::move(piece), true, travels, std::nullopt, std::move(dissolve), pictureGroup(clip.layer), 0});
    }
    if (heard && !travels)
      add(Piece{fitted(clip, asset), false, true, std::nullopt, std::nullopt,
                clip.layer == 0 ? std::string("A1") : pictureGroup(clip.layer) + " sound", 0});
  }

  for (const Render& render : renders) {
    Clip clip;
    clip.id = clip.lineageID = render.id;
    clip.name = render.name;
    clip.kind = ClipKind::video;
    clip.layer = bottom;
    clip.start = MediaTime::fromSeconds(render.start);
    clip.sourceRange = MediaRange(MediaTime::zero, MediaTime::fromSeconds(render.end - render.start));
    clip.speed = 1;
    add(Piece{std::move(clip), true, false, render, std::nullopt, pictureGroup(bottom), 0});
  }
  return out;
}

}  // namespace korvessan::Interchange
