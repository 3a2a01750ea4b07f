// The director's work on the dailies: take marks, scenes and sync groups.
// Each is one write of the whole dailies value with one event.

#include "core/Ids.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

const char* const dailiesKey = "dailies";
const char* const dailiesUpdated = "dailies.updated";

KorvessanError sceneNotFound() {
  return KorvessanError("scene_not_found", "Scene not found.");
}

// The pointer leads into the scenes vector and is good only until a scene is added or removed.
DailiesScene* findScene(Dailies& d, const std::string& id) {
  for (DailiesScene& s : d.scenes)
    if (s.id == id) return &s;
  return nullptr;
}

// Gives null both when no groups were ever stored and when none holds the take. The pointer leads
// into the vector of groups, so use it before that vector changes size.
SyncGroup* groupWith(Dailies& d, const std::string& assetID) {
  if (!d.syncGroups) return nullptr;
  for (SyncGroup& g : *d.syncGroups)
    if (g.take(assetID)) return &g;
  return nullptr;
}

// For example, 1.2346 becomes 1.235.
double toWholeMilliseconds(double seconds) {
  return std::round(seconds * 1000) / 1000;  // halves away from zero
}

}  // namespace

void DailiesStore::setCircle(const std::string& assetID, bool circled) {
  store_.read().asset(assetID);  // "asset_not_found" before anything is written
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated,
                                  circled ? "Circled a take" : "Uncircled a take", [&](Dailies& d) {
                                    // The take's record is copied, changed and put back whole, so
                                    // its other marks survive.
                                    TakeInfo take = d.take(assetID);
                                    take.circled = circled;
                                    take.circledAt = circled ? std::optional<double>(store::now()) : std::nullopt;
                                    d.takes[assetID] = std::move(take);
                                  });
}

void DailiesStore::setUnusable(const std::string& assetID, bool unusable) {
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated,
                                  unusable ? "Marked a take not usable" : "Marked a take usable", [&](Dailies& d) {
                                    TakeInfo take = d.take(assetID);
                                    take.unusable = unusable;
                                    // A take can't stay circled once it is marked not usable.
                                    // Marking it usable again doesn't bring the circle back.
                                    if (unusable) take.circled = false;
                                    d.takes[assetID] = std::move(take);
                                  });
}

void DailiesStore::setTakeScene(const std::string& assetID, const std::optional<std::string>& sceneID) {
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, "Moved a take", [&](Dailies& d) {
    if (sceneID && !findScene(d, *sceneID)) throw sceneNotFound();
    TakeInfo take = d.take(assetID);
    take.sceneID = sceneID;
    // The director's choice settles the matter, so the guess goes even when the take is moved out
    // of every scene.
    take.guessSceneID.reset();
    d.takes[assetID] = std::move(take);
  });
}

void DailiesStore::setTakeSetup(const std::string& assetID, const std::optional<std::string>& setupCode) {
  store_.values().mutate<Dailies>(
      dailiesKey, Dailies(), dailiesUpdated, "Moved a take to another setup", [&](Dailies& d) {
        TakeInfo take = d.take(assetID);
        // A setup code new to the take's scene is added to that scene with an empty second field,
        // so the take doesn't point at a setup the scene lacks. A take without a scene just gets
        // the code.
        if (setupCode && take.sceneID)
          if (DailiesScene* scene = findScene(d, *take.sceneID)) {
            bool known = std::any_of(scene->setups.begin(), scene->setups.end(),
                                     [&](const DailiesSetup& s) { return s.code == *setupCode; });
            if (!known) scene->setups.push_back({*setupCode, ""});
          }
        take.setupCode = setupCode;
        d.takes[assetID] = std::move(take);
      });
}

void DailiesStore::logUnplaced(const std::string& assetID, const std::string& caption) {
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated,
                                  "Put a take the editor didn\u2019t log in Unsorted", [&](Dailies& d) {
                                    // A take that is already logged is left as it is, so a second
                                    // call doesn't add the flag again.
                                    if (d.isLogged(assetID)) return;
                                    auto it = d.takes.find(assetID);
                                    // An existing record is extended, not replaced: a caption it
                                    // already has wins over the one given here.
                                    TakeInfo take = it != d.takes.end() ? it->second : TakeInfo(assetID);
                                    if (!take.caption) take.caption = caption;
                                    take.flags.push_back("Not logged by the editor");
                                    take.unlogged.reset();
                                    d.takes[assetID] = std::move(take);
                                  });
}

