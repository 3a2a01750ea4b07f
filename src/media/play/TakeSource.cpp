/*
 * Plays one media file: pictures are decoded when asked for, sound ahead of time on a thread that
 * sound() starts. That thread fills blocks_ under soundLock_ and pauses while the queue is full.
 * sound() joins the blocks into carry_, an unbroken run beginning at carryStart_, and cuts the
 * stretch asked for off its front. Calls that follow on from one another keep the thread; a jump
 * stops it and starts another with a fresh reader.
 */
#include "media/play/TakeSource.hpp"

#include "core/KorvessanError.hpp"
#include "core/model/MediaTime.hpp"
#include "media/ffmpeg/TakeTime.hpp"
#include "media/read/MediaReader.hpp"
#include "media/render/FrameDecoder.hpp"
#include "media/sound/SoundDecoder.hpp"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan::play {

namespace {

// Sound decoded ahead of what was asked, at most.
constexpr size_t soundAhead = soundRate * 2;

int firstSoundStream(const AVFormatContext* context) {
  for (unsigned i = 0; i < context->nb_streams; ++i)
    if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
  return -1;
}

// Seconds of the take's time to the end of its sound stream: the stream's own
// length when the file tells it, else the container's.
double soundLength(const AVFormatContext* context, int stream, double origin) {
  const AVStream* sound = context->streams[stream];
  if (sound->duration != AV_NOPTS_VALUE && sound->duration > 0) {
    // Stream times include the container's start, so it is taken off: a start of 0.5 s, an origin
    // of 0.2 s and 10 s of sound end at 10.3 s.
    double start = sound->start_time == AV_NOPTS_VALUE ? origin : av_q2d(sound->time_base) * sound->start_time;
    return std::max(0.0, start - origin + av_q2d(sound->time_base) * sound->duration);
  }
  if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
    return static_cast<double>(context->duration) / AV_TIME_BASE;
  return 0;
}

}  // namespace

TakeSource::TakeSource(const std::filesystem::path& file) : file_(file) {
  std::unique_ptr<MediaInput> input = MediaInput::open(file);
  std::optional<SourceVideoTrack> track = firstVideoTrack(*input);
  const AVFormatContext* context = input->context();
  origin_ = context->start_time == AV_NOPTS_VALUE ? 0 : static_cast<double>(context->start_time) / AV_TIME_BASE;
  soundStream_ = firstSoundStream(context);
  if (!track) {
    // A sound take plays its sound under no picture.
    if (soundStream_ < 0) throw KorvessanError("no_media", "The file has neither a picture nor sound to play.");
    duration_ = soundLength(context, soundStream_, origin_);
    return;
  }
  duration_ = std::max(0.0, (track->timeRange.start + track->timeRange.duration).seconds());
  if (track->frameDuration && track->frameDuration->seconds() > 0) frameRate_ = 1 / track->frameDuration->seconds();
  rotation_ = track->rotation;
  decoder_ = std::make_unique<FrameDecoder>(file, track->stream);
}

TakeSource::~TakeSource() {
  // The thread works on this object's queue and lock, so it has to end before they are destroyed.
  stopSound();
}

VideoFrame TakeSource::frame(double seconds) {
  // Without a picture track the frame carries its time but no pixels.
  if (!decoder_) {
    VideoFrame none;
    none.time = seconds;
    return none;
  }
  double at = std::clamp(seconds, 0.0, std::max(0.0, duration_));
  MediaTime takeTime = MediaTime::fromSeconds(at);
  const AVFrame* decoded = decoder_->frameAt(ExactTime{takeTime.value, takeTime.timescale});
  if (!decoded) throw KorvessanError("media_error", "The take has no picture to show there.");
  LayerImage picture = uprightPicture(decoded, rotation_);
  VideoFrame out;
  out.width = picture.width;
  out.height = picture.height;
  out.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(picture.rgba));
  // Keeps the time asked for, not the clamped one: the engine decides by it when the frame is due.
  out.time = seconds;
  return out;
}

// Joins before clearing, so no late block lands in the emptied queue. Call it without soundLock_
// held: the thread takes that lock on its way out, and the join would never return.
void TakeSource::stopSound() {
  if (soundThread_.joinable()) {
    soundThread_.request_stop();
    soundChanged_.notify_all();
    soundThread_.join();
  }
  std::lock_guard guard(soundLock_);
  blocks_.clear();
  queuedFrames_ = 0;
  soundEnded_ = false;
  soundError_ = nullptr;
  carry_.clear();
}

