#pragma once

// What the interchange package writer reads of its sources and its
// surroundings: the start time a source file carries, and the sweep of
// temporary folders that earlier runs left behind. None of these fails.

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

namespace korvessan {
class CompiledSequence;
}

namespace korvessan::InterchangeExport {

// The cut's mix as a 48 kHz stereo 24-bit WAV of exactly round(length ×
// 48000) frames, padded with silence or cut short. False, with nothing made,
// when the cut has no sound; on any failure after the file was opened the
// file is removed.
bool writeSound(const std::shared_ptr<const CompiledSequence>& compiled, double length,
                const std::filesystem::path& url, std::stop_token stop = {});

// Seconds of real time from the source's own zero at its first frame or
// sample: a Broadcast Wave "bext" time reference for ".wav" and ".bwf"
// files, else the first timecode track of a movie. None when there is none.
std::optional<double> timecodeStart(const std::filesystem::path& url);
std::optional<double> broadcastWaveStart(const std::filesystem::path& url);

// Moves to the Trash the folders beside `destination` named ".korvessan-"
// and a UUID whose contents were last changed over six hours ago.
void clearLeftovers(const std::filesystem::path& destination);

// The temporary name prefix, and whether a name is a leftover's.
inline constexpr const char* leftoverPrefix = ".korvessan-";
bool isLeftoverName(const std::string& name);

}  // namespace korvessan::InterchangeExport
