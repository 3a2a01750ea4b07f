/*
 * Sends a request for settings to the right opener and publishes the pane models to QML. With a
 * film model the request goes through SettingsLink, otherwise straight to SettingsWindow.
 * Registration also hands SettingsLink the function that shows the window, which ties the two
 * routes together.
 */
#include "app/rooms/settings/SettingsKit.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/pieces/PiecesTypes.hpp"
#include "app/rooms/settings/CuttingPaneModel.hpp"
#include "app/rooms/settings/EditorPaneModel.hpp"
#include "app/rooms/settings/GeneralPaneModel.hpp"
#include "app/rooms/settings/NotificationsPaneModel.hpp"
#include "app/rooms/settings/SettingsWindow.hpp"
#include "app/rooms/settings/StoragePaneModel.hpp"

#include <QQmlEngine>

namespace korvessan {

void SettingsOpening::open(QObject* film, const QString& tab, const QString& flash) {
  // QML passes an empty string for no row; it becomes nullopt here, so no row with an empty name
  // is asked for.
  const auto row = flash.isEmpty() ? std::nullopt : std::optional<std::string>(flash.toStdString());
  // The cast gives null for a null object and for one of another type, so both take the direct
  // route.
  if (auto* model = qobject_cast<FilmModel*>(film))
    SettingsLink::open(*model, tab.toStdString(), row);
  else
    SettingsWindow::open(tab.toStdString(), row);
}

void SettingsKit::registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  // Every room's way to the settings window.
  SettingsLink::setShow([] { return SettingsWindow::show(); });
  Pieces::registerTypes();
  qmlRegisterType<SettingsOpening>("Korvessan.Settings", 1, 0, "SettingsOpening");
  qmlRegisterType<StoragePaneModel>("Korvessan.Settings", 1, 0, "StoragePaneModel");
  qmlRegisterType<GeneralPaneModel>("Korvessan.Settings", 1, 0, "GeneralPaneModel");
  qmlRegisterType<EditorPaneModel>("Korvessan.Settings", 1, 0, "EditorPaneModel");
  qmlRegisterType<NotificationsPaneModel>("Korvessan.Settings", 1, 0, "NotificationsPaneModel");
  qmlRegisterType<CuttingPaneModel>("Korvessan.Settings", 1, 0, "CuttingPaneModel");
}

}  // namespace korvessan
