#pragma once

// The working frame of one edit batch: a copy of the film, the sequence being
// edited and what the store knows beside it. Every timeline operation is one
// member function that changes the sequence and reports an Outcome.

#include "core/KorvessanError.hpp"
#include "core/edit/EditContext.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/edit/EditResult.hpp"
#include "core/extensions/Zooms.hpp"
#include "core/model/Project.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvessan {

// How far apart two times of the cut, in seconds, may be and still be one.
inline constexpr double kTimeTolerance = 0.000000001;

// A stretch of the cut in seconds.
using SecondsSpan = std::pair<double, double>;

// Where a clip stands in the cut, in seconds.
inline SecondsSpan clipSpan(const Clip& c) {
  return {c.start.seconds(), c.end().seconds()};
}

// The clip's first effect of that name; none when it has none.
inline const ClipEffect* firstEffectNamed(const Clip& clip, std::string_view name) {
  if (!clip.effects) return nullptr;
  for (const ClipEffect& e : *clip.effects)
    if (e.name == name) return &e;
  return nullptr;
}

// Names in a refusal's sentence: "a, b, c".
inline std::string namesJoined(const std::vector<std::string>& items, const std::string& glue = ", ") {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? glue : "") + items[i];
  return out;
}

struct LocalChange {
  SecondsSpan before;
  std::optional<SecondsSpan> after;  // absent: `before` carried through the splices
  std::vector<std::string> tracks;   // "V1", "A2" … or "all"

  bool operator==(const LocalChange&) const = default;
};

struct Outcome {
  std::string summary;
  std::vector<LocalChange> changes;
  std::vector<Splice> splices;
  std::optional<std::string> effectID;
  std::vector<std::string> clipIDs;
  std::vector<std::string> warnings;
};

// One track: picture (titles included) or sound, and its layer (V1 is 0).
struct Track {
  bool audio = false;
  int64_t layer = 0;

  bool holds(const Clip& clip) const { return (clip.kind == ClipKind::audio) == audio && clip.layer == layer; }
  std::string name() const { return (audio ? "A" : "V") + std::to_string(layer + 1); }
  bool operator==(const Track&) const = default;
};

struct EditPoint {
  std::optional<size_t> left;
  size_t right = 0;
};

struct EditWork {
  using TrackMap = std::optional<std::map<std::string, TrackSettings>>;
  // Names the one clip `removeRange` leaves alone.
  struct Except {
    std::string id;
  };

  Project project;
  size_t si = 0;
  std::optional<EditContext> context;
  bool director = false;
  bool forNote = false;

  EditWork() = default;
  EditWork(Project film, size_t sequenceIndex, std::optional<EditContext> editContext = std::nullopt,
           bool byDirector = false)
      : project(std::move(film)), si(sequenceIndex), context(std::move(editContext)), director(byDirector) {}

  // Carries out one operation; throws KorvessanError without an index.
  Outcome perform(const EditOperation& op);
  // Every operation `perform` knows, the one it sends to the edit tool too.
  static std::set<std::string> operations();

  // Guards the reducer runs around every operation.
  void checkLayoutLock(const EditOperation& op) const;
  void checkSongs() const;
  std::pair<std::vector<LocalChange>, std::vector<std::string>> relineSynced();
  std::vector<std::string> normalizeTransitions();

  Sequence& sequence() { return project.sequences[si]; }
  const Sequence& sequence() const { return project.sequences[si]; }
  std::vector<Clip>& clips() { return sequence().clips; }
  const std::vector<Clip>& clips() const { return sequence().clips; }

  // --- Frame arithmetic at the sequence's rate ------------------------------
  double frame() const;
  double secs(double frames) const;
  // Nearest frame, halves away from zero; the result is at timescale
  // numerator. Refuses ("bad_argument") a time that is invalid, non-finite or
  // too far out to count in frames.
  MediaTime snap(const MediaTime& t) const;
  MediaTime snapUp(const MediaTime& t) const;
  MediaTime snapDown(const MediaTime& t) const;
  // |n| frames as an exact time; refuses a count too large to hold.
  MediaTime frameAmount(int64_t n) const;
  std::string tc(double seconds) const;
  std::string tc(const MediaTime& t) const { return tc(t.seconds()); }
  std::string framesText(double seconds) const;

