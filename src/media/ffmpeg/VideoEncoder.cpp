/*
 * Sets up an x265 10-bit or x264 8-bit encoder from plain settings and opens it. Fields on the
 * context must be set before avcodec_open2, which reads them; a failure on the way returns null,
 * and CodecPtr frees what was allocated.
 */
#include "media/ffmpeg/VideoEncoder.hpp"
#include "media/ffmpeg/MediaInput.hpp"

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace korvessan {

CodecPtr openVideoEncoder(const VideoEncoderSettings& s) {
  const bool hevc = s.codec == VideoEncoderSettings::Codec::hevcMain10;
  quietFFmpeg();
  const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
  if (!codec) return nullptr;
  CodecPtr encoder(avcodec_alloc_context3(codec));
  if (!encoder) return nullptr;
  encoder->width = s.width;
  encoder->height = s.height;
  // Frame times are counted in these ticks: at timescale 600 and 30 frames a second, a frame lasts
  // 20.
  encoder->time_base = AVRational{1, s.timescale};
  encoder->framerate = AVRational{s.framesPerSecond > 0 ? s.framesPerSecond : 1, 1};
  encoder->pix_fmt = hevc ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
  encoder->color_primaries = static_cast<AVColorPrimaries>(s.primaries);
  encoder->color_trc = static_cast<AVColorTransferCharacteristic>(s.transfer);
  encoder->colorspace = static_cast<AVColorSpace>(s.matrix);
  encoder->color_range = AVCOL_RANGE_MPEG;
  encoder->gop_size = s.keyInterval;
  if (s.bitrate > 0) encoder->bit_rate = s.bitrate;
  // The parameter sets then go to extradata, where the muxer finds them, instead of before the key
  // frames.
  if (s.globalHeader) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", s.preset.c_str(), 0);
  if (hevc) {
    av_dict_set(&options, "profile", "main10", 0);
    av_dict_set(&options, "x265-params", fmt::format("log-level=error:keyint={}", s.keyInterval).c_str(), 0);
    encoder->codec_tag = MKTAG('h', 'v', 'c', '1');
  } else {
    av_dict_set(&options, "profile", "high", 0);
  }
  int err = avcodec_open2(encoder.get(), codec, &options);
  // avcodec_open2 leaves the options it didn't use in the dictionary, so it is freed whether
  // opening worked or not.
  av_dict_free(&options);
  if (err < 0) return nullptr;
  return encoder;
}

}  // namespace korvessan
