/*
 * Finds the picture track of a footage file, decodes the frame shown at an exact time, and turns a
 * decoded frame into an upright RGBA picture. A time asked for is first moved onto the file's own
 * clock and then compared with frame timestamps as fractions, so rounding can't choose a
 * neighbouring frame. The decoder holds the frame now shown and the one after it: a repeated time
 * costs no decoding, a time a little ahead is reached by reading on, and any other by seeking. A
 * seek drops both frames and the decoder's state.
 */
#include "media/render/FrameDecoder.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/ffmpeg/PackedPicture.hpp"
#include "media/ffmpeg/PictureGrab.hpp"
#include "media/read/ReadStall.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace korvessan {

namespace {

using i128 = __int128;

// Whether timestamp `pts` (in `base`) is at or before `time`.
bool atOrBefore(int64_t pts, AVRational base, const ExactTime& time) {
  // Compares the two fractions by cross-multiplying, which needs positive denominators. Timestamp
  // 3003 in 1/90000 against 1001/30000 s gives 90090000 on both sides, so the frame counts as
  // shown at exactly its own time. Floating point serves only when 128 bits overflow.
  i128 left = 0, right = 0;
  if (!__builtin_mul_overflow(static_cast<i128>(pts) * base.num, time.den, &left) &&
      !__builtin_mul_overflow(time.num, static_cast<i128>(base.den), &right))
    return left <= right;
  long double a = static_cast<long double>(pts) * base.num / base.den;
  long double b = static_cast<long double>(time.num) / static_cast<long double>(time.den);
  return a <= b;
}

double secondsOf(const ExactTime& t) {
  return static_cast<double>(static_cast<long double>(t.num) / static_cast<long double>(t.den));
}

int64_t timestampOf(const AVFrame* f) {
  // FFmpeg's best guess comes first, since a frame's own pts may be missing or broken. With
  // neither known the result is AV_NOPTS_VALUE.
  return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

CodecPtr openDecoder(const AVStream* stream, CodecMemoryWatch& watch) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw KorvessanError("media_error", "Couldn't find a decoder for the footage.");
  CodecPtr context(avcodec_alloc_context3(codec));
  if (!context) throw std::bad_alloc();
  int err = avcodec_parameters_to_context(context.get(), stream->codecpar);
  if (err < 0) throwMediaError("Couldn't set up the footage's decoder", err);
  context->pkt_timebase = stream->time_base;
  // Frames decode on threads of their own, several at once: playing on and
  // exporting read on in order, where that keeps the decoder ahead.
  context->thread_count =
      static_cast<int>(ThreadRoom::share(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), 16));
  // Threads are set up inside avcodec_open2, so the count and the type must be in place before it.
  context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  watch.watch(context.get());
  err = avcodec_open2(context.get(), codec, nullptr);
  if (err < 0) throwMediaError("Couldn't open the footage's decoder", err);
  return context;
}

// How the stream's display matrix shows its stored pictures, read as ffmpeg
// reads it: quarter turns, with the mirrors a matrix may add to them.
Affine displayTransform(const AVStream* stream, int width, int height) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // A display matrix is nine 32-bit numbers; with none, or too little data, the stored picture
  // counts as upright.
  if (!data || size < 9 * sizeof(int32_t)) return Affine::identity();
  int32_t m[9];
  std::memcpy(m, data, sizeof m);
  // FFmpeg gives the angle anticlockwise, so the minus makes it clockwise. A matrix without a
  // usable scale gives NaN, which the next check catches.
  double theta = -std::round(av_display_rotation_get(m));
  if (!std::isfinite(theta)) return Affine::identity();
  // Brings the angle into 0 to 360, with a little slack below zero so that nearly 0 doesn't become
  // nearly 360: -90 becomes 270, and 360 becomes 0.
  theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
  double w = width, h = height;
  // The angle alone can't tell a turn from a turn with a mirror; the sign of a matrix entry does.
  // The first result swaps x and y, the second is the plain clockwise quarter turn.
  if (std::fabs(theta - 90) < 1) return m[3] > 0 ? Affine{0, 1, 1, 0, 0, 0} : Affine{0, 1, -1, 0, h, 0};
  if (std::fabs(theta - 180) < 1) {
    // A left-right mirror also reads as 180 degrees, so each axis is judged by its own sign: with
    // only m[0] negative, just x is flipped.
    bool across = m[0] < 0, down = m[4] < 0;
    return Affine{across ? -1.0 : 1.0, 0, 0, down ? -1.0 : 1.0, across ? w : 0, down ? h : 0};
  }
  if (std::fabs(theta - 270) < 1) return m[3] < 0 ? Affine{0, -1, -1, 0, h, w} : Affine{0, -1, 1, 0, 0, w};
  // A top-bottom mirror reads as 0 degrees and shows only in m[4].
  if (std::fabs(theta) < 1) return m[4] < 0 ? Affine{1, 0, 0, -1, 0, h} : Affine::identity();
  return uprightTransform(uprightRotation(stream), width, height);
}

}  // namespace

