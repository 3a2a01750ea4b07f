/*
 * Both ends of a shared memory file that carries pictures between two processes. The writer seals
 * the file against shrinking and grows it on demand; the reader opens it through /proc, checks
 * identity and seal, and maps it read-only. Each side keeps its mapping and replaces it only when
 * more bytes are asked for than it covers.
 */
#include "media/render/SharedFrames.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace korvessan {

SharedFrameWriter::~SharedFrameWriter() {
  if (map_) ::munmap(map_, size_);
  if (fd_ >= 0) ::close(fd_);
}

bool SharedFrameWriter::open() {
  if (fd_ >= 0) return true;
  fd_ = ::memfd_create("korvessan-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd_ < 0) return false;
  // Never shorter than it was: a reader's mapping can never fault.
  if (::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

uint64_t SharedFrameWriter::inode() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_ino);
}

// The file only grows, so a smaller picture reuses the larger mapping. A new mapping may lie
// elsewhere, so pointers from earlier calls are dead once a larger size is asked for.
uint8_t* SharedFrameWriter::room(size_t bytes) {
  if (bytes == 0 || !open()) return nullptr;
  if (bytes > size_) {
    if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) return nullptr;
    if (map_) ::munmap(map_, size_);
    void* m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) {
      map_ = nullptr;
      size_ = 0;
      return nullptr;
    }
    map_ = static_cast<uint8_t*>(m);
    size_ = bytes;
  }
  return map_;
}

SharedFrameReader::~SharedFrameReader() {
  close();
}

// Resets every field, so closing twice does nothing and open can start afresh for another worker.
void SharedFrameReader::close() {
  if (map_) ::munmap(const_cast<uint8_t*>(map_), size_);
  if (fd_ >= 0) ::close(fd_);
  map_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

bool SharedFrameReader::open(pid_t pid, int fd, uint64_t inode) {
  close();
  if (pid <= 0 || fd < 0 || inode == 0) return false;
  int opened = ::open(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) return false;
  // Only the very file named, and one that cannot shrink: one cut short
  // under the mapping would fault this process on the read.
  struct stat st {};
  // F_GET_SEALS answers -1 for a file without seal support. That value has every bit set and would
  // pass the bit test alone, hence the separate check for a negative result.
  const int seals = ::fcntl(opened, F_GET_SEALS);
  if (::fstat(opened, &st) != 0 || static_cast<uint64_t>(st.st_ino) != inode || seals < 0 || !(seals & F_SEAL_SHRINK)) {
    ::close(opened);
    return false;
  }
  fd_ = opened;
  return true;
}

const uint8_t* SharedFrameReader::view(size_t bytes) {
  if (fd_ < 0 || bytes == 0) return nullptr;
  // Maps the file's whole current length, not just `bytes`: asking for 4 MB of an 8 MB file maps 8
  // MB, and a later request for 8 MB needs no new mapping.
  if (bytes > size_) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || static_cast<size_t>(st.st_size) < bytes) return nullptr;
    if (map_) ::munmap(const_cast<uint8_t*>(map_), size_);
    map_ = nullptr;
    size_ = 0;
    void* m = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) return nullptr;
    map_ = static_cast<const uint8_t*>(m);
    size_ = static_cast<size_t>(st.st_size);
  }
  return map_;
}

}  // namespace korvessan
