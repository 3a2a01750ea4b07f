/*
 * Opens the file and takes an exclusive flock in the constructor, which reports failure through
 * stored state, so callers check held() first.
 */
#include "core/support/LockedFile.hpp"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvessan {

LockedFile::LockedFile(const std::filesystem::path& file, mode_t mode, Links links,
                       std::optional<std::chrono::milliseconds> limit) {
  // O_CLOEXEC keeps an exec'd child from inheriting the descriptor and, with it, the lock.
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
  fd_ = ::open(file.c_str(), flags, mode);
  if (fd_ < 0) {
    failure_ = Failure::open;
    error_ = errno;
    return;
  }
  const auto until = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  // Short steps at first, then a few a second.
  auto step = std::chrono::milliseconds(1);
  // Tried before the deadline is checked, so a zero limit still gets one attempt.
  while (::flock(fd_, limit ? LOCK_EX | LOCK_NB : LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    if (limit && errno == EWOULDBLOCK && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(step);
      // Waits run 1, 2, 4, 8, 16, then 25 ms.
      step = std::min(step * 2, std::chrono::milliseconds(25));
      continue;
    }
    failure_ = limit && errno == EWOULDBLOCK ? Failure::busy : Failure::lock;
    // Saved before close, which may overwrite errno.
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace korvessan
