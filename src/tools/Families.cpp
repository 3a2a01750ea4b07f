/*
 * Builds the table that ties each catalog list of tool definitions to the code that answers those
 * tools. The two handler() overloads bring both sorts of family to one callable shape: a class is
 * constructed once and held by its callable, while a free function is held as a pointer beside the
 * runtime. joinFamilies() installs the mix measuring first, then adds one family after another and
 * returns the table by value.
 */
#include "tools/Families.hpp"

#include "tools/catalog/ToolCatalog.hpp"
#include "tools/check/CheckTools.hpp"
#include "tools/cuts/CutTools.hpp"
#include "tools/directing/CopyTool.hpp"
#include "tools/directing/DirectingTools.hpp"
#include "tools/edit/CutPointSearch.hpp"
#include "tools/edit/EditTool.hpp"
#include "tools/edit/TimelineTools.hpp"
#include "tools/film/FilmTools.hpp"
#include "tools/graphics/GraphicTools.hpp"
#include "tools/index/IndexTools.hpp"
#include "tools/jobs/JobTools.hpp"
#include "tools/library/LibraryTool.hpp"
#include "tools/looks/LooksTools.hpp"
#include "tools/made/MadeTools.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/MixMeasure.hpp"
#include "tools/notes/NoteTools.hpp"
#include "tools/prep/PrepTools.hpp"
#include "tools/script/ScriptRunner.hpp"
#include "tools/styles/StyleTools.hpp"
#include "tools/sync/SyncTools.hpp"
#include "tools/techniques/TechniqueTools.hpp"
#include "tools/transcripts/TranscriptTools.hpp"

#include <memory>

namespace korvessan {

namespace {

// The family lives as long as its handler, which the runtime keeps.
template <class Family>
FamilyHandler handler(ToolRuntime& runtime) {
  // Constructed here, while the table is being joined, and not at the first call, so a family's
  // constructor already runs against the runtime inside joinFamilies().
  auto family = std::make_shared<Family>(runtime);
  // The shared pointer is captured by value, so copies of this callable all reach the same family
  // object, and whatever state it holds carries over from one call to the next.
  return [family](const std::string& name, const JSONValue& arguments) { return family->invoke(name, arguments); };
}

// A family of free functions over the runtime.
using FreeFamily = std::optional<ToolResponse> (*)(ToolRuntime&, const std::string&, const JSONValue&);
// Chosen over the template above when a function is passed as the second argument. The runtime is
// captured by reference, so it must outlive the returned callable; the function pointer is copied.
FamilyHandler handler(ToolRuntime& runtime, FreeFamily invoke) {
  return [&runtime, invoke](const std::string& name, const JSONValue& arguments) {
    return invoke(runtime, name, arguments);
  };
}

}  // namespace

ToolTable joinFamilies(ToolRuntime& runtime) {
  // The edit tools measure the mix through the renderer.
  MixMeasure::install();
  namespace catalog = ToolCatalog;
  // Every family joins under its own catalog list; the router answers the
  // film's own three (korvessan_projects, korvessan_create_project,
  // korvessan_open_project).
  ToolTable tools;
  tools.add(catalog::filmDefinitions(), handler<FilmTools>(runtime));
  tools.add(catalog::editDefinitions(), handler<EditTool>(runtime));
  tools.add(catalog::notesDefinitions(), handler<NoteTools>(runtime));
  tools.add(catalog::cutsDefinitions(), handler<CutTools>(runtime));
  tools.add(catalog::transcriptsDefinitions(), handler<TranscriptTools>(runtime));
  tools.add(catalog::mediaDefinitions(), handler<MediaTools>(runtime));
  tools.add(catalog::jobsDefinitions(), handler<JobTools>(runtime));
  tools.add(catalog::directingDefinitions(), handler<DirectingTools>(runtime));
  tools.add(catalog::indexDefinitions(), handler<IndexTools>(runtime));
  tools.add(catalog::graphicsDefinitions(), handler<GraphicTools>(runtime));
  tools.add(catalog::syncDefinitions(), handler<SyncTools>(runtime));
  tools.add(catalog::timelineDefinitions(), handler<TimelineTools>(runtime));
  tools.add(catalog::looksDefinitions(), handler<LooksTools>(runtime));
  tools.add(catalog::madeDefinitions(), handler<MadeTools>(runtime));
  tools.add(catalog::styleDefinitions(), handler<StyleTools>(runtime));
  // This family has no object: its function is given the runtime on each call, so the callable
  // itself keeps nothing between calls.
  tools.add(catalog::techniqueDefinitions(), handler(runtime, &TechniqueTools::invoke));
  tools.add(catalog::libraryDefinitions(), handler<LibraryTool>(runtime));
  tools.add(catalog::prepDefinitions(), handler<PrepTools>(runtime));
  tools.add(catalog::checkDefinitions(), handler<CheckTools>(runtime));
  tools.add(catalog::cutPointDefinitions(), handler<CutPointSearch>(runtime));
  tools.add(catalog::copyDefinitions(), handler<CopyTool>(runtime));
  tools.add(catalog::scriptDefinitions(), handler(runtime, &invokeScript));
  return tools;
}

}  // namespace korvessan
