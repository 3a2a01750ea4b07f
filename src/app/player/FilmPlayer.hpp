#pragma once

// The film's one player: the playback engine on Qt's main thread. Seeks
// complete, the tick runs and the end of an item is told on the main thread;
// pictures go to the frame sink from the engine's thread (a view's mailbox).
// Sound plays through the output device the "audioOutput" preference names
// (the default output otherwise); while it plays, its position is the clock.

#include "media/play/PlaybackEngine.hpp"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QAudioSink;

namespace korvessan {

class SoundFeed;
class DesktopKeepAwake;
class PairOutput;

class FilmPlayer : public QObject {
  Q_OBJECT
public:
  // `audioDevice`: a device id of QMediaDevices; empty for the default output.
  explicit FilmPlayer(const QString& audioDevice = {}, QObject* parent = nullptr);
  // One side of a pair: frames shown by the pair's clock, sound into its
  // output's input `side`. The pair outlives the player.
  FilmPlayer(PairOutput& pair, int side, QObject* parent = nullptr);
  ~FilmPlayer() override;

  // None removes the item. A new item starts paused at 0.
  void replaceItem(std::shared_ptr<play::FrameSource> source);
  bool hasItem() const { return engine_->item() != 0; }
  uint64_t currentItem() const { return engine_->item(); }
  double duration() const { return engine_->duration(); }

  void play() { setRate(1); }
  void pause() { setRate(0); }
  void setRate(double rate);
  double rate() const { return engine_->rate(); }
  double currentTime() const { return engine_->currentTime(); }
  // The sound's level, 0 to 1, and its mute; kept while no output exists.
  void setVolume(float volume);
  void setMuted(bool muted);
  float volume() const { return volume_; }
  bool muted() const { return muted_; }
  // Pre-rolls the frame and sound at `seconds` and plays on from there with
  // `rate` at the steady-clock instant `at` (a past instant starts at once).
  void startAt(double seconds, std::chrono::steady_clock::time_point at, double rate);
  // Exact (no tolerance); `done` runs on the main thread, false when a newer seek overtook it.
  void seek(double seconds, std::function<void(bool finished)> done = {});

  // Where pictures go, from the engine's thread.
  void setFrameSink(std::function<void(const play::VideoFrame&)> sink);
  play::PlaybackEngine::Counts counts() const { return engine_->counts(); }

Q_SIGNALS:
  // Every 1/24 s while the player exists.
  void tick();
  void itemEnded(quint64 item);
  void failed(const QString& message);

private:
  void start(play::PlaybackEngine::Clock clock,
             std::function<void(uint64_t generation, double start, std::vector<float> samples)> sound);
  struct FrameRelay {
    std::mutex lock;
    std::function<void(const play::VideoFrame&)> sink;
  };
  std::shared_ptr<FrameRelay> frameSink_;
  std::shared_ptr<SoundFeed> feed_;
  std::unique_ptr<QAudioSink> sink_;
  // A side of a pair keeps the screen awake itself; the film's own player
  // leaves that to its model, which asks the desktop layer.
  std::unique_ptr<DesktopKeepAwake> keepAwake_;
  PairOutput* pair_ = nullptr;
  int side_ = 0;
  QTimer ticker_;
  std::unique_ptr<play::PlaybackEngine> engine_;
  float volume_ = 1;
  bool muted_ = false;
  void applyLevel();
};

}  // namespace korvessan
