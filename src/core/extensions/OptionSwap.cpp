/*
 * Swaps one option for another by comparing clips in a plain form without ids, with times in whole
 * milliseconds. swap() finds the bed tracks of the three sequences first, since units() and
 * plain() need the same set throughout, then cuts both options into units and narrows them to the
 * run that differs. That run is looked up in the current cut by signature, and clips, beds and
 * track settings are replaced in that order. Where the cut no longer matches, moved() throws
 * before a result is returned.
 */
#include "core/extensions/OptionSwap.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

const std::string storyTrack = "V1";

bool isStory(const Clip& clip) {
  return clip.trackName() == storyTrack;
}

[[noreturn]] void moved() {
  throw KorvessanError("option_moved",
                       "The cut changed around this note since, so the other version can\u2019t go in by itself. "
                       "Reply to ask the editor for it.");
}

// A time as whole milliseconds, halves away from zero. A time without
// seconds (no timescale) can't be compared, so the swap can't go ahead.
MediaTime ms(const MediaTime& t) {
  if (!t.isValid()) moved();
  return MediaTime(std::llround(t.seconds() * 1000), 1000);
}

double msSeconds(double t) {
  return static_cast<double>(std::llround(t * 1000)) / 1000;
}

// Times count from the unit's own story clip, so a unit compares equal wherever it sits: a story
// clip at 10 s with an overlay at 12 s gives the same signature as one at 14 s with the overlay at
// 16 s.
std::vector<Clip> signature(const OptionSwap::Unit& unit) {
  std::vector<Clip> clips;
  clips.reserve(unit.over.size() + 1);
  clips.push_back(unit.story);
  clips.insert(clips.end(), unit.over.begin(), unit.over.end());
  return OptionSwap::plain(clips, unit.story.start);
}

std::vector<std::vector<Clip>> signatures(const std::vector<OptionSwap::Unit>& units) {
  std::vector<std::vector<Clip>> out;
  out.reserve(units.size());
  for (const auto& unit : units) out.push_back(signature(unit));
  return out;
}

std::set<std::string> idsOf(const std::vector<OptionSwap::Unit>& units, size_t from, size_t to) {
  std::set<std::string> ids;
  for (size_t i = from; i < to && i < units.size(); ++i) {
    ids.insert(units[i].story.id);
    for (const Clip& c : units[i].over) ids.insert(c.id);
  }
  return ids;
}

std::vector<Clip> onBeds(const Sequence& sequence, const std::set<std::string>& beds) {
  std::vector<Clip> clips;
  for (const Clip& c : sequence.clips)
    if (beds.count(c.trackName())) clips.push_back(c);
  return clips;
}

}  // namespace

// Collects the starts and ends of the story clips as cuts, then tests the other clips against
// them. One crossing clip makes its whole track a bed in the sequences given: a song from 0 to 30
// s over a cut at 10 s does, an overlay that ends at that cut does not.
std::set<std::string> OptionSwap::bedTracks(std::initializer_list<const Sequence*> sequences) {
  std::set<std::string> beds;
  for (const Sequence* sequence : sequences) {
    std::vector<double> cuts;
    for (const Clip& c : sequence->clips)
      if (isStory(c)) {
        cuts.push_back(c.start.seconds());
        cuts.push_back(c.end().seconds());
      }
    for (const Clip& c : sequence->clips) {
      if (isStory(c) || c.start.timescale < 1) continue;
      const MediaTime end = c.start + c.duration();
      if (end.timescale < 1) continue;
      const double s = c.start.seconds(), e = end.seconds();
      if (std::any_of(cuts.begin(), cuts.end(), [&](double cut) { return s + 0.001 < cut && cut < e - 0.001; }))
        beds.insert(c.trackName());
    }
  }
  return beds;
}

std::vector<OptionSwap::Unit> OptionSwap::units(const Sequence& sequence, const std::set<std::string>& beds) {
  std::vector<Unit> units;
  for (const Clip& c : sequence.clips)
    if (isStory(c)) units.push_back({c, {}});
  std::stable_sort(units.begin(), units.end(),
                   [](const Unit& a, const Unit& b) { return a.story.start < b.story.start; });
  if (units.empty()) return units;
  for (const Clip& c : sequence.clips) {
    if (isStory(c) || beds.count(c.trackName())) continue;
    size_t owner = 0;
    // Searches from the back for the last unit that starts no later than the clip; with story
    // clips at 0, 5 and 9 s, a clip at 7 s goes to the second. A clip before them all finds none
    // and keeps owner 0.
    for (size_t i = units.size(); i-- > 0;)
      if (units[i].story.start <= c.start) {
        owner = i;
        break;
      }
    units[owner].over.push_back(c);
  }
  return units;
}

