// korvessan_cut_points: measured points to cut on near a moment of the cut,
// near a clip's head and tail, over a stretch of the cut, or over a stretch of
// a take not yet in the cut.

#include "core/KorvessanError.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/edit/CutPointSearch.hpp"
#include "tools/edit/EditArguments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

using Found = CutPointSearch::Found;
using CutPointText::seconds;

// Gives none for anything but a JSON number, so a time sent as text counts as not given.
std::optional<double> numberArgument(const JSONValue& arguments, const char* key) {
  const JSONValue& value = json::member(arguments, key);
  if (!value.is_number()) return std::nullopt;
  return json::asDouble(value);
}

// Seconds of a time; not a number when its timescale is below 1.
double secondsOf(const MediaTime& t) {
  return t.seconds();
}

// One clip to search and where. The pointer leads into the call's own project, so a job must not
// outlive its CutPointCall.
struct Job {
  const Clip* clip = nullptr;
  // In cut seconds; searchJobs converts them to the take's.
  std::vector<std::pair<double, double>> stretches;
  // True for a range, which drops points beyond the clip's part of the take. Otherwise they are
  // kept and marked outside.
  bool insideOnly = false;
};

// One call: the kinds asked, the film as read, and its search by parts.
class CutPointCall {
public:
  CutPointCall(CutPointSearch& searcher, std::set<std::string> asked, double within, const JSONValue& arguments,
               Project film, std::vector<SourceTranscript> words)
      : search(searcher),
        kinds(std::move(asked)),
        reach(within),
        pauses(kinds.count("pause") > 0),
        project(std::move(film)),
        sequence(project.sequence(sequenceIDOf(arguments))),
        names(search.takeNames(project)),
        transcripts(std::move(words)) {
    const JSONValue& atValue = json::member(arguments, "at");
    atGiven = atValue.is_number();
    // `at` is 0 when not given, so test atGiven before using it.
    at = atGiven ? *json::asDouble(atValue) : 0;
  }

  // One stretch of a take, in take seconds.
  ToolResponse inTake(const std::string& assetID, const JSONValue& arguments);
  // The clips and stretches a moment, a clip or a stretch of the cut asks for.
  void findJobs(const JSONValue& arguments);
  // The points the jobs find, nearest the moment first, else in cut order.
  ToolResponse searchJobs();

private:
  // The view points into `arguments`, which must stay alive while it is used; get_ref avoids a
  // view of a temporary copy.
  static std::optional<std::string_view> sequenceIDOf(const JSONValue& arguments) {
    const JSONValue& id = json::member(arguments, "sequenceID");
    if (!id.is_string()) return std::nullopt;
    return std::string_view(id.get_ref<const std::string&>());
  }
  const MediaAsset* asset(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    for (const auto& a : project.assets)
      if (a.id == *id) return &a;
    return nullptr;
  }
  // Takes the dailies don't name are called by their file name without its extension.
  std::string label(const MediaAsset& take) const {
    auto named = names.find(take.id);
    return named != names.end() ? named->second : EditArguments::withoutExtension(take.name);
  }
  // A shot with motion to measure: a freeze, a still image, a graphic or a clip whose asset isn't
  // in the project doesn't count.
  bool pictured(const Clip& clip) const {
    if (clip.kind != ClipKind::video || clip.hold) return false;
    const MediaAsset* take = asset(clip.assetID);
    return take && !take->video.empty() && !take->isImage && !take->graphic;
  }

  CutPointSearch& search;
  const std::set<std::string> kinds;
  const double reach;
  const bool pauses;
  // Members are initialised in the order declared here, whatever the constructor's list says:
  // `pauses` reads `kinds`, `sequence` refers into `project`, and `names` needs both `search` and
  // `project`. Moving one of these above what it depends on would read an object not yet built.
  const Project project;
  const Sequence& sequence;
  const std::map<std::string, std::string> names;
  const std::vector<SourceTranscript> transcripts;
  bool atGiven = false;
  double at = 0;
  std::vector<Job> jobs;
  std::string where;
};

