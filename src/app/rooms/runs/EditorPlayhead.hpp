#pragma once

// Where on the cut the editor last worked, handed down the film window:
// `EditorPlayhead.value: …` on an item gives it to everything inside, and
// `EditorPlayhead.current` reads what the nearest item up the tree set
// ({time, at, hold}, or null). `EditorPlayheadSource` works the value out of
// a film: none while a cut is watched through, else the runs' playhead.

#include <QtQml/qqml.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class EditorPlayhead : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant value READ value WRITE setValue RESET unsetValue NOTIFY valueChanged)
  Q_PROPERTY(QVariant current READ current NOTIFY currentChanged)
  QML_ATTACHED(EditorPlayhead)

public:
  explicit EditorPlayhead(QObject* attachee);
  static EditorPlayhead* qmlAttachedProperties(QObject* object) { return new EditorPlayhead(object); }

  QVariant value() const { return value_; }
  void setValue(const QVariant& v);
  void unsetValue();
  QVariant current() const { return current_; }

  static QVariant currentFor(const QQuickItem* item);

Q_SIGNALS:
  void valueChanged();
  void currentChanged();

private:
  void follow();
  void refresh();

  QPointer<QQuickItem> item_;
  bool set_ = false;
  QVariant value_;
  QVariant current_;
  std::vector<QMetaObject::Connection> chain_;
};

class EditorPlayheadSource : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QVariant value READ value NOTIFY changed)

public:
  explicit EditorPlayheadSource(QObject* parent = nullptr);
  QObject* film() const;
  void setFilm(QObject* film);
  QVariant value() const;

  // {time, at, hold}, or null.
  static QVariant of(const FilmModel& film);

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
