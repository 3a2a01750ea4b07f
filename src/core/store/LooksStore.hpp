#pragma once

// The film's looks in its database: the film and scene looks (their LUTs kept
// inside the film folder), the looks the editor proposed for notes, the
// takes' camera LUT state, and the look context every renderer grades with.

#include "core/assets/Looks.hpp"
#include "core/store/ProjectStore.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class LooksStore {
public:
  explicit LooksStore(ProjectStore& store) : store_(store) {}

  // Every `lut` absolute.
  FilmLook filmLook();
  // Only the director sets a look ("look_is_yours" otherwise); a LUT outside
  // the film is copied into its Looks folder first. Returns the looks after.
  FilmLook setLook(const std::optional<LookSettings>& look, const std::optional<std::string>& sceneID, bool asDirector);
  std::map<std::string, std::vector<std::string>> lookProposals();
  void recordLookProposal(const std::string& noteID, const std::string& path);
  CameraLUTs cameraLUTs();
  // Asset id → log name ("" for examined and not log); no event.
  void recordLogDetection(const std::map<std::string, std::string>& found);
  // "auto", "none" or a ".cube" path.
  void setCameraLUT(const std::string& assetID, const std::string& lut);
  // With the shared looks folder and the log-conversion setting.
  std::optional<LookContext> lookContext();
  std::optional<LookContext> lookContext(const std::filesystem::path& looksFolder, bool convertLog);
  // The same, or none when the looks can't be read: pictures are then drawn
  // as shot rather than not at all.
  std::optional<LookContext> readableLookContext();

  std::filesystem::path editorLooksFolder() const { return store_.url() / "Editor" / "Looks"; }
  std::filesystem::path filmLooksFolder() const { return store_.url() / "Looks"; }

private:
  LookSettings resolved(LookSettings look) const;
  LookSettings keptInFilm(LookSettings look) const;

  ProjectStore& store_;
};

inline LooksStore ProjectStore::looks() {
  return LooksStore(*this);
}

}  // namespace korvessan
