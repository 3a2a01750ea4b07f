#pragma once

// A reference's picture on its card: the still itself, or a video's first
// picture no larger than 320 × 320, read off the main thread and drawn
// filling the card's frame. Links and references without a file have none.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

namespace korvessan {

class BriefReferencePicture : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY pathChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY loadedChanged)
public:
  explicit BriefReferencePicture(QQuickItem* parent = nullptr);
  ~BriefReferencePicture() override;

  QString path() const { return path_; }
  void setPath(const QString& path);
  bool preview() const { return preview_; }
  void setPreview(bool value);
  bool loaded() const { return !image_.isNull(); }
  QSize pictureSize() const { return image_.size(); }
  void paint(QPainter* painter) override;

  // The still, else the video's first picture within 320 × 320; none for
  // what is neither.
  static std::optional<QImage> load(const std::filesystem::path& file);

Q_SIGNALS:
  void pathChanged();
  void loadedChanged();

private:
  void start();
  QString path_;
  bool preview_ = false;
  QImage image_;
  // Bumped on each start: only the newest read's picture is taken.
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace korvessan
