// Effects on clips and on picture tracks: where one goes, finding one by id,
// and the operations that add, change and take them off. A clip's blend mode
// answers to the pseudo-effect id "<clip id>:blend".

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/catalogue/EditCatalog.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// Builds the result for a change to a track's effects. Such an effect acts from the start of the
// track to its end and moves nothing, so the span before and the span after are both 0 to
// duration. effectID is nullopt when the effect has just been taken off.
Outcome wholeTrack(std::string summary, const std::string& track, double duration,
                   std::optional<std::string> effectID) {
  Outcome out;
  out.summary = std::move(summary);
  out.changes.push_back(LocalChange{{0, duration}, SecondsSpan{0, duration}, {track}});
  out.effectID = std::move(effectID);
  return out;
}

}  // namespace

// --- Shared functions -------------------------------------------------------------

KorvessanError EditWork::noTarget(const std::string& id) {
  // The prefix alone picks the message: an id that looks like a clip's has probably gone stale
  // within a batch, while other text is answered with the forms a target can take.
  if (id.starts_with("clip-"))
    return KorvessanError("bad_argument",
                          "There\u2019s no clip " + id +
                              " in the cut now. If an operation before this one in the batch split, swapped or "
                              "removed it, send this one in its own batch after reading korvessan_timeline again.");
  return KorvessanError("bad_argument",
                        "target is a clip\u2019s id from korvessan_timeline, or a track: V1, V2\u2026 for picture, "
                        "A1, A2\u2026 for sound. Not \u201c" +
                            id + "\u201d.");
}

// Clip ids are tried before track names, and exactly one half of the result is filled: the clip's
// index, or the track's name with no clip. Callers branch on whether clip is set. The index holds
// only until clips are added, removed or reordered.
EditWork::EffectTarget EditWork::effectTarget(const std::optional<std::string>& name) const {
  if (!name || name->empty()) badArgument("target is a clip id or a track (V2).");
  for (size_t i = 0; i < clips().size(); ++i)
    if (clips()[i].id == *name) return EffectTarget{i, {}};
  Track track;
  // The parser's own error is dropped for noTarget's, because the text may have been meant as a
  // clip id and the parser's message would speak only of tracks.
  try {
    track = parseTrack(name);
  } catch (const KorvessanError&) {
    throw noTarget(*name);
  }
  if (track.audio) badArgument("Sound tracks take gain and duck, not picture effects.");
  // The parsed track's own name is returned, not the text as given, since addEffect uses it as the
  // key into the sequence's tracks map.
  return EffectTarget{std::nullopt, track.name()};
}

// Searches the clips' lists first, then the tracks', and returns the owner with the position in
// its list. Just one of clip and track is set. The position goes stale once that list gains or
// loses an effect, so callers use it before changing the list. Blend ids are in no list; callers
// try blendClip first.
EditWork::EffectPlace EditWork::findEffect(const std::optional<std::string>& id) const {
  if (!id || id->empty()) badArgument("effectID is required.");
  for (size_t i = 0; i < clips().size(); ++i) {
    const auto& effects = clips()[i].effects;
    if (!effects) continue;
    for (size_t k = 0; k < effects->size(); ++k)
      if ((*effects)[k].id == *id) return EffectPlace{i, std::nullopt, k};
  }
  if (const auto& tracks = sequence().tracks)
    for (const auto& [name, settings] : *tracks) {
      if (!settings.effects) continue;
      for (size_t k = 0; k < settings.effects->size(); ++k)
        if ((*settings.effects)[k].id == *id) return EffectPlace{std::nullopt, name, k};
    }
  // badArgument has to throw: there is no place to return once both searches come up empty.
  badArgument("There's no effect " + *id + ". Read korvessan_timeline for effect ids.");
}

// Replaces by id or adds. A known id keeps its position, so changing an effect doesn't reorder the
// list. A new transform goes to the front and others to the end: [blur, mask] plus a transform
// gives [transform, blur, mask]. A clip with no list gets one.
void EditWork::setEffect(const ClipEffect& effect, size_t clip) {
  std::vector<ClipEffect> list = clips()[clip].effects.value_or(std::vector<ClipEffect>{});
  auto same = std::find_if(list.begin(), list.end(), [&](const ClipEffect& e) { return e.id == effect.id; });
  if (same != list.end())
    *same = effect;
  else if (effect.name == "transform")
    list.insert(list.begin(), effect);
  else
    list.push_back(effect);
  clips()[clip].effects = std::move(list);
}

// --- Operations ---------------------------------------------------------------------

namespace {

// The clip whose blend an id "<clip id>:blend" names, if any.
std::optional<size_t> blendClip(const std::vector<Clip>& clips, const std::optional<std::string>& effectID) {
  // Returns nullopt both for ids without the suffix and for a suffix on a clip that isn't in the
  // cut. In the second case the caller goes on to findEffect, which refuses the id with its usual
  // message.
  if (!effectID || !effectID->ends_with(":blend")) return std::nullopt;
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].id + ":blend" == *effectID) return i;
  return std::nullopt;
}

}  // namespace