std::optional<SourceVideoTrack> firstVideoTrack(MediaInput& input) {
  AVFormatContext* context = input.context();
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* s = context->streams[i];
    // Cover art is stored as a video stream too and must not be taken for the footage.
    if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (s->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    SourceVideoTrack track;
    track.stream = static_cast<int>(i);
    track.width = s->codecpar->width;
    track.height = s->codecpar->height;
    AVRational base = s->time_base;
    // Take time counts from the container's start, as the sound's does.
    MediaTime origin =
        context->start_time != AV_NOPTS_VALUE ? MediaTime(context->start_time, AV_TIME_BASE) : MediaTime::zero;
    // A stream that starts at 1.48 s in a container that starts at 1.40 s begins at 0.08 s of take
    // time.
    MediaTime startTime =
        s->start_time != AV_NOPTS_VALUE ? MediaTime(s->start_time * base.num, base.den) - origin : MediaTime::zero;
    // Stays invalid when neither the stream nor the container knows its length. The container's
    // length is counted from its start, so the track's late start comes off: 10 s with a start at
    // 0.5 s leaves 9.5 s.
    MediaTime length = MediaTime::invalid();
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
      length = MediaTime(s->duration * base.num, base.den);
    else if (context->duration > 0)
      length = MediaTime(context->duration, AV_TIME_BASE) - startTime;
    track.timeRange = MediaRange(startTime, length);
    // The rate turned over: 30000/1001 frames a second gives 1001/30000 s a frame. An unknown rate
    // leaves the field as it was.
    if (s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0)
      track.frameDuration = MediaTime(s->r_frame_rate.den, s->r_frame_rate.num);
    track.rotation = uprightRotation(s);
    track.upright = displayTransform(s, track.width, track.height);
    return track;
  }
  return std::nullopt;
}

// Maps stored to upright positions for a clockwise turn; width and height are those of the stored
// picture. At 90 degrees x becomes h - y and y becomes x, so the top left corner of a 1920x1080
// picture goes to (1080, 0). Angles other than these three leave the picture as it is.
Affine uprightTransform(int degrees, int width, int height) {
  double w = width, h = height;
  switch (degrees) {
    case 90:
      return Affine{0, 1, -1, 0, h, 0};
    case 180:
      return Affine{-1, 0, 0, -1, w, h};
    case 270:
      return Affine{0, -1, 1, 0, 0, w};
    default:
      return Affine::identity();
  }
}

FrameDecoder::FrameDecoder(const std::filesystem::path& file, int stream) : stream_(stream) {
  reader_ = MediaReader::open(file);
  AVFormatContext* context = reader_->input()->context();
  if (stream < 0 || stream >= static_cast<int>(context->nb_streams))
    throw KorvessanError("media_error", "The footage has no such picture stream.");
  // Only this stream's packets are wanted; the demuxer skips the others.
  for (unsigned i = 0; i < context->nb_streams; ++i)
    context->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  decoder_ = openDecoder(context->streams[stream], memory_);
  if (context->start_time != AV_NOPTS_VALUE) origin_ = context->start_time;
}

// Adds the container's start, counted in microseconds, without rounding. With a start of 1400000,
// a time of 1/2 becomes 3800000/2000000, or 1.9 s.
ExactTime FrameDecoder::onFile(const ExactTime& time) const {
  if (origin_ == 0) return time;
  i128 scaled = 0, shift = 0, num = 0, den = 0;
  if (!__builtin_mul_overflow(time.num, static_cast<i128>(AV_TIME_BASE), &scaled) &&
      !__builtin_mul_overflow(static_cast<i128>(origin_), time.den, &shift) &&
      !__builtin_add_overflow(scaled, shift, &num) &&
      !__builtin_mul_overflow(time.den, static_cast<i128>(AV_TIME_BASE), &den))
    return ExactTime{num, den};
  // Beyond 128 bits: to the microsecond, far finer than any frame.
  long double seconds = static_cast<long double>(time.num) / static_cast<long double>(time.den);
  return ExactTime{static_cast<i128>(std::floor(seconds * AV_TIME_BASE)) + origin_, AV_TIME_BASE};
}

