// The index family's tool definitions, apart from their handlers so the tool
// server lists them without the code (and the libraries) behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

// The names given here must match the strings IndexTools::invoke compares against, letter for
// letter; a name invoke doesn't know gets no response from it. Argument names likewise have to be
// the keys the handlers look up, so a rename belongs in both places.
const std::vector<ToolDefinition>& ToolCatalog::indexDefinitions() {
  // A function's static is built once, on the first call, even when several threads make it
  // together. Building it in a lambda run on the spot lets the list be filled step by step and
  // still be const afterwards.
  static const std::vector<ToolDefinition> list = [] {
    using namespace ToolCatalog;
    // One {start, end} shape shared by korvessan_contact_sheet and korvessan_screen_text. That
    // start comes before end isn't expressed here; each handler tests that itself and answers
    // invalid_range.
    JSONValue sourceRange = record({{"start", number()}, {"end", number()}}, {"start", "end"});
    // Keeps the entries below uniform: name, whether the tool only reads, the text, the argument
    // schema. The strings and the schema are taken by value and moved on, so the long texts aren't
    // copied a second time.
    auto tool = [](std::string name, bool readOnly, std::string description, JSONValue schema) {
      ToolDefinition definition;
      definition.name = std::move(name);
      definition.readOnly = readOnly;
      definition.description = std::move(description);
      definition.inputSchema = std::move(schema);
      return definition;
    };
    std::vector<ToolDefinition> tools;
    // The one entry marked as not read-only. Nothing is in its second list because the handler
    // does without all three arguments: no assetIDs array means no limit on takes, and a missing
    // force or cancel counts as false.
    tools.push_back(tool(
        "korvessan_index", false,
        "Look at footage: find every shot, make each take's contact sheet, note the sounds, describe each shot and "
        "make it all searchable. Runs as a job (poll korvessan_job) at background priority, take by take in footage "
        "order; it starts by itself when footage arrives if Settings › Engines says so. How shots are described is "
        "the director's choice in Settings, not yours. assetIDs limits it to those takes (and retries failed ones); "
        "force looks again from scratch; cancel stops this process's index job. Returns the job and each state's "
        "count.",
        record({{"assetIDs", arrayOf(string())}, {"force", boolean()}, {"cancel", boolean()}}, {})));
    // The paging numbers live in the handler: limit is 100 unless given and is held to 1–500, and
    // a negative offset counts as 0.
    tools.push_back(tool(
        "korvessan_shots", true,
        "Read the shots Korvessan found, in take order: source range (seconds and timecode), description, size, "
        "movement, people (what's visible, never names: map them to names yourself), setting, flags, the sounds in "
        "the shot, the gist of any text on screen (onScreen; korvessan_screen_text has all of it, with times), and "
        "small keyframe paths (10%, 50%, 90%). Filter by assetID or sceneID; page with offset and limit. Each take's "
        "index state is waiting, looking, done or failed. Log takes from these before watching anything.",
        record({{"assetID", string()}, {"sceneID", string()}, {"offset", integer()}, {"limit", integer()}}, {})));
    // The 4–36 and the default of 16 in this text repeat numbers fixed in
    // IndexTools::contactSheet, which refuses anything else with invalid_arguments. Change them
    // together, or the text promises what the handler refuses.
    tools.push_back(tool(
        "korvessan_contact_sheet", true,
        "One image of a take: frames (4–36, default 16) evenly across it, or across range {start,end} in source "
        "seconds, each labeled with its source timecode, plus the time of each cell. Use it to see a whole take at a "
        "glance, then korvessan_frame with assetID and time for a real frame.",
        record({{"assetID", string()}, {"range", sourceRange}, {"frames", integer()}}, {"assetID"})));
    // One name with two handlers behind it: invoke sends changed: true to watchChanged and
    // everything else to watch. So start and end can't be listed as required, since the first way
    // does without them.
    tools.push_back(tool(
        "korvessan_watch", true,
        "The closest thing to watching: a filmstrip of a passage of the cut, start to end in cut seconds (at "
        "revision, default the current edit), frames 8–24 (default 12), with timecodes, the words spoken in it, the "
        "sounds, and where the cuts fall. Watch every passage you changed before delivering a cut: changed: true "
        "(instead of start and end) watches each passage the open notes turnover changed that you haven't watched "
        "since, a filmstrip each (8 frames unless frames says), up to 8 in one call.",
        record({{"start", number()},
                {"end", number()},
                {"revision", integer()},
                {"sequenceID", string()},
                {"frames", integer()},
                {"changed", boolean()},
                {"turnoverID", string()}},
               {})));
    // Only assetID is in the second list, as the handler reads it with requiredString. Without
    // range the take's stretches are returned unfiltered.
    tools.push_back(tool(
        "korvessan_screen_text", true,
        "Read the text on screen in a take over time (a screen recording, slides, a whiteboard, a sign), read by the "
        "on-device text recognition (Tesseract) on this computer when the footage was looked at: each stretch with "
        "its source range and its lines, top to bottom. A stretch spanning the whole shot is text that stayed on "
        "screen throughout (a window title, a slide's heading). range {start, end} in source seconds keeps the "
        "stretches that overlap it. Use it to cut to a screen recording when it shows what's being said, and to "
        "caption screen recordings by what they show.",
        record({{"assetID", string()}, {"range", sourceRange}}, {"assetID"})));
    // query isn't marked as required because similarTo can stand in for it; the handler insists on
    // query only when no similarTo is given. limit is 12 unless given and is held to 1–100.
    tools.push_back(tool(
        "korvessan_search_footage", true,
        "Search footage by what's in it (\"Tavi laughing\", \"wide of the ridge at dusk\", \"the pricing slide\"): "
        "ranks shots by the meaning of their descriptions, lines and text on screen blended with exact words (0.6 "
        "meaning, 0.4 words), best shot per take first, with a score, why it matched (picture, words, both, or "
        "screen: text read off the picture, and then start–end is when that text is on screen), the matching text "
        "and keyframe paths. similarTo: a shotID ranks by how alike the pictures are instead. wordsOnly searches the "
        "transcripts alone. Runs on this computer; the query never leaves it.",
        record({{"query", string()},
                {"sceneID", string()},
                {"circledOnly", boolean()},
                {"wordsOnly", boolean()},
                {"similarTo", string()},
                {"limit", integer()}},
               {})));
    return tools;
  }();
  return list;
}

}  // namespace korvessan
