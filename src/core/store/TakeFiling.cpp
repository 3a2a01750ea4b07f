// Bringing whole batches of takes into the dailies: the editor's logging,
// merged so that what the director decided stays, and filing by folder names.

#include "core/Ids.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TakeFilingStore.hpp"
#include "core/text/StandardOrder.hpp"

#include <algorithm>
#include <set>

namespace korvessan {

namespace {

void sortScenes(std::vector<DailiesScene>& scenes) {
  // Stable, so scenes that share a number keep the order they had.
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
}

bool hasSetup(const DailiesScene& scene, const std::string& code) {
  return std::any_of(scene.setups.begin(), scene.setups.end(), [&](const DailiesSetup& s) { return s.code == code; });
}

}  // namespace

Dailies TakeFilingStore::fileTakes(const std::map<std::string, FootagePlace>& places) {
  // With nothing to file there is no mutation, so updatedAt stays as it was.
  if (places.empty()) return store_.dailies().dailies();
  return store_.values().mutate<Dailies>(
      "dailies", Dailies(), "dailies.updated", "Filed takes as their folders say", [&](Dailies& d) {
        // The map is ordered by asset id. Sorting by folder makes new scenes and setups appear in
        // folder order, with takes of one folder still in id order.
        std::vector<std::pair<std::string, FootagePlace>> ordered(places.begin(), places.end());
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.second.folder < b.second.folder; });
        for (const auto& [assetID, place] : ordered) {
          auto stored = d.takes.find(assetID);
          // Only a settled scene blocks filing; a stored take that has just a guessed scene is
          // still filed. It also means that filing the same folders again leaves the takes placed
          // earlier alone.
          if (stored != d.takes.end() && stored->second.sceneID) continue;  // the director placed it
          TakeInfo take = stored != d.takes.end() ? stored->second : d.take(assetID);

          // Scenes are matched by number alone. The title and folder from the place are used only
          // when a scene has to be made, so an existing scene keeps its own.
          auto scene = std::find_if(d.scenes.begin(), d.scenes.end(),
                                    [&place = place](const DailiesScene& s) { return s.number == place.scene; });
          if (scene == d.scenes.end()) {
            DailiesScene made;
            made.id = newID("scene");
            made.number = place.scene;
            made.title = place.sceneTitle;
            // Keeps the top folder: "Day 1/Scene 4" gives "Day 1". Without a slash, find returns
            // npos and the whole name is kept.
            made.folder = place.folder.substr(0, place.folder.find('/'));
            d.scenes.push_back(std::move(made));
            // push_back may have moved the vector's storage, so the iterator is taken afresh.
            scene = d.scenes.end() - 1;
          }
          std::optional<std::string> setupCode = place.setupCode();
          if (setupCode && !hasSetup(*scene, *setupCode))
            scene->setups.push_back({*setupCode, place.setupDescription.value_or("")});

          take.sceneID = scene->id;
          // The scene is now certain, so the guess must not linger beside it.
          take.guessSceneID.reset();
          take.folder = place.folder;
          // The folder overrides the setup and take codes only when it names them; take 3 becomes
          // "T3". Otherwise whatever the take already carried stays.
          if (setupCode) take.setupCode = setupCode;
          if (place.take) take.code = "T" + std::to_string(*place.take);
          d.takes[assetID] = std::move(take);
        }
        // Takes refer to scenes by id and not by position, so reordering here breaks no link.
        sortScenes(d.scenes);
        for (DailiesScene& scene : d.scenes)
          std::stable_sort(scene.setups.begin(), scene.setups.end(), [](const DailiesSetup& a, const DailiesSetup& b) {
            return text::standardCompare(a.code, b.code) < 0;
          });
        d.updatedAt = store::now();
      });
}

