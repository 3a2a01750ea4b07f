// Another take of the same moment under a clip: lined up by the words spoken,
// by the head or by the tail, the rest of the cut rippling to the new length.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/TranscriptEditing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Gives the larger of two times; with earlier below it is used to clamp ranges to the take.
MediaTime later(const MediaTime& a, const MediaTime& b) {
  return a < b ? b : a;
}

MediaTime earlier(const MediaTime& a, const MediaTime& b) {
  return b < a ? b : a;
}

// Moves the keys by `by` seconds; an empty optional stays empty.
void shiftKeys(std::optional<std::vector<Keyframe>>& keys, double by) {
  if (keys)
    for (Keyframe& k : *keys) k.t += by;
}

}  // namespace

// Works out a new source start and length in one of three ways, then swaps the take, carries the
// keys along and ripples the difference. The clip is replaced only after the new range has proved
// valid, so the errors before that leave the cut alone.
Outcome EditWork::replaceTake(const EditOperation& op) {
  size_t i = clipIndex(op.clipID, "clipID");
  // This is a copy because the old end, label and source start are still needed after the clip in
  // the list has been overwritten.
  const Clip clip = clips()[i];
  const MediaAsset* oldTake = clip.hold || clip.kind == ClipKind::title ? nullptr : assetOf(clip);
  if (!oldTake) badArgument("replaceTake swaps the footage of a clip.");
  const MediaAsset& take = asset(op.withAssetID, "withAssetID");
  if (clip.kind != ClipKind::audio && take.video.empty()) badArgument(take.name + " has no picture.");
  const std::string align = op.alignOn.value_or("words");
  if (align != "words" && align != "head" && align != "tail") badArgument("alignOn is words, head or tail.");

  const MediaTime oldStart = clip.sourceRange.start;
  const MediaTime oldDur = clip.sourceRange.duration;
  const MediaTime zero = MediaTime::zero;
  MediaTime start;
  MediaTime length;
  std::vector<std::string> warnings;
  if (align == "head") {
    // A still keeps the old range as it is, with no clamping to a duration.
    if (take.isImage) {
      start = oldStart;
      length = oldDur;
    } else {
      // Keeps the old in point unless the new take is too short for it, then moves it back. For a
      // clip of 5 s from 8 s, a 10 s take gives start 5 and length 5; a 3 s take gives start 0 and
      // length 3.
      start = earlier(oldStart, later(take.duration - oldDur, zero));
      length = earlier(take.duration - start, oldDur);
    }
  } else if (align == "tail") {
    // Keeps the out point's distance from the end of the take. With an old take of 20 s and a clip
    // from 12 to 16 s, a 15 s take ends at 11 and starts at 7. In a 6 s take that distance would
    // put the end at 2, so it is raised to the clip's length, 4, and the start is 0.
    const MediaTime oldEnd = oldStart + oldDur;
    MediaTime end = oldEnd;
    if (!take.isImage)
      end = later(earlier(take.duration, oldDur), earlier(take.duration - (oldTake->duration - oldEnd), take.duration));
    start = later(end - oldDur, zero);
    length = end - start;
  } else {
    static const std::vector<SourceTranscript> none;
    const std::vector<SourceTranscript>& transcripts = context ? context->transcripts : none;
    std::vector<TranscriptWord> line;
    for (TranscriptWord& w : TranscriptEditing::sourceWords(oldTake->id, transcripts)) {
      // A word belongs to the clip when its midpoint lies in the range, the end excluded, so a
      // word cut by an edit counts on one side only.
      MediaTime mid = MediaTime::fromSeconds((w.range.start.seconds() + w.range.end().seconds()) * 0.5);
      if (oldStart <= mid && mid < oldStart + oldDur) line.push_back(std::move(w));
    }
    if (line.empty())
      throw KorvessanError("no_words",
                           label(clip) + " has no transcript to line up. Transcribe it, or align on head or tail.");
    std::vector<TranscriptWord> fresh = TranscriptEditing::sourceWords(take.id, transcripts);
    if (fresh.empty())
      throw KorvessanError("no_words", take.name + " has no transcript. Transcribe it, or align on head or tail.");
    std::vector<std::string> lineTexts;
    std::vector<std::string> freshTexts;
    for (const TranscriptWord& w : line) lineTexts.push_back(w.text);
    for (const TranscriptWord& w : fresh) freshTexts.push_back(w.text);
    auto pairs = TranscriptEditing::align(lineTexts, freshTexts);
    size_t d = pairs.size();
    size_t n = line.size();
    // At least half the words must match, rounded down: of 9 words, 4 are enough and 3 aren't. A
    // line of one word needs that word.
    if (d == 0 || (n != 1 && d < n / 2)) badArgument(take.name + " doesn't have this line.");
    if (d < n)
      warnings.push_back(take.name + " reads it differently: " + std::to_string(d) + " of " + std::to_string(n) +
                         " words match.");
    auto [a, b] = pairs.front();
    auto [c, e] = pairs.back();
    // Carries over the pause between the in point and the first matched word. With the in point at
    // 10 s, the word at 10.4 s and the same word at 3 s in the new take, the start becomes 2.6 s.
    MediaTime lead = line[a].range.start - oldStart;
    MediaTime s0 = fresh[b].range.start - lead;
    // Up to half a frame before the take's start is tolerated and clamped to zero below; more than
    // that is an error.
    if (s0.seconds() < -frame() / 2)
      badArgument(take.name + " starts only " + fmt::format("{:.2f}", fresh[b].range.start.seconds()) +
                  " s before the line; there isn't enough take before it.");
    // The tail is negative when the last word runs past the out point. It then counts as zero, so
    // the new reading keeps that whole word.
    MediaTime tail = oldStart + oldDur - line[c].range.end();
    MediaTime end = earlier(take.duration, fresh[e].range.end() + later(tail, zero));
    start = later(s0, zero);
    length = snap(end - start);
    // Snapping can push the range past the end of the take; the length is then taken again from
    // what remains, with snapDown.
    if (take.duration < start + length) length = snapDown(take.duration - start);
  }
  if (!MediaRange(start, length).isValid()) badArgument(take.name + " is too short to use here.");

  // Key times move as far as the source start did, so each key keeps its distance from the in
  // point.
  const double moved = (start - oldStart).seconds();
  Clip swapped = clip;
  swapped.assetID = take.id;
  swapped.name = take.name;
  swapped.sourceRange = MediaRange(start, length);
  if (swapped.effects)
    for (ClipEffect& fx : *swapped.effects)
      if (fx.keys)
        for (auto& [name, list] : *fx.keys)
          for (Keyframe& k : list) k.t += moved;
  shiftKeys(swapped.gainKeys, moved);
  shiftKeys(swapped.duckKeys, moved);
  // Overrides are keyed by stream id, so those with no matching stream in the new take are
  // dropped. Erasing returns the next iterator, which keeps the loop valid.
  for (auto it = swapped.audioOverrides.begin(); it != swapped.audioOverrides.end();) {
    bool kept = std::any_of(take.audio.begin(), take.audio.end(),
                            [&](const AudioStream& s) { return std::to_string(s.id) == it->first; });
    it = kept ? std::next(it) : swapped.audioOverrides.erase(it);
  }
  clips()[i] = swapped;

  const MediaTime oldEnd = clip.end();
  const MediaTime newEnd = swapped.end();
  const MediaTime delta = newEnd - oldEnd;
  Outcome out;
  if (op.ripple.value_or(true) && delta.isValid() && std::fabs(delta.seconds()) > 1e-9) {
    // On layer 0 this stays empty; on another layer it names the clip's own track, which is then
    // passed to shift.
    std::optional<Track> own;
    if (swapped.layer != 0) own = Track{swapped.kind == ClipKind::audio, swapped.layer};
    if (zero < delta) {
      if (std::optional<Splice> splice = shift(oldEnd, delta, swapped.id, own)) out.splices.push_back(*splice);
    } else if (!own) {
      // For a shorter clip on layer 0, the time it no longer fills is removed: an end going from
      // 20 to 18 s removes 2 s from 18 s on, with the clip itself excepted.
      out.splices.push_back(removeRange(MediaRange(newEnd, zero - delta), Except{swapped.id}));
    } else {
      shift(oldEnd, delta, swapped.id, own);
    }
  }

  out.summary = "Used " + label(swapped) + "\u2019s reading for " + label(clip);
  bool withSound = swapped.kind == ClipKind::video && swapped.layer == 0 && !swapped.hold && !take.audio.empty();
  // The start on the timeline doesn't change, so the two spans differ only in their ends.
  out.changes.push_back(
      LocalChange{{clip.start.seconds(), oldEnd.seconds()},
                  SecondsSpan{clip.start.seconds(), newEnd.seconds()},
                  withSound ? std::vector<std::string>{"A1", "V1"} : std::vector<std::string>{swapped.trackName()}});
  out.warnings = std::move(warnings);
  return out;
}

}  // namespace korvessan
