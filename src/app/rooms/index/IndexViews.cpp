/*
 * Makes the footage index classes available to QML under one module, once per process however
 * often it is called.
 */
#include "app/rooms/index/IndexViews.hpp"

#include "app/rooms/index/DailiesContactSheet.hpp"
#include "app/rooms/index/DailiesFindKey.hpp"
#include "app/rooms/index/DailiesSearchModel.hpp"
#include "app/rooms/index/DailiesShotsRow.hpp"
#include "app/rooms/index/FootageLookingGroup.hpp"
#include "app/rooms/index/ShotKeyframe.hpp"

#include <QQmlEngine>

namespace korvessan::IndexViews {

void registerTypes() {
  // The flag lives as long as the program, so a second call returns before registering the types
  // again.
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<DailiesSearchModel>("Korvessan.Index", 1, 0, "DailiesSearchModel");
  qmlRegisterType<DailiesFindKey>("Korvessan.Index", 1, 0, "DailiesFindKey");
  // The QML name differs from the class name here, as it does for the contact sheet and the
  // settings group; QML files must use the name in quotes.
  qmlRegisterType<DailiesShotsRow>("Korvessan.Index", 1, 0, "DailiesShotsModel");
  qmlRegisterType<DailiesContactSheet>("Korvessan.Index", 1, 0, "DailiesContactSheetModel");
  qmlRegisterType<FootageLookingGroup>("Korvessan.Index", 1, 0, "FootageLookingModel");
  qmlRegisterType<ShotKeyframe>("Korvessan.Index", 1, 0, "ShotKeyframe");
}

}  // namespace korvessan::IndexViews
