// korvessan_brief, korvessan_dailies and korvessan_editor_status: what the
// editor reads before it cuts, and what it tells the director's application
// it is doing.

#include "tools/directing/DirectingHandlers.hpp"

#include "core/model/Project.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/timeline/SceneLocks.hpp"
#include "tools/directing/DirectingArguments.hpp"
#include "tools/directing/DirectingTools.hpp"
#include "tools/directing/ReferenceStudies.hpp"

namespace korvessan::DirectingHandlers {

namespace {

ToolResponse answer(JSONValue value) {
  return ToolResponse{std::move(value), {}, {}};
}

// The studies of the brief's references that read. The study is looked for
// only as one plain name under References/, so the folder named back to the
// editor never points anywhere else.
JSONValue studiedReferences(const ProjectStore& store, const Brief& brief) {
  JSONValue list = JSONValue::array();
  for (const BriefReference& reference : brief.references) {
    auto study = ReferenceStudies::read(store.url(), reference.id);
    if (!study) continue;
    list.push_back({{"referenceID", reference.id},
                    {"title", study->title},
                    {"measured", study->summary()},
                    {"folder", "References/" + reference.id},
                    {"read", "study.md first, then transcript.txt and the sheet-N.jpg contact sheets"}});
  }
  return list;
}

std::vector<LockedScene> lockedScenes(ProjectStore& store) {
  std::optional<Sequence> sequence;
  try {
    Project film = store.read(std::nullopt);
    sequence = film.sequence(std::nullopt);
  } catch (const std::exception&) {
    // A film or cut that can't be read has no scenes in it; the brief still answers.
  }
  Dailies dailies = store.dailies().dailies();
  if (!sequence) return {};
  return SceneLocks::inCut(*sequence, dailies);
}

}  // namespace

ToolResponse brief(ToolRuntime& runtime, const JSONValue&) {
  ProjectStore& store = runtime.store();
  DirectingState state = store.directing().directingState();
  Brief brief = store.brief().brief();
  JSONValue references = studiedReferences(store, brief);
  std::vector<LockedScene> scenes = lockedScenes(store);

  JSONValue style = nullptr;
  if (auto own = store.brief().style()) {
    style = {{"id", own->id},
             {"name", own->name},
             {"summary", own->summary},
             {"read",
              "korvessan_style has its values, its guide and its parts. Follow it wherever the brief and the notes "
              "leave a choice open."}};
  }

  return answer({{"brief", encode(brief)},
                 {"studiedReferences", std::move(references)},
                 {"latitude", encode(state.latitude)},
                 {"pictureLocked", state.pictureLocked},
                 {"lockedScenes", encode(scenes)},
                 {"editorPaused", state.editorPaused},
                 {"preferences", encode(state.preferences.value_or(EditorPreferences{}))},
                 {"style", std::move(style)}});
}

ToolResponse dailies(ToolRuntime& runtime, const JSONValue&) {
  ProjectStore& store = runtime.store();
  Project film = store.read(std::nullopt);
  DirectingTools(runtime).autoIndexIfNeeded();
  std::map<std::string, IndexState> states = DirectingTools(runtime).indexStates();

  JSONValue assets = JSONValue::array();
  for (const MediaAsset& asset : film.assets) {
    auto state = states.find(asset.id);
    // A duration with no positive timescale has no length to give.
    JSONValue seconds = nullptr;
    if (asset.duration.timescale > 0)
      seconds = static_cast<double>(asset.duration.value) / static_cast<double>(asset.duration.timescale);
    assets.push_back({{"id", asset.id},
                      {"name", asset.name},
                      {"durationSeconds", std::move(seconds)},
                      {"hasAudio", !asset.audio.empty()},
                      {"index", encode(state != states.end() ? state->second : IndexState::done)}});
  }
  return answer({{"dailies", encode(store.dailies().dailies())}, {"assets", std::move(assets)}});
}

ToolResponse editorStatus(ToolRuntime& runtime, const JSONValue& arguments) {
  namespace args = DirectingArguments;
  std::string phase = json::requiredString(arguments, "phase");
  ToolRuntime::beginCommit();
  runtime.store().directing().setEditorStatus(phase, args::text(arguments, "detail"),
                                              args::number(arguments, "progress"), args::text(arguments, "agent"));
  return answer({{"ok", true}});
}

}  // namespace korvessan::DirectingHandlers
