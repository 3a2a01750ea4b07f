#pragma once

// Transcription by the outside program mlx-whisper. It runs either through the
// Python interpreter named on the program's first line, with our own short
// Whisper script, or as the program itself with its command-line flags; both
// write "words.json" in a working folder of ours, which is read back and
// turned into a word-timed transcript.

#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvessan::WhisperTranscriber {

// What installs mlx_whisper on a Linux desktop: a Python environment of its
// own (Debian's Python refuses pip outside one) made by Debian's venv, with
// mlx's CPU build and what Whisper imports, but not the torch (and its
// graphics libraries, gigabytes) that mlx-whisper names and never imports;
// the program is linked into ~/.local/bin, where it is looked for first.
// mlx-whisper comes last and alone, so pip never weighs the torch it names
// and prints no error about it on the way.
inline constexpr std::string_view installLine =
    "python3 -m venv ~/.local/share/mlx-whisper && ~/.local/share/mlx-whisper/bin/pip install 'mlx[cpu]' numba "
    "scipy tiktoken tqdm more-itertools huggingface_hub && ~/.local/share/mlx-whisper/bin/pip install --no-deps "
    "mlx-whisper && mkdir -p ~/.local/bin && ln -sf ~/.local/share/mlx-whisper/bin/mlx_whisper ~/.local/bin/";
// The Debian package that gives python3 its venv, installed first.
inline constexpr std::string_view installer = "sudo apt install python3-venv";
// The whole line a director pastes into a terminal.
std::string installCommand();

// Transcribes one track. Throws "whisper_unavailable", then
// "whisper_model_invalid" (both before any decoding), "whisper_failed",
// "no_speech", "cancelled", or what decoding, launching and reading the
// output throw. A cancel sends the child SIGTERM. `progress` hears the share
// of the track heard, as the script tells it window by window (the
// program's own command line tells none).
SourceTranscript transcribe(const MediaAsset& asset, int32_t trackID, const std::string& language,
                            const std::string& model, const std::filesystem::path& directory, std::stop_token stop = {},
                            const std::function<void(double)>& progress = {});

// Refuses, with "whisper_model_invalid", what is neither a model's name on
// the hub ("mlx-community/whisper-tiny", one "/" at most, letters, digits,
// "-", "_" and ".") nor the absolute path of a folder that holds a model
// ("config.json" and its weights).
void checkModel(const std::string& model);

// Whisper's environment: ours without the keys we hold (Whisper needs none
// of them), PATH with ffmpeg's folder first, HF_HUB_OFFLINE when the model
// is here, and the hub's progress bars off.
std::map<std::string, std::string> childEnvironment(const std::filesystem::path& ffmpeg, bool downloaded);

// {"available", "executable", "ffmpeg", "model", "downloaded", "provider"}.
JSONValue availability(const std::string& model);

// The model whole in the cache: no blob still downloading, and a snapshot
// holding "config.json" and its weights ("weights.npz" or safetensors). A
// model folder given by its path counts when it holds the same.
bool isDownloaded(const std::string& model);
// mlx_whisper in ~/.local/bin, /usr/local/bin, then each absolute PATH folder.
std::optional<std::filesystem::path> executable();
// ffmpeg in /usr/local/bin, then /usr/bin.
std::optional<std::filesystem::path> ffmpeg();
// The interpreter on the program's "#!" line; none for "env python3" and the like.
std::optional<std::filesystem::path> interpreter(const std::filesystem::path& program);

// The words of a "words.json", clamped to `duration`, sorted, overlaps cut.
// A segment Whisper's own measures mark as heard where no one speaks gives
// none: one whose "compression_ratio" is over `mostCompression`, or whose
// "avg_logprob" is under `leastLogProbability` while its words'
// "probability" is under `leastWordProbability` on average. `voiced`, where
// given, gains the id of each word whose segment's "no_speech_prob" is under
// `mostNoSpeechUnderMusic` and whose own "probability" is at least
// `leastSureWordProbability`: Whisper hears a voice in its window and is
// sure of the word.
std::vector<TranscriptWord> words(std::string_view json, const MediaTime& duration,
                                  std::unordered_set<std::string>* voiced = nullptr);
inline constexpr double mostCompression = 2.4;
inline constexpr double leastLogProbability = -1.0;
inline constexpr double leastWordProbability = 0.3;
inline constexpr double mostNoSpeechUnderMusic = 0.6;
inline constexpr double leastSureWordProbability = 0.5;

// Whisper's language code for a language or locale ("en-US" gives "en").
std::string languageCode(const std::string& language);
// "mlx-whisper:" and the model's short name.
std::string provider(const std::string& model);

// The child's program and arguments.
struct Command {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};
Command command(const std::filesystem::path& whisper, const std::optional<std::filesystem::path>& python,
                const std::filesystem::path& audio, const std::string& model, const std::string& code,
                const std::filesystem::path& folder);

extern const std::string_view script;

}  // namespace korvessan::WhisperTranscriber
