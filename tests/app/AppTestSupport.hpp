#pragma once

#include "app/models/PlatformServices.hpp"
#include "support/TestFolder.hpp"

#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::testing {

// Records what the models asked of the desktop; alerts answer `alertAnswer`,
// panels `chosen`.
class FakePlatform : public PlatformServices {
public:
  std::vector<AlertRequest> alerts;
  int alertAnswer = 1;
  std::vector<std::filesystem::path> recent;
  std::vector<NotificationRequest> notifications;
  std::optional<std::filesystem::path> chosen;
  std::vector<std::string> chooseTitles;
  std::vector<PanelRequest> panels;
  std::vector<std::string> clipboard;
  std::vector<bool> awake;
  int raised = 0;
  // The file manager's selections and the paths opened; `fileManager` false
  // answers as a desktop without one.
  std::vector<std::vector<std::filesystem::path>> shown;
  std::vector<std::filesystem::path> opened;
  bool fileManager = true;
  int beeps = 0;
  void beep() override { ++beeps; }
  // Each count the launcher was given, in order.
  std::vector<int> badges;
  void setBadgeCount(int count) override { badges.push_back(count); }

  int alert(const AlertRequest& request) override {
    alerts.push_back(request);
    return alertAnswer;
  }
  std::vector<std::filesystem::path> choosePaths(const PanelRequest& request) override {
    chooseTitles.push_back(request.title);
    panels.push_back(request);
    if (!chosen) return {};
    return {*chosen};
  }
  void setClipboard(const std::string& text) override { clipboard.push_back(text); }
  void notify(const NotificationRequest& request) override { notifications.push_back(request); }
  void keepAwake(bool on) override { awake.push_back(on); }
  void raiseMainWindow() override { ++raised; }
  void addRecentDocument(const std::filesystem::path& path) override { recent.push_back(path); }
  bool showFiles(const std::vector<std::filesystem::path>& files) override {
    if (fileManager) shown.push_back(files);
    return fileManager;
  }
  void openPath(const std::filesystem::path& path) override { opened.push_back(path); }
};

// The per-user places (library, preferences, caches, logs, videos, the
// runtime folder) inside `folder`, by the environment names that set them.
inline std::vector<std::pair<std::string, std::filesystem::path>> placesIn(const std::filesystem::path& folder) {
  return {{"KORVESSAN_LIBRARY_PATH", folder / "projects.sqlite"},
          {"KORVESSAN_CONFIG_DIR", folder / "config"},
          {"KORVESSAN_CACHE_DIR", folder / "caches"},
          {"KORVESSAN_LOG_DIR", folder / "logs"},
          {"XDG_VIDEOS_DIR", folder / "Videos"},
          {"XDG_RUNTIME_DIR", folder}};
}

// Every per-user place inside one fresh folder, for the life of the fixture.
class AppPlaces {
public:
  TestFolder root;

private:
  std::vector<std::unique_ptr<ScopedEnv>> set_ = [this] {
    std::vector<std::unique_ptr<ScopedEnv>> set;
    for (const auto& [name, place] : placesIn(root.path()))
      set.push_back(std::make_unique<ScopedEnv>(name, place.string()));
    return set;
  }();
};

// Gives every name AppPlaces sets a value from the test process's start (a
// private folder's, removed as the process ends), unless it has one: the
// places then replace values and never add or remove a name. Adding one
// makes glibc move the environment's array, and a thread a previous test's
// film left working (an agent search, a describer's choice) read the freed
// array and crashed. Call before any thread starts.
inline void holdPlaceNames() {
  static const std::filesystem::path folder = [] {
    std::string made = (std::filesystem::temp_directory_path() / "KorvessanPlaces.XXXXXX").string();
    if (!::mkdtemp(made.data())) std::abort();
    static std::string removed = made;
    static constexpr void (*remove)() = [] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    };
    std::atexit(remove);
    std::at_quick_exit(remove);
    return std::filesystem::path(made);
  }();
  for (const auto& [name, place] : placesIn(folder)) ::setenv(name.c_str(), place.c_str(), 0);
  // The library's folders, which cases set for a scope while the film a
  // fixture made has threads starting: empty reads as unset to the program.
  for (const char* name :
       {"KORVESSAN_SOUNDS_PATH", "KORVESSAN_IMAGES_PATH", "KORVESSAN_STYLES_PATH", "KORVESSAN_TECHNIQUES_PATH"})
    ::setenv(name, "", 0);
}

// Runs the event loop until the sender emits the signal, or 10 s pass;
// answers whether it was emitted.
template <typename Sender, typename Signal>
bool waitForSignal(Sender* sender, Signal signal) {
  QEventLoop loop;
  bool emitted = false;
  QObject::connect(sender, signal, &loop, [&] {
    emitted = true;
    loop.quit();
  });
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
  loop.exec();
  return emitted;
}

// Runs the event loop until `done` holds or `limitMs` pass (a cut's first
// compile starts a render worker: slow on a loaded machine); answers whether
// it held.
template <typename P>
bool spinUntil(P&& done, qint64 limitMs = 120'000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace korvessan::testing
