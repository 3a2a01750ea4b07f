/*
 * Finds blinks, peaks of action and pauses in one stretch of a take and turns them into a single
 * list sorted by time. cutPoints does the search, taking the first two kinds from picture
 * measurements and the pauses from the transcript, and works in take seconds throughout. Its
 * result also records why a kind may be missing. A caller searching several stretches folds those
 * records together with add, maps each point to its own clock through json, and lets says word the
 * outcome.
 */
#include "tools/edit/CutPointSearch.hpp"

#include "core/KorvessanError.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/FootageNames.hpp"
#include "core/edit/TranscriptEditing.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "media/checks/CutPoints.hpp"
#include "tools/edit/Measurements.hpp"
#include "tools/runtime/CallContext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace CutPointText {

std::string name(const std::string& kind) {
  if (kind == "action") return "peak of action";
  return kind;
}

std::string plural(const std::string& kind) {
  if (kind == "blink") return "blinks";
  if (kind == "action") return "peaks of action";
  if (kind == "pause") return "pauses";
  return kind;
}

std::string seconds(double value) {
  return fmt::format("{:.2f} s", value);
}

double rounded(double value, double scale) {
  return std::round(value * scale) / scale;
}

}  // namespace CutPointText

// Times go through `cut` before rounding, so the milliseconds are those of the clock the caller
// reads. `end` isn't written out.
JSONValue CutPointSearch::Found::Point::json(const std::function<double(double)>& cut, bool outside) const {
  using CutPointText::rounded;
  JSONValue out = JSONValue::object();
  out["t"] = rounded(cut(t), 1000);
  out["kind"] = kind;
  out["strength"] = rounded(strength, 100);
  if (who) out["who"] = *who;
  if (from) out["from"] = rounded(cut(*from), 1000);
  if (to) out["to"] = rounded(cut(*to), 1000);
  if (outside) out["outside"] = true;
  return out;
}

// Start from a default Found: words and picture begin true and stay so only while each added
// search has them. The first take named is kept.
void CutPointSearch::Found::add(const Found& other) {
  faceSeconds += other.faceSeconds;
  words = words && other.words;
  picture = picture && other.picture;
  if (take.empty()) take = other.take;
}

// `found` holds one kind per point, so the counts can cover more points than the answer lists.
std::string CutPointSearch::Found::says(const std::set<std::string>& kinds, const std::vector<std::string>& found,
                                        const std::string& where) const {
  auto count = [&](const std::string& kind) {
    return static_cast<int64_t>(std::count(found.begin(), found.end(), kind));
  };
  std::vector<std::string> parts;
  for (const std::string kind : {"blink", "action", "pause"}) {
    if (!kinds.count(kind)) continue;
    int64_t n = count(kind);
    parts.push_back(fmt::format("{} {}", n, n == 1 ? CutPointText::name(kind) : CutPointText::plural(kind)));
  }
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The last join is " and ", the earlier ones commas; a single part gets neither.
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  text += " " + where + ".";
  std::string name = take.empty() ? "The take" : take;
  bool pictureKinds = kinds.count("blink") || kinds.count("action");
  // Sound only is the stronger reason, so the sentence about faces is tried only when there is a
  // picture. That one also needs under half a second of face seen: after 3 s of face without a
  // blink, the count of 0 stands alone.
  if (!picture && pictureKinds) {
    text += " " + name + " is sound only, so it has no blinks or action.";
  } else if (kinds.count("blink") && count("blink") == 0 && faceSeconds < 0.5) {
    text += " No face there is turned to the camera and near enough to see its eyes, so there are no blinks to cut on.";
  }
  if (kinds.count("pause") && count("pause") == 0 && !words)
    text += " " + name + " has no transcript, so no pauses: korvessan_transcribe makes one.";
  return text;
}

