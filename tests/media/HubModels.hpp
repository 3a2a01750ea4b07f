#pragma once

// The build folder's Python environment (made by scripts/install-deps) and
// the small models the tests fetch by name from the Hugging Face hub into its
// cache, as a user's program would. A model the hub doesn't serve here gives
// the reason, and the test that needs it says so and is skipped.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::testing {

// The environment's folder, or none when it hasn't been made.
std::optional<std::filesystem::path> pythonEnvironment();

struct HubModel {
  std::string model;   // a repository id or a model folder, as the program takes it
  std::string reason;  // why there is none, when `model` is empty
};

// Runs the environment's Python with the arguments, passing what the hub
// needs of our environment. The last line of its error output on failure.
struct PythonRun {
  bool ok = false;
  std::string lastError;
};
PythonRun runPython(const std::vector<std::string>& arguments);

// Whisper tiny as mlx-whisper loads it: mlx-community/whisper-tiny when the
// hub serves it, else the served openai/whisper-tiny turned into an MLX
// model folder in the build folder (made once).
const HubModel& whisperTiny();

// The smallest picture-describing model the hub serves here,
// HuggingFaceTB/SmolVLM-256M-Instruct, in the hub cache.
const HubModel& smallVisionModel();

}  // namespace korvessan::testing