// The refusals and value checks run before the cut is written to, on the blend, track and clip
// paths alike, so a refused operation leaves clips and track settings as they were. Keep new
// checks above the writes.
Outcome EditWork::addEffect(const EditOperation& op) {
  if (!op.effect || op.effect->empty())
    badArgument("effect names the effect: transform, blend, mask, blur, sharpen, stabilize, filter.<kind> or shader.");
  const std::string& name = *op.effect;
  // Tested before the target is looked up, so this code, not bad_argument, is what the caller sees
  // even when the target is wrong too.
  if (name == "look" || name == "lut")
    throw KorvessanError("look_is_yours", "The look is the director's. Propose one instead.");
  EffectTarget target = effectTarget(targetName(op));
  const ParamMap noParams;
  const std::optional<ResolvedValues>& measured = op.resolved;

  // Blend lives in the clip's own blend field, not in its effects list, so this path returns
  // before an effect is built.
  if (name == "blend") {
    if (!target.clip) badArgument("blend goes on a clip on V2 or above.");
    Clip& clip = clips()[*target.clip];
    // Layer 0 is V1, which has no picture track beneath it; layer 1 is V2.
    if (clip.layer == 0 || clip.kind == ClipKind::audio)
      badArgument("Only clips on V2 and above blend into what's under them.");
    ParamMap tested = checkedParams("blend", op.params.value_or(noParams), noParams, std::nullopt);
    auto mode = tested.find("mode");
    // With no mode given, adding a blend means "normal". The setEffect operation differs: there a
    // missing mode leaves the present blend alone.
    clip.blend = mode != tested.end() && mode->second.is_string() ? mode->second.get<std::string>() : "normal";
    Outcome out = change("Blended " + label(clip) + " with " + *clip.blend, clip, false);
    // Has to match the form blendClip compares against, or the blend could not be changed or
    // removed by this id later.
    out.effectID = clip.id + ":blend";
    return out;
  }
  if (name == "shader" && !(measured && measured->source))
    badArgument("A shader is compiled and checked by Korvessan's tools; send it through korvessan_edit.");
  // Both conditions matter: the motion belongs to one clip, so a track is refused even when
  // measured keys are present.
  if (name == "stabilize" && (!target.clip || !(measured && measured->keys)))
    badArgument("stabilize is measured per clip by Korvessan's tools; send it through korvessan_edit.");
  if (name == "pixelGrid" && (!target.clip || !(measured && measured->data)))
    badArgument("pixelGrid finds the subject square by square with Korvessan's tools; send it through korvessan_edit.");
  if (name == "backdrop" &&
      (!target.clip || clips()[*target.clip].layer != 0 || clips()[*target.clip].kind != ClipKind::video))
    badArgument("backdrop goes on a shot on V1, behind it.");
  // A shader is exempt because its parameters come from its source, not from the catalogue.
  if (name != "shader" && !EditCatalog::effect(name))
    badArgument("There's no effect " + name + ". korvessan_edit_catalog lists them.");

  std::optional<std::string> source = measured ? measured->source : std::nullopt;
  // Only the parameters given are stored. Nothing earlier is passed in and no defaults are filled
  // in, so an absent parameter stays absent in the effect.
  ClipEffect effect(newID("fx"), name, checkedParams(name, op.params.value_or(noParams), noParams, source),
                    std::nullopt, source);

  if (!target.clip) {
    if (name != "blur" && name != "sharpen" && name != "shader" && name != "mask" && !name.starts_with("filter."))
      badArgument("Tracks take blur, sharpen, mask, filter.<kind> and shader.");
    // A track has no source time to carry keys into, hence the null clip.
    if (op.keys) effect.keys = checkedKeys(name, *op.keys, nullptr, source);
    Sequence& seq = sequence();
    // This is a working copy. It reaches the sequence only when it is stored back under the
    // track's name, after the tracks map has been created if the cut had none.
    TrackSettings settings = seq.track(target.track);
    if (!settings.effects) settings.effects.emplace();
    settings.effects->push_back(effect);
    if (!seq.tracks) seq.tracks.emplace();
    (*seq.tracks)[target.track] = std::move(settings);
    return wholeTrack("Added " + name + " to " + target.track, target.track, seq.duration().seconds(), effect.id);
  }

  size_t k = *target.clip;
  const Clip& clip = clips()[k];
  // A clip holds one transform. Adding a second is refused here because setEffect matches by id,
  // and a new id would go in beside the old one.
  if (name == "transform" && clip.effects &&
      std::any_of(clip.effects->begin(), clip.effects->end(),
                  [](const ClipEffect& e) { return e.name == "transform"; }))
    badArgument(clip.id + " already has a transform; change it with setEffect or reframe.");
  if (op.keys) effect.keys = checkedKeys(name, *op.keys, &clip, source);
  // Measured keys replace any that came with the operation, and are stored as they arrive, without
  // passing through checkedKeys and its change of time.
  if (name == "stabilize") effect.keys = measured->keys;
  if (name == "pixelGrid") effect.data = measured->data;
  setEffect(effect, k);
  Outcome out = change("Added " + name + " to " + label(clips()[k]), clips()[k], false);
  out.effectID = effect.id;
  return out;
}

