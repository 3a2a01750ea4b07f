/*
 * Steps through one open input packet by packet and keeps a status that says why reading stopped.
 * The FFmpeg calls in copyNext and seek run without the lock, so status, error and interrupt get
 * through while a read blocks. Those calls hold a plain pointer to the input, which is why
 * cancelReading must not overlap them.
 */
#include "media/read/MediaReader.hpp"

#include "core/support/Shortage.hpp"

#include <fmt/format.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan {

MediaReader::MediaReader(std::unique_ptr<MediaInput> input) : input_(std::move(input)) {}

std::shared_ptr<MediaReader> MediaReader::open(const std::filesystem::path& path, std::stop_token stop) {
  return std::make_shared<MediaReader>(MediaInput::open(path, std::move(stop)));
}

PacketPtr MediaReader::copyNext() {
  MediaInput* input = nullptr;
  {
    std::lock_guard guard(lock_);
    if (status_ != Status::reading) return nullptr;
    input = input_.get();
  }
  PacketPtr packet = newPacket();
  int err = av_read_frame(input->context(), packet.get());
  if (err >= 0) return packet;
  std::lock_guard guard(lock_);
  // The lock was free during the read, so the status is looked at again; an outcome already
  // recorded stands.
  if (status_ != Status::reading) return nullptr;
  if (err == AVERROR_EOF) {
    status_ = Status::completed;
  } else {
    status_ = Status::failed;
    // No memory for the packet is the machine's shortage, not the footage's fault.
    error_ = err == AVERROR(ENOMEM)
                 ? Shortage::ofMemory()
                 : KorvessanError("media_error", fmt::format("Couldn't read {}: {}.", input->path().filename().string(),
                                                             avErrorText(err)));
  }
  return nullptr;
}

bool MediaReader::seek(int stream, int64_t timestamp) {
  MediaInput* input = nullptr;
  {
    std::lock_guard guard(lock_);
    if (status_ != Status::reading && status_ != Status::completed) return false;
    input = input_.get();
  }
  // AVSEEK_FLAG_ANY also admits frames that are not key frames, so it is tried only after the
  // plain backward seek has failed.
  if (av_seek_frame(input->context(), stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(input->context(), stream, timestamp, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  std::lock_guard guard(lock_);
  // Only the end of the file is undone by a seek; a failed or cancelled reader stays as it is.
  if (status_ == Status::completed) status_ = Status::reading;
  return status_ == Status::reading;
}

MediaReader::Status MediaReader::status() const {
  std::lock_guard guard(lock_);
  return status_;
}

std::optional<KorvessanError> MediaReader::error() const {
  std::lock_guard guard(lock_);
  return error_;
}

void MediaReader::cancelReading() {
  // Declared outside the lock's scope, so the input is destroyed after the lock is released.
  std::unique_ptr<MediaInput> closing;
  {
    std::lock_guard guard(lock_);
    if (status_ == Status::reading) status_ = Status::cancelled;
    closing = std::move(input_);
  }
}

void MediaReader::interrupt() {
  std::lock_guard guard(lock_);
  if (input_) input_->interrupt();
}

}  // namespace korvessan
