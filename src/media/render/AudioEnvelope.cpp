/*
 * Samples the summed dB level of a clip at the times where its slope can change, adds steps where
 * it moves by 2 dB or more, and turns each sample into linear gain with the fades multiplied in.
 * Times are seconds on the cut; the clip's own keys are in source seconds and are converted both
 * ways.
 */
#include "media/render/AudioEnvelope.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan::AudioEnvelope {

std::vector<Point> points(const Clip& clip, double streamDB, double streamFadeIn, double streamFadeOut,
                          const TrackSettings* track, double mixDB, double from, double to) {
  if (!(from < to)) return {};
  const double span = to - from;
  // Each fade gets at most half the span, so the two never overlap: two 3 s fades over 4 s become
  // 2 s each.
  const double fadeIn = std::min(span / 2, std::max(streamFadeIn, clip.fadeIn.value_or(0)));
  const double fadeOut = std::min(span / 2, std::max(streamFadeOut, clip.fadeOut.value_or(0)));
  const double clipStart = clip.start.seconds();
  const double sourceStart = clip.sourceRange.start.seconds();
  const double speed = clip.speed;

  // Level in dB at cut time `x`. With a clip at 10 s, source start 5 s and speed 2, `x` = 12 reads
  // the clip's keys at 9 s, while track keys are read at 12.
  auto level = [&](double x) {
    double s = sourceStart + (x - clipStart) * speed;
    double key = clip.gainKeys ? Keyframe::value(*clip.gainKeys, s).value_or(0) : 0;
    double duck = clip.duckKeys ? Keyframe::value(*clip.duckKeys, s).value_or(0) : 0;
    double trackGain = 0, trackKey = 0;
    if (track) {
      trackGain = track->gainDB.value_or(0);
      if (track->gainKeys) trackKey = Keyframe::value(*track->gainKeys, x).value_or(0);
    }
    return mixDB + trackKey + streamDB + clip.gainDB.value_or(0) + key + duck + trackGain;
  };

  std::set<double> candidates{from, to, from + fadeIn, to - fadeOut};
  // The reverse of the mapping in `level`: a key at source 9 s lands at 10 + (9 - 5) / 2 = 12 s.
  for (const auto* keys : {&clip.gainKeys, &clip.duckKeys})
    if (*keys)
      for (const Keyframe& k : **keys) candidates.insert(clipStart + (k.t - sourceStart) / speed);
  if (track && track->gainKeys)
    for (const Keyframe& k : *track->gainKeys) candidates.insert(k.t);
  std::vector<double> sorted;
  for (double c : candidates)
    if (c >= from - 1e-9 && c <= to + 1e-9) sorted.push_back(c);

  std::vector<double> times;
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    double a = sorted[i], b = sorted[i + 1];
    if (b - a <= 1e-6) continue;
    times.push_back(a);
    double la = level(a), lb = level(b);
    // A level that is no number (gains summed past the double's range) is
    // silence at that point and steps nowhere.
    if (!std::isfinite(la) || !std::isfinite(lb)) continue;
    // A change of 6.5 dB gives n = 6 and so five points in between; the cap of 40 bounds the list
    // for very large changes.
    double change = std::min(std::trunc(std::fabs(lb - la)), 40.0);
    int n = static_cast<int>(change);
    for (int j = 1; j < n && n >= 2; ++j) times.push_back(a + (b - a) * j / n);
  }
  // The loop adds only the start of each stretch, so the end is added here.
  if (!sorted.empty()) times.push_back(sorted.back());

  std::vector<Point> out;
  out.reserve(times.size());
  for (double x : times) {
    double l = level(x);
    double g = std::isfinite(l) ? std::pow(10.0, l / 20) : 0;
    if (fadeIn > 0 && x < from + fadeIn) g *= std::max((x - from) / fadeIn, 0.0);
    if (fadeOut > 0 && x > to - fadeOut) g *= std::max((to - x) / fadeOut, 0.0);
    if (!(g > 0)) g = 0;  // NaN too
    out.push_back(Point{x, static_cast<float>(g)});
  }
  return out;
}

}  // namespace korvessan::AudioEnvelope
