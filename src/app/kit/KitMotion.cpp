#include "app/kit/KitMotion.hpp"

#include "core/store/InterfaceDefaults.hpp"

#include <gio/gio.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <string>
#include <vector>

namespace korvessan::KitMotion {

namespace {

// A Boolean of GNOME's settings; without the schema or the key (another
// desktop, or none) there is nothing to follow, and it reads as `otherwise`.
bool desktopFlag(const char* schemaID, const char* key, bool otherwise) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return otherwise;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
  if (!schema) return otherwise;
  bool value = otherwise;
  if (g_settings_schema_has_key(schema, key)) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    value = g_settings_get_boolean(settings, key);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return value;
}

}  // namespace

bool desktopReducesMotion() {
  return !desktopFlag("org.gnome.desktop.interface", "enable-animations", true);
}

bool reducesMotion() {
  // Exactly "on" or "off"; "system", any other text and the factory value
  // follow the desktop.
  const std::string preference = InterfaceDefaults::string("reduceMotion");
  if (preference == "on") return true;
  if (preference == "off") return false;
  return desktopReducesMotion();
}

bool increasedContrast() {
  return desktopFlag("org.gnome.desktop.a11y.interface", "high-contrast", false);
}

DesktopWatch::DesktopWatch(const char* schemaID, const char* key, std::function<void()> changed)
    : changed_(std::move(changed)) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
  if (!schema) return;
  if (g_settings_schema_has_key(schema, key)) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    settings_ = settings;
    const std::string signal = std::string("changed::") + key;
    handler_ = g_signal_connect_swapped(settings, signal.c_str(),
                                        G_CALLBACK(+[](DesktopWatch* watch) { watch->changed_(); }), this);
  }
  g_settings_schema_unref(schema);
}

DesktopWatch::~DesktopWatch() {
  if (!settings_) return;
  g_signal_handler_disconnect(settings_, handler_);
  g_object_unref(settings_);
}

ContrastWatch::ContrastWatch(std::function<void()> changed)
    : DesktopWatch("org.gnome.desktop.a11y.interface", "high-contrast", std::move(changed)) {}

namespace {

std::vector<std::function<void()>*>& motionWatchers() {
  // Never destroyed: a watch may end after the process's statics have.
  static auto* all = new std::vector<std::function<void()>*>;
  return *all;
}

}  // namespace

void motionPreferenceChanged() {
  // A write from another thread is told on the application's, where the
  // watchers and the views they move live.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(
        app, [] { motionPreferenceChanged(); }, Qt::QueuedConnection);
    return;
  }
  // A copy: a watcher told may make or end another.
  const auto told = motionWatchers();
  for (auto* changed : told)
    if (std::find(motionWatchers().begin(), motionWatchers().end(), changed) != motionWatchers().end()) (*changed)();
}

MotionWatch::MotionWatch(std::function<void()> changed)
    : changed_(std::move(changed)),
      desktop_("org.gnome.desktop.interface", "enable-animations", [this] { changed_(); }) {
  motionWatchers().push_back(&changed_);
}

MotionWatch::~MotionWatch() {
  auto& all = motionWatchers();
  all.erase(std::remove(all.begin(), all.end(), &changed_), all.end());
}

}  // namespace korvessan::KitMotion
