#pragma once

// The refusal for a technique name that the techniques folder doesn't hold,
// naming what it does hold so the editor can ask again.

#include "core/KorvessanError.hpp"

#include <filesystem>
#include <string>

namespace korvessan::TechniqueTools {

// "technique_not_found"; the folder is listed afresh for the message.
KorvessanError notFound(const std::string& name, const std::filesystem::path& folder);

}  // namespace korvessan::TechniqueTools
