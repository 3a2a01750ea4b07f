/*
 * Encodes frames into a ProRes 4444 QuickTime movie and then blanks the times stored in its
 * headers. The constructor creates the file and writes the header, append takes the frames in
 * display order, and finish flushes the encoder, writes the trailer and closes the file. FFmpeg
 * reaches the disk through writePacket and seekFile, on a descriptor held by Encoder together with
 * the other FFmpeg objects. A writer that is cancelled or destroyed before finish has closed the
 * file deletes it.
 */
#include "media/graphics/GraphicMovieWriter.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

KorvessanError writeFailed(const std::string& message) {
  return KorvessanError("graphic_write_failed", message);
}

// write may take fewer bytes than offered, so the loop goes on from where it stopped: if 40000 of
// 65536 went out, the next call starts at data + 40000. A signal only repeats the call; other
// errors go back to FFmpeg as negative codes.
int writePacket(void* opaque, uint8_t* data, int size) {
  int fd = *static_cast<int*>(opaque);
  for (int done = 0; done < size;) {
    ssize_t n = ::write(fd, data + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(errno ? errno : EIO);
    done += int(n);
  }
  return size;
}

// The muxer seeks back to fill in sizes it learns late. A query for the size must not move the
// position, so it is put back, or the next write would land at the end.
int64_t seekFile(void* opaque, int64_t offset, int whence) {
  int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    off_t here = ::lseek(fd, 0, SEEK_CUR), end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
  }
  // AVSEEK_FORCE is FFmpeg's own flag, which lseek doesn't know, so it is masked out.
  off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

// Owns the descriptor and every FFmpeg object of one movie. Members stay null, or -1 for fd, until
// the constructor reaches them, so the destructor also works for a half-built encoder.
struct GraphicMovieWriter::Encoder {
  int fd = -1;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  std::vector<uint8_t> straight;
  bool headerWritten = false;

  ~Encoder() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) avformat_free_context(format);
    if (io) {
      // Freeing the context doesn't free its buffer. It is taken from io, not from the pointer
      // first allocated, because FFmpeg may have replaced it.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (fd >= 0) ::close(fd);
  }
};

