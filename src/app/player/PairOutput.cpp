/*
 * Mixes the sound of two players into one output and gives both a common clock. Each side queues
 * blocks through add(); the audio sink, or a caller of read(), drains both queues together in
 * mixInto(), which also counts the frames read. While playing with an output, that count is the
 * clock's source; otherwise the clock has no sound source. Inputs guards queues and count with one
 * lock, as blocks and reads may come from different threads.
 */
#include "app/player/PairOutput.hpp"

#include "core/support/KorvessanLog.hpp"
#include "media/play/FrameSource.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace korvessan {

// Both sides' queued sound, read by the sink (or a test) through the mixer.
class PairOutput::Inputs : public QIODevice {
public:
  // Keeps only a reference, so the mixer must outlive every read through this device.
  explicit Inputs(const TwoInputMixer& mixer) : mixer_(mixer) {}

  void add(int side, uint64_t generation, std::vector<float> samples) {
    std::lock_guard guard(lock_);
    Input& in = inputs_.at(static_cast<size_t>(side));
    // Generations are kept per side: a seek on one clears its queue and leaves the other's sound
    // alone.
    if (generation != in.generation) {
      in.generation = generation;
      in.queue.clear();
      // Rounded to frames before multiplying by the channels, so the sound after it begins on a
      // whole frame. 0.25 s at 48 kHz is 12000 frames.
      auto silence = static_cast<size_t>(std::llround(in.leadIn * play::soundRate)) * play::soundChannels;
      in.queue.assign(silence, 0.0f);
      in.leadIn = 0;
    }
    in.queue.insert(in.queue.end(), samples.begin(), samples.end());
  }
  void leadIn(int side, double seconds) {
    std::lock_guard guard(lock_);
    inputs_.at(static_cast<size_t>(side)).leadIn = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0) : 0.0;
  }
  // Seconds of sound the output has played so far, once it has read any.
  std::optional<double> seconds() const {
    std::lock_guard guard(lock_);
    if (!started_) return std::nullopt;
    // Time of the shared output, not of either item. It is below zero until more than the latency
    // has been read: 0.02 s read with 0.1 s latency gives -0.08.
    return static_cast<double>(read_) / play::soundRate - latency_;
  }
  void setLatency(double seconds) {
    std::lock_guard guard(lock_);
    latency_ = seconds;
  }
  // `samples` counts single floats and must be a whole number of frames, or read_ loses the
  // remainder.
  void mixInto(float* out, size_t samples) {
    std::lock_guard guard(lock_);
    std::array<std::vector<float>, 2> taken;
    for (size_t side = 0; side < 2; ++side) {
      std::deque<float>& queue = inputs_[side].queue;
      size_t have = std::min(samples, queue.size());
      // Zeros first, so a side that runs short is silent for the rest while the other plays on.
      taken[side].assign(samples, 0.0f);
      std::copy_n(queue.begin(), have, taken[side].begin());
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(have));
    }
    mixer_.mix(taken[0].data(), taken[1].data(), out, samples);
    started_ = true;
    // Counts the full request even when both queues were empty: the common clock must not stall
    // because one side is late.
    read_ += static_cast<int64_t>(samples / play::soundChannels);
  }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 16; }

protected:
  qint64 readData(char* data, qint64 maxSize) override {
    auto wanted = static_cast<size_t>(maxSize) / sizeof(float) / play::soundChannels * play::soundChannels;
    // No lock here: mixInto() takes it, and the mutex can't be locked twice.
    mixInto(reinterpret_cast<float*>(data), wanted);
    return static_cast<qint64>(wanted * sizeof(float));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  struct Input {
    uint64_t generation = 0;
    std::deque<float> queue;
    double leadIn = 0;
  };
  const TwoInputMixer& mixer_;
  mutable std::mutex lock_;
  std::array<Input, 2> inputs_;
  int64_t read_ = 0;
  double latency_ = 0;
  bool started_ = false;
};

PairOutput::PairOutput(const QString& audioDevice, QObject* parent)
    : QObject(parent), inputs_(std::make_shared<Inputs>(mixer_)) {
  QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (!audioDevice.isEmpty())
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
      if (QString::fromUtf8(d.id()) == audioDevice) device = d;
  // Each early return leaves sink_ empty, and setPlaying() then gives the clock no sound source.
  if (device.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(play::soundRate);
  format.setChannelCount(play::soundChannels);
  format.setSampleFormat(QAudioFormat::Float);
  if (!device.isFormatSupported(format)) {
    KorvessanLog::warning("The sound output can't play 48 kHz stereo; the comparison plays without sound.", "app");
    return;
  }
  sink_ = std::make_unique<QAudioSink>(device, format);
  inputs_->open(QIODevice::ReadOnly);
  sink_->start(inputs_.get());
  if (sink_->error() != QAudio::NoError) {
    // An output that would not start leaves the pair on the steady clock.
    sink_.reset();
    return;
  }
  inputs_->setLatency(static_cast<double>(sink_->bufferSize()) / (play::soundRate * play::soundChannels * 4.0));
}

PairOutput::~PairOutput() {
  // The clock lets go of the sound before the output stops, and the sink stops before the inputs
  // it reads from are released.
  clock_.setSoundSource({});
  if (sink_) sink_->stop();
}

// Carries a steady-clock instant over to the pair's clock: 2 s ahead with the clock at 5 gives 7.
// A past instant gives a time before now.
double PairOutput::at(std::chrono::steady_clock::time_point instant) const {
  const double ahead = std::chrono::duration<double>(instant - std::chrono::steady_clock::now()).count();
  return clock_.now() + ahead;
}

void PairOutput::add(int side, uint64_t generation, std::vector<float> samples) {
  // Inputs would throw on another index; here such a block is dropped.
  if (side != 0 && side != 1) return;
  inputs_->add(side, generation, std::move(samples));
}

void PairOutput::leadIn(int side, double seconds) {
  if (side != 0 && side != 1) return;
  inputs_->leadIn(side, seconds);
}

void PairOutput::setPlaying(bool playing) {
  // A repeated call must not set the clock's source again in the middle of playing.
  if (playing == playing_) return;
  playing_ = playing;
  if (playing && sink_) {
    // The sink reads from construction on, so the count also grows while paused; the clock follows
    // it only while playing.
    std::weak_ptr<Inputs> inputs = inputs_;
    clock_.setSoundSource([inputs]() -> std::optional<double> {
      if (auto in = inputs.lock()) return in->seconds();
      return std::nullopt;
    });
  } else {
    clock_.setSoundSource({});
  }
}

// Pulls sound as the sink does and moves the same count forward, so the pair can be run without a
// device. Missing sound comes back as silence.
std::vector<float> PairOutput::read(size_t frames) {
  std::vector<float> out(frames * play::soundChannels, 0.0f);
  inputs_->mixInto(out.data(), out.size());
  return out;
}

}  // namespace korvessan
