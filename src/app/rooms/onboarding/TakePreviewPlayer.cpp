/*
 * Plays the take at a path by giving a TakeSource to a new FilmPlayer, whose frames are copied
 * into a mailbox for the surface. Each change of path drops the old player first, while the one
 * mailbox stays for the object's whole life, so the surface handed to QML remains valid.
 */
#include "app/rooms/onboarding/TakePreviewPlayer.hpp"

#include "app/kit/PlayerSurface.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/player/FilmPlayer.hpp"
#include "media/play/TakeSource.hpp"

#include <QImage>

namespace korvessan {

TakePreviewPlayer::TakePreviewPlayer(QObject* parent) : QObject(parent), mailbox_(std::make_unique<FrameMailbox>()) {}

TakePreviewPlayer::~TakePreviewPlayer() {
  release();
}

void TakePreviewPlayer::release() {
  // The engine stops before the mailbox its frames go to.
  if (player_) player_->setFrameSink({});
  player_.reset();
}

void TakePreviewPlayer::setPath(const QString& path) {
  // A file that failed is not tried again until the path changes.
  if (path == path_) return;
  path_ = path;
  problem_.clear();
  release();
  setPlaying(false);
  if (!path.isEmpty()) {
    try {
      auto source = std::make_shared<play::TakeSource>(path.toStdString());
      player_ = std::make_unique<FilmPlayer>(
          QString::fromStdString(AppPreferences::string(AppPreferences::Key::audioOutput)));
      FrameMailbox* box = mailbox_.get();
      player_->setFrameSink([box](const play::VideoFrame& frame) {
        if (!frame.rgba || frame.width <= 0 || frame.height <= 0) return;
        // The image only borrows the frame's bytes, at four per pixel, so the mailbox gets a copy
        // of its own.
        QImage image(frame.rgba->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888);
        box->post(image.copy());
      });
      player_->replaceItem(std::move(source));
      // The first picture comes from a seek; playing alone waits for one.
      player_->seek(0);
      connect(player_.get(), &FilmPlayer::itemEnded, this, [this] { setPlaying(false); });
      player_->play();
      setPlaying(true);
    } catch (const std::exception& e) {
      // The failure may come after the player was made, so it is dropped here.
      release();
      problem_ = QStringLiteral("This take couldn't be played: ") + QString::fromUtf8(e.what());
    }
  }
  Q_EMIT pathChanged();
}

// A 12 second take counts as ended from 11.999 on.
void TakePreviewPlayer::toggle() {
  if (!player_) return;
  if (playing_) {
    player_->pause();
    setPlaying(false);
    return;
  }
  // From the end, the take starts again.
  if (player_->duration() > 0 && player_->currentTime() >= player_->duration() - 1e-3) player_->seek(0);
  player_->play();
  setPlaying(true);
}

void TakePreviewPlayer::setPlaying(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  Q_EMIT playingChanged();
}

}  // namespace korvessan
