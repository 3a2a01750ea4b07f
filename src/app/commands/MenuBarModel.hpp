#pragma once

// The application's menus as data: for each menu its entries (title,
// disabled, checked, key, action), read from the application, the open film
// and the shortcut store each time they are built, so a change to any of
// them shows at the next reading.

#include "app/kit/GateMenuEntry.hpp"
#include "app/models/MenuState.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QWindow>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class AppModel;
class FilmModel;
class PlatformServices;

struct MenuBarMenu {
  std::string title;
  std::vector<GateMenuEntry> entries;
};

namespace MenuBarModel {

// "Korvessan", "File", "Edit", "View", "Film", "Cut", "Playback", "Window",
// "Help". `app` and `film` may be null; `platform` asks the director.
// `main` is the window holding the strip: a close chosen from another of the
// application's windows (Settings, the library) closes that one instead.
std::vector<MenuBarMenu> menus(AppModel* app, FilmModel* film, PlatformServices* platform, QWindow* main = nullptr);

// Whether the window binds `sequence` itself where it stands now, so the
// menu's key stands down and one press runs one action: the cut room's
// Ctrl+L, the script room's Ctrl+F, the films screen's Ctrl+N, the main
// button's Ctrl+Return. The rooms' Ctrl+1 to Ctrl+5 are the menu's alone.
bool windowAnswers(const std::string& sequence, FilmModel* film);

// The keys the settings window binds itself, where the menu stands down
// while it holds the keyboard: its Ctrl+1 to Ctrl+9 and a new style's
// Ctrl+Return. The Library window
// binds none of them, so there they are the menu's.
bool otherWindowAnswers(const std::string& sequence);

// "Korvessan 0.1.0 (r)", the General pane's line, as About shows it.
std::string aboutLine();

}  // namespace MenuBarModel

// The menus for the window's strip: re-read when the application, the film,
// the menu state or the shortcut store change.
class MenuBarView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* app READ appObject WRITE setAppObject NOTIFY changed)
  Q_PROPERTY(QStringList titles READ titles CONSTANT)
  // Every item's key, shown or not: {sequence, menu, id, child, disabled,
  // window (the main window answers the key itself), elsewhere (the
  // settings window does)}.
  Q_PROPERTY(QVariantList keys READ keys NOTIFY changed)
  // The settings window holds the keyboard: its own keys stand.
  Q_PROPERTY(bool settingsKeyed READ settingsKeyed NOTIFY keyedChanged)
  // The window holding the strip.
  Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY changed)

public:
  explicit MenuBarView(QObject* parent = nullptr);
  QObject* appObject() const;
  void setAppObject(QObject* app);
  QStringList titles() const;
  QVariantList keys();
  QWindow* window() const { return window_.data(); }
  bool settingsKeyed() const;
  void setWindow(QWindow* window);
  // The entries of one menu as the native menu builder reads them.
  Q_INVOKABLE QVariantList menu(int index);
  Q_INVOKABLE void choose(int menu, int id, int childID = -1);

Q_SIGNALS:
  void changed();
  void keyedChanged();
  // Alt was pressed and released with no other key between.
  void altAlone();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void follow();
  bool altArmed_ = false;
  QPointer<QWindow> window_;
  std::vector<MenuBarMenu> build();
  QPointer<AppModel> app_;
  QPointer<FilmModel> film_;
  QMetaObject::Connection filmLink_;
  std::vector<MenuBarMenu> menus_;
};

}  // namespace korvessan
