/*
 * Picks the takes for the next logging run without keeping any state: it drops takes that are out
 * of tries, narrows the rest to the ready ones, decides whether to wait for more, then adds sync
 * partners.
 */
#include "editor/runs/LogBatch.hpp"

#include <algorithm>

namespace korvessan::LogBatching {

LogBatch logBatch(const std::vector<std::string>& unlogged, const std::set<std::string>& ready,
                  const std::map<std::string, int>& tries, bool firstRun,
                  const std::function<std::vector<std::string>(const std::string&)>& partners) {
  if (unlogged.empty()) return {};
  std::vector<std::string> candidates;
  for (const std::string& id : unlogged) {
    auto found = tries.find(id);
    if (found == tries.end() || found->second < triesAllowed) candidates.push_back(id);
  }
  // If both of two unlogged takes have had two tries, nothing is left to hand out and the whole
  // list is given up; a single take with a try left prevents this.
  if (candidates.empty()) return {LogBatch::Kind::giveUp, unlogged};

  std::vector<std::string> readyOnes;
  for (const std::string& id : candidates)
    if (ready.contains(id)) readyOnes.push_back(id);
  if (readyOnes.empty()) return {};
  // Wait for a full batch, or for every candidate, or on the very first run for a few.
  if (readyOnes.size() < batchSize && readyOnes.size() < candidates.size() &&
      (!firstRun || readyOnes.size() < firstRunSize))
    return {};

  std::vector<std::string> batch(readyOnes.begin(), readyOnes.begin() + std::min(batchSize, readyOnes.size()));
  const std::set<std::string> readySet(readyOnes.begin(), readyOnes.end());
  // Fixed before the loop appends, so partners of added partners are not followed. Ready partners
  // can still lift the batch above batchSize.
  const size_t first = batch.size();
  for (size_t i = 0; i < first; ++i) {
    if (!partners) break;
    for (const std::string& partner : partners(batch[i]))
      if (readySet.contains(partner) && std::find(batch.begin(), batch.end(), partner) == batch.end())
        batch.push_back(partner);
  }
  return {LogBatch::Kind::batch, std::move(batch)};
}

}  // namespace korvessan::LogBatching
