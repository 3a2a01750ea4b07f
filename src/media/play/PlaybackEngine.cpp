#include "media/play/PlaybackEngine.hpp"

#include "core/KorvessanError.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvessan::play {

namespace {

// The frame index shown at `t`: frames are at k / fps.
double frameIndex(double t, double fps) {
  return std::floor(t * fps + 1e-6);
}

}  // namespace

double PlaybackEngine::steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

PlaybackEngine::Pick PlaybackEngine::pick(const std::deque<VideoFrame>& ahead, double at, double fps, double rate,
                                          bool onTime) {
  Pick pick;
  if (rate == 0 || !(fps > 0)) return pick;
  auto due = [&](const VideoFrame& f) { return rate > 0 ? f.time <= at + 1e-9 : f.time >= at - 1e-9; };
  size_t newest = 0;
  while (newest < ahead.size() && due(ahead[newest])) ++newest;
  if (newest == 0) return pick;
  // Forward, the frame's own time ends where the next frame's begins.
  const bool late = onTime && rate > 0 && frameIndex(at, fps) > frameIndex(ahead[newest - 1].time, fps);
  pick.dropped = late ? newest : newest - 1;
  pick.show = !late;
  return pick;
}

PlaybackEngine::PlaybackEngine(Sinks sinks, Clock clock) : sinks_(std::move(sinks)), clock_(std::move(clock)) {
  thread_ = std::thread([this] { run(); });
}

PlaybackEngine::~PlaybackEngine() {
  std::shared_ptr<FrameSource> source;
  std::optional<Seek> seek;
  {
    std::lock_guard guard(lock_);
    quit_ = true;
    source = source_;
    seek = std::move(pendingSeek_);
    pendingSeek_.reset();
  }
  if (source) source->cancel();
  changed_.notify_all();
  thread_.join();
  if (seek && seek->done) seek->done(false);
}

double PlaybackEngine::positionLocked() const {
  if (rate_ == 0) return anchorPosition_;
  // Before a scheduled start the playhead stands at its anchor.
  double at = anchorPosition_ + std::max(0.0, clock_() - anchorClock_) * rate_;
  if (rate_ == 1 && soundClock_ && source_ && source_->hasSound())
    if (std::optional<double> heard = soundClock_(generation_); heard && std::isfinite(*heard)) at = *heard;
  return std::clamp(at, 0.0, duration_);
}

void PlaybackEngine::reanchorLocked(double at) {
  anchorPosition_ = std::clamp(at, 0.0, duration_);
  anchorClock_ = clock_();
  ++generation_;
  ahead_.clear();
  preroll_ = false;
  double k = frameIndex(anchorPosition_, fps_);
  nextDraw_ = (rate_ < 0 ? k - 1 : k + 1) / fps_;
  soundCursor_ = anchorPosition_;
}

uint64_t PlaybackEngine::replace(std::shared_ptr<FrameSource> source) {
  std::optional<Seek> overtaken;
  std::shared_ptr<FrameSource> old;
  uint64_t item = 0;
  {
    std::lock_guard guard(lock_);
    old = source_;
    source_ = std::move(source);
    item = source_ ? ++item_ : (++item_, 0);
    duration_ = source_ ? std::max(0.0, source_->duration()) : 0;
    drawTime_ = 0;
    double fps = source_ ? source_->frameRate() : 24;
    fps_ = std::isfinite(fps) && fps > 0 ? fps : 24;
    rate_ = 0;
    endReported_ = false;
    overtaken = std::move(pendingSeek_);
    pendingSeek_.reset();
    reanchorLocked(0);
  }
  if (old) old->cancel();
  changed_.notify_all();
  if (overtaken && overtaken->done) overtaken->done(false);
  return item;
}

void PlaybackEngine::setRate(double rate) {
  if (!std::isfinite(rate)) return;
  {
    std::lock_guard guard(lock_);
    double at = positionLocked();
    rate_ = source_ ? rate : 0;
    // Playing on from the end again is the caller's choice (a seek first).
    if (rate_ > 0 && at < duration_) endReported_ = false;
    reanchorLocked(at);
  }
  changed_.notify_all();
}

