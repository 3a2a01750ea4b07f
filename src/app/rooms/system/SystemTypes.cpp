#include "app/rooms/system/SystemTypes.hpp"

#include "app/rooms/system/ConnectEditorModel.hpp"
#include "app/rooms/system/EditorPopoverModel.hpp"

#include <QQmlEngine>

namespace korvessan::System {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<EditorPopoverModel>("Korvessan.System", 1, 0, "EditorPopoverModel");
  qmlRegisterType<ConnectEditorModel>("Korvessan.System", 1, 0, "ConnectEditorModel");
}

}  // namespace korvessan::System
