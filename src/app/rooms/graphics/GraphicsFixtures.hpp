#pragma once

// The graphics scene: the cut room reviewing cut 4 with the answer to the
// director's note asking for a title over the cold open, the graphic that
// answers it, and the words popover with new words being typed.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <memory>

namespace korvessan::GraphicsFixtures {

SceneFrames frames();

// The title graphic, made once a process.
const Graphic& title();
// Adds the answered note 8 and puts the title into the film's graphics.
void withTitle(FilmModel& model);
std::unique_ptr<FilmModel> changesGraphic();

}  // namespace korvessan::GraphicsFixtures
