#pragma once

// A sound's measured levels as a row of thin bars centred on the middle
// line, the played part in the brighter colour. It redraws on every frame of
// its window only while its own file is the one the library plays.

#include <QColor>
#include <QMetaObject>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>

#include <optional>
#include <vector>

namespace korvessan {

class LibraryWaveform : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QVariantList levels READ levelList WRITE setLevelList NOTIFY changed)
  Q_PROPERTY(QString file MEMBER file_ NOTIFY changed)
  Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
  Q_PROPERTY(QColor playedColor MEMBER played_ NOTIFY changed)
  // How many times it was painted: a waveform that isn't playing stays put.
  Q_PROPERTY(int paints READ paints NOTIFY painted)
public:
  explicit LibraryWaveform(QQuickItem* parent = nullptr);

  struct Bar {
    QRectF rect;
    double radius = 0;
    bool played = false;
  };
  // The bars in a canvas of that size, `progress` the played fraction.
  static std::vector<Bar> bars(const std::vector<float>& levels, QSizeF size, std::optional<double> progress);

  void paint(QPainter* painter) override;
  int paints() const { return paints_; }

Q_SIGNALS:
  void changed();
  void painted();

private:
  QVariantList levelList() const;
  void setLevelList(const QVariantList& list);
  void follow();

  std::vector<float> levels_;
  QString file_;
  QColor color_{Qt::gray};
  QColor played_{Qt::white};
  int paints_ = 0;
  QMetaObject::Connection frames_;
};

}  // namespace korvessan
