// The layout operation: a camera and a screen recording that were recorded
// with the story, laid over it in one frame, and the clips that carry it.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditReducer.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/ops/MutedSound.hpp"
#include "core/extensions/LayoutGeometry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace korvessan {

namespace {

using Role = ClipLayout::Role;
using Kind = FrameLayout::Kind;
namespace G = LayoutGeometry;

// Clips that merely touch do not overlap, since an end is not part of its clip.
bool overlaps(const Clip& c, const MediaTime& from, const MediaTime& to) {
  return c.start < to && from < c.end();
}

// The camera lies above the screen recording on layer 2; on its own it takes layer 1.
int64_t layerFor(Role role, Kind kind) {
  return role == Role::camera && kind != Kind::you ? 2 : 1;
}

std::optional<bool> byDirector(bool director) {
  return director ? std::optional<bool>(true) : std::nullopt;
}

// The clip over `r`: itself when r is its whole span, else a piece of it with
// an id and effects of its own.
Clip pieceOf(const Clip& c, const MediaRange& r) {
  const MediaTime length = c.duration();
  // An exact match keeps its id, so a clip that lies wholly in the layout stays the same clip.
  if (r.start.timescale > 0 && length.timescale > 0 && r.start == c.start && r.duration == length) return c;
  Clip piece = EditReducer::trimmed(c, r);
  // One clip can yield several pieces, and its ends may remain outside the stretch, so sharing ids
  // would give two clips the same one.
  piece.id = newID("clip");
  piece.effects = EditReducer::reIDed(piece.effects);
  return piece;
}

std::optional<MediaRange> overlap(const Clip& c, const MediaTime& from, const MediaTime& to) {
  const MediaTime s = std::max(c.start, from), e = std::min(c.end(), to);
  if (!(s < e)) return std::nullopt;
  return MediaRange(s, e - s);
}

template <class Clips>
void stableByStart(Clips& list) {
  // Stable, so clips with equal starts keep the order they had in the list.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
}

}  // namespace

std::vector<ClipEffect> EditWork::layoutEffects(const MediaAsset& take, Role role, const FrameLayout& layout,
                                                const MediaRange& source, const LayoutMeasure& measure) const {
  const G::Size frame(static_cast<double>(sequence().width), static_cast<double>(sequence().height));
  // Needs a take with a video stream; layout() drops the takes without one before it gets here.
  const G::Size picture(take.video.front().width, take.video.front().height);
  // Face samples are timed in the take, so the stretch is read from the source range and not from
  // the cut.
  const double from = source.start.seconds(), to = source.end().seconds();
  std::vector<ClipEffect> out;
  if (role == Role::screen) {
    const G::Rect r = G::screenRect(layout, frame, picture);
    // A recording that fills the frame needs no placement.
    if (!(r == G::Rect{0, 0, 1, 1}))
      out.push_back(G::placement({G::CropKey{from, G::Rect{0, 0, 1, 1}}}, r, frame, picture));
  } else if (layout.kind != Kind::you) {
    const G::Rect target = G::cameraRect(layout, frame);
    auto face = measure.faces.find(take.id);
    // A take without a measured face passes null, and follow then gives a fixed crop.
    const FaceTrack* track = face == measure.faces.end() ? nullptr : &face->second;
    out.push_back(G::transform(G::follow(track, from, to, target, frame, picture), target, frame, picture));
  }
  if (auto card = G::card(layout, role)) out.push_back(std::move(*card));
  return out;
}

Clip EditWork::layoutClip(const MediaAsset& take, Role role, const FrameLayout& layout, const MediaRange& stretch,
                          const LayoutMeasure& measure) const {
  // The stretch is in cut time; this finds the part of the take recorded at that moment.
  const MediaRange source = syncedSource(take, stretch.start, stretch.duration);
  Clip clip(newID("clip"), take.id, take.name, ClipKind::video, layerFor(role, layout.kind), stretch.start, source, 1);
  // The clip is laid for its picture, and the story beneath carries the sound.
  clip.audioOverrides = mutedStreams(take);
  std::vector<ClipEffect> effects = layoutEffects(take, role, layout, source, measure);
  if (!effects.empty()) clip.effects = std::move(effects);
  clip.layout = ClipLayout{layout, role, byDirector(director)};
  clip.synced = true;
  return clip;
}

