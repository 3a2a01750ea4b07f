#pragma once

// The logging of a film's footage, stored whole: scenes with their setups,
// one take record per footage asset that was filed, logged or changed, and
// the takes that recorded the same moment.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

struct DailiesSetup {
  std::string code;  // unique within its scene: "3A"
  std::string description;

  bool operator==(const DailiesSetup&) const = default;
};

// The first members keep the order older callers initialise them in.
struct DailiesScene {
  std::string id;  // "scene-<uuid>", never changes
  int64_t number = 0;
  std::string title;
  bool locked = false;  // changes to its part of the cut are refused
  std::vector<DailiesSetup> setups;
  std::optional<double> lockedAt;
  // True when the picture lock locked it; absent on scenes locked before this was kept.
  std::optional<bool> lockedWithPicture;
  std::optional<std::string> folder;  // the top footage folder it was made from

  // "12 Kitchen": the number, one space, the title as it is.
  std::string label() const;

  bool operator==(const DailiesScene&) const = default;
};

// The first members keep the order older callers initialise them in.
struct TakeInfo {
  std::optional<std::string> sceneID;  // absent: unsorted
  std::optional<std::string> setupCode;
  std::optional<std::string> code;  // "T2"
  std::string assetID;
  std::optional<std::string> caption;
  bool circled = false;
  std::optional<double> circledAt;
  std::optional<std::string> suggestion;
  std::optional<std::string> guessSceneID;
  std::vector<std::string> flags;
  bool unusable = false;
  std::optional<std::string> folder;
  std::optional<bool> unlogged;  // true while the editor hasn't logged a record it has

  TakeInfo() = default;
  TakeInfo(std::optional<std::string> scene, std::optional<std::string> setup, std::optional<std::string> slate)
      : sceneID(std::move(scene)), setupCode(std::move(setup)), code(std::move(slate)) {}
  explicit TakeInfo(std::string asset) : assetID(std::move(asset)) {}

  bool isLogged() const { return !unlogged.value_or(false); }

  bool operator==(const TakeInfo&) const = default;
};

struct SyncedTake {
  std::string assetID;
  double offset = 0;  // sound time = take time + offset
  double match = 0;

  bool operator==(const SyncedTake&) const = default;
};

struct SyncGroup {
  std::string id;  // "sync-<uuid>"
  std::string soundAssetID;
  std::vector<SyncedTake> takes;  // the sound take first, then by asset id
  std::string method;             // "sound"
  double createdAt = 0;

  const SyncedTake* take(const std::string& assetID) const;

  bool operator==(const SyncGroup&) const = default;
};

struct Dailies {
  std::vector<DailiesScene> scenes;       // by number, stably
  std::map<std::string, TakeInfo> takes;  // by asset id
  std::optional<double> updatedAt;
  std::optional<std::vector<SyncGroup>> syncGroups;
  std::optional<std::vector<std::string>> syncChecked;
  std::optional<std::vector<std::vector<std::string>>> notInSync;

  // The stored take, or a fresh one that reads as not logged and unsorted.
  TakeInfo take(const std::string& assetID) const;
  bool isLogged(const std::string& assetID) const;
  const DailiesScene* scene(const std::optional<std::string>& assetID) const;
  const SyncGroup* syncGroup(const std::optional<std::string>& assetID) const;
  // The same moment on the other take's clock; none across groups.
  std::optional<double> syncedTime(double seconds, const std::string& from, const std::string& to) const;
  // The takes filed under locked scenes.
  std::set<std::string> lockedAssetIDs() const;

  bool operator==(const Dailies&) const = default;
};

void feed(HashFeed& h, const DailiesSetup& v);
void feed(HashFeed& h, const DailiesScene& v);
void feed(HashFeed& h, const TakeInfo& v);
void feed(HashFeed& h, const SyncedTake& v);
void feed(HashFeed& h, const SyncGroup& v);
void feed(HashFeed& h, const Dailies& v);

void toJSON(JSONValue& out, const DailiesSetup& v);
void fromJSON(const JsonIn& in, DailiesSetup& v);
void toJSON(JSONValue& out, const DailiesScene& v);
void fromJSON(const JsonIn& in, DailiesScene& v);
void toJSON(JSONValue& out, const TakeInfo& v);
void fromJSON(const JsonIn& in, TakeInfo& v);
void toJSON(JSONValue& out, const SyncedTake& v);
void fromJSON(const JsonIn& in, SyncedTake& v);
void toJSON(JSONValue& out, const SyncGroup& v);
void fromJSON(const JsonIn& in, SyncGroup& v);
void toJSON(JSONValue& out, const Dailies& v);
void fromJSON(const JsonIn& in, Dailies& v);

}  // namespace korvessan
