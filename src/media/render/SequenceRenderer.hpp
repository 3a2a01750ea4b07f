#pragma once

// Compiling a film's sequence, and the pictures of a compiled cut.

#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/render/CompiledSequence.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace korvessan {

class RenderWorker;

struct CompileOptions {
  std::optional<std::string> sequenceID;  // absent: the film's first sequence
  std::filesystem::path cacheDirectory;   // the film's cache folder
  std::optional<int64_t> previewMaxDimension;
  std::optional<LookContext> looks;
  double scale = 1;  // ignored when previewMaxDimension is given
  std::stop_token stop;
  // For the director's viewer: a clip whose take's file can't be reached is
  // left out, a gap in the picture and the sound, and the rest of the cut
  // still plays. Renders and exports refuse a missing take instead.
  bool leavesOutMissing = false;
};

namespace SequenceRenderer {

// The plain entry: no look function.
std::shared_ptr<const CompiledSequence> compile(const Project& project, const CompileOptions& options);
// The full entry: `look` draws the film look in place of the film's looks.
std::shared_ptr<const CompiledSequence> compile(const Project& project, const CompileOptions& options,
                                                LookFunction look);

// Width and height of the render for a canvas: the scale's share of it,
// truncated, made even, at least 2. "bad_argument" for a scale that is not a
// finite number above 0, or a size beyond 32 bits.
std::pair<int64_t, int64_t> renderSize(int64_t width, int64_t height, std::optional<int64_t> previewMaxDimension,
                                       double scale);

// Seconds one frame may take before its worker is stopped. 60 unless changed.
double frameLimit();
void setFrameLimit(double seconds);

// The picture at exactly `time`, scaled down to fit `maxDimension` both
// ways, written as a PNG at `url` (its folder made when missing). Answers
// {path, mimeType, width, height, editRevision, requestedTime, actualTime}.
JSONValue frame(RenderWorker& worker, const CompiledSequence& compiled, const MediaTime& time,
                const std::filesystem::path& url, int64_t maxDimension);

// The render clock movie in `directory`, written first when missing.
std::filesystem::path timingVideo(const std::filesystem::path& directory, std::stop_token stop = {});
// Writes the clock anew over a damaged one.
std::filesystem::path rewriteTimingVideo(const std::filesystem::path& directory, std::stop_token stop = {});

}  // namespace SequenceRenderer
}  // namespace korvessan

// The sound of a compiled cut, read through our mixer (see Mixer.hpp).
namespace korvessan {

class LoudnessMeter;
struct Levels;

namespace SequenceRenderer {

// Loudness of the cut's mix, or of `range` of it, by ITU-R BS.1770-4 with
// its profile. "invalid_range" for a range not inside the cut, "no_audio"
// for a cut without sound.
JSONValue loudness(const std::shared_ptr<const CompiledSequence>& compiled, const std::optional<MediaRange>& range,
                   std::stop_token stop = {});
// The profile of a fed meter whose first sample lies at `start` s of the cut.
JSONValue profile(const LoudnessMeter& meter, double start);

// Peak and RMS of the mix every `every` seconds over `range`.
Levels levels(const std::shared_ptr<const CompiledSequence>& compiled, const MediaRange& range, double every,
              std::stop_token stop = {});

// Up to 30 s of the mix as mono 16-bit 48 kHz WAV at `url`, written beside
// it first and moved over it when complete. Answers {path, mimeType,
// editRevision, range}.
JSONValue audioPreview(const std::shared_ptr<const CompiledSequence>& compiled, const MediaRange& range,
                       const std::filesystem::path& url, std::stop_token stop = {});

}  // namespace SequenceRenderer
}  // namespace korvessan

namespace korvessan::SequenceRenderer {

// The cut, or `range` of it, as a new movie at `destination` with preset
// "h264", "hevc" or "prores". Refuses an existing destination; writes a
// hidden sibling and moves it into place when complete. Answers {path,
// editRevision, sequenceID, preset, duration, elapsedSeconds, videoRenderer,
// gpu}.
JSONValue exportCut(const std::shared_ptr<const CompiledSequence>& compiled, const std::filesystem::path& destination,
                    const std::string& preset, const std::optional<MediaRange>& range, std::stop_token stop = {});

}  // namespace korvessan::SequenceRenderer
