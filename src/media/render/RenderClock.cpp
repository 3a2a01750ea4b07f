// The render clock: a tiny black movie every compile stretches over its cut,
// so the composition has one picture track from the first to the last frame.
// It is written once per cache folder, to a temporary sibling that only a
// complete file leaves under the final name, and that no ending leaves behind.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "core/support/Shortage.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/MediaOutput.hpp"
#include "media/render/SequenceRenderer.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace korvessan::SequenceRenderer {

namespace fs = std::filesystem;

namespace {

constexpr const char* clockName = "clock-v1.mov";
constexpr int clockSize = 16;
constexpr int clockFrames = 30;

KorvessanError clockError(const char* message) {
  return KorvessanError("render_clock_failed", message);
}

// What the encoder's failure `err` was for: memory or a thread it couldn't
// get (x264 says only that it couldn't open), else the clock's own failure.
KorvessanError clockFailure(int err, const char* message) {
  if (err == AVERROR(ENOMEM) || Shortage::memoryTight()) return Shortage::ofMemory();
  if (err == AVERROR(EAGAIN)) {
    std::string doing(message);
    if (!doing.empty() && doing.back() == '.') doing.pop_back();
    return Shortage::ofThreadsIn(doing);
  }
  return clockError(message);
}

void encodeClock(const fs::path& temp, std::stop_token stop) {
  quietFFmpeg();
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) throw clockError("Cannot prepare the render clock.");
  CodecPtr encoder(avcodec_alloc_context3(codec));
  if (!encoder) throw clockError("Cannot prepare the render clock.");
  encoder->width = clockSize;
  encoder->height = clockSize;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = AVRational{1, clockFrames};
  encoder->framerate = AVRational{clockFrames, 1};
  encoder->thread_count = 1;
  encoder->color_primaries = AVCOL_PRI_BT709;
  encoder->color_trc = AVCOL_TRC_BT709;
  encoder->colorspace = AVCOL_SPC_BT709;

  MediaOutput output(temp);
  if (output.context()->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (int err = avcodec_open2(encoder.get(), codec, nullptr); err < 0)
    throw clockFailure(err, "Cannot prepare the render clock.");
  AVStream* stream = avformat_new_stream(output.context(), nullptr);
  if (!stream) throw clockError("Cannot allocate the render clock.");
  if (avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0)
    throw clockError("Cannot prepare the render clock.");
  stream->time_base = encoder->time_base;
  stream->id = 1;
  output.begin(false);

  FramePtr picture = newFrame();
  picture->width = clockSize;
  picture->height = clockSize;
  picture->format = AV_PIX_FMT_YUV420P;
  if (int err = av_frame_get_buffer(picture.get(), 0); err < 0)
    throw clockFailure(err, "Cannot allocate the render clock.");
  PacketPtr packet = newPacket();
  auto drain = [&] {
    for (;;) {
      int err = avcodec_receive_packet(encoder.get(), packet.get());
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
      if (err < 0) throw clockError("Cannot write the render clock.");
      output.write(packet.get(), encoder->time_base, stream);
    }
  };
  for (int n = 0; n < clockFrames; ++n) {
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The render clock was not finished.");
    if (av_frame_make_writable(picture.get()) < 0) throw clockError("Cannot allocate the render clock.");
    // An all-zero RGB picture: black, which is 16 and 128 in limited-range YCbCr.
    for (int y = 0; y < clockSize; ++y) std::memset(picture->data[0] + y * picture->linesize[0], 16, clockSize);
    for (int plane = 1; plane < 3; ++plane)
      for (int y = 0; y < clockSize / 2; ++y)
        std::memset(picture->data[plane] + y * picture->linesize[plane], 128, clockSize / 2);
    picture->pts = n;
    if (int err = avcodec_send_frame(encoder.get(), picture.get()); err < 0)
      throw clockFailure(err, "Cannot write the render clock.");
    drain();
  }
  if (avcodec_send_frame(encoder.get(), nullptr) < 0) throw clockError("Cannot finish the render clock.");
  drain();
  output.finish();
}

fs::path writeClock(const fs::path& directory, std::stop_token stop, bool replace) {
  fs::path clock = directory / clockName;
  KorvessanPaths::makeFolder(directory);
  fs::path temp = directory / (newID("clock").substr(6) + ".mov");
  PartialFile partial(temp);
  encodeClock(temp, stop);
  // A clock already there wins (another compile wrote it meanwhile), unless
  // it is the damaged one being replaced.
  int moved = replace ? ::rename(temp.c_str(), clock.c_str())
                      : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, clock.c_str(), RENAME_NOREPLACE);
  if (moved == 0) {
    partial.keep();
    return clock;
  }
  int err = errno;
  std::error_code ignored;
  if (!fs::exists(clock, ignored))
    throw KorvessanError("file_error", fmt::format("Couldn't place the render clock: {}.", std::strerror(err)));
  return clock;
}

}  // namespace

fs::path timingVideo(const fs::path& directory, std::stop_token stop) {
  fs::path clock = directory / clockName;
  std::error_code ec;
  if (fs::exists(clock, ec)) return clock;
  return writeClock(directory, std::move(stop), false);
}

fs::path rewriteTimingVideo(const fs::path& directory, std::stop_token stop) {
  return writeClock(directory, std::move(stop), true);
}

}  // namespace korvessan::SequenceRenderer
