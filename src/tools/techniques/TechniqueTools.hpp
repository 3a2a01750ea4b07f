#pragma once

// The technique family: korvessan_techniques lists the director's techniques
// and the program's own cards, korvessan_technique reads one,
// korvessan_save_technique writes one (its shader checked first) and renders
// its library preview, korvessan_study_frames grabs frames of a studied video.

#include "core/styles/LibraryCatalog.hpp"
#include "core/styles/Technique.hpp"
#include "tools/runtime/ToolRuntime.hpp"
#include "tools/techniques/TechniqueNotFound.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace korvessan::TechniqueTools {

// The four technique tools; none for any other name.
std::optional<ToolResponse> invoke(ToolRuntime& runtime, const std::string& name, const JSONValue& arguments);

// Where a library card's preview movie lives; nothing is made or checked.
std::filesystem::path previewURL(const LibraryEntry& card);

// A technique as korvessan_technique answers it.
JSONValue json(const Technique& technique);

}  // namespace korvessan::TechniqueTools
