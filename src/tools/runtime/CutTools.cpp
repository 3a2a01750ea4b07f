// korvessan_create_cut, korvessan_cuts, korvessan_restore and the hand-off of
// korvessan_edit.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

namespace {

// A new random UUID: without a key of the caller's, a call never replays an earlier one.
std::string freshKey() { return newID("k").substr(2); }

}  // namespace

ToolResponse ToolRuntime::createCut(const JSONValue& arguments) {
  std::string name = json::requiredString(arguments, "name");
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  auto revision = json::asInt(json::member(arguments, "revision"));
  beginCommit();
  return ToolResponse{encode(store_->cuts().createCut(name, sequenceID, revision)), {}, {}};
}

ToolResponse ToolRuntime::cuts(const JSONValue&) {
  JSONValue list = JSONValue::array();
  for (const auto& cut : store_->cuts().cuts()) list.push_back(encode(cut));
  return ToolResponse{std::move(list), {}, {}};
}

ToolResponse ToolRuntime::restore(const JSONValue& arguments) {
  int64_t revision = requiredInt(arguments, "revision");
  int64_t base = requiredInt(arguments, "baseEditRevision");
  std::string key = json::asString(json::member(arguments, "idempotencyKey")).value_or(freshKey());
  beginCommit();
  return ToolResponse{encode(store_->restore(revision, base, key, true)), {}, {}};
}

ToolResponse ToolRuntime::edit(const JSONValue& arguments) { return invokeEdit(arguments); }

}  // namespace korvessan