GraphicMovieWriter::GraphicMovieWriter(const fs::path& url, int width, int height, FrameRate frameRate)
    : url_(url), width_(width), height_(height), rate_(frameRate), e_(std::make_unique<Encoder>()) {
  // Comes before the disk is touched, so a refused size or rate leaves no file behind.
  if (width <= 0 || height <= 0 || frameRate.numerator <= 0 || frameRate.denominator <= 0)
    throw writeFailed("Couldn't start writing the graphic.");
  fs::create_directories(url.parent_path());
  // Created here, never over anything: the name is fresh, and a link or file
  // already there is refused rather than followed or replaced.
  e_->fd = ::open(url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // Thrown outside the try block: cancel isn't needed, and a file that already has this name
  // stays.
  if (e_->fd < 0)
    throw KorvessanError("file_error",
                         "Couldn't create " + url.filename().string() + ": " + std::strerror(errno) + ".");
  try {
    const AVCodec* prores = avcodec_find_encoder_by_name("prores_ks");
    if (!prores) throw writeFailed("This computer can't write ProRes 4444.");
    if (avformat_alloc_output_context2(&e_->format, nullptr, "mov", nullptr) < 0 || !e_->format)
      throw writeFailed("Couldn't start writing the graphic.");
    // Keeps the library's version text out of the file.
    e_->format->flags |= AVFMT_FLAG_BITEXACT;
    auto* buffer = static_cast<unsigned char*>(av_malloc(1 << 16));
    // The callbacks keep the address of fd. Encoder lives on the heap behind e_, so that address
    // stays the same until e_ is reset.
    e_->io = avio_alloc_context(buffer, 1 << 16, 1, &e_->fd, nullptr, writePacket, seekFile);
    if (!e_->io) {
      av_free(buffer);
      throw writeFailed("Couldn't start writing the graphic.");
    }
    e_->io->seekable = AVIO_SEEKABLE_NORMAL;
    e_->format->pb = e_->io;
    e_->format->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVCodecContext* c = e_->codec = avcodec_alloc_context3(prores);
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUVA444P10LE;
    // One tick is one frame, so a frame's pts is simply its index. At 24000/1001 frames a second a
    // tick lasts 1001/24000 s.
    c->time_base = AVRational{frameRate.denominator, frameRate.numerator};
    c->framerate = AVRational{frameRate.numerator, frameRate.denominator};
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // Under a limit on the user's threads, a share of what it leaves.
    c->thread_count = ThreadRoom::left()
                          ? static_cast<int>(ThreadRoom::share(std::max(1u, std::thread::hardware_concurrency()), 16))
                          : 0;
    if (e_->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The profile has to be set before avcodec_open2, which reads it.
    av_opt_set(c->priv_data, "profile", "4444", 0);
    if (avcodec_open2(c, prores, nullptr) < 0) throw writeFailed("This computer can't write ProRes 4444.");
    e_->stream = avformat_new_stream(e_->format, nullptr);
    if (!e_->stream || avcodec_parameters_from_context(e_->stream->codecpar, c) < 0)
      throw writeFailed("This computer can't write ProRes 4444.");
    e_->stream->time_base = AVRational{1, frameRate.numerator};
    e_->stream->avg_frame_rate = c->framerate;

    AVDictionary* options = nullptr;
    // With the numerator as timescale a frame's length is a whole number: 1001 units of 1/24000 s.
    // In milliseconds it would be 41.7 and get rounded.
    av_dict_set_int(&options, "video_track_timescale", frameRate.numerator, 0);
    av_dict_set_int(&options, "movie_timescale", frameRate.numerator, 0);
    int err = avformat_write_header(e_->format, &options);
    av_dict_free(&options);
    if (err < 0) throw writeFailed("Couldn't start writing the graphic.");
    e_->headerWritten = true;

    e_->frame = av_frame_alloc();
    e_->packet = av_packet_alloc();
    e_->frame->format = AV_PIX_FMT_YUVA444P10LE;
    e_->frame->width = width;
    e_->frame->height = height;
    if (!e_->frame || !e_->packet || av_frame_get_buffer(e_->frame, 0) < 0)
      throw writeFailed("Couldn't allocate a frame for the graphic.");
    e_->sws = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUVA444P10LE,
                             SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!e_->sws) throw writeFailed("Couldn't allocate a frame for the graphic.");
    // Uses BT.709 to match the tags set on the codec, with full-range RGB in (1) and limited-range
    // YUV out (0). Without it swscale would use its default matrix and the colours would shift.
    // The last three values leave brightness, contrast and saturation neutral.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(e_->sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  } catch (...) {
    // The destructor doesn't run when a constructor throws, so the file is closed and deleted
    // here.
    cancel();
    throw;
  }
}

GraphicMovieWriter::~GraphicMovieWriter() {
  if (!done_) cancel();
}

// The encoder may hold frames back, so one call can write no packet or several. EAGAIN means it
// wants another frame; EOF means it is empty after the flush.
void GraphicMovieWriter::drain(bool flushing) {
  for (;;) {
    int r = avcodec_receive_packet(e_->codec, e_->packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) throw writeFailed("Couldn't write the graphic.");
    // From frames to stream units: at 24000/1001, pts 2 becomes 2002 when the stream counts in
    // 1/24000 s. The stream's time base is read here because writing the header may change it.
    av_packet_rescale_ts(e_->packet, e_->codec->time_base, e_->stream->time_base);
    e_->packet->stream_index = e_->stream->index;
    if (av_interleaved_write_frame(e_->format, e_->packet) < 0) throw writeFailed("Couldn't write the graphic.");
  }
  (void)flushing;
}

void GraphicMovieWriter::append(const GraphicImage& image) {
  // done_ is tested first because e_ is null after finish or cancel.
  if (done_ || !e_->codec) throw writeFailed("Couldn't write the graphic.");
  const std::string refused = "Couldn't write frame " + std::to_string(frames_ + 1) + " of the graphic.";
  // sws_scale reads height_ rows of width_ * 4 bytes without knowing the buffer's size, so a
  // smaller image would be read past its end.
  if (image.width != width_ || image.height != height_ || image.bytes.size() != size_t(width_) * size_t(height_) * 4)
    throw writeFailed(refused);
  // ProRes 4444 carries straight alpha, and so does our compositor.
  e_->straight = image.straightRGBA();
  // The encoder may still hold a reference to the previous frame's pixels. This gives the frame
  // buffers of its own when they are shared, so the next picture doesn't overwrite one still being
  // encoded.
  if (av_frame_make_writable(e_->frame) < 0) throw writeFailed("Couldn't allocate a frame for the graphic.");
  const uint8_t* source[1] = {e_->straight.data()};
  const int stride[1] = {width_ * 4};
  sws_scale(e_->sws, source, stride, 0, height_, e_->frame->data, e_->frame->linesize);
  e_->frame->pts = frames_;
  e_->frame->color_primaries = AVCOL_PRI_BT709;
  e_->frame->color_trc = AVCOL_TRC_BT709;
  e_->frame->colorspace = AVCOL_SPC_BT709;
  e_->frame->color_range = AVCOL_RANGE_MPEG;
  if (avcodec_send_frame(e_->codec, e_->frame) < 0) throw writeFailed(refused);
  drain(false);
  ++frames_;
}

// The order matters: the null frame makes the encoder give up what it holds, those packets must be
// written before the trailer, and the file must be closed before the timestamps are changed
// through its path. A failure before done_ is set leaves the deletion to the destructor.
void GraphicMovieWriter::finish() {
  if (done_) throw writeFailed("Couldn't finish the graphic.");
  if (avcodec_send_frame(e_->codec, nullptr) < 0) throw writeFailed("Couldn't finish the graphic.");
  drain(true);
  if (av_write_trailer(e_->format) < 0) throw writeFailed("Couldn't finish the graphic.");
  avio_flush(e_->io);
  // Buffered writes can fail without the calls above returning it; FFmpeg keeps such a failure in
  // io->error.
  if (e_->io->error < 0 || ::fsync(e_->fd) != 0) throw writeFailed("Couldn't finish the graphic.");
  ::close(e_->fd);
  // Stops Encoder's destructor from closing the same number again, which by then could belong to
  // another file.
  e_->fd = -1;
  done_ = true;
  e_.reset();
  MovieTimestamps::zero(url_);
}

void GraphicMovieWriter::cancel() noexcept {
  if (done_) return;
  done_ = true;
  bool made = e_ && e_->fd >= 0;
  e_.reset();
  if (made) {
    std::error_code ec;
    fs::remove(url_, ec);
  }
}

namespace MovieTimestamps {

namespace {

// Reads big-endian, as QuickTime stores numbers: 00 00 01 00 gives 256. The cast to uint8_t keeps
// bytes from 0x80 up from turning negative. The caller makes sure the range lies inside b.
uint64_t big(const std::string& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}

// Goes through the boxes between start and end, each a 4-byte size and a 4-byte type. Size 0 means
// up to the end, and size 1 means that a 64-bit size follows the type. A size that doesn't fit
// stops this level and leaves the rest unchanged. Each step moves at least 8 bytes, so the loop
// ends.
void walk(std::string& b, size_t start, size_t end) {
  size_t pos = start;
  while (pos + 8 <= end) {
    uint64_t size = big(b, pos, 4);
    size_t header = 8;
    if (size == 0) {
      size = end - pos;
    } else if (size == 1) {
      if (pos + 16 > end) return;
      size = big(b, pos + 8, 8);
      header = 16;
      if (size < 16 || size > uint64_t(INT64_MAX)) return;
    } else if (size < 8) {
      return;
    }
    // Compared by subtraction, since pos + size could overflow with a huge 64-bit size.
    if (size > end - pos) return;
    size_t boxEnd = pos + size_t(size);
    std::string type = b.substr(pos + 4, 4);
    if (type == "moov" || type == "trak" || type == "mdia") {
      walk(b, pos + header, boxEnd);
    } else if (type == "mvhd" || type == "tkhd" || type == "mdhd") {
      size_t versionAt = pos + header;
      if (versionAt < boxEnd) {
        // A version byte and three flag bytes come before the creation and modification times,
        // which take 4 bytes each, or 8 in version 1. For a version 0 box at 100 with an 8-byte
        // header, bytes 112 to 119 are cleared.
        size_t times = versionAt + 4, length = uint8_t(b[versionAt]) == 1 ? 16 : 8;
        if (times + length <= boxEnd) std::memset(b.data() + times, 0, length);
      }
    }
    pos = boxEnd;
  }
}

}  // namespace

void zero(std::string& bytes) {
  walk(bytes, 0, bytes.size());
}

// Holds the whole movie in memory and writes it back over itself. The length doesn't change, so
// the file isn't truncated, and offsets stored in it stay right.
void zero(const fs::path& file) {
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw KorvessanError("file_error", "Couldn't read " + file.filename().string() + ".");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw KorvessanError("file_error", "Couldn't read " + file.filename().string() + ".");
  }
  zero(bytes);
  int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw KorvessanError("file_error", "Couldn't write " + file.filename().string() + ".");
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  // close comes first in the expression so that it also runs after a failed write; its own error
  // counts too.
  ok = ::close(fd) == 0 && ok;
  if (!ok) throw KorvessanError("file_error", "Couldn't write " + file.filename().string() + ".");
}

}  // namespace MovieTimestamps

}  // namespace korvessan
