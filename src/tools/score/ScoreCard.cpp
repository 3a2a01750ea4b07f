/*
 * Turns one cut into a JSON card of scores and lists what got worse between two cards. score()
 * settles which cut is meant, reads the film at that cut's own edit revision, and passes the story
 * clips, sorted by start, to the helpers for pace, cut points and shared material. Descriptive
 * values go straight on the card, while numbers meant for comparison go into its "measures"
 * object, the only part worse() reads. A measure with nothing to rest on, such as notes without a
 * turnover, is left out instead of set to zero, and worse() passes over names that either card
 * lacks.
 */
#include "tools/score/ScoreCard.hpp"

#include "core/KorvessanError.hpp"
#include "core/interchange/Values.hpp"
#include "core/model/Project.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace korvessan {

namespace {

// The scale sets the decimals kept: with 100, 2.346 becomes 234.6, then 235, then 2.35.
double rounded(double x, double scale) {
  return std::round(x * scale) / scale;  // std::round takes halves away from zero
}
JSONValue twoPlaces(double x) {
  return rounded(x, 100);
}

std::string joinedNames(const std::vector<ReviewCut>& cuts) {
  std::string names;
  for (const ReviewCut& c : cuts) names += (names.empty() ? "" : ", ") + c.name;
  return names;
}

// An id must match exactly, a name in any case, and the first match in list order wins. score()
// passes the cuts oldest first, so of two cuts with the same name the older is taken. The result
// refers into `cuts`, which must outlive it.
const ReviewCut& find(const std::string& wanted, const std::vector<ReviewCut>& cuts) {
  const std::string lower = text::lowercased(wanted);
  for (const ReviewCut& c : cuts)
    if (c.id == wanted || text::lowercased(c.name) == lower) return c;
  throw KorvessanError("bad_argument", "There's no cut " + wanted + ". Cuts: " + joinedNames(cuts) + ".");
}

std::vector<Clip> story(const Sequence& sequence) {
  const int64_t layer = sequence.storyLayer();
  std::vector<Clip> clips;
  for (const Clip& c : sequence.clips)
    if (c.kind == ClipKind::video && c.layer == layer) clips.push_back(c);
  // Stable, so clips with equal starts keep the order they have in the sequence. cutPoints()
  // depends on this sorting, since it takes the first clip as the opening.
  std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
  return clips;
}

// Null keeps "no shots here" apart from an average of zero, and avoids dividing by zero.
JSONValue meanOrNull(const std::vector<double>& values) {
  if (values.empty()) return nullptr;
  double sum = 0;
  for (double v : values) sum += v;
  return twoPlaces(sum / double(values.size()));
}

JSONValue pace(const std::vector<Clip>& clips, double length) {
  std::vector<double> durations;
  for (const Clip& c : clips) durations.push_back(c.duration().seconds());
  // Sorted as a copy, because durations[i] must go on matching clips[i] in the quarters below.
  std::vector<double> sorted = durations;
  std::sort(sorted.begin(), sorted.end());
  const bool none = sorted.empty();
  JSONValue quarters = JSONValue::array();
  for (int q = 0; q < 4; ++q) {
    std::vector<double> starting;
    for (size_t i = 0; i < clips.size(); ++i) {
      const double s = clips[i].start.seconds();
      // A shot belongs to the quarter it starts in, with its whole duration. In a 40 second cut
      // the second quarter takes starts from 10 up to but not including 20, so a shot from 19 to
      // 25 adds all 6 seconds there and nothing to the third.
      if (length * q * 0.25 <= s && s < length * (q + 1) * 0.25) starting.push_back(durations[i]);
    }
    quarters.push_back(meanOrNull(starting));
  }
  // The median is the element at half the count, so durations of 2, 3, 5 and 8 give 5, the upper
  // of the middle two and not their mean.
  return {{"shots", clips.size()},
          {"averageShot", meanOrNull(durations)},
          {"medianShot", none ? JSONValue(nullptr) : twoPlaces(sorted[sorted.size() / 2])},
          {"shortest", none ? JSONValue(nullptr) : twoPlaces(sorted.front())},
          {"longest", none ? JSONValue(nullptr) : twoPlaces(sorted.back())},
          {"averageShotByQuarter", std::move(quarters)}};
}

// The words heard in the cut: transcripts of the story pictures and of the
// first sound track, inside each clip's source range.
std::string heardText(const Sequence& sequence, const std::vector<SourceTranscript>& transcripts) {
  std::map<std::string, const SourceTranscript*> byAsset;
  // emplace keeps the first transcript of an asset and ignores later ones. The map holds pointers
  // into `transcripts`.
  for (const SourceTranscript& t : transcripts) byAsset.emplace(t.assetID, &t);
  const int64_t layer = sequence.storyLayer();
  std::vector<Clip> heard;
  for (const Clip& c : sequence.clips)
    if ((c.kind == ClipKind::video && c.layer == layer) || (c.kind == ClipKind::audio && c.layer == 0))
      heard.push_back(c);
  std::stable_sort(heard.begin(), heard.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
  std::string words;
  for (const Clip& c : heard) {
    if (!c.assetID) continue;
    auto found = byAsset.find(*c.assetID);
    if (found == byAsset.end()) continue;
    // A word counts by where it starts, not where it ends. For a source range of 10 to 14, a word
    // starting at 13.9 is taken whole, while one starting at 9.9 or at 14 is left out.
    const MediaTime from = c.sourceRange.start, to = c.sourceRange.end();
    for (const TranscriptWord& w : found->second->words)
      if (!(w.range.start < from) && w.range.start < to) words += (words.empty() ? "" : " ") + w.text;
  }
  return ScoreCard::normalized(words);
}

std::vector<double> cutPoints(const std::vector<Clip>& clips) {
  std::vector<double> points;
  // The first clip's start opens the film and is no cut, so n clips give at most n - 1 points.
  for (size_t i = 1; i < clips.size(); ++i) {
    const double s = clips[i].start.seconds();
    // A set: each time once, and every not-a-number once as well.
    if (std::none_of(points.begin(), points.end(),
                     [&](double p) { return p == s || (std::isnan(p) && std::isnan(s)); }))
      points.push_back(s);
  }
  return points;
}

// The share of `points` that have some point of `other` within the tolerance. Points 5, 10 and 15
// against 5.1 and 15.05 with a tolerance of 0.125 match twice, giving 0.67. The order of the
// arguments matters, and with no points the share is 0, even if `other` is empty too.
double matchedShare(const std::vector<double>& points, const std::vector<double>& other, double tolerance) {
  if (points.empty()) return 0;
  size_t matched = 0;
  for (double p : points)
    if (std::any_of(other.begin(), other.end(), [&](double o) { return std::abs(p - o) <= tolerance; })) ++matched;
  return rounded(double(matched) / double(points.size()), 100);
}

// Overlap is measured in source seconds, then divided by the clip's speed to compare with its
// duration. A 4 second clip at speed 2 showing source 10 to 18, against a reference showing 14 to
// 20, overlaps by 4 source seconds, which is 2 of its own 4, so the share is 0.5.
double sameMaterial(const std::vector<Clip>& clips, const std::vector<Clip>& reference) {
  double shared = 0, whole = 0;
  for (const Clip& c : clips) {
    whole += c.duration().seconds();
    for (const Clip& r : reference) {
      if (c.assetID != r.assetID) continue;
      const double rStart = r.sourceRange.start.seconds();
      if (std::isnan(rStart)) continue;
      const double rEnd = r.sourceRange.end().seconds();
      double cStart = c.sourceRange.start.seconds(), cEnd = c.sourceRange.end().seconds();
      // A bound that is not a number takes the reference clip's value, so it doesn't narrow the
      // overlap.
      if (std::isnan(cEnd)) cEnd = rEnd;
      if (std::isnan(cStart)) cStart = rStart;
      const double overlap = std::max(0.0, std::min(cEnd, rEnd) - std::max(cStart, rStart));
      shared += overlap / c.speed;
    }
  }
  // Written as a negation so that a total that is not a number also gives 0. The cap at 1 below is
  // needed because several reference clips can overlap the same stretch of one clip, each adding
  // to `shared`.
  if (!(whole > 0)) return 0;
  return rounded(std::min(shared / whole, 1.0), 100);
}

}  // namespace

// A gap is only remembered, and its space is written when the next kept character arrives, so none
// appears at either end: " Don't stop! " becomes "don t stop". Combining marks are kept with their
// letters, and malformed UTF-8 counts as a gap. Both sides of the must-keep search go through
// here, so they differ in neither case nor punctuation.
std::string ScoreCard::normalized(std::string_view text) {
  const std::string lower = text::lowercased(text);
  std::string out;
  bool gap = false;
  int32_t i = 0;
  const int32_t n = int32_t(lower.size());
  while (i < n) {
    const int32_t begin = i;
    UChar32 c;
    U8_NEXT(lower.data(), i, n, c);
    const bool kept = c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(lower, size_t(begin), size_t(i - begin));
  }
  return out;
}

JSONValue ScoreCard::score(ToolRuntime& runtime, const std::optional<std::string>& cutName,
                           const std::optional<std::string>& referenceName) {
  ProjectStore& store = runtime.store();
  // Oldest first: the store lists the newest first.
  std::vector<ReviewCut> cuts = store.cuts().cuts();
  std::reverse(cuts.begin(), cuts.end());
  const ReviewCut* chosen = nullptr;
  if (cutName) {
    chosen = &find(*cutName, cuts);
  } else {
    if (cuts.empty()) throw KorvessanError("no_cut", "This film has no cut to score.");
    // Only a strictly later time replaces the choice, so among equal times the first in this order
    // stays.
    chosen = &cuts.front();
    for (const ReviewCut& c : cuts)
      if (c.createdAt > chosen->createdAt) chosen = &c;
  }
  const ReviewCut cut = *chosen;

  const Project film = store.read(cut.editRevision);
  const Sequence& sequence = film.sequence(cut.sequenceID);
  const std::vector<Clip> clips = story(sequence);
  const double length = sequence.duration().seconds();
  JSONValue card{{"film", film.name}, {"cut", cut.name}, {"editRevision", cut.editRevision}};
  card["length"] = twoPlaces(length);
  card["pace"] = pace(clips, length);
  JSONValue measures = JSONValue::object();

  const Brief brief = store.brief().brief();
  // Both differences are negative inside the brief's range, and the 0.0 then wins. With a brief of
  // 60 to 90 and a length of 95.26 they are -35.26 and 5.26, so the measure is 5.3. A missing
  // maximum becomes minus infinity, which can never be the largest.
  const double tooShort = brief.lengthMin.value_or(0) - length;
  const double tooLong = brief.lengthMax ? length - *brief.lengthMax : -std::numeric_limits<double>::infinity();
  measures["lengthOffSeconds"] = rounded(std::max({tooShort, tooLong, 0.0}), 10);

  const std::string heard = heardText(sequence, store.cuts().transcripts());
  if (!brief.mustKeep.empty()) {
    JSONValue items = JSONValue::array();
    int64_t missing = 0;
    for (const std::string& item : brief.mustKeep) {
      const std::string wanted = normalized(item);
      // An item made only of punctuation normalizes to nothing, and an empty string would be found
      // in any text, so it is counted as missing instead.
      const bool found = !wanted.empty() && heard.find(wanted) != std::string::npos;
      if (!found) ++missing;
      items.push_back({{"item", item}, {"inTheWords", found}});
    }
    card["mustKeep"] = std::move(items);
    measures["mustKeepNotHeard"] = missing;
  }

  std::optional<Turnover> behind;
  for (const Turnover& t : store.turnovers().turnovers())
    if (t.resultCutID == cut.id) {
      behind = t;
      break;
    }
  if (behind) {
    int64_t done = 0, cant = 0, notDone = 0;
    for (const std::string& id : behind->noteIDs) {
      auto found = behind->progress.find(id);
      // A note without recorded progress counts as queued, hence as not done. A "cant" note is
      // counted under both cant and notDone: of five notes with three done, one cant and one
      // queued, notesNotDone is 2.
      const NoteProgress progress = found == behind->progress.end() ? NoteProgress::queued : found->second;
      if (progress == NoteProgress::done)
        ++done;
      else
        ++notDone;
      if (progress == NoteProgress::cant) ++cant;
    }
    card["notes"] = {{"turnover", behind->number}, {"notes", behind->noteIDs.size()}, {"done", done}, {"cant", cant}};
    measures["notesNotDone"] = notDone;
  }

  const JSONValue check =
      runtime.invoke("korvessan_check", {{"revision", cut.editRevision}, {"checks", {"sound", "framing", "cuts"}}})
          .value;
  const JSONValue* loudness = check.is_object() && check.contains("loudness") ? &check["loudness"] : nullptr;
  // Only an explicit false under "ready" counts as off target. A missing or non-boolean value
  // gives 0.
  const bool offTarget = loudness && loudness->is_object() && loudness->contains("ready") &&
                         (*loudness)["ready"].is_boolean() && !(*loudness)["ready"].get<bool>();
  measures["soundOffTarget"] = offTarget ? 1 : 0;
  measures["framingProblems"] =
      check.is_object() && check.contains("framing") && check["framing"].is_array() ? check["framing"].size() : 0;
  // Without a list of cuts these measures stay absent, so a comparison doesn't mistake an
  // unanswered check for zero problems.
  if (check.is_object() && check.contains("cuts") && check["cuts"].is_array()) {
    int64_t jumps = 0, midWord = 0;
    for (const JSONValue& problem : check["cuts"]) {
      if (!problem.is_object() || !problem.contains("kind") || !problem["kind"].is_string()) continue;
      if (problem["kind"] == "jumpCut") ++jumps;
      if (problem["kind"] == "midWord") ++midWord;
    }
    measures["jumpCuts"] = jumps;
    measures["cutsInsideWords"] = midWord;
    if (check.contains("moreCutProblems") && check["moreCutProblems"].is_number())
      measures["moreCutProblems"] = check["moreCutProblems"];
  }
  card["check"] = check;

  // Looked for only once the check has run, so the check's own failure is
  // the one a caller hears first.
  if (referenceName) {
    const ReviewCut& reference = find(*referenceName, cuts);
    const Project referenceFilm = store.read(reference.editRevision);
    const Sequence& referenceSequence = referenceFilm.sequence(reference.sequenceID);
    const std::vector<Clip> referenceClips = story(referenceSequence);
    const double rate = double(sequence.frameRate.numerator) / double(sequence.frameRate.denominator);
    // Three frames at the scored cut's rate, 0.125 seconds at 24 frames a second. The same
    // tolerance serves both directions, even if the reference runs at another rate.
    const double tolerance = 3 / rate;
    const std::vector<double> P = cutPoints(clips), R = cutPoints(referenceClips);
    // Precision falls when this cut has cuts the reference lacks, recall when it misses some of
    // the reference's. With five cuts, all among the reference's ten well-spaced ones, precision
    // is 1 and recall 0.5.
    measures["cutPointPrecision"] = matchedShare(P, R, tolerance);
    measures["cutPointRecall"] = matchedShare(R, P, tolerance);
    measures["sameMaterial"] = sameMaterial(clips, referenceClips);
    card["reference"] = {{"cut", reference.name},
                         {"length", twoPlaces(referenceSequence.duration().seconds())},
                         {"shots", referenceClips.size()}};
  }

  std::vector<EditorRun> counted;
  // With a turnover behind the cut, only that turnover's runs count; otherwise every assemble run
  // in the store does.
  for (const EditorRun& run : store.runs().runs())
    if (behind ? run.turnoverID == behind->id : run.job == EditorJob::assemble) counted.push_back(run);
  if (!counted.empty()) {
    double seconds = 0, spend = 0;
    int64_t calls = 0, tokens = 0;
    JSONValue runs = JSONValue::array();
    for (const EditorRun& run : counted) {
      // A run without an end is timed up to its last update, and one that never started adds no
      // time.
      if (run.startedAt) seconds += run.endedAt.value_or(run.updatedAt) - *run.startedAt;
      calls += int64_t(store.runs().activity(run.id, 100'000).size());
      tokens += run.tokens.value_or(0);
      spend += run.spend.value_or(0);
      runs.push_back({{"job", enumName(run.job)},
                      {"program", run.program},
                      {"state", enumName(run.state)},
                      {"invocations", run.invocations}});
    }
    measures["runSeconds"] = std::round(seconds);
    measures["toolCalls"] = calls;
    // A total of zero is left out, so runs that report no figure don't look free beside a card
    // that has one.
    if (tokens > 0) measures["tokens"] = tokens;
    if (spend > 0) measures["spend"] = rounded(spend, 100);
    card["runs"] = std::move(runs);
  }
  card["measures"] = std::move(measures);
  return card;
}

std::vector<std::string> Bench::worse(const JSONValue& than, const JSONValue& card) {
  // A measure named in neither set is taken as better when lower, so a new one where higher is
  // better must be added here, or its gains will be reported as losses.
  static const std::set<std::string> higherIsBetter = {"cutPointPrecision", "cutPointRecall", "sameMaterial"};
  static const std::set<std::string> cost = {"runSeconds", "toolCalls", "tokens", "spend"};
  auto measuresOf = [](const JSONValue& c) -> const JSONValue* {
    if (!c.is_object() || !c.contains("measures") || !c["measures"].is_object()) return nullptr;
    return &c["measures"];
  };
  const JSONValue* before = measuresOf(than);
  const JSONValue* after = measuresOf(card);
  if (!before || !after) return {};
  std::vector<std::string> names;
  for (const auto& [name, value] : after->items()) names.push_back(name);
  std::sort(names.begin(), names.end());
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    if (!before->contains(name) || !(*before)[name].is_number() || !(*after)[name].is_number()) continue;
    const double b = (*before)[name].get<double>(), n = (*after)[name].get<double>();
    // Costs may grow by a quarter before they count: 100 calls to 125 passes, 126 is reported. The
    // other measures have no such slack, so one more jump cut is enough. The 1e-9 only absorbs
    // floating-point error.
    const bool worse = cost.count(name)             ? b * 1.25 + 1e-9 < n
                       : higherIsBetter.count(name) ? n < b - 1e-9
                                                    : b + 1e-9 < n;
    if (worse) lines.push_back(name + " went from " + Interchange::number(b) + " to " + Interchange::number(n));
  }
  return lines;
}

}  // namespace korvessan
