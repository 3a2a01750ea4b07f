/*
 * Builds the one settings window from QML inside the application window's engine and brings it
 * forward on request. open() stores the tab and row through SettingsLink, then takes the same path
 * as show(), which makes the window when there is none. The panes' file and the window pointer are
 * statics shared by these calls, so setPanes() has to run before the show() that makes the window.
 */
#include "app/rooms/settings/SettingsWindow.hpp"

#include "app/models/SettingsLink.hpp"
#include "app/pieces/SettingsTabs.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

namespace korvessan::SettingsWindow {

namespace {

QUrl& panesFile() {
  static QUrl file;
  return file;
}

// The QPointer turns null when the window is destroyed, so the next show() makes a new one instead
// of using a dead pointer.
QPointer<QQuickWindow>& made() {
  static QPointer<QQuickWindow> window;
  return window;
}

// The settings window lives in the engine of the application's own window,
// so it shares its types, fonts and application model.
QQuickWindow* applicationWindow(QQmlEngine*& engine) {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    auto* quick = qobject_cast<QQuickWindow*>(w);
    if (!quick || quick == made()) continue;
    // A window that no QML engine created has no engine to share and is passed over.
    if (QQmlEngine* e = qmlEngine(quick)) {
      engine = e;
      return quick;
    }
  }
  return nullptr;
}

QQuickWindow* make() {
  QQmlEngine* engine = nullptr;
  QQuickWindow* main = applicationWindow(engine);
  if (!main) return nullptr;
  QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  const int height =
      SettingsTabs::windowHeight(screen ? std::optional<int>(screen->availableGeometry().height()) : std::nullopt);
  QObject* panes = nullptr;
  if (!panesFile().isEmpty()) {
    QQmlComponent panesComponent(engine, panesFile());
    panes = panesComponent.create();
  }
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Korvessan/rooms/settings/SettingsWindow.qml")));
  QObject* object = component.createWithInitialProperties({{QStringLiteral("app"), main->property("app")},
                                                           {QStringLiteral("desktop"), main->property("desktop")},
                                                           {QStringLiteral("fixedHeight"), height},
                                                           {QStringLiteral("panes"), QVariant::fromValue(panes)}});
  auto* window = qobject_cast<QQuickWindow*>(object);
  if (!window) {
    // The object is null when the QML failed to load, or it is something other than a window;
    // delete accepts both.
    delete object;
    delete panes;
    return nullptr;
  }
  if (panes) {
    // The window deletes the panes with itself; C++ ownership keeps the QML garbage collector from
    // taking them earlier.
    QQmlEngine::setObjectOwnership(panes, QQmlEngine::CppOwnership);
    panes->setParent(window);
  }
  QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
  // Gone with the engine; a window parent would make it a child window.
  static_cast<QObject*>(window)->setParent(engine);
  return window;
}

}  // namespace

void setPanes(const QUrl& panes) {
  panesFile() = panes;
}

bool open(const std::string& tab, const std::optional<std::string>& flash) {
  SettingsLink::remember(tab, flash);
  return show();
}

bool show() {
  if (!made()) made() = make();
  QQuickWindow* window = made();
  if (!window) return false;
  window->show();
  window->raise();
  window->requestActivate();
  return true;
}

QQuickWindow* window() {
  return made();
}

}  // namespace korvessan::SettingsWindow
