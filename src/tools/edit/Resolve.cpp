// What the edit tool measures for one operation before the batch is applied:
// times given in bars, and the edit functions that look at the footage. A
// measurement this copy can't make refuses the operation in words that name
// the way around it; it never lets an unmeasured value pass as measured.

#include "core/KorvessanError.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/model/Project.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/GraphicsStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/Style.hpp"
#include "core/styles/Technique.hpp"
#include "media/checks/LayoutAnalysis.hpp"
#include "media/checks/ScreenActivity.hpp"
#include "media/checks/TimelineAnalysis.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/shaders/ShaderEffect.hpp"
#include "media/techniques/SubjectCells.hpp"
#include "tools/edit/EditArguments.hpp"
#include "tools/edit/EditResolvers.hpp"
#include "tools/edit/EditorFiles.hpp"
#include "tools/edit/Measurements.hpp"
#include "tools/edit/TimelineTools.hpp"
#include "tools/media/MixMeasure.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/techniques/TechniqueNotFound.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace korvessan {

namespace {

// The asset of that id, else the one made under that id.
const MediaAsset* assetOf(const Project& project, const std::optional<std::string>& id) {
  // Two passes over the assets let an id win over a made id wherever the two assets stand in the
  // list. One combined test would return whichever came first. A missing or unknown id gives null,
  // which callers must check.
  if (!id) return nullptr;
  for (const MediaAsset& asset : project.assets)
    if (asset.id == *id) return &asset;
  for (const MediaAsset& asset : project.assets)
    if (asset.madeID == *id) return &asset;
  return nullptr;
}

// Gives null for a missing id as well as an unknown one. The pointer leads into sequence.clips, so
// it holds only while that list is left unchanged.
const Clip* clipOf(const Sequence& sequence, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const Clip& clip : sequence.clips)
    if (clip.id == *id) return &clip;
  return nullptr;
}

std::string songName(const MediaAsset& asset) {
  return asset.song && !asset.song->empty() ? *asset.song : asset.name;
}

// Assets cut from one song share a key, so the song is heard once and counts as a single song in
// the cut. The prefix keeps a title that happens to equal an asset's id from being taken for that
// asset.
std::string songKey(const MediaAsset& asset) {
  return asset.song && !asset.song->empty() ? "song:" + *asset.song : asset.id;
}

// The effect of that id in the cut: the clips' first, then the tracks'.
const ClipEffect* existingEffect(const Sequence& sequence, const std::string& id) {
  for (const Clip& clip : sequence.clips)
    if (clip.effects)
      for (const ClipEffect& effect : *clip.effects)
        if (effect.id == id) return &effect;
  if (sequence.tracks)
    for (const auto& [track, settings] : *sequence.tracks)
      if (settings.effects)
        for (const ClipEffect& effect : *settings.effects)
          if (effect.id == id) return &effect;
  return nullptr;
}

// What a shader check is given: the parameters without the file that named it.
std::map<std::string, JSONValue> withoutFile(std::map<std::string, JSONValue> params) {
  // The map is taken by value, so the caller's params keep their file entry while the check gets a
  // copy without it.
  params.erase("file");
  return params;
}

// The operation becomes the technique's transition, its shader (its own or
// the built-in one of its type) checked and carried along.
void takeTransition(EditOperation& op, const TechniqueTransition& made) {
  // Replaces op.resolved as a whole, so callers attach a sound after this call; one attached
  // before would be lost. A type with neither its own source nor a built-in one leaves the source
  // empty and isn't checked here.
  op.transitionType = made.type;
  op.frames = made.frames;
  op.params = made.params.empty() ? std::nullopt : std::optional(made.params);
  op.resolved = ResolvedValues();
  std::optional<std::string> source = made.source ? made.source : TransitionShader::builtIn(made.type);
  if (source) {
    TransitionShader::check(*source, withoutFile(made.params));
    op.resolved->source = std::move(source);
  }
}

// Room for the size refusal: a longer file is cut here and refused by it.
constexpr size_t readLimit = ShaderSource::maximumBytes + 4;

// An over-long text passes without the UTF-8 test, because the cut at readLimit may fall inside a
// character. It then meets the refusal about size, which names the real reason.
bool validText(const std::string& text) {
  return text.size() > ShaderSource::maximumBytes || EditorFiles::isUTF8(text);
}

}  // namespace

// --- Times in bars -------------------------------------------------------------------

