#include "media/play/CutSource.hpp"

#include "core/KorvessanError.hpp"
#include "media/render/SequenceRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::play {

namespace {

// Requests this many frames apart or fewer are still playing on (a player
// passes over frames that would come too late).
constexpr double runGap = 12;

KorvessanError cancelled() {
  return KorvessanError("cancelled", "The frame was cancelled.");
}

}  // namespace

CutSource::CutSource(std::shared_ptr<const CompiledSequence> compiled, RenderWorker::Options worker)
    : compiled_(std::move(compiled)), reader_(compiled_->reader()), worker_(std::move(worker)) {
  const Sequence& sequence = compiled_->sequence();
  MediaTime length = sequence.duration();
  duration_ = length.timescale > 0 ? std::max(0.0, length.seconds()) : 0;
  double frame = compiled_->videoComposition().frameDuration.seconds();
  if (std::isfinite(frame) && frame > 0) frameRate_ = 1 / frame;
  // The last frame stands for any time at or past the end.
  last_ = std::max(0.0, duration_ - 1 / frameRate_);
  const VideoComposition& video = compiled_->videoComposition();
  maxDimension_ = std::max<int64_t>(1, std::max(video.renderWidth, video.renderHeight));
  thread_ = std::jthread([this](std::stop_token stop) { drawAhead(stop); });
}

CutSource::~CutSource() {
  thread_.request_stop();
  changed_.notify_all();
}

// As the player times frames, so a frame drawn ahead is found by its time.
double CutSource::timeOf(double index) const {
  return index / frameRate_;
}

VideoFrame CutSource::draw(double at, std::stop_token stop) {
  RenderWorker::Frame drawn = worker_.frame(*compiled_, MediaTime::fromSeconds(at), maxDimension_,
                                            SequenceRenderer::frameLimit(), std::move(stop), 4);
  {
    std::lock_guard guard(lock_);
    ++counts_.drawn;
    counts_.stages += drawn.stages;
  }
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
  out.time = at;
  return out;
}

VideoFrame CutSource::frame(double seconds) {
  const double at = std::clamp(seconds, 0.0, last_);
  const double index = std::floor(at * frameRate_ + 1e-6);
  std::unique_lock lock(lock_);
  const uint64_t cancels = cancels_;
  int direction = 0;
  double step = 0;
  if (lastIndex_) {
    step = index - *lastIndex_;
    if (step >= 1 && step <= runGap) direction = 1;
    if (step <= -1 && step >= -runGap) direction = -1;
  }
  // Drawing goes on ahead only while every frame is asked for: a player that
  // passes over frames (it cannot keep up) would pass over those drawn ahead
  // too, and each would cost it a frame's drawing.
  const int stride = std::abs(step) == 1 ? direction : 0;
  lastIndex_ = index;
  auto same = [&](double t) { return std::abs(t - at) < 1e-9; };
  auto before = [&](double t) { return direction > 0 ? t < at : t > at; };
  while (direction != 0 && direction * direction_ > 0) {
    if (cancels_ != cancels) throw cancelled();
    // Frames the player passed over are dropped; those still to come stay.
    while (!ahead_.empty() && !same(ahead_.front().at) && before(ahead_.front().at)) ahead_.pop_front();
    if (!ahead_.empty() && same(ahead_.front().at)) {
      VideoFrame out = std::move(ahead_.front().frame);
      ahead_.pop_front();
      ++counts_.used;
      drawOn_ = stride != 0;
      changed_.notify_all();
      out.time = seconds;
      return out;
    }
    // The frame being drawn ahead is this one.
    if (ahead_.empty() && drawingAhead_ && same(drawingAt_)) {
      ++counts_.waited;
      changed_.wait(lock);
      continue;
    }
    break;
  }

  // Off the run: nothing ahead is of use; the frame being drawn ends first.
  ahead_.clear();
  ++epoch_;
  direction_ = 0;
  changed_.wait(lock, [&] { return !drawing_ || cancels_ != cancels; });
  if (cancels_ != cancels) throw cancelled();
  drawing_ = true;
  lock.unlock();
  std::optional<VideoFrame> out;
  std::exception_ptr failure;
  try {
    out = draw(at, {});
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  drawing_ = false;
  if (!failure && direction != 0 && cancels_ == cancels) {
    direction_ = direction;
    nextIndex_ = index + direction;
    drawOn_ = stride != 0;
  }
  changed_.notify_all();
  if (failure) std::rethrow_exception(failure);
  out->time = seconds;
  return std::move(*out);
}

void CutSource::drawAhead(std::stop_token stop) {
  std::unique_lock lock(lock_);
  auto wanted = [&] {
    double t = timeOf(nextIndex_);
    return direction_ != 0 && drawOn_ && !drawing_ && ahead_.size() < aheadLimit && nextIndex_ >= 0 &&
           t <= last_ + 1e-9;
  };
  while (!stop.stop_requested()) {
    if (!changed_.wait(lock, stop, wanted)) break;
    const double at = timeOf(nextIndex_);
    const uint64_t epoch = epoch_;
    drawing_ = drawingAhead_ = true;
    drawingAt_ = at;
    lock.unlock();
    std::optional<VideoFrame> drawn;
    try {
      drawn = draw(at, stop);
    } catch (...) {
      // Nothing more is drawn ahead; the player's own request meets the fault.
    }
    lock.lock();
    drawing_ = drawingAhead_ = false;
    drawingAt_ = -1;
    if (drawn) ++counts_.drawnAhead;
    if (epoch == epoch_) {
      if (drawn) {
        ahead_.push_back({at, std::move(*drawn)});
        nextIndex_ += direction_;
      } else {
        direction_ = 0;
      }
    }
    changed_.notify_all();
  }
}

void CutSource::cancel() {
  worker_.cancelPending();
  {
    std::lock_guard guard(lock_);
    ++cancels_;
    ++epoch_;
    ahead_.clear();
    direction_ = 0;
  }
  changed_.notify_all();
}

CutSource::Counts CutSource::counts() const {
  std::lock_guard guard(lock_);
  Counts counts = counts_;
  counts.ready = ahead_.size();
  return counts;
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
