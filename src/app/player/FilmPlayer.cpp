/*
 * Runs a playback engine for Qt's main thread and gives it its clock, sound output and picture
 * sink. The film's own player queues sound in SoundFeed, which the audio sink drains and which
 * tells the engine what time is being heard; a side of a pair uses the PairOutput for both
 * instead. Frames pass through a locked relay on the engine's thread, while the end of an item,
 * failures and seek results are queued to the player's thread. Both constructors go through
 * start(), which creates the engine the other methods rely on.
 */
#include "app/player/FilmPlayer.hpp"

#include "app/kit/DesktopKeepAwake.hpp"
#include "app/player/PairOutput.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

namespace korvessan {

// The engine's sound blocks, read by the audio sink as it needs them. Silence
// fills any gap; a new generation drops what was queued.
class SoundFeed : public QIODevice {
public:
  // With a lead-in of 0.5 s and a start of 10, half a second of silence is queued and next_
  // becomes 9.5. heard() then stays at floor_, 10, until the silence and the latency have passed.
  void add(uint64_t generation, double start, std::vector<float> samples) {
    std::lock_guard guard(lock_);
    if (generation != generation_) {
      generation_ = generation;
      queue_.clear();
      read_ = 0;
      next_ = start;
      started_ = false;
      floor_ = start;
      if (leadIn_ > 0) {
        // A start scheduled ahead: silence first, and the heard time stands
        // at the start until the silence has played.
        queue_.assign(static_cast<size_t>(std::llround(leadIn_ * play::soundRate)) * play::soundChannels, 0.0f);
        next_ = start - static_cast<double>(queue_.size() / play::soundChannels) / play::soundRate;
        // Used up by this generation; a later seek must not begin with silence again.
        leadIn_ = 0;
      }
    }
    // Blocks of one generation are joined end to end. The `start` of later ones is not read, so
    // they must follow on without a gap.
    queue_.insert(queue_.end(), samples.begin(), samples.end());
  }
  // Seconds of the item being heard now, once this generation's sound is heard.
  std::optional<double> heard(uint64_t generation) const {
    std::lock_guard guard(lock_);
    if (generation != generation_ || !started_) return std::nullopt;
    // Start plus what was read, less what still waits in the sink's buffer: 10 + 1.0 - 0.1 gives
    // 10.9. Early on, 10 + 0.05 - 0.1 would fall before the start, and the floor holds it at 10.
    return std::max(floor_, next_ + static_cast<double>(read_) / play::soundRate - latency_);
  }
  // Silence before the next generation's sound.
  void leadIn(double seconds) {
    std::lock_guard guard(lock_);
    // The bound also limits how much silence add() allocates; a value that isn't finite means
    // none.
    leadIn_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0) : 0.0;
  }
  void setLatency(double seconds) {
    std::lock_guard guard(lock_);
    latency_ = seconds;
  }
  bool isSequential() const override { return true; }
  // Claims data at all times, as readData() fills any shortage with silence and the sink should
  // keep reading.
  qint64 bytesAvailable() const override { return 1 << 16; }

protected:
  qint64 readData(char* data, qint64 maxSize) override {
    std::lock_guard guard(lock_);
    // Rounded down to whole frames, or the channels would swap from the next read on. With two
    // channels, 1004 bytes hold 251 floats, and 250 are used.
    auto wanted = static_cast<size_t>(maxSize) / sizeof(float) / play::soundChannels * play::soundChannels;
    size_t have = std::min(wanted, queue_.size());
    std::copy_n(queue_.begin(), have, reinterpret_cast<float*>(data));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(have));
    std::memset(data + have * sizeof(float), 0, (wanted - have) * sizeof(float));
    if (have > 0) started_ = true;
    // Counts only queued samples, not the silence that fills a gap, so the heard time stands still
    // while the engine is behind.
    read_ += static_cast<int64_t>(have / play::soundChannels);
    return static_cast<qint64>(wanted * sizeof(float));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  mutable std::mutex lock_;
  std::deque<float> queue_;
  uint64_t generation_ = 0;
  // Item time of the first sample queued for this generation; before the start when there is a
  // lead-in.
  double next_ = 0;
  // Frames read from the queue in this generation, the silence of a lead-in included.
  int64_t read_ = 0;
  double latency_ = 0;
  double floor_ = 0;
  double leadIn_ = 0;
  bool started_ = false;
};