// Works on the take alone, so it needs no jobs and no mapping to the cut. Without sourceRange the
// whole take is asked for, which limit refuses when it is longer than 5 minutes.
ToolResponse CutPointCall::inTake(const std::string& assetID, const JSONValue& arguments) {
  const MediaAsset* take = asset(std::optional<std::string>(assetID));
  if (!take || take->graphic || take->isImage)
    throw KorvessanError("asset_not_found", fmt::format("There’s no take {}. korvessan_dailies lists them.", assetID));
  double d = secondsOf(take->duration);
  const JSONValue& range = json::member(arguments, "sourceRange");
  double start = numberArgument(range, "start").value_or(0);
  double end = numberArgument(range, "end").value_or(d);
  // Written as !(start < d) so that a take whose length isn't a number is refused too.
  if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || !(start < d) || !(start < end))
    badArgument(fmt::format("sourceRange is {{start, end}} inside the take, 0–{}, end after start.", seconds(d)));
  // An end past the take is cut back before the limit is applied: 30–60 s of a 40 s take searches
  // 30–40.
  double h = std::min(d, end);
  CutPointSearch::limit(h - start);
  std::string takeName = label(*take);
  Found found = search.cutPoints(*take, start, h, kinds, takeName);
  JSONValue points = JSONValue::array();
  std::vector<std::string> found_kinds;
  // The points are already in the take's seconds, so they map to themselves.
  auto same = [](double t) { return t; };
  for (const auto& point : found.points) {
    found_kinds.push_back(point.kind);
    // Each kind is recorded even past the 80 points listed, so the counts in "says" cover them
    // all. With 95 points, 80 are listed and "more" is 15.
    if (points.size() < 80) points.push_back(point.json(same, false));
  }
  JSONValue answer = JSONValue::object();
  answer["points"] = std::move(points);
  answer["says"] =
      found.says(kinds, found_kinds, fmt::format("over {}–{} of {}", seconds(start), seconds(h), takeName));
  answer["take"] = takeName;
  if (found.points.size() > 80) answer["more"] = static_cast<int64_t>(found.points.size() - 80);
  return ToolResponse{std::move(answer), {}, {}};
}

