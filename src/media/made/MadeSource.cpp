/*
 * Describes a movie file and hands out its pictures by time. Source::open probes the streams for
 * size, transform, duration and frame timing; frames lists a range's frames from packets alone,
 * without decoding, and pictureReader turns such a list into the window of time that a
 * PictureReader decodes. The reader feeds the decoder on demand and converts the pictures inside
 * the window to the wanted pixel format. Call next until it gives none and then check, which tells
 * a finished window from a failed read.
 */
#include "media/made/MadeSource.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/read/ReadStall.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace korvessan::MadeProcessing {

namespace fs = std::filesystem;

namespace {

std::string nameOf(const fs::path& path) {
  return path.filename().string();
}

std::string reasonOf(const MediaReader& reader) {
  std::optional<KorvessanError> error = reader.error();
  if (!error || error->message().empty()) return "unknown error";
  std::string text = error->message();
  if (text.back() == '.') text.pop_back();
  return text;
}

int64_t roundHalfAway(double x) {
  return static_cast<int64_t>(std::llround(x));
}

// Only the picture stream's packets are wanted; the demuxer skips the others.
void onlyStream(MediaReader& reader, int stream) {
  AVFormatContext* context = reader.input()->context();
  for (unsigned i = 0; i < context->nb_streams; ++i)
    context->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

}  // namespace

int orientationOf(double a, double b, double c, double d) {
  // Rounded so that a matrix a little off whole numbers still finds its row: 0, 1, -1, 0 gives 6.
  // The identity and what the table lacks, such as a turn of 45 degrees, give 1.
  const int ra = static_cast<int>(std::round(a)), rb = static_cast<int>(std::round(b)),
            rc = static_cast<int>(std::round(c)), rd = static_cast<int>(std::round(d));
  struct Row {
    int a, b, c, d, orientation;
  };
  static constexpr Row table[] = {{0, 1, -1, 0, 6}, {0, -1, 1, 0, 8}, {-1, 0, 0, -1, 3}, {-1, 0, 0, 1, 2},
                                  {1, 0, 0, -1, 4}, {0, 1, 1, 0, 5},  {0, -1, -1, 0, 7}};
  for (const Row& row : table)
    if (row.a == ra && row.b == rb && row.c == rc && row.d == rd) return row.orientation;
  return 1;
}

Source Source::open(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec))
    throw KorvessanError("missing_media", fmt::format("{} isn't there anymore.", nameOf(path)));
  std::unique_ptr<MediaInput> input = MediaInput::open(path);
  AVFormatContext* context = input->context();
  Source source;
  source.path = path;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* s = context->streams[i];
    // Cover art is also a video stream, marked as an attached picture, and must not be taken for
    // the movie. The first real one wins, while audio streams are all collected.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        source.video < 0)
      source.video = static_cast<int>(i);
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) source.audio.push_back(static_cast<int>(i));
  }
  const KorvessanError noPicture("no_picture", fmt::format("{} has no picture.", nameOf(path)));
  if (source.video < 0) throw noPicture;
  const AVStream* stream = context->streams[source.video];
  source.natural = Size{stream->codecpar->width, stream->codecpar->height};
  if (source.natural.width < 1 || source.natural.height < 1) throw noPicture;

  size_t size = 0;
  if (const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
      data && size >= 9 * sizeof(int32_t)) {
    int32_t m[9];
    std::memcpy(m, data, sizeof m);
    const double unit = 65536.0;
    // The matrix is 16.16 fixed point here, so 65536 is 1.0. The third column (m[2], m[5], m[8])
    // is scaled otherwise and left out; `matrix` keeps all nine numbers as stored.
    double t[6] = {m[0] / unit, m[1] / unit, m[3] / unit, m[4] / unit, m[6] / unit, m[7] / unit};
    std::copy(t, t + 6, source.transform);
    source.matrix.emplace();
    std::copy(m, m + 9, source.matrix->begin());
  }
  source.orientation =
      orientationOf(source.transform[0], source.transform[1], source.transform[2], source.transform[3]);

  source.timeBase = Rational{stream->time_base.num, stream->time_base.den};
  if (source.timeBase.num <= 0 || source.timeBase.den <= 0) source.timeBase = Rational{1, 600};
  // The container's duration is in microseconds, so 2500000 is 2.5 s; the stream's own stands in
  // when that is unknown.
  if (context->duration > 0)
    source.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
  else if (stream->duration > 0)
    source.duration = source.seconds(stream->duration);
  const AVRational r = stream->r_frame_rate, avg = stream->avg_frame_rate;
  if (r.num > 0 && r.den > 0)
    source.frameDuration = Rational{r.den, r.num};
  else if (avg.num > 0 && avg.den > 0)
    source.frameDuration = Rational{avg.den, avg.num};
  else
    source.frameDuration = Rational{1, 24};
  // Only a time base of one over a whole number is a timescale: 1/90000 gives 90000, while
  // 1001/30000 gives 600.
  source.timescale = stream->time_base.num == 1 && stream->time_base.den > 0 ? stream->time_base.den : 600;
  return source;
}

