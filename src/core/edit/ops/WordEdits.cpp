// Talk cut by its words: taking chosen words out of the cut, tightening the
// pauses between words, and the words a track plays.

#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/TranscriptEditing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

// The shortest text that reads back as the same double, with a fraction.
std::string shortestWithFraction(double v) {
  // to_chars without a precision writes the fewest digits that read back as the same double, so
  // 0.1 stays "0.1".
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string text(buffer, result.ptr);
  // A whole number comes out bare, so 2 becomes "2.0". A point, an exponent or the n of inf and
  // nan leaves the text as it is.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::vector<TimelineWord> EditWork::trackWords(Track track) const {
  // Static, so the reference below has an empty list to bind to when there is no context.
  static const std::vector<SourceTranscript> none;
  const std::vector<SourceTranscript>& transcripts = context ? context->transcripts : none;
  // The base audio track reads its words from what spoken() gathers over the sequence; other
  // tracks read them from the clips they hold.
  if (track.audio && track.layer == 0)
    return TranscriptEditing::words(TranscriptEditing::spoken(sequence()), transcripts);
  std::vector<Clip> on;
  for (const Clip& c : clips())
    if (track.holds(c)) on.push_back(c);
  return TranscriptEditing::words(on, transcripts);
}

namespace {

// Cuts the stretches out of every track, latest first, reporting each.
void cutOutWords(EditWork& work, const std::vector<MediaRange>& latestFirst, Outcome& out) {
  // The ranges were worked out on the cut as it stands before the first removal. Going from the
  // end keeps the times of the earlier ones true while later material goes.
  for (const MediaRange& r : latestFirst) {
    double s = r.start.seconds();
    double e = r.end().seconds();
    // Recorded before the removal, while the clips being cut are still there for tracksTouching to
    // find.
    out.changes.push_back(LocalChange{{s, e}, std::nullopt, work.tracksTouching({s, e})});
    if (std::optional<Splice> splice = work.removeRange(r, true)) out.splices.push_back(*splice);
  }
}

}  // namespace

Outcome EditWork::removeWords(const EditOperation& op) {
  if (!op.wordIDs || op.wordIDs->empty()) badArgument("wordIDs lists the words to cut, from korvessan_transcript.");
  std::vector<TimelineWord> words = trackWords(Track{true, 0});
  if (words.empty()) throw KorvessanError("no_words", "This cut has no transcript yet. Transcribe its takes first.");
  std::set<std::string> chosen(op.wordIDs->begin(), op.wordIDs->end());
  std::vector<MediaRange> stretches = TranscriptEditing::deletionRanges(chosen, words);

  std::vector<MediaRange> snapped;
  for (const MediaRange& r : stretches) {
    // Widened outwards to whole frames so that no part of a chosen word is left. Two stretches
    // that were apart can touch or overlap after this, hence the merge below.
    MediaTime s = snapDown(r.start);
    MediaTime e = snapUp(r.end());
    snapped.emplace_back(s, e - s);
  }
  std::stable_sort(snapped.begin(), snapped.end(),
                   [](const MediaRange& a, const MediaRange& b) { return b.start < a.start; });
  std::vector<MediaRange> kept;
  for (const MediaRange& r : snapped) {
    // Starts run downwards here, so a range that reaches the kept one extends it backwards: 4–5 s
    // met after 5–6 s gives one cut of 4–6 s. Left apart, overlapping ranges would take out the
    // shared time twice.
    if (!kept.empty() && r.end() >= kept.back().start) {
      // The later end wins, so 4–7 s met after 5–6 s keeps its full length.
      MediaTime end = std::max(r.end(), kept.back().end());
      kept.back() = MediaRange(r.start, end - r.start);
    } else {
      kept.push_back(r);
    }
  }

  Outcome out;
  cutOutWords(*this, kept, out);
  size_t n = op.wordIDs->size();
  out.summary = "Cut " + std::to_string(n) + " " + (n == 1 ? "word" : "words");
  return out;
}

