// The family's tool definitions, apart from its handlers so the tool
// server lists them without the code (and the libraries) behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

const std::vector<ToolDefinition>& ToolCatalog::copyDefinitions() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid; C++ makes this first initialisation happen once even with several threads.
  static const std::vector<ToolDefinition> list = [] {
    auto described = [](const char* text) {
      JSONValue schema = ToolCatalog::string();
      schema["description"] = text;
      return schema;
    };
    ToolDefinition copy;
    copy.name = "korvessan_copy";
    copy.readOnly = false;
    // The text the caller chooses by, so it has to agree with the code: the places listed match
    // `FileCopy::trustedFolders` and the takes, and the kinds match `FileCopy::images`.
    copy.description =
        "Bring a file into your working folder (the film’s Editor folder) to use in a graphic, a look, a style or a "
        "technique: a font on this computer by its name (font: \"Fira Mono Medium\"), a sound or image from the "
        "director’s library by its name (library: \"Logo\"), or a file by its path (from): an image or sound one of "
        "Korvessan’s tools made (its imagePaths or audioPaths), a file in this film, the director’s Sounds, Images, "
        "Styles, Looks or Techniques, a take’s own file, or a font file in this computer’s fonts folders. to is where "
        "it goes in the working folder, like Graphics/title/fira-mono.otf or stills/opening.jpg; an image is "
        "converted when to ends in another kind (png, jpg, heic, tiff). Returns its path in the folder. A file "
        "already there is replaced.";
    // Only `to` is marked as required. That exactly one of `font`, `library` and `from` must be
    // given isn't expressed in the schema; `CopyTool::invoke` enforces it when the call runs.
    copy.inputSchema = ToolCatalog::record(
        {{"font", described("A font installed on this computer, by its full name or PostScript name.")},
         {"library",
          described("A sound or image in the director’s library, by its name as korvessan_library lists it.")},
         {"from", described("A file’s path, from the places above.")},
         {"to", described("Where it goes, inside your working folder.")}},
        {"to"});
    return std::vector<ToolDefinition>{copy};
  }();
  return list;
}

}  // namespace korvessan
