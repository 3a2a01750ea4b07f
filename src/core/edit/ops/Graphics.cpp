// Media the program made, put into the cut: a checked graphic on the first
// free picture layer, a made clip on the track the editor names, and the
// caption or credit graphics the edit tool laid out.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/ops/MutedSound.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace korvessan {

namespace {

// rfind from position 0 tests for a prefix. The families differ: the bare name "credits" belongs
// to its family, while captions need the hyphen.
bool ofFamily(const std::string& graphic, bool captions) {
  if (captions) return graphic.rfind("captions-", 0) == 0;
  return graphic == "credits" || graphic.rfind("credits-", 0) == 0;
}

}  // namespace

// Finds the rendering, settles a start and a length on the frame grid, then adds a clip on a free
// picture layer. Everything is checked before the clip is built, so a refusal leaves the cut
// alone.
Outcome EditWork::placeGraphic(const EditOperation& op) {
  if (!op.graphic || op.graphic->empty()) badArgument("graphic names a checked graphic.");
  const std::string& name = *op.graphic;

  const MediaAsset* asset = nullptr;
  // A resolved id is final. If no asset has it the graphic counts as missing, and the search by
  // name is not tried.
  if (op.resolved && op.resolved->assetID) {
    for (const MediaAsset& a : project.assets)
      if (a.id == *op.resolved->assetID) {
        asset = &a;
        break;
      }
  } else {
    // The latest rendering wins.
    for (auto it = project.assets.rbegin(); it != project.assets.rend(); ++it)
      if (it->graphic == name) {
        asset = &*it;
        break;
      }
  }
  if (!asset)
    throw KorvessanError("missing_media",
                         "There's no checked graphic \u201c" + name + "\u201d. Run korvessan_graphic on it first.");

  if (!op.at) badArgument("at is where the graphic starts, in cut seconds.");
  const MediaTime start = snap(*op.at);

  const std::string rendered =
      "\u201c" + name + "\u201d is rendered for " + fmt::format("{:.2f}", asset->duration.seconds()) + " s.";
  // Without a length the whole rendering plays.
  MediaTime length = op.seconds ? MediaTime::fromSeconds(*op.seconds) : asset->duration;
  if (!length.isValid() || !(length > MediaTime::zero)) badArgument(rendered);
  // A still has no end, so its length is only snapped. A moving graphic may be asked for up to one
  // frame more than it has, then is held to the whole frames it contains: at 25 frames a second,
  // 3.04 s of a 3.01 s rendering is accepted and becomes 3.00 s.
  if (asset->isImage) {
    length = snap(length);
  } else {
    if (!(length.seconds() <= asset->duration.seconds() + frame())) badArgument(rendered);
    length = std::min(snap(length), snapDown(asset->duration));
  }
  // A length that snaps to nothing would place an empty clip.
  if (!(length > MediaTime::zero)) badArgument(rendered);

  // The search starts at layer 1, so a graphic does not land among the story clips on layer 0.
  const int64_t layer = firstFree(false, 1, MediaRange(start, length));
  Clip clip(newID("clip"), asset->id, name, ClipKind::video, layer, start, MediaRange(MediaTime::zero, length), 1);
  clip.aboveLook = op.aboveLook.value_or(true);
  clip.audioOverrides = mutedStreams(*asset);

  Outcome out;
  out.summary = "Placed the graphic \u201c" + name + "\u201d at " + tc(start) + "\u2013" + tc(clip.end());
  out.changes.push_back(LocalChange{clipSpan(clip), clipSpan(clip), {clip.trackName()}});
  out.clipIDs.push_back(clip.id);
  // Moved in last, because the spans, the track name and the id above are read from the clip while
  // it is still whole.
  clips().push_back(std::move(clip));
  return out;
}