// Fills `jobs` and `where` for searchJobs, which must run after it. A range may give many jobs; a
// clip or a moment gives exactly one. Requests that fit no footage throw here, before anything is
// measured.
void CutPointCall::findJobs(const JSONValue& arguments) {
  // The story shots and the narration.
  std::vector<const Clip*> story, narration;
  const int64_t storyLayer = sequence.storyLayer();
  for (const Clip& clip : sequence.clips) {
    if (clip.layer == storyLayer && pictured(clip)) story.push_back(&clip);
    // Narration is a sound clip, on whatever layer, whose take has transcript words; music without
    // words is left out.
    if (clip.kind == ClipKind::audio && clip.assetID &&
        !TranscriptEditing::sourceWords(*clip.assetID, transcripts).empty())
      narration.push_back(&clip);
  }
  // The order matters below: the first clip found under `at` is chosen, and jobs made from a range
  // run in this order.
  std::stable_sort(story.begin(), story.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  std::stable_sort(narration.begin(), narration.end(), [](const Clip* a, const Clip* b) {
    if (a->layer != b->layer) return a->layer < b->layer;
    return a->start < b->start;
  });

  const Clip* chosen = nullptr;

  const JSONValue& rangeValue = json::member(arguments, "range");
  auto clipID = json::asString(json::member(arguments, "clipID"));
  // A range wins over clipID, which then selects nothing.
  if (!rangeValue.is_null()) {
    auto start = numberArgument(rangeValue, "start");
    auto end = numberArgument(rangeValue, "end");
    if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end) || !(*start < *end))
      badArgument("range is {start, end} in cut seconds.");
    std::vector<const Clip*> targets = story;
    // Narration has only pauses to offer, so it joins just when pauses are asked for.
    if (pauses) targets.insert(targets.end(), narration.begin(), narration.end());
    for (const Clip* clip : targets) {
      MediaTime clipEnd = clip->end();
      if (clip->start.timescale < 1 || clipEnd.timescale < 1) continue;
      double s = secondsOf(clip->start), e = secondsOf(clipEnd);
      // Keeps the shared part: a clip at 10–20 s and a range of 15–30 give 15–20. A clip that only
      // touches the range is left out, so no stretch is empty.
      if (s < *end && e > *start) jobs.push_back({clip, {{std::max(s, *start), std::min(e, *end)}}, true});
    }
    if (jobs.empty())
      badArgument(fmt::format("There’s no shot of a take on the story{} over {}–{}.", pauses ? ", or narration," : "",
                              seconds(*start), seconds(*end)));
    where = fmt::format("over {}–{}", seconds(*start), seconds(*end));
  } else {
    if (clipID) {
      // Looks through all clips, not just the story's, so a shot on another layer can be asked for
      // by its id.
      for (const Clip& clip : sequence.clips)
        if (clip.id == *clipID) {
          chosen = &clip;
          break;
        }
      if (!chosen)
        throw KorvessanError("clip_not_found",
                             fmt::format("There’s no clip {} in the cut. korvessan_timeline lists them.", *clipID));
      // Tested before the general refusal below, which would also catch a frozen shot but with a
      // less exact reason.
      if (chosen->hold) badArgument(*clipID + " is a freeze: it has no blinks, action or pauses.");
      const MediaAsset* take = asset(chosen->assetID);
      // A transcript isn't required here, unlike for narration; without one the answer says why
      // there are no pauses.
      bool sound = chosen->kind == ClipKind::audio && take && !take->audio.empty();
      if (!pictured(*chosen) && !sound)
        badArgument(*clipID + " isn’t a shot or the sound of a take: cut points are in the footage.");
    } else {
      if (!atGiven) badArgument("Give clipID, at, range, or assetID with sourceRange.");
      MediaTime length = sequence.duration();
      double duration = secondsOf(length);
      if (!std::isfinite(at) || at < 0 || length.timescale < 1 || at > duration)
        badArgument(fmt::format("at is a moment of the cut, 0–{}.", seconds(duration)));
      // Story shots come first, so at a moment with both a shot and narration the shot is chosen.
      std::vector<const Clip*> under = story;
      under.insert(under.end(), narration.begin(), narration.end());
      for (const Clip* clip : under) {
        MediaTime clipEnd = clip->end();
        if (clip->start.timescale < 1 || clipEnd.timescale < 1) continue;
        // The start counts as inside, with a microsecond of slack for rounding, and the end
        // doesn't: where shots of 0–5 s and 5–9 s meet, a moment of 5 picks the second.
        if (secondsOf(clip->start) <= at + 0.000001 && secondsOf(clipEnd) > at) {
          chosen = clip;
          break;
        }
      }
      if (!chosen)
        badArgument(fmt::format("There’s no shot of a take on the story, or narration, at {}.", seconds(at)));
    }
    if (atGiven) {
      // Needed for clipID with `at`, which hasn't been through the check of the moment above.
      if (!std::isfinite(at)) badArgument("at is a moment of the cut in seconds.");
      // The stretch may run past the clip on either side; with a reach of 1, a moment of 12.4
      // searches 11.4–13.4.
      jobs.push_back({chosen, {{at - reach, at + reach}}, false});
      where = fmt::format("near {}", seconds(at));
    } else {
      double s = secondsOf(chosen->start), e = secondsOf(chosen->end());
      // On a clip shorter than twice the reach these two overlap and find some points twice;
      // searchJobs drops the repeats.
      jobs.push_back({chosen, {{s - reach, s + reach}, {e - reach, e + reach}}, false});
      const MediaAsset* take = asset(chosen->assetID);
      where = "near the head and tail of " + (take ? label(*take) : chosen->name);
    }
  }
}

