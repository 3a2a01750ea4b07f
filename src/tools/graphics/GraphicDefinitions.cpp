// The family's tool definitions, apart from its handlers so the tool server
// lists them without the code behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

namespace {

// The schema comes in by value, so the description goes on this copy and the caller's block stays
// unchanged. A description already there is replaced.
JSONValue describedGraphic(JSONValue schema, const std::string& description) {
  schema["description"] = description;
  return schema;
}

}  // namespace

// The list is built once, on the first call, by the lambda that runs at once. Later calls return
// the same vector, so a reference or pointer into it stays valid until the program ends, and the
// initialisation is thread-safe.
const std::vector<ToolDefinition>& ToolCatalog::graphicsDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    ToolDefinition examples;
    examples.name = "korvessan_graphic_examples";
    examples.readOnly = true;
    examples.description =
        "List the graphics examples that ship with Korvessan (Title card, Lower third, Chapter card, End card, Quote, "
        "Kinetic words, Counter, Map line, Simple chart, Logo sting, Credits roll, Captions style), or pass name for "
        "one example's full source. Start every graphic from the closest example: copy its files into "
        "Editor/Graphics/<name>/ in the film and change them.";
    // The second argument lists the required names. It is empty here, so name may be left out, and
    // the handler then answers with the whole list.
    examples.inputSchema = ToolCatalog::record(
        {{"name",
          describedGraphic(ToolCatalog::string(), "An example's name or title, such as title-card or Lower third.")}},
        {});

    ToolDefinition graphic;
    graphic.name = "korvessan_graphic";
    // Marked as writing because a call without check registers an asset and saves the graphic's
    // record. The flag covers the whole tool, so a check-only call carries it too.
    graphic.readOnly = false;
    graphic.description =
        "Check and render the graphic in Editor/Graphics/<name>/ (index.html calling korvessan.graphic({duration, "
        "words, render})). Returns stills at 0, 25, 50, 75 and 100%, console errors, render time per frame, and "
        "problems: words that overflow their box, anything outside title safe (90%), text under 24 px at 1080p, "
        "contrast under 4.5:1 against the picture behind it, words over their max, and visible words not in words. "
        "Fix every problem and look at the stills before placing it with korvessan_edit placeGraphic. Renders are "
        "ProRes 4444 with alpha, cached by files and words, and registered as an asset (assetID). Fails if the page "
        "throws, a frame takes over 2 s, or it requests the internet. Words the director changed stay theirs "
        "(words_are_yours) unless note is a later note that names the graphic. check: true checks and makes stills "
        "without rendering the movie.";
    // Text or a whole number; written as alternatives, which every schema checker takes.
    JSONValue note{
        {"anyOf", JSONValue::array({ToolCatalog::string(), ToolCatalog::signedInteger()})},
        {"description", "The note this graphic answers: its id or number, or \"unasked\" with latitude free."}};
    // check isn't required: the handler reads a missing one as false and does the full render.
    // note is required, so an agent with no note to name has to say "unasked".
    graphic.inputSchema = ToolCatalog::record(
        {{"name", describedGraphic(ToolCatalog::string(),
                                   "The graphic's folder name: lowercase letters, digits and dashes, "
                                   "such as title or lower-third.")},
         {"note", std::move(note)},
         {"check", ToolCatalog::boolean()}},
        {"name", "note"});
    // The order here is the order in which the tools are listed. The braces copy both definitions
    // into the vector.
    return std::vector<ToolDefinition>{examples, graphic};
  }();
  return list;
}

}  // namespace korvessan
