#pragma once

// The values web graphics hand to their callers: a problem found at a still,
// a still written, the maker's result and an example of the runtime.

#include "core/KorvessanError.hpp"
#include "core/assets/Graphics.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct GraphicProblem {
  std::string code;
  std::string message;
  std::optional<std::string> word;
  std::optional<std::string> at;
  bool operator==(const GraphicProblem&) const = default;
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

}  // namespace korvessan
