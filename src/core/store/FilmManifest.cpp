/*
 * Makes a film folder's manifest once and reads it back to decide whether the folder opens.
 * Writing fills a temporary file, syncs it, renames it into place if the name is still free, then
 * syncs the folder. Both readers share one size-limited file read: the check lets errors through
 * to the caller, while the lookup of the project ID turns any failure into nothing. No state is
 * kept between calls.
 */
#include "core/store/FilmManifest.hpp"

#include "core/json/Json.hpp"
#include "core/store/StoreSupport.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

constexpr const char* manifestName = "manifest.json";
// mkostemp replaces the six X's in place, so they must stay at the end of the name.
constexpr const char* temporaryPattern = ".manifest.json.XXXXXX";

// More than any manifest holds: the reading stops there.
constexpr size_t largestManifest = 1 << 20;

std::string readManifestFile(const fs::path& path) {
  // Not blocking: a named pipe in its place would hold the open for good.
  const auto refuseOdd = [&](const std::string& kind) {
    throw KorvessanError("unsupported_project", "The film’s manifest at " + path.string() + " is " + kind +
                                                    ", not a file, so the film can’t be opened. Put the film’s "
                                                    "own manifest.json back in its place.");
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A socket refuses the open itself: told by what it is, not the open's errno.
    const int err = errno;
    // errno was saved first because this stat may overwrite it.
    struct stat there {};
    if (::stat(path.c_str(), &there) == 0)
      if (const auto kind = store::oddKind(there.st_mode)) refuseOdd(*kind);
    store::throwFileError("read", path, err);
  }
  // Asks about the file already open, so the answer still holds if the path is swapped meanwhile.
  struct stat seen {};
  const auto kind = ::fstat(fd, &seen) == 0 ? store::oddKind(seen.st_mode) : std::nullopt;
  // A file of exactly 1,048,576 bytes passes; one byte more is refused before anything is read.
  if (kind || seen.st_size > off_t(largestManifest)) {
    ::close(fd);
    if (kind) refuseOdd(*kind);
    throw KorvessanError("unsupported_project", "Unsupported Korvessan project format.");
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      store::throwFileError("read", path, err);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

void writeManifestText(int fd, const std::string& text, const fs::path& path) {
  size_t done = 0;
  // One write may take only part of the text, so each round goes on from what is done.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      store::throwFileError("write", path, errno);
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void FilmManifest::write(const fs::path& folder, const std::string& projectID) {
  JSONValue manifest = {{"format", "korvessan"}, {"projectID", projectID}, {"schemaVersion", 1}};
  std::string text = json::dump(manifest, true) + "\n";
  fs::path finalPath = folder / manifestName;
  // In the same folder, because a rename can't cross file systems.
  std::string temporary = (folder / temporaryPattern).string();
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) store::throwFileError("write", finalPath, errno);
  try {
    writeManifestText(fd, text, temporary);
    // mkostemp makes the file readable by its owner alone, hence the wider mode. The sync must
    // come before the rename, or a crash could leave the final name on missing contents.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) store::throwFileError("write", temporary, errno);
    ::close(fd);
    // Tells the catch below that the descriptor is closed: its number may already belong to
    // another file.
    fd = -1;
    // Fails with EEXIST when a manifest is already there, so of two writers at once only the first
    // succeeds.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) != 0)
      store::throwFileError("write", finalPath, errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is durable only once the folder itself is synced.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void FilmManifest::check(const fs::path& folder) {
  JSONValue manifest = json::parse(readManifestFile(folder / manifestName));
  // The object test comes first, so no member is looked up in an array or a bare value.
  bool supported = manifest.is_object() && json::asString(json::member(manifest, "format")) == "korvessan" &&
                   json::asInt(json::member(manifest, "schemaVersion")) == 1;
  if (!supported) throw KorvessanError("unsupported_project", "Unsupported Korvessan project format.");
}

std::optional<std::string> FilmManifest::projectID(const fs::path& folder) {
  try {
    JSONValue manifest = json::parse(readManifestFile(folder / manifestName));
    if (!manifest.is_object()) return std::nullopt;
    return json::asString(json::member(manifest, "projectID"));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace korvessan
