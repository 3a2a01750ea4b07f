#pragma once

// The eleven directing tools, one function each, called by
// DirectingTools::invoke. Every answer is a JSON object with no images
// or sounds.

#include "core/json/Json.hpp"
#include "tools/runtime/ToolResponse.hpp"

namespace korvessan {

class ToolRuntime;

namespace DirectingHandlers {

ToolResponse brief(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse dailies(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse editorStatus(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse logDailies(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse turnovers(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse turnoverUpdate(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse turnoverComplete(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse ask(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse questions(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse finishing(ToolRuntime& runtime, const JSONValue& arguments);
ToolResponse addOutsideNote(ToolRuntime& runtime, const JSONValue& arguments);

}  // namespace DirectingHandlers
}  // namespace korvessan
