#pragma once

// The sound output and the clock two linked players share. Each player hands
// its sound blocks to its own input; one audio sink reads both through the
// two-input mixer, the heard side at gain 1 and the other at 0, so switching
// sides is a gain change without a gap. While the pair plays and an output
// device exists the clock follows that output; otherwise (no device, paused)
// it runs on the steady clock.

#include "media/play/PairClock.hpp"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

namespace korvessan {

class PairOutput : public QObject {
  Q_OBJECT
public:
  // `audioDevice`: a device id of QMediaDevices; empty for the default output.
  explicit PairOutput(const QString& audioDevice = {}, QObject* parent = nullptr);
  ~PairOutput() override;

  // Seconds of the shared clock, from any thread.
  double now() const { return clock_.now(); }
  // The clock's seconds at a steady-clock instant.
  double at(std::chrono::steady_clock::time_point instant) const;
  bool followsSound() const { return clock_.followsSound(); }
  bool hasDevice() const { return sink_ != nullptr; }

  void setHeard(int side) { mixer_.setHeard(side); }
  int heard() const { return mixer_.heard(); }
  float gain(int side) const { return mixer_.gain(side); }

  // From a player's engine thread: a block of 48 kHz stereo of `side`. A new
  // generation drops what that side had queued.
  void add(int side, uint64_t generation, std::vector<float> samples);
  // Silence put before the next generation of `side`: its start is that far ahead.
  void leadIn(int side, double seconds);
  // Playing, the clock follows the output when there is one.
  void setPlaying(bool playing);

  // What the output reads next: `frames` stereo frames, mixed (any thread).
  std::vector<float> read(size_t frames);

  class Inputs;

private:
  PlaybackClock clock_;
  TwoInputMixer mixer_;
  std::shared_ptr<Inputs> inputs_;
  std::unique_ptr<QAudioSink> sink_;
  bool playing_ = false;
};

}  // namespace korvessan
