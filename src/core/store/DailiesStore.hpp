#pragma once

// The director's dailies: circled and unusable takes, scenes and setups, and
// the sync groups of picture and sound.

#include "core/directing/Dailies.hpp"
#include "core/store/ProjectStore.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class DailiesStore {
public:
  explicit DailiesStore(ProjectStore& store) : store_(store) {}

  // The stored dailies, or empty ones; a stored value that doesn't decode
  // fails the read.
  Dailies dailies();

  void setCircle(const std::string& assetID, bool circled);
  void setUnusable(const std::string& assetID, bool unusable);
  // Absent takes the take out of every scene.
  void setTakeScene(const std::string& assetID, const std::optional<std::string>& sceneID);
  void setTakeSetup(const std::string& assetID, const std::optional<std::string>& setupCode);
  // Sets a take the editor skipped aside as logged, among the takes without a scene.
  void logUnplaced(const std::string& assetID, const std::string& caption);
  DailiesScene addScene(const std::string& title);
  void renameScene(const std::string& id, const std::string& title);
  // What undoing a deletion needs: the scene as it was and its takes.
  struct DeletedScene {
    DailiesScene scene;
    std::vector<std::string> takes;
  };
  DeletedScene deleteScene(const std::string& id);
  void restoreScene(const DailiesScene& scene, const std::vector<std::string>& takes);
  // Stores the sync groups a sound comparison found; a group of the same
  // takes keeps the sound the director chose.
  void saveSync(const std::vector<SyncGroup>& groups, const std::vector<std::string>& checked, bool replacing);
  void unsync(const std::string& assetID);
  void setSyncSound(const std::string& assetID);
  // The group measured from another of its takes, which gives the sound.
  static SyncGroup resound(const SyncGroup& group, const std::string& soundAssetID);

private:
  ProjectStore& store_;
};

inline DailiesStore ProjectStore::dailies() {
  return DailiesStore(*this);
}

}  // namespace korvessan
