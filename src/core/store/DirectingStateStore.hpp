#pragma once

// The directing state, the editor's status, finishing and licences, and the
// director's picture and scene locks.

#include "core/directing/DirectingState.hpp"
#include "core/model/ReviewComment.hpp"
#include "core/store/ProjectStore.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class DirectingStateStore {
public:
  explicit DirectingStateStore(ProjectStore& store) : store_(store) {}

  // The stored state and status, or their empty values; a stored value that
  // doesn't decode fails the read.
  DirectingState directingState();
  std::optional<EditorStatus> editorStatus();

  // The one write of the directing state: the change and its
  // "directing.updated" event in one transaction.
  DirectingState updateDirectingState(const std::string& summary, const std::function<void(DirectingState&)>& change);
  static DirectingState updateDirectingState(Database& db, const std::string& summary,
                                             const std::function<void(DirectingState&)>& change);
  void setEditorStatus(const std::string& phase, const std::optional<std::string>& detail,
                       const std::optional<double>& progress, const std::optional<std::string>& agent);
  // Replaces checklist items by id and appends new ones.
  DirectingState updateFinishing(const std::vector<FinishingItem>& items);
  DirectingState saveCredits(const std::string& credits);
  // Files a copy of a licence document in the film's Licenses folder.
  LicenseFile addLicense(const std::filesystem::path& from);

  void lockScene(const std::string& id, bool locked);
  void lockPicture(const std::optional<std::string>& cutID, bool locked);
  // The revision a kept cut plays: the current one while picture is locked on
  // it and its picture hasn't changed since, else its own.
  int64_t playedRevision(const ReviewCut& cut);

private:
  ProjectStore& store_;
};

inline DirectingStateStore ProjectStore::directing() {
  return DirectingStateStore(*this);
}

}  // namespace korvessan