std::vector<Frame> Source::frames(double lowerBound, double upperBound) const {
  const double lower = std::max(lowerBound, 0.0), upper = std::min(upperBound, duration);
  if (!(lower < upper))
    throw KorvessanError("invalid_range",
                         fmt::format("That range is outside the take, which is {:.2f} s long.", duration));
  std::shared_ptr<MediaReader> reader = MediaReader::open(path);
  struct Stop {
    std::shared_ptr<MediaReader>& reader;
    ~Stop() { ReadStall::cancel(reader); }
  } stop{reader};
  onlyStream(*reader, video);
  const double units = static_cast<double>(timeBase.den) / timeBase.num;
  // For packets without a duration: 1/24 s in a 1/600 time base is 25 units, and the result is
  // never less than 1.
  const int64_t fallback = std::max<int64_t>(1, roundHalfAway(frameDuration.seconds() * units));
  if (lower > 0) reader->seek(video, static_cast<int64_t>(std::floor(lower * units)));
  const int64_t last = static_cast<int64_t>(std::ceil(upper * units));
  std::vector<Frame> all;
  bool ended = false;
  while (PacketPtr packet = ReadStall::nextWaiting(reader)) {
    if (packet->stream_index != video || packet->pts == AV_NOPTS_VALUE) continue;
    all.push_back(Frame{packet->pts, packet->duration > 0 ? packet->duration : fallback});
    // Decode order never runs ahead of presentation: past this, no frame of the range can follow.
    if ((packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts) > last) {
      ended = true;
      break;
    }
  }
  // Leaving the loop past the range is success; otherwise the packets ran out, and only a
  // completed reader makes that the true end.
  if (!ended) {
    ReadStall::check(reader, [this] { return nameOf(path); });
    if (reader->status() != MediaReader::Status::completed)
      throw KorvessanError("media_unreadable", fmt::format("Couldn't read {}: {}.", nameOf(path), reasonOf(*reader)));
  }
  // Packets come in decode order, which differs from the order shown when frames are reordered.
  std::stable_sort(all.begin(), all.end(), [](const Frame& a, const Frame& b) { return a.time < b.time; });
  // A frame must reach more than a quarter of a frame into the range to count, so rounding in the
  // bounds doesn't pull in a neighbour. At 25 fps, 1.00 to 2.00 s leaves out the frames at 0.96
  // and 2.00 and keeps those at 1.00 and 1.96.
  const double q = frameDuration.seconds() / 4;
  std::vector<Frame> kept;
  for (const Frame& f : all)
    if (seconds(f.time + f.duration) > lower + q && seconds(f.time) < upper - q) kept.push_back(f);
  if (!kept.empty()) return kept;
  if (all.empty()) throw KorvessanError("empty_range", "There are no frames in that range.");
  // A range too short for that margin still gives one frame: the last that starts at or before it.
  // At 25 fps, 1.000 to 1.005 s gives the frame at 1.00.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (seconds(it->time) <= lower) return {*it};
  return {all.front()};
}

std::unique_ptr<PictureReader> Source::pictureReader(const std::vector<Frame>& list, PixelFormat format) const {
  if (list.empty()) throw KorvessanError("empty_range", "There are no frames in that range.");
  // The window runs to the last frame's end, which is itself outside it. The list must be in time
  // order, as frames returns it.
  return std::make_unique<PictureReader>(*this, list.front().time, list.back().time + list.back().duration, format);
}

struct PictureReader::Convert {
  SwsContext* context = nullptr;
  std::shared_ptr<FramePool> pool;
  ~Convert() { sws_freeContext(context); }
};

PictureReader::PictureReader(const Source& source, int64_t start, int64_t end, PixelFormat format)
    : source_(source), start_(start), end_(end), format_(format), convert_(std::make_unique<Convert>()) {
  reader_ = MediaReader::open(source.path);
  onlyStream(*reader_, source.video);
  const AVStream* stream = reader_->input()->context()->streams[source.video];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  const auto unreadable = [&](const std::string& reason) {
    // Cancelled here because a constructor that throws never runs its destructor.
    ReadStall::cancel(reader_);
    return KorvessanError("media_unreadable", fmt::format("Couldn't read {}: {}.", nameOf(source.path), reason));
  };
  if (!codec) throw unreadable("no decoder for its picture");
  decoder_.reset(avcodec_alloc_context3(codec));
  if (!decoder_) throw std::bad_alloc();
  int err = avcodec_parameters_to_context(decoder_.get(), stream->codecpar);
  decoder_->pkt_timebase = stream->time_base;
  // Under a limit on the user's threads, a share of what it leaves.
  decoder_->thread_count =
      ThreadRoom::left() ? static_cast<int>(ThreadRoom::share(std::max(1u, std::thread::hardware_concurrency()), 16))
                         : 0;
  if (err >= 0) err = avcodec_open2(decoder_.get(), codec, nullptr);
  if (err < 0) throw unreadable(avErrorText(err));
  const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  if (start > first) reader_->seek(source.video, start);
  convert_->pool = pool(FrameAttributes{format, source.natural.width, source.natural.height});
}

