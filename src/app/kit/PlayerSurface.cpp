#include "app/kit/PlayerSurface.hpp"

#include "app/kit/KitGrain.hpp"

#include "app/kit/RoundedClip.hpp"

#include <QPainter>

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

// A playing picture is never grained, wherever it is shown; attached once the
// engine has given the item its QML data (see FootageArtView).
void PlayerSurface::classBegin() {
  QQuickItem::classBegin();
  if (auto* clear = qobject_cast<ClearOfGrain*>(qmlAttachedPropertiesObject<ClearOfGrain>(this, true)))
    clear->setClear(true);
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

// The frame with what falls outside `clip` (in the item's coordinates,
// the frame standing at `placed`) made clear, at the size it is shown: a
// corner cut at the frame's own size is lost when a small frame is drawn large.
QImage PlayerSurface::cutTo(const QPainterPath& clip, const QRectF& placed) const {
  if (placed.isEmpty() || clip.contains(placed)) return frame_;
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const QSize shown = (placed.size() * ratio).toSize().expandedTo(QSize(1, 1));
  QImage cut = frame_.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QTransform toFrame;
  toFrame.scale(cut.width() / placed.width(), cut.height() / placed.height());
  toFrame.translate(-placed.x(), -placed.y());
  QPainterPath outside;
  outside.addRect(QRectF(cut.rect()));
  outside = outside.subtracted(toFrame.map(clip));
  QPainter painter(&cut);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.fillPath(outside, Qt::transparent);
  return cut;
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
  // Under the kit's rounded clip the surface cuts itself to it, as the
  // painted pictures do: the scene graph's clip is square at the corners.
  const QPainterPath clip = RoundedClip::shapeFor(this);
  root->setColor(clip.isEmpty() ? QColor(Qt::black) : QColor(Qt::transparent));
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
  const QRectF placed = fitted(QSizeF(frame_.size()), size());
  if (fresh_ || clip != cut_) {
    picture->setTexture(window()->createTextureFromImage(clip.isEmpty() ? frame_ : cutTo(clip, placed)));
    cut_ = clip;
    fresh_ = false;
  }
  picture->setRect(placed);
  // Appended only once it has its texture: the software renderer reads the
  // texture of a node the moment it joins the tree.
  if (added) root->appendChildNode(picture);
  return root;
}

}  // namespace korvessan
