#pragma once

// What the services settings groups show and do: the model-routing key row
// over `ServicesState`, the two spending limits in the shared settings, and
// the month's spend meter. While shown (and not a preview) the spend ledger
// is read again every few seconds; the meter redraws only when it changed.

#include "app/rooms/settings/ServicesState.hpp"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QVariant>

namespace korvessan {

class PlatformServices;

class ServicesGroupsModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  // The film whose desktop opens the service's pages.
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  // The application, whose desktop opens the service's pages with no film open.
  // (A still's stand-in of plain values counts as none.)
  Q_PROPERTY(QVariant app READ app WRITE setApp NOTIFY changed)
  // On screen: loads once, then refreshes the spend entries while true.
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
  Q_PROPERTY(int refreshInterval READ refreshInterval WRITE setRefreshInterval NOTIFY changed)
  Q_PROPERTY(QString keyKind READ keyKind NOTIFY changed)
  Q_PROPERTY(QString subLabel READ subLabel NOTIFY changed)
  Q_PROPERTY(bool failing READ failing NOTIFY changed)
  Q_PROPERTY(QString remaining READ remaining NOTIFY changed)
  Q_PROPERTY(bool editing READ editing NOTIFY changed)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(bool canRemove READ canRemove NOTIFY changed)
  Q_PROPERTY(QVariant askAbove READ askAbove NOTIFY changed)
  Q_PROPERTY(QVariant stopAt READ stopAt NOTIFY changed)
  Q_PROPERTY(QVariantList askAboveOptions READ askAboveOptions CONSTANT)
  Q_PROPERTY(QVariantList stopAtOptions READ stopAtOptions CONSTANT)
  // Counts up on every change, for bindings over `meter`.
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QString keyPage READ keyPage CONSTANT)
  Q_PROPERTY(QString creditsPage READ creditsPage CONSTANT)

public:
  explicit ServicesGroupsModel(QObject* parent = nullptr);
  // Made in QML, nothing is read until every property is set: a preview
  // must never load as the real pane first.
  void classBegin() override { complete_ = false; }
  void componentComplete() override;

  bool preview() const { return preview_; }
  void setPreview(bool value);
  QObject* film() const { return film_; }
  void setFilm(QObject* value);
  QVariant app() const { return QVariant::fromValue<QObject*>(app_.data()); }
  void setApp(const QVariant& value);
  void setPlatform(PlatformServices* platform) { platform_ = platform; }
  bool shown() const { return shown_; }
  void setShown(bool value);
  int refreshInterval() const { return refresh_.interval(); }
  void setRefreshInterval(int ms);

  ServicesState& state() { return state_; }
  QString keyKind() const;
  QString subLabel() const;
  bool failing() const;
  QString remaining() const;
  bool editing() const { return state_.editing(); }
  QString draft() const { return QString::fromStdString(state_.draft()); }
  void setDraft(const QString& value) { state_.setDraft(value.toStdString()); }
  bool saving() const { return state_.saving(); }
  QString error() const { return QString::fromStdString(state_.error().value_or("")); }
  bool canSave() const;
  bool canRemove() const { return state_.key().kind != ServicesState::KeyState::Kind::notSet; }
  // The stored limits as they are (a value of none of the choices too);
  // in a preview the defaults, whatever is stored.
  QVariant askAbove() const;
  QVariant stopAt() const;
  QVariantList askAboveOptions() const;
  QVariantList stopAtOptions() const;
  int revision() const { return revision_; }
  QString keyPage() const;
  QString creditsPage() const;
  // The meter's cap: 50 in a preview, else the stored stop-at above 0.
  std::optional<double> cap() const;

  Q_INVOKABLE void chooseAskAbove(double value);
  Q_INVOKABLE void chooseStopAt(double value);
  Q_INVOKABLE void beginEditing();
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void save() { state_.save(); }
  Q_INVOKABLE void remove() { state_.remove(); }
  Q_INVOKABLE void openKeyPage();
  Q_INVOKABLE void showCredits();
  // This month's meter for a bar of `barWidth`: amount, spoken, and groups
  // of label, money, ramp (the grey ramp's entry) and width.
  Q_INVOKABLE QVariantMap meter(double barWidth) const;
  // Reads the ledger now, as the refresh does.
  Q_INVOKABLE void refresh();

Q_SIGNALS:
  void changed();

private:
  void open(const QString& address);
  void bump();
  void follow();

  ServicesState state_;
  bool preview_ = false;
  bool shown_ = false;
  bool loaded_ = false;
  bool complete_ = true;
  int revision_ = 0;
  QPointer<QObject> film_;
  PlatformServices* platform_ = nullptr;
  QPointer<QObject> app_;
  QTimer refresh_;
};

namespace ServicesGroups {
void registerTypes();
}

}  // namespace korvessan
