/*
 * Decodes single frames of a movie into upright RGB pictures, or just checks that a frame can be
 * reached. The three public readers share one loop: ask the decoder for a frame, and when it wants
 * more input, read a packet, send it if it belongs to the chosen stream, and ask again. When
 * reading fails, a null packet drains the frames the decoder still holds. The reads and seeks move
 * the position of the MediaInput passed in, so firstPicture, which doesn't seek, starts wherever
 * the input stands.
 */
#include "media/ffmpeg/PictureGrab.hpp"
#include "media/ffmpeg/PackedPicture.hpp"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace korvessan {

namespace {

CodecPtr openPictureDecoder(const AVStream* stream, int threads = 1) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  CodecPtr context(avcodec_alloc_context3(codec));
  if (!context) return nullptr;
  if (avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
  context->pkt_timebase = stream->time_base;
  // One thread hands frames back with the least delay, which suits a caller wanting the first one;
  // 0 lets FFmpeg choose the number.
  context->thread_count = threads;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

int firstVideoStream(AVFormatContext* context) {
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* s = context->streams[i];
    // Attached pictures are cover art stored as a video stream, not the movie's own frames.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  }
  return -1;
}

// Turns the picture clockwise by moving whole pixels; degrees must be 0, 90, 180 or 270, as
// uprightRotation gives. A quarter turn swaps width and height, while the byte count stays the
// same.
PixelImage rotated(const PixelImage& in, int degrees) {
  if (degrees == 0) return in;
  PixelImage out;
  out.bands = in.bands;
  bool swap = degrees == 90 || degrees == 270;
  out.width = swap ? in.height : in.width;
  out.height = swap ? in.width : in.height;
  out.pixels.resize(in.pixels.size());
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      int ox = x, oy = y;
      if (degrees == 90) {
        // In a picture 4 wide and 2 high, the top left pixel (0, 0) goes to (1, 0), the top right
        // of the 2 by 4 result.
        ox = in.height - 1 - y;
        oy = x;
      } else if (degrees == 180) {
        ox = in.width - 1 - x;
        oy = in.height - 1 - y;
      } else {
        // The last case, 270: the same top left pixel goes to (0, 3), the bottom left.
        ox = y;
        oy = in.width - 1 - x;
      }
      const uint8_t* src = &in.pixels[(static_cast<size_t>(y) * in.width + x) * in.bands];
      uint8_t* dst = &out.pixels[(static_cast<size_t>(oy) * out.width + ox) * out.bands];
      std::copy(src, src + in.bands, dst);
    }
  }
  return out;
}

// Scales first and turns afterwards, so the limits are applied to the upright shape and then
// swapped back for swscale. A 1440x1080 frame with 4:3 pixels is shown 1920 wide; turned by 90 it
// is 1080x1920, and limits of 960x960 give a scale of 0.5. The result is 540x960, so swscale is
// asked for 960x540.
std::optional<PixelImage> toPicture(const AVFrame* frame, const AVStream* stream, int maxWidth, int maxHeight) {
  int degrees = uprightRotation(stream);
  double aspect = 1.0;
  if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0)
    aspect = av_q2d(frame->sample_aspect_ratio);
  double w = frame->width * aspect, h = frame->height;
  bool swap = degrees == 90 || degrees == 270;
  double shownW = swap ? h : w, shownH = swap ? w : h;
  double scale = std::min({1.0, maxWidth / shownW, maxHeight / shownH});
  // Rounding a very narrow picture could give 0, which is no size for a picture.
  int outW = std::max(1, static_cast<int>(std::lround(shownW * scale)));
  int outH = std::max(1, static_cast<int>(std::lround(shownH * scale)));
  int scaledW = swap ? outH : outW, scaledH = swap ? outW : outH;

  SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), scaledW,
                                   scaledH, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!sws) return std::nullopt;
  int space = frame->colorspace != AVCOL_SPC_UNSPECIFIED ? frame->colorspace : SWS_CS_DEFAULT;
  // Reads the source with its own matrix and range and writes full-range RGB; 0 and the two 1 <<
  // 16 leave brightness, contrast and saturation unchanged.
  sws_setColorspaceDetails(sws, sws_getCoefficients(space), frame->color_range == AVCOL_RANGE_JPEG,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  PixelImage picture;
  picture.width = scaledW;
  picture.height = scaledH;
  picture.bands = 3;
  picture.pixels.resize(static_cast<size_t>(scaledW) * scaledH * 3);
  int rows = scalePacked(sws, frame->data, frame->linesize, frame->height, picture.pixels.data(), scaledW, scaledH, 3);
  sws_freeContext(sws);
  if (rows <= 0) return std::nullopt;
  return rotated(picture, degrees);
}

}  // namespace

