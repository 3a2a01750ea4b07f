#pragma once

// The graphics family: korvessan_graphic checks and renders one graphic
// folder of the film through the web graphics maker, and
// korvessan_graphic_examples lists the runtime's examples or gives one's
// source to copy.

#include "tools/graphics/GraphicMaking.hpp"
#include "tools/runtime/RuntimeServices.hpp"

#include <memory>
#include <optional>
#include <string>

namespace korvessan {

class GraphicTools : RuntimeServices {
public:
  explicit GraphicTools(ToolRuntime& runtime, std::shared_ptr<GraphicMaking> maker = webGraphics())
      : RuntimeServices(runtime), maker_(std::move(maker)) {}

  // The two graphics tools; none for any other name.
  std::optional<ToolResponse> invoke(const std::string& name, const JSONValue& arguments);

  // The id of the note a graphic answers; none for "unasked".
  std::optional<std::string> graphicNote(const JSONValue& note);
  static JSONValue graphicJSON(const GraphicResult& result);

private:
  ToolResponse graphic(const JSONValue& arguments);
  ToolResponse examples(const JSONValue& arguments);

  std::shared_ptr<GraphicMaking> maker_;
};

}  // namespace korvessan
