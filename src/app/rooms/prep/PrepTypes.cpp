#include "app/rooms/prep/PrepTypes.hpp"

#include "app/models/FilmModel.hpp"
#include "app/rooms/breakdown/BreakdownRoomView.hpp"
#include "app/rooms/breakdown/ShotInspectorView.hpp"
#include "app/rooms/prep/BoardPainter.hpp"
#include "app/rooms/prep/PrepTexts.hpp"

namespace korvessan::Prep {

void registerTypes() {
  BoardSketch::registerType();
  PrepTexts::registerType();
  BreakdownRoomView::registerType();
  ShotInspectorView::registerType();
}

}  // namespace korvessan::Prep
