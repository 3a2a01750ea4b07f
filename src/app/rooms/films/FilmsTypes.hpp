#pragma once

// The films screen's C++ types in QML: "Korvessan.Films" with the screen's
// view model and `Films`, the pure helpers its views call.

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace korvessan {

class FilmsCalls : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // The placeholder mark's light angle for a film's path.
  Q_INVOKABLE static double light(const QString& seed);
  // A card's spoken label: name, status and the badge, joined by ", ".
  Q_INVOKABLE static QString accessibleLabel(const QVariantMap& film);
};

namespace Films {
void registerTypes();
}  // namespace Films

}  // namespace korvessan
