#pragma once

#include "core/json/Json.hpp"

#include <string>
#include <vector>

namespace korvessan {

// The answer of every tool: a value, and PNG images and WAV sounds to attach.
struct ToolResponse {
  JSONValue value;
  std::vector<std::string> imagePaths;
  std::vector<std::string> audioPaths;
};

}  // namespace korvessan
