#pragma once

// A soft shadow under a line of text: the text's shape blurred (the radius
// two standard deviations, as the kit's shadows) in one colour. Laid under
// the text with the same font, width and elision, shifted by the offset.

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>

namespace korvessan {

class TextShadow : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QString text MEMBER text_ NOTIFY changed)
  Q_PROPERTY(QFont font MEMBER font_ NOTIFY changed)
  Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
  Q_PROPERTY(double blur MEMBER blur_ NOTIFY changed)
  // The width the text is cut to with an ellipsis; 0 or less: never cut.
  Q_PROPERTY(double textWidth MEMBER textWidth_ NOTIFY changed)
  // Qt.AlignLeft or Qt.AlignHCenter within `textWidth`.
  Q_PROPERTY(int alignment MEMBER alignment_ NOTIFY changed)
  // How far the item reaches past the text on every side, for the blur.
  Q_PROPERTY(int margin READ margin NOTIFY changed)

public:
  explicit TextShadow(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  int margin() const;

Q_SIGNALS:
  void changed();

private:
  QString text_;
  QFont font_;
  QColor color_ = Qt::black;
  double blur_ = 1.5;
  double textWidth_ = 0;
  int alignment_ = Qt::AlignLeft;
};

}  // namespace korvessan
