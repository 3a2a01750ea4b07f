/*
 * Passes prep type registration straight on to Pieces, registering nothing itself.
 */
#include "app/rooms/prep/PrepTypes.hpp"

#include "app/models/FilmModel.hpp"
#include "app/pieces/PiecesTypes.hpp"

namespace korvessan::Prep {

void registerTypes() {
  Pieces::registerTypes();
}

}  // namespace korvessan::Prep
