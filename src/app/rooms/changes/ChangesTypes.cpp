/*
 * Registers six C++ classes with the QML engine as types of the module Korvessan.Changes 1.0, so
 * that QML importing it can create them by name.
 */
#include "app/rooms/changes/ChangesTypes.hpp"

#include "app/pieces/ABPlayback.hpp"
#include "app/pieces/AnswerContextMenu.hpp"
#include "app/rooms/changes/HandleHatch.hpp"
#include "app/rooms/changes/ReelView.hpp"
#include "app/rooms/changes/StageView.hpp"
#include "app/rooms/changes/ThreadView.hpp"

#include <QQmlEngine>

namespace korvessan::Changes {

void registerTypes() {
  // A second call returns before any registration, so calling this more than once registers each
  // type only once in the process.
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<ReelView>("Korvessan.Changes", 1, 0, "ReelView");
  qmlRegisterType<ThreadView>("Korvessan.Changes", 1, 0, "ThreadView");
  qmlRegisterType<StageView>("Korvessan.Changes", 1, 0, "StageView");
  qmlRegisterType<ABPlayback>("Korvessan.Changes", 1, 0, "ABPlayback");
  qmlRegisterType<AnswerMenuView>("Korvessan.Changes", 1, 0, "AnswerMenuView");
  qmlRegisterType<HandleHatch>("Korvessan.Changes", 1, 0, "HandleHatch");
}

}  // namespace korvessan::Changes
