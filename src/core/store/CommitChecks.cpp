#include "core/store/CommitChecks.hpp"

#include "core/edit/EditReducer.hpp"
#include "core/json/Json.hpp"
#include "core/model/Project.hpp"

namespace korvessan {

namespace {

std::optional<JSONValue> directingValue(Database& db, const char* key) {
  auto bytes = db.fetchValue("SELECT payload FROM directing WHERE key = ?", {key});
  if (!bytes) return std::nullopt;
  return json::parse(bytes->bytes());
}

}  // namespace

// The lock rules belong to the directing store. Until they are built, a film
// with nothing locked passes (the rules return at once there), and a change
// to a film with a lock is refused rather than let through unchecked.
void CommitChecks::checkLocks(Database& db, const Project&, const Project&) {
  bool locked = false;
  if (auto state = directingValue(db, "state"))
    locked = json::asBool(json::member(*state, "pictureLocked")).value_or(false);
  if (auto dailies = directingValue(db, "dailies"); dailies && !locked) {
    if (auto scenes = json::asArray(json::member(*dailies, "scenes")))
      for (const auto& scene : *scenes) locked = locked || json::asBool(json::member(scene, "locked")).value_or(false);
  }
  if (locked)
    throw KorvessanError("lock_rules_unavailable",
                         "The film has a locked picture or scene, and the lock rules that guard it "
                         "aren't built yet.");
}

void CommitChecks::validate(const Project& after) {
  EditReducer::validate(after);
}

}  // namespace korvessan
