#include "app/rooms/prep/PrepTypes.hpp"

#include "app/models/FilmModel.hpp"
#include "app/rooms/prep/BoardPainter.hpp"
#include "app/rooms/prep/PrepTexts.hpp"

namespace korvessan::Prep {

void registerTypes() {
  BoardSketch::registerType();
  PrepTexts::registerType();
}

}  // namespace korvessan::Prep
