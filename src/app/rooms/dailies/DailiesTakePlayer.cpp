/*
 * Drives one FilmPlayer for a single take and mirrors its state into properties a view can bind
 * to. Frames run from the player through a sink into a mailbox, while its ticks, end and failure
 * signals update the position and the playing flag. load() swaps the item when the path changes,
 * hooks up the signals and then seeks; seek(), toggle() and setRate() act on the item that is
 * there. Whatever sets the playing flag calls keepAwake() right after, so the two stay in step.
 * stop() unhooks the signals and forgets the path, so the next load() starts afresh.
 */
#include "app/rooms/dailies/DailiesTakePlayer.hpp"

#include "app/kit/DesktopKeepAwake.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/models/AppPreferences.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/MediaAsset.hpp"
#include "media/play/TakeSource.hpp"

#include <QImage>
#include <QPointer>

#include <cmath>
#include <filesystem>

namespace korvessan {

DailiesTakePlayer::DailiesTakePlayer(QObject* parent)
    : DailiesTakePlayer(QString::fromStdString(AppPreferences::string(AppPreferences::Key::audioOutput)),
                        DesktopBus::shared(), parent) {}

DailiesTakePlayer::DailiesTakePlayer(const QString& audioDevice, DesktopBus& bus, QObject* parent)
    : QObject(parent),
      surface_(std::make_unique<FrameMailbox>()),
      player_(std::make_unique<FilmPlayer>(audioDevice)),
      awake_(std::make_unique<DesktopKeepAwake>(bus)) {
  awake_->setReason(awakeReason);
  // The sink holds a plain pointer to the mailbox that surface_ owns, which is why the destructor
  // clears the sink first.
  FrameMailbox* box = surface_.get();
  player_->setFrameSink([box](const play::VideoFrame& frame) {
    // A take of sound alone hands empty frames: the last picture stays.
    if (!frame.rgba || frame.width <= 0 || frame.height <= 0) return;
    // QImage only wraps the frame's bytes here, four per pixel: a row 1920 wide takes 7680. The
    // copy() below gives the mailbox a picture that doesn't depend on the frame's buffer.
    QImage image(frame.rgba->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888);
    box->post(image.copy());
  });
  connect(player_.get(), &FilmPlayer::failed, this, [this](const QString& message) {
    setPlaying(false);
    keepAwake();
    setProblem(message);
  });
}

DailiesTakePlayer::~DailiesTakePlayer() {
  // The engine stops before the mailbox its frames go to.
  player_->setFrameSink({});
  player_.reset();
}

void DailiesTakePlayer::setMuted(bool muted) {
  player_->setMuted(muted);
  ++muteApplied_;
  if (muted_ == muted) return;
  muted_ = muted;
  Q_EMIT mutedChanged();
}

void DailiesTakePlayer::load(const MediaAsset* asset, double at, bool autoplay) {
  if (!asset) return;
  // stop() empties path_, so even the same take is opened again after it.
  if (!path_ || *path_ != asset->path) {
    path_ = asset->path;
    std::error_code error;
    // With the error code given, a path that can't be examined counts as missing instead of
    // throwing.
    bool there = !asset->path.empty() && std::filesystem::exists(asset->path, error);
    setMissing(!there);
    std::shared_ptr<play::FrameSource> source;
    QString problem;
    if (there) {
      try {
        source = std::make_shared<play::TakeSource>(asset->path);
      } catch (const KorvessanError& e) {
        problem = QString::fromUtf8(e.what());
      }
    }
    setProblem(problem);
    // Runs with a null source too, when the file is gone or unreadable, so the former take doesn't
    // stay loaded.
    player_->replaceItem(std::move(source));
    // Must follow replaceItem(), because it reads the id of the current item.
    observe();
  }
  // Seeks for a missing take as well, which makes the position show the time it was opened at.
  seek(at);
  if (autoplay && !missing_ && player_->hasItem()) {
    player_->play();
    setPlaying(true);
    keepAwake();
  }
}

void DailiesTakePlayer::seek(double seconds) {
  double t = std::isfinite(seconds) && seconds >= 0 ? seconds : 0;
  // Set before the player answers, so the playhead moves at once; ticks are ignored until the seek
  // ends.
  setPosition(t);
  setSeeking(true);
  // Two quick seeks take the numbers 1 and 2; when the answer to 1 arrives, seeks_ is 2 and it is
  // dropped.
  int generation = ++seeks_;
  // The answer may come after this object is gone, which the guarded pointer detects.
  QPointer<DailiesTakePlayer> self(this);
  player_->seek(t, [self, generation, t](bool finished) {
    // Only the newest seek ends the seeking; an overtaken one leaves the position to it.
    if (!self || self->seeks_ != generation) return;
    self->setSeeking(false);
    if (finished) self->setPosition(t);
  });
}

void DailiesTakePlayer::toggle() {
  if (player_->rate() != 0)
    player_->pause();
  else
    player_->play();
  // Read back from the player instead of assumed from the request.
  setPlaying(player_->rate() != 0);
  keepAwake();
}

void DailiesTakePlayer::stop() {
  player_->pause();
  setPlaying(false);
  keepAwake();
  disconnect(tickLink_);
  disconnect(endLink_);
  // Empty links make observing() answer false and let observe() connect the tick again.
  tickLink_ = endLink_ = {};
  path_.reset();
  player_->replaceItem(nullptr);
}

void DailiesTakePlayer::setRate(double rate) {
  if (!std::isfinite(rate)) return;
  player_->setRate(rate);
  setPlaying(rate != 0);
  keepAwake();
}

double DailiesTakePlayer::rate() const {
  return player_->rate();
}

void DailiesTakePlayer::keepAwake() {
  // awakeOn_ remembers what was last asked for, so the desktop is only called on a change.
  if (awakeOn_ == playing_) return;
  awakeOn_ = playing_;
  awake_->set(playing_);
}

void DailiesTakePlayer::observe() {
  // The tick serves whichever item is loaded and is connected once. The end link holds one item's
  // id and is made anew for each item.
  if (!tickLink_)
    tickLink_ = connect(player_.get(), &FilmPlayer::tick, this, [this] {
      // A missing take has no playhead of its own: the time it was opened at
      // stays, not the engine's zero.
      if (seeking_ || !player_->hasItem()) return;
      double t = player_->currentTime();
      if (!std::isfinite(t)) return;
      setPosition(t);
      setPlaying(player_->rate() != 0);
      // Either end of the take pauses the player; the hold ends with it.
      keepAwake();
    });
  disconnect(endLink_);
  uint64_t item = player_->currentItem();
  endLink_ = connect(player_.get(), &FilmPlayer::itemEnded, this, [this, item](quint64 ended) {
    // An end reported late for a replaced item must not mark the new one as stopped.
    if (ended != item) return;
    setPlaying(false);
    keepAwake();
  });
}

void DailiesTakePlayer::setPosition(double seconds) {
  if (position_ == seconds) return;
  position_ = seconds;
  Q_EMIT positionChanged();
}

void DailiesTakePlayer::setPlaying(bool playing) {
  if (playing_ == playing) return;
  playing_ = playing;
  Q_EMIT playingChanged();
}

void DailiesTakePlayer::setMissing(bool missing) {
  if (missing_ == missing) return;
  missing_ = missing;
  Q_EMIT missingChanged();
}

void DailiesTakePlayer::setSeeking(bool seeking) {
  if (seeking_ == seeking) return;
  seeking_ = seeking;
  Q_EMIT seekingChanged();
}

void DailiesTakePlayer::setProblem(const QString& problem) {
  if (problem_ == problem) return;
  problem_ = problem;
  Q_EMIT problemChanged();
}

}  // namespace korvessan