void EditResolvers::resolveMusic(EditOperation& op, const Project& project, const Sequence& sequence) {
  // An operation with no time in bars and no fit leaves before any song is heard, since hearing a
  // song can be costly.
  if (!op.atMusic && !op.fromMusic && !op.fit) return;
  Measurements measurements = Measurements::current();
  // The placed song is heard for a start in bars and for fitting; an at in
  // bars counts in the music already in the cut.
  if (op.fromMusic || op.fit) {
    if (op.type != "placeMusic")
      badArgument(op.fit ? "fit is placeMusic\u2019s."
                         : "from in bars is placeMusic\u2019s: the moment of the song that plays at at.");
    // The made id is preferred when both are given. An asset that isn't found leaves the operation
    // unresolved without an error here.
    const MediaAsset* song = assetOf(project, op.madeID ? op.madeID : op.assetID);
    if (!song) return;
    SongBeats::Heard heard = measurements.songBeats(*song, project, cacheDirectory());
    // Steady has three states. Set to false it means the song has no steady beat; left unset it
    // doesn't equal false, so the message says the song is too short.
    if (!heard.grid)
      throw KorvessanError(
          "no_beat",
          songName(*song) + (heard.steady == false ? " has no steady beat to count bars in; give the time in seconds."
                                                   : " is too short to count bars in; give the time in seconds."));
    if (op.fromMusic)
      if (auto seconds = heard.grid->seconds(*op.fromMusic, songName(*song))) op.from = *seconds;
    if (op.fit) {
      // Values already resolved are kept, and the music material is added beside them.
      if (!op.resolved) op.resolved = ResolvedValues{};
      op.resolved->music = measurements.musicMaterial(*song, project, *heard.grid);
    }
  }
  if (!op.atMusic) return;
  const JSONValue& address = *op.atMusic;
  // One frame in seconds is the frame rate turned over: at 30000/1001 it is 1001/30000, about
  // 0.0334 s, and half of it about 0.0167 s. Half a frame is the slack used below when clips are
  // joined and their sound is searched.
  const double frame = static_cast<double>(sequence.frameRate.denominator) / sequence.frameRate.numerator;
  const double half = frame / 2;

  // The music clips: sound on a layer above V1's sound, long enough to hear a beat in, with a grid.
  std::map<std::string, BeatGrid> grids;
  // This set holds each song already tried, while grids holds those that gave a beat. Keeping them
  // apart means a song without a beat isn't heard again for each of its clips.
  std::set<std::string> heard;
  std::vector<const Clip*> music;
  for (const Clip& clip : sequence.clips) {
    if (clip.kind != ClipKind::audio || clip.hold || clip.layer <= 0 || !clip.assetID) continue;
    const MediaAsset* asset = assetOf(project, clip.assetID);
    // Sound under 8 seconds is passed over. The timescale is tested first, so seconds() isn't
    // asked of a duration that has no valid one.
    if (!asset || asset->duration.timescale < 1 || asset->duration.seconds() < 8) continue;
    std::string key = songKey(*asset);
    if (!heard.count(key)) {
      heard.insert(key);
      try {
        if (auto grid = measurements.songBeats(*asset, project, cacheDirectory()).grid) grids[key] = *grid;
      } catch (const KorvessanError& e) {
        // A song that can't be heard counts as one without a beat; a copy that
        // can't hear songs at all says so rather than claim there is no music.
        if (e.code() == measurementUnavailable) throw;
      }
    }
    if (grids.count(key)) music.push_back(&clip);
  }
  auto keyOf = [&](const Clip* clip) {
    const MediaAsset* asset = assetOf(project, clip->assetID);
    return asset ? songKey(*asset) : std::string();
  };
  auto endOf = [](const Clip* clip) { return clip->end().seconds(); };

  std::vector<const Clip*> chosen;
  if (auto named = json::asString(json::member(address, "clip"))) {
    const Clip* start = nullptr;
    for (const Clip* clip : music)
      if (clip->id == *named) {
        start = clip;
        break;
      }
    if (!start)
      badArgument(*named +
                  " isn’t music with a steady beat in this cut. at.clip is a music clip’s id from korvessan_timeline.");
    chosen.push_back(start);
    std::string key = keyOf(start);
    // Collects the unbroken run of the same song around the named clip. Passes repeat until
    // nothing joins, because a clip can be bridged by one later in the list. With A at 0–10 named,
    // and C at 20–30 listed before B at 10–20, the first pass skips C and adds B, the second adds
    // C, and the third ends the loop.
    for (bool grew = true; grew;) {
      grew = false;
      for (const Clip* c : music) {
        if (keyOf(c) != key) continue;
        if (std::any_of(chosen.begin(), chosen.end(), [&](const Clip* d) { return d->id == c->id; })) continue;
        // Two clips belong together when they overlap or meet within half a frame, so rounding at
        // a join doesn't break the run.
        for (const Clip* d : chosen)
          if (c->start.seconds() <= endOf(d) + half && d->start.seconds() - half <= endOf(c)) {
            // The break has to follow at once: push_back can move the storage of chosen, which the
            // inner loop is walking.
            chosen.push_back(c);
            grew = true;
            break;
          }
      }
    }
  } else {
    // Without at.clip the bars must belong to one song. Songs are counted by key and not by clip,
    // so a song cut into several clips still counts as one.
    std::set<std::string> keys;
    for (const Clip* clip : music) keys.insert(keyOf(clip));
    if (keys.empty())
      badArgument(
          "There’s no music with a steady beat in the cut to count bars in. Place it with placeMusic first, or give "
          "at in seconds.");
    if (keys.size() > 1)
      badArgument(fmt::format("{} songs play in the cut; name the one to count bars in with at.clip.", keys.size()));
    chosen = music;
  }
  // Sorted by start, so the earliest clip that plays the moment is picked when several do. Both
  // branches above leave at least one clip in chosen, which front() below relies on.
  std::stable_sort(chosen.begin(), chosen.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });

  // The chosen clips share one song key, so the first clip's grid serves them all. The asset
  // exists because music took in only clips whose asset was found and whose grid is in grids.
  const MediaAsset& song = *assetOf(project, chosen.front()->assetID);
  const BeatGrid& grid = grids.at(songKey(song));
  auto moment = grid.seconds(address, songName(song));
  if (!moment) return;
  const double s = *moment;

  // The stretch of the song that is heard, including sound that runs past the clip's own edges.
  // Lead and tail are in cut time, so they are multiplied by speed to become song time. At 25 fps,
  // a clip starting at 10 s in the song with a lead of 0.5 s and speed 2 is heard from 10 - 1 -
  // 0.02 = 8.98 s.
  auto sound = [&](const Clip* clip) {
    double start = clip->sourceRange.start.seconds() - clip->soundLead.value_or(0) * clip->speed - half;
    double tail = std::max(clip->soundTail.value_or(0), 0.0);
    double end = clip->sourceRange.end().seconds() + tail * clip->speed;
    return std::pair{start, end};
  };
  const Clip* player = nullptr;
  for (const Clip* clip : chosen) {
    if (clip->sourceRange.start.timescale < 1) continue;
    // The start is inclusive and the end exclusive, with a tiny tolerance for rounding. A moment
    // on a join therefore goes to the clip that begins there: with song ranges 0–10 and 10–20, a
    // moment at 10 s fails the first clip and matches the second.
    if (clip->sourceRange.start.seconds() <= s + 0.000001 && s < clip->sourceRange.end().seconds() - 0.000001) {
      player = clip;
      break;
    }
  }
  // Leads and tails are searched only when no clip holds the moment in its own range, so a fading
  // tail doesn't win over the clip that truly plays it.
  if (!player)
    for (const Clip* clip : chosen) {
      auto [start, end] = sound(clip);
      if (start <= s && s < end) {
        player = clip;
        break;
      }
    }
  if (player) {
    op.at = player->sequenceTime(MediaTime::fromSeconds(s));
    return;
  }

  // Where the song does play, each stretch once, in text order.
  std::vector<std::string> labels;
  for (const Clip* clip : chosen) {
    // The ends are nudged 0.01 s inward, so an edge on a bar line counts the bar inside the clip.
    // With bars of 2 s from zero, a clip of 4–8 s asks at 4.01 and 7.99 and reads bars 3–4, not
    // 3–5.
    int64_t first = grid.bar(clip->sourceRange.start.seconds() + 0.01).value_or(1);
    int64_t last = grid.bar(clip->sourceRange.end().seconds() - 0.01).value_or(1);
    labels.push_back(fmt::format("bars {}–{}", first, last));
  }
  // Sorting puts equal labels side by side, which unique needs in order to drop repeats. As text,
  // "bars 17–24" comes before "bars 5–8".
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  std::string joined;
  for (const auto& label : labels) joined += (joined.empty() ? "" : ", ") + label;
  badArgument(fmt::format("That moment of {} isn’t in the cut; it plays {}.", songName(song), joined));
}

