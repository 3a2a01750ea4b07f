#pragma once

// The interface preferences as the settings views see them: reads through
// the registered defaults, writes announced at once, and the tab table.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace korvessan {

class SettingsPreferences : public QObject {
  Q_OBJECT
  // {id, title, icon, tooltip, key} per tab, in sidebar order.
  Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
  explicit SettingsPreferences(QObject* parent = nullptr);

  QVariantList tabs() const;
  // The stored value, else the registered one; undefined for neither.
  Q_INVOKABLE QVariant value(const QString& key) const;
  // Written at once and announced through `changed`.
  Q_INVOKABLE void set(const QString& key, const QVariant& value);
  // The tab a new view starts on, from "settingsTab".
  Q_INVOKABLE QString startTab() const;
  // The tab a later "settingsTab" asks for; empty when it names none.
  Q_INVOKABLE QString observedTab() const;
  Q_INVOKABLE QString title(const QString& tab) const;
  // The shared file's value (read by the tool server too), else `fallback`.
  Q_INVOKABLE QVariant shared(const QString& key, const QVariant& fallback) const;
  Q_INVOKABLE void setShared(const QString& key, const QVariant& value);
  // A script's whole number is no real of its own: these keep the key's kind.
  Q_INVOKABLE void setReal(const QString& key, double value);
  Q_INVOKABLE void setSharedReal(const QString& key, double value);
  Q_INVOKABLE void setInteger(const QString& key, qlonglong value);
  // A stepper's next value (`GateStepperRule::stepped`).
  Q_INVOKABLE double stepped(double value, int direction, double step, double minimum, double maximum) const;
  // "%.1f s".
  Q_INVOKABLE QString seconds(double value) const;

Q_SIGNALS:
  void changed(const QString& key);
};

}  // namespace korvessan
