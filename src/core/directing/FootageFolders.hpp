#pragma once

// Where a footage file was shot, read from the names of the folders it came
// in: the scene, the setup and the take.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

struct FootagePlace {
  int64_t scene = 0;
  std::string sceneTitle;
  std::optional<std::string> setup;  // one capital letter
  std::optional<std::string> setupDescription;
  std::optional<int64_t> take;
  std::string folder;  // "Scene 12" or "Scene 12/A - Wide"

  // "12A": how the dailies name the setup.
  std::optional<std::string> setupCode() const;

  bool operator==(const FootagePlace&) const = default;
};

void feed(HashFeed& h, const FootagePlace& v);
void toJSON(JSONValue& out, const FootagePlace& v);
void fromJSON(const JsonIn& in, FootagePlace& v);

namespace FootageFolders {

struct Found {
  std::filesystem::path file;
  std::filesystem::path root;  // the folder it was found in
};

// The place of every file that lies in a scene folder, keyed by the file's
// path as given.
std::map<std::string, FootagePlace> places(const std::vector<Found>& files);

// The two steps `places` ends with, for callers that place many files of a
// folder at once: setup folders without a letter get a free one, and every
// place gets its take, from its file's own name or its rank in its folder.
void letterSetups(std::map<std::string, FootagePlace>& placed);
void numberTakes(std::map<std::string, FootagePlace>& placed);

// What one name says.
std::optional<std::pair<int64_t, std::string>> scene(const std::string& name);
std::pair<std::string, std::string> setup(const std::string& name);  // code "" when no letter
std::optional<std::string> camera(const std::string& name);
std::optional<int64_t> take(const std::string& stem);
bool isCameraCard(const std::string& name);

}  // namespace FootageFolders
}  // namespace korvessan
