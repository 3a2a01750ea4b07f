#pragma once

// One picture of a shot: a keyframe file through the thumbnail cache, or a
// "preview:art:scale:x:y:brightness" descriptor that paints a zoomed and
// darkened crop of the placeholder art; the art itself when there is
// neither or the file cannot be read.

#include "app/kit/FootageViews.hpp"

#include <optional>
#include <string>

namespace korvessan {

struct KeyframeDescriptor {
  std::optional<FootageArt> art;  // none keeps the view's own
  double scale = 1;
  double x = 0.5;
  double y = 0.5;
  double brightness = 0;  // added: −1 black to +1 white
  friend bool operator==(const KeyframeDescriptor&, const KeyframeDescriptor&) = default;
};

class ShotKeyframe : public Thumbnail {
  Q_OBJECT
  Q_PROPERTY(QString keyframe READ keyframe WRITE setKeyframe NOTIFY keyframeChanged)

public:
  explicit ShotKeyframe(QQuickItem* parent = nullptr);
  QString keyframe() const { return keyframe_; }
  void setKeyframe(const QString& value);
  void paint(QPainter* painter) override;

  // None when the text is not a descriptor; pieces missing or not numbers take their defaults.
  static std::optional<KeyframeDescriptor> descriptor(const std::string& keyframe);

Q_SIGNALS:
  void keyframeChanged();

private:
  QString keyframe_;
  std::optional<KeyframeDescriptor> descriptor_;
};

}  // namespace korvessan
