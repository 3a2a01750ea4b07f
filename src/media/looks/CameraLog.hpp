#pragma once

// Which takes were shot in a camera's log recording: the picture's transfer
// function and the file's and stream's tags, else the camera's XML sidecar.
// What is found goes into the film's camera LUT state, once per take.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

class ProjectStore;

namespace CameraLog {

// "Apple Log", "S-Log3", "LogC" or "V-Log" by the first signature found in
// the text lower-cased, letters and numbers only; none otherwise.
std::optional<std::string> match(std::string_view text);

// The log format of one media file; every failure counts as nothing found.
std::optional<std::string> detect(const std::filesystem::path& file);

// Examines the film's takes without a detected entry whose files are there,
// one at a time, and records what was found ("" for not log). Answers what
// this run examined; failures end it quietly.
std::map<std::string, std::string> detectMissing(ProjectStore& store);

}  // namespace CameraLog
}  // namespace korvessan
