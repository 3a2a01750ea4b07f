#pragma once

#include <glib-object.h>

namespace korvessan::vips {

// Holds one reference to a GLib object (an image, a region) for a scope.
template <typename T>
struct Unref {
  T* object = nullptr;
  ~Unref() {
    if (object) g_object_unref(object);
  }
};

}  // namespace korvessan::vips
