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

std::optional<ToolResponse> CopyTool::invoke(const std::string& name, const JSONValue& arguments) {
  if (name != "korvessan_copy") return std::nullopt;

  // An empty string counts as not given, so `font: ""` beside a real `from` still leaves one
  // source.
  auto given = [&](const char* key) -> std::optional<std::string> {
    auto text = json::asString(json::member(arguments, key));
    if (!text || text->empty()) return std::nullopt;
    return text;
  };
  auto fontName = given("font");
  auto libraryName = given("library");
  auto from = given("from");
  // Adds up the sources given: 0 and 2 or 3 are both refused, which lets the branches below assume
  // that exactly one is set.
  if (int(fontName.has_value()) + int(libraryName.has_value()) + int(from.has_value()) != 1)
    throw KorvessanError("invalid_arguments", "Give one of font, library or from, and to. Nothing was copied.");

  fs::path workingFolder = store().url() / "Editor";
  std::string to = json::requiredString(arguments, "to");
  // The destination is judged before any source is looked up, so a bad `to` fails without a font
  // search or a read of the film.
  fs::path destination = FileCopy::target(to, workingFolder);

  fs::path source;
  if (fontName) {
    source = FileCopy::font(*fontName);
  } else if (libraryName) {
    source = FileCopy::library(*libraryName);
  } else {
    // Take paths are needed only for `from`, where a take's own file is accepted wherever it lies.
    std::vector<std::string> takes;
    for (const auto& asset : store().read(std::nullopt).assets) takes.push_back(asset.path);
    source = FileCopy::allowed(*from, store().url(), cacheDirectory(), takes);
  }

  // Past this point a stopped call no longer writes; after it, it has.
  beginCommit();
  uint64_t bytes = FileCopy::copy(source, destination, workingFolder);

  // Rebuilds the path for the answer without its empty parts: "stills//a.jpg" is reported as
  // "stills/a.jpg".
  std::vector<std::string> parts;
  size_t start = 0;
  // The last part has no slash after it, so the end of the text stands in for one; `start` then
  // becomes size + 1 and the loop ends.
  while (start <= to.size()) {
    size_t slash = to.find('/', start);
    if (slash == std::string::npos) slash = to.size();
    if (slash > start) parts.push_back(to.substr(start, slash - start));
    start = slash + 1;
  }
  return ToolResponse{
      JSONValue{
          {"path", fmt::format("{}", fmt::join(parts, "/"))}, {"from", source.filename().string()}, {"bytes", bytes}},
      {},
      {}};
}

}  // namespace korvessan