// Uses exactly the track it is given: where placeGraphic looks for a free layer, this refuses when
// the place is taken.
Outcome EditWork::placeMade(const EditOperation& op) {
  const MediaAsset asset = this->asset(op.madeID ? op.madeID : op.assetID, "madeID");
  if (!op.track) badArgument("track is where the made clip goes: V2, A2\u2026");
  const Track track = parseTrack(op.track);
  // The track decides what the clip is, so media with both picture and sound can go on an A track
  // as sound alone.
  if (track.audio && asset.audio.empty()) badArgument(asset.name + " has no sound.");
  if (!track.audio && asset.video.empty()) badArgument(asset.name + " has no picture.");
  if (!op.at) badArgument("at is where it starts, in cut seconds.");
  const MediaRange source = sourceRange(op.sourceRange, asset);
  const MediaTime start = snap(*op.at);

  Clip clip(newID("clip"), asset.id, asset.name, track.audio ? ClipKind::audio : ClipKind::video, track.layer, start,
            source, 1);
  const double s = clip.start.seconds();
  const double e = clip.end().seconds();
  for (const Clip& other : clips()) {
    if ((other.kind == ClipKind::audio) != track.audio || other.layer != track.layer) continue;
    // A clip whose times can't be read can't be compared, and does not block the placement.
    if (!other.start.isValid() || !other.end().isValid()) continue;
    // The tiny tolerance lets clips meet edge to edge: one ending at 5 s does not collide with a
    // new one starting at 5 s, even when the decimals differ slightly.
    if (other.start.seconds() < e - 1e-9 && other.end().seconds() > s + 1e-9)
      throw KorvessanError("overlap",
                           *op.track + " already has a clip at " + tc(start) + "\u2013" + tc(clip.end()) + ".");
  }

  Outcome out;
  out.summary = "Placed " + asset.name + " (made) on " + *op.track + " at " + tc(start);
  out.changes.push_back(LocalChange{clipSpan(clip), clipSpan(clip), {*op.track}});
  out.clipIDs.push_back(clip.id);
  clips().push_back(std::move(clip));
  return out;
}

// Replaces a family of graphics. Clips of the old set are taken out first, so the layers they held
// are free again when placeGraphic looks for room for the new ones.
Outcome EditWork::placeMadeGraphics(const EditOperation& op) {
  if (!op.resolved || !op.resolved->placed)
    badArgument(op.type + " is laid out and checked by Korvessan\u2019s tools; send it through korvessan_edit.");
  const bool captions = op.type == "captions";
  const std::vector<PlacedGraphic> placed = *op.resolved->placed;

  Outcome out;
  std::vector<Clip> kept;
  for (Clip& c : clips()) {
    bool takenOut = false;
    // Layer 0 is left alone, so a caption or credit graphic used as a story clip survives.
    if (c.layer >= 1 && c.assetID) {
      const MediaAsset* asset = assetOf(c);
      if (asset && asset->graphic && ofFamily(*asset->graphic, captions)) {
        takenOut = true;
        // Without a range the whole family goes. With one, only clips overlapping it do: for a
        // range of 4–6 s a clip at 2–4 s stays, since merely touching is not enough.
        if (op.range) {
          // A time that can't be read counts as touching the range.
          double s = c.start.isValid() ? c.start.seconds() : NAN;
          MediaTime endTime = c.end();
          double e = endTime.isValid() ? endTime.seconds() : NAN;
          double rs = op.range->start.seconds();
          double re = op.range->end().seconds();
          bool endAfter = std::isnan(e) || e > rs;
          bool startBefore = std::isnan(s) || s < re;
          takenOut = endAfter && startBefore;
        }
      }
    }
    if (takenOut) {
      SecondsSpan span = clipSpan(c);
      out.changes.push_back(LocalChange{span, span, {c.trackName()}});
    } else {
      kept.push_back(std::move(c));
    }
  }
  // The loop has moved the surviving clips out, so clips() holds emptied ones until this line puts
  // them back. Nothing may search the cut in between.
  clips() = std::move(kept);

  // Each graphic goes through placeGraphic and meets the same checks. The asset id pins the exact
  // rendering, so a newer one with the same name is not picked. Each is in the cut before the next
  // looks for a layer, so overlapping ones stack.
  for (const PlacedGraphic& p : placed) {
    EditOperation one("placeGraphic");
    one.graphic = p.graphic;
    one.at = MediaTime::fromSeconds(p.at);
    one.seconds = p.seconds;
    one.resolved.emplace();
    one.resolved->assetID = p.assetID;
    Outcome o = placeGraphic(one);
    out.changes.insert(out.changes.end(), o.changes.begin(), o.changes.end());
    out.clipIDs.insert(out.clipIDs.end(), o.clipIDs.begin(), o.clipIDs.end());
  }

  if (captions) {
    out.summary = "Laid captions from the words in " +
                  (placed.size() == 1 ? std::string("1 graphic") : std::to_string(placed.size()) + " graphics");
  } else {
    // Time 0 stands in when nothing was laid out, as there is no first graphic to read.
    out.summary =
        "Rolled the credits at " + tc(MediaTime::fromSeconds(placed.empty() ? 0 : placed.front().at).seconds());
  }
  return out;
}

}  // namespace korvessan
