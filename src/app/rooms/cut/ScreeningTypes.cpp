/*
 * Registers the stage, under the QML name ScreeningState, and the window reader as version 1.0; a
 * static flag makes repeated calls do nothing.
 */
#include "app/rooms/cut/ScreeningTypes.hpp"

#include "app/rooms/cut/ScreeningStage.hpp"
#include "app/rooms/cut/WindowReader.hpp"

#include <QQmlEngine>

namespace korvessan::Screening {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<ScreeningStage>("Korvessan.Screening", 1, 0, "ScreeningState");
  qmlRegisterType<WindowReader>("Korvessan.Screening", 1, 0, "WindowReader");
}

}  // namespace korvessan::Screening