FilmPlayer::FilmPlayer(const QString& audioDevice, QObject* parent)
    : QObject(parent), frameSink_(std::make_shared<FrameRelay>()), feed_(std::make_shared<SoundFeed>()) {
  // Stays the choice when the named device is not among the outputs, for instance because it was
  // unplugged.
  QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (!audioDevice.isEmpty())
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
      if (QString::fromUtf8(d.id()) == audioDevice) device = d;
  if (!device.isNull()) {
    QAudioFormat format;
    format.setSampleRate(play::soundRate);
    format.setChannelCount(play::soundChannels);
    format.setSampleFormat(QAudioFormat::Float);
    if (device.isFormatSupported(format)) {
      sink_ = std::make_unique<QAudioSink>(device, format);
      feed_->open(QIODevice::ReadOnly);
      sink_->start(feed_.get());
      // Buffer bytes divided by bytes per second, 4 to a float sample: at 48 kHz stereo, 38400
      // bytes are 0.1 s.
      feed_->setLatency(static_cast<double>(sink_->bufferSize()) / (play::soundRate * play::soundChannels * 4.0));
    } else {
      KorvessanLog::warning("The sound output can't play 48 kHz stereo; cuts play without sound.", "app");
    }
  }

  // Weak, so the engine's callbacks don't keep the feed alive; a block that arrives after it has
  // gone is dropped.
  std::weak_ptr<SoundFeed> feed = feed_;
  bool withSound = sink_ != nullptr;
  start(play::PlaybackEngine::steadySeconds,
        [feed, withSound](uint64_t generation, double start, std::vector<float> samples) {
          if (auto f = feed.lock(); f && withSound) f->add(generation, start, std::move(samples));
        });
  // Without an output nothing would drain the feed and its time would never move, so the engine
  // keeps the steady clock.
  if (withSound)
    engine_->setSoundClock([feed](uint64_t generation) -> std::optional<double> {
      if (auto f = feed.lock()) return f->heard(generation);
      return std::nullopt;
    });
}

FilmPlayer::FilmPlayer(PairOutput& pair, int side, QObject* parent)
    : QObject(parent),
      frameSink_(std::make_shared<FrameRelay>()),
      feed_(std::make_shared<SoundFeed>()),
      keepAwake_(std::make_unique<DesktopKeepAwake>()),
      pair_(&pair),
      side_(side) {
  // The engine's callbacks hold this bare pointer until the engine is destroyed, hence the need
  // for the pair to live longer.
  PairOutput* output = &pair;
  start([output] { return output->now(); },
        [output, side](uint64_t generation, double, std::vector<float> samples) {
          output->add(side, generation, std::move(samples));
        });
  // Beside the other side on one clock: a frame shows on its time or not at all.
  engine_->setOnTimeOnly(true);
}

// Both constructors end up here; they differ only in the clock and in where sound goes. The relay
// is captured as a shared pointer, so the picture callback can still lock it whatever becomes of
// the player.
void FilmPlayer::start(play::PlaybackEngine::Clock clock,
                       std::function<void(uint64_t generation, double start, std::vector<float> samples)> sound) {
  QPointer<FilmPlayer> self(this);
  auto frames = frameSink_;
  play::PlaybackEngine::Sinks sinks{[frames](const play::VideoFrame& f) {
                                      // Set and called under one lock, so a sink is never swapped while it draws.
                                      std::lock_guard guard(frames->lock);
                                      if (frames->sink) frames->sink(f);
                                    },
                                    std::move(sound),
                                    [self](uint64_t item) {
                                      QMetaObject::invokeMethod(
                                          self.data(),
                                          [self, item] {
                                            // Played again before this arrived: the end is past.
                                            if (self && self->rate() == 0) Q_EMIT self->itemEnded(item);
                                          },
                                          Qt::QueuedConnection);
                                    },
                                    [self](const std::string& message) {
                                      QString text = QString::fromStdString(message);
                                      QMetaObject::invokeMethod(
                                          self.data(),
                                          [self, text] {
                                            if (self) Q_EMIT self->failed(text);
                                          },
                                          Qt::QueuedConnection);
                                    }};
  engine_ = std::make_unique<play::PlaybackEngine>(std::move(sinks), std::move(clock));

  ticker_.setTimerType(Qt::PreciseTimer);
  ticker_.setInterval(1000 / 24);
  connect(&ticker_, &QTimer::timeout, this, [this] {
    // Read from the engine on each tick, so a stop that didn't come through setRate() lets the
    // screen sleep too.
    if (keepAwake_) keepAwake_->set(rate() != 0);
    Q_EMIT tick();
  });
  ticker_.start();
}

