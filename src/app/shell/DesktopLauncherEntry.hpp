#pragma once

// The count on the application's icon in the desktop's launcher (KDE's task
// manager, Ubuntu's dock and the others that read it): the launcher-entry
// signal on the session bus, naming the application by its desktop entry.

#include "app/kit/DesktopBus.hpp"

#include <QString>

namespace korvessan {

class DesktopLauncherEntry {
public:
  // The application's desktop entry, `<id>.desktop`, installed with it.
  static constexpr const char* desktopID = "korvessan";

  // On `bus`, which outlives it.
  explicit DesktopLauncherEntry(DesktopBus& bus = DesktopBus::shared()) : bus_(bus) {}
  DesktopLauncherEntry(const DesktopLauncherEntry&) = delete;
  DesktopLauncherEntry& operator=(const DesktopLauncherEntry&) = delete;

  // Shows the count, or takes it away at 0 and below. Sent without waiting;
  // without a bus that answers nothing is sent.
  void show(int count);

  // "application://<desktop id>.desktop", from the id the application gives.
  static QString applicationURI();
  // Where the signal comes from: a path of the application's own.
  static QString objectPath();

private:
  DesktopBus& bus_;
};

}  // namespace korvessan
