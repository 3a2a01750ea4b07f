/*
 * Reads how the note stands against the watched cut once, then builds the entries in a fixed order
 * with their flags taken from that reading. The actions run later, so they capture the model's
 * address and copies of the id, note or earlier cut instead of references to locals; the model
 * must outlive the menu.
 */
#include "app/rooms/changes/AnswerContextMenu.hpp"

namespace korvessan {

std::vector<AnswerMenuEntry> answerContextMenu(FilmModel& model, const ReviewComment& note) {
  const auto status = model.status(note, std::nullopt);
  const auto watched = model.watchedCut();
  const auto before = model.cutBefore(watched);
  const bool locked = model.directing().pictureLocked;
  const auto given = model.answer(note, watched);
  const auto revert = model.revertReply(note);
  FilmModel* m = &model;
  const std::string id = note.id;

  std::vector<AnswerMenuEntry> menu;
  menu.push_back({"Accept", true, status == AnswerStatus::toLook && !locked, false,
                  [m, id] { m->acceptAnswerFromChanges(id, true); }});
  menu.push_back({"Reply\u2026", true, !locked, false, [m, id] { m->replyToAnswer(std::optional<std::string>(id)); }});
  menu.push_back({"Play This Change", true, model.answerRange(note, std::nullopt).has_value(), false,
                  [m, id] { m->openChangesReel(id); }});
  menu.push_back({"Keep as a Rule\u2026", true, !(given && given->keptRule), false,
                  [m, id] { m->changes().setKeepingNoteID(id); }});
  // With no earlier cut the entry stays in the list, hidden and untitled, so its action cannot be
  // reached through the menu and before is set whenever it runs.
  menu.push_back({before ? "Show in " + before->name : std::string(), before.has_value(), true, false,
                  [m, before, note] {
                    m->watch(before);
                    if (auto t = m->noteTime(note)) m->seek(*t);
                  }});
  menu.push_back({{}, true, true, true, nullptr});
  if (revert)
    menu.push_back({"Put Back", true, note.noteState != NoteState::turnedOver, false, [m, id] { m->putBack(id); }});
  else
    menu.push_back({"Revert This Change\u2026", true, !model.revertBlocker(note, watched).has_value(), false,
                    [m, id] { m->changes().setRevertNoteID(id); }});
  return menu;
}

}  // namespace korvessan