// Changes an effect in place, keeping its id and its position. Blend ids are handled first because
// findEffect would not find them.
Outcome EditWork::setEffect(const EditOperation& op) {
  const ParamMap noParams;
  if (std::optional<size_t> b = blendClip(clips(), op.effectID)) {
    Clip& clip = clips()[*b];
    ParamMap tested = checkedParams("blend", op.params.value_or(noParams), noParams, std::nullopt);
    auto mode = tested.find("mode");
    if (mode != tested.end() && mode->second.is_string()) clip.blend = mode->second.get<std::string>();
    Outcome out = change("Changed " + label(clip) + "\u2019s blend", clip, false);
    out.effectID = *op.effectID;
    return out;
  }
  EffectPlace place = findEffect(op.effectID);
  const Clip* clip = place.clip ? &clips()[*place.clip] : nullptr;
  // The edits below go to a copy, which is written back only after the checks have passed. The
  // place stays good meanwhile because nothing in between adds or removes effects.
  ClipEffect effect = clip ? (*clip->effects)[place.index] : (*(*sequence().tracks)[*place.track].effects)[place.index];
  const std::optional<ResolvedValues>& measured = op.resolved;

  // A new file means new code, so it needs freshly compiled source; changing only the shader's
  // other parameters does not.
  if (effect.name == "shader" && ((op.params && op.params->count("file")) || (measured && measured->source))) {
    if (!(measured && measured->source))
      badArgument("A changed shader is compiled and checked by Korvessan's tools; send it through korvessan_edit.");
    // Must come before the parameters are checked: they are tested against the header of the
    // source held in effect.
    effect.source = measured->source;
  }
  // The present parameters are the base, so those not mentioned survive: amount 0.5 and radius 3,
  // given amount 0.8, become amount 0.8 and radius 3.
  if (op.params) effect.params = checkedParams(effect.name, *op.params, effect.params, effect.source);
  if (effect.name == "stabilize" && measured && measured->keys) effect.keys = measured->keys;
  if (effect.name == "pixelGrid" && measured && measured->data) effect.data = measured->data;
  if (op.keys) {
    KeyMap given = checkedKeys(effect.name, *op.keys, clip, effect.source);
    // Keys merge by name, a whole list at a time. If x and y are keyed and new keys come for x,
    // x's old list is replaced entirely and y's is kept.
    KeyMap merged = effect.keys.value_or(KeyMap{});
    for (auto& [k, list] : given) merged[k] = std::move(list);
    effect.keys = std::move(merged);
  }

  if (place.clip) {
    Clip& target = clips()[*place.clip];
    (*target.effects)[place.index] = effect;
    Outcome out = change("Changed " + effect.name + " on " + label(target), target, false);
    out.effectID = effect.id;
    return out;
  }
  (*(*sequence().tracks)[*place.track].effects)[place.index] = effect;
  return wholeTrack("Changed " + effect.name + " on " + *place.track, *place.track, sequence().duration().seconds(),
                    effect.id);
}

// Takes off a blend, a clip's effect or a track's effect, trying them in that order. No effectID
// is returned, since the id no longer names anything.
Outcome EditWork::removeEffect(const EditOperation& op) {
  if (std::optional<size_t> b = blendClip(clips(), op.effectID)) {
    Clip& clip = clips()[*b];
    clip.blend.reset();
    return change("Took the blend off " + label(clip), clip, false);
  }
  EffectPlace place = findEffect(op.effectID);
  if (place.clip) {
    Clip& clip = clips()[*place.clip];
    // Copied before the erase because the summary needs the name afterwards.
    std::string name = (*clip.effects)[place.index].name;
    clip.effects->erase(clip.effects->begin() + static_cast<std::ptrdiff_t>(place.index));
    // A clip without effects carries no list at all rather than an empty one. Track settings
    // differ: their list stays, even when empty.
    if (clip.effects->empty()) clip.effects.reset();
    return change("Took " + name + " off " + label(clip), clip, false);
  }
  auto& list = *(*sequence().tracks)[*place.track].effects;
  std::string name = list[place.index].name;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(place.index));
  return wholeTrack("Took " + name + " off " + *place.track, *place.track, sequence().duration().seconds(),
                    std::nullopt);
}

}  // namespace korvessan
