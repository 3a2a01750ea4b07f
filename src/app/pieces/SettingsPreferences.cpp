/*
 * Carries preferences between QML's QVariant and the typed values the settings store keeps. Reads
 * go through toVariant; the generic writes go through fromVariant, which picks the stored kind
 * from the variant's own type, while the setters for reals and integers fix the kind themselves.
 * Plain keys go through AppPreferences, and the shared ones are read straight from SharedSettings.
 * Tab ids and titles come from the SettingsTabs table and the AppPreferences rules.
 */
#include "app/pieces/SettingsPreferences.hpp"

#include "app/kit/GateStepperRule.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/PreferenceSignals.hpp"
#include "app/pieces/SettingsTabs.hpp"

#include <QVariantMap>

namespace korvessan {

SettingsPreferences::SettingsPreferences(QObject* parent) : QObject(parent) {
  // Passes on every change the common signal object announces, so a view also hears of writes that
  // did not go through this instance.
  connect(&PreferenceSignals::instance(), &PreferenceSignals::changed, this, &SettingsPreferences::changed);
}

QVariantList SettingsPreferences::tabs() const {
  QVariantList out;
  for (const auto& tab : SettingsTabs::all())
    out.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(tab.id)},
                              {QStringLiteral("title"), QString::fromStdString(tab.title)},
                              {QStringLiteral("icon"), QString::fromStdString(tab.icon)},
                              {QStringLiteral("tooltip"), QString::fromStdString(SettingsTabs::tooltip(tab.id))},
                              {QStringLiteral("key"), tab.key}});
  return out;
}

namespace {

// A stored kind other than bool, integer, real or string gives an invalid QVariant, which shared()
// turns into its fallback.
QVariant toVariant(const SettingsStore::Value& stored) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>)
          return v;
        else if constexpr (std::is_same_v<T, std::int64_t>)
          return QVariant::fromValue<qlonglong>(v);
        else if constexpr (std::is_same_v<T, double>)
          return v;
        else if constexpr (std::is_same_v<T, std::string>)
          return QString::fromStdString(v);
        else
          return {};
      },
      stored);
}

// The variant's type decides the kind: an Int 2 is kept as the integer 2, not as the real 2.0, so
// a key that holds a real needs setReal. Whatever is not a bool or one of these numbers is stored
// as its string form, which is empty for an undefined value.
SettingsStore::Value fromVariant(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
      return std::int64_t(value.toLongLong());
    case QMetaType::Double:
      return value.toDouble();
    default:
      return value.toString().toStdString();
  }
}

}  // namespace

QVariant SettingsPreferences::value(const QString& key) const {
  const auto stored = AppPreferences::value(key.toStdString());
  return stored ? toVariant(*stored) : QVariant();
}

void SettingsPreferences::set(const QString& key, const QVariant& value) {
  AppPreferences::set(key.toStdString(), fromVariant(value));
}

QVariant SettingsPreferences::shared(const QString& key, const QVariant& fallback) const {
  const auto stored = SharedSettings::defaults()->value(key.toStdString());
  if (!stored) return fallback;
  const QVariant v = toVariant(*stored);
  // The fallback serves twice: for a key with nothing stored and for a stored kind that has no
  // QVariant form.
  return v.isValid() ? v : fallback;
}

void SettingsPreferences::setShared(const QString& key, const QVariant& value) {
  AppPreferences::setShared(key.toStdString(), fromVariant(value));
}

QString SettingsPreferences::startTab() const {
  // The stored text may be absent; AppPreferences::settingsTab takes the optional as it is and
  // settles the tab.
  return QString::fromStdString(AppPreferences::settingsTab(AppPreferences::text(AppPreferences::Key::settingsTab)));
}

QString SettingsPreferences::observedTab() const {
  const auto stored = AppPreferences::text(AppPreferences::Key::settingsTab);
  if (!stored) return {};
  // Empty stands both for nothing stored and for an id that names no tab, so a caller can treat
  // the two alike.
  return QString::fromStdString(SettingsTabs::observed(*stored).value_or(""));
}

QString SettingsPreferences::title(const QString& tab) const {
  return QString::fromStdString(AppPreferences::settingsRoot(tab.toStdString()));
}

void SettingsPreferences::setReal(const QString& key, double value) {
  AppPreferences::set(key.toStdString(), value);
}

void SettingsPreferences::setSharedReal(const QString& key, double value) {
  AppPreferences::setShared(key.toStdString(), value);
}

void SettingsPreferences::setInteger(const QString& key, qlonglong value) {
  AppPreferences::set(key.toStdString(), std::int64_t(value));
}

double SettingsPreferences::stepped(double value, int direction, double step, double minimum, double maximum) const {
  return GateStepperRule::stepped(value, direction, step, minimum, maximum);
}

QString SettingsPreferences::seconds(double value) const {
  // One decimal is always shown: 2 reads "2.0 s".
  return QString::asprintf("%.1f s", value);
}

}  // namespace korvessan
