#pragma once

// Whether a brief reference names a video that can be studied: a link to a
// known video site, or a file whose type is a movie.

#include <string_view>

namespace korvessan::ReferenceVideo {

bool isVideo(std::string_view text);

}  // namespace korvessan::ReferenceVideo
