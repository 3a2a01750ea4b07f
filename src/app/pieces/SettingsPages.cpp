#include "app/pieces/SettingsPages.hpp"

#include <QQmlEngine>

namespace korvessan {

void SettingsPages::setRoot(const QString& root) {
  if (root_ == root) return;
  root_ = root;
  Q_EMIT changed();
}

QVariantMap SettingsPages::top() const {
  if (stack_.empty()) return {};
  const SettingsPage& page = stack_.back();
  return {{"id", page.id},
          {"title", page.title},
          {"place", int(page.place)},
          {"model", QVariant::fromValue<QObject*>(page.model.get())}};
}

QString SettingsPages::backName() const {
  return stack_.size() > 1 ? stack_[stack_.size() - 2].title : root_;
}

QString SettingsPages::backTitle() const {
  const QString name = backName();
  // "Library" going back to Library would name the page it stands on.
  if (!stack_.empty() && stack_.back().title == name) return QStringLiteral("Back");
  return name;
}

void SettingsPages::open(SettingsPage page) {
  // QML reads the page's model but never owns it.
  if (page.model) QQmlEngine::setObjectOwnership(page.model.get(), QQmlEngine::CppOwnership);
  stack_.push_back(std::move(page));
  Q_EMIT changed();
}

void SettingsPages::open(const QString& id, const QString& title, Place place, QObject* model) {
  std::shared_ptr<QObject> held;
  if (model) {
    // A model QML made stays QML's; one made here is the stack's.
    if (QQmlEngine::objectOwnership(model) == QQmlEngine::JavaScriptOwnership && model->parent() == nullptr)
      model->setParent(this);
    held = std::shared_ptr<QObject>(model, [](QObject*) {});
  }
  stack_.push_back({id, title, SettingsPlace(place), std::move(held)});
  Q_EMIT changed();
}

void SettingsPages::back() {
  if (stack_.empty()) return;
  if (QObject* model = stack_.back().model.get(); model && model->metaObject()->indexOfMethod("leave()") >= 0)
    QMetaObject::invokeMethod(model, "leave");
  std::shared_ptr<QObject> going = std::move(stack_.back().model);
  stack_.pop_back();
  Q_EMIT changed();
  // The view shows the model until it takes the change, a turn later, and
  // its page is deleted the turn after that: the model goes only then, so
  // no binding of the page reads it gone.
  if (going)
    QMetaObject::invokeMethod(
        this,
        [this, going = std::move(going)]() mutable {
          QMetaObject::invokeMethod(
              this, [last = std::move(going)] {}, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SettingsPages::setTitle(const QString& title) {
  if (stack_.empty() || stack_.back().title == title) return;
  stack_.back().title = title;
  Q_EMIT changed();
}

namespace {

// One signal for every setter anywhere, as for MotionHeld: setters are few
// (one settings view), readers look up their tree again on any change.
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

SettingsValues::SettingsValues(QObject* attachee) : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
  connect(&Notifier::shared(), &Notifier::changed, this, &SettingsValues::refresh);
  follow();
}

void SettingsValues::setPages(QObject* pages) {
  if (pagesSet_ && pages_ == pages) return;
  pagesSet_ = true;
  pages_ = pages;
  Q_EMIT setChanged();
  Q_EMIT Notifier::shared().changed();
}

void SettingsValues::setPreview(bool preview) {
  if (preview_ == preview) return;
  preview_ = preview;
  Q_EMIT setChanged();
  Q_EMIT Notifier::shared().changed();
}

void SettingsValues::follow() {
  for (auto& c : chain_) disconnect(c);
  chain_.clear();
  for (auto* at = item_.data(); at; at = at->parentItem())
    chain_.push_back(connect(at, &QQuickItem::parentChanged, this, [this] { follow(); }));
  refresh();
}

void SettingsValues::refresh() {
  QObject* pages = nullptr;
  bool pagesFound = false;
  std::optional<bool> preview;
  for (auto* at = item_.data(); at && (!pagesFound || !preview); at = at->parentItem()) {
    auto* attached = qobject_cast<SettingsValues*>(qmlAttachedPropertiesObject<SettingsValues>(at, false));
    if (!attached) continue;
    if (!pagesFound && attached->pagesSet_) {
      pages = attached->pages_;
      pagesFound = true;
    }
    if (!preview && attached->preview_) preview = attached->preview_;
  }
  const bool v = preview.value_or(false);
  if (pages == readPages_ && v == readPreview_) return;
  readPages_ = pages;
  readPreview_ = v;
  Q_EMIT valuesChanged();
}

}  // namespace korvessan

#include "SettingsPages.moc"