void TakeSource::startSound(double from) {
  stopSound();
  carryStart_ = from;
  std::shared_ptr<MediaReader> reader = MediaReader::open(file_);
  const AVStream* stream = reader->input()->context()->streams[soundStream_];
  // A little before, so the decoder is settled by the time it reaches `from`.
  double seekTo = std::max(0.0, from - 0.2) + origin_;
  // Seeking counts in the stream's own units: `from` 3.2 with an origin of 0.5 gives 3.5 s, or
  // 3500 at a time base of 1/1000.
  int64_t timestamp = static_cast<int64_t>(std::floor(seekTo * stream->time_base.den / stream->time_base.num));
  if (from > 0.2) reader->seek(soundStream_, timestamp);
  auto decoder = std::make_shared<SoundDecoder>(reader, soundStream_, soundRate, soundChannels);
  soundThread_ = std::jthread([this, decoder](std::stop_token stop) {
    auto sink = [&](const float* samples, int64_t frames, double seconds) {
      std::unique_lock lock(soundLock_);
      // Wakes for room or for a stop. The limit is tested before the block is added, so the queue
      // may exceed it by up to one block.
      soundChanged_.wait(lock, stop, [&] { return queuedFrames_ < soundAhead; });
      if (stop.stop_requested()) return;
      Block block;
      block.start = seconds;
      block.samples.assign(samples, samples + frames * soundChannels);
      queuedFrames_ += static_cast<size_t>(frames);
      blocks_.push_back(std::move(block));
      soundChanged_.notify_all();
    };
    try {
      decoder->run(sink, stop, [this] { return file_.filename().string(); });
    } catch (...) {
      std::lock_guard guard(soundLock_);
      if (!stop.stop_requested()) soundError_ = std::current_exception();
    }
    std::lock_guard guard(soundLock_);
    // Set after failure too, or sound() would wait forever for a block.
    soundEnded_ = true;
    soundChanged_.notify_all();
  });
}

std::vector<float> TakeSource::sound(double from, double to) {
  to = std::min(to, duration_);
  if (soundStream_ < 0 || !(to > from)) return {};
  auto frames = static_cast<size_t>(std::llround((to - from) * soundRate));
  std::vector<float> out(frames * soundChannels, 0.0f);
  // A start within 1.5 samples of the last end, about 31 µs, counts as playing on, so rounding in
  // the caller's times does not restart the decoder.
  if (!soundThread_.joinable() || std::abs(from - nextSound_) > 1.5 / soundRate) startSound(from);
  nextSound_ = from + static_cast<double>(frames) / soundRate;

  auto carryEnd = [&] { return carryStart_ + static_cast<double>(carry_.size() / soundChannels) / soundRate; };
  std::unique_lock lock(soundLock_);
  // Half a sample of slack keeps a rounding remainder from waiting for one more block.
  while (carryEnd() < to - 0.5 / soundRate) {
    soundChanged_.wait(lock, [&] { return !blocks_.empty() || soundEnded_; });
    // Blocks still queued are used up before the end counts, so this is reached only when nothing
    // more will come.
    if (blocks_.empty()) break;
    Block block = std::move(blocks_.front());
    blocks_.pop_front();
    queuedFrames_ -= block.samples.size() / soundChannels;
    soundChanged_.notify_all();
    // If carry_ ends at 1.00 s, a block at 1.01 s gets 480 frames of silence before it, and one at
    // 0.99 s loses its first 480. A block without a finite time is simply appended.
    if (std::isfinite(block.start)) {
      // Blocks land where their time says: a gap is silence, an overlap is cut.
      auto offset = std::llround((block.start - carryEnd()) * soundRate);
      if (offset > 0) {
        carry_.insert(carry_.end(), static_cast<size_t>(offset) * soundChannels, 0.0f);
      } else if (offset < 0) {
        auto drop = std::min(static_cast<size_t>(-offset) * soundChannels, block.samples.size());
        block.samples.erase(block.samples.begin(), block.samples.begin() + static_cast<std::ptrdiff_t>(drop));
      }
    }
    carry_.insert(carry_.end(), block.samples.begin(), block.samples.end());
  }
  // Sound decoded before a failure is still handed out; the error surfaces once a call finds
  // nothing carried.
  if (soundError_ && carry_.empty()) std::rethrow_exception(soundError_);
  // carry_ starts at or before `from`; take the stretch asked for and keep the rest.
  auto skip = static_cast<size_t>(std::max<long long>(0, std::llround((from - carryStart_) * soundRate)));
  size_t available = carry_.size() / soundChannels;
  size_t begin = std::min(skip, available);
  // When the sound ends early, fewer frames are copied and the rest of `out` stays at the zeros it
  // was filled with.
  size_t count = std::min(frames, available - begin);
  std::copy_n(carry_.begin() + static_cast<std::ptrdiff_t>(begin * soundChannels), count * soundChannels, out.begin());
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>((begin + count) * soundChannels));
  carryStart_ = from + static_cast<double>(count) / soundRate;
  return out;
}

}  // namespace korvessan::play
