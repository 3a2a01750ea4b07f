#pragma once

// Two versions of the film side by side: each side one edit revision,
// compiled into its own player. Linked, both sides run on one playhead and
// start at one instant, a tenth of a second after `play()`; only the heard
// side's sound goes out. Lives on the main thread. The stage makes one per
// comparison, loads it once, and tears it down when it leaves.

#include "app/kit/PlayerSurface.hpp"
#include "core/assets/Looks.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
class FilmPlayer;
class PairOutput;
struct Project;

namespace play {
class FrameSource;
}

// One side's player as the comparison drives it. The real one is a
// `FilmPlayer` on the pair's clock and sound output; tests give fakes.
class ABSidePlayer {
public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~ABSidePlayer() = default;
  virtual bool hasItem() const = 0;
  // The item stands ready to start at an instant (its first frame drawn).
  virtual bool itemReady() const = 0;
  // None clears the item.
  virtual void replaceItem(std::shared_ptr<play::FrameSource> source) = 0;
  // Exact; `done` runs on the main thread, finished or overtaken.
  virtual void seek(double seconds, std::function<void()> done) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // Pre-rolls `seconds` and starts there at `at` with `rate`.
  virtual void startAt(double seconds, Instant at, double rate) = 0;
  virtual double rate() const = 0;
  virtual double currentTime() const = 0;
  // The periodic observer: `tick` gets the player's time every 1/24 s on
  // the main thread until it is removed.
  virtual void observe(std::function<void(double seconds)> tick) = 0;
  virtual void stopObserving() = 0;
};

class ABPlayback : public QObject {
  Q_OBJECT
  // Per side, index 0 is A: true once its picture stands at the playhead.
  Q_PROPERTY(QVariantList ready READ readyList NOTIFY readyChanged)
  // Per side: it cannot be played (no revision, no film state there, or the compile failed).
  Q_PROPERTY(QVariantList missing READ missingList NOTIFY missingChanged)
  // The shared playhead in seconds, as the transport shows it.
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
  // The side whose sound is heard; setting it applies the audible rule.
  Q_PROPERTY(int audible READ audible WRITE setAudible NOTIFY audibleChanged)
  // Both sides follow one playhead; unlinked only the heard side plays.
  Q_PROPERTY(bool synced READ synced NOTIFY syncedChanged)
  // Where each side's pictures go, for a `PlayerSurface`'s source.
  Q_PROPERTY(korvessan::FrameMailbox* surfaceA READ surfaceA CONSTANT)
  Q_PROPERTY(korvessan::FrameMailbox* surfaceB READ surfaceB CONSTANT)

public:
  // Which version a side plays: the film's edit revision, and the sequence
  // handed to the compiler (none: the film's first sequence).
  struct Side {
    std::optional<int64_t> revision;
    std::optional<std::string> sequenceID;
  };

  // What a side is compiled with; runs on a worker thread, throws
  // `KorvessanError` on failure and "cancelled" when `stop` is requested.
  using Compile = std::function<std::shared_ptr<play::FrameSource>(
      const Project& project, const std::optional<std::string>& sequenceID, const std::filesystem::path& cacheDirectory,
      const std::optional<LookContext>& looks, std::stop_token stop)>;

  // Two `FilmPlayer`s on one clock and one sound output; sides compiled by the renderer.
  explicit ABPlayback(QObject* parent = nullptr);
  // Given players and compiler (tests).
  ABPlayback(std::array<std::unique_ptr<ABSidePlayer>, 2> players, Compile compile, QObject* parent = nullptr);
  ~ABPlayback() override;

  ABSidePlayer& player(int side) const { return *players_.at(static_cast<size_t>(side)); }
  // The real players and the pair's output; none with given players.
  FilmPlayer* filmPlayer(int side) const;
  PairOutput* output() const { return output_.get(); }
  FrameMailbox* surfaceA() const { return surfaces_[0].get(); }
  FrameMailbox* surfaceB() const { return surfaces_[1].get(); }
  Q_INVOKABLE korvessan::FrameMailbox* surface(int side) const;

  const std::array<bool, 2>& ready() const { return ready_; }
  const std::array<bool, 2>& missing() const { return missing_; }
  Q_INVOKABLE bool isReady(int side) const;
  Q_INVOKABLE bool isMissing(int side) const;
  double position() const { return position_; }
  void setPosition(double seconds);
  bool playing() const { return playing_; }
  int audible() const { return audible_; }
  void setAudible(int side);
  bool synced() const { return synced_; }

  // The side that drives the playhead, and the sides that play together.
  int lead() const;
  std::vector<int> active() const;
  // Player j is heard exactly when j is `audible`.
  Q_INVOKABLE void applyAudible();

  // Returns at once; pictures arrive through `ready` and `missing`. Only the
  // first two sides are used. Load once per playback.
  void load(FilmModel& model, const std::vector<Side>& sides, double start);
  Q_INVOKABLE void play();
  Q_INVOKABLE void pause();
  Q_INVOKABLE void toggleSync();
  // The stage's strip: the playhead moves to `seconds` (never below 0) and
  // the sides that play together seek there exactly, without waiting.
  Q_INVOKABLE void scrub(double seconds);
  Q_INVOKABLE void tearDown();

  // Loads running (started and not yet landed or cancelled); periodic observers held.
  int runningLoads() const;
  int observers() const;

Q_SIGNALS:
  void readyChanged();
  void missingChanged();
  void positionChanged();
  void playingChanged();
  void audibleChanged();
  void syncedChanged();

private:
  QVariantList readyList() const;
  QVariantList missingList() const;
  void setPlaying(bool value);
  void setReady(int side);
  void setMissing(int side);
  void loadSide(int side, std::shared_ptr<const Project> project, std::optional<std::string> sequenceID,
                std::filesystem::path cache, std::optional<LookContext> looks);
  void landSide(int side, uint64_t generation, std::shared_ptr<play::FrameSource> source, bool cancelled);
  void follow(int side, double seconds);

  std::unique_ptr<PairOutput> output_;
  std::array<std::unique_ptr<ABSidePlayer>, 2> players_;
  std::array<std::unique_ptr<FrameMailbox>, 2> surfaces_;
  Compile compile_;
  std::array<bool, 2> ready_{false, false};
  std::array<bool, 2> missing_{false, false};
  double position_ = 0;
  bool playing_ = false;
  int audible_ = 0;
  bool synced_ = true;
  std::array<bool, 2> observed_{false, false};
  // Loads in flight carry the generation they began in; tear-down moves it on.
  uint64_t generation_ = 0;
  std::vector<std::shared_ptr<std::stop_source>> tasks_;
  std::array<bool, 2> loading_{false, false};
};

}  // namespace korvessan
