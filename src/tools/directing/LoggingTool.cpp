// korvessan_log_dailies: the editor logs footage as an assistant editor
// would. The changed scenes and takes are built from the stored dailies and
// handed to the store in one write, which keeps what the director decided
// (circles, locks, takes filed from their folders).

#include "tools/directing/DirectingHandlers.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/TakeFilingStore.hpp"
#include "tools/directing/DirectingArguments.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// `setups` is optional so that leaving it out (keep the stored setups) differs from sending an
// empty list (clear them).
struct SceneInput {
  std::optional<std::string> id;
  int64_t number = 0;
  std::string title;
  std::optional<std::vector<DailiesSetup>> setups;
};

void fromJSON(const JsonIn& in, SceneInput& v) {
  in.expectObject();
  in.opt("id", v.id);
  in.req("number", v.number);
  in.req("title", v.title);
  in.opt("setups", v.setups);
}

// Only `assetID` is required; an empty optional means the stored take keeps its value.
struct TakeInput {
  std::string assetID;
  std::optional<std::string> sceneID;
  std::optional<int64_t> sceneNumber;
  std::optional<std::string> setupCode;
  std::optional<std::string> code;
  std::optional<std::string> caption;
  std::optional<std::string> suggestion;
  std::optional<int64_t> guessSceneNumber;
  std::optional<std::vector<std::string>> flags;
  std::optional<bool> unusable;
};

void fromJSON(const JsonIn& in, TakeInput& v) {
  in.expectObject();
  in.req("assetID", v.assetID);
  in.opt("sceneID", v.sceneID);
  in.opt("sceneNumber", v.sceneNumber);
  in.opt("setupCode", v.setupCode);
  in.opt("code", v.code);
  in.opt("caption", v.caption);
  in.opt("suggestion", v.suggestion);
  in.opt("guessSceneNumber", v.guessSceneNumber);
  in.opt("flags", v.flags);
  in.opt("unusable", v.unusable);
}

// The id of the scene a take names: an id wins over a number; neither is no scene.
std::optional<std::string> resolveScene(const std::vector<DailiesScene>& scenes, const std::optional<std::string>& id,
                                        const std::optional<int64_t>& number) {
  // An id is checked against the list even though it is returned unchanged, so a take can't point
  // at a scene that isn't there.
  if (id) {
    bool known = std::any_of(scenes.begin(), scenes.end(), [&](const DailiesScene& s) { return s.id == *id; });
    if (!known) throw KorvessanError("scene_not_found", "Scene " + *id + " isn't logged.");
    return id;
  }
  if (!number) return std::nullopt;
  auto found = std::find_if(scenes.begin(), scenes.end(), [&](const DailiesScene& s) { return s.number == *number; });
  if (found == scenes.end())
    throw KorvessanError("scene_not_found", "Scene " + std::to_string(*number) + " isn't logged.");
  return found->id;
}

// Updates or adds one scene in `scenes`. The id is tried first, so a scene can be renumbered by
// sending its id with a new number. With scene 4 stored, {number: 4, title: "Dock"} retitles it
// and keeps its id and setups.
void logScene(std::vector<DailiesScene>& scenes, const SceneInput& input) {
  auto found = scenes.end();
  if (input.id)
    found = std::find_if(scenes.begin(), scenes.end(), [&](const DailiesScene& s) { return s.id == *input.id; });
  // Reached without an id and also when the id matched nothing; the number then decides between an
  // update and a new scene.
  if (found == scenes.end())
    found = std::find_if(scenes.begin(), scenes.end(), [&](const DailiesScene& s) { return s.number == input.number; });

  // Built anew and then put in the old one's place, so the order of the list holds; a new scene
  // goes to the end.
  DailiesScene scene;
  // A given id wins, then the id of the matched scene; a new id is made only when there is
  // neither.
  scene.id = input.id ? *input.id : found != scenes.end() ? found->id : newID("scene");
  scene.number = input.number;
  scene.title = input.title;
  if (input.setups)
    scene.setups = *input.setups;
  else if (found != scenes.end())
    scene.setups = found->setups;
  // Lock state and folder are the store's to keep for a scene it holds.
  if (found != scenes.end())
    *found = std::move(scene);
  else
    scenes.push_back(std::move(scene));
}

// Starts from the stored take and lays the given fields over it. `scenes` is the list with this
// call's changes already in it, not the one in `stored`.
TakeInfo logTake(const Dailies& stored, const std::vector<DailiesScene>& scenes, const TakeInput& input) {
  TakeInfo take = stored.take(input.assetID);
  // When neither id nor number is given the result is empty and the take stays in its scene.
  if (auto scene = resolveScene(scenes, input.sceneID, input.sceneNumber)) take.sceneID = scene;
  if (input.setupCode) take.setupCode = input.setupCode;
  if (input.code) take.code = input.code;
  if (input.caption) take.caption = input.caption;
  // An empty string removes the stored suggestion, while leaving the field out keeps it.
  if (input.suggestion) {
    if (input.suggestion->empty())
      take.suggestion.reset();
    else
      take.suggestion = input.suggestion;
  }
  // The guess comes as a number but is kept as a scene id, so a number that isn't logged fails the
  // call here too.
  if (input.guessSceneNumber) take.guessSceneID = resolveScene(scenes, std::nullopt, input.guessSceneNumber);
  if (input.flags) take.flags = *input.flags;
  if (input.unusable) take.unusable = *input.unusable;
  return take;
}

}  // namespace

namespace DirectingHandlers {

ToolResponse logDailies(ToolRuntime& runtime, const JSONValue& arguments) {
  namespace args = DirectingArguments;
  ProjectStore& store = runtime.store();
  Dailies stored = store.dailies().dailies();

  // Scenes are worked through before takes, so a take may name a scene logged in the same call:
  // with scene 7 new in "scenes", a take with sceneNumber 7 resolves to its fresh id.
  std::vector<DailiesScene> scenes = stored.scenes;
  // Each input sees the ones before it; two new entries with number 7 and no id end as one scene,
  // with the second title.
  for (const JSONValue& element : args::list(arguments, "scenes")) logScene(scenes, args::element<SceneInput>(element));

  // A later input for the same take replaces an earlier one whole.
  std::map<std::string, TakeInfo> takes;
  for (const JSONValue& element : args::list(arguments, "takes")) {
    auto input = args::element<TakeInput>(element);
    // Built from `stored`, not from an earlier entry in `takes`: a caption in one input and flags
    // in a second for the same take leave only the flags changed.
    takes[input.assetID] = logTake(stored, scenes, input);
  }

  // Carries the full scene list but only the takes named in this call.
  Dailies logged;
  logged.scenes = std::move(scenes);
  logged.takes = std::move(takes);
  // Comes after all decoding and scene lookups, so a refused input leaves the stored dailies as
  // they were.
  ToolRuntime::beginCommit();
  return ToolResponse{encode(store.takeFiling().logDailies(logged)), {}, {}};
}

}  // namespace DirectingHandlers
}  // namespace korvessan