Clip EditWork::relaid(const Clip& clip, const MediaAsset& take, Role role, const FrameLayout& layout,
                      const LayoutMeasure& measure) const {
  const std::optional<ClipLayout>& old = clip.layout;
  // Effects with these names are replaced by fresh ones or left out, so a new layout does not pile
  // up on an old one. Other effects on the clip are kept.
  std::set<std::string> dropped = {"place", "card", "pin"};
  if (role == Role::camera) {
    // Was the camera shown small before? Either an earlier layout says so, or a transform with a
    // scale under 0.99 does.
    bool smallBefore = old && old->role == Role::camera &&
                       (old->layout.kind == Kind::screenAndYou || old->layout.kind == Kind::sideBySide);
    if (!smallBefore)
      if (const ClipEffect* t = firstEffectNamed(clip, "transform")) {
        auto scale = t->params.find("scale");
        smallBefore = scale != t->params.end() && scale->second.is_number() && scale->second.get<double>() < 0.99;
      }
    const bool smallNow = layout.kind == Kind::screenAndYou || layout.kind == Kind::sideBySide;
    // A transform or shader is dropped when the camera was small or becomes small. A full-frame
    // camera that stays full frame keeps both.
    if (smallBefore || smallNow) {
      dropped.insert("transform");
      dropped.insert("shader");
    }
  } else if (old && !firstEffectNamed(clip, "place") &&
             (old->layout.screen == FrameLayout::Screen::framed || old->layout.kind == Kind::sideBySide)) {
    dropped.insert("transform");
  }

  std::vector<ClipEffect> kept;
  if (clip.effects)
    for (const ClipEffect& e : *clip.effects)
      if (!dropped.count(e.name)) kept.push_back(e);
  std::vector<ClipEffect> fresh = layoutEffects(take, role, layout, clip.sourceRange, measure);
  // The order is the fresh transform, then the kept effects, then the fresh placement and card.
  std::vector<ClipEffect> effects;
  for (const ClipEffect& e : fresh)
    if (e.name == "transform") effects.push_back(e);
  effects.insert(effects.end(), kept.begin(), kept.end());
  for (const ClipEffect& e : fresh)
    if (e.name != "transform") effects.push_back(e);

  // Starting from a copy keeps the clip's id, timing and sound settings.
  Clip out = clip;
  out.effects = effects.empty() ? std::nullopt : std::optional(std::move(effects));
  out.layer = layerFor(role, layout.kind);
  out.layout = ClipLayout{layout, role, byDirector(director)};
  return out;
}

