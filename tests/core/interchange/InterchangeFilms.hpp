#pragma once

// Small cuts for the interchange tests, laid by seconds like the edit tests'.

#include "core/edit/EditFixtures.hpp"
#include "core/interchange/Plan.hpp"

namespace korvessan::testing {

inline Clip titleClip(const std::string& id, double start, double end, int64_t layer) {
  Clip c = clip(id, "", start, 0, end - start, layer, ClipKind::title);
  c.title = "Hello";
  return c;
}

inline ClipEffect effectNamed(const std::string& name, std::map<std::string, JSONValue> params = {}) {
  return ClipEffect("fx-" + name, name, std::move(params));
}

inline Dailies noDailies() {
  return Dailies();
}

}  // namespace korvessan::testing
