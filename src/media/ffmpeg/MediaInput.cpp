/*
 * Opens media through a custom libavformat reader over a file descriptor, so that waiting on a
 * pipe or device can be interrupted, and wraps FFmpeg objects in owning pointers. MediaInput gives
 * its own address to the callbacks, which may run until the destructor has closed the context. A
 * process-wide log callback turns certain codec error lines into flags on the CodecMemoryWatch
 * whose address the codec carries in its opaque pointer. The set of live watches is shared between
 * threads and guarded by one mutex.
 */
#include "media/ffmpeg/MediaInput.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace korvessan {

// The free function takes the pointer's address and nulls it; here that is the local parameter.
// The two deleters below work the same way.
void PacketFree::operator()(AVPacket* p) const {
  av_packet_free(&p);
}
void FrameFree::operator()(AVFrame* f) const {
  av_frame_free(&f);
}
void CodecFree::operator()(AVCodecContext* c) const {
  avcodec_free_context(&c);
}

// Throws instead of returning null, so callers can use the packet without a check.
PacketPtr newPacket() {
  AVPacket* p = av_packet_alloc();
  if (!p) throw std::bad_alloc();
  return PacketPtr(p);
}

FramePtr newFrame() {
  AVFrame* f = av_frame_alloc();
  if (!f) throw std::bad_alloc();
  return FramePtr(f);
}