DailiesScene DailiesStore::addScene(const std::string& title) {
  DailiesScene scene;
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, "Added a scene", [&](Dailies& d) {
    int64_t highest = 0;
    bool any = false;
    // The new number follows the highest one, not the count: scenes 1, 2 and 5 are followed by 6,
    // and gaps stay open. The separate flag lets a lone scene numbered -3 be followed by -2;
    // comparing with the starting zero alone would miss it.
    for (const DailiesScene& s : d.scenes)
      if (!any || s.number > highest) {
        highest = s.number;
        any = true;
      }
    scene = DailiesScene();
    scene.id = newID("scene");
    // A stored number at the top of the range can't be followed; say so rather than wrap.
    if (any && highest == INT64_MAX)
      throw KorvessanError("invalid_scene", "There's no scene number after the highest one.");
    scene.number = any ? highest + 1 : 1;
    scene.title = title;
    d.scenes.push_back(scene);
  });
  return scene;
}

void DailiesStore::renameScene(const std::string& id, const std::string& title) {
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, "Renamed a scene", [&](Dailies& d) {
    DailiesScene* scene = findScene(d, id);
    if (!scene) throw sceneNotFound();
    scene->title = title;
  });
}

// Returns the scene and the ids of the takes it held, which is what restoreScene needs to put them
// back.
DailiesStore::DeletedScene DailiesStore::deleteScene(const std::string& id) {
  DeletedScene deleted;
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, "Deleted a scene", [&](Dailies& d) {
    auto it = std::find_if(d.scenes.begin(), d.scenes.end(), [&](const DailiesScene& s) { return s.id == id; });
    if (it == d.scenes.end()) throw sceneNotFound();
    if (it->locked) throw KorvessanError("scene_locked", it->label() + " is locked. Unlock it before deleting it.");
    // Copied now, because the erase below destroys the original.
    deleted = DeletedScene{*it, {}};
    for (auto& [assetID, take] : d.takes) {
      if (take.sceneID == id) {
        deleted.takes.push_back(assetID);
        take.sceneID.reset();
      }
      // A guess at this scene is cleared too, so no take refers to a scene that is gone. Such
      // takes aren't listed in the result, since they weren't placed in the scene.
      if (take.guessSceneID == id) take.guessSceneID.reset();
    }
    d.scenes.erase(it);
  });
  return deleted;
}

