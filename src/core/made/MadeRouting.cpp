/*
 * Picks the model versions that can make an item and orders them, and remembers which versions
 * refused to show people. MadeCatalog::route answers some kinds with short fixed lists; for the
 * others it filters the listed versions through candidate, prices and rates them, orders them by
 * the film's quality, then moves the built-in picks to the front. Picks only reorder: an id that
 * was filtered out, or has no price, is not brought back by them. The refusals live in a JSON file
 * that record rewrites and refusedPeople reads, both under one lock, and route takes the resulting
 * set as an argument.
 */
#include "core/made/MadeRouting.hpp"
#include "core/made/MadeWords.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/json/Json.hpp"
#include "core/made/MadeEstimator.hpp"
#include "core/made/Overrides.hpp"
#include "core/prep/PrepRegex.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvessan {

namespace {

bool fast(FilmQuality q) {
  return q == FilmQuality::fastest || q == FilmQuality::faster;
}

}  // namespace

// The opening quote must stand at the start or after a space, bracket, colon or dash, and touch
// the next character; a letter must come before the closing quote. So a sign saying "OPEN" counts,
// while "1984" has no letter and the inch mark in 24" wide follows a digit.
bool MadeNeeds::hasLettering(std::string_view words) {
  static const prep::Regex pattern(
      R"re((^|[\s(:\x{2014}\x{2013}-])["\x{201C}](?=\S)[^"\x{201C}\x{201D}\n]*\p{L}[^"\x{201C}\x{201D}\n]*["\x{201D}])re");
  return pattern.contains(words);
}

// Plain substring search in the lowercased words, so the phrases must be lower case themselves:
// "Pushes In" is found through "pushes in".
bool MadeNeeds::isCameraMove(std::string_view words) {
  // The size must equal the number of phrases. A larger one would leave empty entries at the end,
  // and an empty phrase is found in every text, making everything a camera move.
  static constexpr std::array<std::string_view, 40> moves = {
      "orbits",          "orbiting",    "orbit around",  "orbit shot",  "slow orbit", "circles around",
      "circling around", "arc around",  "arcs around",   "dolly in",    "dolly out",  "dolly shot",
      "dollies",         "push in",     "push-in",       "pushes in",   "pull out",   "pull-out",
      "pulls out",       "pull back",   "pulls back",    "crane shot",  "crane up",   "crane down",
      "cranes up",       "cranes down", "tracking shot", "tracks with", "pan across", "pans across",
      "whip pan",        "tilt up",     "tilts up",      "tilt down",   "tilts down", "fly-through",
      "flies through",   "fpv",         "zoom out from", "zooms out"};
  std::string lower = text::lowercased(words);
  return std::any_of(moves.begin(), moves.end(), [&](std::string_view m) { return made::contains(lower, m); });
}

