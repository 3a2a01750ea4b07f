/*
 * Registers the notes room's C++ types with QML: registerFieldTypes runs first, then six models
 * become types that a view can create by name.
 */
#include "app/rooms/notes/NotesTypes.hpp"

#include "app/rooms/notes/CuttingModel.hpp"
#include "app/rooms/notes/NoteFieldTypes.hpp"
#include "app/rooms/notes/NotesSheetModel.hpp"
#include "app/rooms/notes/QuestionsModel.hpp"
#include "app/rooms/notes/ReadBackModel.hpp"
#include "app/rooms/notes/RegionLayerModel.hpp"
#include "app/rooms/notes/TurnoverSheetModel.hpp"

#include <QQmlEngine>

namespace korvessan::Notes {

void registerTypes() {
  // The static flag outlives the call, so a second call returns before it registers anything.
  static bool done = false;
  if (done) return;
  done = true;
  registerFieldTypes();
  qmlRegisterType<NotesSheetModel>("Korvessan.Notes", 1, 0, "NotesSheetModel");
  qmlRegisterType<RegionLayerModel>("Korvessan.Notes", 1, 0, "RegionLayerModel");
  qmlRegisterType<CuttingModel>("Korvessan.Notes", 1, 0, "CuttingModel");
  qmlRegisterType<QuestionsModel>("Korvessan.Notes", 1, 0, "QuestionsModel");
  qmlRegisterType<ReadBackModel>("Korvessan.Notes", 1, 0, "ReadBackModel");
  qmlRegisterType<TurnoverSheetModel>("Korvessan.Notes", 1, 0, "TurnoverSheetModel");
}

}  // namespace korvessan::Notes
