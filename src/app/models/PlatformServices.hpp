#pragma once

// What the models ask of the desktop: questions, panels, the clipboard,
// notifications, keeping awake and bringing the window forward. The
// application binds it to Qt and the desktop; tests give a fake.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct AlertRequest {
  std::string message;
  std::string informative;
  std::vector<std::string> buttons;
  // The button drawn as destructive, if any.
  std::optional<int> destructive;
};

struct NotificationRequest {
  std::string title;
  std::string body;
  // "room" and "film", so the default action can lead back.
  std::map<std::string, std::string> hints;
};

class PlatformServices {
public:
  virtual ~PlatformServices() = default;

  // The index of the chosen button; closing the alert any other way chooses
  // the last button.
  virtual int alert(const AlertRequest& request) = 0;
  // A folder or file the director picked, or nothing when cancelled.
  virtual std::optional<std::filesystem::path> choosePath(const std::string& title) = 0;
  virtual void setClipboard(const std::string& text) = 0;
  virtual void notify(const NotificationRequest& request) = 0;
  virtual void keepAwake(bool on) = 0;
  virtual void raiseMainWindow() = 0;
  virtual void addRecentDocument(const std::filesystem::path& path) = 0;
};

}  // namespace korvessan
