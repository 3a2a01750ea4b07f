#pragma once

// The film's looks as rendering needs them: the film look and the scene looks,
// the scene each take belongs to, and the camera LUT file of each take. Only
// what the renderer reads is held here; the looks tools fill it.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct LookSettings {
  std::string name;
  std::optional<std::string> lut;  // path of a ".cube" file
  double strength = 1;
  std::vector<std::string> filters;  // the active look filters' keys

  bool isNone() const { return !lut && filters.empty(); }
  bool operator==(const LookSettings&) const = default;
};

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
