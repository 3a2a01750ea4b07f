#pragma once

// The time texts and shape-tag values for the views, as `KitTime` in QML.

#include <QObject>
#include <QSizeF>
#include <QString>

namespace korvessan {

class KitTime : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;
  Q_INVOKABLE static QString duration(double seconds);
  Q_INVOKABLE static QString plain(double seconds);
  Q_INVOKABLE static QString withFrames(double seconds, double fps);
  Q_INVOKABLE static QString frameOfSecond(double seconds, double fps);
  Q_INVOKABLE static QString labelHelp(double seconds, double fps);
  Q_INVOKABLE static QString shapeName(double width, double height);
  Q_INVOKABLE static QSizeF shapeGlyph(double width, double height);
};

}  // namespace korvessan