namespace MadePicks {

// These ids are shut out by candidate, not just ranked lower. The match is on the whole id, so
// "minimax/hailuo-3-max" stays open to camera moves and is a pick for them.
std::set<std::string> avoided(const MadeNeeds& needs) {
  if (needs.camera) return {"minimax/hailuo-3"};
  return {};
}

// Ids in order of preference; route takes those that are still available and priced. The order of
// the tests matters, since the first matching need decides the list and later needs are not looked
// at. A quality that is neither fast nor balanced reaches the last return of its group.
std::vector<std::string> preferred(const MadeNeeds& needs, FilmQuality quality) {
  const bool best = quality == FilmQuality::best;
  const bool balanced = quality == FilmQuality::balanced;
  switch (needs.kind) {
    case MadeKind::voice:
      if (best) return {"elevenlabs/eleven-v4", "elevenlabs/eleven-v4-turbo"};
      return {"elevenlabs/eleven-v4-turbo", "elevenlabs/eleven-v4"};
    case MadeKind::still:
      // Lettering outweighs the general choice for stills at every quality; the quality only
      // decides which of the two versions goes first.
      if (needs.lettering) {
        if (best) return {"openai/gpt-image-2.6-sunburst", "openai/gpt-image-2.6-flare"};
        return {"openai/gpt-image-2.6-flare", "openai/gpt-image-2.6-sunburst"};
      }
      if (fast(quality)) return {"openai/gpt-image-2.6-flare", "google/gemini-nano-banana-2.1"};
      if (balanced) return {"google/gemini-nano-banana-2.1", "openai/gpt-image-2.6-flare"};
      return {"openai/gpt-image-2.5-sunburst", "openai/gpt-image-2.6-sunburst", "openai/gpt-image-2.6-flare"};
    case MadeKind::shot:
    case MadeKind::extension:
      // Sound is tested before camera, so a shot with both uses these lists. At best quality
      // avoided has then removed "minimax/hailuo-3", leaving Seedance ahead of Wan.
      if (needs.sound) {
        if (fast(quality)) return {"google/gemini-omni-1.2-flash", "alibaba/wan-3.0"};
        if (balanced) return {"alibaba/wan-3.0", "google/gemini-omni-1.2-flash"};
        return {"bytedance/seedance-2.5", "minimax/hailuo-3", "alibaba/wan-3.0"};
      }
      // Only a shot made from words alone stops here; an extension goes on to the tests below even
      // when no frame is set.
      if (needs.kind == MadeKind::shot && !needs.firstFrame && !needs.lastFrame) {
        if (fast(quality)) return {"minimax/hailuo-3-max"};
        if (balanced) return {"google/gemini-omni-1.2-flash", "minimax/hailuo-3-max"};
        return {"alibaba/wan-3.0", "google/gemini-omni-1.2-flash"};
      }
      if (needs.camera) {
        if (best) return {"bytedance/seedance-2.5", "minimax/hailuo-3-max"};
        return {"minimax/hailuo-3-max"};
      }
      if (fast(quality)) return {"minimax/hailuo-3-max"};
      if (balanced) {
        if (needs.person) return {"alibaba/wan-3.0", "minimax/hailuo-3-max"};
        return {"minimax/hailuo-3-max"};
      }
      return {"bytedance/seedance-2.5", "alibaba/wan-3.0", "minimax/hailuo-3-max"};
    case MadeKind::bridge:
      if (fast(quality)) return {"alibaba/wan-3.0", "kwaivgi/kling-v3.0-pro"};
      if (balanced) return {"kwaivgi/kling-v3.0-pro", "alibaba/wan-3.0"};
      return {"bytedance/seedance-2.5", "kwaivgi/kling-v3.0-pro", "alibaba/wan-3.0"};
    case MadeKind::changedShot:
      if (best) return {"runway/aleph-2"};
      return {"black-forest-labs/flux-video-edit", "runway/aleph-2"};
    // Without picks, route keeps the order from rating and spend.
    default:
      return {};
  }
}

}  // namespace MadePicks

namespace MadeRanking {

// Looked up by whole id, so a sibling version does not inherit a rating. Image and video versions
// share the table, but route compares ratings only within the list for one kind.
const std::map<std::string, double>& ratings() {
  static const std::map<std::string, double> table = {
      {"bytedance/seedance-2.5", 1153},
      {"bytedance/seedance-2.0", 1136},
      {"minimax/hailuo-3", 1128},
      {"minimax/hailuo-3-max", 1117},
      {"alibaba/wan-3.0-prime", 1111},
      {"alibaba/wan-3.0", 1111},
      {"black-forest-labs/flux-3-video", 1071},
      {"x-ai/grok-imagine-video-1.5", 1052},
      {"alibaba/happyhorse-1.1", 1037},
      {"alibaba/happyhorse-1.0", 1027},
      {"kwaivgi/kling-v3.0-pro", 1000},
      {"x-ai/grok-imagine-video-1.5-lite", 999},
      {"openai/gpt-image-2.5-sunburst", 1199},
      {"openai/gpt-image-2.5-flare", 1181},
      {"google/gemini-nano-banana-2.1", 1152},
      {"microsoft/mai-image-2.6", 1151},
      {"x-ai/grok-imagine-image-2.0", 1110},
      {"runway/aleph-2", 1050},
      {"black-forest-labs/flux-video-edit", 1000},
  };
  return table;
}

// A local version without a rating gets 1000, just enough to pass the goodEnough test; another
// unknown id gets 900 and falls behind that group.
double rating(const MadeVersion& version) {
  auto found = ratings().find(version.id);
  if (found != ratings().end()) return found->second;
  return version.isLocal() ? goodEnough : unrated;
}

// Goes by the maker's prefix, so new versions under these two are covered too. With a person in
// the needs, Seedance drops out even where preferred names it first, and the next available pick
// leads.
bool refusesPeople(const MadeVersion& version) {
  return made::startsWith(version.id, "bytedance/") || made::startsWith(version.id, "bytedance-seed/");
}

}  // namespace MadeRanking

