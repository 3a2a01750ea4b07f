#pragma once

// The keep object of an editor run's scripts: what one script put in `keep`
// is there for the next. One per film cache folder in a process, saved to
// Scripts/keep-<run id>.json there when the process works for an editor run.
// Nothing here throws: unreadable files read as empty; a failed save still
// updates the value in memory, and says why it failed, for the script's answer.

#include "core/json/Json.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class KeptValues {
public:
  // The largest encoded value that is stored, in bytes.
  static constexpr size_t most = 256000;

  // The one keep object of this cache folder in this process; its file is
  // named after KORVESSAN_RUN_ID as it was when the folder was first asked for.
  static std::shared_ptr<KeptValues> forThisProcess(const std::filesystem::path& cache);

  // Starts from the file's object; anything else starts empty. No file: memory only.
  explicit KeptValues(std::optional<std::filesystem::path> file);

  JSONValue read() const;
  // The kept names in ascending order.
  std::vector<std::string> names() const;
  struct Written {
    bool stored = false;                 // false: not an object, or more than `most` bytes
    std::optional<std::string> unsaved;  // stored in memory only: why the file wasn't written
    explicit operator bool() const { return stored; }
  };
  // Merges what a script ended with into the value, against what it was
  // given at its start: keys it left alone keep what other scripts wrote
  // meanwhile, keys it deleted go.
  [[nodiscard]] Written write(const JSONValue& ended, const JSONValue& since);

  // The run id as it names a file: letters, numbers and dashes only.
  static std::string fileSafe(std::string_view runID);

  const std::optional<std::filesystem::path>& file() const { return file_; }

private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
  JSONValue value_ = JSONValue::object();
};

}  // namespace korvessan
