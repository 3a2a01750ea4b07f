// The check family's tool definition, apart from its handler so the tool
// server lists it without the renderer and the checks behind it.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

// Builds the family's single definition once and hands out the same list afterwards. projectPath
// is not among the arguments here because amended adds it when the catalog is put together. The
// family table gives this list a count of 1, so a second tool added here needs that number raised
// too.
const std::vector<ToolDefinition>& ToolCatalog::checkDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    ToolDefinition check;
    check.name = "korvessan_check";
    check.readOnly = true;
    check.description =
        "Check the cut the way it delivers, before you call finishing done: the mix against the loudness target "
        "and the −1 dBTP ceiling, and the framing, looked at frame by frame: a crop that loses a face the take "
        "has or cuts through it, words in a tall or feed frame where the phone apps put their buttons and "
        "captions (the bottom fifth, the right eighth), words over a face. With checks [\"cuts\"] (while you cut, "
        "not in finishing) it looks at the cuts instead: jump cuts (the story cutting between two moments of one "
        "take, or takes framed alike, where the picture visibly jumps, with how much and what would fix it) and "
        "sound that starts or stops partway through a word. Each problem has its time. ready is the sound: sound "
        "can be marked done only when it’s true. Framing and cut problems are yours to fix, or to name in "
        "needsYou when they’re meant.";
    // Each item must be one of the three words, but the schema sets no length and no uniqueness,
    // so an empty list or a repeated word still fits.
    JSONValue checks =
        JSONValue{{"type", "array"},
                  {"items", ToolCatalog::strings({"sound", "framing", "cuts"})},
                  {"description", "Which checks: sound and framing unless given; cuts only when named."}};
    // Nothing is required, so {} is a complete call. A revision may be 0 but not negative, and
    // checks is moved from here and must not be read afterwards.
    check.inputSchema = ToolCatalog::record({{"revision", ToolCatalog::integer()}, {"checks", std::move(checks)}}, {});
    return std::vector<ToolDefinition>{check};
  }();
  return list;
}

}  // namespace korvessan
