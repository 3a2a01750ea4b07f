#pragma once

// The checks look at a cut's own picture: a copy of the film whose sequence
// lacks the clips `dropped` names (its titles and graphics), compiled at full
// size with the film's looks.

#include "core/assets/Looks.hpp"
#include "core/model/Project.hpp"
#include "media/render/CompiledSequence.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace korvessan {

std::shared_ptr<const CompiledSequence> compiledWithout(const Project& project, const std::string& sequenceID,
                                                        const std::function<bool(const Clip&)>& dropped,
                                                        const std::filesystem::path& cacheDirectory,
                                                        const std::optional<LookContext>& looks, std::stop_token stop);

}  // namespace korvessan
