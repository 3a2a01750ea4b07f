#pragma once

// What the graphics tools need of the web graphics maker and of the graphics
// runtime's resources, as one seam: the tools turn its results into answers
// and never check, render or list examples themselves. `webGraphics` is the
// real maker and runtime; tests hand the tools a stand-in.

#include "core/assets/Graphics.hpp"
#include "core/json/Json.hpp"
#include "media/graphics/GraphicValues.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

class GraphicMaking {
public:
  virtual ~GraphicMaking() = default;
  // Checks and takes stills; unless checkOnly, renders, registers the asset
  // and saves the graphic record.
  virtual GraphicResult make(ProjectStore& store, const std::string& name, const std::optional<std::string>& noteID,
                             bool checkOnly, const std::filesystem::path& cacheDirectory) = 0;
  virtual std::vector<GraphicExample> examples() = 0;
  // By name or title, with its folder in the runtime.
  virtual std::pair<GraphicExample, std::filesystem::path> example(const std::string& nameOrTitle) = 0;
  // The regular files under the folder, hidden ones skipped, relative, sorted.
  virtual std::vector<std::string> files(const std::filesystem::path& folder) = 0;
};

std::shared_ptr<GraphicMaking> webGraphics();

void toJSON(JSONValue& out, const GraphicProblem& p);
void toJSON(JSONValue& out, const GraphicStill& s);

}  // namespace korvessan
