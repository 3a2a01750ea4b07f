#pragma once

// The place where a page shows another room's panel. The panel's component is
// made here with what it shows given as its initial properties, so the panel
// declares those as required properties instead of reading them from its
// parent, and each is kept up to date while the panel lives; a panel is given
// only those it declares. Sizing follows a loader's: a place given a width or
// height passes it on to the panel, and a place without one takes the panel's
// own size as its implicit size.

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantMap>

namespace korvessan {

class PanelPlace : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QQmlComponent* sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY sourceComponentChanged)
  Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  Q_PROPERTY(QObject* item READ item NOTIFY itemChanged)

public:
  explicit PanelPlace(QQuickItem* parent = nullptr);
  ~PanelPlace() override;

  QQmlComponent* sourceComponent() const { return component_; }
  void setSourceComponent(QQmlComponent* component);
  QVariantMap properties() const { return properties_; }
  void setProperties(const QVariantMap& properties);
  bool active() const { return active_; }
  void setActive(bool active);
  QObject* item() const { return made_; }

  static void registerType();

Q_SIGNALS:
  void sourceComponentChanged();
  void propertiesChanged();
  void activeChanged();
  void itemChanged();

protected:
  void componentComplete() override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
  void remake();
  void clear();
  void updateSize(bool placeChanged);

  QPointer<QQmlComponent> component_;
  QVariantMap properties_;
  bool active_ = true;
  QPointer<QObject> made_;
  bool updatingSize_ = false;
};

}  // namespace korvessan
