// korvessan_copy: one file into the editor's working folder, from a font, the
// director's library or a trusted path.

#include "tools/directing/CopyTool.hpp"

#include "core/KorvessanError.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/directing/FileCopy.hpp"

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace korvessan {

const std::vector<ToolDefinition>& ToolCatalog::copyDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    auto described = [](const char* text) {
      JSONValue schema = ToolCatalog::string();
      schema["description"] = text;
      return schema;
    };
    ToolDefinition copy;
    copy.name = "korvessan_copy";
    copy.readOnly = false;
    copy.description =
        "Bring a file into your working folder (the film’s Editor folder) to use in a graphic, a look, a style or a "
        "technique: a font on this computer by its name (font: \"Fira Mono Medium\"), a sound or image from the "
        "director’s library by its name (library: \"Logo\"), or a file by its path (from): an image or sound one of "
        "Korvessan’s tools made (its imagePaths or audioPaths), a file in this film, the director’s Sounds, Images, "
        "Styles, Looks or Techniques, a take’s own file, or a font file in this computer’s fonts folders. to is where "
        "it goes in the working folder, like Graphics/title/fira-mono.otf or stills/opening.jpg; an image is "
        "converted when to ends in another kind (png, jpg, heic, tiff). Returns its path in the folder. A file "
        "already there is replaced.";
    copy.inputSchema = ToolCatalog::record(
        {{"font", described("A font installed on this computer, by its full name or PostScript name.")},
         {"library", described("A sound or image in the director’s library, by its name as korvessan_library lists it.")},
         {"from", described("A file’s path, from the places above.")},
         {"to", described("Where it goes, inside your working folder.")}},
        {"to"});
    return std::vector<ToolDefinition>{copy};
  }();
  return list;
}

std::optional<ToolResponse> CopyTool::invoke(const std::string& name, const JSONValue& arguments) {
  if (name != "korvessan_copy") return std::nullopt;

  auto given = [&](const char* key) -> std::optional<std::string> {
    auto text = json::asString(json::member(arguments, key));
    if (!text || text->empty()) return std::nullopt;
    return text;
  };
  auto fontName = given("font");
  auto libraryName = given("library");
  auto from = given("from");
  if (int(fontName.has_value()) + int(libraryName.has_value()) + int(from.has_value()) != 1)
    throw KorvessanError("invalid_arguments", "Give one of font, library or from, and to. Nothing was copied.");

  fs::path workingFolder = store().url() / "Editor";
  std::string to = json::requiredString(arguments, "to");
  fs::path destination = FileCopy::target(to, workingFolder);

  fs::path source;
  if (fontName) {
    source = FileCopy::font(*fontName);
  } else if (libraryName) {
    source = FileCopy::library(*libraryName);
  } else {
    std::vector<std::string> takes;
    for (const auto& asset : store().read(std::nullopt).assets) takes.push_back(asset.path);
    source = FileCopy::allowed(*from, store().url(), cacheDirectory(), takes);
  }

  // Past this point a stopped call no longer writes; after it, it has.
  beginCommit();
  uint64_t bytes = FileCopy::copy(source, destination, workingFolder);

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= to.size()) {
    size_t slash = to.find('/', start);
    if (slash == std::string::npos) slash = to.size();
    if (slash > start) parts.push_back(to.substr(start, slash - start));
    start = slash + 1;
  }
  return ToolResponse{JSONValue{{"path", fmt::format("{}", fmt::join(parts, "/"))},
                                {"from", source.filename().string()},
                                {"bytes", bytes}},
                      {},
                      {}};
}

}  // namespace korvessan
