#pragma once

// At launch: the crash-report client starts when the director allowed
// reports, and two seconds later the crash files written since the last look
// are read: with reports on, those of the programs Korvessan started are
// sent; with reports off and a crash of the application itself, the director
// is asked once whether to send it and turn reports on.

#include "app/kit/ShellClock.hpp"
#include "core/support/CrashReporting.hpp"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvessan {

class PlatformServices;

class CrashReportsLaunch : public QObject {
  Q_OBJECT
public:
  using Date = std::chrono::system_clock::time_point;
  // What the launch uses of the crash-report support; tests give their own.
  struct Services {
    std::function<bool()> allowedHere;
    std::function<void(const std::string&)> startClient;
    std::function<void(const std::vector<CrashReporting::CrashFile>&)> send;
    std::filesystem::path folder;
    PlatformServices* platform = nullptr;
    std::shared_ptr<ShellClock> clock;
    std::function<Date()> now;
    // The real crash-report support, the system clock and the crash folder.
    static Services standard(PlatformServices* platform);
  };

  explicit CrashReportsLaunch(Services services, QObject* parent = nullptr);

  void start();
  // Reads the crash files off the main thread and returns at once.
  void lookAtLastRun();

Q_SIGNALS:
  // After each look, whatever it found.
  void looked();
  // After the reports the director agreed to send were handed over.
  void reportsSent();

private:
  void ask(std::vector<CrashReporting::CrashFile> files);
  Services services_;
};

}  // namespace korvessan