// --- The measured edit functions -----------------------------------------------------

void EditResolvers::resolve(EditOperation& op, const Project& project, const Sequence& sequence,
                            int64_t& graphicsRevision, bool validateOnly) {
  // A reference and not a copy: when resolveTechnique rewrites op.type, the tests further down see
  // the new type. Copying the string here would stop technique effects from being measured.
  const std::string& name = op.type;
  if (name == "loudness") {
    // The loudness is measured before MixMeasure sees the operation, so a copy that can't measure
    // it throws here and leaves the operation as it was.
    MixMeasure::resolve(op, sequence, Measurements::current().mixLoudness(project, sequence.id, cacheDirectory()));
    return;
  }
  if (name == "captions") {
    captioning_.resolveCaptions(op, project, sequence, graphicsRevision, validateOnly);
    return;
  }
  if (name == "credits") {
    captioning_.resolveCredits(op, project, sequence, graphicsRevision, validateOnly);
    return;
  }
  if (name == "split" || name == "trim" || name == "roll") return;

  const Clip* clip = clipOf(sequence, op.clipID);
  const TimelineAnalysis::Size frame{double(sequence.width), double(sequence.height)};
  const double fps = double(sequence.frameRate.numerator) / sequence.frameRate.denominator;

  // True means the technique is fully resolved. On false the type has become addEffect, so the
  // effect branch below still measures what the effect needs, such as the keys of a stabilize or
  // the squares of a pixelGrid.
  if (name == "technique" && resolveTechnique(op, project)) return;
  if (name == "reframe") {
    // Following has to be for a face or a subject to need the footage. A missing follow equals
    // neither, so a plain reframe passes on unmeasured.
    if (op.follow != std::optional<std::string>("face") && op.follow != std::optional<std::string>("subject")) return;
    const MediaAsset* take = clip ? assetOf(project, clip->assetID) : nullptr;
    if (!take || take->video.empty()) return;
    // Written as a negated range test so that a missing scale and one that isn't a number both
    // leave here, along with scales outside 0.1 to 8.
    if (!(op.scale && *op.scale >= 0.1 && *op.scale <= 8)) return;
    op.resolved =
        TimelineAnalysis::follow(*take, *clip, *op.follow, *op.scale, op.keepIn, frame, CallContext::current().stop);
    return;
  }
  if (name == "matchBalance") {
    const Clip* reference = clipOf(sequence, op.toClipID);
    const MediaAsset* take = clip ? assetOf(project, clip->assetID) : nullptr;
    const MediaAsset* referenceTake = reference ? assetOf(project, reference->assetID) : nullptr;
    // Anything missing is left to the edit engine, which refuses it in its own words.
    if (!take || !referenceTake || take->video.empty() || referenceTake->video.empty()) return;
    op.resolved = ResolvedValues();
    op.resolved->grade =
        TimelineAnalysis::matchBalance(*take, *clip, *referenceTake, *reference, CallContext::current().stop);
    return;
  }
  if (name == "addEffect" || name == "setEffect") {
    // A new effect is named by the operation, a changed one by what is already in the cut. An
    // effect id that isn't found leaves no name, and the operation goes on unresolved.
    const ClipEffect* existing = name == "setEffect" && op.effectID ? existingEffect(sequence, *op.effectID) : nullptr;
    std::optional<std::string> effect = name == "addEffect" ? op.effect : std::nullopt;
    if (existing) effect = existing->name;
    if (!effect) return;
    if (*effect == "shader") {
      resolveShaderEffect(op, existing);
      return;
    }
    // A stabilisation already in the cut keeps the keys it was measured with.
    if (*effect == "stabilize" && name == "addEffect") {
      const Clip* target = clipOf(sequence, op.targetName());
      const MediaAsset* take = target ? assetOf(project, target->assetID) : nullptr;
      if (take && !take->video.empty() && !target->hold) {
        op.resolved = ResolvedValues();
        op.resolved->keys = TimelineAnalysis::stabilize(*take, *target, cacheDirectory(), CallContext::current().stop);
      }
    }
    // A stabilize effect also reaches this line and leaves here, with its keys already attached if
    // its take could be measured.
    if (*effect != "pixelGrid") return;
    // The squares are measured when the grid is made and again when its width changes.
    if (name == "setEffect" && !(op.params && op.params->count("cells"))) return;
    const Clip* target = nullptr;
    if (name == "addEffect") {
      target = clipOf(sequence, op.targetName());
    } else {
      // The id is set here, since setEffect comes this far only when existingEffect found the
      // effect by it. An effect that sits on a track belongs to no clip, so target stays null and
      // nothing is measured.
      for (const Clip& c : sequence.clips)
        if (c.effect(*op.effectID)) {
          target = &c;
          break;
        }
    }
    const MediaAsset* take = target ? assetOf(project, target->assetID) : nullptr;
    if (!take || take->video.empty()) return;
    // The grid's present parameters are the base and the operation's go on top, so the measurement
    // sees the values the effect will have after the change.
    std::map<std::string, JSONValue> params = existing ? existing->params : std::map<std::string, JSONValue>();
    if (op.params)
      for (const auto& [key, value] : *op.params) params[key] = value;
    // Sixteen columns unless cells gives a number, which is cut to a whole one and held to 4–64:
    // 7.9 gives 7, 2 gives 4 and 100 gives 64. The clamp works on the double before the cast, so a
    // huge number can't overflow the int.
    int cols = 16;
    if (auto cells = params.find("cells"); cells != params.end() && cells->second.is_number())
      cols = static_cast<int>(std::clamp(std::trunc(cells->second.get<double>()), 4.0, 64.0));
    if (!op.resolved) op.resolved = ResolvedValues();
    op.resolved->data = SubjectCells::measure(
        *take, target->sourceRange.start.seconds(), target->sourceRange.end().seconds(), cols,
        double(sequence.width) / double(sequence.height), cacheDirectory(), CallContext::current().stop);
    return;
  }
  if (name == "transition") {
    resolveTransition(op, project);
    return;
  }
  if (name == "pin") {
    // Fixed corners go to the edit engine as they are; only finding or
    // following the screen needs the shot measured.
    if (op.corners && op.follow != std::optional<std::string>("screen")) return;
    if (!clip || clip->layer == 0) return;
    const Clip* shot = nullptr;
    // Finds the V1 shot showing when the pinned clip starts. The end is exclusive, so at a cut the
    // incoming shot is taken: with shots at 0–5 and 5–9, a clip starting at 5 is pinned into the
    // second.
    for (const Clip& c : sequence.clips)
      if (c.layer == 0 && c.kind == ClipKind::video && c.start <= clip->start && clip->start < c.end()) {
        shot = &c;
        break;
      }
    const MediaAsset* shotTake = shot ? assetOf(project, shot->assetID) : nullptr;
    if (!shotTake || shotTake->video.empty())
      badArgument("There's no shot on V1 under " + clip->name + " to pin it into.");
    op.resolved = TimelineAnalysis::pin(*clip, *shot, *shotTake, op.corners, frame, fps, CallContext::current().stop);
    return;
  }
  if (name == "zoomThrough") {
    if (!op.editPoint) return;
    std::optional<std::string> leftID;
    // Takes the first piece between bars that isn't empty. "a1|b2" gives "a1", and "|b2" skips the
    // empty piece and gives "b2". The min turns a failed find into the text's length, and from
    // then passes the end, so the loop stops for an empty text too.
    for (size_t from = 0; from <= op.editPoint->size() && !leftID;) {
      size_t bar = std::min(op.editPoint->find('|', from), op.editPoint->size());
      if (bar > from) leftID = op.editPoint->substr(from, bar - from);
      from = bar + 1;
    }
    const Clip* left = clipOf(sequence, leftID);
    // The zoom is measured on a V1 clip that isn't a hold; other clips go on unresolved.
    if (!left || left->layer != 0 || left->hold) return;
    const MediaAsset* take = assetOf(project, left->assetID);
    if (!take || take->video.empty()) return;
    op.resolved = TimelineAnalysis::zoomThrough(*left, *take, op.seconds.value_or(1), op.corners, frame, fps,
                                                CallContext::current().stop);
    return;
  }
  if (name == "tightenPauses") {
    // The style is read only when one of the two numbers is missing, and each is filled by itself,
    // so a number the agent gave stays.
    if (!op.longerThan || !op.to) {
      // The chosen style over the house style over the standard moves; a
      // style that can't be read leaves the numbers to the agent.
      std::optional<StyleMoves::Pauses> pauses;
      try {
        pauses = store().brief().appliedStyle(LibraryFolders::stylesFolder()).moves().tightenPauses;
      } catch (...) {
      }
      if (pauses && !op.longerThan) op.longerThan = pauses->longerThan;
      if (pauses && !op.to) op.to = JSONValue(pauses->to);
    }
    // Without a range the numbers above are still filled in, but no quiet stretches are measured.
    if (op.range) {
      op.resolved = ResolvedValues();
      op.resolved->quiet =
          TimelineAnalysis::quietRanges(project, sequence, *op.range, cacheDirectory(), CallContext::current().stop);
    }
    return;
  }
  if (name == "placeGraphic") {
    if (!op.graphic) return;
    // A graphic that has no asset leaves op.resolved unset, without a refusal here.
    if (auto id = store().graphics().graphicAssetID(*op.graphic)) {
      op.resolved = ResolvedValues();
      op.resolved->assetID = *id;
    }
    return;
  }
  if (name == "layout") {
    resolveLayout(op, project, sequence);
    return;
  }
  if (name == "autoZoom" || name == "zoomTo") {
    resolveZoom(op, project, sequence);
    return;
  }
  if (name == "punchIn" || name == "emphasisPunch" || name == "slowPush") {
    resolveMoves(op, project, sequence);
    return;
  }
}

