#include "app/kit/PlayerSurface.hpp"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

namespace korvessan {

void FrameMailbox::post(QImage frame) {
  bool wasEmpty;
  {
    QMutexLocker guard(&lock_);
    wasEmpty = !slot_.has_value();
    if (!wasEmpty) ++dropped_;
    newest_ = frame;
    slot_ = std::move(frame);
    ++posted_;
  }
  if (wasEmpty) Q_EMIT arrived();
}

std::optional<QImage> FrameMailbox::take() {
  QMutexLocker guard(&lock_);
  std::optional<QImage> out;
  out.swap(slot_);
  return out;
}

std::optional<QImage> FrameMailbox::newest() {
  QMutexLocker guard(&lock_);
  return newest_;
}

PlayerSurface::PlayerSurface(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(false);
  setAcceptTouchEvents(false);
}

void PlayerSurface::setSource(FrameMailbox* mailbox) {
  if (mailbox == source_) return;
  QObject::disconnect(arrivals_);
  source_ = mailbox;
  if (mailbox)
    arrivals_ = connect(mailbox, &FrameMailbox::arrived, this, &PlayerSurface::collect, Qt::QueuedConnection);
  Q_EMIT sourceChanged();
  if (!mailbox) return;
  // A paused player posts nothing more: the frame another surface already
  // took (the room changed under it) is shown until the next one comes.
  if (auto frame = mailbox->take())
    show(std::move(*frame));
  else if (auto last = mailbox->newest())
    show(std::move(*last));
}

void PlayerSurface::collect() {
  if (!source_) return;
  if (auto frame = source_->take()) show(std::move(*frame));
}

void PlayerSurface::show(QImage frame) {
  frame_ = std::move(frame);
  fresh_ = true;
  ++shown_;
  update();
  Q_EMIT frameShown();
}

QRectF PlayerSurface::fitted(QSizeF frame, QSizeF box) {
  if (frame.isEmpty() || box.isEmpty()) return {};
  QSizeF size = frame.scaled(box, Qt::KeepAspectRatio);
  return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

QSGNode* PlayerSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* root = static_cast<QSGRectangleNode*>(old);
  if (!root) {
    root = window()->createRectangleNode();
    root->setColor(Qt::black);
  }
  root->setRect(boundingRect());
  auto* picture = static_cast<QSGImageNode*>(root->firstChild());
  if (frame_.isNull()) {
    if (picture) {
      root->removeChildNode(picture);
      delete picture;
    }
    return root;
  }
  const bool added = picture == nullptr;
  if (added) {
    picture = window()->createImageNode();
    picture->setOwnsTexture(true);
    picture->setFiltering(QSGTexture::Linear);
    fresh_ = true;
  }
  if (fresh_) {
    picture->setTexture(window()->createTextureFromImage(frame_));
    fresh_ = false;
  }
  picture->setRect(fitted(QSizeF(frame_.size()), size()));
  // Appended only once it has its texture: the software renderer reads the
  // texture of a node the moment it joins the tree.
  if (added) root->appendChildNode(picture);
  return root;
}

}  // namespace korvessan