  // --- Lookups --------------------------------------------------------------
  size_t clipIndex(const std::optional<std::string>& id, std::string_view argument) const;
  const MediaAsset& asset(const std::optional<std::string>& id, std::string_view argument) const;
  const MediaAsset* assetOf(const Clip& clip) const;
  std::string label(const Clip& clip) const;
  static Track parseTrack(const std::optional<std::string>& name);
  std::vector<std::string> tracksTouching(SecondsSpan span) const;
  std::optional<size_t> story(const MediaTime& t) const;
  EditPoint editPoint(const std::optional<std::string>& text, bool needsLeft) const;
  double handleAfter(const Clip& clip) const;
  // Media before a clip's in point, in seconds of the cut (infinite for a
  // freeze, a clip without a take and a still).
  double handleBefore(const Clip& clip) const;
  MediaRange sourceRange(const std::optional<MediaRange>& requested, const MediaAsset& asset) const;
  std::optional<std::string> placedForFrame(const std::string& shape) const;
  Outcome change(std::string summary, const Clip& clip, bool head) const;

  // --- Ripples and free space -----------------------------------------------
  bool free(Track track, const MediaRange& range, const std::optional<std::string>& except) const;
  int64_t firstFree(bool audio, int64_t from, const MediaRange& range) const;
  std::optional<Splice> removeRange(const MediaRange& range, bool ripple);
  Splice removeRange(const MediaRange& range, const Except& except);
  Splice insertGap(const MediaTime& at, const MediaTime& length);
  std::optional<Splice> shift(const MediaTime& from, const MediaTime& by, const std::optional<std::string>& except,
                              std::optional<Track> track);
  void spliceTrackKeys(const Splice& splice);
  static TrackMap spliced(const TrackMap& tracks, const Splice& splice);
  static std::optional<std::string> targetName(const EditOperation& op) { return op.targetName(); }

  // --- Song parts -----------------------------------------------------------
  std::optional<std::string> song(const Clip& clip) const;
  std::vector<size_t> stretch(size_t index) const;
  std::vector<size_t> withSong(size_t index) const;
  std::string songLabel(const Clip& clip, size_t moved) const;
  Outcome partsOp(const EditOperation& op);

  // --- Sound, transitions, layers, graphics and music ---------------------------
  Outcome gain(const EditOperation& op);
  Outcome loudness(const EditOperation& op);
  Outcome fade(const EditOperation& op);
  Outcome duck(const EditOperation& op);
  Outcome audio(const EditOperation& op);
  Outcome transition(const EditOperation& op);
  Outcome cutaway(const EditOperation& op);
  Outcome pin(const EditOperation& op);
  Outcome zoomThrough(const EditOperation& op);
  using Corners = std::vector<std::vector<double>>;
  // Absent stays absent; four [x, y] points of finite numbers from -1 to 2
  // pass unchanged; anything else is refused.
  static std::optional<Corners> checkedCorners(const std::optional<Corners>& corners);
  // The pin effect's parameters ("tl.x" …) for checked corners.
  static std::map<std::string, JSONValue> pinParams(const Corners& corners);
  Outcome placeGraphic(const EditOperation& op);
  Outcome placeMade(const EditOperation& op);
  Outcome placeMadeGraphics(const EditOperation& op);  // "captions" and "credits"
  Outcome placeMusic(const EditOperation& op);
  Outcome fitMusic(const EditOperation& op, const std::vector<MediaAsset>& playing, const std::string& title,
                   const MediaTime& start, const MediaTime& end, const std::string& what);
  // The film's assets that are parts of the song, in film order; the one
  // asset of a named part.
  std::vector<MediaAsset> parts(const std::string& song) const;
  MediaAsset part(const std::string& name, const std::string& song) const;

  // --- Layouts ----------------------------------------------------------------
  // The effects that put a take where the layout wants it for its role.
  std::vector<ClipEffect> layoutEffects(const MediaAsset& take, ClipLayout::Role role, const FrameLayout& layout,
                                        const MediaRange& source, const LayoutMeasure& measure) const;
  // A new laid-out clip of the take over a stretch of the cut, in sync with the story.
  Clip layoutClip(const MediaAsset& take, ClipLayout::Role role, const FrameLayout& layout, const MediaRange& stretch,
                  const LayoutMeasure& measure) const;
  // A clip already on the cut turned into its part of the new layout.
  Clip relaid(const Clip& clip, const MediaAsset& take, ClipLayout::Role role, const FrameLayout& layout,
              const LayoutMeasure& measure) const;
  Outcome layout(const EditOperation& op);

