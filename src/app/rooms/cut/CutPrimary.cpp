// The cut room's main button: the one next step of the note cycle, or none
// when nothing in the titlebar should compete with the screen; and when the
// latest cut's scenes may be locked.

#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"

#include <algorithm>

namespace korvessan {

namespace {

PrimaryAction button(std::string title, std::optional<std::string> icon, bool enabled, std::function<void()> action) {
  PrimaryAction a;
  a.title = std::move(title);
  a.icon = std::move(icon);
  a.enabled = enabled;
  a.action = action ? std::move(action) : [] {};
  return a;
}

}  // namespace

std::optional<PrimaryAction> FilmModel::cutPrimary() {
  if (directing().pictureLocked) return std::nullopt;
  if (changes().reelOpen()) return std::nullopt;
  // A real question waiting on the Questions tab keeps the titlebar quiet;
  // a "can't do" notice alone does not.
  const auto questionsWait = [this] {
    if (writing_->notesTab() != NotesTab::questions) return false;
    const auto open = queries_.openQuestions();
    return std::any_of(open.begin(), open.end(), [](const EditorQuestion& q) { return q.kind != "cant"; });
  };
  const auto watchTitle = [this] {
    const auto watched = queries_.watchedCut();
    return "Watch " + (watched ? watched->name : std::string("this cut"));
  };

  if (const auto turnover = writing().notesTurnover()) {
    switch (turnover->state) {
      case TurnoverState::failed:
        return button("Retry", "arrow.uturn.backward", true, [this] { editor_->copyEditorRequest(); });
      case TurnoverState::waiting:
        return button("Start cutting", std::nullopt, false, nullptr);
      default:
        break;
    }
    if (questionsWait()) return std::nullopt;
    if (turnover->state == TurnoverState::readBack && !turnover->readBackApproved) {
      auto start = button("Start cutting", std::nullopt, true, [this] { writing().startCutting(); });
      start.key = "Ctrl+↩";
      return start;
    }
    return button(watchTitle(), "play.fill", !cuts().empty(), [this] { screenings_->watchThrough(); });
  }

  if (questionsWait()) return std::nullopt;
  if (playback_->watchedCutID() && queries_.watchedCut())
    return button(watchTitle(), "play.fill", true, [this] { screenings_->watchThrough(); });
  if (const auto ready = queries_.readyNotes(); !ready.empty()) {
    auto turn = button("Turn over", "arrow.right", true, [this] {
      writing().saveWriting(false);
      state_->setSheet(ActiveSheet::turnover);
    });
    turn.count = std::to_string(ready.size());
    return turn;
  }
  if (const auto acceptable = verdicts().acceptableRemaining(); !acceptable.empty()) {
    auto accept = button("Accept", "checkmark", true, [this] { changes().setConfirmAcceptAll(true); });
    accept.count = std::to_string(acceptable.size());
    accept.help = "Accept every answer still to look at (Ctrl+↩)";
    return accept;
  }
  if (canLockScenes())
    return button("Lock picture\u2026", "lock.fill", director().picturelockBlockers().empty(), [this] {
      if (sheet() != ActiveSheet::lockPicture) state_->setSheet(ActiveSheet::lockPicture);
    });
  auto nothing = button("Turn over", "arrow.right", false, nullptr);
  nothing.help = "Write a note first";
  return nothing;
}

bool FilmModel::canLockScenes() const {
  if (directing().pictureLocked || cuts().empty()) return false;
  if (!changes().toReview().empty()) return false;
  const auto watched = queries_.watchedCut();
  if (!watched || watched->id != cuts().back().id) return false;
  if (queries_.answers(watched).empty()) return false;
  if (!queries_.readyNotes().empty() || !queries_.draftNotes().empty()) return false;
  if (writing().notesTurnover()) return false;
  return !changes_->comparingNoteID() && !changes_->comparingCuts();
}

void FilmModel::toggleLockOnCurrentScene() {
  if (directing().pictureLocked) return;
  const bool lockStage = room() == Room::cut && changes().lockingScenes() && canLockScenes();
  std::optional<std::string> sceneID;
  if (lockStage && changes().lockSceneID())
    sceneID = changes().lockSceneID();
  else if (const auto entry = queries_.stripScene(playback_->position()))
    sceneID = entry->id;
  if (!sceneID) return;
  const auto found = std::find_if(dailies().scenes.begin(), dailies().scenes.end(),
                                  [&](const DailiesScene& s) { return s.id == *sceneID; });
  if (found == dailies().scenes.end()) return;
  // In the lock stage an unlock is asked for first.
  if (found->locked && lockStage) {
    changes().setUnlockSceneID(found->id);
    return;
  }
  director().lockScene(found->id, !found->locked);
}

}  // namespace korvessan
