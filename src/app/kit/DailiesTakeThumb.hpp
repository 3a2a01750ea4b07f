#pragma once

// The one picture of a take that the dailies views draw: the sunken ground,
// then painted art (preview films, takes without footage), else the last
// frame loaded, else the take's thumbnail. Without a scrub a take shows its
// thumbnail when one can be read, otherwise its poster frame; while the
// director scrubs across a card it shows the frame under the pointer, and the
// request changes only when the pointer crosses a 24th of the take.

#include "app/kit/KitValues.hpp"

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace korvessan {

class DailiesTakeThumb : public QQuickPaintedItem {
  Q_OBJECT
  // The take's asset id; empty when the film has no asset for it.
  Q_PROPERTY(QString assetID MEMBER assetID_ WRITE setAssetID NOTIFY changed)
  Q_PROPERTY(QString path MEMBER path_ WRITE setPath NOTIFY changed)
  Q_PROPERTY(QString thumbnailPath MEMBER thumbnailPath_ WRITE setThumbnailPath NOTIFY changed)
  // Seconds.
  Q_PROPERTY(double duration MEMBER duration_ WRITE setDuration NOTIFY changed)
  Q_PROPERTY(QString art READ art WRITE setArt NOTIFY changed)
  Q_PROPERTY(bool preview MEMBER preview_ WRITE setPreview NOTIFY changed)
  // The fraction of the take under the pointer; undefined when not scrubbing.
  Q_PROPERTY(QVariant scrub READ scrub WRITE setScrub NOTIFY changed)
  Q_PROPERTY(double cornerRadius MEMBER cornerRadius_ NOTIFY changed)
  Q_PROPERTY(QString taskKey READ taskKey NOTIFY changed)
  // "art", "frame", "thumbnail" or "ground": the layer on top.
  Q_PROPERTY(QString shows READ shows NOTIFY showsChanged)

public:
  explicit DailiesTakeThumb(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  void classBegin() override;

  void setAssetID(const QString& v);
  void setPath(const QString& v);
  void setThumbnailPath(const QString& v);
  void setDuration(double v);
  QString art() const { return QString::fromStdString(footageArtName(art_)); }
  void setArt(const QString& name);
  void setPreview(bool v);
  QVariant scrub() const { return scrubbing_ ? QVariant(scrub_) : QVariant(); }
  void setScrub(const QVariant& v);

  QString taskKey() const;
  QString shows() const;
  const QImage& image() const { return image_; }

Q_SIGNALS:
  void changed();
  void showsChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  QString assetID_, path_, thumbnailPath_;
  double duration_ = 0;
  double cornerRadius_ = 0;
  FootageArt art_ = FootageArt::dusk;
  bool preview_ = false;
  bool scrubbing_ = false;
  double scrub_ = 0;
  QImage image_;
  QImage thumbnail_;
  QString loadedKey_;
  std::uint64_t generation_ = 0;

  bool scheduled_ = false;
  bool force_ = false;

  // Coalesces the property changes of one binding pass into one request.
  void load(bool force = false);
  // The frame at `fraction` of the take, kept if no newer request came since.
  void askFrame(double fraction, std::uint64_t generation);
  void run(bool force);
  void restate();
};

}  // namespace korvessan