// The scene is added only if its id is absent, so restoring twice doesn't duplicate it. Takes that
// no longer have a record are passed over.
void DailiesStore::restoreScene(const DailiesScene& scene, const std::vector<std::string>& takes) {
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, "Restored a scene", [&](Dailies& d) {
    if (!findScene(d, scene.id)) {
      d.scenes.push_back(scene);
      // Puts the scene back at its place by number instead of at the end; scenes with equal
      // numbers keep their order.
      std::stable_sort(d.scenes.begin(), d.scenes.end(),
                       [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
    }
    for (const std::string& assetID : takes)
      if (auto it = d.takes.find(assetID); it != d.takes.end()) it->second.sceneID = scene.id;
  });
}

// Moves the zero point of the group to the chosen take. With offsets A 0, B 1.5 and C -0.25,
// choosing B gives B 0, A -1.5 and C -1.75, in that order. An id outside the group returns the
// group unchanged.
SyncGroup DailiesStore::resound(const SyncGroup& group, const std::string& soundAssetID) {
  const SyncedTake* sound = group.take(soundAssetID);
  if (!sound) return group;
  const double origin = sound->offset;
  SyncGroup out = group;
  for (SyncedTake& t : out.takes) t.offset = toWholeMilliseconds(t.offset - origin);
  std::stable_sort(out.takes.begin(), out.takes.end(), [&](const SyncedTake& a, const SyncedTake& b) {
    const bool aFirst = a.assetID == soundAssetID, bFirst = b.assetID == soundAssetID;
    if (aFirst != bFirst) return aFirst;
    // Equal elements must compare false, or the sort's ordering rule would be broken.
    if (aFirst) return false;
    return a.assetID < b.assetID;
  });
  out.soundAssetID = soundAssetID;
  return out;
}

void DailiesStore::saveSync(const std::vector<SyncGroup>& groups, const std::vector<std::string>& checked,
                            bool replacing) {
  std::string summary = groups.empty()       ? "Compared the takes' sound"
                        : groups.size() == 1 ? "Found takes in sync"
                                             : "Found " + std::to_string(groups.size()) + " sets of takes in sync";
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, summary, [&](Dailies& d) {
    auto members = [](const SyncGroup& g) {
      std::set<std::string> ids;
      for (const SyncedTake& t : g.takes) ids.insert(t.assetID);
      return ids;
    };
    // Copied before the stored groups are replaced, since the sound choices are looked up in it.
    // Groups that aren't in the new list are dropped.
    const std::vector<SyncGroup> old = d.syncGroups.value_or(std::vector<SyncGroup>());
    std::vector<SyncGroup> saved;
    for (const SyncGroup& g : groups) {
      const auto ids = members(g);
      // Groups match when they hold the same takes in any order. If A and B were set to use B's
      // sound and are found again with A's, the new group is shifted back to B; with a take more
      // or less, the new result stands as given.
      auto match = std::find_if(old.begin(), old.end(), [&](const SyncGroup& o) { return members(o) == ids; });
      saved.push_back(match != old.end() && match->soundAssetID != g.soundAssetID ? resound(g, match->soundAssetID)
                                                                                  : g);
    }
    d.syncGroups = std::move(saved);
    // The set removes duplicates and leaves the ids sorted. Earlier checked takes are kept unless
    // the caller is replacing them.
    std::set<std::string> ids(checked.begin(), checked.end());
    if (!replacing && d.syncChecked) ids.insert(d.syncChecked->begin(), d.syncChecked->end());
    d.syncChecked = std::vector<std::string>(ids.begin(), ids.end());
  });
}

void DailiesStore::unsync(const std::string& assetID) {
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, "Took a take out of sync", [&](Dailies& d) {
    SyncGroup* group = groupWith(d, assetID);
    if (!group) return;
    if (!d.notInSync) d.notInSync.emplace();
    // Each pair is written with the smaller id first, so it has one form whichever take was
    // removed. Taking B out of A, B and C records A–B and B–C, while A and C stay in sync.
    for (const SyncedTake& t : group->takes)
      if (t.assetID != assetID) d.notInSync->push_back({std::min(assetID, t.assetID), std::max(assetID, t.assetID)});
    std::erase_if(group->takes, [&](const SyncedTake& t) { return t.assetID == assetID; });
    // At least two takes are left, so the group stands. If it lost the take whose sound it used,
    // the one with the highest match takes over; on a tie the earlier one wins.
    if (group->takes.size() > 1) {
      if (group->soundAssetID == assetID) {
        const SyncedTake* best = &group->takes.front();
        for (const SyncedTake& t : group->takes)
          if (t.match > best->match) best = &t;
        *group = resound(*group, std::string(best->assetID));
      }
      return;
    }
    // One take alone is in sync with nothing, so its group goes. The pointer's distance from the
    // start of the vector gives the index to erase.
    d.syncGroups->erase(d.syncGroups->begin() + (group - d.syncGroups->data()));
  });
}

// The offsets are shifted along with the choice, so the chosen take ends up at zero. Unlike
// unsync, this refuses a take that is in no group.
void DailiesStore::setSyncSound(const std::string& assetID) {
  store_.values().mutate<Dailies>(dailiesKey, Dailies(), dailiesUpdated, "Chose which take's sound to use",
                                  [&](Dailies& d) {
                                    SyncGroup* group = groupWith(d, assetID);
                                    if (!group)
                                      throw KorvessanError("not_in_sync", "That take isn't in sync with another.");
                                    *group = resound(*group, assetID);
                                  });
}

}  // namespace korvessan
