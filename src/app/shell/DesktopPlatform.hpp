#pragma once

// The running application's desktop layer behind `PlatformServices`: kit
// alerts and Qt Quick panels in the main window, the clipboard, desktop
// notifications, the launcher's count, keeping the screen awake and the
// recent-files list. The
// window's views read `alerts` and `panels`; another window's panel view
// reads its own panels from `panelsFor`.

#include "app/kit/DesktopKeepAwake.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/shell/DesktopAlerts.hpp"
#include "app/shell/DesktopLauncherEntry.hpp"
#include "app/shell/DesktopNotifications.hpp"
#include "app/shell/DesktopPanels.hpp"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QQuickWindow;

namespace korvessan {

class AppModel;
class FilmModel;

class DesktopPlatform : public QObject, public PlatformServices {
  Q_OBJECT
  Q_PROPERTY(QObject* alerts READ alertsObject CONSTANT)
  Q_PROPERTY(QObject* panels READ panelsObject CONSTANT)
public:
  explicit DesktopPlatform(QObject* parent = nullptr);
  ~DesktopPlatform() override;

  // The main window, which `raiseMainWindow` brings forward. Until the
  // window's views attach, alerts answer their last button and panels
  // nothing, both logged.
  void setWindow(QQuickWindow* window);
  QQuickWindow* window() const;
  // Follows the application's open film: its footage panels and its
  // question before stopping the editor.
  void follow(AppModel& app);
  // Answers what is still asked and lets go of the screen, before quitting.
  void shutDown();

  int alert(const AlertRequest& request) override { return ask(request).button; }
  AlertAnswer ask(const AlertRequest& request) override;
  std::vector<std::filesystem::path> choosePaths(const PanelRequest& request) override;
  void setClipboard(const std::string& text) override;
  bool showFiles(const std::vector<std::filesystem::path>& files) override;
  void openPath(const std::filesystem::path& path) override;
  void notify(const NotificationRequest& request) override { notifications_.post(request); }
  void keepAwake(bool on) override { awake_.set(on); }
  void raiseMainWindow() override;
  void addRecentDocument(const std::filesystem::path& path) override;
  void beep() override;
  void setBadgeCount(int count) override { launcher_.show(count); }

  DesktopAlerts& alerts() { return alerts_; }
  DesktopPanels& panels() { return panels_; }
  DesktopNotifications& notifications() { return notifications_; }
  QObject* alertsObject() { return &alerts_; }
  QObject* panelsObject() { return &panels_; }
  // The panels of a window beside the main one, made on first asking and
  // gone with the window: a room's panel asked in that window shows there.
  Q_INVOKABLE QObject* panelsFor(QObject* window);

  // The footage panel's filters: every kind the import takes, then all files.
  static std::vector<std::string> footageFilters();

private:
  void bind(FilmModel& film);
  void askToStop(FilmModel& film);
  // The panels that show what `asker` asks: its own window's when that
  // window's view attached them, else the main window's; none without either.
  DesktopPanels* panelsAsked(QObject* asker);

  QPointer<QQuickWindow> window_;
  DesktopAlerts alerts_;
  DesktopPanels panels_;
  std::map<QObject*, std::unique_ptr<DesktopPanels>> windowPanels_;
  DesktopKeepAwake awake_;
  DesktopNotifications notifications_;
  DesktopLauncherEntry launcher_;
  QPointer<FilmModel> bound_;
  QPointer<AppModel> app_;
  bool askingToStop_ = false;
};

}  // namespace korvessan