// --- Layouts, punch-ins and screen zooms ---------------------------------------------

StyleMoves EditResolvers::movesInForce() {
  // The chosen style over the house style over the standard moves; a style
  // that can't be read leaves the standard ones.
  try {
    return store().brief().appliedStyle(LibraryFolders::stylesFolder()).moves();
  } catch (const std::exception&) {
    return StyleMoves::standard();
  }
}

void EditResolvers::resolveMoves(EditOperation& op, const Project& project, const Sequence& sequence) {
  // The style's numbers fill what the operation left out, before the range is looked at, so they
  // are carried even when there is no range to measure. The last branch stands for slowPush, the
  // one other type resolve sends here.
  const StyleMoves moves = movesInForce();
  if (op.type == "punchIn") {
    if (!op.scales) op.scales = moves.punchIn->scales;
    if (!op.keepIn) op.keepIn = moves.punchIn->keepIn;
  } else if (op.type == "emphasisPunch") {
    if (!op.scale) op.scale = moves.emphasisPunch->scale;
  } else {
    if (!op.scales) op.scales = std::vector<double>{moves.slowPush->from, moves.slowPush->to};
    if (!op.longerThan) op.longerThan = moves.slowPush->longerThan;
  }
  if (!op.range) return;

  const MediaTime from = op.range->start, to = op.range->end();
  std::vector<const Clip*> laidOut;
  for (const Clip& c : sequence.clips)
    if (c.layer > 0 && c.layout) laidOut.push_back(&c);
  // One layout clip has to span the whole clip. Two that cover it between them don't count: a clip
  // at 0–10 under layouts at 0–6 and 6–10 isn't covered, and its faces are still followed.
  auto covered = [&](const Clip& c) {
    return std::any_of(laidOut.begin(), laidOut.end(),
                       [&](const Clip* l) { return l->start <= c.start && l->end() >= c.end(); });
  };
  std::map<std::string, FaceTrack> faces;
  for (const Clip& c : sequence.clips) {
    // Both ends are strict, so a clip that merely touches the range at its start or end is left
    // out.
    if (c.kind != ClipKind::video || !(c.start < to && from < c.end())) continue;
    const bool fullCamera =
        c.layout && c.layout->role == ClipLayout::Role::camera && c.layout->layout.kind == FrameLayout::Kind::you;
    // Faces are followed where a take is shown by itself: a V1 clip no single layout hides, or a
    // layout clip in the camera role whose layout kind is you.
    if (!((c.layer == 0 && !covered(c)) || fullCamera)) continue;
    const MediaAsset* take = assetOf(project, c.assetID);
    // The faces of a take are keyed by its id, so a take used by several clips in the range is
    // followed once.
    if (!take || take->video.empty() || take->isImage || faces.count(take->id)) continue;
    try {
      // The right side runs before the map makes its entry, so a failure leaves no empty track for
      // the take.
      faces[take->id] = LayoutAnalysis::faceTrack(*take, cacheDirectory(), CallContext::current().stop);
    } catch (const KorvessanError& e) {
      // A take whose faces can't be followed is framed centred; a stopped call stops.
      if (e.code() == "cancelled") throw;
    }
  }
  op.resolved = ResolvedValues();
  op.resolved->faces = std::move(faces);
}

