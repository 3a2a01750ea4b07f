/*
 * Turns one audio stream into interleaved float blocks at a fixed rate and channel count. run
 * pulls packets in batches and feeds them to decodePacket, which passes each decoded frame to
 * convert, which resamples it and calls the sink. The blocks live in one scratch buffer that the
 * next block overwrites, so a sink must copy what it wants to keep. One object serves one run,
 * since the run drains the codec and cancels the reader.
 */
#include "media/sound/SoundDecoder.hpp"

#include "media/ffmpeg/TakeTime.hpp"
#include "media/read/ReadStall.hpp"

#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace korvessan {

namespace {

KorvessanError cannotDecode() {
  return KorvessanError("audio_decode_failed", "Cannot decode audio.");
}

}  // namespace

KorvessanError soundCancelled() {
  return KorvessanError("cancelled", "The sound work was cancelled.");
}

// Only audio streams are compared, so a stream of another kind with the same id is passed over. A
// reader with no open input also gives -1.
int SoundDecoder::streamIndex(const MediaReader& reader, int32_t trackID) {
  const AVFormatContext* context = reader.input() ? reader.input()->context() : nullptr;
  if (!context) return -1;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && taketime::trackID(stream) == trackID)
      return static_cast<int>(i);
  }
  return -1;
}

// Expects an open input and an index that streamIndex found; neither is tested here.
int SoundDecoder::sourceChannels(const MediaReader& reader, int index) {
  const AVFormatContext* context = reader.input()->context();
  return context->streams[index]->codecpar->ch_layout.nb_channels;
}

// The discard flags are set on the reader's own context, so other users of the same reader are
// affected too.
SoundDecoder::SoundDecoder(std::shared_ptr<MediaReader> reader, int index, int rate, int channels)
    : reader_(std::move(reader)), index_(index), rate_(rate), channels_(channels) {
  AVFormatContext* context = reader_->input()->context();
  // Only this stream is decoded; the demuxer may skip the others' data.
  for (unsigned i = 0; i < context->nb_streams; ++i)
    if (static_cast<int>(i) != index) context->streams[i]->discard = AVDISCARD_ALL;
  const AVStream* stream = context->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw cannotDecode();
  decoder_.reset(avcodec_alloc_context3(codec));
  if (!decoder_) throw std::bad_alloc();
  if (avcodec_parameters_to_context(decoder_.get(), stream->codecpar) < 0) throw cannotDecode();
  // avcodec_parameters_to_context carries no time base, and libavcodec needs one to move a frame's
  // timestamp when it trims samples from the frame's start.
  decoder_->pkt_timebase = stream->time_base;
  if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) throw cannotDecode();
}

SoundDecoder::~SoundDecoder() {
  swr_free(&swr_);
}

void SoundDecoder::run(const Sink& sink, std::stop_token stop, const std::function<std::string()>& what) {
  try {
    // Sound packets are small: they cross from the read thread in batches.
    for (ReadStall::Packets packets; !(packets = ReadStall::nextPackets(reader_, 64)).empty();) {
      for (const PacketPtr& packet : packets) {
        if (stop.stop_requested()) throw soundCancelled();
        if (packet->stream_index != index_) continue;
        decodePacket(packet.get(), sink, stop);
      }
    }
    // An empty batch ends the loop whatever its cause, so the causes are told apart here.
    // Cancelling comes first, so that it is reported as such and not as a stall or a read failure.
    if (stop.stop_requested()) throw soundCancelled();
    ReadStall::check(reader_, what);
    if (reader_->status() != MediaReader::Status::completed) {
      if (auto error = reader_->error()) throw *error;
      throw KorvessanError("audio_decode_failed", "Audio decoding did not complete.");
    }
    // A null packet drains the codec, bringing out frames it was still holding back. It comes only
    // after the reader has completed, and before the resampler is emptied, because those frames
    // still pass through it.
    decodePacket(nullptr, sink, stop);
    // What the resampler still holds comes out last, where the copy ends.
    while (swr_) {
      int room = 4096;
      scratch_.resize(static_cast<size_t>(room) * channels_);
      uint8_t* out[] = {reinterpret_cast<uint8_t*>(scratch_.data())};
      int n = swr_convert(swr_, out, room, nullptr, 0);
      if (n <= 0) break;
      // These samples belong to no new frame, so they carry no time: they directly follow the
      // block before.
      sink(scratch_.data(), n, std::numeric_limits<double>::quiet_NaN());
    }
    ReadStall::cancel(reader_);
  } catch (...) {
    // Also reached when the sink itself throws.
    ReadStall::cancel(reader_);
    throw;
  }
}

void SoundDecoder::decodePacket(const AVPacket* packet, const Sink& sink, std::stop_token& stop) {
  int err = avcodec_send_packet(decoder_.get(), packet);
  // A damaged packet loses its own sound, not the take's.
  if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF && err != AVERROR_INVALIDDATA) throw cannotDecode();
  FramePtr frame = newFrame();
  // One packet may give no frame or several. EAGAIN means the codec wants more input, EOF that it
  // is fully drained.
  for (;;) {
    err = avcodec_receive_frame(decoder_.get(), frame.get());
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
    if (err == AVERROR_INVALIDDATA) continue;
    if (err < 0) throw cannotDecode();
    if (stop.stop_requested()) throw soundCancelled();
    convert(frame.get(), sink);
    av_frame_unref(frame.get());
  }
}

void SoundDecoder::convert(const AVFrame* frame, const Sink& sink) {
  if (frame->nb_samples <= 0) return;
  int inChannels = frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1;
  // The resampler is built from the first frame rather than the stream's header, and rebuilt when
  // a later frame changes rate, sample format or channel count.
  if (!swr_ || frame->sample_rate != swrInRate_ || frame->format != swrInFormat_ || inChannels != swrInChannels_) {
    swr_free(&swr_);
    AVChannelLayout in{};
    // A layout that gives only a count is replaced by the default for that count, such as stereo
    // for 2.
    if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
      av_channel_layout_copy(&in, &frame->ch_layout);
    else
      av_channel_layout_default(&in, inChannels);
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels_);
    int err = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, rate_, &in,
                                  static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (err < 0 || swr_init(swr_) < 0) throw cannotDecode();
    swrInRate_ = frame->sample_rate;
    swrInFormat_ = frame->format;
    swrInChannels_ = inChannels;
  }
  const AVFormatContext* context = reader_->input()->context();
  // The delay must be read before swr_convert changes it. With 480 frames held at an output rate
  // of 48000, a frame stamped 2.00 s yields a block starting at 1.99 s.
  double at = taketime::seconds(context, context->streams[index_], frame->best_effort_timestamp);
  // What the resampler still holds from earlier frames comes out first.
  if (std::isfinite(at)) at -= static_cast<double>(swr_get_delay(swr_, rate_)) / rate_;
  // An upper bound in frames, held samples included: 1024 frames from 44100 to 48000 need about
  // 1115, hence 2230 floats in stereo.
  int room = swr_get_out_samples(swr_, frame->nb_samples);
  if (room <= 0) return;
  scratch_.resize(static_cast<size_t>(room) * channels_);
  uint8_t* out[] = {reinterpret_cast<uint8_t*>(scratch_.data())};
  int n = swr_convert(swr_, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (n < 0) throw cannotDecode();
  // A short first frame can vanish into the resampler's filter and give no block yet.
  if (n > 0) sink(scratch_.data(), n, at);
}

}  // namespace korvessan