// Adds up the footage first, then searches stretch by stretch, converts each point to cut seconds,
// drops repeats, sorts and lists the first 80.
ToolResponse CutPointCall::searchJobs() {
  // The footage the jobs ask for, in take seconds.
  double footage = 0;
  for (const Job& job : jobs) {
    double stretch = 0;
    for (const auto& [lo, hi] : job.stretches) stretch += hi - lo;
    // Speed turns cut seconds into footage: 10 s of the cut at speed 2 uses 20 s of the take. The
    // limit covers all jobs together, before any measuring starts.
    footage += job.clip->speed * stretch;
  }
  CutPointSearch::limit(footage);

  Found total;
  std::vector<std::pair<double, JSONValue>> results;
  std::vector<std::string> resultKinds;
  for (const Job& job : jobs) {
    const MediaAsset* take = asset(job.clip->assetID);
    if (!take || job.stretches.empty()) continue;
    std::string takeName = label(*take);
    const double S = secondsOf(job.clip->start), R = secondsOf(job.clip->sourceRange.start), v = job.clip->speed;
    // Take seconds to cut seconds. With a clip starting at 10 in the cut, its source at 30 and
    // speed 2, take second 34 lands at 10 + 4 / 2 = 12. The search below uses the inverse, 30 + 2
    // * (12 - 10) = 34, so the two formulas must change together.
    auto cut = [&](double t) { return S + (t - R) / v; };
    for (const auto& [lo, hi] : job.stretches) {
      Found found = search.cutPoints(*take, R + v * (lo - S), R + v * (hi - S), kinds, takeName);
      // Totals are folded in even for a stretch with no points, since they explain why a kind is
      // missing.
      total.add(found);
      for (const auto& point : found.points) {
        // Judged in take time against the part the clip uses, so a point there lies in footage
        // that a trim could bring in.
        bool inside = job.clip->sourceRange.contains(MediaTime::fromSeconds(point.t));
        if (!inside && job.insideOnly) continue;
        JSONValue object = point.json(cut, !inside);
        // With a single job the clip is named once on the answer instead.
        if (jobs.size() > 1) object["clipID"] = job.clip->id;
        double t = cut(point.t);
        bool repeated = false;
        for (const auto& [earlier, earlierObject] : results)
          if (std::abs(earlier - t) < 0.001 && earlierObject["kind"] == object["kind"]) {
            repeated = true;
            break;
          }
        if (repeated) continue;
        results.emplace_back(t, std::move(object));
      }
    }
  }
  // The sort decides what the limit of 80 leaves out: the points farthest from the moment, or
  // without one the latest in the cut.
  if (atGiven) {
    std::stable_sort(results.begin(), results.end(),
                     [&](const auto& a, const auto& b) { return std::abs(a.first - at) < std::abs(b.first - at); });
  } else {
    std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  JSONValue points = JSONValue::array();
  for (const auto& [t, object] : results) {
    // Counted before the limit, so "says" agrees with the points listed plus "more".
    resultKinds.push_back(object["kind"].get<std::string>());
    if (points.size() < 80) points.push_back(object);
  }
  JSONValue answer = JSONValue::object();
  answer["points"] = std::move(points);
  answer["says"] = total.says(kinds, resultKinds, where);
  if (jobs.size() == 1) {
    answer["clipID"] = jobs.front().clip->id;
    const MediaAsset* take = asset(jobs.front().clip->assetID);
    answer["take"] = take ? label(*take) : jobs.front().clip->name;
  }
  if (results.size() > 80) answer["more"] = static_cast<int64_t>(results.size() - 80);
  return ToolResponse{std::move(answer), {}, {}};
}

}  // namespace

// Settles kinds and reach, reads the film and transcripts once for the whole call, and hands over
// to CutPointCall. Another tool's name gives none rather than an error.
std::optional<ToolResponse> CutPointSearch::invoke(const std::string& name, const JSONValue& arguments) {
  if (name != "korvessan_cut_points") return std::nullopt;

  // Kinds and reach.
  std::set<std::string> kinds;
  if (const JSONValue& list = json::member(arguments, "kinds"); list.is_array()) {
    // Entries that aren't text are skipped; if that leaves no kind, as an empty list does, the
    // call is refused below. Only leaving out the list means all three.
    for (const auto& element : list)
      if (element.is_string()) kinds.insert(element.get<std::string>());
  } else {
    kinds = {"blink", "action", "pause"};
  }
  if (kinds.empty()) badArgument("kinds names at least one of blink, action and pause.");
  double reach = 1;
  // The reach is held between 0.04 and 10 s, so 0 becomes 0.04 and 25 becomes 10. NaN is handled
  // apart because clamp would hand it back unchanged.
  if (auto within = numberArgument(arguments, "within"))
    reach = std::isnan(*within) ? 1 : std::clamp(*within, 0.04, 10.0);

  CutPointCall call(*this, std::move(kinds), reach, arguments, store().read(std::nullopt),
                    store().cuts().transcripts());
  // assetID goes first, so a call that also gives clipID, at or range is answered from the take
  // alone.
  if (auto assetID = json::asString(json::member(arguments, "assetID"))) return call.inTake(*assetID, arguments);
  call.findJobs(arguments);
  return call.searchJobs();
}

}  // namespace korvessan
