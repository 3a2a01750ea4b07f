/*
 * Makes the one shared state on first use and never deletes it, so static destruction at exit
 * can't take it away.
 */
#include "app/models/MenuState.hpp"

namespace korvessan {

MenuState& MenuState::shared() {
  static MenuState* state = new MenuState;
  return *state;
}

void MenuState::setSceneID(std::optional<std::string> id) {
  if (id == sceneID_) return;
  sceneID_ = std::move(id);
  Q_EMIT changed();
}

void MenuState::setMissingCount(int count) {
  if (count == missingCount_) return;
  missingCount_ = count;
  Q_EMIT changed();
}

}  // namespace korvessan
