/*
 * Makes one panel from a component, hands it the properties it declares and keeps the sizes of
 * panel and place in step. A change of component or of the active flag goes through remake, which
 * clears the old panel before making the next, but not until the place itself is complete, so its
 * first values lead to a single panel. A change of properties is written into the living panel
 * instead. made_ says whether there is one, and turns null by itself if the panel is destroyed
 * elsewhere.
 */
#include "app/kit/PanelPlace.hpp"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>

namespace korvessan {

PanelPlace::PanelPlace(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemIsFocusScope);
}

PanelPlace::~PanelPlace() {
  clear();
}

void PanelPlace::registerType() {
  qmlRegisterType<PanelPlace>("Korvessan.Kit", 1, 0, "PanelPlace");
}

void PanelPlace::setSourceComponent(QQmlComponent* component) {
  if (component_ == component) return;
  component_ = component;
  Q_EMIT sourceComponentChanged();
  if (isComponentComplete()) remake();
}

void PanelPlace::setProperties(const QVariantMap& properties) {
  if (properties_ == properties) return;
  const QVariantMap before = properties_;
  properties_ = properties;
  Q_EMIT propertiesChanged();
  // A panel made already follows what the place now offers; only what changed
  // is written, as a binding on it would be.
  if (!made_) return;
  // Going from a = 1, b = 2 to a = 1, b = 3 writes b alone. A key gone from the map is not
  // visited, so the panel keeps the value it had.
  for (auto it = properties_.cbegin(); it != properties_.cend(); ++it) {
    const auto was = before.constFind(it.key());
    if (was != before.cend() && *was == it.value()) continue;
    QQmlProperty property(made_, it.key(), qmlContext(made_));
    if (property.isValid()) property.write(it.value());
  }
}

void PanelPlace::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  Q_EMIT activeChanged();
  if (isComponentComplete()) remake();
}

void PanelPlace::componentComplete() {
  QQuickItem::componentComplete();
  remake();
}

void PanelPlace::clear() {
  if (!made_) return;
  QObject* gone = made_;
  made_ = nullptr;
  if (auto* item = qobject_cast<QQuickItem*>(gone)) {
    item->setVisible(false);
    item->setParentItem(nullptr);
  }
  // Deleted later because the change that ends a panel may come from one of its own handlers,
  // which must still finish. Hiding and unparenting it above takes it off the scene at once.
  gone->deleteLater();
}

void PanelPlace::remake() {
  const bool had = made_ != nullptr;
  clear();
  if (!active_ || !component_) {
    if (had) Q_EMIT itemChanged();
    setImplicitSize(0, 0);
    return;
  }
  QQmlContext* context = component_->creationContext();
  if (!context) context = qmlContext(this);
  QObject* object = component_->beginCreate(context);
  if (!object) {
    if (had) Q_EMIT itemChanged();
    return;
  }
  object->setParent(this);
  // The place holds the panel through made_, so QML's garbage collector must not delete it.
  QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
  if (auto* item = qobject_cast<QQuickItem*>(object)) item->setParentItem(this);
  // A panel takes of what the place offers what it declares, so one place
  // may show panels that need different things.
  QVariantMap given;
  for (auto it = properties_.cbegin(); it != properties_.cend(); ++it)
    if (object->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0) given.insert(it.key(), it.value());
  // Must stand between beginCreate and completeCreate: required properties need their values
  // before creation is completed.
  component_->setInitialProperties(object, given);
  component_->completeCreate();
  made_ = object;
  if (auto* item = qobject_cast<QQuickItem*>(object)) {
    const auto follow = [this] { updateSize(false); };
    connect(item, &QQuickItem::widthChanged, this, follow);
    connect(item, &QQuickItem::heightChanged, this, follow);
    connect(item, &QQuickItem::implicitWidthChanged, this, follow);
    connect(item, &QQuickItem::implicitHeightChanged, this, follow);
  }
  updateSize(true);
  Q_EMIT itemChanged();
}

void PanelPlace::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry != oldGeometry) updateSize(true);
}

void PanelPlace::updateSize(bool placeChanged) {
  auto* item = qobject_cast<QQuickItem*>(made_.data());
  if (!item) return;
  const bool widthGiven = widthValid();
  const bool heightGiven = heightValid();
  // Only a size set on the place is passed down. With a width of 300 and no height, the panel
  // becomes 300 wide and its own height becomes the place's implicit height.
  if (placeChanged && widthGiven && heightGiven)
    item->setSize(size());
  else if (placeChanged && widthGiven)
    item->setWidth(width());
  else if (placeChanged && heightGiven)
    item->setHeight(height());
  // Setting the implicit size can resize the place, which comes back here through geometryChange;
  // the flag stops that inner call from setting it again.
  if (updatingSize_) return;
  updatingSize_ = true;
  setImplicitSize(widthGiven ? item->implicitWidth() : item->width(),
                  heightGiven ? item->implicitHeight() : item->height());
  updatingSize_ = false;
}

}  // namespace korvessan
