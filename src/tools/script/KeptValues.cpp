/*
 * Keeps a JSON object of named values in memory and, when the process has a run id, in a file that
 * a later process with the same id and cache folder loads again. forThisProcess() gives every
 * caller with the same cache path the same object, so they share its values and its mutex. A
 * caller takes a copy with read(), changes it, and hands both the result and the starting copy to
 * write(), which merges only the differences. Saving happens under that mutex, so file and memory
 * change in the same order.
 */
#include "tools/script/KeptValues.hpp"

#include "core/support/PartialFile.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

std::mutex sharedMutex;

// Callers must hold sharedMutex while they use the map returned.
std::map<std::string, std::shared_ptr<KeptValues>>& shared() {
  static std::map<std::string, std::shared_ptr<KeptValues>> registry;
  return registry;
}

// A missing file, broken JSON and a value that isn't an object all give an empty object, so
// loading never fails.
JSONValue readObject(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return JSONValue::object();
  std::stringstream bytes;
  bytes << in.rdbuf();
  try {
    JSONValue value = json::parse(bytes.str());
    if (value.is_object()) return value;
  } catch (...) {
  }
  return JSONValue::object();
}

std::string systemText(int error) {
  const char* text = strerrordesc_np(error);
  return text ? text : "unknown error";
}

// Written beside the file and renamed over it, so a reader never sees half.
// None when written, else the system's reason.
std::optional<std::string> writeAtomically(const fs::path& file, const std::string& bytes) {
  std::error_code error;
  // The error is ignored here because a missing folder makes the open below fail, and that reason
  // is returned.
  fs::create_directories(file.parent_path(), error);
  fs::path temporary = file;
  temporary += ".tmp-" + std::to_string(::getpid());
  // Saved even while the process ends, as what a script kept is; only a copy
  // the ending cut off half way is removed.
  PartialFile partial(temporary, PartialFile::evenWhileEnding);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return systemText(errno);
  size_t written = 0;
  int failure = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // Flushed before the rename, so that after a crash the final name doesn't stand for bytes that
  // never reached the disk.
  if (!failure && ::fsync(fd) != 0) failure = errno;
  ::close(fd);
  if (!failure && ::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
  if (!failure) {
    partial.keep();
    return std::nullopt;
  }
  return systemText(failure);
}

}  // namespace

// Slashes, dots and underscores are dropped, so an id can't lead out of the folder: "../a_b-1"
// becomes "ab-1". Malformed bytes are skipped.
std::string KeptValues::fileSafe(std::string_view runID) {
  std::string out;
  int32_t at = 0, length = static_cast<int32_t>(runID.size());
  while (at < length) {
    int32_t start = at;
    UChar32 c;
    U8_NEXT(runID.data(), at, length, c);
    if (c < 0) continue;
    bool letterOrNumber = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
    if (letterOrNumber || c == '-')
      out.append(runID.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
  }
  return out;
}

std::shared_ptr<KeptValues> KeptValues::forThisProcess(const fs::path& cache) {
  std::lock_guard lock(sharedMutex);
  auto& registry = shared();
  // The run id is read only when a cache path is first asked for; later changes to the environment
  // don't move the file.
  if (auto found = registry.find(cache.string()); found != registry.end()) return found->second;
  std::optional<fs::path> file;
  if (const char* runID = std::getenv("KORVESSAN_RUN_ID"); runID && *runID)
    file = cache / "Scripts" / ("keep-" + fileSafe(runID) + ".json");
  auto made = std::make_shared<KeptValues>(file);
  registry.emplace(cache.string(), made);
  return made;
}

KeptValues::KeptValues(std::optional<fs::path> file) : file_(std::move(file)) {
  if (file_) value_ = readObject(*file_);
}

JSONValue KeptValues::read() const {
  std::lock_guard lock(mutex_);
  return value_;
}

std::vector<std::string> KeptValues::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  if (value_.is_object())
    for (const auto& [name, value] : value_.items()) out.push_back(name);
  return out;  // an object's keys are kept sorted
}

// Names unchanged since `since` are left alone, so another caller's write in between survives.
// Starting from a=1, b=2 and ending with a=1, b=3, while someone else set a=5, the result is a=5,
// b=3. A name present in `since` but gone from `ended` is erased, even if it was changed
// meanwhile.
KeptValues::Written KeptValues::write(const JSONValue& ended, const JSONValue& since) {
  if (!ended.is_object()) return {};
  std::lock_guard lock(mutex_);
  JSONValue result = value_.is_object() ? value_ : JSONValue::object();
  const JSONValue before = since.is_object() ? since : JSONValue::object();
  for (const auto& [name, value] : ended.items()) {
    auto was = before.find(name);
    if (was != before.end() && json::equal(*was, value)) continue;
    result[name] = value;
  }
  for (const auto& [name, value] : before.items())
    if (!ended.contains(name)) result.erase(name);
  std::string encoded;
  try {
    encoded = json::dump(result);
  } catch (...) {
    return {};
  }
  // Checked before value_ is replaced, so a result that is too large or can't be encoded leaves
  // the old values whole.
  if (encoded.size() > most) return {};
  value_ = std::move(result);
  Written written{true, std::nullopt};
  // A failed save doesn't undo the change in memory; the reason is returned, and the next write
  // saves the full object again.
  if (file_) written.unsaved = writeAtomically(*file_, encoded);
  return written;
}

}  // namespace korvessan