// Counts the like units at the front (p), then at the back (s), the latter only among units the
// front didn't use, so none counts twice. For A B C against A X Y C, p and s are 1 and the spans
// are 1..2 and 1..3.
std::optional<std::pair<OptionSwap::Span, OptionSwap::Span>> OptionSwap::window(const std::vector<Unit>& a,
                                                                                const std::vector<Unit>& b) {
  const auto sa = signatures(a), sb = signatures(b);
  const size_t na = sa.size(), nb = sb.size();
  size_t p = 0;
  while (p < std::min(na, nb) && sa[p] == sb[p]) ++p;
  size_t s = 0;
  while (s < na - p && s < nb - p && sa[na - 1 - s] == sb[nb - 1 - s]) ++s;
  const size_t aEnd = na - s, bEnd = nb - s;
  if (p < aEnd) return std::make_pair(Span{p, aEnd}, Span{p, bEnd});
  if (p == bEnd) return std::nullopt;
  // Units only put in: the window takes in the unit beside them.
  if (p > 0) return std::make_pair(Span{p - 1, p}, Span{p - 1, bEnd});
  // Units put in before the first one: the unit after them goes along, so that swap() has
  // something to find in the current cut.
  if (s >= 1) return std::make_pair(Span{0, 1}, Span{0, bEnd + 1});
  return std::nullopt;
}

std::pair<MediaTime, MediaTime> OptionSwap::bounds(const std::vector<Unit>& units, Span span) {
  const auto [lo, hi] = span;
  const size_t n = units.size();
  if (lo < hi) {
    // The run lasts until the next unit starts, so a gap after its last story clip counts in its
    // length.
    MediaTime end = hi < n ? units[hi].story.start : units[hi - 1].story.end();
    return {units[lo].story.start, end};
  }
  if (lo < n) return {units[lo].story.start, units[lo].story.start};
  MediaTime end = n == 0 ? MediaTime::zero : units.back().story.end();
  return {end, end};
}

std::vector<Clip> OptionSwap::plain(const Sequence& sequence, const std::set<std::string>& beds) {
  return plain(onBeds(sequence, beds), MediaTime::zero);
}

std::vector<Clip> OptionSwap::plain(const std::vector<Clip>& clips, const MediaTime& origin) {
  std::vector<Clip> out;
  out.reserve(clips.size());
  for (const Clip& clip : clips) {
    Clip c = clip;
    // Ids may differ between versions where the clips are otherwise alike, so clip, lineage and
    // effect ids are blanked before comparing.
    c.id.clear();
    c.lineageID.clear();
    if (c.effects)
      for (ClipEffect& e : *c.effects) e.id.clear();
    c.start = ms(clip.start - origin);
    c.sourceRange.start = ms(clip.sourceRange.start);
    c.sourceRange.duration = ms(clip.sourceRange.duration);
    if (c.hold) c.hold = ms(*c.hold);
    out.push_back(std::move(c));
  }
  // Lists are compared item by item, so the order must not depend on how the sequence happened to
  // store its clips.
  std::stable_sort(out.begin(), out.end(), [](const Clip& a, const Clip& b) {
    const std::string ta = a.trackName(), tb = b.trackName();
    if (ta != tb) return ta < tb;
    if (a.start.seconds() != b.start.seconds()) return a.start.seconds() < b.start.seconds();
    if (a.sourceRange.start.seconds() != b.sourceRange.start.seconds())
      return a.sourceRange.start.seconds() < b.sourceRange.start.seconds();
    return a.assetID.value_or("") < b.assetID.value_or("");
  });
  return out;
}

OptionSwap::Tracks OptionSwap::rounded(const Tracks& tracks) {
  if (!tracks) return tracks;
  Tracks out = tracks;
  for (auto& [name, settings] : *out) {
    if (settings.gainKeys)
      for (Keyframe& k : *settings.gainKeys) k.t = msSeconds(k.t);
    if (settings.effects)
      for (ClipEffect& e : *settings.effects)
        if (e.keys)
          for (auto& [param, keys] : *e.keys)
            for (Keyframe& k : keys) k.t = msSeconds(k.t);
  }
  return out;
}

