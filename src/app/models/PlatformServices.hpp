#pragma once

// What the models ask of the desktop: questions, panels, the clipboard,
// notifications, the launcher's count, keeping awake and bringing the window
// forward. The application binds it to Qt and the desktop; tests give a fake.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct AlertRequest {
  // The alert's title, and the sentence under it.
  std::string message;
  std::string informative;
  // In order: the first is the default (Return), the last the cancel (Escape).
  std::vector<std::string> buttons;
  // The button drawn as destructive, if any.
  std::optional<int> destructive;
  // A one-line text field, holding this text at first.
  std::optional<std::string> field;
  std::string fieldPlaceholder;
  // The field takes a time: 200 by 24, in the monospaced face times are read in.
  bool timeField = false;
  // Read-only text below the message that the director may select and copy.
  std::optional<std::string> accessory;
};

struct AlertAnswer {
  int button = 0;
  // The field's text as the director left it; empty without a field.
  std::string text;
};

struct PanelRequest {
  enum class Mode { openFile, openFiles, openFolder, saveFile };
  Mode mode = Mode::openFolder;
  std::string title;
  // The confirming button's label; empty: the panel's own.
  std::string acceptLabel;
  // "Movies (*.mov *.mp4)"; the first is chosen at first. Files only.
  std::vector<std::string> nameFilters;
  // Where the panel opens; empty: where it was last.
  std::filesystem::path folder;
  // The name a save panel offers.
  std::string fileName;
  // What the panel picks, as the director would tell it ("footage",
  // "script"): a panel without a folder of its own opens where the last pick
  // of its kind was made. Empty: its title.
  std::string kind;

  PanelRequest() = default;
  // A folder panel with a title, as most callers ask.
  PanelRequest(std::string panelTitle) : title(std::move(panelTitle)) {}
  PanelRequest(const char* panelTitle) : title(panelTitle) {}
  PanelRequest(Mode panelMode, std::string panelTitle, std::string accept = {})
      : mode(panelMode), title(std::move(panelTitle)), acceptLabel(std::move(accept)) {}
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
  // The chosen button and the field's text.
  virtual AlertAnswer ask(const AlertRequest& request) { return {alert(request), request.field.value_or("")}; }
  // What the director picked in a modal panel, in order; empty when cancelled.
  virtual std::vector<std::filesystem::path> choosePaths(const PanelRequest& request) = 0;
  // The one folder or file picked, or nothing when cancelled.
  std::optional<std::filesystem::path> choosePath(const PanelRequest& request) {
    auto picked = choosePaths(request);
    if (picked.empty()) return std::nullopt;
    return picked.front();
  }
  virtual void setClipboard(const std::string& text) = 0;
  // Shows the files selected in the file manager; false when no file manager
  // took them.
  virtual bool showFiles(const std::vector<std::filesystem::path>& files) {
    (void)files;
    return false;
  }
  // Opens a file or folder with the desktop's default application.
  virtual void openPath(const std::filesystem::path& path) { (void)path; }
  virtual void notify(const NotificationRequest& request) = 0;
  // Keeps the screen from blanking while on; calls that change nothing do nothing.
  virtual void keepAwake(bool on) = 0;
  virtual void raiseMainWindow() = 0;
  virtual void addRecentDocument(const std::filesystem::path& path) = 0;
  // The desktop's alert sound, for a refused command.
  virtual void beep() {}
  // The count the desktop's launcher shows on the application's icon: how
  // many things wait for the director. 0 takes it away.
  virtual void setBadgeCount(int count) { (void)count; }
};

}  // namespace korvessan
