#include "core/assets/Files.hpp"

#include "core/Ids.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/PartialFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string_view>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

std::string temporaryPrefix(const fs::path& file) {
  return "." + file.filename().string() + ".";
}

// The writer's process id in the name tells what a killed writer left from
// a write under way.
fs::path temporarySibling(const fs::path& file) {
  return file.parent_path() / (temporaryPrefix(file) + std::to_string(::getpid()) + "-" + newUpperUUID() + ".tmp");
}

// Whether `fd` is still the file at `path`: a process that took it for one
// a killed writer left, before its writer locked it, has removed it.
bool stillAt(int fd, const fs::path& path) {
  struct stat opened = {};
  struct stat named = {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

enum class Lock { taken, held, unavailable };

// The exclusive lock on `fd`, waited for a second at most.
Lock lockFor(int fd) {
  for (int waited = 0;; ++waited) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Lock::unavailable;
    if (waited == 200) return Lock::held;
    ::usleep(5000);
  }
}

// The temporary of `file`, written whole and still open: its writer holds
// it locked until it is moved in, so that a process that can't ask the
// writer's process id (on another computer sharing the folder, or in
// another process-id space) knows the write is under way. `partial` notes
// it, and removes it when this throws.
class WrittenTemporary {
public:
  WrittenTemporary(const fs::path& file, std::optional<PartialFile>& partial, const std::string& bytes) {
    // Each try is a new name: one removed by another's look is not taken
    // again, and a lock on a file gone keeps nothing from that look.
    constexpr int tries = 8;
    for (int attempt = 1;; ++attempt) {
      partial.emplace(temporarySibling(file), PartialFile::evenWhileEnding);
      fd_ = ::open(partial->path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd_ < 0) store::throwFileError("write", partial->path(), errno);
      // Waited for, not tried once: another's look holds it shared for a
      // moment. A look that holds it longer has hung, and keeps that one. A
      // folder whose files can't be locked is written all the same.
      const Lock lock = lockFor(fd_);
      if (lock == Lock::taken && stillAt(fd_, partial->path())) break;
      if (lock == Lock::unavailable) break;
      ::close(fd_);
      fd_ = -1;
      // Nothing of this write is at that name now; one held by a hung look
      // is removed as the next is noted.
      if (lock == Lock::taken) partial->keep();
      if (attempt == tries) store::throwFileError("write", partial->path(), lock == Lock::taken ? ENOENT : EWOULDBLOCK);
    }
    const auto failed = [&] {
      const int err = errno;
      ::close(fd_);
      fd_ = -1;
      store::throwFileError("write", partial->path(), err);
    };
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed();
      done += static_cast<size_t>(n);
    }
    if (::fsync(fd_) != 0) failed();
  }
  // After the move: the bytes are on the disk since the fsync.
  ~WrittenTemporary() {
    if (fd_ >= 0) ::close(fd_);
  }
  WrittenTemporary(const WrittenTemporary&) = delete;
  WrittenTemporary& operator=(const WrittenTemporary&) = delete;

private:
  int fd_ = -1;
};

}  // namespace

std::optional<std::string> AssetFiles::read(const fs::path& file, size_t limit) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buffer[1 << 16];
  while (out.size() < limit) {
    size_t want = std::min(sizeof buffer, limit - out.size());
    ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// Not refused once the process's ending has begun: some of these writes are
// what it must not lose (money spent, a film's settings). Only a copy the
// ending cut off half way is removed.
void AssetFiles::writeAtomically(const fs::path& file, const std::string& bytes) {
  std::optional<PartialFile> partial;
  const WrittenTemporary written(file, partial, bytes);
  if (::rename(partial->path().c_str(), file.c_str()) != 0) store::throwFileError("write", file, errno);
  partial->keep();
}

size_t AssetFiles::removeEndedWrites(const fs::path& file) {
  const std::string prefix = temporaryPrefix(file);
  size_t removed = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(".tmp"))
      continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (ec != std::errc() || end == rest.data() || *end != '-' || pid <= 0) continue;
    // One its writer holds, wherever the writer runs; or one another user
    // keeps from being read.
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // A live writer's, or another user's whose process can't be asked.
    if (!held && ::kill(pid, 0) != 0 && errno == ESRCH && ::unlink(entry.path().c_str()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

bool AssetFiles::writeNew(const fs::path& file, const std::string& bytes) {
  std::optional<PartialFile> partial;
  const WrittenTemporary written(file, partial, bytes);
  if (::renameat2(AT_FDCWD, partial->path().c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    store::throwFileError("write", file, errno);
  }
  partial->keep();
  return true;
}

}  // namespace korvessan
