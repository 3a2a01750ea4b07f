// The family's tool definitions, apart from its handlers so the tool server
// lists them without the code behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

// The reference returned is to a list that lives as long as the program, so a caller may hold on
// to it without copying.
const std::vector<ToolDefinition>& ToolCatalog::looksDefinitions() {
  // The lambda runs once, on the first call. C++ guarantees that for a static local even when
  // several threads arrive together.
  static const std::vector<ToolDefinition> list = [] {
    ToolDefinition looks;
    looks.name = "korvessan_looks";
    looks.readOnly = true;
    looks.description =
        "Read the looks. current: the director's look for the film and for each scene that has its own (LUT, "
        "strength 0–1, filters). available: the Looks folder by group, and the looks you made (Editor/Looks). "
        "filters: the eleven filters in render order with their options. camera: each take's log curve from its "
        "metadata and the camera LUT it gets. The look is the director's: you may balance shots and propose looks, "
        "never set one.";
    // An empty record: LooksTools::invoke passes no arguments on to looks().
    looks.inputSchema = ToolCatalog::record(JSONValue::object(), {});

    ToolDefinition make;
    make.name = "korvessan_make_look";
    // makeLook saves a look and, given a noteID, records the proposal for that note.
    make.readOnly = false;
    make.description =
        "Make a look to propose. name (shown under its tile). The LUT comes from at most one of: cube (the text of a "
        ".cube file you wrote: LUT_3D_SIZE 17–65, values 0–1), fromStill (a reference still's path: Korvessan "
        "matches the film's color to it), or fromLUT (a LUT's name or path in the Looks folder). strength 0–1 "
        "(default 1). filters: [{kind, amount 0–1, option?}] (option: splitTone warmTeal|coolAmber, grain "
        "fine|medium|coarse, letterbox 2.39|2.00|1.85). note: why, in a sentence. noteID: the note it answers. "
        "Korvessan validates the LUT, saves the look in Editor/Looks and returns before and after stills on three "
        "frames from different scenes. Then offer two or three looks as Options or a question with up to four; the "
        "director's pick sets the look. Setting it yourself (apply) is refused with look_is_yours.";
    // A kind that LookFilters::named doesn't know makes readFilters throw, so a name added here
    // must be known there too. Only kind is required: a missing amount becomes 0.5, or 1 for
    // letterbox.
    JSONValue filter = ToolCatalog::record(
        {{"kind", ToolCatalog::strings({"blackAndWhite", "splitTone", "fade", "halation", "bloom", "soften",
                                        "chromaticAberration", "vignette", "grain", "gateWeave", "letterbox"})},
         {"amount", ToolCatalog::number()},
         {"option", ToolCatalog::string()}},
        {"kind"});
    // makeLook reads these by the same names, so a key renamed here alone would go unread there.
    // The schema doesn't say that cube, fromStill and fromLUT exclude each other; makeLook checks
    // that itself.
    make.inputSchema = ToolCatalog::record({{"name", ToolCatalog::string()},
                                            {"cube", ToolCatalog::string()},
                                            {"fromStill", ToolCatalog::string()},
                                            {"fromLUT", ToolCatalog::string()},
                                            {"strength", ToolCatalog::number()},
                                            {"filters", ToolCatalog::arrayOf(std::move(filter))},
                                            {"note", ToolCatalog::string()},
                                            {"noteID", ToolCatalog::string()},
                                            {"apply", ToolCatalog::boolean()}},
                                           {"name"});
    // The moves spare one copy of each definition. The vector still copies them out of the
    // initializer list, whose elements are const.
    return std::vector<ToolDefinition>{std::move(looks), std::move(make)};
  }();
  return list;
}

}  // namespace korvessan
