#pragma once

// GNOME's animations switch in the test's own memory backend, put back
// afterwards: off is the desktop's reduced motion.

#include <gio/gio.h>

namespace korvessan::testing {

class DesktopAnimations {
public:
  explicit DesktopAnimations(bool enabled) : settings_(g_settings_new("org.gnome.desktop.interface")) {
    g_settings_set_boolean(settings_, "enable-animations", enabled);
  }
  ~DesktopAnimations() {
    g_settings_reset(settings_, "enable-animations");
    g_object_unref(settings_);
  }
  DesktopAnimations(const DesktopAnimations&) = delete;
  DesktopAnimations& operator=(const DesktopAnimations&) = delete;

private:
  GSettings* settings_;
};

}  // namespace korvessan::testing
