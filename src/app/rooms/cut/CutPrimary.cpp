/*
 * Picks the titlebar's single action by walking a fixed ladder of film states: the first rung that
 * applies returns, and the later ones are not looked at. The action carries a title, an icon, an
 * enabled flag and a callback that holds the film by reference, so the film must outlive it. The
 * lock rung rests on canLockScenes, which toggleLockOnCurrentScene also asks, to tell the lock
 * stage from plain locking under the playhead.
 */
#include "app/rooms/cut/CutPrimary.hpp"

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
  // A null action becomes an empty callable, so invoking a disabled button's action does nothing
  // instead of throwing std::bad_function_call.
  a.action = action ? std::move(action) : [] {};
  return a;
}

}  // namespace

namespace CutPrimary {

std::optional<PrimaryAction> primary(FilmModel& film) {
  if (film.directing().pictureLocked) return std::nullopt;
  if (film.changes().reelOpen()) return std::nullopt;
  // A real question waiting on the Questions tab keeps the titlebar quiet;
  // a "can't do" notice alone does not.
  const auto questionsWait = [&film] {
    if (film.writing().notesTab() != NotesTab::questions) return false;
    const auto open = film.queries().openQuestions();
    return std::any_of(open.begin(), open.end(), [](const EditorQuestion& q) { return q.kind != "cant"; });
  };
  const auto watchTitle = [&film] {
    const auto watched = film.queries().watchedCut();
    return "Watch " + (watched ? watched->name : std::string("this cut"));
  };

  // Every path in this block returns, so the rungs below it see only a film with no open turnover.
  if (const auto turnover = film.writing().notesTurnover()) {
    switch (turnover->state) {
      case TurnoverState::failed:
        return button("Retry", "arrow.uturn.backward", true, [&film] { film.editor().copyEditorRequest(); });
      case TurnoverState::waiting:
        return button("Start cutting", std::nullopt, false, nullptr);
      default:
        break;
    }
    // Failed and waiting have returned by now, so an open question can't hide Retry or the greyed
    // "Start cutting".
    if (questionsWait()) return std::nullopt;
    if (turnover->state == TurnoverState::readBack && !turnover->readBackApproved) {
      auto start = button("Start cutting", std::nullopt, true, [&film] { film.writing().startCutting(); });
      start.key = "Ctrl+↩";
      return start;
    }
    return button(watchTitle(), "play.fill", !film.cuts().empty(), [&film] { film.screenings().watchThrough(); });
  }

  if (questionsWait()) return std::nullopt;
  // Both are needed: an id whose cut can't be found falls through to the ready notes.
  if (film.playback().watchedCutID() && film.queries().watchedCut())
    return button(watchTitle(), "play.fill", true, [&film] { film.screenings().watchThrough(); });
  if (const auto ready = film.queries().readyNotes(); !ready.empty()) {
    auto turn = button("Turn over", "arrow.right", true, [&film] {
      film.writing().saveWriting(false);
      film.state().setSheet(ActiveSheet::turnover);
    });
    // Counted when the action is built, so three ready notes give "3" until primary is asked
    // again.
    turn.count = std::to_string(ready.size());
    return turn;
  }
  if (const auto acceptable = film.verdicts().acceptableRemaining(); !acceptable.empty()) {
    // Accepts nothing itself: it raises the flag that makes CutRoomView put the question.
    auto accept = button("Accept", "checkmark", true, [&film] { film.changes().setConfirmAcceptAll(true); });
    accept.count = std::to_string(acceptable.size());
    accept.help = "Accept every answer still to look at (Ctrl+↩)";
    return accept;
  }
  if (canLockScenes(film))
    return button("Lock picture\u2026", "lock.fill", film.director().picturelockBlockers().empty(), [&film] {
      if (film.sheet() != ActiveSheet::lockPicture) film.state().setSheet(ActiveSheet::lockPicture);
    });
  auto nothing = button("Turn over", "arrow.right", false, nullptr);
  nothing.help = "Write a note first";
  return nothing;
}

// Each line is a veto, and all must pass. The watched cut has to be the last in the list: with
// three cuts and the second one watched, the answer is false.
bool canLockScenes(const FilmModel& film) {
  if (film.directing().pictureLocked || film.cuts().empty()) return false;
  if (!film.changes().toReview().empty()) return false;
  const auto watched = film.queries().watchedCut();
  if (!watched || watched->id != film.cuts().back().id) return false;
  if (film.queries().answers(watched).empty()) return false;
  if (!film.queries().readyNotes().empty() || !film.queries().draftNotes().empty()) return false;
  if (film.writing().notesTurnover()) return false;
  return !film.changes().comparingNoteID() && !film.changes().comparingCuts();
}

void toggleLockOnCurrentScene(FilmModel& film) {
  if (film.directing().pictureLocked) return;
  // The lock stage's own scene counts only while that stage can really show; otherwise, or when it
  // names no scene, the one under the playhead is taken.
  const bool lockStage = film.room() == Room::cut && film.changes().lockingScenes() && canLockScenes(film);
  std::optional<std::string> sceneID;
  if (lockStage && film.changes().lockSceneID())
    sceneID = film.changes().lockSceneID();
  else if (const auto entry = film.queries().stripScene(film.playback().position()))
    sceneID = entry->id;
  if (!sceneID) return;
  const auto found = std::find_if(film.dailies().scenes.begin(), film.dailies().scenes.end(),
                                  [&](const DailiesScene& s) { return s.id == *sceneID; });
  if (found == film.dailies().scenes.end()) return;
  // In the lock stage an unlock is asked for first.
  if (found->locked && lockStage) {
    film.changes().setUnlockSceneID(found->id);
    return;
  }
  // Outside the lock stage this also unlocks, at once and without asking.
  film.director().lockScene(found->id, !found->locked);
}

}  // namespace CutPrimary

}  // namespace korvessan