void EditResolvers::resolveZoom(EditOperation& op, const Project& project, const Sequence& sequence) {
  // The screen zoom settings are attached first, so an operation without a range still carries
  // them.
  op.resolved = ResolvedValues();
  op.resolved->zoom = movesInForce().screenZoom;
  if (!op.range) return;
  const MediaRange range = *op.range;
  auto overlaps = [&](const Clip& c) { return c.start < range.end() && range.start < c.end(); };
  auto sourceAt = [](const Clip& c, const MediaTime& t) { return c.sourceTime(t).seconds(); };

  // Screen recordings are gathered from four signs: a layout's screen role, the clip the operation
  // names, the layout measurement, and V1 takes that look like a screen. The set keeps a take
  // found by several of them from counting twice.
  std::set<std::string> screens;
  for (const Clip& c : sequence.clips)
    if (c.layout && c.layout->role == ClipLayout::Role::screen && c.assetID) screens.insert(*c.assetID);
  if (const Clip* named = clipOf(sequence, op.clipID); named && named->assetID) screens.insert(*named->assetID);
  try {
    const Dailies dailies = store().dailies().dailies();
    LayoutMeasure measured =
        LayoutAnalysis::measure(project, sequence, dailies, range, cacheDirectory(), CallContext::current().stop);
    screens.insert(measured.screens.begin(), measured.screens.end());
  } catch (const KorvessanError& e) {
    // A failed measurement leaves the screens found by the other signs, so the zoom can still be
    // worked out from them. A stopped call is passed on.
    if (e.code() == "cancelled") throw;
  }
  for (const Clip& c : sequence.clips)
    if (c.layer == 0 && c.kind == ClipKind::video && overlaps(c))
      if (const MediaAsset* take = assetOf(project, c.assetID); take && LayoutAnalysis::looksLikeScreen(*take))
        screens.insert(take->id);

  // Activity is needed for autoZoom, and for zoomTo when its focus is missing or "action". A focus
  // given as text or as a point is settled without it.
  const bool action = op.type == "autoZoom" || !op.focus || *op.focus == JSONValue("action");
  std::map<std::string, std::vector<ActivitySample>> activity;
  for (const Clip& c : sequence.clips) {
    if (c.kind != ClipKind::video || c.hold || !overlaps(c) || !c.assetID || !screens.count(*c.assetID)) continue;
    const MediaAsset* take = assetOf(project, c.assetID);
    if (!take || take->video.empty()) continue;
    // The entry is made before the test below, so each screen take in the range is listed in
    // activity even when its samples aren't measured.
    std::vector<ActivitySample>& samples = activity[take->id];
    if (!action) continue;
    // The clip is trimmed to the range before its times are turned into take time. For a range of
    // 10–20 and a clip at 15–30, the cut times 15 and 20 are converted, so nothing outside the
    // range is measured.
    const double from = sourceAt(c, std::max(range.start, c.start)), to = sourceAt(c, std::min(range.end(), c.end()));
    std::vector<ActivitySample> measured =
        ScreenActivity::measure(*take, from, to, cacheDirectory(), CallContext::current().stop);
    // Several clips of one take add to the same list, in the order of the clips.
    samples.insert(samples.end(), measured.begin(), measured.end());
  }
  op.resolved->activity = std::move(activity);

  if (op.type != "zoomTo" || !op.focus) return;
  const std::optional<std::string> text = json::asString(json::member(*op.focus, "text"));
  if (!text) return;
  std::vector<const Clip*> showing;
  for (const Clip& c : sequence.clips)
    if (c.kind == ClipKind::video && c.start <= range.start && range.start < c.end() && c.assetID &&
        screens.count(*c.assetID))
      showing.push_back(&c);
  auto screenRole = [](const Clip* c) { return c->layout && c->layout->role == ClipLayout::Role::screen; };
  // Clips laid out as a screen come first, then those on higher layers: a screen on layer 1 goes
  // before a plain clip on layer 3. Ties keep the order of the cut, and the text is looked for on
  // the first clip.
  std::stable_sort(showing.begin(), showing.end(), [&](const Clip* a, const Clip* b) {
    if (screenRole(a) != screenRole(b)) return screenRole(a);
    return a->layer > b->layer;
  });
  const MediaAsset* take = showing.empty() ? nullptr : assetOf(project, showing.front()->assetID);
  if (!take) {
    std::string at = fmt::format("{}", range.start.seconds());
    // A whole number of seconds can print without a decimal point, so "12" becomes "12.0" in the
    // message. Text that already has a point or an exponent is left alone.
    if (at.find_first_of(".e") == std::string::npos) at += ".0";
    badArgument("There’s no screen recording showing at " + at + " s to find “" + *text + "” on.");
  }
  // The search is given one moment, the start of the range turned into the take's own time.
  auto box = ScreenActivity::find(*text, *take, sourceAt(*showing.front(), range.start));
  if (!box)
    badArgument("“" + *text + "” isn’t on screen at " + fmt::format("{:.1f}", range.start.seconds()) +
                " s. Give focus {x, y}, or other words that are.");
  op.resolved->box = std::vector<double>(box->begin(), box->end());
}

