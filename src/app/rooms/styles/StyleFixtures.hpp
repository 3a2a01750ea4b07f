#pragma once

// The styles scenes: keeping an answer's rule, making a style from videos
// over the cut room, and the brief's list of styles.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include "core/styles/Style.hpp"

#include <filesystem>
#include <memory>

namespace korvessan::StyleFixtures {

SceneFrames frames();

// The cut room after note 1's answer was accepted with a rule to keep in the
// house style, the film cut in "Desk + Screen".
std::unique_ptr<FilmModel> answered();

// The style learnt from two videos, in the sample styles folder.
Style learnedStyle();
// The learned style's four example stills, 320 × 180 JPEGs, into
// "stills" of `styleFolder`; answers how many were written. Folders are made
// private and used only when they are this user's own directories, not
// links; each file is made new beside its name and renamed in.
int writeStills(const std::filesystem::path& styleFolder);

}  // namespace korvessan::StyleFixtures