  // --- Punch-ins and pushes -------------------------------------------------
  using Offsets = std::pair<double, double>;
  using FaceMap = std::optional<std::map<std::string, FaceTrack>>;
  // A picture clip on V1 with a take.
  static bool isStory(const Clip& clip) { return clip.kind == ClipKind::video && clip.layer == 0 && clip.assetID; }
  // The dailies the edit was given; empty without a context.
  const Dailies& dailies() const;
  // Picture clips on V1 with a take that meet the stretch, by start.
  std::vector<Clip> storyClips(const MediaRange& stretch) const;
  // The clips that show a story clip full frame; splits `you` cameras at its edges.
  std::vector<size_t> fullFrame(const Clip& story);
  bool hidden(const Clip& clip) const;
  static bool moving(const Clip& clip);
  static double scaleOf(const Clip& clip);
  // The scale at which the clip's picture fills the frame.
  double base(const Clip& clip) const;
  Offsets faceFraming(const Clip& clip, double scale, const std::optional<std::string>& keepIn,
                      const FaceMap& faces) const;
  std::string setFraming(size_t index, double scale, Offsets at);
  Outcome punchIn(const EditOperation& op);
  Outcome emphasisPunch(const EditOperation& op);
  Outcome slowPush(const EditOperation& op);

  // --- Screen zooms -----------------------------------------------------------
  using ZoomPairs = std::function<std::vector<ZoomPlanner::Pair>(const std::vector<ZoomPlanner::Moment>&)>;
  using ZoomMoments = std::function<std::vector<ZoomPlanner::Moment>(double from, double to)>;
  std::vector<size_t> screenClips(const MediaRange& stretch, const std::set<std::string>& assets,
                                  const std::optional<std::string>& clipID) const;
  bool zoomKeys(size_t index, const MediaRange& stretch, const ZoomPairs& pairs, const ZoomMoments& moments,
                const StyleMoves::Zoom& zoom);
  Outcome zoomTo(const EditOperation& op);
  Outcome autoZoom(const EditOperation& op);

  // --- Operations -----------------------------------------------------------
  Outcome insert(const EditOperation& op, bool overwrite);
  Outcome removeRangeOp(const EditOperation& op);
  Outcome remove(const EditOperation& op);
  Outcome split(const EditOperation& op);
  Outcome move(const EditOperation& op);
  Outcome trim(const EditOperation& op);
  void restoreEdges(const Clip& of, bool tail);
  Outcome roll(const EditOperation& op);
  Outcome slip(const EditOperation& op);
  Outcome slide(const EditOperation& op);
  Outcome splitEdit(const EditOperation& op);

  // --- Effects, speed, takes, words and synced sound -------------------------
  using ParamMap = std::map<std::string, JSONValue>;
  using KeyMap = std::map<std::string, std::vector<Keyframe>>;
  // Where an effect goes: a clip (by index) or a picture track ("V2").
  struct EffectTarget {
    std::optional<size_t> clip;
    std::string track;
  };
  // Where an effect sits: a clip's or a track's list, and its position there.
  struct EffectPlace {
    std::optional<size_t> clip;
    std::optional<std::string> track;
    size_t index = 0;
  };
  EffectTarget effectTarget(const std::optional<std::string>& name) const;
  static KorvessanError noTarget(const std::string& id);
  EffectPlace findEffect(const std::optional<std::string>& id) const;
  void setEffect(const ClipEffect& effect, size_t clip);
  static KeyMap sourceKeys(const KeyMap& keys, const Clip* clip);
  ParamMap checkedParams(const std::string& name, const ParamMap& given, const ParamMap& earlier,
                         const std::optional<std::string>& source) const;
  KeyMap checkedKeys(const std::string& name, const KeyMap& keys, const Clip* clip,
                     const std::optional<std::string>& source) const;
  std::vector<TimelineWord> trackWords(Track track) const;
  MediaRange syncedSource(const MediaAsset& asset, const MediaTime& at, const MediaTime& length) const;

  Outcome replaceTake(const EditOperation& op);
  Outcome removeWords(const EditOperation& op);
  Outcome tightenPauses(const EditOperation& op);
  Outcome syncSound(const EditOperation& op);
  Outcome speed(const EditOperation& op);
  Outcome freeze(const EditOperation& op);
  Outcome reframe(const EditOperation& op);
  Outcome cameraLUT(const EditOperation& op);
  Outcome balance(const EditOperation& op);
  Outcome addEffect(const EditOperation& op);
  Outcome setEffect(const EditOperation& op);
  Outcome removeEffect(const EditOperation& op);

private:
  using Handler = std::function<Outcome(EditWork&, const EditOperation&)>;
  // What `perform` runs for each operation, by name.
  static const std::unordered_map<std::string, Handler>& handlers();

  Outcome frameOp(const EditOperation& op);
  Outcome removeTransition(const EditOperation& op);
  Outcome format(const EditOperation& op);
  Outcome rename(const EditOperation& op);
  Outcome duplicateSequence(const EditOperation& op);
  Outcome title(const EditOperation& op);
  static bool onTrack(const Clip& clip, Track track) { return track.holds(clip); }
};

}  // namespace korvessan
