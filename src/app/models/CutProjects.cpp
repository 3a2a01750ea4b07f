/*
 * Answers questions about past revisions from one cache shared by the film models. A lookup tries
 * the model's current document first, then the cache, then the store, and preview models never
 * reach the last two. The first cached lookup for a model gives it a serial and connects two
 * signals, which drop the entries under that serial when the asset locations change or the model
 * is destroyed. Running times sit in a map of their own and are filled from the same lookup.
 */
#include "app/models/CutProjects.hpp"

#include "app/models/FilmModel.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QObject>

#include <functional>
#include <list>
#include <string>
#include <tuple>
#include <utility>

namespace korvessan {

namespace {

// The model an entry belongs to is a serial number given on first use and
// never reused, so a later model at the same address or the same folder
// never sees another's revisions.
struct Owner {
  uint64_t serial = 0;
  size_t locations = 0;  // hash of the current document's file locations
};

using Key = std::tuple<uint64_t, std::string, int64_t>;  // owner, project id, revision

// owner, project id, revision, sequence id
using DurationKey = std::tuple<uint64_t, std::string, int64_t, std::string>;
// Running times are small: far more are kept than whole revisions, so the
// cuts list never reads a revision again to show a length.
constexpr size_t kDurationCapacity = 4096;

// The index holds iterators into the list, which std::list keeps valid while other entries move or
// go. An entry must enter and leave both together, or the index would point at a freed node.
struct Cache {
  std::list<std::pair<Key, Project>> entries;  // most recently asked first
  std::map<Key, std::list<std::pair<Key, Project>>::iterator> index;
  std::map<DurationKey, double> durations;
  std::map<const FilmModel*, Owner> owners;
  uint64_t nextSerial = 1;
  int64_t reads = 0;

  void forget(uint64_t serial) {
    std::erase_if(durations, [serial](const auto& entry) { return std::get<0>(entry.first) == serial; });
    for (auto it = entries.begin(); it != entries.end();) {
      if (std::get<0>(it->first) == serial) {
        // The index goes first, because its key is read from the entry about to be erased.
        index.erase(it->first);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }
};

Cache& cache() {
  static Cache shared;
  return shared;
}

// Mixes ids and paths in asset order, so an edit that touches neither gives the same hash, while a
// new path, an added asset or a changed order gives, barring a collision, another.
size_t locationsOf(const std::optional<Project>& project) {
  size_t h = 0;
  if (!project) return h;
  for (const auto& asset : project->assets) {
    h = h * 1000003u ^ std::hash<std::string>{}(asset.id);
    h = h * 1000003u ^ std::hash<std::string>{}(asset.path);
  }
  return h;
}

Owner& ownerOf(FilmModel& model) {
  auto& c = cache();
  auto found = c.owners.find(&model);
  if (found != c.owners.end()) return found->second;
  Owner& owner = c.owners[&model];
  owner.serial = c.nextSerial++;
  owner.locations = locationsOf(model.project());
  const uint64_t serial = owner.serial;
  const FilmModel* address = &model;
  // Only the address and serial are captured: when QObject emits destroyed, the FilmModel part is
  // already gone, so the address may serve as a map key but not be followed.
  QObject::connect(&model, &QObject::destroyed, [address, serial] {
    auto& shared = cache();
    shared.forget(serial);
    shared.owners.erase(address);
  });
  QObject::connect(&model.state(), &FilmState::projectChanged, &model, [&model] {
    auto& shared = cache();
    auto it = shared.owners.find(&model);
    if (it == shared.owners.end()) return;
    const size_t now = locationsOf(model.project());
    // Ordinary edits stop here and keep the cached revisions. After a change of locations the
    // serial stays in use, only its entries go.
    if (now == it->second.locations) return;
    it->second.locations = now;
    shared.forget(it->second.serial);
  });
  return owner;
}

}  // namespace

std::map<int64_t, Project>& CutProjects::preview() {
  static std::map<int64_t, Project> table;
  return table;
}

std::optional<Project> CutProjects::project(const FilmModel& model, int64_t revision) {
  const auto& current = model.project();
  if (model.isPreview()) {
    if (auto found = preview().find(revision); found != preview().end()) return found->second;
    if (current && current->editRevision == revision) return current;
    return std::nullopt;
  }
  if (current && current->editRevision == revision) return current;
  auto* runtime = model.runtime();
  if (!runtime) return std::nullopt;
  auto& c = cache();
  // The cache is the model's memory of its store, not part of its state.
  const Owner& owner = ownerOf(const_cast<FilmModel&>(model));
  Key key{owner.serial, current ? current->id : std::string(), revision};
  if (auto hit = c.index.find(key); hit != c.index.end()) {
    // Moves the entry to the front without copying the document, and the iterator in the index
    // stays good.
    c.entries.splice(c.entries.begin(), c.entries, hit->second);
    return hit->second->second;
  }
  std::optional<Project> read;
  try {
    // Counted before the read, so failed reads count too.
    ++c.reads;
    read = runtime->store().read(revision);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!read) return std::nullopt;
  c.entries.emplace_front(key, *read);
  c.index[key] = c.entries.begin();
  // The back of the list is the entry asked longest ago; with a capacity of 32, a 33rd revision
  // pushes it out.
  while (c.entries.size() > capacity) {
    c.index.erase(c.entries.back().first);
    c.entries.pop_back();
  }
  return read;
}

std::optional<double> CutProjects::duration(const FilmModel& model, int64_t revision, const std::string& sequenceID) {
  const auto& current = model.project();
  auto& c = cache();
  std::optional<DurationKey> key;
  // The key stays empty for a preview model or the current document, whose running time is then
  // worked out on each call and not stored.
  if (!model.isPreview() && model.runtime() && !(current && current->editRevision == revision)) {
    const Owner& owner = ownerOf(const_cast<FilmModel&>(model));
    key = DurationKey{owner.serial, current ? current->id : std::string(), revision, sequenceID};
    if (auto hit = c.durations.find(*key); hit != c.durations.end()) return hit->second;
  }
  // A miss loads the whole revision and counts as a use of it. A hit above leaves the order of the
  // revisions alone.
  const auto at = project(model, revision);
  if (!at) return std::nullopt;
  for (const auto& sequence : at->sequences) {
    if (sequence.id != sequenceID) continue;
    const double seconds = sequence.duration().seconds();
    if (key) {
      // A full table is emptied at once rather than entry by entry; lengths still wanted are
      // worked out again on the next ask.
      if (c.durations.size() >= kDurationCapacity) c.durations.clear();
      c.durations[*key] = seconds;
    }
    return seconds;
  }
  return std::nullopt;
}

// Looks the owner up without creating one, so asking about a model that never used the cache
// connects nothing and gives 0.
size_t CutProjects::cached(const FilmModel& model) {
  auto& c = cache();
  auto it = c.owners.find(&model);
  if (it == c.owners.end()) return 0;
  size_t n = 0;
  for (const auto& entry : c.entries)
    if (std::get<0>(entry.first) == it->second.serial) ++n;
  return n;
}

size_t CutProjects::cachedCount() {
  return cache().entries.size();
}

int64_t CutProjects::reads() {
  return cache().reads;
}

// The owners and their serials stay. Dropping them here would make the next lookup connect each
// model's signals a second time.
void CutProjects::clear() {
  auto& c = cache();
  c.entries.clear();
  c.index.clear();
  c.durations.clear();
}

}  // namespace korvessan