Outcome EditWork::tightenPauses(const EditOperation& op) {
  if (!op.range) badArgument("range is required: where to look for pauses.");
  // Written as a negated test so that a NaN is refused along with values outside 0 to 60.
  if (!op.longerThan || !(*op.longerThan > 0 && *op.longerThan < 60))
    badArgument("longerThan is the shortest pause to tighten, in seconds.");
  const double longer = *op.longerThan;
  // Zero is allowed and closes the pause. Staying below longerThan means that a pause long enough
  // to qualify has something to lose.
  if (!op.to || !op.to->is_number() || !(op.to->get<double>() >= 0 && op.to->get<double>() < longer))
    badArgument("to is how long each pause becomes, in seconds, less than longerThan.");
  const double to = op.to->get<double>();

  const MediaTime ws = snap(op.range->start);
  const MediaTime we = snap(op.range->end());
  std::vector<TimelineWord> words;
  // A word that merely reaches into the range counts whole, so a pause at the edge is measured
  // from the word's true end or start.
  for (TimelineWord& w : trackWords(Track{true, 0}))
    if (ws < w.range.end() && w.range.start < we) words.push_back(std::move(w));
  if (words.empty())
    throw KorvessanError("no_words", "There are no words between " + tc(ws) + " and " + tc(we) +
                                         " to find pauses from. Transcribe the take first.");

  // An absent list and an empty one differ: without a list the cuts follow the word times alone,
  // while an empty list leaves the pauses untouched.
  const std::optional<std::vector<MediaRange>>& quiet = op.resolved ? op.resolved->quiet : std::nullopt;
  std::vector<MediaRange> cuts;  // earliest first
  for (size_t k = 0; k + 1 < words.size(); ++k) {
    double w = words[k].range.end().seconds();
    double c = words[k + 1].range.start.seconds();
    double gap = c - w;
    // The small margin keeps a pause of just longerThan from qualifying through rounding.
    if (!(gap > longer + 0.000001)) continue;
    // Half of what remains stays on either side: words at 10.0 and 11.2 s with to at 0.4 give a
    // cut of 10.2–11.0 s.
    double from = w + to / 2;
    double until = c - to / 2;
    if (quiet) {
      std::optional<std::pair<double, double>> best;
      // Clips the quiet stretches to this pause and keeps the longest; on a tie the first one
      // found stays.
      for (const MediaRange& q : *quiet) {
        double lo = std::max(w, q.start.seconds());
        double hi = std::min(c, q.end().seconds());
        if (lo < hi && (!best || hi - lo > best->second - best->first)) best = {lo, hi};
      }
      // Something sounds through the whole pause, so it is left alone.
      if (!best) continue;
      // The cut stays within the quiet, even if the pause then ends longer than asked. In the
      // pause of 10.0–11.2 s with quiet at 10.1–10.7 s, the cut is 0.6 s rather than 0.8 s.
      double m = std::min(best->second - best->first, gap - to);
      double mid = (best->first + best->second) / 2;
      from = mid - m / 2;
      until = mid + m / 2;
    }
    // Snapped inwards, the opposite of removeWords, so the words on both sides stay whole. A cut
    // too short to hold a frame collapses and is dropped.
    MediaTime s = snapUp(MediaTime::fromSeconds(std::max(w, from)));
    MediaTime e = snapDown(MediaTime::fromSeconds(std::min(c, until)));
    if (s < e) cuts.emplace_back(s, e - s);
  }

  Outcome out;
  if (cuts.empty()) {
    out.summary = "Found no pauses longer than " + shortestWithFraction(longer) + " s";
    return out;
  }
  // cutOutWords needs the latest cut first.
  std::reverse(cuts.begin(), cuts.end());
  double removed = 0;
  for (const MediaRange& r : cuts) removed += r.duration.seconds();
  cutOutWords(*this, cuts, out);
  out.summary = "Tightened " + std::to_string(cuts.size()) + " " + (cuts.size() == 1 ? "pause" : "pauses") + ", " +
                deltaText(-removed);
  return out;
}

}  // namespace korvessan
