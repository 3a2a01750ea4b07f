// korvessan_sync_takes: the sync pass as a durable job, or "Nothing new to
// compare." when every take has been seen and none has gone.

#include "tools/sync/SyncTools.hpp"

#include "core/model/Project.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/sync/SyncPass.hpp"

#include <set>

namespace korvessan {

namespace {

constexpr const char* comparing = "Comparing the takes’ sound";

ToolResponse nothingNew(const Dailies& dailies) {
  return ToolResponse{JSONValue{{"syncGroups", encode(dailies.syncGroups.value_or(std::vector<SyncGroup>()))},
                                {"note", "Nothing new to compare."}},
                      {},
                      {}};
}

}  // namespace

std::optional<ToolResponse> SyncTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_sync_takes") return syncTakes(arguments);
  return std::nullopt;
}

std::vector<MediaAsset> SyncTools::takes(const Project& film, const std::filesystem::path& filmFolder) {
  std::vector<MediaAsset> out;
  for (MediaAsset& asset : film.footage(filmFolder)) {
    const MediaTime& length = asset.duration;
    if (asset.isImage || asset.audio.empty() || length.timescale < 1) continue;
    // The timescale check above keeps this division valid. A value of 441000 at 44100 is exactly
    // 10.0 and stays; 440999 is dropped.
    if (static_cast<double>(length.value) / static_cast<double>(length.timescale) >= 10.0)
      out.push_back(std::move(asset));
  }
  return out;
}

ToolResponse SyncTools::syncTakes(const JSONValue& arguments) {
  const Project film = store().read(std::nullopt);
  const Dailies dailies = store().dailies().dailies();
  std::vector<MediaAsset> chosen = takes(film, store().url());

  const JSONValue& force = json::member(arguments, "force");
  std::set<std::string> checked;
  // Only a JSON true counts as force. It leaves checked empty, so any chosen take looks new below.
  if (!(force.is_boolean() && force.get<bool>()))
    for (const std::string& id : dailies.syncChecked.value_or(std::vector<std::string>())) checked.insert(id);
  std::set<std::string> ids;
  for (const MediaAsset& take : chosen) ids.insert(take.id);
  // std::includes needs sorted ranges, which the two sets give. With A and B checked, footage A,
  // B, C fails the first test and footage A alone fails the second, so both go on.
  bool seen = std::includes(checked.begin(), checked.end(), ids.begin(), ids.end());
  bool noneGone = std::includes(ids.begin(), ids.end(), checked.begin(), checked.end());
  if (seen && noneGone) return nothingNew(dailies);

  if (chosen.size() < 2) {
    // Nothing to pair: the checked list is brought up to date and the groups stay.
    beginCommit();
    store().dailies().saveSync(dailies.syncGroups.value_or(std::vector<SyncGroup>()),
                               std::vector<std::string>(ids.begin(), ids.end()), true);
    return nothingNew(dailies);
  }

  beginCommit();
  std::shared_ptr<ProjectStore> filmStore = store_;
  std::shared_ptr<Turns> turns = turns_;
  uint64_t ticket = 0;
  {
    // The number and the place in line are taken under one lock, so waiting stays in ascending
    // ticket order.
    std::lock_guard lock(turns->mutex);
    ticket = turns->next++;
    turns->waiting.push_back(ticket);
  }
  // A pass that never runs (refused, or dropped before it starts) leaves the line too.
  struct Held {
    std::shared_ptr<Turns> turns;
    uint64_t ticket;
    Held(std::shared_ptr<Turns> t, uint64_t n) : turns(std::move(t)), ticket(n) {}
    Held(const Held&) = delete;
    ~Held() {
      {
        std::lock_guard lock(turns->mutex);
        // Erasing a ticket that has already left does nothing, so Held and Release can both run
        // for one pass.
        std::erase(turns->waiting, ticket);
      }
      // Each waiter looks for its own ticket, so waking just one could wake the wrong pass and
      // leave the next in line asleep.
      turns->free.notify_all();
    }
  };
  // Copies of the job's function share this one Held, so the ticket is given up only when the last
  // of them is gone.
  auto held = std::make_shared<Held>(turns, ticket);
  const std::filesystem::path cache = cacheDirectory() / "Sync";
  JobRecord record = runtime_.startJob(
      "sync", film.editRevision, comparing, std::nullopt, std::nullopt,
      [filmStore, turns, ticket, held, cache, chosen = std::move(chosen)](ToolRuntime::JobContext&) {
        // Leaves the line however the pass ends, cancelled while waiting too.
        struct Release {
          // Frees the line as soon as the pass ends, without waiting for the function and its Held
          // to be destroyed.
          Turns& turns;
          uint64_t ticket;
          ~Release() {
            {
              std::lock_guard lock(turns.mutex);
              std::erase(turns.waiting, ticket);
            }
            turns.free.notify_all();
          }
        } release{*turns, ticket};
        {
          std::unique_lock lock(turns->mutex);
          // The wait gives false when a stop is asked for before the ticket reaches the front.
          // front has an element to read because this pass's ticket stays in waiting until Release
          // runs. With 4 running and 5 and 6 waiting, cancelling 5 removes it and 6 still waits
          // for 4.
          if (!turns->free.wait(lock, CallContext::current().stop, [&] { return turns->waiting.front() == ticket; }))
            throw CancellationError();
        }
        // The lock is released by now, so new calls can join the line while the pass runs.
        return SyncPass::run(*filmStore, chosen, cache);
      });
  return ToolResponse{encode(record), {}, {}};
}

}  // namespace korvessan
