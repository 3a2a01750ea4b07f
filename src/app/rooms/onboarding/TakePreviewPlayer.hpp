#pragma once

// Plays one take file over the logging page, with sound, from its start;
// at its end it holds the last frame. A new path replaces the take, an
// empty one stops and lets the player go.

#include <QObject>
#include <QString>

#include <memory>

namespace korvessan {

class FilmPlayer;
class FrameMailbox;

class TakePreviewPlayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
  // The file couldn't be read: why, in a sentence; else empty.
  Q_PROPERTY(QString problem READ problem NOTIFY pathChanged)
  // Where the pictures go, for a PlayerSurface.
  Q_PROPERTY(korvessan::FrameMailbox* surface READ surface CONSTANT)

public:
  explicit TakePreviewPlayer(QObject* parent = nullptr);
  ~TakePreviewPlayer() override;

  QString path() const { return path_; }
  void setPath(const QString& path);
  bool playing() const { return playing_; }
  QString problem() const { return problem_; }
  FrameMailbox* surface() const { return mailbox_.get(); }
  bool loaded() const { return player_ != nullptr; }

  Q_INVOKABLE void toggle();

Q_SIGNALS:
  void pathChanged();
  void playingChanged();

private:
  void setPlaying(bool playing);
  void release();

  QString path_, problem_;
  bool playing_ = false;
  std::unique_ptr<FrameMailbox> mailbox_;
  std::unique_ptr<FilmPlayer> player_;
};

}  // namespace korvessan
