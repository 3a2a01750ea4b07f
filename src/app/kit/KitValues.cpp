#include "app/kit/KitValues.hpp"

#include "core/Ids.hpp"

#include <cmath>
#include <cstdio>

namespace korvessan {

Toast Toast::make(std::string title, std::optional<std::string> detail) {
  Toast toast;
  toast.id = newUpperUUID();
  toast.title = std::move(title);
  toast.detail = std::move(detail);
  return toast;
}

std::string EditorPillState::words() const {
  using C = Case;
  switch (kind) {
    case C::readingBack:
    case C::working:
    case C::assembling:
    case C::cutReady:
    case C::readyToCut:
      return text;
    case C::asks:
      return count == 1 ? "1 question" : std::to_string(count) + " questions";
    case C::cant:
      return "Can't do " + std::to_string(count);
    case C::looking:
      return "Looking at footage · " + std::to_string(count) + " of " + std::to_string(total);
    case C::listening:
      return "Listening · " + std::to_string(count) + " of " + std::to_string(total);
    case C::ready:
      return "Ready";
    case C::waiting:
      return "Waiting for the editor";
    case C::readBackReady:
      return "Read-back ready";
    case C::stopped:
      return "Stopped";
    case C::offline:
      return "Offline";
    case C::paused:
      return "Paused";
    case C::needsFootage:
      return "Waiting for footage";
    case C::notSetUp:
      return "Editor not set up";
  }
  return {};
}

std::string Timecode::duration(double seconds) {
  if (!std::isfinite(seconds) || seconds >= 360000) return "–:––";
  long total = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (total < 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace korvessan