void PlaybackEngine::startAt(double seconds, double clockAt, double rate) {
  if (!std::isfinite(seconds) || !std::isfinite(clockAt) || !std::isfinite(rate)) return;
  std::optional<Seek> overtaken;
  {
    std::lock_guard guard(lock_);
    if (!source_) return;
    overtaken = std::move(pendingSeek_);
    pendingSeek_.reset();
    rate_ = rate;
    reanchorLocked(seconds);
    anchorClock_ = clockAt;
    if (rate_ > 0 && anchorPosition_ < duration_) endReported_ = false;
    // The frame at the start itself is drawn first: it is due at once and
    // stands until the start, the next ones follow on the clock.
    if (rate_ != 0) {
      nextDraw_ = frameIndex(anchorPosition_, fps_) / fps_;
      preroll_ = true;
    }
  }
  changed_.notify_all();
  if (overtaken && overtaken->done) overtaken->done(false);
}

void PlaybackEngine::setOnTimeOnly(bool onTime) {
  std::lock_guard guard(lock_);
  onTime_ = onTime;
}

double PlaybackEngine::rate() const {
  std::lock_guard guard(lock_);
  return rate_;
}

void PlaybackEngine::seek(double seconds, std::function<void(bool)> done) {
  if (!std::isfinite(seconds)) {
    if (done) done(false);
    return;
  }
  std::optional<Seek> overtaken;
  std::shared_ptr<FrameSource> drawing;
  {
    std::lock_guard guard(lock_);
    if (!source_) {
      anchorPosition_ = 0;
      overtaken = Seek{0, std::move(done)};
    } else {
      overtaken = std::move(pendingSeek_);
      pendingSeek_ = Seek{std::clamp(seconds, 0.0, duration_), std::move(done)};
      if (drawing_) drawing = source_;
    }
  }
  // A frame being drawn for playing on or for an older seek is not waited for.
  if (drawing) drawing->cancel();
  changed_.notify_all();
  if (overtaken && overtaken->done) overtaken->done(false);
}

double PlaybackEngine::currentTime() const {
  std::lock_guard guard(lock_);
  return positionLocked();
}

uint64_t PlaybackEngine::item() const {
  std::lock_guard guard(lock_);
  return source_ ? item_ : 0;
}

double PlaybackEngine::duration() const {
  std::lock_guard guard(lock_);
  return duration_;
}

void PlaybackEngine::setSoundClock(std::function<std::optional<double>(uint64_t)> clock) {
  std::lock_guard guard(lock_);
  soundClock_ = std::move(clock);
}

PlaybackEngine::Counts PlaybackEngine::counts() const {
  std::lock_guard guard(lock_);
  return counts_;
}

