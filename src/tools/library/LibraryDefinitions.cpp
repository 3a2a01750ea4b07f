// The family's tool definition, apart from its handler so the tool server
// lists it without the code (and the libraries) behind it.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

// The list is built on the first call and kept for the life of the process, so the reference stays
// valid. C++ makes that first build happen once even when threads race for it.
const std::vector<ToolDefinition>& ToolCatalog::libraryDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    ToolDefinition library;
    // Must stay the same string LibraryTool::invoke compares with, or the listed tool would get no
    // answer.
    library.name = "korvessan_library";
    library.readOnly = true;
    // The caller learns the kinds and the query from this text, so it has to change together with
    // LibraryTool::list.
    library.description =
        "List the director's sounds and images, kept outside any film (the Sounds and Images folders, beside "
        "Styles): music beds, stings and sound effects, logos and stills. Each has its name, kind (music, effect or "
        "image), summary of what Korvessan measured (length, tempo, key, instruments, voice; size, transparency, "
        "words), the director's note on when to use it and where it's from. Music has its grid: tempo, beats in a "
        "bar, where every bar starts (bar 1 first) and the bars where the song moves on (beats: true adds every "
        "beat), the same grid for every part of a song; steady false is music with no steady beat to cut on. Times "
        "in edits can be the song's bars once it's placed ({bar: 9}, {bar: 9, beat: 3}, {beat: 33}), and "
        "placeMusic's fit makes a song a given length by joining its bars. A song kept in parts (stems such as "
        "Drums, Bass, Instruments, Melody, and maybe its Full mix) is one item with its parts; a note names the song "
        "(\"@Neon Drive\") or one part (\"@Neon Drive Drums\"). kind or query (words in any of that) narrows the "
        "list. A note or the brief names one with \"@Name\". To use one, bring it in with korvessan_import's "
        "library and the name (the film keeps its own copy, and it isn't footage; a song brings every part), then "
        "place it: placeMusic for music (parts picks a song's parts, which play in time together), overwrite onto "
        "A3 for an effect, cutaway and reframe for an image.";
    // The handler can do without all three: no kind or query lists everything, and no beats reads
    // as false. kind is a plain string here, so the handler decides what an unknown one means.
    library.inputSchema = ToolCatalog::record(
        {{"kind", ToolCatalog::string()}, {"query", ToolCatalog::string()}, {"beats", ToolCatalog::boolean()}}, {});
    return std::vector<ToolDefinition>{library};
  }();
  return list;
}

}  // namespace korvessan
