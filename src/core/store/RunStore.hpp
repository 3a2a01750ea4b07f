/*
 * Gives a film's store a thin view for saving and reading editor runs and activity lines; it holds
 * only a reference to the ProjectStore, so it must not outlive that store.
 */
#pragma once

// Editor runs and the editor's activity.

#include "core/store/EditorRun.hpp"
#include "core/store/ProjectStore.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class RunStore {
public:
  explicit RunStore(ProjectStore& store) : store_(store) {}

  void saveRun(const EditorRun& run);
  EditorRun updateRun(const std::string& id, const std::function<void(EditorRun&)>& change);
  std::optional<EditorRun> run(const std::string& id);
  std::vector<EditorRun> runs();
  EditorActivity recordActivity(const ActivityInput& input, const std::optional<std::string>& runID, double at);
  std::vector<EditorActivity> activity(const std::optional<std::string>& runID, int64_t limit);

private:
  ProjectStore& store_;
};

// Defined here because RunStore has to be complete first.
inline RunStore ProjectStore::runs() {
  return RunStore(*this);
}

}  // namespace korvessan
