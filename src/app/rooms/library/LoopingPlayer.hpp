#pragma once

// The muted looping player under a card's sample movie: a film player of its
// own over the movie, back to the start at its end. Asked for the URL it
// already plays, it changes nothing.

#include "app/kit/PlayerSurface.hpp"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace korvessan {

class FilmPlayer;
class FrameMailbox;

class LoopingPlayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString url READ url WRITE play NOTIFY urlChanged)
  Q_PROPERTY(korvessan::PlayerSurface* surface READ surface WRITE setSurface NOTIFY surfaceChanged)
  Q_PROPERTY(int starts READ starts NOTIFY urlChanged)
public:
  explicit LoopingPlayer(QObject* parent = nullptr);
  ~LoopingPlayer() override;

  QString url() const { return url_; }
  // A new movie from its start; the same one goes on as it is.
  void play(const QString& url);
  PlayerSurface* surface() const { return surface_; }
  void setSurface(PlayerSurface* surface);
  // How many movies were started: a redraw with the same URL adds none.
  int starts() const { return starts_; }

Q_SIGNALS:
  void urlChanged();
  void surfaceChanged();

private:
  QString url_;
  PlayerSurface* surface_ = nullptr;
  int starts_ = 0;
  std::unique_ptr<FrameMailbox> mailbox_;
  std::unique_ptr<FilmPlayer> player_;
};

void registerLibraryTypes();

}  // namespace korvessan
