// korvessan_create_cut, korvessan_cuts and korvessan_restore.

#include "tools/cuts/CutTools.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"

namespace korvessan {

namespace {

// A new random UUID: without a key of the caller's, a call never replays an earlier one.
std::string freshKey() {
  // The first two characters are what `newID` puts before the UUID; only the rest serves as the
  // key.
  return newID("k").substr(2);
}

}  // namespace

std::optional<ToolResponse> CutTools::invoke(const std::string& name, const JSONValue& a) {
  if (name == "korvessan_create_cut") return createCut(a);
  if (name == "korvessan_cuts") return cuts(a);
  if (name == "korvessan_restore") return restore(a);
  return std::nullopt;
}

ToolResponse CutTools::createCut(const JSONValue& arguments) {
  // All arguments are read before `beginCommit`, so a missing name ends the call before it enters
  // its writing part.
  std::string name = json::requiredString(arguments, "name");
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  auto revision = optionalInt(arguments, "revision");
  beginCommit();
  return ToolResponse{encode(store_->cuts().createCut(name, sequenceID, revision)), {}, {}};
}

// Only reads, so there is no `beginCommit`; the arguments are ignored, and a film with no kept
// cuts answers an empty list.
ToolResponse CutTools::cuts(const JSONValue&) {
  JSONValue list = JSONValue::array();
  for (const auto& cut : store_->cuts().cuts()) list.push_back(encode(cut));
  return ToolResponse{std::move(list), {}, {}};
}

ToolResponse CutTools::restore(const JSONValue& arguments) {
  // Both revisions are required: the one to bring back, and the edit revision the caller bases the
  // restore on.
  int64_t revision = requiredInt(arguments, "revision");
  int64_t base = requiredInt(arguments, "baseEditRevision");
  // A caller that repeats a call must send the same key again, since a call without one gets a new
  // key each time.
  std::string key = json::asString(json::member(arguments, "idempotencyKey")).value_or(freshKey());
  beginCommit();
  return ToolResponse{encode(store_->restore(revision, base, key, true)), {}, {}};
}

}  // namespace korvessan