void PlaybackEngine::run() {
  std::unique_lock lock(lock_);
  while (!quit_) {
    if (pendingSeek_) {
      Seek seek = std::move(*pendingSeek_);
      pendingSeek_.reset();
      std::shared_ptr<FrameSource> source = source_;
      uint64_t item = item_;
      drawing_ = true;
      lock.unlock();
      std::optional<VideoFrame> frame;
      try {
        frame = source->frame(seek.target);
      } catch (const std::exception&) {
      }
      lock.lock();
      drawing_ = false;
      bool current = !quit_ && !pendingSeek_ && item == item_ && frame;
      if (current) {
        frame->item = item;
        reanchorLocked(seek.target);
        if (seek.target < duration_) endReported_ = false;
        ++counts_.shown;
      }
      lock.unlock();
      if (current && sinks_.frame) sinks_.frame(*frame);
      if (seek.done) seek.done(current);
      lock.lock();
      continue;
    }
    if (rate_ == 0 || !source_) {
      changed_.wait(lock);
      continue;
    }

    double at = positionLocked();
    // Arriving at either end pauses there; the far end tells once.
    if ((rate_ > 0 && at >= duration_) || (rate_ < 0 && at <= 0)) {
      bool forward = rate_ > 0;
      rate_ = 0;
      reanchorLocked(forward ? duration_ : 0);
      uint64_t item = item_;
      bool tell = forward && !endReported_;
      if (forward) endReported_ = true;
      lock.unlock();
      if (tell && sinks_.ended) sinks_.ended(item);
      lock.lock();
      continue;
    }

    // Show what is due by its time; of several due frames only the newest,
    // and none whose time has gone by.
    if (const Pick due = pick(ahead_, at, fps_, rate_, onTime_); due.dropped > 0 || due.show) {
      counts_.dropped += static_cast<int64_t>(due.dropped);
      ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(due.dropped));
      if (!due.show) continue;
      VideoFrame show = std::move(ahead_.front());
      ahead_.pop_front();
      ++counts_.shown;
      lock.unlock();
      if (sinks_.frame) sinks_.frame(show);
      lock.lock();
      continue;
    }

    uint64_t generation = generation_;
    std::shared_ptr<FrameSource> source = source_;
    // Sound first: a gap in it is heard, a late frame only dropped.
    if (rate_ == 1 && source->hasSound() && soundCursor_ < std::min(at + soundAhead, duration_)) {
      double from = soundCursor_;
      double to = std::min(from + soundBlock, duration_);
      lock.unlock();
      std::vector<float> samples;
      try {
        samples = source->sound(from, to);
      } catch (const std::exception&) {
        samples.assign(static_cast<size_t>(std::llround((to - from) * soundRate)) * soundChannels, 0.0f);
      }
      lock.lock();
      if (generation != generation_) continue;
      soundCursor_ = to;
      lock.unlock();
      if (sinks_.sound) sinks_.sound(generation, from, std::move(samples));
      lock.lock();
      continue;
    }

    bool inside = rate_ > 0 ? nextDraw_ < duration_ : nextDraw_ >= 0;
    // Showing on time only, with enough drawn, a frame due before another
    // would be drawn is shown first rather than not at all.
    const bool dueFirst = onTime_ && ahead_.size() >= minAhead && (ahead_.front().time - at) / rate_ < drawTime_;
    if (inside && ahead_.size() < maxAhead && !dueFirst) {
      // Frames whose time will have gone by the time they are drawn are never
      // drawn: drawing goes on from the next one still to come then, so a slow
      // source shows fewer frames, each at its own moment on the clock, instead
      // of falling behind and showing them late (two players on one clock
      // then show the same frame at the same moment).
      double current = frameIndex(at + drawTime_ * rate_, fps_);
      double wanted = frameIndex(nextDraw_, fps_);
      if (!preroll_ && (rate_ > 0 ? wanted <= current : wanted >= current)) {
        double resume = rate_ > 0 ? current + 1 : current - 1;
        counts_.dropped += static_cast<int64_t>(std::abs(resume - wanted));
        nextDraw_ = resume / fps_;
        if (rate_ > 0 ? nextDraw_ >= duration_ : nextDraw_ < 0) continue;
      }
      double t = nextDraw_;
      uint64_t item = item_;
      drawing_ = true;
      const double began = clock_();
      lock.unlock();
      std::optional<VideoFrame> frame;
      std::string failure;
      try {
        frame = source->frame(t);
      } catch (const KorvessanError& e) {
        if (e.code() != "cancelled") failure = e.what();
      } catch (const std::exception& e) {
        failure = e.what();
      }
      lock.lock();
      drawing_ = false;
      if (const double took = clock_() - began; std::isfinite(took) && took >= 0 && frame)
        drawTime_ = std::min(std::max(took, drawTime_ * 0.8 + took * 0.2), 1.0);
      if (generation != generation_ || quit_) continue;
      ++counts_.drawn;
      preroll_ = false;
      nextDraw_ = (frameIndex(t, fps_) + (rate_ < 0 ? -1 : 1)) / fps_;
      if (!frame) {
        if (failure.empty()) continue;
        rate_ = 0;
        reanchorLocked(positionLocked());
        lock.unlock();
        if (sinks_.failed) sinks_.failed(failure);
        lock.lock();
        continue;
      }
      frame->item = item;
      ahead_.push_back(std::move(*frame));
      continue;
    }

    // Nothing to draw: sleep until the next frame is due or the end comes.
    double wake = ahead_.empty() ? (rate_ > 0 ? duration_ : 0) : ahead_.front().time;
    double wait = std::abs(wake - at) / std::abs(rate_);
    if (rate_ == 1 && source->hasSound()) wait = std::min(wait, soundBlock / 2);
    changed_.wait_for(lock, std::chrono::duration<double>(std::clamp(wait, 0.0005, 0.25)));
  }
}

}  // namespace korvessan::play