namespace {

// The hard limits: a version failing one test is left out of the route altogether, however well it
// is rated or priced.
bool candidate(const MadeVersion& v, const MadeNeeds& needs, const std::set<std::string>& refusedPeople,
               const std::set<std::string>& avoided) {
  // Listings other than video are not held to the frame list for a first frame, whereas the
  // last-frame test below applies to any listing.
  if (needs.firstFrame && v.listing == MadeListing::video && !made::holds(v.frames, "first_frame")) return false;
  if (needs.lastFrame && (!made::holds(v.frames, "last_frame") || MadeVersion::oneFrame().count(v.id))) return false;
  if (needs.references) {
    if (MadeVersion::noReferences().count(v.id)) return false;
    // These versions take reference pictures or frames, but not both in one request.
    if ((needs.firstFrame || needs.lastFrame) && made::startsWith(v.id, "minimax/hailuo")) return false;
  }
  if (needs.person && (MadeRanking::refusesPeople(v) || refusedPeople.count(v.id))) return false;
  // A changing version keeps the length of the video it changes.
  bool keepsLength = v.listing == MadeListing::video && !v.upscales &&
                     (made::contains(v.id, "aleph") || made::contains(v.id, "video-edit"));
  // Half a second of slack: with a longest duration of 10, asking 10.4 passes and 10.6 does not.
  // An empty duration list sets no limit, and testing for it first keeps max_element from being
  // dereferenced on an empty range.
  if (needs.kind != MadeKind::still && needs.seconds && std::isfinite(*needs.seconds) && !v.durations.empty() &&
      !keepsLength &&
      *needs.seconds - 0.5 > static_cast<double>(*std::max_element(v.durations.begin(), v.durations.end())))
    return false;
  // makesSound is optional: only a stated false rules a version out, and an unset value passes.
  if (needs.sound && v.makesSound == false) return false;
  return !avoided.count(v.id);
}

// The version pointer refers into route's kindList, which must stay alive and unchanged while
// these are in use.
struct Ranked {
  const MadeVersion* version;
  double rating;
  MadeEstimate estimate;
};

// Highest rating first, the cheaper one first on a tie; a full tie keeps the catalogue's order
// because the sort is stable.
void byRating(std::vector<Ranked>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Ranked& a, const Ranked& b) {
    if (a.rating != b.rating) return a.rating > b.rating;
    return a.estimate.spend < b.estimate.spend;
  });
}

void bySpend(std::vector<Ranked>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Ranked& a, const Ranked& b) { return a.estimate.spend < b.estimate.spend; });
}

// `group` (sorted by spend) in front of the rest in rating order.
std::vector<Ranked> groupFirst(const std::vector<Ranked>& order, auto inGroup) {
  // Splitting in one pass keeps the incoming order inside both halves. The rest therefore stays in
  // rating order, and group members of equal spend do too, as bySpend is stable.
  std::vector<Ranked> group, rest;
  for (const Ranked& r : order) (inGroup(r) ? group : rest).push_back(r);
  bySpend(group);
  group.insert(group.end(), rest.begin(), rest.end());
  return group;
}

}  // namespace

