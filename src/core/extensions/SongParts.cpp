// Where each part of a placed song is heard: the parts named are laid again
// over their stretches, in time with the rest of the song, and ramped in and
// out over a few frames where they come and go inside it.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"
#include "core/model/ShelfItem.hpp"

#include <algorithm>
#include <set>

namespace korvessan {

namespace {

struct Heard {
  MediaAsset asset;
  std::string name;  // as given
  std::vector<MediaRange> stretches;
};

}  // namespace

// Handles the named parts one at a time: checks their stretches, lifts their old clips out of the
// list, picks a layer and lays new clips. Parts not named stay as they are. A part with an empty
// list loses its clips and reads as out in the summary.
Outcome EditWork::partsOp(const EditOperation& op) {
  const size_t index = clipIndex(op.clipID, "clipID");
  const Clip named = clips()[index];
  const std::optional<std::string> songName = song(named);
  if (!songName)
    badArgument(label(named) +
                " isn\u2019t a song in parts. parts takes a clip of a library song placed with placeMusic.");
  // Source times below are worked out as cut time minus origin, which holds at speed 1 alone.
  if (named.speed != 1)
    badArgument(label(named) + " plays at another speed; place " + *songName + " again with placeMusic.");
  if (!op.heard || op.heard->empty())
    badArgument("heard is {part: [{start, end}]}: where each part plays, in cut seconds; [] for nowhere.");
  if (op.frames && *op.frames < 0) badArgument("frames is how long a part takes to come in and go out, 0 or more.");
  const double ramp = secs(static_cast<double>(op.frames.value_or(2)));
  const double half = frame() / 2;

  // The cut time where the song's own zero falls: a clip at 10 s that starts 4 s into the song
  // gives 6 s, so a stretch from 20 s plays the source from 14 s. Using one origin for the parts
  // keeps them in time.
  const MediaTime origin = named.start - named.sourceRange.start;
  // Ids of the song's clips as the list stands; the loop takes old ones out and puts new ones in,
  // so later parts and the ramps see the current state.
  std::set<std::string> ids;
  std::vector<Keyframe> ducks;
  for (size_t i : stretch(index)) {
    const Clip& c = clips()[i];
    ids.insert(c.id);
    if (c.duckKeys)
      for (const Keyframe& k : *c.duckKeys)
        if (std::find(ducks.begin(), ducks.end(), k) == ducks.end()) ducks.push_back(k);
  }
  std::stable_sort(ducks.begin(), ducks.end(), [](const Keyframe& a, const Keyframe& b) { return a.t < b.t; });

  std::vector<Heard> heard;
  for (const auto& [name, stretches] : *op.heard) heard.push_back(Heard{part(name, *songName), name, stretches});
  std::stable_sort(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) {
    int ra = Stems::rank(a.asset.part), rb = Stems::rank(b.asset.part);
    return ra != rb ? ra < rb : a.name < b.name;
  });