PictureReader::~PictureReader() {
  if (reader_) ReadStall::cancel(reader_);
}

// Asks the decoder for a picture first and sends a packet only when it has none, since one packet
// may give no picture or several. False means the window is over or `failure_` is set.
bool PictureReader::decodeOne(Sample& into) {
  for (;;) {
    FramePtr frame = newFrame();
    int err = avcodec_receive_frame(decoder_.get(), frame.get());
    if (err == 0) {
      int64_t t = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      // Pictures before the window still had to be decoded, because later ones may be predicted
      // from them; they are dropped here, unconverted.
      if (t == AV_NOPTS_VALUE || t < start_ || t >= end_) continue;
      Picture out = convert_->pool->take();
      // Drawing wants exact values; 4:2:0 going to the encoder as it is only changes bit depth.
      const int swsFlags = format_ == PixelFormat::rgba64 ? SWS_BICUBIC | SWS_ACCURATE_RND : SWS_BICUBIC;
      AVFrame* o = out.frame();
      convert_->context = sws_getCachedContext(
          convert_->context, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), o->width,
          o->height, static_cast<AVPixelFormat>(o->format), swsFlags, nullptr, nullptr, nullptr);
      if (!convert_->context) throw KorvessanError("frame_conversion", "Couldn't convert a frame for the encoder.");
      // Pictures stay in their own encoding: 4:2:0 to 4:2:0 keeps its range,
      // and RGB is read with the stream's own matrix.
      int space = frame->colorspace;
      if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RGB) space = SWS_CS_ITU709;
      const int* coefficients = sws_getCoefficients(space);
      const bool full = frame->color_range == AVCOL_RANGE_JPEG;
      sws_setColorspaceDetails(convert_->context, coefficients, full, coefficients,
                               format_ == PixelFormat::rgba64 ? 1 : full, 0, 1 << 16, 1 << 16);
      sws_scale(convert_->context, frame->data, frame->linesize, 0, frame->height, o->data, o->linesize);
      o->color_primaries = frame->color_primaries;
      o->color_trc = frame->color_trc;
      o->colorspace = frame->colorspace;
      // The tag has to match the range the conversion wrote: RGBA is full range whatever came in,
      // while 4:2:0 keeps the source's.
      o->color_range = format_ == PixelFormat::rgba64 || full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
      into.picture = std::move(out);
      into.time = t;
      into.duration = frame->pkt_duration > 0 ? frame->pkt_duration : 0;
      return true;
    }
    if (err == AVERROR_EOF) return false;
    if (err != AVERROR(EAGAIN)) {
      failure_ = KorvessanError("media_unreadable",
                                fmt::format("Couldn't read all of {}: {}.", nameOf(source_.path), avErrorText(err)));
      return false;
    }
    if (sentAll_) return false;
    PacketPtr packet = ReadStall::nextWaiting(reader_);
    if (!packet) {
      // `ended_` is set only when the reader itself stops, so check looks at its status then, but
      // not when the window's end stopped the reading. The null packet starts the drain that
      // releases held pictures.
      ended_ = true;
      sentAll_ = true;
      avcodec_send_packet(decoder_.get(), nullptr);
      continue;
    }
    if (packet->stream_index != source_.video) continue;
    // Decode time is preferred because it doesn't run ahead of display time: with `end_` at 1000,
    // a packet decoded at 960 and shown at 1040 is still sent, since later ones may be shown
    // before 1000.
    const int64_t order = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (order != AV_NOPTS_VALUE && order >= end_) {
      // Every frame shown before the end has been sent: drain the decoder.
      sentAll_ = true;
      avcodec_send_packet(decoder_.get(), nullptr);
      continue;
    }
    err = avcodec_send_packet(decoder_.get(), packet.get());
    if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) {
      failure_ = KorvessanError("media_unreadable",
                                fmt::format("Couldn't read all of {}: {}.", nameOf(source_.path), avErrorText(err)));
      return false;
    }
  }
}

std::optional<Sample> PictureReader::next() {
  if (failure_) return std::nullopt;
  Sample sample;
  if (decodeOne(sample)) return sample;
  return std::nullopt;
}

// To be called once next has given none, as next reports a failure and the end alike. A stall is
// looked for first, then the decoder's failure, then the reader's.
void PictureReader::check() {
  ReadStall::check(reader_, [this] { return nameOf(source_.path); });
  if (failure_) throw *failure_;
  if (ended_ && reader_->status() != MediaReader::Status::completed)
    throw KorvessanError("media_unreadable",
                         fmt::format("Couldn't read all of {}: {}.", nameOf(source_.path), reasonOf(*reader_)));
}

int64_t toTimescale(int64_t value, Rational base, int64_t scale) {
  __int128 num = static_cast<__int128>(value) * base.num * scale;
  __int128 den = base.den;
  __int128 q = num / den, r = num % den;
  // Rounds to nearest with halves away from zero: 1 in a 1/16 base at scale 600 is 37.5 and gives
  // 38, and -1 gives -38. The division truncates, so the step follows the sign.
  if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
  return static_cast<int64_t>(q);
}

}  // namespace korvessan::MadeProcessing
