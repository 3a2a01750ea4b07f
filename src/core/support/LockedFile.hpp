#pragma once

// An advisory lock on a file for as long as its holder lives: the file is
// made when missing, and the holder waits for every other process's and
// thread's hold to go, or at most a limit when given one: a program stopped
// while it holds the lock holds it for good. Closing the file lets the lock
// go, however the scope ends.

#include <chrono>
#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace korvessan {

class LockedFile {
public:
  // Whether a link in the file's place is opened or refused.
  enum class Links { follow, refuse };
  // What kept the lock from being held: `busy`, another's hold past the limit.
  enum class Failure { none, open, lock, busy };

  LockedFile(const std::filesystem::path& file, mode_t mode, Links links,
             std::optional<std::chrono::milliseconds> limit = std::nullopt);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool held() const { return failure_ == Failure::none; }
  Failure failure() const { return failure_; }
  // The errno of the failure; 0 while held.
  int error() const { return error_; }

private:
  int fd_ = -1;
  Failure failure_ = Failure::none;
  int error_ = 0;
};

}  // namespace korvessan
