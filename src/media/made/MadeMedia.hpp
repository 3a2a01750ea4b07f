#pragma once

// The file operations of made media: naming a made file, packing bytes into
// a data URL for a model request, a media file's length, one frame of a movie
// or a still as a JPEG for a model to look at, and the sound a model sends
// back: its kind sniffed from its bytes, headerless or multi-part WAV bodies
// made one WAV file, and pieces joined with crossfades into one 16-bit WAV.
// All of them block their thread; none holds shared state.

#include "core/model/MadeKind.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan::MadeMedia {

// "<kind>-<up to four words>-<four hex digits>.<ext>"; the words part keeps
// at most 100 bytes, cut between characters, so a long word still gives a
// name the file system takes.
std::string fileName(MadeKind kind, std::string_view asked, std::string_view ext);

// "data:<mime>;base64,<bytes>".
std::string dataURL(std::string_view bytes, std::string_view mime);

// Seconds; none for a file that is not media or has no known length.
std::optional<double> duration(const std::filesystem::path& file);

// JPEG bytes (quality 88) of the exact frame at `seconds` (below 0 or NaN
// reads as 0), upright as it plays, or of a still turned upright; scaled down
// to fit `maxDimension` square, never enlarged. A still that cannot be read
// fails with "frame_failed"; a movie with the reader's own error.
std::string frame(const std::string& path, double seconds, bool isImage, int maxDimension);

// --- Sound ---------------------------------------------------------------------

// "wav", "mp3", "flac", "ogg", "m4a", or "pcm" for headerless samples; the
// content type decides only when the bytes say nothing.
std::string audioExtension(std::string_view data, std::string_view contentType);

struct Assembled {
  std::string data;
  std::string ext;
  bool operator==(const Assembled&) const = default;
};
// Headerless samples wrapped as 24 kHz mono WAV, WAV files laid end to end
// made one, anything else as it came.
Assembled assemble(std::string data, std::string_view contentType);

// The canonical 44-byte header and the 16-bit samples unchanged.
std::string wav(std::string_view pcm16, int64_t sampleRate, int channels);

struct WavPart {
  std::string pcm;  // 16-bit samples as the data chunk held them
  int64_t rate = 24000;
  int channels = 1;
  bool operator==(const WavPart&) const = default;
};
// The 16-bit WAV files found one after another in a body.
std::vector<WavPart> wavParts(std::string_view body);

// What sound is decoded to: 32-bit float, one list per channel.
struct AudioFormat {
  int sampleRate = 0;
  int channels = 0;
  bool operator==(const AudioFormat&) const = default;
};
using Channels = std::vector<std::vector<float>>;

// The files one after another in the first one's format, each later one
// crossfaded in over `crossfade` seconds (equal power), then cut to `length`
// seconds with a linear fade over the last `fadeOut` seconds when longer,
// and written to `to` as 16-bit WAV. Fails with "no_audio" for no files,
// "bad_audio", or the reader's error; `to` is left as it was on failure.
void join(const std::vector<std::filesystem::path>& files, double crossfade, std::optional<double> length,
          double fadeOut, const std::filesystem::path& to);

// The format a file decodes to on its own: its rate and channel count.
AudioFormat formatOf(const std::filesystem::path& file);
// The whole file decoded and converted to `format`.
Channels read(const std::filesystem::path& file, const AudioFormat& format);
// 16-bit little-endian PCM of the kind `to`'s extension names (wav, caf,
// aif/aiff), written beside `to` and moved over it only once complete.
void write(const Channels& channels, double rate, const std::filesystem::path& to);

}  // namespace korvessan::MadeMedia
