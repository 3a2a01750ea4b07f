#pragma once

// The studies of the brief's reference videos, read from the editor's
// working folder. The editor writes in that folder, so a reference's id is
// only ever one plain name under "References/", and no link on the way is
// followed.

#include "core/styles/VideoStudy.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::ReferenceStudies {

// The study of one reference, or none when its id isn't one plain name, its
// study is missing or doesn't read, or a link stands anywhere on the way.
std::optional<VideoStudy> read(const std::filesystem::path& film, const std::string& referenceID);

}  // namespace korvessan::ReferenceStudies