FilmPlayer::~FilmPlayer() {
  // The engine goes first, while the feed, the relay and the sink its callbacks lead to still
  // exist.
  engine_.reset();
  if (sink_) sink_->stop();
}

void FilmPlayer::replaceItem(std::shared_ptr<play::FrameSource> source) {
  // The playhead moves on at the item's own rate, a 60 fps take's frame by
  // frame too, and never slower than 24 times a second.
  const double fps = source ? source->frameRate() : 24;
  // Whole milliseconds: 25 fps gives 40, 60 fps gives 16, and 12 fps is raised to 24 and gives 41.
  // An unusable rate counts as 24.
  ticker_.setInterval(static_cast<int>(1000 / std::clamp(std::isfinite(fps) ? fps : 24, 24.0, 60.0)));
  engine_->replace(std::move(source));
}

void FilmPlayer::setRate(double rate) {
  engine_->setRate(rate);
}

// Turns the instant into a time on the clock the engine runs by. If `at` is 0.3 s ahead and the
// pair's clock reads 12.0, the engine starts at 12.3; a past instant gives 0 ahead.
void FilmPlayer::startAt(double seconds, std::chrono::steady_clock::time_point at, double rate) {
  double ahead = std::chrono::duration<double>(at - std::chrono::steady_clock::now()).count();
  if (!std::isfinite(ahead)) return;
  ahead = std::max(0.0, ahead);
  double clockAt = play::PlaybackEngine::steadySeconds() + ahead;
  if (pair_) {
    // The pre-rolled sound waits in the output as long as the picture waits.
    pair_->leadIn(side_, rate > 0 ? ahead : 0);
    clockAt = pair_->now() + ahead;
  } else if (sink_) {
    // Set before the engine starts, because the silence goes in front of the next generation's
    // first block. At any rate other than 1, no silence is queued here.
    feed_->leadIn(rate == 1 ? ahead : 0);
  }
  engine_->startAt(seconds, clockAt, rate);
}

void FilmPlayer::seek(double seconds, std::function<void(bool)> done) {
  QPointer<FilmPlayer> self(this);
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
  engine_->seek(seconds, [self, shared](bool finished) {
    // Without a callback there is nothing to queue to the main thread.
    if (!*shared) return;
    // Told on the main thread, also when the seek was overtaken on it.
    QMetaObject::invokeMethod(
        self.data(),
        [self, shared, finished] {
          // If the player goes before the queued call arrives, `done` is not called.
          if (self) (*shared)(finished);
        },
        Qt::QueuedConnection);
  });
}

void FilmPlayer::setFrameSink(std::function<void(const play::VideoFrame&)> sink) {
  // The lock is held while a frame is delivered, so the old sink is no longer running once this
  // returns. A sink must not call this itself: the mutex is not recursive.
  std::lock_guard guard(frameSink_->lock);
  frameSink_->sink = std::move(sink);
}

void FilmPlayer::setVolume(float volume) {
  // 1.4 becomes 1; a value that isn't finite becomes full level.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  applyLevel();
}

void FilmPlayer::setMuted(bool muted) {
  muted_ = muted;
  applyLevel();
}

void FilmPlayer::applyLevel() {
  // Mute leaves volume_ alone, so unmuting brings the old level back. A side of a pair has no sink
  // of its own and only remembers both values.
  if (sink_) sink_->setVolume(muted_ ? 0.0 : double(volume_));
}

}  // namespace korvessan
