#include "app/kit/KitMotion.hpp"

#include "core/store/SharedSettings.hpp"

#include <gio/gio.h>

namespace korvessan::KitMotion {

namespace {

// GNOME keeps "enable-animations" in its interface schema; without the schema
// (another desktop, or none) there is nothing to follow.
bool desktopReducesMotion() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (!schema) return false;
  bool reduced = false;
  if (g_settings_schema_has_key(schema, "enable-animations")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    reduced = !g_settings_get_boolean(settings, "enable-animations");
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return reduced;
}

}  // namespace

bool reducesMotion() {
  // The interface's preference, read afresh: "on", "off", else the desktop's
  // (the registered default is "system").
  auto stored = SharedSettings::standardDefaults()->value("reduceMotion");
  const std::string* preference = stored ? std::get_if<std::string>(&*stored) : nullptr;
  if (preference && *preference == "on") return true;
  if (preference && *preference == "off") return false;
  return desktopReducesMotion();
}

}  // namespace korvessan::KitMotion
