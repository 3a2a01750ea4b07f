// Where an answer's change sits in the kept cuts, and the summary line of a
// kept cut. Nothing here is kept between calls: every query reads the model
// as it is now, and the kept revisions come from the cut projects' cache.

#include "app/kit/KitValues.hpp"
#include "app/models/ChangesFormat.hpp"
#include "app/models/FilmModel.hpp"
#include "core/model/PlainTime.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

constexpr double kTolerance = 0.001;
constexpr double kSlowestSpeed = 0.0001;

// The first story clip (a picture on the sequence's lowest picture layer that
// has a take) that matches, in one pass: the story layer is known only at the
// end, so the first match of every layer is kept until then.
template <typename Match>
const Clip* firstStoryClip(const Sequence& sequence, Match matches) {
  std::optional<int64_t> story;
  std::vector<std::pair<int64_t, const Clip*>> firsts;
  for (const auto& clip : sequence.clips) {
    if (clip.kind != ClipKind::video) continue;
    if (clip.assetID && (!story || clip.layer < *story)) story = clip.layer;
    const bool seen = std::any_of(firsts.begin(), firsts.end(), [&](const auto& f) { return f.first == clip.layer; });
    if (!seen && matches(clip)) firsts.emplace_back(clip.layer, &clip);
  }
  for (const auto& [layer, clip] : firsts)
    if (layer == story.value_or(0)) return clip;
  return nullptr;
}

std::string span(double lower, double upper) {
  return PlainTime::text(lower) + "\u2013" + PlainTime::text(upper);
}

}  // namespace

std::optional<double> FilmHistory::mapTime(double t, const Sequence& from, const Sequence& to) {
  const Clip* c = firstStoryClip(from, [&](const Clip& clip) {
    if (!clip.start.isValid() || clip.start.seconds() - kTolerance > t) return false;
    const MediaTime end = clip.end();
    return end.isValid() && t <= end.seconds() + kTolerance;
  });
  if (!c || !c->assetID || !c->sourceRange.start.isValid()) return std::nullopt;
  const double source = c->sourceRange.start.seconds() + (t - c->start.seconds()) * c->speed;

  const Clip* d = firstStoryClip(to, [&](const Clip& clip) {
    if (clip.assetID != c->assetID) return false;
    const MediaTime start = clip.sourceRange.start;
    if (!start.isValid() || start.seconds() - kTolerance > source) return false;
    const MediaTime end = clip.sourceRange.end();
    return end.isValid() && source <= end.seconds() + kTolerance;
  });
  // The first holding clip decides, even when its place cannot be given.
  if (!d || !d->start.isValid()) return std::nullopt;
  return d->start.seconds() + (source - d->sourceRange.start.seconds()) / std::max(d->speed, kSlowestSpeed);
}

std::optional<CutStretch> FilmHistory::wasRange(const ReviewComment& note, const ReviewCut& cut) const {
  const auto before = cutBefore(cut);
  if (const auto changed = film_.changes().answerRange(note, cut)) {
    const auto now = cutSequence(cut);
    const auto earlier = before ? cutSequence(before) : std::nullopt;
    if (now && earlier) {
      const auto lower = mapTime(changed->lower, *now, *earlier);
      const auto upper = mapTime(changed->upper, *now, *earlier);
      if (lower && upper && *lower <= *upper) return CutStretch{*lower, *upper};
    }
  }
  // The note itself tells, when it was written on the cut before.
  const bool writtenBefore = before ? note.cutID == before->id : !note.cutID.has_value();
  if (!writtenBefore) return std::nullopt;
  if (note.range && note.range->start.isValid() && note.range->end().isValid())
    return CutStretch{note.range->start.seconds(), note.range->end().seconds()};
  if (note.time && note.time->isValid()) return CutStretch{note.time->seconds(), note.time->seconds()};
  return std::nullopt;
}

std::optional<std::string> FilmHistory::changePlace(const ReviewComment& note,
                                                    const std::optional<ReviewCut>& cut) const {
  if (!cut) return std::nullopt;
  const auto changed = film_.changes().answerRange(note, cut);
  if (!changed) return std::nullopt;
  std::string text = "In " + cut->name + " " + span(changed->lower, changed->upper);
  const auto was = wasRange(note, *cut);
  if (!was) return text;
  const auto before = cutBefore(cut);
  return text + ", was " + span(was->lower, was->upper) + " in " + (before ? before->name : "the cut before");
}

std::string FilmHistory::cutSummary(const ReviewCut& cut) const {
  std::vector<std::string> pieces;
  const auto before = cutBefore(cut);
  if (before && cut.name != "Assembly") {
    const auto answered = film_.queries().answers(cut).size();
    if (answered == 1)
      pieces.push_back("Answered 1 note");
    else if (answered > 1)
      pieces.push_back("Answered " + std::to_string(answered) + " notes");
  } else {
    const int circled = film_.director().circledCount();
    pieces.push_back(circled == 1 ? "From 1 circle" : "From " + std::to_string(circled) + " circles");
  }
  if (const auto length = cutDuration(cut)) {
    pieces.push_back(Timecode::duration(*length));
    if (const auto earlier = before ? cutDuration(before) : std::nullopt)
      pieces.push_back(ChangesFormat::signedSeconds(*length - *earlier));
  }
  std::string line;
  for (const auto& piece : pieces) line += (line.empty() ? "" : " \u00b7 ") + piece;
  return line;
}

}  // namespace korvessan
