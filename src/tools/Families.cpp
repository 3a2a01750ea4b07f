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
  auto family = std::make_shared<Family>(runtime);
  return [family](const std::string& name, const JSONValue& arguments) { return family->invoke(name, arguments); };
}

}  // namespace

ToolTable joinFamilies(ToolRuntime& runtime) {
  // The edit tools measure the mix through the renderer.
  MixMeasure::install();
  ToolTable tools;
  // The core tools by domain; the router answers the film's own three
  // (korvessan_projects, korvessan_create_project, korvessan_open_project).
  tools.add({"korvessan_capabilities", "korvessan_inspect", "korvessan_import"}, handler<FilmTools>(runtime));
  tools.add({"korvessan_edit"}, handler<EditTool>(runtime));
  tools.add({"korvessan_add_comment", "korvessan_feedback", "korvessan_feedback_context", "korvessan_feedback_reply"},
            handler<NoteTools>(runtime));
  tools.add({"korvessan_create_cut", "korvessan_cuts", "korvessan_restore"}, handler<CutTools>(runtime));
  tools.add({"korvessan_transcript", "korvessan_import_transcript", "korvessan_transcribe"},
            handler<TranscriptTools>(runtime));
  tools.add({"korvessan_measure_audio", "korvessan_frame", "korvessan_export", "korvessan_preview"},
            handler<MediaTools>(runtime));
  tools.add({"korvessan_job", "korvessan_jobs", "korvessan_cancel_job", "korvessan_events"},
            handler<JobTools>(runtime));
  tools.add(ToolCatalog::directingDefinitions(), handler<DirectingTools>(runtime));
  // The later families, each under its catalog list.
  tools.add(ToolFamily::index, handler<IndexTools>(runtime));
  tools.add(ToolFamily::graphics, handler<GraphicTools>(runtime));
  tools.add(ToolFamily::sync, handler<SyncTools>(runtime));
  tools.add(ToolFamily::timeline, handler<TimelineTools>(runtime));
  tools.add(ToolFamily::looks, [&runtime] {
    auto looks = std::make_shared<LooksTools>(runtime);
    return ToolTable::looks([looks] { return looks->looks(); },
                            [looks](const JSONValue& arguments) { return looks->makeLook(arguments); });
  }());
  tools.add(ToolFamily::made, handler<MadeTools>(runtime));
  tools.add(ToolFamily::style, handler<StyleTools>(runtime));
  tools.add(ToolFamily::technique, [&runtime](const std::string& name, const JSONValue& arguments) {
    return TechniqueTools::invoke(runtime, name, arguments);
  });
  tools.add(ToolFamily::library, handler<LibraryTool>(runtime));
  tools.add(ToolFamily::prep, handler<PrepTools>(runtime));
  tools.add(ToolFamily::check, handler<CheckTools>(runtime));
  tools.add(ToolFamily::cutPoint, handler<CutPointSearch>(runtime));
  tools.add(ToolFamily::copy, handler<CopyTool>(runtime));
  tools.add(ToolFamily::script, [&runtime](const std::string& name, const JSONValue& arguments) {
    return invokeScript(runtime, name, arguments);
  });
  return tools;
}

}  // namespace korvessan
