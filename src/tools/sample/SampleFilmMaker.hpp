#pragma once

// The sample film a newcomer opens first: "Launch film", five scenes on
// seventeen short takes the program makes itself (FFmpeg's test sources for
// the picture, espeak-ng for the lines), brought in, transcribed, logged, cut
// and noted through the film's own tools, so every room has something real
// to show and the cut plays with picture and sound.

#include <filesystem>

namespace korvessan::SampleFilmMaker {

// $XDG_DATA_HOME/Korvessan/Sample.korvessan.
std::filesystem::path folder();

// The sample film's folder, made first when it isn't there. It is made in a
// hidden folder beside it and moved into place only when whole, so nothing
// half-made is ever found there; two callers at once make it once. Fails
// with "sample_not_made" saying why.
std::filesystem::path ensure();

// The takes alone, as the maker makes them, into `folder` (espeak-ng's
// speech, then FFmpeg's movies): what making the film is measured against.
void makeTakes(const std::filesystem::path& folder);

}  // namespace korvessan::SampleFilmMaker
