/*
 * Builds the one-entry list that describes korvessan_run to an agent: its name, the text that
 * explains how to write a script, and a record of two required strings, `code` and `does`.
 */
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan::ToolCatalog {

const std::vector<ToolDefinition>& scriptDefinitions() {
  // The lambda runs once, on the first call, and C++ makes threads that arrive meanwhile wait for
  // it. The returned reference stays valid until the process exits.
  static const std::vector<ToolDefinition> list = [] {
    JSONValue code = string();
    code["description"] = "The script’s body: a function body, so end with return.";
    JSONValue does = string();
    does["description"] = "What it does in a few plain words, as the director reads it: “Evening out the narration”.";
    // The limits in the text repeat constants of ScriptRunner: 4 minutes is `seconds` at 240, 300
    // calls is maxCalls, 8 images is maxShown and 12 filmstrips is maxWatched. Change them
    // together, or scripts are written against the wrong limits.
    return std::vector<ToolDefinition>{
        {"korvessan_run",
         R"(Korvessan’s tools as functions in a short JavaScript: one step instead of many, and only what the script returns comes back. Each tool is a function on `korvessan`, named without korvessan_ and taking that tool’s own arguments: `const m = korvessan.measure_audio({ranges: [{start: 0, end: 8}]})` returns the tool’s answer as an object (a tool that draws images or makes a sound adds imagePaths or audioPaths). Calls are synchronous; a tool that fails throws an Error with code and message, which the script can catch. `return x` answers with x; `print(...)` adds a line to the answer; `show(path)` puts an image (up to 8) or a sound a tool made in this script into the answer, to look at or listen to; what korvessan.watch draws always comes back, shown or not (up to 12 filmstrips a script). `keep` is an object that stays between your scripts in this job: put ids, measurements and the operations you plan in it (`keep.ops = [...]`) and use them in a later script, so you never write them out twice (a trial edit, then the same `keep.ops` committed). Gather changes and make them in one korvessan.edit call. `korvessan.help()` lists Korvessan’s other tools, and `korvessan.help("name")` gives one in full. The script reaches nothing but Korvessan’s tools (no files, network or programs). It stops after 4 minutes of its own work (the tools’ time doesn’t count) or 300 calls; changes made before a failure stay.)",
         record({{"code", std::move(code)}, {"does", std::move(does)}}, {"code", "does"}), false}};
  }();
  return list;
}

}  // namespace korvessan::ToolCatalog