// The style's layout of that name: among the chosen style's layouts when it
// has any, else the house style's; names compare trimmed and ignoring case.
void EditResolvers::resolveLayout(EditOperation& op, const Project& project, const Sequence& sequence) {
  // A layout given outright wins, and the name is looked up only without one. An unknown name is
  // refused with the names the style does have.
  if (!op.layout && op.layoutName) {
    AppliedStyle applied = store().brief().appliedStyle(LibraryFolders::stylesFolder());
    op.layout = applied.layout(*op.layoutName);
    if (!op.layout) {
      std::string names;
      for (const FrameLayout& l : applied.layouts())
        if (l.name) names += (names.empty() ? "" : ", ") + *l.name;
      if (names.empty())
        badArgument("This film’s style has no layouts by name. Give one: {kind, corner?, size?, shape?, screen?}.");
      badArgument("The style has no layout called " + *op.layoutName + ". It has " + names + ".");
    }
  }
  if (!op.layout) return;
  const Dailies dailies = store().dailies().dailies();
  // A failed measurement isn't caught here as it is in resolveZoom, so it ends the operation and
  // no layout goes on without its measurements.
  LayoutMeasure measured =
      LayoutAnalysis::measure(project, sequence, dailies, op.range, cacheDirectory(), CallContext::current().stop);
  op.resolved = ResolvedValues();
  op.resolved->layout = std::move(measured);
}

// --- Shaders -------------------------------------------------------------------------

std::string EditResolvers::editorSource(const std::string& path, const std::string& folder) {
  // Splits the path at each slash and keeps empty pieces, so "Effects/warm.glsl" gives two, while
  // "/Effects/warm.glsl" and "Effects/../warm.glsl" give three and are refused below.
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    size_t slash = path.find('/', from);
    pieces.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  const std::string& file = pieces.back();
  if (pieces.size() != 2 || pieces[0] != folder || !file.ends_with(".glsl") || file.starts_with("."))
    badArgument("It lives in the " + folder + " folder of your working folder: \"" + folder + "/<name>.glsl\".");
  for (const std::filesystem::path& listed : TimelineTools(runtime_).editorFiles(folder, "glsl")) {
    // The agent's text is only compared with names found in the folder, and the file is opened by
    // its listed path. The path that was typed is never opened.
    if (listed.filename().string() != file) continue;
    // A link, or a folder leading out of the film, counts as no file: no
    // other file of the user's reaches a compiler message.
    std::optional<std::string> text = EditorFiles::readInside(listed, store().url(), readLimit);
    // A file that can't be read inside the film or isn't text ends in the same "missing_media"
    // refusal as one that doesn't exist.
    if (text && validText(*text)) return *text;
    break;
  }
  throw KorvessanError("missing_media", "There's no " + path + " in this film.");
}

void EditResolvers::resolveShaderEffect(EditOperation& op, const ClipEffect* existing) {
  std::map<std::string, JSONValue> params = existing ? existing->params : std::map<std::string, JSONValue>();
  if (op.params)
    for (const auto& [key, value] : *op.params) params[key] = value;
  std::string source;
  // The file is looked for in the operation's own params, not in the merged ones. Changing a
  // number on a shader already in the cut thus keeps its source, even if the file has since been
  // edited or removed.
  const JSONValue* file = op.params && op.params->count("file") ? &op.params->at("file") : nullptr;
  if (file && file->is_string()) {
    source = editorSource(file->get<std::string>(), "Effects");
  } else if (existing && existing->source) {
    source = *existing->source;  // new parameters for a shader already in the cut
  } else {
    badArgument("A shader effect takes params.file, like \"Effects/warm.glsl\".");
  }
  // Tried at the values its keyframes reach, not only its still ones.
  std::optional<std::map<std::string, std::vector<Keyframe>>> keys = existing ? existing->keys : std::nullopt;
  // The operation's keyframes replace a parameter's whole list of points. Parameters it doesn't
  // name keep the points they have in the cut.
  if (op.keys) {
    if (!keys) keys.emplace();
    for (const auto& [name, points] : *op.keys) (*keys)[name] = points;
  }
  // The check comes before op.resolved is set, so a shader refused here leaves the operation
  // without resolved values.
  ShaderEffect::check(source, withoutFile(params), keys);
  op.resolved = ResolvedValues();
  op.resolved->source = std::move(source);
}