FrameDecoder::~FrameDecoder() {
  if (reader_) ReadStall::cancel(reader_);
}

const AVStream* FrameDecoder::stream() const {
  return reader_->input() ? reader_->input()->context()->streams[stream_] : nullptr;
}

// In the stream's time base, like the frame's own timestamp. AV_NOPTS_VALUE while no frame is
// held, as before the first frameAt.
int64_t FrameDecoder::shownTimestamp() const {
  return current_ ? timestampOf(current_.get()) : AV_NOPTS_VALUE;
}

// Asks the decoder for a frame first and feeds it a packet only when it wants more, because one
// packet may yield no frame or several. False means the stream has ended; failures are thrown.
bool FrameDecoder::next(FramePtr& into) {
  for (;;) {
    FramePtr frame = newFrame();
    int err = avcodec_receive_frame(decoder_.get(), frame.get());
    if (err == 0) {
      into = std::move(frame);
      return true;
    }
    if (err == AVERROR_EOF) return false;
    if (err != AVERROR(EAGAIN)) failed(err);
    if (draining_) return false;
    PacketPtr packet = ReadStall::nextWaiting(reader_);
    if (!packet) {
      // No packet can mean a stalled or failed reader as well as the end. Both are ruled out
      // first, or a broken read would pass for the end of the footage.
      ReadStall::check(reader_, [] { return std::string("the footage"); });
      if (reader_->status() == MediaReader::Status::failed && reader_->error()) throw *reader_->error();
      draining_ = true;
      // The null packet tells the decoder that no more will come, so it gives out the frames it
      // still holds for reordering or in its threads. The loop goes on to collect them.
      avcodec_send_packet(decoder_.get(), nullptr);
      continue;
    }
    if (packet->stream_index != stream_) continue;
    err = avcodec_send_packet(decoder_.get(), packet.get());
    // A damaged packet is passed over and reading goes on with the next, so one bad spot doesn't
    // end the footage.
    if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) failed(err);
  }
}

void FrameDecoder::failed(int err) const {
  // Under a limit on the address space a decoder that got no memory for a
  // picture calls the ones after it damaged: the machine is short, not the
  // footage. Some of its allocations fail without a word (a picture's
  // tables), so a space all but used up says the same.
  if (Shortage::addressSpaceLimited() && (memory_.saidShort() || Shortage::memoryTight())) throw Shortage::ofMemory();
  throwMediaError("Couldn't decode the footage", err);
}

void FrameDecoder::seekTo(const ExactTime& time) {
  AVRational base = reader_->input()->context()->streams[stream_]->time_base;
  i128 num = 0, den = 0;
  int64_t target = 0;
  if (!__builtin_mul_overflow(time.num, static_cast<i128>(base.den), &num) &&
      !__builtin_mul_overflow(time.den, static_cast<i128>(base.num), &den) && den > 0) {
    i128 q = num / den;
    // Division cuts towards zero, so a negative remainder needs one less to round down: -7/2 gives
    // -3 and becomes -4. Rounding down keeps the target from landing after the time.
    if (num % den != 0 && num < 0) --q;
    target = static_cast<int64_t>(q);
  } else {
    target = static_cast<int64_t>(std::floor(secondsOf(time) * base.den / base.num));
  }
  if (!reader_->seek(stream_, target)) {
    ReadStall::check(reader_, [] { return std::string("the footage"); });
    // A reader that failed before seeks no more: what it failed with is why.
    if (reader_->status() == MediaReader::Status::failed && reader_->error()) throw *reader_->error();
    throw KorvessanError("media_error", "Couldn't seek in the footage.");
  }
  // The decoder still holds frames from the old place, and after a drain it takes no packets until
  // flushed. The two held frames and the draining flag belong to the old place as well.
  avcodec_flush_buffers(decoder_.get());
  current_.reset();
  pending_.reset();
  draining_ = false;
}

