#pragma once

// The film's looks as rendering needs them: the film look and the scene looks,
// the scene each take belongs to, and the camera LUT file of each take. Only
// what the renderer reads is held here; the looks tools fill it.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

struct LookSettings {
  std::string name;
  std::optional<std::string> lut;  // path of a ".cube" file
  double strength = 1;
  std::vector<std::string> filters;  // the active look filters' keys
  std::string by;                    // who chose the look

  bool isNone() const { return !lut && filters.empty(); }
  bool operator==(const LookSettings&) const = default;
};

// The plain label of a built-in look filter by its key ("Black and white"
// for blackAndWhite), in the filters' own order; none for an unknown key.
inline const std::vector<std::pair<std::string, std::string>>& lookFilterLabels() {
  static const std::vector<std::pair<std::string, std::string>> table{{"blackAndWhite", "Black and white"},
                                                                      {"splitTone", "Split tone"},
                                                                      {"fade", "Fade"},
                                                                      {"halation", "Halation"},
                                                                      {"bloom", "Bloom"},
                                                                      {"soften", "Soften"},
                                                                      {"chromaticAberration", "Chromatic aberration"},
                                                                      {"vignette", "Vignette"},
                                                                      {"grain", "Grain"},
                                                                      {"gateWeave", "Gate weave"},
                                                                      {"letterbox", "Letterbox"}};
  return table;
}

struct FilmLook {
  std::optional<LookSettings> film;
  std::map<std::string, LookSettings> scenes;

  // The scene's own look when it has one, else the film's; none when neither.
  std::optional<LookSettings> look(const std::optional<std::string>& scene) const {
    if (scene) {
      auto found = scenes.find(*scene);
      if (found != scenes.end()) return found->second;
    }
    return film;
  }
  bool operator==(const FilmLook&) const = default;
};

struct LookContext {
  FilmLook look;
  std::map<std::string, std::string> sceneForAsset;  // asset id → scene id
  std::map<std::string, std::string> cameraLUTs;     // asset id → LUT file path
  bool operator==(const LookContext&) const = default;
};

}  // namespace korvessan
