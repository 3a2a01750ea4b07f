#include "app/models/SubModels.hpp"

namespace korvessan {

void FilmSubModel::refresh(FilmModel&) {
  Q_EMIT refreshed();
}

namespace {
template <class T, class Signal>
void change(ChangesState& state, T& field, T value, Signal signal) {
  if (field == value) return;
  field = std::move(value);
  Q_EMIT(state.*signal)();
}
}  // namespace

void ChangesState::setReelOpen(bool value) {
  change(*this, reelOpen_, value, &ChangesState::reelOpenChanged);
}
void ChangesState::setLockingScenes(bool value) {
  change(*this, lockingScenes_, value, &ChangesState::lockingScenesChanged);
}
void ChangesState::setSticky(std::set<std::string> value) {
  change(*this, sticky_, std::move(value), &ChangesState::stickyChanged);
}
void ChangesState::setShowAllAnswers(bool value) {
  change(*this, showAllAnswers_, value, &ChangesState::showAllAnswersChanged);
}

}  // namespace korvessan
