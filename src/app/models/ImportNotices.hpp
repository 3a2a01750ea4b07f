#pragma once

// What an import tells the director once it is done with the music it
// found: the songs went to the shared Sounds library, not into the film.

#include "app/kit/KitValues.hpp"

#include <functional>
#include <string>
#include <vector>

namespace korvessan::ImportNotices {

// `songs`: the library names of the music files, in order (at least one);
// `bringAsFootage` runs the toast's "Bring In as Footage".
Toast music(const std::vector<std::string>& songs, std::function<void()> bringAsFootage);

}  // namespace korvessan::ImportNotices