std::string avErrorText(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

// Doesn't return, as each path throws. It expects a negative AVERROR code, so a plain errno must
// be wrapped first, as open does.
void throwMediaError(std::string_view what, int err) {
  // The library could get no memory, or no thread, for the work: the
  // machine was short, not the file at fault.
  if (err == AVERROR(ENOMEM)) throw Shortage::ofMemory();
  if (err == AVERROR(EAGAIN)) throw Shortage::ofThreadsIn(std::string(what));
  throw KorvessanError("media_error", fmt::format("{}: {}.", what, avErrorText(err)));
}

const char* MediaInput::allowedFormats() {
  // Containers of footage and sound. Left out on purpose: playlists (hls,
  // dash), concatenation, image sequences and anything else that opens
  // further files or addresses named inside the file.
  return "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,mxf,flv,asf,dv,nut,"
         "wav,w64,aiff,caf,mp3,aac,flac,ogg,ac3,eac3,h264,hevc,m4v,mpegvideo";
}

// libavformat asks this during blocking work, and 1 makes it give up.
int MediaInput::interruptCallback(void* opaque) {
  return static_cast<MediaInput*>(opaque)->interrupted() ? 1 : 0;
}

// Gives a byte count above zero or a negative code; the end is reported as AVERROR_EOF because a
// custom reader must not return 0. Each turn looks for an interrupt first, so one raised during a
// wait is seen after about 50 ms at most.
int MediaInput::readPacket(void* opaque, uint8_t* buf, int size) {
  auto* self = static_cast<MediaInput*>(opaque);
  for (;;) {
    if (self->interrupted()) return AVERROR_EXIT;
    ssize_t n = ::read(self->fd_, buf, static_cast<size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return AVERROR_EOF;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return AVERROR(errno);
    // A pipe or device with nothing to give yet: wait in short steps so an
    // interrupt is seen.
    pollfd p{self->fd_, POLLIN, 0};
    ::poll(&p, 1, 50);
  }
}

int64_t MediaInput::seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<MediaInput*>(opaque);
  if (!self->regular_) return AVERROR(ESPIPE);
  // A question about the size, which must not move the file position.
  if (whence == AVSEEK_SIZE) {
    struct stat st {};
    if (::fstat(self->fd_, &st) != 0) return AVERROR(errno);
    return st.st_size;
  }
  // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked off and
  // SEEK_SET, SEEK_CUR or SEEK_END remains.
  off_t at = ::lseek(self->fd_, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

void noteCodecLine(void* context, const char* text);

namespace {

std::mutex watchesLock;
std::set<const CodecMemoryWatch*>& watches() {
  // Allocated once and not deleted, so a line logged while the process is exiting still finds a
  // valid set.
  static auto* all = new std::set<const CodecMemoryWatch*>();
  return *all;
}

bool startsWith(const char* text, std::string_view start) {
  return std::string_view(text).substr(0, start.size()) == start;
}

void onFFmpegLine(void* context, int level, const char* format, va_list arguments) {
  // FFmpeg passes lines to the callback whatever the log level, and the default callback does the
  // filtering. Errors can therefore be noted here though the level set in quietFFmpeg keeps them
  // from being printed. The text noted is the raw format string, before its arguments are filled
  // in.
  if (context && format && level <= AV_LOG_ERROR) noteCodecLine(context, format);
  av_log_default_callback(context, level, format, arguments);
}

}  // namespace

void noteCodecLine(void* context, const char* text) {
  // A codec's lines come from its context, or from the copy of it each of
  // its threads decodes with, which keeps its opaque pointer.
  if (*static_cast<const AVClass* const*>(context) != avcodec_get_class()) return;
  // The newline in the first text matters: a longer message that merely begins with the same words
  // doesn't match it.
  const bool memory = startsWith(text, "get_buffer() failed\n") || startsWith(text, "thread_get_buffer() failed") ||
                      std::strstr(text, "out of memory") || std::strstr(text, "Out of memory") ||
                      std::strstr(text, "Could not allocate memory") || std::strstr(text, "Cannot allocate");
  const bool badPicture = std::strstr(text, "image parameters invalid") != nullptr;
  if (!memory && !badPicture) return;
  void* opaque = static_cast<AVCodecContext*>(context)->opaque;
  // Held until the flag is stored, so the watch can't be destroyed between being found and being
  // written. The opaque pointer is only compared with the set's addresses, which lets a codec with
  // no live watch pass harmlessly.
  std::lock_guard lock(watchesLock);
  auto at = watches().find(static_cast<const CodecMemoryWatch*>(opaque));
  if (at == watches().end()) return;
  auto* watch = const_cast<CodecMemoryWatch*>(*at);
  (badPicture ? watch->badPicture_ : watch->short_).store(true);
}

CodecMemoryWatch::CodecMemoryWatch() {
  quietFFmpeg();
  std::lock_guard lock(watchesLock);
  watches().insert(this);
}

// Takes over the codec's opaque pointer, so nothing else may use that field while the codec is
// watched. Lines logged before this call don't reach the watch.
void CodecMemoryWatch::watch(AVCodecContext* codec) {
  codec->opaque = this;
}

CodecMemoryWatch::~CodecMemoryWatch() {
  std::lock_guard lock(watchesLock);
  watches().erase(this);
}

void quietFFmpeg() {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    av_log_set_level(AV_LOG_FATAL);
    av_log_set_callback(onFFmpegLine);
  });
}

// The descriptor and the I/O context are stored in the input as soon as they exist, so a throw
// further down releases them through the destructor.
std::unique_ptr<MediaInput> MediaInput::open(const std::filesystem::path& path, std::stop_token stop) {
  quietFFmpeg();
  std::unique_ptr<MediaInput> input(new MediaInput());
  input->path_ = path;
  input->stop_ = std::move(stop);
  std::string name = path.filename().string();
  // Non-blocking, so opening a pipe never waits for a writer.
  input->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (input->fd_ < 0) throwMediaError(fmt::format("Couldn't open {}", name), AVERROR(errno));
  struct stat st {};
  if (::fstat(input->fd_, &st) == 0) input->regular_ = S_ISREG(st.st_mode);

  constexpr int bufferSize = 64 * 1024;
  auto* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
  if (!buffer) throw std::bad_alloc();
  input->io_ =
      avio_alloc_context(buffer, bufferSize, 0, input.get(), &MediaInput::readPacket, nullptr, &MediaInput::seek);
  if (!input->io_) {
    // Without an I/O context nothing else owns the buffer yet, so it is freed by hand.
    av_free(buffer);
    throw std::bad_alloc();
  }
  input->io_->seekable = input->regular_ ? AVIO_SEEKABLE_NORMAL : 0;

  AVFormatContext* context = avformat_alloc_context();
  if (!context) throw std::bad_alloc();
  context->pb = input->io_;
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  context->interrupt_callback = AVIOInterruptCB{&MediaInput::interruptCallback, input.get()};

  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", allowedFormats(), 0);
  int err = avformat_open_input(&context, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (err < 0) {
    // avformat_open_input frees the context on failure.
    throwMediaError(fmt::format("Couldn't read {} as media", name), err);
  }
  // Stored after the open has succeeded; set earlier, it would leave the destructor a pointer the
  // library had already freed. From here on the destructor closes it, also when reading the stream
  // info fails.
  input->context_ = context;
  err = avformat_find_stream_info(context, nullptr);
  if (err < 0) throwMediaError(fmt::format("Couldn't read the streams of {}", name), err);
  return input;
}

// The context goes first because it still refers to the I/O context. With custom I/O, closing it
// leaves that to us, and the buffer needs its own free, through io_ because libavformat may have
// replaced the one given at the start.
MediaInput::~MediaInput() {
  if (context_) avformat_close_input(&context_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace korvessan
