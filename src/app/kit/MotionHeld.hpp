#pragma once

// Whether decorative motion holds still here: `MotionHeld.held: true` on an
// item holds it for everything inside; `MotionHeld.value` reads what the
// nearest item up the tree set, false when none did.

#include <QtQml/qqml.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <vector>

namespace korvessan {

class MotionHeld : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool held READ held WRITE setHeld RESET unsetHeld NOTIFY heldChanged)
  Q_PROPERTY(bool value READ value NOTIFY valueChanged)
  QML_ATTACHED(MotionHeld)

public:
  explicit MotionHeld(QObject* attachee);
  static MotionHeld* qmlAttachedProperties(QObject* object) { return new MotionHeld(object); }

  bool held() const { return held_; }
  void setHeld(bool v);
  void unsetHeld();
  bool value() const { return value_; }

  // What an item reads, whether or not it has the attached object yet.
  static bool valueFor(const QQuickItem* item);

Q_SIGNALS:
  void heldChanged();
  void valueChanged();

private:
  QPointer<QQuickItem> item_;
  bool set_ = false;
  bool held_ = false;
  bool value_ = false;
  std::vector<QMetaObject::Connection> chain_;
  void follow();
  void refresh();
};

}  // namespace korvessan
