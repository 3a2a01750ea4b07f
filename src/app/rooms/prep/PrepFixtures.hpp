#pragma once

// The scenes of the two prep rooms, and the films they show: "The Chat Box",
// a narrated essay, and "Night walk", a story. Preview films: nothing is
// written anywhere.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <memory>
#include <optional>

namespace korvessan::PrepFixtures {

SceneFrames frames();

std::unique_ptr<FilmModel> film(Room room, std::optional<AVScript> script, std::optional<Breakdown> breakdown);
std::unique_ptr<FilmModel> storyFilm(AVScript script);
// "The Chat Box" in six setups and twelve shots; OK'd at 10:40 when `ok`.
Breakdown breakdown(bool ok);

}  // namespace korvessan::PrepFixtures
