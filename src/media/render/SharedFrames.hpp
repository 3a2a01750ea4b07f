#pragma once

// Pictures handed from a render worker to its parent through one memory
// file instead of the pipe: a 1080p RGBA picture is 8 MB, and through a pipe
// it is copied twice by the kernel and read in many wakes. The worker keeps
// one memfd, grown as pictures grow, and names it in the answer; the parent
// maps it once (again only when it grew or the worker changed) and copies the
// picture out before it asks for the next, so one buffer is never written
// while it is read.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvessan {

// The worker's side.
class SharedFrameWriter {
public:
  SharedFrameWriter() = default;
  ~SharedFrameWriter();
  SharedFrameWriter(const SharedFrameWriter&) = delete;
  SharedFrameWriter& operator=(const SharedFrameWriter&) = delete;

  // Makes the (empty) file; false when the system refuses.
  bool open();
  // Room for `bytes` at the start of the file; none when the system refuses
  // (the caller sends the picture through the pipe then).
  uint8_t* room(size_t bytes);
  // The worker's descriptor of the file and the file's identity, told to the
  // parent when the worker starts.
  int fd() const { return fd_; }
  uint64_t inode() const;

private:
  int fd_ = -1;
  uint8_t* map_ = nullptr;
  size_t size_ = 0;
};

// The parent's side, for one worker at a time.
class SharedFrameReader {
public:
  SharedFrameReader() = default;
  ~SharedFrameReader();
  SharedFrameReader(const SharedFrameReader&) = delete;
  SharedFrameReader& operator=(const SharedFrameReader&) = delete;

  // Opens worker `pid`'s file `fd`: false unless it is the file the worker
  // named (`inode`) and can never shrink. A worker started through another
  // program (a relay) names a descriptor of its own, which fails here.
  bool open(pid_t pid, int fd, uint64_t inode);
  bool isOpen() const { return fd_ >= 0; }
  // The first `bytes` of the file; none when it is shorter than that.
  const uint8_t* view(size_t bytes);
  void close();

private:
  int fd_ = -1;
  const uint8_t* map_ = nullptr;
  size_t size_ = 0;
};

}  // namespace korvessan