void EditResolvers::resolveTransition(EditOperation& op, const Project& project) {
  std::optional<MediaAsset> sound;
  std::optional<double> soundDB;
  std::optional<std::string> styleSource;
  // Adds the sound as the last step on each path that ends in this method, because op.resolved is
  // replaced once the shader is checked and a sound attached earlier would be lost.
  auto attachSound = [&] {
    if (!sound) return;
    if (!op.resolved) op.resolved = ResolvedValues();
    op.resolved->sound = std::move(sound);
    op.resolved->soundDB = soundDB;
  };

  // A type given outright wins over a name. With neither, the operation passes on unresolved.
  if (!op.transitionType) {
    if (!op.transitionName) return;
    const std::string& asked = *op.transitionName;
    AppliedStyle applied = store().brief().appliedStyle(LibraryFolders::stylesFolder());
    std::optional<NamedTransition> found = applied.transition(asked);
    if (!found) {
      std::vector<StyleTransition> all = applied.transitions();
      if (all.empty()) badArgument("This film’s style has no transitions by name. Give a type.");
      std::string names;
      for (const StyleTransition& t : all) names += (names.empty() ? "" : ", ") + t.name;
      badArgument("The style has no transition called " + asked + ". It has " + names + ".");
    }
    const StyleTransition& styled = found->transition;
    const Style& style = found->style;
    if (styled.technique) {
      // A style's transition made by a technique is finished there, sound included, so nothing
      // below may run on it.
      resolveStyledTechnique(op, project, style, styled);
      return;
    }

    op.transitionType = styled.type;
    if (!op.frames) op.frames = styled.frames;
    // The style's parameters are the base and the operation's lie on top, so a style value of 1
    // and an operation value of 2 give 2.
    std::map<std::string, JSONValue> params = styled.params.value_or(std::map<std::string, JSONValue>());
    if (op.params)
      for (const auto& [key, value] : *op.params) params[key] = value;
    if (styled.type == "shader") {
      std::optional<std::string> text;
      if (styled.file && StyleLibrary::isSafe(*styled.file))
        text = EditorFiles::readInside(style.url / *styled.file, style.url, readLimit);
      if (!text || !validText(*text))
        throw KorvessanError("missing_media", style.name + "’s " + styled.name + " has no GLSL file.");
      styleSource = std::move(*text);
      // Written after the operation's params are laid over, so the file named always matches the
      // source read from the style.
      params["file"] = JSONValue(*styled.file);
    }
    op.params = params.empty() ? std::nullopt : std::optional(std::move(params));
    if (styled.sound && StyleLibrary::isSafe(*styled.sound)) {
      const std::filesystem::path file = style.url / *styled.sound;
      if (!EditorFiles::isInside(file, style.url))
        throw KorvessanError("missing_media", style.name + "’s " + styled.name + " plays " + *styled.sound +
                                                  ", which isn’t in the style.");
      sound = soundAsset(project, file);
      // Without a level of its own, the style's sound plays at -20; a technique's sound falls back
      // to -18 in techniqueTransition.
      soundDB = styled.soundDB.value_or(-20);
    }
  }

  const std::string type = *op.transitionType;
  // These three types take no shader source here, so there is nothing to check and only a style's
  // sound to carry.
  if (type == "dissolve" || type == "dipToBlack" || type == "dipToWhite") {
    attachSound();
    return;
  }
  std::string source;
  // The style's source is tested first because its type may also be "shader". Its file lies in the
  // style's folder, and the next branch would look for it in the film's Transitions folder.
  if (styleSource) {
    source = std::move(*styleSource);
  } else if (type == "shader") {
    const JSONValue* file = op.params && op.params->count("file") ? &op.params->at("file") : nullptr;
    if (!file || !file->is_string())
      badArgument("A shader transition takes params.file, like \"Transitions/flash.glsl\".");
    source = editorSource(file->get<std::string>(), "Transitions");
  } else if (auto builtIn = TransitionShader::builtIn(type)) {
    source = std::move(*builtIn);
  } else {
    attachSound();
    return;  // not a type drawn here: the edit engine judges it
  }
  TransitionShader::check(source, withoutFile(op.params.value_or(std::map<std::string, JSONValue>())));
  op.resolved = ResolvedValues();
  op.resolved->source = std::move(source);
  attachSound();
}

MediaAsset EditResolvers::soundAsset(const Project& project, const std::filesystem::path& file) {
  // A file already among the project's assets is returned as that asset, matched by its path as
  // text, so the sound keeps its id. Otherwise the file is inspected afresh.
  for (const MediaAsset& asset : project.assets)
    if (asset.path == file.string()) return asset;
  return MediaInspector::inspect(file, cacheDirectory() / "Thumbnails");
}

// --- Techniques --------------------------------------------------------------------

namespace {

using Params = std::map<std::string, JSONValue>;

// Values laid on later win, so the order of the calls sets the precedence. A missing layer changes
// nothing.
void layOver(Params& params, const std::optional<Params>& over) {
  if (over)
    for (const auto& [key, value] : *over) params[key] = value;
}

// Marked as not returning, so callers can use the variant right after the test without checking it
// again.
[[noreturn]] void noVariant(const Technique& technique, const std::string& asked) {
  std::string names;
  for (const Technique::Variant& v : technique.variants()) names += (names.empty() ? "" : ", ") + v.name;
  badArgument(technique.name() + " has no variant " + asked + ". It has " + names + ".");
}

// The text of a technique's shader file; the same refusal for a file that is
// missing, unsafe, outside the folder or not text.
std::string techniqueSource(const Technique& technique, const std::optional<std::string>& file) {
  std::optional<std::string> text;
  if (file && StyleLibrary::isSafe(*file))
    text = EditorFiles::readInside(technique.url / *file, technique.url, readLimit);
  if (!text || !validText(*text)) throw KorvessanError("missing_media", technique.name() + " has no GLSL file.");
  return std::move(*text);
}

}  // namespace