// Gives the last frame that starts at or before the time. The frame stays the decoder's own, and a
// later call may free it, so use or copy it before asking again. Null means that nothing could be
// decoded.
const AVFrame* FrameDecoder::frameAt(const ExactTime& asked) {
  const ExactTime time = onFile(asked);
  AVRational base = reader_->input()->context()->streams[stream_]->time_base;
  auto shows = [&](const FramePtr& f) { return atOrBefore(timestampOf(f.get()), base, time); };
  bool forward = false;
  if (current_ && shows(current_)) {
    // The time falls between the two held frames, so the answer is already here.
    if (pending_ && !shows(pending_)) return current_.get();
    // Up to two seconds ahead, reading on takes the place of a seek, which would go back to a key
    // frame. From a frame at 10 s, 11.5 s is read on to and 12 s is sought.
    double ahead = secondsOf(time) - static_cast<double>(timestampOf(current_.get())) * base.num / base.den;
    forward = ahead < 2.0;
  }
  if (!forward) {
    // A file without an index (MPEG-TS) may land past the time, or where
    // nothing decodes before the next key frame: try again further back, and
    // at last from the start.
    const int64_t start = reader_->input()->context()->streams[stream_]->start_time;
    const ExactTime beginning{static_cast<i128>(start == AV_NOPTS_VALUE ? 0 : start) * base.num, base.den};
    FramePtr first;
    bool decoded = false;
    // Seconds to step back from the time, with -1 for the stream's beginning. Taking whole seconds
    // off the numerator stays exact: 90/2 less 5 s is 80/2. The first try whose first frame isn't
    // past the time wins.
    for (int back : {0, 1, 5, 30, -1}) {
      seekTo(back < 0 ? beginning : ExactTime{time.num - back * time.den, time.den});
      decoded = next(first);
      if (decoded && shows(first)) break;
    }
    // The last try was from the beginning, so there is nothing left to attempt.
    if (!decoded) return nullptr;
    // A time before the stream's first frame shows that first frame.
    current_ = std::move(first);
    if (!shows(current_)) return current_.get();
  }
  for (;;) {
    // At the end of the stream the last frame stands for every later time.
    if (!pending_ && !next(pending_)) return current_.get();
    if (!shows(pending_)) return current_.get();
    // Moving leaves pending_ empty, which makes the next round decode. The loop ends with the
    // frame after the time kept in pending_ for the next call.
    current_ = std::move(pending_);
  }
}

LayerImage uprightPicture(const AVFrame* frame, int rotation) {
  LayerImage stored;
  stored.width = frame->width;
  stored.height = frame->height;
  stored.transfer = Transfer::bt709;
  stored.rgba.resize(static_cast<size_t>(frame->width) * frame->height * 4);
  SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
  if (!sws) throw KorvessanError("media_error", "Couldn't convert the footage's picture.");
  int space = frame->colorspace;
  // Without a named matrix the height decides, by the usual habit: BT.709 from 720 lines up,
  // swscale's default below.
  if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RGB)
    space = frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
  // The YUVJ formats mean full range by themselves, even when the frame's range field doesn't say
  // so.
  bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
              frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P;
  // The output is full range. The last three values leave brightness, contrast and saturation
  // alone: 1 << 16 is 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(sws, sws_getCoefficients(space), full, sws_getCoefficients(space), 1, 0, 1 << 16, 1 << 16);
  scalePacked(sws, frame->data, frame->linesize, frame->height, stored.rgba.data(), frame->width, frame->height, 4);
  sws_freeContext(sws);
  if (rotation == 0) return stored;

  LayerImage out;
  out.transfer = stored.transfer;
  bool swap = rotation == 90 || rotation == 270;
  out.width = swap ? stored.height : stored.width;
  out.height = swap ? stored.width : stored.height;
  out.rgba.resize(stored.rgba.size());
  // Built from the stored size, since it maps stored positions to upright ones.
  Affine turn = uprightTransform(rotation, stored.width, stored.height);
  for (int y = 0; y < stored.height; ++y) {
    for (int x = 0; x < stored.width; ++x) {
      // Pixel centres map to pixel centres; the corner the transform names is a pixel edge.
      double cx = x + 0.5, cy = y + 0.5;
      // On a picture 4 wide and 2 high turned by 90, the centre (0.5, 0.5) lands on 1.5 across,
      // column 1 of 2. Using the corner (0, 0) would give column 2, outside the row.
      int ox = static_cast<int>(std::floor(turn.a * cx + turn.c * cy + turn.tx));
      int oy = static_cast<int>(std::floor(turn.b * cx + turn.d * cy + turn.ty));
      const uint8_t* src = &stored.rgba[(static_cast<size_t>(y) * stored.width + x) * 4];
      std::copy(src, src + 4, &out.rgba[(static_cast<size_t>(oy) * out.width + ox) * 4]);
    }
  }
  return out;
}

}  // namespace korvessan