int uprightRotation(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return 0;
  // FFmpeg reports the angle counterclockwise, so the sign is flipped to get clockwise degrees.
  double theta = -av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
  // A matrix with no usable scale gives NaN, which must not reach lround.
  if (!std::isfinite(theta)) return 0;
  long quarter = std::lround(theta / 90.0);
  // The remainder of a negative number is negative in C++, so 4 is added: a theta of -90 gives
  // quarter -1, then 3, then 270. Angles between quarters go to the nearest one.
  return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

std::optional<PixelImage> firstPicture(MediaInput& input, int maxWidth, int maxHeight) {
  AVFormatContext* context = input.context();
  // This choice stands only if the loop below finds no ordinary video stream, so a file with
  // nothing but cover art can still give a picture.
  int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* s = context->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) return std::nullopt;
  AVStream* stream = context->streams[index];
  CodecPtr decoder = openPictureDecoder(stream);
  if (!decoder) return std::nullopt;
  PacketPtr packet = newPacket();
  FramePtr frame = newFrame();
  bool draining = false;
  // The count covers packets of other streams too, so a file whose video never decodes is given up
  // after 2000 reads.
  for (int read = 0; read < 2000;) {
    int err = avcodec_receive_frame(decoder.get(), frame.get());
    if (err == 0) return toPicture(frame.get(), stream, maxWidth, maxHeight);
    // EAGAIN means the decoder wants more input. Anything else, or EAGAIN once draining, ends the
    // search.
    if (err != AVERROR(EAGAIN) || draining) return std::nullopt;
    err = av_read_frame(context, packet.get());
    if (err < 0) {
      draining = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    ++read;
    if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
  }
  return std::nullopt;
}

std::optional<PixelImage> pictureAt(MediaInput& input, double seconds, int maxWidth, int maxHeight, double tolerance) {
  if (!std::isfinite(seconds) || !std::isfinite(tolerance) || tolerance < 0) return std::nullopt;
  AVFormatContext* context = input.context();
  int index = firstVideoStream(context);
  if (index < 0) return std::nullopt;
  AVStream* stream = context->streams[index];
  if (stream->time_base.num <= 0 || stream->time_base.den <= 0) return std::nullopt;
  // Up to a group of pictures decoded for one frame: worth the decoder's threads.
  CodecPtr decoder = openPictureDecoder(stream, 0);
  if (!decoder) return std::nullopt;
  double base = av_q2d(stream->time_base);
  int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  double earliest = seconds - tolerance, latest = seconds + tolerance;
  // Far outside any real take; keeps the conversion to ticks in range.
  if (latest < 0 || earliest > 1e9) return std::nullopt;
  // Rounds down, so the seek never aims past the wanted time: 1.5 seconds at 1/600 is 900 ticks
  // after origin.
  auto ticks = [&](double s) { return origin + static_cast<int64_t>(std::floor(s / base)); };
  // If the seek to the wanted time fails, decoding starts from the stream's beginning and runs
  // forward to it, which is slower but reaches the same frame.
  if (earliest > 0 && av_seek_frame(context, index, ticks(earliest), AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(context, index, origin, AVSEEK_FLAG_BACKWARD);
  else if (earliest <= 0)
    av_seek_frame(context, index, origin, AVSEEK_FLAG_BACKWARD);
  PacketPtr packet = newPacket();
  FramePtr frame = newFrame();
  bool draining = false;
  for (;;) {
    int err = avcodec_receive_frame(decoder.get(), frame.get());
    if (err == 0) {
      int64_t at = frame->best_effort_timestamp;
      // A frame without a time can't be matched against the window, so the next one is tried.
      if (at == AV_NOPTS_VALUE) continue;
      double shown = static_cast<double>(at - origin) * base;
      // A frame time lands on whole ticks; seconds in binary miss them by a hair.
      constexpr double hair = 1e-6;
      // Seeking backward lands on a key frame before the window, and the frames from there on must
      // be decoded but are passed over.
      if (shown < earliest - hair) continue;
      // Frames come out in display order, so once one is too late no later one can fit.
      if (shown > latest + hair) return std::nullopt;
      return toPicture(frame.get(), stream, maxWidth, maxHeight);
    }
    // This loop has no packet limit; it ends with a frame, the end of the file or an interrupt.
    if (err != AVERROR(EAGAIN) || draining || input.interrupted()) return std::nullopt;
    err = av_read_frame(context, packet.get());
    if (err < 0) {
      draining = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
  }
}

// Compares whole ticks with no tolerance, and pts is absolute in the stream's time base, not
// counted from its start. The index must name an existing stream, as it isn't checked here.
bool decodesAt(MediaInput& input, int index, int64_t pts, int packetLimit) {
  AVFormatContext* context = input.context();
  AVStream* stream = context->streams[index];
  CodecPtr decoder = openPictureDecoder(stream);
  if (!decoder) return false;
  if (av_seek_frame(context, index, pts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  PacketPtr packet = newPacket();
  FramePtr frame = newFrame();
  bool draining = false;
  for (int read = 0; read <= packetLimit;) {
    int err = avcodec_receive_frame(decoder.get(), frame.get());
    if (err == 0) {
      int64_t at = frame->best_effort_timestamp;
      if (at == pts) return true;
      // Passing pts without meeting it means no frame has exactly that time.
      if (at != AV_NOPTS_VALUE && at > pts) return false;
      continue;
    }
    if (err != AVERROR(EAGAIN) || draining) return false;
    err = av_read_frame(context, packet.get());
    if (err < 0) {
      draining = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    ++read;
    if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
  }
  return false;
}

}  // namespace korvessan
