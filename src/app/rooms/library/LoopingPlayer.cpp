/*
 * Plays a sample movie muted and in a loop, passing its frames through a mailbox to the surface.
 * Each new URL gets a new player, while the mailbox lasts as long as the object, so the surface
 * keeps one source across movies. The end of a movie leads to a seek to zero and then to play
 * again. The library's QML types are registered here too.
 */
#include "app/rooms/library/LoopingPlayer.hpp"

#include "app/kit/PlayerSurface.hpp"
#include "app/models/LibraryModel.hpp"
#include "app/pieces/PiecesTypes.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/library/LearnTechnique.hpp"
#include "app/rooms/library/LibraryPane.hpp"
#include "app/rooms/library/LibraryPoster.hpp"
#include "app/rooms/library/LibraryWaveform.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/play/TakeSource.hpp"

#include <QQmlEngine>

namespace korvessan {

LoopingPlayer::LoopingPlayer(QObject* parent) : QObject(parent), mailbox_(std::make_unique<FrameMailbox>()) {}

LoopingPlayer::~LoopingPlayer() {
  // The engine stops before the mailbox its frames go to.
  if (player_) player_->setFrameSink({});
  player_.reset();
}

void LoopingPlayer::setSurface(PlayerSurface* surface) {
  if (surface == surface_) return;
  surface_ = surface;
  if (surface_) surface_->setSource(mailbox_.get());
  Q_EMIT surfaceChanged();
}

void LoopingPlayer::play(const QString& url) {
  if (url == url_) return;
  url_ = url;
  // The old player's sink is cleared before the player goes, so that it posts no more frames to
  // the mailbox that the next movie will use.
  if (player_) player_->setFrameSink({});
  player_.reset();
  const QUrl address(url);
  if (address.isLocalFile()) {
    try {
      // The source is opened before a player is made. A movie that can't be opened throws here,
      // which leaves no player and the start count as it was.
      auto source = std::make_shared<play::TakeSource>(address.toLocalFile().toStdString());
      player_ = std::make_unique<FilmPlayer>();
      player_->setMuted(true);
      // The sink captures the mailbox itself and not this object. The mailbox must therefore
      // outlive the player, which the destructor sees to.
      FrameMailbox* box = mailbox_.get();
      player_->setFrameSink([box](const play::VideoFrame& frame) {
        if (!frame.rgba || frame.width <= 0 || frame.height <= 0) return;
        QImage image(frame.rgba->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888);
        // The image above only wraps the frame's bytes, four to a pixel, and doesn't own them. The
        // deep copy lets the posted picture outlast the frame.
        box->post(image.copy());
      });
      player_->replaceItem(std::move(source));
      FilmPlayer* player = player_.get();
      connect(player, &FilmPlayer::itemEnded, this, [player] {
        player->seek(0, [player](bool finished) {
          // Play waits for the seek to report that it finished; a seek that didn't finish starts
          // nothing.
          if (finished) player->play();
        });
      });
      player_->play();
      ++starts_;
    } catch (const std::exception& e) {
      KorvessanLog::warning("The sample " + url.toStdString() + " didn't play: " + e.what(), "library");
    }
  }
  // Signalled for an empty, non-local or failed URL too, since the stored URL has changed by then.
  // Asking again for a URL that failed does nothing until another has been set.
  Q_EMIT urlChanged();
}

void registerLibraryTypes() {
  // Later calls return at once, so each caller that needs the types can call this without
  // registering them twice.
  static bool done = false;
  if (done) return;
  done = true;
  Pieces::registerTypes();
  qmlRegisterType<LoopingPlayer>("Korvessan.Library", 1, 0, "LoopingPlayer");
  qmlRegisterType<LibraryWaveform>("Korvessan.Library", 1, 0, "LibraryWaveform");
  qmlRegisterType<LibraryPoster>("Korvessan.Library", 1, 0, "LibraryPoster");
  qmlRegisterType<LearnTechnique>("Korvessan.Library", 1, 0, "LearnTechnique");
  qmlRegisterType<LibraryPane>("Korvessan.Library", 1, 0, "LibraryPaneModel");
}

}  // namespace korvessan
