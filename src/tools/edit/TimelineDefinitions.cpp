// The family's tool definitions, apart from its handlers so the tool
// server lists them without the code (and the libraries) behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

namespace ToolCatalog {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid; C++ makes that first build thread-safe.
const std::vector<ToolDefinition>& timelineDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    // Held in a variable so a description can be added to its schema. TimelineTools::invoke still
    // obeys it: with outlineOnly true, the otio document is left out even when otio is true.
    JSONValue outlineOnly = boolean();
    outlineOnly["description"] = "Older: the outline is all you get unless otio is true.";
    // The empty list at the end means no argument is required, while a range that is given needs
    // both start and end. invoke checks the range again by itself.
    JSONValue timeline = record({{"cut", string()},
                                 {"revision", integer()},
                                 {"sequenceID", string()},
                                 {"range", record({{"start", number()}, {"end", number()}}, {"start", "end"})},
                                 {"otio", boolean()},
                                 {"outlineOnly", outlineOnly}},
                                {});
    // invoke splits this string at commas and spaces and compares the pieces exactly, case
    // included.
    JSONValue op = string();
    op["description"] =
        "One name, or several separated by commas: edit functions (gain), effects (blur, filter.grain) or transitions "
        "(dissolve).";
    // The tool names must equal the strings invoke compares against. One that differs gets nullopt
    // there instead of an answer.
    return std::vector<ToolDefinition>{
        {"korvessan_timeline",
         "Read the cut: a compact outline, a row per clip with its id (edit functions refer to those ids, and an edit "
         "point is \"<left clip>|<right clip>\"), its times, take and effects (each effect’s id, for setEffect and "
         "removeEffect, is in effects), plus locks: whether picture is locked and every locked scene with where it "
         "plays, so you know before editing what you can't recut. V1 is the story, V2+ overlays (graphics, cutaways, "
         "made shots); A1 is V1's own sound, A2 music, A3 effects. otio: true adds the cut as OpenTimelineIO JSON "
         "(read-only): every item's id in metadata.korvessan.id, effect params in metadata.korvessan.params and keys "
         "(cut seconds) in metadata.korvessan.keys, markers for scenes and notes. cut names a saved cut (\"Cut 3\" or "
         "its id); revision pins one; range limits the items to those overlapping {start, end} seconds. You may save "
         "the document and analyze it in a script, but changes go only through korvessan_edit.",
         timeline, true},
        {"korvessan_edit_catalog",
         "Every edit function with its arguments, every effect and transition with its parameters' ranges and "
         "defaults, the error codes, and the custom shader effects in the film's Effects folder that compile. op "
         "narrows it to what you're about to use: names of edit functions, effects or transitions, like \"gain\" or "
         "\"addEffect, blur, dissolve\".",
         record({{"op", op}}, {}), true}};
  }();
  return list;
}

}  // namespace ToolCatalog

}  // namespace korvessan