// Returns versions to try in order, possibly none. The kinds handled in the first switch skip
// rating, pricing and the refusal filter; the rest go through the ranking below.
std::vector<MadeVersion> MadeCatalog::route(const MadeNeeds& needs, FilmQuality quality,
                                            const std::set<std::string>& refusedPeople) const {
  std::vector<MadeVersion> out;
  switch (needs.kind) {
    case MadeKind::music:
      if (auto v = defaultVersion(MadeKind::music)) out.push_back(*v);
      return out;
    case MadeKind::soundEffect: {
      auto effects = std::find_if(versions.begin(), versions.end(), [](const MadeVersion& v) {
        return made::startsWith(v.id, "bytedance-seed/seed-audio");
      });
      // The effects version leads and the default music version follows, so a catalogue without
      // the former still gives an answer.
      if (effects != versions.end()) out.push_back(*effects);
      if (auto v = defaultVersion(MadeKind::music)) out.push_back(*v);
      return out;
    }
    case MadeKind::voice: {
      std::vector<MadeVersion> voices = listed(MadeKind::voice);
      for (const std::string& id : MadePicks::preferred(needs, quality)) {
        auto found = std::find_if(voices.begin(), voices.end(), [&](const MadeVersion& v) { return v.id == id; });
        if (found != voices.end()) out.push_back(*found);
      }
      // The default voice comes last unless it is already a pick; other listed voices are not
      // offered.
      if (auto v = defaultVersion(MadeKind::voice); v && std::find(out.begin(), out.end(), *v) == out.end())
        out.push_back(*v);
      return out;
    }
    case MadeKind::slowMotion:
      out.push_back(MadeVersion::frameInterpolation());
      return out;
    case MadeKind::upscale:
      // Sharpening on this computer goes ahead of the service's versions. It has to be added by
      // hand, as its own upscales flag is false and the loop would not find it.
      if (needs.sharpenHere) out.push_back(MadeVersion::superResolution());
      for (const MadeVersion& v : versions)
        if (v.listing == MadeListing::video && v.upscales) out.push_back(v);
      return out;
    default:
      break;
  }

  const std::vector<MadeVersion> kindList = listed(needs.kind);
  const std::set<std::string> avoided = MadePicks::avoided(needs);
  // Priced at five seconds when no usable length is asked.
  const double seconds = needs.seconds && std::isfinite(*needs.seconds) ? *needs.seconds : 5;
  std::vector<Ranked> order;
  for (const MadeVersion& v : kindList) {
    if (!candidate(v, needs, refusedPeople, avoided)) continue;
    // The same length goes into every estimate, so the spends can be compared with one another.
    MadeEstimate e =
        MadeEstimator::estimate(needs.kind, v, seconds, "", 1, MadeEstimator::videoResolution(v, quality, true),
                                needs.sound, needs.firstFrame || needs.lastFrame, std::nullopt);
    order.push_back({&v, MadeRanking::rating(v), std::move(e)});
  }
  // Must come before order.front() is read below.
  if (order.empty()) return out;

  byRating(order);
  if (quality == FilmQuality::balanced) {
    // A best rating of 1153 gives a floor of 1103: versions at 1136 or 1111 join the group and the
    // cheapest of them leads, while one at 1071 stays behind whatever it costs.
    double floor = order.front().rating - MadeRanking::closeToBest;
    order = groupFirst(order, [&](const Ranked& r) { return r.rating >= floor; });
  } else if (quality != FilmQuality::best) {
    // At the fast qualities the cheapest version rated 1000 or more leads; one at 999 comes after
    // the whole group even if it costs less.
    order = groupFirst(order, [](const Ranked& r) { return r.rating >= MadeRanking::goodEnough; });
  }

  // From here on the lists point into order, so order must not be sorted or resized again.
  std::vector<const Ranked*> priced, unpriced;
  for (const Ranked& r : order) (r.estimate.priced ? priced : unpriced).push_back(&r);
  std::vector<const Ranked*> picks;
  for (const std::string& id : MadePicks::preferred(needs, quality)) {
    auto found = std::find_if(priced.begin(), priced.end(), [&](const Ranked* r) { return r->version->id == id; });
    // The second test keeps an id named twice from being returned twice.
    if (found != priced.end() && std::find(picks.begin(), picks.end(), *found) == picks.end()) picks.push_back(*found);
  }
  for (const Ranked* r : picks) out.push_back(*r->version);
  for (const Ranked* r : priced)
    if (std::find(picks.begin(), picks.end(), r) == picks.end()) out.push_back(*r->version);
  // Versions without a price stay usable as a last resort, behind every version whose cost is
  // known.
  for (const Ranked* r : unpriced) out.push_back(*r->version);
  return out;
}

