/*
 * Gets the test models by running small Python programs in the build's environment, and remembers
 * the outcome for the life of the process. Both model functions go through runPython(), which
 * turns every failure it meets into a last line of text, and they put that text into the reason a
 * test can show when it skips.
 */
#include "media/HubModels.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/footage/HubCache.hpp"

#include <unistd.h>

#include <mutex>
#include <sstream>

#include "support/TestPaths.hpp"

const char* korvessanTestPath_KORVESSAN_PYTHON_ENV();
const char* korvessanTestPath_KORVESSAN_TEST_MODELS();

namespace korvessan::testing {

namespace fs = std::filesystem;

// The first folder with an executable bin/python3 wins, so the configured one goes before the
// checkout's.
std::optional<fs::path> pythonEnvironment() {
  for (const fs::path& folder : {fs::path(KORVESSAN_PYTHON_ENV),
                                 // a build of its own (sanitized) uses the checkout's
                                 fs::path(KORVESSAN_SOURCE_DIR) / "build/python"})
    if (::access((folder / "bin/python3").c_str(), X_OK) == 0) return folder;
  return std::nullopt;
}

PythonRun runPython(const std::vector<std::string>& arguments) {
  auto env = pythonEnvironment();
  if (!env) return {false, "The build folder's Python environment isn't there (scripts/install-deps makes it)."};
  ChildLaunch how;
  how.program = (*env / "bin/python3").string();
  how.arguments = arguments;
  how.passEnvironment = HubCache::childVariables();
  // Progress bars go to standard error, the stream from which the last line is taken as the
  // reason.
  how.environment["HF_HUB_DISABLE_PROGRESS_BARS"] = "1";
  how.output = ChildStream::null;
  how.errors = ChildStream::pipe;
  try {
    ChildRun run = ChildProcesses::run(how);
    // Status 0 counts only together with a normal exit, so a child that ended in another way is a
    // failure.
    if (run.termination.reason == ChildTermination::Reason::exit && run.termination.status == 0) return {true, ""};
    std::string last;
    // Blank lines are passed over. A Python traceback ends with the exception itself, so that is
    // the line kept. A child that fails silently gives an empty reason.
    std::stringstream lines(run.errors);
    for (std::string line; std::getline(lines, line);)
      if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    return {false, last};
  } catch (const KorvessanError& e) {
    return {false, e.message()};
  }
}

// Tries the ready MLX model, then a folder converted earlier, then a new conversion. A failure is
// remembered too, so later calls return the same reason without going to the hub again.
const HubModel& whisperTiny() {
  static HubModel found;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string fetch =
        "import sys; from huggingface_hub import snapshot_download; snapshot_download(sys.argv[1])";
    PythonRun mlx = runPython({"-c", fetch, "mlx-community/whisper-tiny"});
    if (mlx.ok) {
      found.model = "mlx-community/whisper-tiny";
      return;
    }
    const fs::path folder = fs::path(KORVESSAN_TEST_MODELS) / "whisper-tiny";
    std::error_code ec;
    // The folder only gets its name by a rename after a successful conversion, so finding the
    // weights means the conversion was complete.
    if (fs::is_regular_file(folder / "weights.safetensors", ec)) {
      found.model = folder.string();
      return;
    }
    // Made beside its place and moved in whole, since test processes run at once.
    const fs::path made = folder.string() + "." + std::to_string(::getpid());
    PythonRun convert = runPython({(fs::path(KORVESSAN_SOURCE_DIR) / "resources/Speech/whisper_to_mlx.py").string(),
                                   "openai/whisper-tiny", made.string()});
    if (!convert.ok) {
      fs::remove_all(made, ec);
      found.reason = "Neither mlx-community/whisper-tiny (" + mlx.lastError + ") nor openai/whisper-tiny (" +
                     convert.lastError + ") could be had from the hub.";
      return;
    }
    // A rename onto a folder that already has files fails, so the first process to arrive keeps
    // its place. Either way the path below is the one to use.
    fs::rename(made, folder, ec);
    if (ec) fs::remove_all(made, ec);  // another process moved its own in first
    found.model = folder.string();
  });
  return found;
}

const HubModel& smallVisionModel() {
  static HubModel found;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string repo = "HuggingFaceTB/SmolVLM-256M-Instruct";
    // With -c, Python puts the first argument after the program text in sys.argv[1], so the
    // repository's name needs no quoting inside the code.
    PythonRun fetch = runPython(
        {"-c", "import sys; from huggingface_hub import snapshot_download; snapshot_download(sys.argv[1])", repo});
    if (fetch.ok)
      found.model = repo;
    else
      found.reason = repo + " could not be had from the hub (" + fetch.lastError + ").";
  });
  return found;
}

}  // namespace korvessan::testing
