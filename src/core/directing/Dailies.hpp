#pragma once

// The logged footage as the edit engine reads it: the scenes and, per take,
// the scene it belongs to and its slate. Only the fields the engine reads so
// far; other members of a stored value are ignored when read.

#include "core/json/Coding.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct DailiesScene {
  std::string id;
  int64_t number = 0;
  std::optional<std::string> title;
  std::optional<bool> locked;  // the director locked this scene's part of the cut

  bool operator==(const DailiesScene&) const = default;
};

struct TakeInfo {
  std::optional<std::string> sceneID;
  std::optional<std::string> setupCode;  // "12A"
  std::optional<std::string> code;       // the take's number on the slate

  bool operator==(const TakeInfo&) const = default;
};

struct Dailies {
  std::vector<DailiesScene> scenes;
  std::map<std::string, TakeInfo> takes;  // by asset id

  bool operator==(const Dailies&) const = default;
};

void toJSON(JSONValue& out, const DailiesScene& v);
void fromJSON(const JsonIn& in, DailiesScene& v);
void toJSON(JSONValue& out, const TakeInfo& v);
void fromJSON(const JsonIn& in, TakeInfo& v);
void toJSON(JSONValue& out, const Dailies& v);
void fromJSON(const JsonIn& in, Dailies& v);

}  // namespace korvessan
