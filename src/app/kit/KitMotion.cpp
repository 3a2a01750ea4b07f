#include "app/kit/KitMotion.hpp"

#include "core/store/InterfaceDefaults.hpp"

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
  // Exactly "on" or "off"; "system", any other text and the factory value
  // follow the desktop.
  const std::string preference = InterfaceDefaults::string("reduceMotion");
  if (preference == "on") return true;
  if (preference == "off") return false;
  return desktopReducesMotion();
}

}  // namespace korvessan::KitMotion