  Outcome out;
  std::vector<std::string> lines;
  std::vector<std::string> made;
  for (const Heard& h : heard) {
    const MediaAsset& asset = h.asset;
    const std::string partName = asset.part.value_or(h.name);
    const MediaTime songStart = std::max(origin, MediaTime::zero);
    const MediaTime songEnd = origin + asset.duration;

    std::vector<std::pair<MediaTime, MediaTime>> kept;
    for (size_t k = 0; k < h.stretches.size(); ++k) {
      const MediaTime s = snap(h.stretches[k].start);
      const MediaTime e = snap(h.stretches[k].end());
      if (!(s < e)) badArgument("heard." + h.name + "[" + std::to_string(k) + "] needs a start and a later end.");
      // Half a frame of slack allows for snapping; the stretch is then cut back to the song's
      // limits.
      if (s.seconds() < songStart.seconds() - half || e.seconds() > songEnd.seconds() + half)
        badArgument("Here " + *songName + " plays from " + tc(songStart) + " to " + tc(songEnd) + "; " + partName +
                    " can only be heard in that.");
      kept.emplace_back(std::max(s, songStart), std::min(e, songEnd));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Overlapping or touching stretches become one clip, so a part doesn't overlap itself: 4 to 8,
    // 6 to 10 and 10 to 12 s merge into 4 to 12 s.
    std::vector<std::pair<MediaTime, MediaTime>> merged;
    for (const auto& stretch : kept) {
      if (!merged.empty() && stretch.first.seconds() <= merged.back().second.seconds() + 0.000001)
        merged.back().second = std::max(merged.back().second, stretch.second);
      else
        merged.push_back(stretch);
    }

    std::vector<Clip> old;
    std::vector<Clip> rest;
    for (Clip& c : clips()) {
      if (ids.count(c.id) && c.assetID == asset.id) {
        SecondsSpan span{c.start.seconds(), c.end().seconds()};
        out.changes.push_back(LocalChange{span, span, {c.trackName()}});
        // Erased before the move below, after which c.id can't be relied on.
        ids.erase(c.id);
        old.push_back(std::move(c));
      } else {
        rest.push_back(std::move(c));
      }
    }
    clips() = std::move(rest);

    std::set<int64_t> taken;
    for (const Clip& c : clips())
      if (ids.count(c.id)) taken.insert(c.layer);
    auto fits = [&](int64_t layer) {
      for (const Clip& c : clips()) {
        if (c.kind != ClipKind::audio || c.layer != layer) continue;
        const double cs = c.start.seconds(), ce = c.end().seconds();
        for (const auto& [s, e] : merged)
          if (e.seconds() - kTimeTolerance > cs && s.seconds() + kTimeTolerance < ce) return false;
      }
      return true;
    };
    const Clip* model = old.empty() ? nullptr : &old.front();
    int64_t layer = 1;
    // The part goes back to its old layer if that is still free there. Otherwise the search climbs
    // from 1 past layers that other parts of the song use or other audio blocks: with 1 and 2
    // taken and 3 blocked, it ends on 4.
    if (model && fits(model->layer)) {
      layer = model->layer;
    } else if (model || taken.count(1) || !fits(1)) {
      while (layer < 1000 && (taken.count(layer) || !fits(layer))) ++layer;
    }

    std::vector<std::string> said;
    for (const auto& [s, e] : merged) {
      MediaRange source(s - origin, e - s);
      if (asset.duration < source.end()) source.duration = asset.duration - source.start;
      Clip clip(newID("clip"), asset.id, asset.name, ClipKind::audio, layer, s, source, 1);
      if (model) {
        clip.gainDB = model->gainDB;
        clip.gainKeys = model->gainKeys;
        clip.effects = EditReducer::reIDed(model->effects);
      }
      if (!ducks.empty()) clip.duckKeys = ducks;
      // An edge that hasn't moved, to within half a frame, keeps its fade and sound settings.
      // Start and end are matched apart, so a stretch made longer at its end still keeps how it
      // began.
      for (const Clip& o : old)
        if (std::fabs(o.start.seconds() - s.seconds()) < half) {
          clip.fadeIn = o.fadeIn;
          clip.soundLead = o.soundLead;
          clip.joined = o.joined;
          break;
        }
      for (const Clip& o : old)
        if (std::fabs(o.end().seconds() - e.seconds()) < half) {
          clip.fadeOut = o.fadeOut;
          clip.soundTail = o.soundTail;
          break;
        }
      SecondsSpan span{s.seconds(), e.seconds()};
      out.changes.push_back(LocalChange{span, span, {clip.trackName()}});
      ids.insert(clip.id);
      made.push_back(clip.id);
      said.push_back(tc(s) + "\u2013" + tc(e));
      clips().push_back(std::move(clip));
    }
    if (said.empty()) {
      lines.push_back(partName + " out");
    } else {
      std::string line = partName + " ";
      for (size_t k = 0; k < said.size(); ++k) line += (k ? ", " : "") + said[k];
      lines.push_back(std::move(line));
    }
  }

  // Runs after the loop because the ramps depend on the outer limits of the whole song, not known
  // until the parts are laid. New clips are among ids, so first and last are set for them.
  if (ramp > 0) {
    std::optional<double> first, last;
    for (const Clip& c : clips())
      if (ids.count(c.id)) {
        const double s = c.start.seconds(), e = c.end().seconds();
        first = first ? std::min(*first, s) : s;
        last = last ? std::max(*last, e) : e;
      }
    for (Clip& c : clips()) {
      if (std::find(made.begin(), made.end(), c.id) == made.end()) continue;
      const double length = c.duration().seconds();
      // A start later than the song's first sound is a part coming in, so the ramp replaces any
      // fade carried over; at the song's own edges that fade stays. Half the length is the limit,
      // so the two ramps can't overlap: a ramp of 0.08 s on a 0.1 s clip becomes 0.05 s.
      if (c.start.seconds() > *first + half) c.fadeIn = std::min(ramp, length / 2);
      if (c.end().seconds() < *last - half) c.fadeOut = std::min(ramp, length / 2);
    }
  }

  out.summary = *songName + ": ";
  for (size_t k = 0; k < lines.size(); ++k) out.summary += (k ? "; " : "") + lines[k];
  out.clipIDs = std::move(made);
  return out;
}

}  // namespace korvessan
