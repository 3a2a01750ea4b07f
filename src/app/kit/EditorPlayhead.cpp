/*
 * Finds the value set on the nearest item, from the attached one upwards, and keeps it so that a
 * signal goes out only when it differs. The lookup runs again when a parent changes on the way up,
 * or when the shared notifier reports a set or unset anywhere.
 */
#include "app/kit/EditorPlayhead.hpp"

namespace korvessan {

namespace {

// Any setter's change makes every reader look up its tree again; setters are
// few (the film window).
class PlayheadNotifier : public QObject {
  Q_OBJECT
public:
  static PlayheadNotifier& shared() {
    static PlayheadNotifier* n = new PlayheadNotifier;
    return *n;
  }
Q_SIGNALS:
  void changed();
};

}  // namespace

EditorPlayhead::EditorPlayhead(QObject* attachee) : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
  connect(&PlayheadNotifier::shared(), &PlayheadNotifier::changed, this, &EditorPlayhead::refresh);
  follow();
}

void EditorPlayhead::setValue(const QVariant& v) {
  // Testing `set_` too lets a first null value count as set, so it hides what items further up
  // give.
  if (set_ && value_ == v) return;
  set_ = true;
  value_ = v;
  Q_EMIT valueChanged();
  Q_EMIT PlayheadNotifier::shared().changed();
}

void EditorPlayhead::unsetValue() {
  if (!set_) return;
  set_ = false;
  value_ = QVariant();
  Q_EMIT valueChanged();
  Q_EMIT PlayheadNotifier::shared().changed();
}

QVariant EditorPlayhead::currentFor(const QQuickItem* item) {
  for (auto* at = item; at; at = at->parentItem()) {
    // False only looks: an ancestor without an attached object is not given one.
    auto* attached = qobject_cast<EditorPlayhead*>(qmlAttachedPropertiesObject<EditorPlayhead>(at, false));
    if (attached && attached->set_) return attached->value_;
  }
  return {};
}

void EditorPlayhead::follow() {
  // The old links go first, or former ancestors would still trigger lookups.
  for (auto& c : chain_) disconnect(c);
  chain_.clear();
  for (auto* at = item_.data(); at; at = at->parentItem())
    chain_.push_back(connect(at, &QQuickItem::parentChanged, this, [this] { follow(); }));
  refresh();
}

void EditorPlayhead::refresh() {
  const QVariant v = currentFor(item_);
  if (v == current_) return;
  current_ = v;
  Q_EMIT currentChanged();
}

}  // namespace korvessan

#include "EditorPlayhead.moc"
