/*
 * Probes this computer for the programs and model files that transcription needs and reports them
 * as JSON. The probes look only at the environment and the file system and run nothing, and a
 * thing not found gives an empty or false result. Nothing is remembered between calls, so a new
 * install shows up on the next one.
 */
#include "tools/transcripts/SpeechEngines.hpp"

#include "core/support/KorvessanPaths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace fs = std::filesystem;

namespace korvessan::SpeechEngines {

namespace {

// The error code turns a missing path into false instead of an exception. Folders usually carry
// the execute bit too, hence the regular-file test.
bool isExecutable(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> whisperExecutable() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    // Only absolute entries count, so an empty or relative one is never resolved against the
    // working directory.
    if (!folder.empty() && folder.front() == '/' && isExecutable(fs::path(folder) / "mlx_whisper"))
      return fs::path(folder) / "mlx_whisper";
    // Needed to end the loop: npos + 1 wraps to 0, which would remove nothing and repeat the last
    // entry forever.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<fs::path> ffmpeg() {
  for (const char* candidate : {"/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg"})
    if (isExecutable(candidate)) return fs::path(candidate);
  return std::nullopt;
}

bool isDownloaded(const std::string& model) {
  // The Hugging Face cache keeps "org/name" as models--org--name/snapshots/<revision>.
  std::string folderName = "models--";
  for (char c : model) folderName += c == '/' ? std::string("--") : std::string(1, c);
  fs::path hub;
  // An HF_HOME that is set but empty counts as unset.
  if (const char* home = std::getenv("HF_HOME"); home && *home)
    hub = fs::path(home) / "hub";
  else
    hub = KorvessanPaths::cacheHome() / "huggingface" / "hub";
  std::error_code error;
  fs::path snapshots = hub / folderName / "snapshots";
  if (!fs::is_directory(snapshots, error)) return false;
  // One folder under snapshots is enough; its contents aren't looked at.
  for (const auto& entry : fs::directory_iterator(snapshots, error))
    if (entry.is_directory(error)) return true;
  return false;
}

JSONValue localAvailability(const std::string& language) {
  return JSONValue{{"available", false},
                   {"language", language},
                   {"installedLocales", JSONValue::array()},
                   {"provider", "the on-device engine (pocketsphinx); on-device recognition"}};
}

JSONValue whisperAvailability(const std::string& model) {
  auto executable = whisperExecutable();
  JSONValue value{{"available", false},
                  {"executable", executable ? JSONValue(executable->string()) : JSONValue()},
                  {"ffmpeg", ffmpeg().has_value()},
                  {"model", model},
                  {"downloaded", isDownloaded(model)},
                  {"provider", "Whisper through mlx-whisper; on-device"}};
  return value;
}

}  // namespace korvessan::SpeechEngines
