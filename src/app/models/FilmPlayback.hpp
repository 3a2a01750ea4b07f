#pragma once

// The film's playback and the cut on screen: the cut chosen to watch, the
// revision it plays, the playhead, the film's one player and the playable
// preparation of what it shows (compiled off the main thread, the newest
// preparation winning), seeks with one in flight, play, steps and shuttle.
// Owned by the film model and reached as `film.playback()`; each field tells
// its own signal, and the film model's `derivedChanged` after it.

#include "core/model/Project.hpp"
#include "core/model/ReviewComment.hpp"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace korvessan {

class CompiledSequence;
class FilmModel;
class FilmPlayer;

class FilmPlayback : public QObject {
  Q_OBJECT
public:
  explicit FilmPlayback(FilmModel& film);
  ~FilmPlayback() override;

  // A live film's player and its observers; a preview has none.
  void open();
  // Cancels the preparation in flight and empties the player.
  void close();
  // Lets the screen sleep again if playing held it awake.
  void release();

  // --- Observed fields ---------------------------------------------------------

  // The kept cut being watched; none means the newest.
  const std::optional<std::string>& watchedCutID() const { return watchedCutID_; }
  // The project revision on screen and played.
  const std::optional<Project>& displayed() const { return displayed_; }
  double position() const { return position_; }
  bool playing() const { return playing_; }
  // The frame display shows for a moment after small steps.
  bool showsFrames() const { return showsFrames_; }
  bool isPreparing() const { return isPreparing_; }

  void setWatchedCutID(std::optional<std::string> value);
  void setDisplayed(std::optional<Project> value);
  void setPosition(double value);
  void setPlaying(bool value);
  void setShowsFrames(bool value);
  void setIsPreparing(bool value);

  // --- The player and what it plays ----------------------------------------------

  // None in a preview.
  FilmPlayer* player() const { return player_.get(); }
  const std::shared_ptr<const CompiledSequence>& compiled() const { return compiled_; }
  // Compiles started so far: a reload of the same revision starts none.
  int64_t compileCount() const { return compileCount_; }

  // The length in seconds of the sequence on screen (NaN without seconds, 0
  // without a sequence) and its frame rate (24 without one).
  double sequenceDuration() const;
  double sequenceFrameRate() const;
  // The last frame's time, where "Go to end" lands: the length less one
  // frame, never below 0; 0 without a length.
  double lastFrameTime() const;
  // The take under the playhead on the story layer, or none.
  std::optional<std::string> takeUnderPlayhead() const;
  // Reads the revision the watched cut plays when it is not the one shown.
  void loadDisplayed(bool force);
  // Makes the displayed sequence playable, unless nothing that changes its
  // picture changed and `force` is false.
  void preparePlayback(bool force);
  void seek(double seconds);
  void togglePlayback();
  void step(double frames);
  void shuttle(double rate);
  // None: the latest cut.
  void watch(const std::optional<ReviewCut>& cut);

Q_SIGNALS:
  void watchedCutIDChanged();
  void displayedChanged();
  void positionChanged();
  void playingChanged();
  void showsFramesChanged();
  void isPreparingChanged();

private:
  template <class T>
  void assign(T& field, T value, void (FilmPlayback::*signal)());
  void told(void (FilmPlayback::*signal)());
  bool takesMoved() const;
  void chaseSeek();
  void playerTick();
  void itemEnded(uint64_t item);
  std::string playbackKey(const Project& shown, const Sequence& sequence) const;
  // Asks the platform to keep the screen awake while playing, once per change.
  void holdAwake();

  FilmModel& film_;
  std::optional<std::string> watchedCutID_{};
  std::optional<Project> displayed_{};
  double position_ = 0;
  bool playing_ = false;
  bool showsFrames_ = false;
  bool isPreparing_ = false;

  bool awake_ = false;
  std::unique_ptr<FilmPlayer> player_;
  std::shared_ptr<const CompiledSequence> compiled_;
  std::string renderKey_;
  // Play was asked for as the cut began to be prepared again.
  bool playWhenReady_ = false;
  uint64_t preparation_ = 0;  // the number of the preparation in flight, 0 for none
  uint64_t preparations_ = 0;
  std::shared_ptr<std::stop_source> preparationStop_;
  std::optional<double> pendingSeek_;
  std::optional<double> seekTarget_;
  bool seeking_ = false;
  std::unique_ptr<QTimer> framesHide_;
  int64_t compileCount_ = 0;
};

}  // namespace korvessan
