#pragma once

// The looks the director or the editor can pick, in named groups: the film's
// editor looks, the ".cube" files of the shared looks folder, and one group
// per subfolder of it (never "Camera", which holds the camera LUTs). Each
// look carries settings the pipeline applies as they are, and the sentence
// that says why its LUT can't be used.

#include "core/assets/Looks.hpp"
#include "media/looks/CubeLUT.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

struct LookEntry {
  std::string name;
  std::string path;  // the identity: the LUT, or an editor look's JSON file without one
  std::string group;
  LookSettings settings;
  std::optional<std::string> problem;

  const std::string& id() const { return path; }
  bool operator==(const LookEntry&) const = default;
};

struct LookGroup {
  std::string name;
  std::vector<LookEntry> looks;

  const std::string& id() const { return name; }
  bool byEditor() const;
  bool operator==(const LookGroup&) const = default;
};

void toJSON(JSONValue& out, const LookEntry& entry);
void fromJSON(const JsonIn& in, LookEntry& entry);
void toJSON(JSONValue& out, const LookGroup& group);
void fromJSON(const JsonIn& in, LookGroup& group);

namespace LooksLibrary {

inline constexpr std::string_view editorGroup = "Made by the editor";
inline constexpr std::string_view folderGroup = "Your looks folder";
inline constexpr std::string_view cameraFolder = "Camera";

// With a film, its editor looks first (when there are any); then the looks
// folder's groups. Never fails.
std::vector<LookGroup> groups(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& film);
// "Your looks folder", then a group per subfolder by name; empty groups left out.
std::vector<LookGroup> folderGroups(const std::filesystem::path& folder);
// The looks saved in a film's Editor/Looks folder, oldest first.
std::vector<LookEntry> editorLooks(const std::filesystem::path& folder);
// 'Warm Dusk' → 'warm-dusk'; at most 60 characters; "look" when nothing is left.
std::string slug(std::string_view name);
// Writes the look's JSON (and its LUT beside it, or removes an old one) under
// a stem of its own, atomically; answers its entry as editorLooks lists it.
LookEntry saveEditorLook(LookSettings settings, const std::optional<CubeLUT>& cube,
                         const std::filesystem::path& folder);

}  // namespace LooksLibrary
}  // namespace korvessan
