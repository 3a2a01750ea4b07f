/*
 * Makes the C++ types that QML views import known to the QML type system, in one pass that runs at
 * most once per process. Rooms and the kit mostly bring their own registration functions, called
 * here in turn; a few types are registered directly under the module their views import. Two
 * settings hooks are filled on the way: the address of the settings panes, and the question of
 * whether updates are offered. The module name and version given here must match the import in
 * QML, or the view fails to load.
 */
#include "app/shell/ShellTypes.hpp"

#include "app/commands/CommandTypes.hpp"
#include "app/commands/ShortcutsPaneModel.hpp"
#include "app/kit/KitTypes.hpp"
#include "app/pieces/PiecesTypes.hpp"
#include "app/rooms/breakdown/BreakdownRoomView.hpp"
#include "app/rooms/breakdown/ShotInspectorView.hpp"
#include "app/rooms/changes/ChangesTypes.hpp"
#include "app/rooms/changes/SendKey.hpp"
#include "app/rooms/cut/CutRoomView.hpp"
#include "app/rooms/cut/ScreeningTypes.hpp"
#include "app/rooms/cut/SheetAnswersModel.hpp"
#include "app/rooms/dailies/DailiesRoomView.hpp"
#include "app/rooms/finish/LockViews.hpp"
#include "app/rooms/graphics/GraphicStageView.hpp"
#include "app/rooms/index/IndexViews.hpp"
#include "app/rooms/library/LoopingPlayer.hpp"
#include "app/rooms/looks/LookSheetView.hpp"
#include "app/rooms/notes/NoteFieldTypes.hpp"
#include "app/rooms/notes/NotesTypes.hpp"
#include "app/rooms/onboarding/OnboardingTypes.hpp"
#include "app/rooms/prep/PrepTypes.hpp"
#include "app/rooms/runs/RunsTypes.hpp"
#include "app/rooms/script/ScriptCellText.hpp"
#include "app/rooms/script/ScriptRoomView.hpp"
#include "app/rooms/settings/EnginesPane.hpp"
#include "app/rooms/settings/GeneralPaneModel.hpp"
#include "app/rooms/settings/ServicesGroupsModel.hpp"
#include "app/rooms/settings/SettingsKit.hpp"
#include "app/rooms/settings/SettingsWindow.hpp"
#include "app/rooms/styles/StylesTypes.hpp"
#include "app/rooms/system/SystemTypes.hpp"
#include "app/shell/AppUpdates.hpp"
#include "app/shell/FilmWindowView.hpp"
#include "app/shell/MainAlert.hpp"
#include "app/shell/RoomWarmup.hpp"
#include "app/shell/WindowChrome.hpp"

#include <QQmlEngine>
#include <QUrl>

namespace korvessan::Shell {

void registerTypes() {
  // The flag is set before the registrations start, so a call made from inside one of them returns
  // at once. It has no lock, so calls belong on one thread.
  static bool done = false;
  if (done) return;
  done = true;
  Kit::registerTypes();
  Notes::registerTypes();
  Notes::registerFieldTypes();
  // The library's views stand wherever mentions do.
  registerLibraryTypes();
  // The cut room's answered section lives in the notes sheet.
  qmlRegisterType<SheetAnswersModel>("Korvessan.Notes", 1, 0, "SheetAnswersModel");
  // The cut room places the changes views.
  Changes::registerTypes();
  Graphics::registerTypes();
  Cut::registerTypes();
  Finish::registerTypes();
  Prep::registerTypes();
  BreakdownRoomView::registerType();
  ShotInspectorView::registerType();
  ScriptRoomView::registerType();
  ScriptCellText::registerType();
  DailiesViews::registerTypes();
  IndexViews::registerTypes();
  Screening::registerTypes();
  Runs::registerTypes();
  System::registerTypes();
  Onboarding::registerTypes();
  Pieces::registerTypes();
  Styles::registerTypes();
  Looks::registerTypes();
  ServicesGroups::registerTypes();
  EnginesPane::registerTypes();
  SettingsKit::registerTypes();
  // The shell composes the settings window from the other rooms' panes.
  SettingsWindow::setPanes(QUrl(QStringLiteral("qrc:/Korvessan/shell/SettingsPanes.qml")));
  // The Shortcuts pane's state stands over the shortcut store, a floor above the rooms.
  qmlRegisterType<ShortcutsPaneModel>("Korvessan.Settings", 1, 0, "ShortcutsPaneModel");
  // QML may name this type, for instance for a property, but an attempt to create one in QML fails
  // with the message below.
  qmlRegisterUncreatableType<ShortcutRecorder>("Korvessan.Settings", 1, 0, "ShortcutRecorder",
                                               "A pane's recorder comes from its model.");
  // The function itself is stored, not its answer, so the controller is looked up whenever the
  // hook is called. A controller set up after registration still counts.
  GeneralPaneModel::updatesOffered() = [] { return AppUpdates::shared().hasController(); };
  ReplySendKey::registerType();
  Commands::registerTypes();
  // The shell's own types share one module and version, so a single import brings them in.
  qmlRegisterType<TitlebarDragArea>("Korvessan.Shell", 1, 0, "TitlebarDragArea");
  qmlRegisterType<FilmWindowView>("Korvessan.Shell", 1, 0, "FilmWindowView");
  qmlRegisterType<MainAlert>("Korvessan.Shell", 1, 0, "MainAlert");
  RoomWarmup::registerType();
}

}  // namespace korvessan::Shell
