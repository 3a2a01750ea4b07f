/*
 * Holds the pane's switches and output list between the services and the view: a setter updates
 * the held value, passes it on where it applies and signals. Two static hooks let other code step
 * in, one replacing the audio listing and one telling whether updates are offered. The second must
 * be filled before a model is built, because the constructor consults it for the update switch.
 */
#include "app/rooms/settings/GeneralPaneModel.hpp"

#include "app/models/AppPreferences.hpp"
#include "core/Version.hpp"
#include "core/support/CrashReporting.hpp"
#include "core/support/KorvessanLog.hpp"
#include "reports/Reports.hpp"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QVariantMap>

namespace korvessan {

// Returned by reference, so a function assigned here serves the whole process until it is
// replaced.
std::function<std::vector<AudioOutputDevice>()>& AudioOutputDevice::source() {
  static std::function<std::vector<AudioOutputDevice>()> listed;
  return listed;
}

std::vector<AudioOutputDevice> AudioOutputDevice::all() {
  if (source()) return source()();
  std::vector<AudioOutputDevice> out;
  for (const QAudioDevice& device : QMediaDevices::audioOutputs())
    out.push_back({device.id().toStdString(), device.description().toStdString()});
  return out;
}

// updatesShown() is called before the members are all initialised, so it must not read them. With
// updates offered and nothing stored, the switch starts on.
GeneralPaneModel::GeneralPaneModel(QObject* parent)
    : QObject(parent),
      checks_(updatesShown() && AppPreferences::boolean("checksForUpdates").value_or(true)),
      sends_(CrashReporting::sends()) {}

std::function<bool()>& GeneralPaneModel::updatesOffered() {
  static std::function<bool()> offered;
  return offered;
}

void GeneralPaneModel::setPreview(bool preview) {
  if (preview == preview_) return;
  preview_ = preview;
  // Leaving the preview doesn't bring the devices back; that takes a call to listOutputs().
  if (preview_) outputs_.clear();
  Q_EMIT changed();
}

bool GeneralPaneModel::updatesShown() const {
  // The hook is tested first because calling an empty std::function throws.
  return updatesOffered() && updatesOffered()();
}

bool GeneralPaneModel::reportsShown() const {
  return preview_ || Reports::allowedHere();
}

QVariantList GeneralPaneModel::outputs() const {
  QVariantList out{QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("title"), "System default"}}};
  for (const auto& device : outputs_)
    out.push_back(QVariantMap{{QStringLiteral("value"), QString::fromStdString(device.uid)},
                              {QStringLiteral("title"), QString::fromStdString(device.name)}});
  return out;
}

std::string GeneralPaneModel::versionLine(const std::string& version, const std::optional<std::string>& release) {
  if (version.empty()) return "Korvessan · development build";
  return "Korvessan " + version + " (" + release.value_or("–") + ")";
}

QString GeneralPaneModel::versionLine() const {
  return QString::fromStdString(versionLine(kVersion, Reports::release()));
}

void GeneralPaneModel::setChecksForUpdates(bool on) {
  // The held value changes even when updates aren't offered; only the stored preference is left
  // alone then.
  checks_ = on;
  // The updater reads the same preference before each check.
  if (updatesShown()) AppPreferences::set("checksForUpdates", on);
  Q_EMIT changed();
}

void GeneralPaneModel::setSendsReports(bool on) {
  sends_ = on;
  CrashReporting::setSends(on);
  if (on) {
    Reports::start("app");
    KorvessanLog::info("Crash reports turned on", "app");
  } else {
    Reports::stop();
    KorvessanLog::info("Crash reports turned off", "app");
  }
  Q_EMIT changed();
}

void GeneralPaneModel::listOutputs() {
  // Keeps the list empty in a preview, which then shows "System default" alone.
  if (preview_) return;
  outputs_ = AudioOutputDevice::all();
  Q_EMIT changed();
}

}  // namespace korvessan
