/*
 * Finds the video track of one take, then gives upright, shrunken pictures of it at requested
 * times. The constructor sets the decoder, the rotation and the start time once, and later
 * requests share them. Each request goes from decoder frame to a check of how far its time is from
 * the one asked, then to scaling in the stored orientation, and last to turning. A take without a
 * video track leaves the decoder empty, and every request then gives none.
 */
#include "media/checks/TakeFrames.hpp"

#include "media/ffmpeg/PackedPicture.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/FrameDecoder.hpp"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace korvessan {

TakeFrames::TakeFrames(const MediaAsset& take) {
  MediaAccess access({take});
  const std::filesystem::path file = MediaInspector::checkedURL(take);
  auto input = MediaInput::open(file);
  std::optional<SourceVideoTrack> track = firstVideoTrack(*input);
  if (!track) return;
  rotation_ = track->rotation;
  // FFmpeg counts the container's start in microseconds. It is subtracted from each frame's
  // timestamp, so that times run from 0 even in a file whose clock starts later.
  if (input->context()->start_time != AV_NOPTS_VALUE)
    origin_ = static_cast<double>(input->context()->start_time) / AV_TIME_BASE;
  decoder_ = std::make_unique<FrameDecoder>(file, track->stream);
}

// Defined here because the header only declares FrameDecoder, and unique_ptr needs the whole type
// to delete it.
TakeFrames::~TakeFrames() = default;

std::optional<vision::Picture> TakeFrames::at(double t, double tolerance, int maxWidth, int maxHeight) {
  if (!decoder_ || !std::isfinite(t)) return std::nullopt;
  // Time and tolerance are both put on the 1/600 s grid, where a frame at 30 fps is 20 steps and
  // one at 24 fps is 25.
  const double asked = std::round(t * 600) / 600;
  const double within = std::round(tolerance * 600) / 600;
  const AVFrame* frame = decoder_->frameAt(ExactTime{static_cast<__int128>(std::llround(asked * 600)), 600});
  if (!frame) return std::nullopt;
  const AVStream* stream = decoder_->stream();
  const int64_t ts = decoder_->shownTimestamp();
  if (!stream || ts == AV_NOPTS_VALUE) return std::nullopt;
  const double shown = static_cast<double>(ts) * stream->time_base.num / stream->time_base.den - origin_;
  // Past the last frame the decoder shows that frame: too far from the time, it isn't this time's.
  if (std::fabs(shown - asked) > within + 1e-6) return std::nullopt;

  // A quarter turn swaps the sides, so the box is compared with the picture as it will be seen.
  // Stored 1920 × 1080 at 90° in a 480 × 480 box is shown at 270 × 480 and scaled to 480 × 270
  // before the turn.
  const bool quarter = rotation_ == 90 || rotation_ == 270;
  const int shownW = quarter ? frame->height : frame->width, shownH = quarter ? frame->width : frame->height;
  const double scale = std::min(
      {1.0, static_cast<double>(maxWidth) / std::max(shownW, 1), static_cast<double>(maxHeight) / std::max(shownH, 1)});
  const int outW = std::max(1, static_cast<int>(std::lround(shownW * scale)));
  const int outH = std::max(1, static_cast<int>(std::lround(shownH * scale)));
  const int storedW = quarter ? outH : outW, storedH = quarter ? outW : outH;
  SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), storedW,
                                   storedH, AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
  if (!sws) return std::nullopt;
  vision::Picture stored{storedW, storedH, std::vector<unsigned char>(static_cast<size_t>(storedW) * storedH * 4)};
  scalePacked(sws, frame->data, frame->linesize, frame->height, stored.rgba.data(), storedW, storedH, 4);
  sws_freeContext(sws);
  return rotation_ == 0 ? stored : turned(stored, rotation_);
}

vision::Picture turned(const vision::Picture& stored, int degrees) {
  const int w = stored.width, h = stored.height;
  const bool quarter = degrees == 90 || degrees == 270;
  vision::Picture out{quarter ? h : w, quarter ? w : h, std::vector<unsigned char>(stored.rgba.size())};
  const uint32_t* src = reinterpret_cast<const uint32_t*>(stored.rgba.data());
  uint32_t* dst = reinterpret_cast<uint32_t*>(out.rgba.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Any angle other than 90, 180 or 270 leaves the pixels where they are.
      int ox = x, oy = y;
      // In a 3 × 2 picture the top left pixel goes to the top right of the 2 × 3 result, a
      // clockwise turn.
      if (degrees == 90) {
        ox = h - 1 - y;
        oy = x;
      } else if (degrees == 270) {
        ox = y;
        oy = w - 1 - x;
      } else if (degrees == 180) {
        ox = w - 1 - x;
        oy = h - 1 - y;
      }
      // One 32-bit copy moves all four bytes of a pixel together.
      dst[static_cast<size_t>(oy) * out.width + ox] = src[static_cast<size_t>(y) * w + x];
    }
  return out;
}

}  // namespace korvessan
