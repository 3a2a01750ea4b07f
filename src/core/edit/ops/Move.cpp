// Moving a clip: story clips lift their stretch out of every track and land
// it elsewhere; other clips (and the song they play a part of) just move.

#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

// A value of another type counts as absent, so {before: 5} is not refused here but falls through
// to the next way of naming a place.
std::optional<std::string> optionalStringMember(const JSONValue& to, const char* key) {
  auto it = to.find(key);
  if (it == to.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A number of seconds from `to.at`; refused when absent, not a number or too
// large to count in frames.
MediaTime atMember(const JSONValue& to) {
  auto it = to.find("at");
  if (it == to.end() || !it->is_number()) badArgument("to is {at}, {before: clip} or {after: clip}.");
  double seconds = it->get<double>();
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) badArgument("to.at must be inside the cut.");
  return MediaTime::fromSeconds(seconds);
}

}  // namespace

// Layer 0 and the rest take different roads. A story clip is lifted with everything in its
// stretch, the hole is closed and a new gap opened; a clip on another layer shifts in time and
// leaves the others where they are.
Outcome EditWork::move(const EditOperation& op) {
  size_t index = clipIndex(op.clipID, "clipID");
  const Clip original = clips()[index];
  MediaTime length = original.duration();
  MediaTime s0 = original.start;
  Outcome out;

  // The older form puts the clip exactly at op.at, without snapping, and moves that clip alone,
  // not the rest of its song.
  if (op.legacy && !op.to) {
    if (!op.at) badArgument("move takes to: {at}, {before: clip} or {after: clip}.");
    Clip& clip = clips()[index];
    clip.start = *op.at;
    if (op.layer) clip.layer = *op.layer;
    out.summary = "Moved " + label(clip);
    out.changes.push_back(LocalChange{{s0.seconds(), (s0 + length).seconds()},
                                      SecondsSpan{op.at->seconds(), (*op.at + length).seconds()},
                                      {original.trackName(), clip.trackName()}});
    return out;
  }

  if (!op.to || !op.to->is_object()) badArgument("to is {at}, {before: clip} or {after: clip}.");
  const JSONValue& to = *op.to;
  // before wins over after, and both win over at.
  std::optional<std::string> before = optionalStringMember(to, "before");
  std::optional<std::string> after = before ? std::nullopt : optionalStringMember(to, "after");
  if ((before && *before == original.id) || (after && *after == original.id))
    badArgument("A clip can't move next to itself.");

  if (original.layer != 0) {
    MediaTime wanted;
    if (before) {
      // The clip has to end where the other starts: 3 s long and going before a clip at 10 s, it
      // starts at 7 s.
      wanted = clips()[clipIndex(before, "to.before")].start - length;
    } else if (after) {
      wanted = clips()[clipIndex(after, "to.after")].end();
    } else {
      wanted = snap(atMember(to));
    }
    if (wanted < MediaTime::zero) badArgument("That would start " + label(original) + " before the cut does.");
    MediaTime j = snap(wanted);
    std::vector<size_t> moving = withSong(index);
    // One shift for the whole group keeps song parts in step: moving the named clip from 10 to 12
    // s takes a part at 10.5 to 12.5.
    MediaTime delta = j - s0;
    // Every clip is checked before the first one moves, since an earlier part of the song can fall
    // below zero while the named clip does not.
    for (size_t i : moving)
      if (clips()[i].start + delta < MediaTime::zero) {
        std::optional<std::string> name = song(clips()[i]);
        badArgument("That would start " + (name ? *name : label(clips()[i])) + " before the cut does.");
      }
    std::optional<Track> newTrack;
    if (std::optional<std::string> trackName = optionalStringMember(to, "track")) {
      newTrack = parseTrack(trackName);
      if (newTrack->audio != (original.kind == ClipKind::audio))
        badArgument("Picture stays on V tracks and sound on A tracks.");
    }
    std::set<std::string> tracks;
    double lo = 0, hi = 0;
    bool first = true;
    for (size_t i : moving) {
      Clip& c = clips()[i];
      // The name is recorded both before and after the layer changes, so the report covers the
      // track left and the track reached.
      tracks.insert(c.trackName());
      double cs = c.start.seconds();
      double ce = c.end().seconds();
      lo = first ? cs : std::min(lo, cs);
      hi = first ? ce : std::max(hi, ce);
      first = false;
      // Only clips of the same media change track. The song's other parts follow in time but stay
      // on their own tracks.
      if (newTrack && c.assetID == original.assetID) c.layer = newTrack->layer;
      c.start += delta;
      tracks.insert(c.trackName());
    }
    out.summary = "Moved " + songLabel(original, moving.size()) + " to " + tc(j);
    double shift = delta.seconds();
    out.changes.push_back(LocalChange{{lo, hi}, SecondsSpan{lo + shift, hi + shift}, {tracks.begin(), tracks.end()}});
    return out;
  }

  // The span and its tracks are read now, because the removal below changes both.
  double s = s0.seconds();
  double e = (s0 + length).seconds();
  std::vector<std::string> tracks = tracksTouching({s, e});
  MediaRange stretch(s0, length);
  // The pieces must be taken before removeRange deletes them. Their starts count from the
  // beginning of the stretch, which is why landing is added to them later.
  std::vector<Clip> lifted = EditReducer::cutOut(stretch, clips());
  Splice out1 = *removeRange(stretch, true);

  MediaTime landing;
  // Neighbours are looked up after the removal, so their times already allow for the closed hole
  // and need no correction.
  if (before) {
    landing = clips()[clipIndex(before, "to.before")].start;
  } else if (after) {
    landing = clips()[clipIndex(after, "to.after")].end();
  } else {
    // A given time still refers to the cut before the lift. For a clip at 10–14 s, 5 stays 5; 20
    // becomes 16, because four seconds before it are gone; and 12, inside the clip's old place,
    // puts it back at 10.
    MediaTime a = atMember(to);
    if (a <= s0)
      landing = a;
    else if (s0 + length <= a)
      landing = a - length;
    else
      landing = s0;
    landing = snap(landing);
  }
  // Landing exactly at the end is allowed and appends the clip. The duration here is that of the
  // shortened cut.
  if (landing < MediaTime::zero || sequence().duration() < landing) badArgument("to.at must be inside the cut.");
  Splice out2 = insertGap(landing, length);
  for (Clip& c : lifted) {
    c.start = landing + c.start;
    clips().push_back(std::move(c));
  }
  out.summary = "Moved " + label(original) + " to " + tc(landing);
  double t = landing.seconds();
  out.changes.push_back(LocalChange{{s, e}, SecondsSpan{t, t + length.seconds()}, tracks});
  // Order matters: the second splice is in the times that hold once the first is done.
  out.splices = {out1, out2};
  return out;
}

}  // namespace korvessan
