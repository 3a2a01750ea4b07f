#pragma once

// What the tools can say about the two transcription engines. Neither engine
// is built into this copy of Korvessan yet, so both report themselves
// unavailable; the Whisper report still says what it finds on this computer.

#include "core/json/Json.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::SpeechEngines {

// {"available", "language", "installedLocales", "provider"} of the on-device engine.
JSONValue localAvailability(const std::string& language);
// {"available", "executable", "ffmpeg", "model", "downloaded", "provider"} of Whisper.
JSONValue whisperAvailability(const std::string& model);

// mlx_whisper on the search path; ffmpeg in /usr/local/bin or /usr/bin.
std::optional<std::filesystem::path> whisperExecutable();
std::optional<std::filesystem::path> ffmpeg();
// Whether the model's files are already in the local model cache.
bool isDownloaded(const std::string& model);

}  // namespace korvessan::SpeechEngines
