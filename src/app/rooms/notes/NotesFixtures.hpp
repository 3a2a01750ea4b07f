#pragma once

// The notes room's scenes: the sample film with its notes sheet beside the
// picture, in the states the notes views are drawn in.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvessan::NotesFixtures {

SceneFrames frames();

// Note 3 open in the composer with part of its words typed.
std::shared_ptr<FilmModel> writing();
// The same with a box on note 3, all its words and the kind Picture.
std::shared_ptr<FilmModel> region();
// The box tool drawing on the picture, no note selected.
std::shared_ptr<FilmModel> drawingBox();
// Note 4 made a 6-second stretch and selected.
std::shared_ptr<FilmModel> stretch();
// Six notes of cut 3, then the producer's note and two of the client's
// waiting in the Outside tab, aged against 28 October 2026 at noon.
std::shared_ptr<FilmModel> outside();
// The cut laid again on the second picture track, every scene locked.
std::shared_ptr<FilmModel> cutOnV2();
// The read-back of turnover 3 with the line of note 3 being corrected (and
// `readBack()`, waiting for the director).
std::shared_ptr<FilmModel> readBackAdjust();
// Cutting with the editor's question on line 12 in the Questions tab.
std::shared_ptr<FilmModel> questions();
// Cutting with the editor unable to do note 7 in a locked scene.
std::shared_ptr<FilmModel> cuttingCant();
// Cutting while notes 1 and 2 pull against each other.
std::shared_ptr<FilmModel> cuttingConflict();
// The cut stopped at note 6: the disk ran out of room.
std::shared_ptr<FilmModel> cuttingError();
// The cut's picture as 47 clips on layer 1 from 4.3 s and a title on layer 2.
void rebuild(Project& project);

}  // namespace korvessan::NotesFixtures
