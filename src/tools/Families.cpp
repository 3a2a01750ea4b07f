#include "tools/Families.hpp"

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
  auto family = std::make_shared<Family>(runtime);
  return [family](const std::string& name, const JSONValue& arguments) { return family->invoke(name, arguments); };
}

}  // namespace

ToolRuntime::Handlers joinFamilies(ToolRuntime& runtime) {
  // The edit tools measure the mix through the renderer.
  MixMeasure::install();
  ToolRuntime::Handlers handlers;
  // The core tools by domain, in the order their names are tried; no name
  // belongs to two of them.
  handlers.core = {handler<FilmTools>(runtime), handler<EditTool>(runtime),        handler<NoteTools>(runtime),
                   handler<CutTools>(runtime),  handler<TranscriptTools>(runtime), handler<MediaTools>(runtime),
                   handler<JobTools>(runtime)};
  handlers.directing = handler<DirectingTools>(runtime);
  // The later families; their place in the chain is ToolFamilyChain::order.
  handlers.families.set(ToolFamily::index, handler<IndexTools>(runtime));
  handlers.families.set(ToolFamily::graphics, handler<GraphicTools>(runtime));
  handlers.families.set(ToolFamily::sync, handler<SyncTools>(runtime));
  handlers.families.set(ToolFamily::timeline, handler<TimelineTools>(runtime));
  handlers.families.set(ToolFamily::looks, [&runtime] {
    auto looks = std::make_shared<LooksTools>(runtime);
    return ToolFamilyChain::looks([looks] { return looks->looks(); },
                                  [looks](const JSONValue& arguments) { return looks->makeLook(arguments); });
  }());
  handlers.families.set(ToolFamily::made, handler<MadeTools>(runtime));
  handlers.families.set(ToolFamily::style, handler<StyleTools>(runtime));
  handlers.families.set(ToolFamily::technique, [&runtime](const std::string& name, const JSONValue& arguments) {
    return TechniqueTools::invoke(runtime, name, arguments);
  });
  handlers.families.set(ToolFamily::library, handler<LibraryTool>(runtime));
  handlers.families.set(ToolFamily::prep, handler<PrepTools>(runtime));
  handlers.families.set(ToolFamily::check, handler<CheckTools>(runtime));
  handlers.families.set(ToolFamily::cutPoint, handler<CutPointSearch>(runtime));
  handlers.families.set(ToolFamily::copy, handler<CopyTool>(runtime));
  handlers.families.set(ToolFamily::script, [&runtime](const std::string& name, const JSONValue& arguments) {
    return invokeScript(runtime, name, arguments);
  });
  return handlers;
}

}  // namespace korvessan