// Builds the merged scene list first, then merges the takes against it, because a take's scene may
// depend on whether the merged scene is locked. Takes that the input doesn't mention are left as
// stored.
Dailies TakeFilingStore::logDailies(const Dailies& input) {
  std::set<std::string> assets;
  for (const MediaAsset& asset : store_.read().assets) assets.insert(asset.id);
  return store_.values().mutate<Dailies>(
      "dailies", Dailies(), "dailies.updated", "The editor logged footage", [&](Dailies& d) {
        // The pointer leads into d.scenes and holds only while that vector is unchanged, which is
        // why the merged list is built apart and moved in at the very end.
        auto storedScene = [&](const std::string& id) -> const DailiesScene* {
          for (const DailiesScene& s : d.scenes)
            if (s.id == id) return &s;
          return nullptr;
        };

        std::vector<DailiesScene> scenes;
        std::set<std::string> ids;
        for (const DailiesScene& given : input.scenes) {
          DailiesScene scene = given;
          if (const DailiesScene* stored = storedScene(given.id)) {
            // The lock comes from the store whatever the input says, so logging can neither lock
            // nor unlock a scene.
            scene.locked = stored->locked;
            scene.lockedAt = stored->lockedAt;
            scene.lockedWithPicture = stored->lockedWithPicture;
            scene.folder = stored->folder;
            if (stored->folder) {
              // Filed from footage folders: the folder named it, the editor may describe it.
              scene.number = stored->number;
              scene.title = stored->title;
              std::vector<DailiesSetup> setups;
              for (const DailiesSetup& s : stored->setups) {
                auto described = std::find_if(given.setups.begin(), given.setups.end(),
                                              [&](const DailiesSetup& g) { return g.code == s.code; });
                // A stored description wins unless it is empty. With stored A "" and B "wide", and
                // given A "close", B "tight" and C "insert", the result is A "close", B "wide"
                // and, from the next loop, C "insert".
                setups.push_back(s.description.empty() && described != given.setups.end() ? *described : s);
              }
              for (const DailiesSetup& g : given.setups)
                if (!hasSetup(*stored, g.code)) setups.push_back(g);
              scene.setups = std::move(setups);
            }
          } else {
            // A scene the store doesn't know starts unlocked, even if the input claims a lock.
            scene.locked = false;
            scene.lockedAt.reset();
            scene.lockedWithPicture.reset();
          }
          ids.insert(scene.id);
          scenes.push_back(std::move(scene));
        }
        // Stored scenes absent from the input are carried over, so leaving one out doesn't delete
        // it.
        for (const DailiesScene& s : d.scenes)
          if (!ids.count(s.id)) scenes.push_back(s);
        sortScenes(scenes);

        for (const auto& [assetID, given] : input.takes) {
          if (!assets.count(assetID))
            throw KorvessanError("asset_not_found", "Take " + assetID + " is not footage in this film.");
          TakeInfo take = given;
          take.assetID = assetID;
          auto storedIt = d.takes.find(assetID);
          const TakeInfo* stored = storedIt != d.takes.end() ? &storedIt->second : nullptr;
          // Circling is read from the store alone; a take logged for the first time is never
          // circled, whatever the input holds.
          take.circled = stored && stored->circled;
          take.circledAt = stored ? stored->circledAt : std::nullopt;
          take.unlogged.reset();
          // The editor can mark a take unusable but can't clear a mark already stored.
          take.unusable = given.unusable || (stored && stored->unusable);
          if (stored && stored->sceneID) {
            auto scene = std::find_if(scenes.begin(), scenes.end(),
                                      [&](const DailiesScene& s) { return s.id == *stored->sceneID; });
            // A take in a locked scene stays there even when the input names another scene. Its
            // remaining fields still come from the input.
            if (scene != scenes.end() && scene->locked) take.sceneID = stored->sceneID;
            // Filing by folder outranks the logging, locked or not: folder and scene stay, and so
            // do the setup and take codes if they were set. A stored take with neither a folder
            // nor a locked scene moves to the scene given.
            if (stored->folder) {
              take.folder = stored->folder;
              take.sceneID = stored->sceneID;
              take.guessSceneID.reset();
              if (stored->setupCode) take.setupCode = stored->setupCode;
              if (stored->code) take.code = stored->code;
            }
          }
          // Must come last, since `stored` points at the very entry this overwrites.
          d.takes[assetID] = std::move(take);
        }
        d.scenes = std::move(scenes);
        d.updatedAt = store::now();
      });
}

}  // namespace korvessan
