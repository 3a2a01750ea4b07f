#pragma once

// What the local vision model needs outside the program: a Python
// interpreter with mlx-vlm, the helper script, and the model files of a tier
// in the Hugging Face cache; and the download of those files.

#include "core/store/SharedSettings.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::VisionHelper {

enum class Status { noPython, notDownloaded, downloaded, needsMemory };

// What installs mlx-vlm on a Linux desktop: Debian's venv (the python3-venv
// package) makes an environment of its own, searched here, with mlx's CPU
// build, without which mlx-vlm finds no library to run on.
inline constexpr std::string_view installCommand =
    "sudo apt install python3-venv && python3 -m venv ~/.local/share/mlx-vlm && ~/.local/share/mlx-vlm/bin/pip "
    "install 'mlx-vlm[cpu]'";
// The part after the Debian package, which a test runs into a folder of its own.
inline constexpr std::string_view installLine = installCommand.substr(installCommand.find("python3 -m venv"));
// The refusal when no interpreter has mlx-vlm.
inline constexpr std::string_view notInstalled =
    "mlx-vlm isn't installed. Install it in a terminal with `sudo apt install python3-venv && python3 -m venv "
    "~/.local/share/mlx-vlm && ~/.local/share/mlx-vlm/bin/pip install 'mlx-vlm[cpu]'`.";
// Free space kept beyond a download, in decimal bytes.
inline constexpr int64_t margin = 2'000'000'000;

// An interpreter with mlx-vlm, each taken only when it imports it: the uv
// tool's own, the install line's environment (~/.local/share/mlx-vlm), else the
// first "python3" in ~/.local/bin, /usr/local/bin, each absolute PATH
// folder, /usr/bin. Searched once; the outcome holds until forget().
std::optional<std::filesystem::path> python();
void forget();
// KORVESSAN_VISION_HELPER when it names a file, else "Vision/describe.py"
// or "describe.py" in the resource folders.
std::optional<std::filesystem::path> script();

Status status(const SharedSettings::LookDetail& tier);
std::filesystem::path hubCache();
// No ".incomplete" blob, and a snapshot with "config.json" and all its weights.
bool isDownloaded(const std::string& repo);
bool shardsComplete(const std::vector<std::string>& names);
int64_t downloadedBytes(const std::string& repo);
int64_t cacheBytes();
// statvfs's f_bavail of the cache's volume (its nearest existing folder); 0 when unreadable.
int64_t freeBytes();
// The mount point of the cache's volume; "this computer" for "/" or when unreadable.
std::string volumeName();
// The same for the volume holding `path` (its nearest existing folder).
std::string volumeName(const std::filesystem::path& path);
bool hasRoom(const SharedSettings::LookDetail& tier);
// The rule itself: the free bytes hold the tier's bytes not yet present, and the margin.
bool hasRoom(int64_t tierBytes, int64_t present, int64_t free);

// The environment an interpreter of ours gets: the registry's allow-list,
// every "HF_" variable and the certificate variables,
// the model cache's places and the proxies (either case), then `extra`.
std::map<std::string, std::string> interpreterEnvironment(const std::map<std::string, std::string>& extra = {});

// Fetches every file of the tier's repository with our own hub client,
// which goes on from the bytes a stopped download left, reporting 0…0.99
// from the cache's growth twice a second and 1.0 at the end. Throws
// "mlx_vlm_missing" and "disk_full" before starting anything,
// "download_failed" and "cancelled".
void download(const SharedSettings::LookDetail& tier, const std::function<void(double)>& progress,
              std::stop_token stop = {});

}  // namespace korvessan::VisionHelper
