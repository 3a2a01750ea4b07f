/*
 * Answers questions about a film's logging and turns its records into hash input and JSON. Lookups
 * start from an asset id: the take record gives the scene id, which is then searched for in the
 * scene list. Synced takes go another way, through the group that holds them and the two offsets
 * in it. The lookups change nothing, and those that return pointers point into the stored vectors,
 * so a result must not be kept across a change to them. Each record's fields are listed by hand in
 * feed, toJSON and fromJSON, so a new field has to go into all three.
 */
#include "core/directing/Dailies.hpp"

namespace korvessan {

std::string DailiesScene::label() const {
  return std::to_string(number) + " " + title;
}

// Walks the takes in order and returns the first with this id, or null. The pointer is into the
// takes vector and dangles once that vector grows or the group goes away.
const SyncedTake* SyncGroup::take(const std::string& assetID) const {
  for (const SyncedTake& t : takes)
    if (t.assetID == assetID) return &t;
  return nullptr;
}

// Returns a copy. The fresh record isn't put in the map, so a caller that changes it has to store
// it itself.
TakeInfo Dailies::take(const std::string& assetID) const {
  if (auto it = takes.find(assetID); it != takes.end()) return it->second;
  TakeInfo fresh(assetID);
  // An absent flag reads as logged, so a record made up on the spot has to say otherwise.
  fresh.unlogged = true;
  return fresh;
}

// An asset without a record isn't logged, while a record without the unlogged flag is.
bool Dailies::isLogged(const std::string& assetID) const {
  auto it = takes.find(assetID);
  return it != takes.end() && it->second.isLogged();
}

// Null covers several cases: no id given, no record, an unsorted take, or a scene id that no scene
// in the list carries.
const DailiesScene* Dailies::scene(const std::optional<std::string>& assetID) const {
  if (!assetID) return nullptr;
  auto it = takes.find(*assetID);
  if (it == takes.end() || !it->second.sceneID) return nullptr;
  for (const DailiesScene& s : scenes)
    if (s.id == *it->second.sceneID) return &s;
  return nullptr;
}

// The first group that holds the take wins. A missing list of groups and an empty one give the
// same answer.
const SyncGroup* Dailies::syncGroup(const std::optional<std::string>& assetID) const {
  if (!assetID || !syncGroups) return nullptr;
  for (const SyncGroup& g : *syncGroups)
    if (g.take(*assetID)) return &g;
  return nullptr;
}

std::optional<double> Dailies::syncedTime(double seconds, const std::string& from, const std::string& to) const {
  // A take is in step with itself even when it belongs to no group, so this comes before the group
  // lookup.
  if (from == to) return seconds;
  const SyncGroup* group = syncGroup(from);
  if (!group) return std::nullopt;
  const SyncedTake* a = group->take(from);
  const SyncedTake* b = group->take(to);
  if (!a || !b) return std::nullopt;
  // Goes through the sound's clock: adding a's offset gives sound time, taking off b's gives the
  // other take's time. With offsets 2.0 and 0.5, second 10 is 12 on the sound and 11.5 on the
  // other take. The result isn't clamped, so it can be below zero or past the take's end.
  return seconds + a->offset - b->offset;
}

// Collects the locked scene ids first, so each take then needs one set lookup instead of a walk
// through the scenes.
std::set<std::string> Dailies::lockedAssetIDs() const {
  std::set<std::string> locked;
  for (const DailiesScene& s : scenes)
    if (s.locked) locked.insert(s.id);
  std::set<std::string> ids;
  if (locked.empty()) return ids;
  // The ids come from the records themselves, not from the map's keys.
  for (const auto& [key, take] : takes)
    if (take.sceneID && locked.count(*take.sceneID)) ids.insert(take.assetID);
  return ids;
}

void feed(HashFeed& h, const DailiesSetup& v) {
  h(v.code, v.description);
}
void feed(HashFeed& h, const DailiesScene& v) {
  h(v.id, v.number, v.title, v.setups, v.locked, v.lockedAt, v.lockedWithPicture, v.folder);
}
// Equality compares every member, so a field left out here could differ between two unequal
// records without reaching the hash.
void feed(HashFeed& h, const TakeInfo& v) {
  h(v.assetID, v.sceneID, v.setupCode, v.code, v.caption, v.circled, v.circledAt, v.suggestion, v.guessSceneID, v.flags,
    v.unusable, v.folder, v.unlogged);
}
void feed(HashFeed& h, const SyncedTake& v) {
  h(v.assetID, v.offset, v.match);
}
void feed(HashFeed& h, const SyncGroup& v) {
  h(v.id, v.soundAssetID, v.takes, v.method, v.createdAt);
}
void feed(HashFeed& h, const Dailies& v) {
  h(v.scenes, v.takes, v.updatedAt, v.syncGroups, v.syncChecked, v.notInSync);
}

void toJSON(JSONValue& out, const DailiesSetup& v) {
  out = JSONValue::object();
  put(out, "code", v.code);
  put(out, "description", v.description);
}

void fromJSON(const JsonIn& in, DailiesSetup& v) {
  in.req("code", v.code);
  in.req("description", v.description);
}

void toJSON(JSONValue& out, const DailiesScene& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "number", v.number);
  put(out, "title", v.title);
  put(out, "setups", v.setups);
  put(out, "locked", v.locked);
  put(out, "lockedAt", v.lockedAt);
  put(out, "lockedWithPicture", v.lockedWithPicture);
  put(out, "folder", v.folder);
}

