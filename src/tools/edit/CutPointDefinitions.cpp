// The family's tool definitions, apart from its handlers so the tool
// server lists them without the code (and the libraries) behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

namespace ToolCatalog {

// The list is built on the first call, which the language makes thread-safe for a function's
// static, and lives until the program ends, so callers may keep the reference.
const std::vector<ToolDefinition>& cutPointDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    // Takes the schema by value, so describing `stretch` for "range" doesn't change the text it
    // gets for "sourceRange".
    auto described = [](JSONValue schema, const char* text) {
      schema["description"] = text;
      return schema;
    };
    // Shared by range and sourceRange; a stretch given at all must have both ends.
    JSONValue stretch = record({{"start", number()}, {"end", number()}}, {"start", "end"});
    // The empty last argument leaves every key optional, because the schema doesn't say which
    // combinations work. CutPointSearch::invoke and its call decide that: assetID is taken first,
    // then range, then clipID, then at alone, and a call with none of them is refused.
    JSONValue schema = record(
        {{"clipID", described(string(),
                              "A clip in the cut (korvessan_timeline): its points near at, or near its head and tail "
                              "without at.")},
         {"at", described(number(),
                          "Cut seconds: the points near this moment, on clipID or the story’s shot (or a narration) "
                          "under it.")},
         {"range", described(stretch,
                             "{start, end} in cut seconds: the points inside it, on every shot of the story, and every "
                             "narration for pauses.")},
         {"assetID", described(string(), "A take (korvessan_dailies): its points over sourceRange.")},
         {"sourceRange",
          described(stretch, "With assetID: {start, end} in the take’s seconds, inside it and 5 minutes at most.")},
         {"within",
          described(number(), "Seconds either side of at, or of a clip’s head and tail: 1 unless given, at most 10.")},
         {"kinds",
          described(arrayOf(strings({"blink", "action", "pause"})), "Only these kinds; all three unless given.")},
         {"sequenceID", described(string(), "Another sequence of the film; the cut you’re editing unless given.")}},
        {});
    // The description repeats numbers that the code holds elsewhere, so change them together: the
    // 5 minutes are the 300 s in CutPointSearch::limit, while the default of 1 second and the most
    // of 10 for "within" are set in CutPointSearch::invoke. The three kinds must also match the
    // names tested in cutPoints and says, since they are compared as plain text.
    return std::vector<ToolDefinition>{
        {"korvessan_cut_points",
         "Where to cut, measured, so you choose a cut point instead of guessing a time: blinks (the eyes most closed; "
         "a cut on the outgoing person’s blink reads as a natural break), peaks of action (the picture moving fastest; "
         "a cut inside a movement hides itself) and pauses between words (from the transcript, the quiet before the "
         "first word and after the last included). Give clipID with at for the points near a moment of a clip, clipID "
         "alone for those near its head and tail (for a trim), range for every shot of the story (and every narration, "
         "for pauses) over a stretch, at alone for the shot or narration under it, or assetID with sourceRange for a "
         "take before it’s in the cut. Sound on its own (a narration) has pauses only. Each point has t (cut seconds; "
         "with assetID, the take’s), kind, strength 0–1, who (left, middle, right) when more than one face is seen, "
         "from and to for a pause, and outside: true when it’s in the take beyond the clip, where a trim can reach. "
         "Blinks are found only on a face turned to the camera and near enough to see its eyes; says tells you when "
         "there’s none. Measured on this computer the first time a stretch is asked for (a few seconds per 20 s of "
         "footage), then kept. split, trim and roll in korvessan_edit take snap: blink, action or pause, and land on "
         "the nearest one within 8 frames that the edit can reach.",
         schema, true}};
  }();
  return list;
}

}  // namespace ToolCatalog

}  // namespace korvessan
