// korvessan_finishing: the finishing checklist, the director's credits and
// the licences on file. The list changes only after picture lock; reading it
// works at any time.

#include "tools/directing/DirectingHandlers.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/directing/DirectingArguments.hpp"
#include "tools/media/MixMeasure.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <algorithm>

namespace korvessan {

namespace {

// One checklist item as the editor sends it: only `id` is required, and
// every field it gives replaces the stored item's.
struct FinishingInput {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> detail;
  std::optional<std::string> state;
  std::optional<std::vector<std::string>> by;
  std::optional<double> progress;
};

// Every field but `id` lands in an optional, so a field the call leaves out stays empty, and
// `made` reads that as "no change" on a stored item.
void fromJSON(const JsonIn& in, FinishingInput& v) {
  in.expectObject();
  in.req("id", v.id);
  in.opt("title", v.title);
  in.opt("detail", v.detail);
  in.opt("state", v.state);
  in.opt("by", v.by);
  in.opt("progress", v.progress);
}

// Turns one input into a whole item. A known id starts from a copy of the stored item: {id:
// "sound", state: "done"} changes the state and keeps title, detail, by and progress. An unknown
// id makes a new item. The lookup is in the stored list, not in the items built so far in the same
// call.
FinishingItem made(const FinishingInput& input, const std::vector<FinishingItem>& current) {
  auto found =
      std::find_if(current.begin(), current.end(), [&](const FinishingItem& item) { return item.id == input.id; });
  if (found != current.end()) {
    FinishingItem item = *found;
    if (input.title) item.title = *input.title;
    if (input.detail) item.detail = *input.detail;
    if (input.state) item.state = *input.state;
    if (input.by) item.by = *input.by;
    // Progress is optional in the item too, so the optional is assigned as it is; leaving it out
    // can't clear a stored value.
    if (input.progress) item.progress = input.progress;
    return item;
  }
  FinishingItem item;
  item.id = input.id;
  item.title = input.title.value_or(text::capitalized(input.id));
  item.detail = input.detail.value_or("");
  item.state = input.state.value_or("todo");
  item.by = input.by.value_or(std::vector<std::string>{"editor"});
  item.progress = input.progress;
  return item;
}

// Sound is marked done only on a mix measured on target; asked before
// anything else of the list.
void checkSoundGate(ToolRuntime& runtime, const JSONValue& arguments) {
  const JSONValue& items = json::member(arguments, "items");
  // Without a list the call only reads, and reading must work whatever the mix measures.
  if (!items.is_array()) return;
  // Looks at the raw JSON, before any element is decoded. One entry that has both id "sound" and
  // state "done" is enough to need the verdict.
  bool soundDone = false;
  for (const auto& item : items)
    if (json::asString(json::member(item, "id")) == std::optional<std::string>("sound") &&
        json::asString(json::member(item, "state")) == std::optional<std::string>("done"))
      soundDone = true;
  if (!soundDone) return;
  // Asked for only when sound is being marked done, so other list changes don't depend on the
  // loudness.
  MixMeasure::Judged judged = runtime.loudnessVerdict(std::nullopt);
  if (!judged.verdict.isReady())
    throw KorvessanError("loudness_off_target",
                         MixMeasure::says(judged.verdict) +
                             " korvessan_edit with {op: \"loudness\"} brings it to the target; then mark sound done.");
}

}  // namespace

namespace DirectingHandlers {

ToolResponse finishing(ToolRuntime& runtime, const JSONValue& arguments) {
  // Runs ahead of the picture lock check: a call that fails both is answered with
  // "loudness_off_target".
  checkSoundGate(runtime, arguments);
  ProjectStore& store = runtime.store();
  DirectingState state = store.directing().directingState();

  if (json::member(arguments, "items").is_array()) {
    if (!state.pictureLocked) throw KorvessanError("picture_not_locked", "Finishing starts after picture lock.");
    // Bound by reference and used only to build the new items; don't read it after `state` is
    // assigned again below.
    const std::vector<FinishingItem>& current = state.checklist();
    // All elements are decoded before the commit begins, so one that fails to decode ends the call
    // with nothing handed to the store.
    std::vector<FinishingItem> items;
    for (const JSONValue& element : DirectingArguments::list(arguments, "items"))
      items.push_back(made(DirectingArguments::element<FinishingInput>(element), current));
    ToolRuntime::beginCommit();
    // The store's answer replaces the state read earlier, so the response shows the list after the
    // change.
    state = store.directing().updateFinishing(items);
  }

  // All four keys are in the response, for a read and a change alike: missing items or licences
  // become empty arrays, missing credits become null.
  JSONValue items = JSONValue::array();
  if (state.finishing) items = encode(*state.finishing);
  JSONValue licenses = JSONValue::array();
  if (state.licenses) licenses = encode(*state.licenses);
  JSONValue credits = nullptr;
  if (state.credits) credits = *state.credits;
  return ToolResponse{{{"pictureLocked", state.pictureLocked},
                       {"items", std::move(items)},
                       {"credits", std::move(credits)},
                       {"licenses", std::move(licenses)}},
                      {},
                      {}};
}

}  // namespace DirectingHandlers
}  // namespace korvessan
