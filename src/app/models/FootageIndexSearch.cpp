// The footage search as the Dailies room runs it: a short wait while the
// director types, one live search on a store of its own off the main thread,
// one hit per take, and the hits grouped by scene.

#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Unicode.hpp"
#include "media/index/FootageIndexer.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QPointer>

#include <algorithm>
#include <set>

namespace korvessan {

void FootageIndexModel::setSearching(bool value) {
  put(searching_, value, &FootageIndexModel::searchingChanged);
}
void FootageIndexModel::setQuery(std::string value) {
  put(query_, std::move(value), &FootageIndexModel::queryChanged);
}
void FootageIndexModel::setCircledOnly(bool value) {
  put(circledOnly_, value, &FootageIndexModel::circledOnlyChanged);
}
void FootageIndexModel::setWordsOnly(bool value) {
  put(wordsOnly_, value, &FootageIndexModel::wordsOnlyChanged);
}
void FootageIndexModel::setSearchFocus(int value) {
  put(searchFocus_, value, &FootageIndexModel::searchFocusChanged);
}
void FootageIndexModel::setOpenAt(std::optional<SearchOpenAt> value) {
  put(openAt_, std::move(value), &FootageIndexModel::openAtChanged);
}
void FootageIndexModel::setResults(std::vector<FootageSearch::Hit> hits, std::string searched) {
  put(results_, std::move(hits), &FootageIndexModel::resultsChanged);
  put(searchedQuery_, std::move(searched), &FootageIndexModel::searchedQueryChanged);
}

void FootageIndexModel::search(FilmModel& film, bool now) {
  if (searchTimer_) loop_.cancel(searchTimer_);
  searchTimer_ = 0;
  const uint64_t generation = ++searchGeneration_;
  const std::string text = text::trimmed(query_);
  if (text.empty() || !film.runtime()) {
    answeredGeneration_ = generation;
    if (text.empty()) put(results_, {}, &FootageIndexModel::resultsChanged);
    put(searchedQuery_, text, &FootageIndexModel::searchedQueryChanged);
    return;
  }
  // Taken now: what the director asked and the dailies it filters by.
  const std::filesystem::path url = film.runtime()->store().url();
  FootageSearch::Options options;
  options.circledOnly = circledOnly_;
  options.wordsOnly = wordsOnly_;
  options.limit = 60;
  const Dailies dailies = film.dailies();
  QPointer<FootageIndexModel> self(this);
  EventLoop* loop = &loop_;
  auto run = [self, loop, generation, url, text, options, dailies] {
    if (!self) return;
    self->searchTimer_ = 0;
    if (self->searchGeneration_ != generation) return;
    loop->background([self, loop, generation, url, text, options, dailies] {
      std::vector<FootageSearch::Hit> hits;
      try {
        // A connection of its own: the poll's reads never wait behind a search.
        ProjectStore store(url);
        try {
          FootageIndexer::refreshWords(store);
        } catch (const std::exception&) {
          // The words not refreshed stay unsearchable until the next search.
        }
        hits = FootageSearch::search(text, store, &dailies, options);
      } catch (const std::exception&) {
        hits.clear();  // a failing search answers with no hits
      }
      loop->post([self, generation, text, hits = std::move(hits)] {
        if (!self || self->searchGeneration_ != generation) return;  // a newer search owns the answer
        self->answeredGeneration_ = generation;
        std::vector<FootageSearch::Hit> kept;
        std::set<std::string> seen;
        for (const auto& hit : hits)
          if (seen.insert(hit.assetID).second) kept.push_back(hit);
        self->setResults(std::move(kept), text);
      });
    });
  };
  if (now)
    run();
  else
    searchTimer_ = loop_.postAfter(0.25, run);
}

void FootageIndexModel::clearSearch() {
  if (searchTimer_) loop_.cancel(searchTimer_);
  searchTimer_ = 0;
  answeredGeneration_ = ++searchGeneration_;
  setQuery({});
  setResults({}, {});
  setSearching(false);
  setWordsOnly(false);
}

std::vector<SearchGroup> FootageIndexModel::groups(const FilmModel& film) const {
  const Dailies& dailies = film.dailies();
  std::map<std::string, std::vector<FootageSearch::Hit>> byScene;
  for (const auto& hit : results_) byScene[dailies.take(hit.assetID).sceneID.value_or("")].push_back(hit);
  std::vector<DailiesScene> scenes = dailies.scenes;
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
  std::vector<SearchGroup> groups;
  std::set<std::string> placed;
  for (const auto& scene : scenes) {
    auto found = byScene.find(scene.id);
    if (found == byScene.end() || !placed.insert(scene.id).second) continue;
    groups.push_back({scene, found->second});
  }
  SearchGroup rest;
  for (const auto& [id, hits] : byScene)
    if (!placed.count(id)) rest.hits.insert(rest.hits.end(), hits.begin(), hits.end());
  if (!rest.hits.empty()) groups.push_back(std::move(rest));
  return groups;
}

}  // namespace korvessan
