#pragma once

// Plays one item at a time from a frame source on a thread of its own: a
// seek draws the exact frame and shows it at once; playing keeps a few
// frames drawn ahead and shows each when its time comes, dropping those that
// come too late; sound goes out in short blocks ahead of the playhead. Only
// the newest seek lands: one that a newer seek overtakes completes with
// false. Everything given to the sinks is handed over on the engine's thread.

#include "media/play/FrameSource.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace korvessan::play {

class PlaybackEngine {
public:
  struct Sinks {
    std::function<void(const VideoFrame&)> frame;
    // A block of 48 kHz stereo starting at `start` s of the item. A new
    // `generation` means the sound before it no longer plays: drop what is queued.
    std::function<void(uint64_t generation, double start, std::vector<float> samples)> sound;
    // The item reached its end while playing forward; once per arrival.
    std::function<void(uint64_t item)> ended;
    // A frame could not be drawn while playing; playback pauses.
    std::function<void(const std::string& message)> failed;
  };
  // Seconds of a steady clock.
  using Clock = std::function<double()>;
  static double steadySeconds();

  // Frames kept drawn ahead while playing.
  static constexpr size_t minAhead = 3;
  static constexpr size_t maxAhead = 6;
  // Sound given ahead of the playhead, in blocks of this length.
  static constexpr double soundAhead = 0.5;
  static constexpr double soundBlock = 0.1;

  explicit PlaybackEngine(Sinks sinks, Clock clock = steadySeconds);
  ~PlaybackEngine();
  PlaybackEngine(const PlaybackEngine&) = delete;
  PlaybackEngine& operator=(const PlaybackEngine&) = delete;

  // Puts `source` in play (none: nothing), paused at 0, and answers its item
  // number. Seeks in flight complete with false.
  uint64_t replace(std::shared_ptr<FrameSource> source);
  // 0 pauses; a negative rate steps frames backwards in time, silently.
  void setRate(double rate);
  double rate() const;
  // Stands at `seconds` with its frame shown and its sound queued, and runs
  // on from there with `rate` once the clock reaches `clockAt` (seconds of
  // the engine's clock). A rate of 0 only stands there.
  void startAt(double seconds, double clockAt, double rate);
  // Moves the playhead to `seconds` (clamped to the item) and shows the frame
  // there; `done` gets true once it shows, false when overtaken or failed.
  void seek(double seconds, std::function<void(bool finished)> done = {});
  double currentTime() const;
  uint64_t item() const;
  double duration() const;
  // While sound plays at rate 1, where the listener is in the sound of
  // `generation` (seconds of the item), when it knows; the steady clock otherwise.
  void setSoundClock(std::function<std::optional<double>(uint64_t generation)> clock);

  // Which of the frames drawn ahead (in playing order) the playhead at `at`
  // shows: the newest whose time has come; the frames before it are dropped.
  // `onTime`: played forward, only as long as its own frame lasts: a frame
  // whose successor's time has come is dropped, never shown late. Two
  // players on one clock that both choose so show the same frame at the same
  // moment, however unevenly each draws.
  struct Pick {
    size_t dropped = 0;  // taken off the front unshown
    bool show = false;   // the next front frame shows now
  };
  static Pick pick(const std::deque<VideoFrame>& ahead, double at, double fps, double rate, bool onTime);
  // A player alone shows a late frame rather than none; a player beside
  // another on one clock shows frames on time only.
  void setOnTimeOnly(bool onTime);

  struct Counts {
    int64_t drawn = 0;
    int64_t shown = 0;
    int64_t dropped = 0;
  };
  Counts counts() const;

private:
  struct Seek {
    double target = 0;
    std::function<void(bool)> done;
  };
  void run();
  double positionLocked() const;
  void reanchorLocked(double at);

  Sinks sinks_;
  Clock clock_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool quit_ = false;

  std::shared_ptr<FrameSource> source_;
  uint64_t item_ = 0;
  double duration_ = 0;
  double fps_ = 24;
  double rate_ = 0;
  bool onTime_ = false;
  double anchorPosition_ = 0;
  double anchorClock_ = 0;
  std::function<std::optional<double>(uint64_t)> soundClock_;
  std::optional<Seek> pendingSeek_;
  bool drawing_ = false;
  uint64_t generation_ = 0;  // changes with every seek, rate change and item
  std::deque<VideoFrame> ahead_;
  double nextDraw_ = 0;
  bool preroll_ = false;  // the next frame drawn is the start's own
  // Clock seconds a frame has recently taken to draw: it rises with a slow
  // frame at once and falls back slowly.
  double drawTime_ = 0;
  double soundCursor_ = 0;
  bool endReported_ = false;
  Counts counts_;
  std::thread thread_;
};

}  // namespace korvessan::play