void fromJSON(const JsonIn& in, DailiesScene& v) {
  in.req("id", v.id);
  in.req("number", v.number);
  in.req("title", v.title);
  in.req("setups", v.setups);
  in.req("locked", v.locked);
  in.opt("lockedAt", v.lockedAt);
  in.opt("lockedWithPicture", v.lockedWithPicture);
  in.opt("folder", v.folder);
}

void toJSON(JSONValue& out, const TakeInfo& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "sceneID", v.sceneID);
  put(out, "setupCode", v.setupCode);
  put(out, "code", v.code);
  put(out, "caption", v.caption);
  put(out, "circled", v.circled);
  put(out, "circledAt", v.circledAt);
  put(out, "suggestion", v.suggestion);
  put(out, "guessSceneID", v.guessSceneID);
  put(out, "flags", v.flags);
  put(out, "unusable", v.unusable);
  put(out, "folder", v.folder);
  put(out, "unlogged", v.unlogged);
}

// The members declared optional are read with opt, the rest with req. A record read without the
// unlogged flag counts as logged.
void fromJSON(const JsonIn& in, TakeInfo& v) {
  in.req("assetID", v.assetID);
  in.opt("sceneID", v.sceneID);
  in.opt("setupCode", v.setupCode);
  in.opt("code", v.code);
  in.opt("caption", v.caption);
  in.req("circled", v.circled);
  in.opt("circledAt", v.circledAt);
  in.opt("suggestion", v.suggestion);
  in.opt("guessSceneID", v.guessSceneID);
  in.req("flags", v.flags);
  in.req("unusable", v.unusable);
  in.opt("folder", v.folder);
  in.opt("unlogged", v.unlogged);
}

void toJSON(JSONValue& out, const SyncedTake& v) {
  out = JSONValue::object();
  put(out, "assetID", v.assetID);
  put(out, "offset", v.offset);
  put(out, "match", v.match);
}

void fromJSON(const JsonIn& in, SyncedTake& v) {
  in.req("assetID", v.assetID);
  in.req("offset", v.offset);
  in.req("match", v.match);
}

void toJSON(JSONValue& out, const SyncGroup& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "soundAssetID", v.soundAssetID);
  put(out, "takes", v.takes);
  put(out, "method", v.method);
  put(out, "createdAt", v.createdAt);
}

void fromJSON(const JsonIn& in, SyncGroup& v) {
  in.req("id", v.id);
  in.req("soundAssetID", v.soundAssetID);
  in.req("takes", v.takes);
  in.req("method", v.method);
  in.req("createdAt", v.createdAt);
}

void toJSON(JSONValue& out, const Dailies& v) {
  out = JSONValue::object();
  put(out, "scenes", v.scenes);
  put(out, "takes", v.takes);
  put(out, "updatedAt", v.updatedAt);
  put(out, "syncGroups", v.syncGroups);
  put(out, "syncChecked", v.syncChecked);
  put(out, "notInSync", v.notInSync);
}

// The three sync lists are optional, so a film that has none stored stays distinct from one with
// empty lists.
void fromJSON(const JsonIn& in, Dailies& v) {
  in.req("scenes", v.scenes);
  in.req("takes", v.takes);
  in.opt("updatedAt", v.updatedAt);
  in.opt("syncGroups", v.syncGroups);
  in.opt("syncChecked", v.syncChecked);
  in.opt("notInSync", v.notInSync);
}

}  // namespace korvessan