TechniqueTransition EditResolvers::techniqueTransition(const Technique& technique,
                                                       const std::optional<std::string>& variantName,
                                                       std::optional<int64_t> frames,
                                                       const std::optional<Params>& params, const Project& project) {
  const std::optional<StyleTransition> transition = technique.transition();
  // Only a technique with a transition gets past this point. The refusal is worded by kind,
  // telling the agent whether to give a clip or follow the steps.
  if (!transition)
    badArgument(
        technique.name() + " is " +
        (technique.kind() == "effect" ? "an effect: give clipID" : "a recipe: follow its steps (korvessan_technique)") +
        ".");
  std::optional<Technique::Variant> variant;
  if (variantName) {
    variant = technique.variant(variantName);
    if (!variant) noVariant(technique, *variantName);
  }
  TechniqueTransition out;
  out.type = transition->type;
  // Three layers go on in order: the technique's own parameters, the variant's, then the caller's.
  // If they set one key to 1, 2 and 3, the result is 3; without the caller's value it is 2.
  layOver(out.params, transition->params);
  if (variant) layOver(out.params, variant->params);
  layOver(out.params, params);
  if (transition->type == "shader") {
    // A missing file throws in here, which is why the next line can read transition->file without
    // a test.
    out.source = techniqueSource(technique, transition->file);
    out.params["file"] = JSONValue(*transition->file);
  }
  if (transition->sound && StyleLibrary::isSafe(*transition->sound)) {
    const std::filesystem::path file = technique.url / *transition->sound;
    bool imported = false;
    // An asset already in the project is used by its path without looking at the disk, so its
    // sound is kept even if the file has gone.
    for (const MediaAsset& asset : project.assets)
      if (asset.path == file.string()) {
        out.sound = asset;
        imported = true;
        break;
      }
    // A sound that isn't there leaves the cut silent rather than refusing it.
    std::error_code ec;
    // The error_code form reports a path that can't be examined as false and doesn't throw, in
    // keeping with leaving the cut silent.
    if (!imported && std::filesystem::is_regular_file(file, ec))
      out.sound = MediaInspector::inspect(file, cacheDirectory() / "Thumbnails");
  }
  // The caller's length comes first, then the variant's, then the technique's own. With 12 frames
  // in the technique, 8 in the variant and none from the caller, the result is 8.
  out.frames = frames ? *frames : variant && variant->frames ? *variant->frames : transition->frames;
  out.soundDB = transition->soundDB.value_or(-18.0);
  return out;
}

bool EditResolvers::resolveTechnique(EditOperation& op, const Project& project) {
  if (!op.transitionName) badArgument("name is the technique's name; korvessan_techniques lists them.");
  const std::filesystem::path folder = LibraryFolders::techniquesFolder();
  std::optional<Technique> found = TechniqueLibrary::find(*op.transitionName, folder);
  if (!found) throw TechniqueTools::notFound(*op.transitionName, folder);
  const Technique& technique = *found;
  const std::string kind = technique.kind();

  if (kind == "transition") {
    if (!op.editPoint)
      badArgument(technique.name() + " is a transition: give editPoint (\"<left clip>|<right clip>\").");
    // The type is changed only after the technique's transition has been built, so a refused
    // variant or missing shader file leaves op.type as it was.
    TechniqueTransition made = techniqueTransition(technique, op.variant, op.frames, op.params, project);
    op.type = "transition";
    takeTransition(op, made);
    // takeTransition has just replaced op.resolved and doesn't carry the sound, so sound and level
    // are attached after it.
    op.resolved->sound = std::move(made.sound);
    op.resolved->soundDB = made.soundDB;
    return true;
  }

  if (kind == "effect") {
    const std::optional<Technique::Effect> effect = technique.effect();
    if (!effect) badArgument(technique.name() + " has no effect.");
    // The clip id wins over the target's name when both are given. It is copied here, so clearing
    // op.clipID below doesn't lose it.
    const std::optional<std::string> target = op.clipID ? op.clipID : op.targetName();
    if (!target) badArgument(technique.name() + " is an effect: give clipID, the clip it goes on.");
    std::optional<Technique::Variant> variant;
    if (op.variant) {
      variant = technique.variant(op.variant);
      if (!variant) noVariant(technique, *op.variant);
    }
    Params params;
    layOver(params, effect->params);
    if (variant) layOver(params, variant->params);
    layOver(params, op.params);
    // From here the operation reads as an ordinary addEffect, with the clip named in target alone.
    op.type = "addEffect";
    op.effect = effect->name;
    op.target = target;
    op.clipID.reset();
    if (effect->name == "shader") {
      std::string source = techniqueSource(technique, effect->file);
      ShaderEffect::check(source, withoutFile(params), op.keys);
      params["file"] = JSONValue(*effect->file);
      op.params = std::move(params);
      op.resolved = ResolvedValues();
      op.resolved->source = std::move(source);
      // True keeps resolve from treating this as the agent's own shader: resolveShaderEffect would
      // look for params.file in the film's Effects folder, while this file lies in the
      // technique's.
      return true;
    }
    op.params = params.empty() ? std::nullopt : std::optional(std::move(params));
    // False lets resolve go on to its addEffect branch, where the footage is measured if this
    // effect needs it.
    return false;
  }

  badArgument(technique.name() + " is a recipe: follow its steps (korvessan_technique).");
}

void EditResolvers::resolveStyledTechnique(EditOperation& op, const Project& project, const Style& style,
                                           const StyleTransition& styled) {
  const std::filesystem::path folder = LibraryFolders::techniquesFolder();
  std::optional<Technique> technique = TechniqueLibrary::find(*styled.technique, folder);
  if (!technique)
    throw KorvessanError("technique_not_found", style.name + "’s " + styled.name + " is made by the technique " +
                                                    *styled.technique + ", which isn’t in the Techniques folder.");
  // The style's parameters with the operation's on top are handed over as the caller's layer. The
  // full order is then technique, variant, style, operation, and the last one to set a value wins.
  Params params = styled.params.value_or(Params());
  layOver(params, op.params);
  std::optional<int64_t> frames = op.frames;
  // A style length below 1 counts as not given, so 0 leaves the choice to the variant or the
  // technique.
  if (!frames && styled.frames >= 1) frames = styled.frames;
  TechniqueTransition made = techniqueTransition(*technique, styled.variant, frames,
                                                 params.empty() ? std::nullopt : std::optional(params), project);
  takeTransition(op, made);
  // The style's own sound, when it names one, plays in place of the technique's.
  if (styled.sound) {
    if (StyleLibrary::isSafe(*styled.sound)) {
      const std::filesystem::path file = style.url / *styled.sound;
      std::error_code ec;
      bool imported = std::any_of(project.assets.begin(), project.assets.end(),
                                  [&](const MediaAsset& a) { return a.path == file.string(); });
      // A sound already imported counts as present even when its file is no longer on disk,
      // because soundAsset then returns the project's asset without inspecting the file.
      if (imported || std::filesystem::is_regular_file(file, ec)) {
        op.resolved->sound = soundAsset(project, file);
        op.resolved->soundDB = styled.soundDB.value_or(-20);
      }
    }
  } else {
    op.resolved->sound = std::move(made.sound);
    op.resolved->soundDB = made.soundDB;
  }
}

}  // namespace korvessan
