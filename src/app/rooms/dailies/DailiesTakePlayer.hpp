#pragma once

// Plays the one take the take viewer shows, over a player of its own: the
// position shown (at once on a seek, then from the player 24 times a
// second), whether it plays, whether the take's file is gone, its mute, and
// the screen kept awake while it plays. Main thread only.

#include "app/player/FilmPlayer.hpp"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace korvessan {

class DesktopBus;
class DesktopKeepAwake;
class FrameMailbox;
struct MediaAsset;

class DailiesTakePlayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(double position READ position NOTIFY positionChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
  Q_PROPERTY(bool missing READ missing NOTIFY missingChanged)
  Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
  Q_PROPERTY(bool seeking READ seeking NOTIFY seekingChanged)
  // The file is there but couldn't be read: why, in a sentence; else empty.
  Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
  // Where the pictures go, for a PlayerSurface.
  Q_PROPERTY(korvessan::FrameMailbox* surface READ surface CONSTANT)

public:
  static inline const QString awakeReason = QStringLiteral("Playing a take");

  // The sound plays through the output the "audioOutput" preference names;
  // the screen saver is asked on the session bus (`bus`, which outlives it).
  explicit DailiesTakePlayer(QObject* parent = nullptr);
  DailiesTakePlayer(const QString& audioDevice, DesktopBus& bus, QObject* parent = nullptr);
  ~DailiesTakePlayer() override;

  double position() const { return position_; }
  bool playing() const { return playing_; }
  bool missing() const { return missing_; }
  bool muted() const { return muted_; }
  // Every assignment reaches the player, also an unchanged one.
  void setMuted(bool muted);
  bool seeking() const { return seeking_; }
  QString problem() const { return problem_; }
  FrameMailbox* surface() const { return surface_.get(); }

  // No asset: nothing at all changes. The path already loaded only seeks
  // (and plays when asked); another path replaces the item.
  void load(const MediaAsset* asset, double at, bool autoplay);
  // Below 0 or not a number seeks to 0. Frame-exact.
  Q_INVOKABLE void seek(double seconds);
  Q_INVOKABLE void toggle();
  // Pauses and unloads; the position, missing and mute stay.
  Q_INVOKABLE void stop();
  // The shuttle keys: plays at `rate` (0 pauses, below 0 backwards).
  Q_INVOKABLE void setRate(double rate);
  Q_INVOKABLE double rate() const;
  // Holds the screen awake exactly while playing.
  Q_INVOKABLE void keepAwake();

  FilmPlayer& player() { return *player_; }
  const std::optional<std::string>& path() const { return path_; }
  bool observing() const { return static_cast<bool>(tickLink_); }
  bool holdsAwake() const { return awake_ != nullptr && awakeOn_; }
  // How many times the mute has been handed to the player.
  int muteApplied() const { return muteApplied_; }

Q_SIGNALS:
  void positionChanged();
  void playingChanged();
  void missingChanged();
  void mutedChanged();
  void seekingChanged();
  void problemChanged();

private:
  void observe();
  void setPosition(double seconds);
  void setPlaying(bool playing);
  void setMissing(bool missing);
  void setSeeking(bool seeking);
  void setProblem(const QString& problem);

  std::unique_ptr<FrameMailbox> surface_;
  std::unique_ptr<FilmPlayer> player_;
  std::unique_ptr<DesktopKeepAwake> awake_;
  double position_ = 0;
  bool playing_ = false;
  bool missing_ = false;
  bool muted_ = false;
  bool seeking_ = false;
  bool awakeOn_ = false;
  int seeks_ = 0;
  int muteApplied_ = 0;
  QString problem_;
  std::optional<std::string> path_;
  QMetaObject::Connection tickLink_, endLink_;
};

}  // namespace korvessan
