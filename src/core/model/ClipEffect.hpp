#pragma once

// What is done to a clip's picture beyond its grade and framing: effects with
// their parameters and keyframes, and the transition at the clip's head.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/Keyframe.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct ClipEffect {
  std::string id;
  std::string name;
  std::map<std::string, JSONValue> params;
  std::optional<std::map<std::string, std::vector<Keyframe>>> keys;
  std::optional<std::string> source;
  std::optional<std::string> data;

  ClipEffect() = default;
  ClipEffect(std::string effectID, std::string effectName, std::map<std::string, JSONValue> values = {},
             std::optional<std::map<std::string, std::vector<Keyframe>>> keyframes = std::nullopt,
             std::optional<std::string> shaderSource = std::nullopt, std::optional<std::string> ownData = std::nullopt)
      : id(std::move(effectID)),
        name(std::move(effectName)),
        params(std::move(values)),
        keys(std::move(keyframes)),
        source(std::move(shaderSource)),
        data(std::move(ownData)) {}

  // A numeric parameter at a moment (source seconds of the clip): its
  // keyframes, else its number, else "group.member" of an object, else a
  // flag as 1 or 0, else `fallback`. Never fails.
  double number(std::string_view param, std::optional<double> at, double fallback) const;
};

bool operator==(const ClipEffect& a, const ClipEffect& b);

struct ClipTransition {
  std::string type;
  int64_t frames = 0;
  double before = 0;
  double after = 0;
  std::optional<std::string> source;
  std::optional<std::map<std::string, JSONValue>> params;
  std::optional<std::string> file;

  ClipTransition() = default;
  ClipTransition(std::string kind, int64_t length, double beforeEdit, double afterEdit)
      : type(std::move(kind)), frames(length), before(beforeEdit), after(afterEdit) {}

  bool isDip() const { return type == "dipToBlack" || type == "dipToWhite"; }
};

bool operator==(const ClipTransition& a, const ClipTransition& b);

void feed(HashFeed& h, const ClipEffect& e);
void feed(HashFeed& h, const ClipTransition& t);
void toJSON(JSONValue& out, const ClipEffect& e);
void fromJSON(const JsonIn& in, ClipEffect& e);
void toJSON(JSONValue& out, const ClipTransition& t);
void fromJSON(const JsonIn& in, ClipTransition& t);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::ClipEffect);
KORVESSAN_STD_HASH(korvessan::ClipTransition);
