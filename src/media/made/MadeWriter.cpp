/*
 * Encodes pictures and the sound of a source range into one movie file. The constructor creates
 * the file, opens the video encoder and adds the picture track; each addSound adds a track of its
 * own, so all of them come before start, which writes the header. After that, append encodes one
 * picture and then pulls sound forward to that picture's time, so both kinds of packets reach the
 * muxer close together. finish drains the encoder and the sound, then writes the trailer. Until
 * finish completes, a cancel or the destructor deletes the file.
 */
#include "media/made/MadeWriter.hpp"

#include "core/KorvessanError.hpp"
#include "media/ffmpeg/VideoEncoder.hpp"
#include "media/read/ReadStall.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace korvessan::MadeProcessing {

namespace fs = std::filesystem;

namespace {

// Drops one closing full stop, since the message built around the text adds its own: "End of
// file." would otherwise end in two.
std::string withoutStop(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

KorvessanError soundUnreadable(const std::string& reason) {
  return KorvessanError("media_unreadable", fmt::format("Couldn't read the sound: {}.", withoutStop(reason)));
}

}  // namespace

// One sound stream of the source, decoded and re-encoded as 24-bit PCM.
struct Writer::SoundFeed {
  // The feed shares its reader with the read-stall guard, so the destructor cancels through the
  // guard instead of just letting go of it.
  std::shared_ptr<MediaReader> reader;
  int stream = -1;
  CodecPtr decoder;
  CodecPtr encoder;
  AVStream* out = nullptr;
  SwrContext* resampler = nullptr;
  AVRational inBase{1, 1};
  int rate = 48000;
  int64_t first = 0;    // the range's start, in samples of `rate`
  int64_t last = 0;     // the range's end, in samples
  // This is a position, not a tally: a block starting later than the previous one ended moves it
  // across the gap as well.
  int64_t written = 0;  // samples written, from the range's start
  bool started = false;
  bool done = false;
  // Set once the decoder has been sent its empty packet; from then on a decoder asking for more
  // input means the feed is over.
  bool flushed = false;
  ~SoundFeed() {
    swr_free(&resampler);
    if (reader) ReadStall::cancel(reader);
  }
};

struct Writer::Convert {
  SwsContext* context = nullptr;
  ~Convert() { sws_freeContext(context); }
};

Writer::Writer(const Settings& settings) : settings_(settings), convert_(std::make_unique<Convert>()) {
  const Size size = settings.size;
  const bool hevc = settings.codec == Codec::hevcMain10;
  // Whatever is at the output goes (a link itself, never what it points at);
  // the file is then created here, ours from the start.
  ::unlink(settings.path.c_str());
  // O_EXCL makes this fail if something has appeared at the path since the unlink, so an existing
  // file is never opened and overwritten here.
  int fd = ::open(settings.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw KorvessanError("write_failed", fmt::format("Couldn't write the shot: {}.", std::strerror(errno)));
  ::close(fd);
  // From here on cancel may delete the path. An open that failed leaves this false, so nothing is
  // removed.
  created_ = true;
  try {
    const char* format = settings.container == Container::mpeg4 ? "mp4" : "mov";
    // The muxer reopens its file by this name to move the index to the front.
    const std::string url = "file:" + settings.path.string();
    // The "file:" prefix keeps a path with a colon in it from being read as some other protocol.
    int err = avformat_alloc_output_context2(&context_, nullptr, format, url.c_str());
    if (err < 0) failure(err);
    const double rounded = std::round(settings.fps);
    // The upper bound keeps the cast to int in range, and a rate that is not positive and finite
    // would break the division that gives frameTicks_.
    if (!std::isfinite(settings.fps) || settings.fps <= 0 || rounded > 1000000)
      throw KorvessanError("invalid_frame_rate", "The frame rate has to be a positive number.");
    const int expected = static_cast<int>(rounded);
    VideoEncoderSettings video;
    video.codec = hevc ? VideoEncoderSettings::Codec::hevcMain10 : VideoEncoderSettings::Codec::h264High;
    video.width = size.width;
    video.height = size.height;
    video.timescale = settings.timescale;
    video.framesPerSecond = expected;
    // About one second of frames: 29.97 fps rounds to 30, and a rate such as 0.4, which rounds to
    // 0, still gives 1.
    video.keyInterval = expected < 2 ? 1 : expected;
    video.bitrate = settings.bitrate;
    video.preset = settings.preset;
    // Containers with this flag keep the codec's headers in the track description, so the encoder
    // must hand them over up front instead of inside the packets.
    video.globalHeader = (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    colors_ = settings.colors;
    // H.264 players take HDR tags for what they are not: such a source is tagged Rec. 709.
    if (!hevc && (colors_.transfer == AVCOL_TRC_SMPTE2084 || colors_.transfer == AVCOL_TRC_ARIB_STD_B67))
      colors_ = Colors{};
    video.primaries = colors_.primaries;
    video.transfer = colors_.transfer;
    video.matrix = colors_.matrix;
    // Pictures in 4:2:0 hold one colour sample per 2 × 2 block. A smaller size skips the encoder
    // and ends in the "encoder_unavailable" error.
    if (size.width >= 2 && size.height >= 2) encoder_ = openVideoEncoder(video);
    // A second try makes sense only when the first used other tags than the defaults. colors_
    // changes along with the settings, because converted and append tag their pictures from it.
    if (!encoder_ && !(colors_ == Colors{})) {
      colors_ = Colors{};
      video.primaries = video.transfer = video.matrix = 1;
      if (size.width >= 2 && size.height >= 2) encoder_ = openVideoEncoder(video);
    }
    if (!encoder_)
      throw KorvessanError("encoder_unavailable", fmt::format("This computer can't write {} at {} × {}.",
                                                              hevc ? "10-bit HEVC" : "H.264", size.width, size.height));
    // One frame's length in timescale units: 600 at 24 fps gives 25, and 600 at 29.97 gives 20.
    // Very high rates would round to 0, hence the floor of 1.
    frameTicks_ = std::max<int64_t>(1, std::llround(settings.timescale / settings.fps));
    stream_ = avformat_new_stream(context_, nullptr);
    if (!stream_) throw std::bad_alloc();
    err = avcodec_parameters_from_context(stream_->codecpar, encoder_.get());
    if (err < 0) failure(err);
    // The hvc1 tag says that the parameter sets sit in the track description, the form QuickTime
    // players expect for HEVC.
    if (hevc) stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    // This is only a request. The muxer may choose another time base when the header is written,
    // so drainVideo rescales to whatever the stream holds by then.
    stream_->time_base = AVRational{1, settings.timescale};
    if (settings.displayMatrix) {
      auto* side =
          reinterpret_cast<int32_t*>(av_stream_new_side_data(stream_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
      if (side) std::memcpy(side, settings.displayMatrix->data(), 9 * sizeof(int32_t));
    }
    converted_ = pool(FrameAttributes{hevc ? PixelFormat::yuv420p10 : PixelFormat::yuv420p, size.width, size.height});
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the muxer context and
    // the new file have to be cleared up here.
    cancel();
    throw;
  }
}

Writer::~Writer() {
  // cancel frees the context and sets it to null, so the free below takes effect only after a
  // completed finish.
  if (!finished_) cancel();
  // A finished movie's file is closed, and its muxer is still ours to free.
  if (context_) avformat_free_context(context_);
}

// Throws on every path, so callers need no return after it. Zero stands for a failure without a
// reason to quote.
void Writer::failure(int err) const {
  if (err == 0) throw KorvessanError("write_failed", "Couldn't write the shot.");
  throw KorvessanError("write_failed", fmt::format("Couldn't write the shot: {}.", avErrorText(err)));
}

void Writer::addSound(const Source& source, int stream, double start, double end) {
  // Each early return below destroys this feed, which also stops its reader. The movie is then
  // made without this sound.
  auto feed = std::make_unique<SoundFeed>();
  try {
    feed->reader = MediaReader::open(source.path);
  } catch (const KorvessanError&) {
    return;
  }
  AVFormatContext* in = feed->reader->input()->context();
  if (stream < 0 || stream >= static_cast<int>(in->nb_streams)) return;
  const AVStream* s = in->streams[stream];
  const AVCodecParameters* par = s->codecpar;
  if (par->codec_type != AVMEDIA_TYPE_AUDIO || par->ch_layout.nb_channels == 0) return;
  // Packets of the other streams are dropped at the demuxer, so pulling sound does not hand over
  // the picture data as well.
  for (unsigned i = 0; i < in->nb_streams; ++i)
    in->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_S24LE);
  if (!decoder || !encoder) return;
  feed->stream = stream;
  feed->inBase = s->time_base;
  feed->decoder.reset(avcodec_alloc_context3(decoder));
  if (avcodec_parameters_to_context(feed->decoder.get(), par) < 0) return;
  // With the packets' time base known, the decoder can correct timestamps when it trims priming
  // samples.
  feed->decoder->pkt_timebase = s->time_base;
  if (avcodec_open2(feed->decoder.get(), decoder, nullptr) < 0) return;
  feed->rate = par->sample_rate > 0 ? par->sample_rate : 48000;
  feed->encoder.reset(avcodec_alloc_context3(encoder));
  AVCodecContext* e = feed->encoder.get();
  e->sample_rate = feed->rate;
  // The 24-bit PCM encoder takes 32-bit samples and stores their upper 24 bits.
  e->sample_fmt = AV_SAMPLE_FMT_S32;
  e->bits_per_raw_sample = 24;
  e->time_base = AVRational{1, feed->rate};
  const int channels = par->ch_layout.nb_channels;
  // The source's own layout; past two channels without one, discrete channels in order.
  if (par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE || par->ch_layout.order == AV_CHANNEL_ORDER_CUSTOM ||
      par->ch_layout.order == AV_CHANNEL_ORDER_AMBISONIC)
    av_channel_layout_copy(&e->ch_layout, &par->ch_layout);
  else {
    e->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    e->ch_layout.nb_channels = channels;
  }
  if (context_->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e, encoder, nullptr) < 0) return;
  feed->out = avformat_new_stream(context_, nullptr);
  if (!feed->out) return;
  if (avcodec_parameters_from_context(feed->out->codecpar, e) < 0) return;
  feed->out->time_base = e->time_base;
  // At 48000 Hz a range from 1.5 to 4 seconds becomes samples 72000 to 192000, and sample 72000
  // lands at time zero in the new movie.
  feed->first = std::llround(start * feed->rate);
  feed->last = std::llround(end * feed->rate);
  // Rounded down so the target is not after the start; sound decoded from before the start is cut
  // away in pumpSound.
  if (start > 0)
    feed->reader->seek(stream, static_cast<int64_t>(std::floor(start * s->time_base.den / s->time_base.num)));
  sounds_.push_back(std::move(feed));
}

void Writer::start() {
  AVDictionary* options = nullptr;
  if (settings_.container == Container::mpeg4) av_dict_set(&options, "movflags", "+faststart", 0);
  // The movie and its picture track count time in the caller's units.
  av_dict_set_int(&options, "video_track_timescale", settings_.timescale, 0);
  // Reopens the file the constructor created. If the header then fails, the handle stays in
  // context_ for cancel to close.
  int err = avio_open(&context_->pb, context_->url, AVIO_FLAG_WRITE);
  if (err >= 0) err = avformat_write_header(context_, &options);
  // The muxer leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (err < 0) {
    if (err == AVERROR_UNKNOWN) throw KorvessanError("write_failed", "Couldn't start writing the shot.");
    failure(err);
  }
  begun_ = true;
}

Picture Writer::converted(const Picture& picture) {
  Picture out = converted_->take();
  AVFrame* o = out.frame();
  const AVFrame* f = picture.frame();
  // The scaler is reused while sizes and formats stay the same and rebuilt when a picture differs,
  // so the returned pointer must replace the stored one.
  convert_->context = sws_getCachedContext(
      convert_->context, f->width, f->height, static_cast<AVPixelFormat>(f->format), o->width, o->height,
      static_cast<AVPixelFormat>(o->format), SWS_LANCZOS | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!convert_->context) throw KorvessanError("frame_conversion", "Couldn't prepare frames for the encoder.");
  const int* coefficients = sws_getCoefficients(colors_.matrix);
  // Both sides use the same matrix, so only the range changes: full-range input is squeezed to
  // limited range, which the frame is then marked as. 1 << 16 is 1.0 in fixed point, leaving
  // contrast and saturation alone.
  sws_setColorspaceDetails(convert_->context, coefficients, f->color_range == AVCOL_RANGE_JPEG ? 1 : 0, coefficients, 0,
                           0, 1 << 16, 1 << 16);
  if (sws_scale(convert_->context, f->data, f->linesize, 0, f->height, o->data, o->linesize) <= 0)
    throw KorvessanError("frame_conversion", "Couldn't convert a frame for the encoder.");
  colors_.applyTo(out);
  o->color_range = AVCOL_RANGE_MPEG;
  return out;
}

void Writer::drainVideo(bool flushing) {
  PacketPtr packet = newPacket();
  for (;;) {
    int err = avcodec_receive_packet(encoder_.get(), packet.get());
    // Neither is an error: the encoder either wants another frame or, after the flush, has nothing
    // left.
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
    if (err < 0) failure(err);
    if (packet->duration <= 0) packet->duration = frameTicks_;
    // x265 works out decode times from the frames it has seen: a shot
    // shorter than its reordering window can come back with decode times
    // that are no numbers. Those are made here, in order and never after
    // their frame: each trails the presentation times sent by four frames.
    if (!dtsChecked_) {
      // Decided once, on the first packet, and kept for the whole movie, since switching between
      // two ways of counting could put decode times out of order.
      dtsChecked_ = true;
      ownDts_ =
          packet->dts == AV_NOPTS_VALUE || packet->dts > packet->pts || packet->dts < packet->pts - 16 * frameTicks_;
    }
    if (ownDts_) {
      // With frames at 0, 25, 50 and so on and 25 ticks each, packets 0 to 3 get -100, -75, -50
      // and -25, packet 4 gets 0 and packet 5 gets 25.
      const size_t i = static_cast<size_t>(packetsOut_);
      packet->dts = i >= 4 && i - 4 < sentTimes_.size()
                        ? sentTimes_[i - 4]
                        : sentTimes_.front() - static_cast<int64_t>(4 - i) * frameTicks_;
    }
    ++packetsOut_;
    lastPacketEnd_ = std::max(lastPacketEnd_, packet->pts + packet->duration);
    packet->stream_index = stream_->index;
    // Has to follow the decode times above, which are worked out in the encoder's units.
    av_packet_rescale_ts(packet.get(), encoder_->time_base, stream_->time_base);
    // The muxer takes over the packet's data and leaves it blank, so the same packet serves the
    // next round.
    err = av_interleaved_write_frame(context_, packet.get());
    if (err < 0) failure(err);
  }
  (void)flushing;
}

void Writer::append(const Picture& picture, int64_t time) {
  AVFrame* f = picture.frame();
  f->pts = time;
  // Recorded before the frame is sent, because drainVideo may need the first entry as soon as a
  // packet comes out. Times must rise from call to call.
  sentTimes_.push_back(time);
  colors_.applyTo(const_cast<Picture&>(picture));
  int err = avcodec_send_frame(encoder_.get(), f);
  if (err < 0) failure(err);
  // Emptying the encoder after each frame means that it has room for the next one.
  drainVideo(false);
  // Sound moves up to the picture's time, never past where the movie may end.
  pumpSound(static_cast<double>(time) / settings_.timescale);
}

// Moves sound up to `until` seconds of the new movie; whether anything moved.
bool Writer::pumpSound(double until) {
  bool moved = false;
  PacketPtr packet = newPacket();
  FramePtr decoded = newFrame();
  FramePtr samples = newFrame();
  for (auto& feedPtr : sounds_) {
    SoundFeed& feed = *feedPtr;
    // Whole blocks are written, so a feed can run slightly past `until`: for 0.04 seconds at 48000
    // Hz (1920 samples), blocks of 1024 bring it to 2048.
    while (!feed.done && static_cast<double>(feed.written) / feed.rate < until) {
      int err = avcodec_receive_frame(feed.decoder.get(), decoded.get());
      if (err == AVERROR(EAGAIN)) {
        if (feed.flushed) {
          feed.done = true;
          break;
        }
        PacketPtr in = ReadStall::nextWaiting(feed.reader);
        // No packet can mean a stall, a failed read or the end of the file. The first two throw;
        // at the end an empty packet makes the decoder give out what it still holds.
        if (!in) {
          ReadStall::check(feed.reader, [] { return std::string("the sound"); });
          if (feed.reader->status() == MediaReader::Status::failed)
            throw soundUnreadable(feed.reader->error() ? feed.reader->error()->message() : "unknown error");
          avcodec_send_packet(feed.decoder.get(), nullptr);
          feed.flushed = true;
          continue;
        }
        if (in->stream_index != feed.stream) continue;
        err = avcodec_send_packet(feed.decoder.get(), in.get());
        // A damaged packet is passed over, so it costs its own stretch of sound and not the whole
        // movie.
        if (err < 0 && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN)) throw soundUnreadable(avErrorText(err));
        continue;
      }
      if (err == AVERROR_EOF) {
        feed.done = true;
        break;
      }
      if (err < 0) throw soundUnreadable(avErrorText(err));
      // Where this block starts, in samples at the feed's rate.
      int64_t ts = decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp : decoded->pts;
      // A timestamp of 66150 in units of 1/44100 becomes sample 72000 at 48000 Hz. A block without
      // one is taken to follow directly on the last.
      int64_t at =
          ts == AV_NOPTS_VALUE ? feed.first + feed.written : av_rescale_q(ts, feed.inBase, AVRational{1, feed.rate});
      // Built from the first decoded block, when the decoder's real sample format and layout are
      // known. Input and output share one layout, so channels are not mixed.
      if (!feed.resampler) {
        AVChannelLayout inLayout{};
        av_channel_layout_copy(&inLayout, &decoded->ch_layout);
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, inLayout.nb_channels);
        AVChannelLayout outLayout{};
        av_channel_layout_copy(&outLayout, &inLayout);
        int made = swr_alloc_set_opts2(&feed.resampler, &outLayout, AV_SAMPLE_FMT_S32, feed.rate, &inLayout,
                                       static_cast<AVSampleFormat>(decoded->format), decoded->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (made < 0 || swr_init(feed.resampler) < 0) throw soundUnreadable("the sound can't be converted");
      }
      av_frame_unref(samples.get());
      samples->format = AV_SAMPLE_FMT_S32;
      samples->sample_rate = feed.rate;
      samples->nb_samples = decoded->nb_samples + 64;
      av_channel_layout_copy(&samples->ch_layout, &feed.encoder->ch_layout);
      if (av_frame_get_buffer(samples.get(), 0) < 0) throw std::bad_alloc();
      int n = swr_convert(feed.resampler, samples->data, samples->nb_samples,
                          const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
      av_frame_unref(decoded.get());
      if (n < 0) throw soundUnreadable(avErrorText(n));
      // Keep only the samples inside the range, with the range's start at zero.
      const int channels = feed.encoder->ch_layout.nb_channels;
      // Cuts what lies before the range and what an earlier block already covered. With the range
      // starting at 72000, a block of 1024 at 71500 gives begin 72000 and stop 72524: 500 samples
      // skipped, 524 kept, written at time 0.
      int64_t begin = std::max<int64_t>(at, feed.first + feed.written);
      int64_t stop = std::min<int64_t>(at + n, feed.last);
      if (stop <= begin) {
        // An empty remainder ends the feed only when the block starts at or past the range's end;
        // a block from before the start just leads on to the next.
        if (at >= feed.last) {
          feed.done = true;
        }
        continue;
      }
      const int skip = static_cast<int>(begin - at);
      const int count = static_cast<int>(stop - begin);
      auto* data = reinterpret_cast<int32_t*>(samples->data[0]);
      // The samples are interleaved, so offsets count all channels. The two areas can overlap,
      // which memmove allows and memcpy does not.
      if (skip > 0)
        std::memmove(data, data + static_cast<ptrdiff_t>(skip) * channels, sizeof(int32_t) * count * channels);
      samples->nb_samples = count;
      samples->pts = begin - feed.first;
      err = avcodec_send_frame(feed.encoder.get(), samples.get());
      if (err < 0) failure(err);
      for (;;) {
        err = avcodec_receive_packet(feed.encoder.get(), packet.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) break;
        if (err < 0) failure(err);
        packet->stream_index = feed.out->index;
        av_packet_rescale_ts(packet.get(), feed.encoder->time_base, feed.out->time_base);
        err = av_interleaved_write_frame(context_, packet.get());
        if (err < 0) failure(err);
      }
      feed.written = stop - feed.first;
      moved = true;
      if (stop >= feed.last) feed.done = true;
    }
  }
  return moved;
}

void Writer::finish(int64_t end) {
  // An empty frame tells the encoder that no more are coming, so it releases the frames it held
  // back for reordering.
  int err = avcodec_send_frame(encoder_.get(), nullptr);
  if (err < 0) failure(err);
  drainVideo(true);
  // The session ends at `end`: every feed is read, and what lies past it is left out.
  const double ending = static_cast<double>(end) / settings_.timescale;
  // Must come before the last pump, which has no time limit of its own. With `end` at 1200 and a
  // timescale of 600, a feed at 48000 Hz starting at 72000 stops at 168000 at the latest.
  for (auto& feed : sounds_)
    feed->last = std::min<int64_t>(feed->last, feed->first + std::llround(ending * feed->rate));
  pumpSound(std::numeric_limits<double>::infinity());
  err = av_write_trailer(context_);
  if (err < 0) failure(err);
  // Buffered data may reach the disk only on closing, so this result counts as much as the earlier
  // ones.
  err = avio_closep(&context_->pb);
  if (err < 0) failure(err);
  for (auto& feed : sounds_) ReadStall::cancel(feed->reader);
  sounds_.clear();
  // Set last: a throw anywhere above leaves it false, and the destructor then removes the
  // incomplete file.
  finished_ = true;
}

// Can be called repeatedly and at any stage, even from a constructor that got only halfway: each
// step checks for or tolerates what was never set up.
void Writer::cancel() noexcept {
  sounds_.clear();  // each feed stops its reader through the guard
  encoder_.reset();
  if (context_) {
    // Freeing the context does not close its file, so that comes first.
    if (context_->pb) avio_closep(&context_->pb);
    avformat_free_context(context_);
    context_ = nullptr;
  }
  // A finished movie is kept even if cancel is called later. Clearing created_ stops a second call
  // from deleting something put at the path since.
  if (created_ && !finished_) {
    std::error_code ignored;
    fs::remove(settings_.path, ignored);
    created_ = false;
  }
}

}  // namespace korvessan::MadeProcessing
