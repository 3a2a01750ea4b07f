#pragma once

// What the graphics tools need of the web graphics maker and of the graphics
// runtime's resources, as one seam: the tools turn its results into answers
// and never check, render or list examples themselves. Until the maker is
// part of this copy, `unbuiltGraphics` refuses every step by name.

#include "core/assets/Graphics.hpp"
#include "core/json/Json.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

struct GraphicProblem {
  std::string code;
  std::string message;
  std::optional<std::string> word;
  std::optional<std::string> at;
};

struct GraphicStill {
  std::string at;  // the still's moment as text, like "50%"
  double time = 0;
  std::string path;  // the PNG
};

struct GraphicResult {
  Graphic graphic;
  std::vector<GraphicProblem> problems;
  std::vector<std::string> consoleErrors;
  std::vector<double> frameMilliseconds;  // one per rendered frame
  std::vector<GraphicStill> stills;
  std::optional<GraphicRender> movie;  // none when only checked
  bool cached = false;
  std::optional<int64_t> editRevision;
  std::string picture;  // which picture the contrast was checked against
};

struct GraphicExample {
  std::string name;
  std::string title;
  std::string summary;
  std::optional<std::vector<std::string>> libraries;
};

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

std::shared_ptr<GraphicMaking> unbuiltGraphics();

void toJSON(JSONValue& out, const GraphicProblem& p);
void toJSON(JSONValue& out, const GraphicStill& s);

}  // namespace korvessan
