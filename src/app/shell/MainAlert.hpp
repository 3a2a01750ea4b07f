#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace korvessan {

class AppModel;
class FilmModel;

// The main window's one alert, titled "Korvessan": the application's error,
// else the open film's; dismissing it clears both.
class MainAlert : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* app READ appObject WRITE setAppObject NOTIFY changed)
  Q_PROPERTY(QObject* film READ filmObject NOTIFY changed)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
public:
  using QObject::QObject;
  QObject* appObject() const;
  void setAppObject(QObject* app);
  QObject* filmObject() const;
  bool shown() const;
  QString text() const;
  Q_INVOKABLE void dismiss();

Q_SIGNALS:
  void changed();

private:
  void follow();
  QPointer<AppModel> app_;
  QPointer<FilmModel> film_;
  QMetaObject::Connection filmError_;
};

}  // namespace korvessan
