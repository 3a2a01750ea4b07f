#pragma once

// Measurements of a cut made from its clips' own sound and pictures, for the
// edit functions the edit tool resolves before a batch: quiet stretches, a
// subject followed, a screen pinned into or pushed through, shake steadied
// and a balance matched.

#include "core/edit/ResolvedValues.hpp"
#include "core/model/MediaTime.hpp"
#include "core/model/Project.hpp"
#include "core/model/Sequence.hpp"
#include "media/vision/Vision.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::vision {
class SubjectFinder;
class RectangleDetector;
class RectangleTracker;
class Registration;
struct Rectangle;
}  // namespace korvessan::vision

namespace korvessan::TimelineAnalysis {

// The stretches of at least 60 ms inside `range` (cut time) where the story's
// own sound is quiet, clip by clip in the sequence's order: each clip's sound
// measured every 20 ms against a threshold 8 dB over its quietest tenth, held
// within -60…-30 dB. Decoded sound is cached in `cacheDirectory`/Audio.
std::vector<MediaRange> quietRanges(const Project& project, const Sequence& sequence, const MediaRange& range,
                                    const std::filesystem::path& cacheDirectory, std::stop_token stop = {});

// --- Pictures ----------------------------------------------------------------------

// One sampled picture: `t` is the source time asked for, in seconds.
struct FrameSample {
  double t = 0;
  vision::Picture image;
};

struct Size {
  double width = 0;
  double height = 0;
};

// The engines the picture measures use, each taken on the vision thread that
// runs the job; tests stand in for them.
struct Engines {
  std::function<vision::FaceDetector&()> faces;
  std::function<vision::SubjectFinder&()> subjects;
  std::function<vision::RectangleDetector&()> rectangles;
  std::function<std::unique_ptr<vision::RectangleTracker>()> tracker;
  std::function<vision::Registration&()> registration;
};
Engines standardEngines();

using Keys = std::map<std::string, std::vector<Keyframe>>;

// The pictures of `range` (source time), at most `fps` a second and `cap` in
// all, spread evenly when more would be needed, each fitted within `maxSize`
// pixels, upright. Throws "source_changed", "bad_argument" ("Can't read
// frames from <name>.") when none can be read, "media_stalled", "cancelled".
std::vector<FrameSample> frames(const MediaAsset& asset, const MediaRange& range, double fps, int maxSize, int cap,
                                std::stop_token stop = {});

// The centred moving average over `radius` neighbours each side, the window
// shrinking at the ends.
std::vector<double> smooth(const std::vector<double>& values, int radius);

// The transform's "x" and "y" keys that keep a face (`subject` "face") or the
// most salient region (any other subject) in place while the picture is
// zoomed to `scale`, with a warning when it was out of sight over a quarter
// of the clip. `frame` is the output frame in pixels.
ResolvedValues follow(const MediaAsset& asset, const Clip& clip, const std::string& subject, double scale,
                      const std::optional<std::string>& keepIn, Size frame, std::stop_token stop = {},
                      const Engines& engines = standardEngines());

// --- Screens -----------------------------------------------------------------------

// Four points, top left, top right, bottom right, bottom left, in fractions
// of the picture from its top left (y down).
using Quad = std::array<vision::Point, 4>;
// Points the editor gives: four [x, y] in fractions of the frame from its top left.
using Corners = std::vector<std::vector<double>>;

// Where a clip's whole picture lands in the output frame, in frame fractions.
struct Placement {
  double x = 0;
  double width = 1;
  double y = 0;
  double height = 1;
};

struct Tracking {
  std::vector<Quad> quads;  // one per picture
  int lost = 0;
};

std::vector<Quad> quads(const vision::Picture& picture, const Engines& engines);
double area(const Quad& quad);
Quad quad(const vision::Rectangle& rectangle);
// `name` names the take in an engine's failure.
std::optional<Quad> biggest(const std::vector<const vision::Picture*>& pictures, const Engines& engines,
                            const std::string& name = "the shot");
std::optional<Quad> start(const vision::Picture& picture, const std::optional<Corners>& corners,
                          const Placement& placement, const Engines& engines, const std::string& name = "the shot");
Placement placement(const Clip& clip, Size picture, Size frame, std::optional<double> at);
Tracking follow(const Quad& start, const std::vector<const vision::Picture*>& pictures, const Engines& engines);
Tracking following(const Quad& start, const std::vector<const vision::Picture*>& pictures, const Engines& engines);
// Times to 6 places, values to 4, as many as the shorter list.
Keys keys(const std::vector<double>& times, const std::map<std::string, std::vector<double>>& tracks);

// The corner tracks ("tl.x" … "bl.y", frame fractions) of `clip` pinned into
// the screen of `story`, the V1 shot under it. Throws "bad_argument",
// "no_screen", or what reading the pictures throws.
ResolvedValues pin(const Clip& clip, const Clip& story, const MediaAsset& asset, const std::optional<Corners>& corners,
                   Size frame, double fps, std::stop_token stop = {}, const Engines& engines = standardEngines());

// The push into a screen of `left` over its last `seconds`: the transform's
// "scale", "x", "y" and the pinned still's corners, one key a frame.
ResolvedValues zoomThrough(const Clip& left, const MediaAsset& asset, double seconds,
                           const std::optional<Corners>& corners, Size frame, double fps, std::stop_token stop = {},
                           const Engines& engines = standardEngines());

// --- Shake and colour --------------------------------------------------------------

// The stabiliser's "dx", "dy" (fractions of the picture, right and down) and
// "rotation" (degrees clockwise) corrections of the clip's source range,
// cached in `cacheDirectory`/Stabilize.
Keys stabilize(const MediaAsset& asset, const Clip& clip, const std::filesystem::path& cacheDirectory,
               std::stop_token stop = {}, const Engines& engines = standardEngines());
std::string stabilizeKey(const MediaAsset& asset, const Clip& clip);

// The grade that gives the clip's middle picture the brightness, warmth,
// green balance, colourfulness and contrast of the reference's middle picture
// under the reference's own grade.
ColorGrade matchBalance(const MediaAsset& asset, const Clip& clip, const MediaAsset& referenceAsset,
                        const Clip& reference, std::stop_token stop = {});

}  // namespace korvessan::TimelineAnalysis
