#include "app/rooms/prep/PrepTypes.hpp"

#include "app/models/FilmModel.hpp"
#include "app/rooms/breakdown/BreakdownRoomView.hpp"
#include "app/rooms/breakdown/ShotInspectorView.hpp"
#include "app/rooms/prep/BoardPainter.hpp"
#include "app/rooms/prep/PrepTexts.hpp"
#include "app/rooms/script/ScriptCellText.hpp"
#include "app/rooms/script/ScriptRoomView.hpp"

namespace korvessan::Prep {

void registerTypes() {
  BoardSketch::registerType();
  PrepTexts::registerType();
  BreakdownRoomView::registerType();
  ShotInspectorView::registerType();
  ScriptRoomView::registerType();
  ScriptCellText::registerType();
}

}  // namespace korvessan::Prep
