/*
 * Reads and writes float sound files through libsndfile, counting in frames, not single samples.
 * An object comes from openForReading or create and is the sole owner of its handle, which moves
 * with it. Failures are thrown as "audio_file_error" with the file's name. A writer should end
 * with close, because the destructor drops any error from closing.
 */
#include "media/sound/SoundFile.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace korvessan {

SoundFile SoundFile::openForReading(const std::filesystem::path& path) {
  SoundFile f;
  f.path_ = path;
  SF_INFO info{};
  f.file_ = sf_open(path.c_str(), SFM_READ, &info);
  if (!f.file_) f.fail("read");
  f.channels_ = info.channels;
  f.rate_ = info.samplerate;
  f.frames_ = info.frames;
  return f;
}

SoundFile SoundFile::create(const std::filesystem::path& path, int rate, int channels) {
  SoundFile f;
  f.path_ = path;
  // Never over a file already there: the name is ours alone.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw KorvessanError("audio_file_error", fmt::format("Couldn't write {}.", path.filename().string()));
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  // Samples are stored as floats, so values beyond 1.0 are kept rather than clipped.
  info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
  f.file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!f.file_) {
    ::close(fd);
    f.fail("write");
  }
  f.channels_ = channels;
  f.rate_ = rate;
  return f;
}

// The source is left with a null handle, so its destructor closes nothing.
SoundFile::SoundFile(SoundFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      channels_(other.channels_),
      rate_(other.rate_),
      frames_(other.frames_) {}

SoundFile& SoundFile::operator=(SoundFile&& other) noexcept {
  if (this != &other) {
    // The handle held until now is closed first, or it would leak.
    if (file_) sf_close(file_);
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
    channels_ = other.channels_;
    rate_ = other.rate_;
    frames_ = other.frames_;
  }
  return *this;
}

SoundFile::~SoundFile() {
  if (file_) sf_close(file_);
}

// With a null handle, as after a failed open, sf_strerror describes the last failure to open.
void SoundFile::fail(const char* doing) const {
  throw KorvessanError("audio_file_error",
                       fmt::format("Couldn't {} {}: {}.", doing, path_.filename().string(), sf_strerror(file_)));
}

int64_t SoundFile::read(float* into, int64_t count) {
  sf_count_t n = sf_readf_float(file_, into, count);
  // Zero frames is the normal end of the file unless libsndfile has recorded an error.
  if (n < 0 || (n == 0 && sf_error(file_) != SF_ERR_NO_ERROR)) fail("read");
  return n;
}

void SoundFile::seek(int64_t frame) {
  if (sf_seek(file_, frame, SEEK_SET) < 0) fail("read");
}

void SoundFile::write(const float* samples, int64_t count) {
  if (count <= 0) return;
  // A short count, as on a full disk, is a failure, and frames_ then stays as it was.
  if (sf_writef_float(file_, samples, count) != count) fail("write");
  frames_ += count;
}

void SoundFile::close() {
  if (!file_) return;
  sf_write_sync(file_);
  int err = sf_close(file_);
  // Cleared before the throw, so the destructor can't close the handle twice; a second close does
  // nothing.
  file_ = nullptr;
  if (err != 0) throw KorvessanError("audio_file_error", fmt::format("Couldn't finish {}.", path_.filename().string()));
}

}  // namespace korvessan
