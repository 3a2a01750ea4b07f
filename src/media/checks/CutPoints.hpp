#pragma once

// Where a cut in a take is easy to hide: blinks of a face turned to the
// camera, peaks of movement in the picture, and pauses between words. The
// picture side is measured in 20-second chunks of take time, each once, and
// kept per take file in the cache folder's CutPoints folder, so the many small
// questions of snapping reuse the work. Times are take seconds throughout.

#include "core/json/Coding.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"
#include "media/vision/Vision.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::CutPoints {

// How a stored picture is shown: the image orientation numbers.
enum class Orientation : int { up = 1, down = 3, right = 6, left = 8 };

// One face in one measured frame. Positions are fractions of the picture as
// shown, origin top left; `open` is absent when the face is unfit to measure.
struct EyeSample {
  double t = 0;
  std::optional<double> open;
  double x = 0;
  double y = 0;
  double h = 0;
  double yaw = 0;
  double pitch = 0;
};
using Track = std::vector<EyeSample>;

struct Blink {
  double t = 0;      // deepest closure
  double start = 0;  // eyes begin to close
  double end = 0;    // open again
  double depth = 0;  // 0.45 … 1 of the face's own open level
  double x = 0;      // face centre across the picture
  bool operator==(const Blink&) const = default;
};

struct Action {
  double t = 0;
  double strength = 0;  // 0 … 1
  bool operator==(const Action&) const = default;
};

struct Chunk {
  std::vector<Blink> blinks;
  std::vector<Action> actions;
  double faceSeconds = 0;  // seconds with at least one face whose eyes could be measured
  int64_t faces = 0;       // most such faces in one frame
  bool operator==(const Chunk&) const = default;
};
using Measured = Chunk;

inline constexpr int64_t version = 2;

struct Kept {
  int64_t version = CutPoints::version;
  std::map<std::string, Chunk> chunks;  // chunk index in decimal → chunk
};

// --- Faces and eyes --------------------------------------------------------

// Height over width of one eye outline in pixels; none below 4 points or 1 pixel wide.
std::optional<double> eyeOpen(const std::vector<vision::Point>& pixels);

// Every face of a frame (stored as decoded; `orientation` shows it), with the
// eyes measured of those fit for it. Never fails: a failed detection is none.
std::vector<EyeSample> eyes(const vision::Picture& frame, double t, Orientation orientation,
                            vision::FaceDetector& detector);
std::vector<EyeSample> eyes(const vision::Picture& frame, double t, Orientation orientation);

// For each sample, the track it continues: nearest first, centres under 0.15 apart.
std::vector<std::optional<size_t>> match(const std::vector<EyeSample>& samples, const std::vector<Track>& tracks);

// 0 for none; the mean of the middle two for an even count.
double median(std::vector<double> values);

// The face tracks of one frame walk.
struct Walk {
  std::vector<Track> tracks;
  int64_t faces = 0;

  void add(const std::vector<EyeSample>& samples);
  // Whether a face of this frame shows its eyes closing, against the tracks so far.
  bool closing(const std::vector<EyeSample>& samples) const;
};

// --- Blinks and action -----------------------------------------------------

std::vector<Blink> blinks(const Track& track);
// Peaks of the motion series (t, mean brightness change), hard changes left out.
std::vector<Action> actions(const std::vector<std::pair<double, double>>& energy);

// --- Reading a chunk -------------------------------------------------------

// The display matrix's first four components, rounded.
Orientation orientation(double a, double b, double c, double d);
// Frames between two sampled ones: round(fps × 0.1), at least 1.
int stride(double fps);
// The decoded size of a stored picture: at most 960 on its longer side, even.
std::pair<int, int> decodedSize(int width, int height);
// 64 × 36 mean brightness cells, row after row; empty for an empty picture.
std::vector<float> thumbnail(const vision::Picture& frame);

// The chunk [from, to) of a take. `detector` stands in for the vision
// thread's own. Throws "frame_unreadable", "media_stalled", "source_changed", "cancelled".
Chunk measureChunk(const MediaAsset& take, double from, double to, std::stop_token stop = {},
                   vision::FaceDetector* detector = nullptr);

// --- Measuring a stretch ---------------------------------------------------

std::string cacheKey(const MediaAsset& take);
std::filesystem::path cacheFile(const MediaAsset& take, const std::filesystem::path& cacheDirectory);
// Stores the chunks atomically; never fails.
void write(const std::map<std::string, Chunk>& chunks, const std::filesystem::path& file);

// Blinks, actions, face seconds and faces of [from, to] of a take, clamped to it.
Measured measure(const MediaAsset& take, double from, double to, const std::filesystem::path& cacheDirectory,
                 std::stop_token stop = {}, vision::FaceDetector* detector = nullptr);

// --- Pauses ----------------------------------------------------------------

struct Pause {
  double start = 0;
  double end = 0;
  bool afterSentence = false;
  double middle() const { return (start + end) / 2; }
  bool operator==(const Pause&) const = default;
};

// The quiet between words (and with `length` before the first and after the
// last) of at least `atLeast` seconds that reaches into [from, to].
std::vector<Pause> pauses(std::vector<TranscriptWord> words, double from, double to, std::optional<double> length,
                          double atLeast);

void toJSON(JSONValue& out, const Blink& v);
void fromJSON(const JsonIn& in, Blink& v);
void toJSON(JSONValue& out, const Action& v);
void fromJSON(const JsonIn& in, Action& v);
void toJSON(JSONValue& out, const Chunk& v);
void fromJSON(const JsonIn& in, Chunk& v);
void toJSON(JSONValue& out, const Kept& v);
void fromJSON(const JsonIn& in, Kept& v);
void toJSON(JSONValue& out, const Pause& v);
void fromJSON(const JsonIn& in, Pause& v);

}  // namespace korvessan::CutPoints
