#pragma once

// Where on the cut the editor last worked, handed down a window:
// `EditorPlayhead.value: …` on an item gives it to everything inside, and
// `EditorPlayhead.current` reads what the nearest item up the tree set
// ({time, at, hold}, or null). The scene strip draws its mark from it.

#include <QtQml/qqml.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>

#include <vector>

namespace korvessan {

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

}  // namespace korvessan