// Measures only what the asked kinds need: a call for pauses alone never touches the picture.
// `name` serves only the wording in says.
CutPointSearch::Found CutPointSearch::cutPoints(const MediaAsset& take, double from, double to,
                                                const std::set<std::string>& kinds, const std::string& name) {
  checkCancellation();
  Found found;
  found.picture = !take.video.empty() && !take.isImage;
  found.take = name;
  std::vector<Found::Point> blinks, actions, pauses;
  if (found.picture && (kinds.count("blink") || kinds.count("action"))) {
    PictureCuts measured = Measurements::current().pictureCuts(take, from, to, cacheDirectory());
    found.faceSeconds = measured.faceSeconds;
    if (kinds.count("blink"))
      for (const auto& blink : measured.blinks) {
        Found::Point point{blink.t, "blink", blink.depth, std::nullopt, std::nullopt, std::nullopt, blink.end};
        // With one face `who` stays empty. With more, x below 0.4 is left, above 0.6 right, and
        // both limits themselves are middle.
        if (measured.faces >= 2) point.who = blink.x < 0.4 ? "left" : blink.x > 0.6 ? "right" : "middle";
        blinks.push_back(point);
      }
    if (kinds.count("action"))
      for (const auto& action : measured.actions) actions.push_back({action.t, "action", action.strength});
  }
  if (kinds.count("pause")) {
    auto words = TranscriptEditing::sourceWords(take.id, store().cuts().transcripts());
    found.words = !words.empty();
    double length = take.duration.seconds();
    // A length that isn't finite is passed on as unknown.
    auto known = std::isfinite(length) ? std::optional<double>(length) : std::nullopt;
    for (const auto& gap : CutPoints::pauses(words, from, to, known, 0.25)) {
      // The middle of the gap, held inside the stretch: for a gap of 4–7 s searched from 6 s, the
      // middle 5.5 moves to 6. from and to keep the gap's own ends.
      double t = std::min(std::max((gap.start + gap.end) / 2, from), to);
      // A gap of 0.4 s scores 0.5, or 0.7 after a sentence; from 0.8 s on it is 1.
      double strength = std::min((gap.end - gap.start) / 0.8 + (gap.afterSentence ? 0.2 : 0), 1.0);
      pauses.push_back({t, "pause", strength, std::nullopt, gap.start, gap.end, std::nullopt});
    }
  }
  found.points = std::move(blinks);
  found.points.insert(found.points.end(), actions.begin(), actions.end());
  found.points.insert(found.points.end(), pauses.begin(), pauses.end());
  // A stable sort keeps blink, action, pause in that order at equal times.
  std::stable_sort(found.points.begin(), found.points.end(),
                   [](const Found::Point& a, const Found::Point& b) { return a.t < b.t; });
  return found;
}

void CutPointSearch::limit(double seconds) {
  if (!(seconds > 300)) return;
  // The cap keeps an infinite request within what the cast can hold. 301 s is reported as 6
  // minutes.
  double minutes = std::floor(std::min(seconds, 1000000.0) / 60) + 1;
  throw KorvessanError("bad_argument",
                       fmt::format("Ask for 5 minutes of footage or less at a time (sourceRange with assetID, or a "
                                   "shorter range); this asks for {} minutes.",
                                   static_cast<int64_t>(minutes)));
}

std::map<std::string, std::string> CutPointSearch::takeNames(const Project& project) {
  Dailies dailies;
  // Names only label the answer, so dailies that can't be read don't end the search; the project's
  // assets are still passed on below.
  try {
    dailies = store().database().read(
        [](Database& db) { return DirectingValues::value<Dailies>(db, "dailies").value_or(Dailies()); });
  } catch (const std::exception&) {
    dailies = Dailies();
  }
  // The names the dailies show; the first of an asset's wins.
  std::map<std::string, std::string> names;
  for (const FootageName& name : FootageNames::all(dailies, project.assets))
    if (name.kind == FootageName::Kind::take && name.assetID) names.emplace(*name.assetID, name.name);
  return names;
}

}  // namespace korvessan