std::optional<OptionSwap::Result> OptionSwap::swap(const Sequence& current, const Sequence& from, const Sequence& to) {
  const std::set<std::string> beds = bedTracks({&current, &from, &to});
  const std::vector<Unit> fromUnits = units(from, beds), toUnits = units(to, beds);
  const auto w = window(fromUnits, toUnits);
  const std::vector<Clip> fromBeds = plain(from, beds);
  const bool bedsChanged = fromBeds != plain(to, beds);
  if (!w && !bedsChanged) return std::nullopt;

  MediaTime fromStart = MediaTime::zero, fromEnd = MediaTime::zero, toStart = MediaTime::zero, toEnd = MediaTime::zero;
  if (w) {
    std::tie(fromStart, fromEnd) = bounds(fromUnits, w->first);
    std::tie(toStart, toEnd) = bounds(toUnits, w->second);
  }

  // The cut is still the option as it was: the picked one goes in whole.
  if (current.clips == from.clips && current.tracks == from.tracks) {
    Result result{current, fromStart, fromEnd - fromStart, toEnd - toStart};
    result.sequence.clips = to.clips;
    result.sequence.tracks = to.tracks;
    return result;
  }

  std::vector<Clip> working = current.clips;
  MediaTime at = MediaTime::zero, removed = MediaTime::zero, inserted = MediaTime::zero;
  if (w) {
    const std::vector<Unit> currentUnits = units(current, beds);
    // At least 1, since window() never gives an empty first span.
    const size_t k = w->first.second - w->first.first;
    if (currentUnits.size() < k) moved();
    std::vector<std::vector<Clip>> wanted;
    for (size_t i = w->first.first; i < w->first.second; ++i) wanted.push_back(signature(fromUnits[i]));
    const auto have = signatures(currentUnits);
    std::optional<size_t> match;
    double nearest = 0;
    // Tries the run at each position and takes the match that starts nearest to where the option
    // had it; on a tie the earlier one stays. With matches at 4 s and 20 s and fromStart at 18 s,
    // the distances are 14 and 2, so the later wins.
    for (size_t m = 0; m + k <= currentUnits.size(); ++m) {
      bool alike = true;
      for (size_t i = 0; i < k && alike; ++i) alike = have[m + i] == wanted[i];
      if (!alike) continue;
      const double distance = std::abs(currentUnits[m].story.start.seconds() - fromStart.seconds());
      if (!match || distance < nearest) {
        match = m;
        nearest = distance;
      }
    }
    if (!match) moved();
    const size_t m = *match;
    MediaTime curEnd;
    std::tie(at, curEnd) = bounds(currentUnits, {m, m + k});
    removed = curEnd - at;
    inserted = toEnd - toStart;

    // Taken from units, so bed clips are in neither set and stay where they are.
    const std::set<std::string> out = idsOf(currentUnits, m, m + k);
    const std::set<std::string> later = idsOf(currentUnits, m + k, currentUnits.size());
    std::vector<Clip> kept;
    for (const Clip& c : current.clips) {
      if (out.count(c.id)) continue;
      Clip clip = c;
      // With 6 s removed and 4 s inserted, a later clip at 20 s moves to 18 s.
      if (later.count(c.id)) clip.start = c.start + inserted - removed;
      kept.push_back(std::move(clip));
    }
    for (size_t i = w->second.first; i < w->second.second; ++i) {
      const Unit& unit = toUnits[i];
      Clip story = unit.story;
      // Moves from the picked option's time to the cut's: with toStart 10 s and `at` 14 s, a unit
      // from 12 s lands at 16 s.
      story.start = unit.story.start + at - toStart;
      kept.push_back(std::move(story));
      for (const Clip& c : unit.over) {
        Clip clip = c;
        clip.start = c.start + at - toStart;
        kept.push_back(std::move(clip));
      }
    }
    working = std::move(kept);
  }

  if (bedsChanged) {
    // The cut's beds must still be the option's before the picked ones replace them.
    if (plain(current, beds) != fromBeds) moved();
    std::vector<Clip> clips;
    for (const Clip& c : working)
      if (!beds.count(c.trackName())) clips.push_back(c);
    for (const Clip& c : onBeds(to, beds)) clips.push_back(c);
    working = std::move(clips);
  }

  // Clips from the picked option can share ids with clips kept from the cut. The first in the list
  // keeps its id; a later one gets a new id, and so do its effects.
  std::set<std::string> seen;
  for (Clip& c : working)
    if (!seen.insert(c.id).second) {
      c.id = newID("clip");
      c.effects = EditReducer::reIDed(c.effects);
    }

  // Track settings: the option changed them only by its change of length,
  // or one side kept them as they were.
  auto splice = [](const MediaTime& start, const MediaTime& out, const MediaTime& in) {
    return Splice{start.seconds(), out.seconds(), in.seconds()};
  };
  Tracks tracks;
  // If the options differ just by the change of length, the cut's own settings stay, spliced at
  // the place found. Failing that, the picked settings go in when the cut's are untouched, and the
  // cut's stay when the options agree. Otherwise both sides changed and there is no telling which
  // to keep, so the swap stops.
  if (rounded(EditWork::spliced(from.tracks, splice(fromStart, fromEnd - fromStart, toEnd - toStart))) ==
      rounded(to.tracks))
    tracks = EditWork::spliced(current.tracks, splice(at, removed, inserted));
  else if (current.tracks == from.tracks)
    tracks = to.tracks;
  else if (from.tracks == to.tracks)
    tracks = current.tracks;
  else
    moved();

  Result result{current, at, removed, inserted};
  result.sequence.clips = std::move(working);
  result.sequence.tracks = std::move(tracks);
  return result;
}

}  // namespace korvessan