Outcome EditWork::layout(const EditOperation& op) {
  if (!op.layout) {
    if (op.layoutName)
      badArgument(*op.layoutName +
                  " is one of the style's layouts, found by Korvessan's tools; send it through korvessan_edit.");
    badArgument(
        "layout is the name of one of the style's layouts, or {kind: screenAndYou|you|screen|sideBySide, corner?, "
        "size?, shape?, screen?}.");
  }
  if (!op.range) badArgument("range is the stretch of the cut the layout covers, {start, end} in cut seconds.");
  const MediaTime S = snap(op.range->start);
  MediaTime E = snap(op.range->end());
  MediaTime length = E - S;
  const MediaTime D = sequence().duration();
  // An end up to one frame past the cut is pulled back to its end: at 25 frames a second, 10.04 s
  // on a cut of 10 s becomes 10. Anything further is refused below.
  if (E > D && E.seconds() <= D.seconds() + frame()) length = D - S;
  if (!MediaRange(S, length).isValid() || S + length > D)
    badArgument(fmt::format("range must fall inside the cut, 0\u2013{:.2f} s.", D.seconds()));
  if (!op.resolved || !op.resolved->layout)
    badArgument(
        "layout finds the camera, the screen and the face with Korvessan's tools; send it through korvessan_edit.");
  // Worked out again, since the length may just have been shortened.
  E = S + length;
  const FrameLayout& wanted = *op.layout;
  const LayoutMeasure& measure = *op.resolved->layout;
  // Stretches of up to half a frame count as rounding and get no clip.
  const double half = frame() / 2;
  // A reference to the live list, so the list must not change until the assignment at the end.
  const std::vector<Clip>& all = clips();

  std::vector<Clip> stories;
  for (const Clip& c : all)
    if (isStory(c) && overlaps(c, S, E)) stories.push_back(c);
  stableByStart(stories);

  // Picture above the story that was recorded at the same moment gives way.
  std::vector<bool> sameMoment(all.size(), false);
  std::vector<Clip> pieces;
  for (size_t i = 0; i < all.size(); ++i) {
    const Clip& c = all[i];
    if (c.kind != ClipKind::video || c.layer < 1 || !overlaps(c, S, E)) continue;
    // A clip laid by an earlier layout gives way without further checks. Another synced clip has
    // to share a sync group with the story beneath it.
    bool same = c.layout.has_value();
    if (!same && c.synced.value_or(false) && c.assetID) {
      // The first moment at which the clip shows inside the stretch decides which story it is
      // compared with.
      const double t = std::max(S, c.start).seconds();
      for (const Clip& v : all) {
        if (!isStory(v)) continue;
        // The slack is taken off both ends, so a time that rounding puts just before a join
        // belongs to the story after it.
        if (!(v.start.seconds() - 0.000000001 <= t && t < v.end().seconds() - 0.000000001)) continue;
        const SyncGroup* group = dailies().syncGroup(v.assetID);
        same = group && group->take(*c.assetID);
        break;
      }
    }
    if (!same) continue;
    sameMoment[i] = true;
    if (auto r = overlap(c, S, E)) pieces.push_back(pieceOf(c, *r));
  }

  std::vector<Clip> produced;
  std::vector<std::string> warnings;
  for (const Clip& s : stories) {
    const std::optional<MediaRange> span = overlap(s, S, E);
    if (!span || span->duration.seconds() <= half) continue;
    const SyncGroup* group = dailies().syncGroup(s.assetID);
    // A held or retimed story no longer runs at the pace of the other takes, so no take could be
    // matched to it.
    if (s.hold || s.speed != 1 || !group) {
      warnings.push_back(label(s) + " at " + tc(span->start) +
                         " isn\u2019t in sync with a camera and a screen, so it shows what it did.");
      continue;
    }
    std::vector<const MediaAsset*> members;
    // The members follow the order of the sync group, and takes without video are left out. The
    // pointers stay good because project.assets is not changed here.
    for (const SyncedTake& t : group->takes)
      for (const MediaAsset& a : project.assets)
        if (a.id == t.assetID) {
          if (!a.video.empty()) members.push_back(&a);
          break;
        }
    auto firstIn = [&](const std::vector<std::string>& ids) -> const MediaAsset* {
      // The group's order decides between several cameras or screens, not the order in which they
      // were measured.
      for (const MediaAsset* m : members)
        if (std::find(ids.begin(), ids.end(), m->id) != ids.end()) return m;
      return nullptr;
    };
    const MediaAsset* camera = firstIn(measure.cameras);
    const MediaAsset* screen = firstIn(measure.screens);
    auto missing = [&](const char* word) {
      warnings.push_back(std::string("There\u2019s no ") + word + " in sync with " + label(s) + " at " +
                         tc(span->start) + ", so it shows what it did.");
    };
    if (wanted.kind != Kind::screen && !camera) {
      missing("camera");
      continue;
    }
    if (wanted.kind != Kind::you && !screen) {
      missing("screen recording");
      continue;
    }
    // The screen comes before the camera, and a null marks a role that this kind of layout does
    // not show.
    const std::pair<Role, const MediaAsset*> roles[] = {{Role::screen, wanted.kind == Kind::you ? nullptr : screen},
                                                        {Role::camera, wanted.kind == Kind::screen ? nullptr : camera}};
    try {
      const MediaTime spanEnd = span->end();
      for (const auto& [role, take] : roles) {
        if (!take) continue;
        std::vector<Clip> existing;
        for (const Clip& p : pieces)
          if (p.assetID == take->id && overlaps(p, span->start, spanEnd)) existing.push_back(p);
        stableByStart(existing);
        // The cursor walks the story's span, reusing clips already there and filling the gaps with
        // new ones. For a story at 0–10 s with a camera clip at 3–6 s, the result is new at 0–3,
        // relaid at 3–6 and new at 6–10.
        MediaTime cursor = span->start;
        for (const Clip& p : existing) {
          const std::optional<MediaRange> i = overlap(p, span->start, spanEnd);
          // A piece that starts before the cursor overlaps one already used, so it is skipped.
          if (!i || i->start < cursor) continue;
          if ((i->start - cursor).seconds() > half)
            produced.push_back(layoutClip(*take, role, wanted, MediaRange(cursor, i->start - cursor), measure));
          // Cut again to this story, since one piece can run across two of them.
          produced.push_back(relaid(pieceOf(p, *i), *take, role, wanted, measure));
          cursor = i->end();
        }
        if ((spanEnd - cursor).seconds() > half)
          produced.push_back(layoutClip(*take, role, wanted, MediaRange(cursor, spanEnd - cursor), measure));
      }
    } catch (const KorvessanError& e) {
      warnings.push_back(e.message());
    }
  }

  // Nothing has been changed yet, so the cut is left as it was. The first warning gives the reason
  // when there is one.
  if (produced.empty())
    throw KorvessanError("not_in_sync",
                         warnings.empty() ? "There\u2019s no story to lay out between " + tc(S) + " and " + tc(E) + "."
                                          : warnings.front());

  std::vector<Clip> next, giving;
  for (size_t i = 0; i < all.size(); ++i) (sameMoment[i] ? giving : next).push_back(all[i]);
  // Clips that give way lose just the stretch, and what remains of them outside it returns to the
  // cut.
  for (Clip& c : EditReducer::removing(MediaRange(S, length), giving, false)) next.push_back(std::move(c));

  int64_t M = 0;
  // The highest layer used: 2 when a camera lies over a screen, otherwise 1.
  for (const Clip& p : produced) M = std::max(M, p.layer);
  // Layout clips keep their layers, as do sound and the story itself.
  auto movable = [](const Clip& c) { return c.kind != ClipKind::audio && !c.layout && c.layer >= 1; };
  bool crowded = false;
  for (const Clip& c : next) {
    if (!movable(c) || c.layer > M) continue;
    for (const Clip& p : produced)
      if (p.layer == c.layer && p.start < c.end() && c.start < p.end()) crowded = true;
    if (crowded) break;
  }
  if (crowded)
    for (Clip& c : next)
      if (movable(c)) c.layer += M;

  Outcome out;
  out.summary = "Layout: " + wanted.label() + ", " + tc(S) + "\u2013" + tc(E);
  // A set, so a track that received several clips is named once.
  std::set<std::string> tracks;
  for (const Clip& p : produced) {
    tracks.insert(p.trackName());
    out.clipIDs.push_back(p.id);
  }
  out.changes.push_back(LocalChange{{S.seconds(), E.seconds()},
                                    SecondsSpan{S.seconds(), E.seconds()},
                                    std::vector<std::string>(tracks.begin(), tracks.end())});
  out.warnings = std::move(warnings);
  // The ids and track names were read above, because the clips are moved from here.
  for (Clip& p : produced) next.push_back(std::move(p));
  // Replaces the whole list in one step. From here on, the references to the old clips no longer
  // hold what they did.
  clips() = std::move(next);
  return out;
}

}  // namespace korvessan
