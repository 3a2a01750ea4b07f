#pragma once

// A decoded-sound file (CAF, 32-bit float, interleaved) read or written
// through libsndfile.

#include <cstdint>
#include <filesystem>

struct sf_private_tag;

namespace korvessan {

class SoundFile {
public:
  // Throws "audio_file_error" when the file cannot be opened.
  static SoundFile openForReading(const std::filesystem::path& path);
  // A new CAF file of little-endian 32-bit float at `rate`; fails when the
  // path exists.
  static SoundFile create(const std::filesystem::path& path, int rate, int channels);

  SoundFile(SoundFile&& other) noexcept;
  SoundFile& operator=(SoundFile&& other) noexcept;
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;
  ~SoundFile();

  int channels() const { return channels_; }
  int rate() const { return rate_; }
  // Frames in the file (read), or written so far (write).
  int64_t frames() const { return frames_; }

  // Reads up to `count` frames into `into` (interleaved); 0 at the end.
  int64_t read(float* into, int64_t count);
  void seek(int64_t frame);
  void write(const float* samples, int64_t count);
  // Finishes a written file; throws when its last bytes cannot be written.
  void close();

private:
  SoundFile() = default;
  [[noreturn]] void fail(const char* doing) const;

  sf_private_tag* file_ = nullptr;
  std::filesystem::path path_;
  int channels_ = 0;
  int rate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace korvessan
