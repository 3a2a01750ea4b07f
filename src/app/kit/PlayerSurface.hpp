#pragma once

// The bare video surface: the newest frame handed to its mailbox, fitted
// whole inside the item on black. The player decodes on its own threads and
// posts RGBA frames; a frame not yet shown is replaced by a newer one, so the
// surface never falls behind. It takes no pointer events.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <cstdint>
#include <optional>

namespace korvessan {

// One slot, safe from any thread: `post` puts a frame in it (replacing one
// not yet taken), `take` empties it. One surface reads a mailbox.
class FrameMailbox : public QObject {
  Q_OBJECT

public:
  explicit FrameMailbox(QObject* parent = nullptr) : QObject(parent) {}
  void post(QImage frame);
  std::optional<QImage> take();
  // The last frame posted, kept after it was taken: a surface made anew over
  // a player that holds still starts from it.
  std::optional<QImage> newest();
  // Frames posted and frames replaced before they were taken.
  std::uint64_t posted() const { return posted_; }
  std::uint64_t dropped() const { return dropped_; }

Q_SIGNALS:
  // Emitted from the posting thread when the slot goes from empty to full.
  void arrived();

private:
  QMutex lock_;
  std::optional<QImage> slot_, newest_;
  std::atomic<std::uint64_t> posted_{0}, dropped_{0};
};

class PlayerSurface : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(korvessan::FrameMailbox* source READ source WRITE setSource NOTIFY sourceChanged)
  // The size of the frame shown; empty before the first.
  Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameShown)
  Q_PROPERTY(int framesShown READ framesShown NOTIFY frameShown)

public:
  explicit PlayerSurface(QQuickItem* parent = nullptr);
  FrameMailbox* source() const { return source_; }
  // The same mailbox again changes nothing.
  void setSource(FrameMailbox* mailbox);
  QSize frameSize() const { return frame_.size(); }
  int framesShown() const { return shown_; }

  // Where a frame of that size stands in a box: whole, centred, aspect kept.
  static QRectF fitted(QSizeF frame, QSizeF box);

Q_SIGNALS:
  void sourceChanged();
  void frameShown();

protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void classBegin() override;

private:
  QPointer<FrameMailbox> source_;
  QMetaObject::Connection arrivals_;
  QImage frame_;
  // The rounded clip the last texture was cut to (empty: none).
  QPainterPath cut_;
  bool fresh_ = false;
  int shown_ = 0;
  void collect();
  void show(QImage frame);
  QImage cutTo(const QPainterPath& clip, const QRectF& placed) const;
};

}  // namespace korvessan
