#include "core/support/LockedFile.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvessan {

LockedFile::LockedFile(const std::filesystem::path& file, mode_t mode, Links links) {
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
  fd_ = ::open(file.c_str(), flags, mode);
  if (fd_ < 0) {
    failure_ = Failure::open;
    error_ = errno;
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    failure_ = Failure::lock;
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
