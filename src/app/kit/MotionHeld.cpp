#include "app/kit/MotionHeld.hpp"

namespace korvessan {

namespace {

// One signal for every setter anywhere: a change of any item's choice makes
// every reader look up its tree again. Setters are few (the film window).
class Notifier : public QObject {
  Q_OBJECT
public:
  static Notifier& shared() {
    static Notifier* n = new Notifier;
    return *n;
  }
Q_SIGNALS:
  void changed();
};

}  // namespace

MotionHeld::MotionHeld(QObject* attachee) : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
  connect(&Notifier::shared(), &Notifier::changed, this, &MotionHeld::refresh);
  follow();
}

void MotionHeld::setHeld(bool v) {
  if (set_ && held_ == v) return;
  bool was = held_;
  set_ = true;
  held_ = v;
  if (was != v) Q_EMIT heldChanged();
  Q_EMIT Notifier::shared().changed();
}

void MotionHeld::unsetHeld() {
  if (!set_) return;
  set_ = false;
  bool was = held_;
  held_ = false;
  if (was) Q_EMIT heldChanged();
  Q_EMIT Notifier::shared().changed();
}

bool MotionHeld::valueFor(const QQuickItem* item) {
  for (auto* at = item; at; at = at->parentItem()) {
    auto* attached = qobject_cast<MotionHeld*>(qmlAttachedPropertiesObject<MotionHeld>(at, false));
    if (attached && attached->set_) return attached->held_;
  }
  return false;
}

// Watches every link of the chain up to the root: a move anywhere above may
// change the nearest setter.
void MotionHeld::follow() {
  for (auto& c : chain_) disconnect(c);
  chain_.clear();
  for (auto* at = item_.data(); at; at = at->parentItem())
    chain_.push_back(connect(at, &QQuickItem::parentChanged, this, [this] { follow(); }));
  refresh();
}

void MotionHeld::refresh() {
  bool v = valueFor(item_);
  if (v == value_) return;
  value_ = v;
  Q_EMIT valueChanged();
}

}  // namespace korvessan

#include "MotionHeld.moc"
