#pragma once

// A media file being read packet by packet. Its copy call blocks for as long
// as the file takes to give the next packet, so reading loops call it through
// ReadStall, never directly.

#include "core/KorvessanError.hpp"
#include "media/ffmpeg/MediaInput.hpp"

#include <memory>
#include <mutex>
#include <optional>

namespace korvessan {

class MediaReader {
public:
  enum class Status { reading, completed, failed, cancelled };

  explicit MediaReader(std::unique_ptr<MediaInput> input);
  static std::shared_ptr<MediaReader> open(const std::filesystem::path& path, std::stop_token stop = {});

  // The open input, for stream parameters; null once cancelled.
  MediaInput* input() const { return input_.get(); }

  // Blocks until the next packet; none at the end of the file (completed) or
  // on a failure (failed, with the error kept). None at once once not reading.
  PacketPtr copyNext();

  Status status() const;
  std::optional<KorvessanError> error() const;

  // Moves the read position to the key frame at or before `timestamp` of
  // `stream` (its own time base) and reads on from there, also after the end
  // was reached. False once stopped, or when the file cannot seek there.
  bool seek(int stream, int64_t timestamp);

  // Stops reading and closes the file. Must not run while a copy is inside
  // copyNext: ReadStall::cancel waits for that.
  void cancelReading();
  // Asks a copy that is blocked inside the file read to give up soon.
  void interrupt();

private:
  mutable std::mutex lock_;
  Status status_ = Status::reading;
  std::optional<KorvessanError> error_;
  std::unique_ptr<MediaInput> input_;
};

}  // namespace korvessan
