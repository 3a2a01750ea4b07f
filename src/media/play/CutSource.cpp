#include "media/play/CutSource.hpp"

#include "core/KorvessanError.hpp"
#include "media/render/SequenceRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::play {

CutSource::CutSource(std::shared_ptr<const CompiledSequence> compiled, RenderWorker::Options worker)
    : compiled_(std::move(compiled)), reader_(compiled_->reader()), worker_(std::move(worker)) {
  const Sequence& sequence = compiled_->sequence();
  MediaTime length = sequence.duration();
  duration_ = length.timescale > 0 ? std::max(0.0, length.seconds()) : 0;
  double frame = compiled_->videoComposition().frameDuration.seconds();
  if (std::isfinite(frame) && frame > 0) frameRate_ = 1 / frame;
  const VideoComposition& video = compiled_->videoComposition();
  maxDimension_ = std::max<int64_t>(1, std::max(video.renderWidth, video.renderHeight));
}

VideoFrame CutSource::frame(double seconds) {
  // The last frame stands for any time at or past the end.
  double last = std::max(0.0, duration_ - 1 / frameRate_);
  double at = std::clamp(seconds, 0.0, last);
  RenderWorker::Frame drawn =
      worker_.frame(*compiled_, MediaTime::fromSeconds(at), maxDimension_, SequenceRenderer::frameLimit(), {}, 4);
  VideoFrame out;
  out.width = drawn.picture.width;
  out.height = drawn.picture.height;
  PixelImage& picture = drawn.picture;
  if (picture.bands == 4) {
    out.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(picture.pixels));
  } else {
    auto rgba = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(out.width) * out.height * 4, 255);
    size_t pixels = std::min(rgba->size() / 4, picture.pixels.size() / std::max(1, picture.bands));
    for (size_t i = 0; i < pixels; ++i)
      for (int c = 0; c < std::min(3, picture.bands); ++c) (*rgba)[i * 4 + c] = picture.pixels[i * picture.bands + c];
    out.rgba = std::move(rgba);
  }
  out.time = seconds;
  return out;
}

std::vector<float> CutSource::sound(double from, double to) {
  from = std::max(0.0, from);
  to = std::min(to, duration_);
  if (!hasSound() || !(to > from)) return {};
  auto frames = static_cast<int64_t>(std::llround((to - from) * soundRate));
  // Whole samples that surely end inside the cut; the rest of a block at the end is silence.
  auto inside = static_cast<int64_t>(std::floor((to - from) * soundRate - 1e-6));
  std::vector<float> mix;
  if (inside > 0) mix = reader_.sound(MediaRange(MediaTime::fromSeconds(from), MediaTime(inside, soundRate)));
  mix.resize(static_cast<size_t>(frames) * soundChannels, 0.0f);
  return mix;
}

}  // namespace korvessan::play
