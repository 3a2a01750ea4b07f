/*
 * Registers the QML types of Korvessan.Runs 1.0, after those of Pieces, and does so once however
 * often it is called.
 */
#include "app/rooms/runs/RunsTypes.hpp"

#include "app/pieces/EditorActivityModel.hpp"
#include "app/pieces/PiecesTypes.hpp"
#include "app/rooms/runs/EditorPlayheadSource.hpp"
#include "app/rooms/runs/EditorRunBannerModel.hpp"
#include "app/rooms/runs/EditorSetupModel.hpp"
#include "app/rooms/runs/WhoEditsModel.hpp"

#include <QQmlEngine>

namespace korvessan::Runs {

void registerTypes() {
  // A plain flag set before the work starts: a repeated or nested call on the same thread returns
  // at once.
  static bool done = false;
  if (done) return;
  done = true;
  Pieces::registerTypes();
  qmlRegisterType<EditorActivityModel>("Korvessan.Runs", 1, 0, "EditorActivityModel");
  qmlRegisterType<EditorSetupModel>("Korvessan.Runs", 1, 0, "EditorSetupModel");
  qmlRegisterType<EditorPlayheadSource>("Korvessan.Runs", 1, 0, "EditorPlayheadSource");
  qmlRegisterType<WhoEditsModel>("Korvessan.Runs", 1, 0, "WhoEditsModel");
  qmlRegisterType<EditorRunBannerModel>("Korvessan.Runs", 1, 0, "EditorRunBannerModel");
}

}  // namespace korvessan::Runs
