// The in-place changes of the answers views' collections, which always tell.

#include "app/models/SubModels.hpp"

namespace korvessan {

void ChangesState::insertSticky(const std::string& noteID) {
  sticky_.insert(noteID);
  Q_EMIT stickyChanged();
}

void ChangesState::setDraft(const std::string& noteID, std::string text) {
  drafts_[noteID] = std::move(text);
  Q_EMIT draftsChanged();
}

void ChangesState::removeDraft(const std::string& noteID) {
  drafts_.erase(noteID);
  Q_EMIT draftsChanged();
}

}  // namespace korvessan
