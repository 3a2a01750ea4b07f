#pragma once

// The FCPXML 1.10 timeline of a cut and the read-me of its hand-off folder.

#include "core/directing/Dailies.hpp"
#include "core/interchange/Plan.hpp"
#include "core/model/ReviewComment.hpp"

#include <map>
#include <string>
#include <vector>

namespace korvessan::Interchange {

struct Input {
  const Project& project;
  const Sequence& sequence;
  std::string filmName;
  std::string cutName;
  const Dailies& dailies;
  const std::vector<ReviewComment>& notes;
  const Plan& plan;
  std::map<std::string, std::string> rendered;  // render id → the movie's path
  std::map<std::string, SourceFacts> sources;   // asset id ("" for renders) → facts
};

// The whole document, or a KorvessanError: "empty_sequence", "missing_asset",
// "render_missing".
std::string fcpxml(const Input& input);

std::string readMe(const std::string& filmName, const std::string& cutName, const std::string& timeline,
                   const Plan& plan, const std::vector<std::string>& stems, const std::vector<std::string>& looks,
                   const std::vector<std::string>& cameraLUTs);

}  // namespace korvessan::Interchange
