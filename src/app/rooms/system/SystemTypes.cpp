/*
 * Registers five C++ classes with QML, once per process, so views can create them from one import.
 */
#include "app/rooms/system/SystemTypes.hpp"

#include "app/rooms/system/ConnectEditorModel.hpp"
#include "app/rooms/system/EditorPopoverModel.hpp"
#include "app/rooms/system/RelinkSheet.hpp"
#include "app/rooms/system/ShareSheet.hpp"
#include "app/rooms/system/SystemBanners.hpp"

#include <QQmlEngine>

namespace korvessan::System {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<EditorPopoverModel>("Korvessan.System", 1, 0, "EditorPopoverModel");
  qmlRegisterType<ConnectEditorModel>("Korvessan.System", 1, 0, "ConnectEditorModel");
  // From here on the QML name adds Model to the class name, so views must use RelinkSheetModel and
  // not RelinkSheet.
  qmlRegisterType<RelinkSheet>("Korvessan.System", 1, 0, "RelinkSheetModel");
  qmlRegisterType<ShareSheet>("Korvessan.System", 1, 0, "ShareSheetModel");
  qmlRegisterType<SystemBanners>("Korvessan.System", 1, 0, "SystemBannersModel");
}

}  // namespace korvessan::System