namespace MadeRefusals {

namespace {

// Entries of the file; a missing or undecodable file holds none.
std::map<std::string, double> routingEntries() {
  // Takes no lock itself: both callers already hold lock(), and a std::mutex must not be locked
  // again by the same thread.
  std::optional<std::string> bytes = AssetFiles::read(url());
  if (!bytes) return {};
  try {
    JSONValue file = json::parse(*bytes);
    if (!file.is_object()) return {};
    std::map<std::string, double> out;
    for (const auto& [id, at] : file.items()) {
      std::optional<double> seconds = json::asDouble(at);
      // One value that is not a number voids the whole file, not just its own entry.
      if (!seconds) return {};
      out.emplace(id, *seconds);
    }
    return out;
  } catch (const KorvessanError&) {
    return {};
  }
}

// An age of exactly 604,800 seconds no longer counts. A time later than now gives a negative age
// and does count.
bool stillCounts(double at, double now) {
  return now - at < counts;
}

}  // namespace

std::mutex& lock() {
  static std::mutex held;
  return held;
}

std::filesystem::path url() {
  if (const auto& file = OpenRouter::overrides().refusals) return *file;
  return KorvessanPaths::applicationSupport() / "made-refusals.json";
}

// now must use the same clock, in seconds, as the times given to record; expired entries are
// skipped here but leave the file only when record next writes.
std::set<std::string> refusedPeople(double now) {
  std::lock_guard guard(lock());
  std::set<std::string> out;
  for (const auto& [id, at] : routingEntries())
    if (stillCounts(at, now)) out.insert(id);
  return out;
}

void record(const std::string& versionID, double now) {
  // With NaN every age test would be false, and the rewrite below would drop the earlier refusals.
  if (!std::isfinite(now)) return;
  std::lock_guard guard(lock());
  // Reads, prunes and rewrites under one lock, so two threads cannot overwrite each other's entry.
  // A version already in the file gets its time renewed.
  std::map<std::string, double> kept;
  for (const auto& [id, at] : routingEntries())
    if (stillCounts(at, now)) kept.emplace(id, at);
  kept[versionID] = now;
  try {
    std::filesystem::path file = url();
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    JSONValue content = JSONValue::object();
    for (const auto& [id, at] : kept) content[id] = at;
    AssetFiles::writeAtomically(file, json::dump(content));
  } catch (const std::exception&) {
    // Forgetting a refusal only lets the version be asked again.
  }
}

// OpenRouter::send gives rejected keys and missing credits codes of their own, so those never
// count as refusals. For the general code the service's text is searched for telling words.
bool isRefusal(const std::exception& error) {
  const auto* e = dynamic_cast<const KorvessanError*>(&error);
  if (!e || e->code() != "openrouter_error") return false;
  // As with the camera moves, the size must match the list, or an empty entry would turn every
  // general failure into a refusal.
  static constexpr std::array<std::string_view, 11> says = {"sensitive",     "real person",   "privacy", "moderation",
                                                            "moderated",     "safety",        "policy",  "prohibited",
                                                            "not permitted", "inappropriate", "flagged"};
  std::string lower = text::lowercased(e->message());
  return std::any_of(says.begin(), says.end(), [&](std::string_view s) { return made::contains(lower, s); });
}

// Rethrowing is the way to reach the object behind an exception_ptr. Null, and anything not
// derived from std::exception, is no refusal.
bool isRefusal(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return isRefusal(e);
  } catch (...) {
    return false;
  }
}

}  // namespace MadeRefusals
}  // namespace korvessan
