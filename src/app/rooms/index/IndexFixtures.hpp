#pragma once

// The footage index views' scenes in the Dailies room: an open take with its
// shots and sounds, and a finished search with nine results. Both start from
// the Dailies room's prepared film.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"
#include "core/index/FootageSearch.hpp"
#include "core/index/IndexRecords.hpp"

#include <memory>
#include <vector>

namespace korvessan::IndexFixtures {

SceneFrames frames();
// The open take logged as one shot, then as two: a header wider than its
// cards, where the words give way to the contact-sheet button.
SceneFrames fewShotsFrames();
// Four described shots of take "take-2a-t3", 0 to 46 s without gaps.
std::vector<Shot> shots();
// Six stretches of speech in that take, then one of laughter.
std::vector<IndexSound> sounds();
// The nine hits of the finished search.
std::vector<FootageSearch::Hit> hits();
// The Dailies film with three fillers turned into named takes and a finished search.
std::unique_ptr<FilmModel> searchFilm();

}  // namespace korvessan::IndexFixtures
