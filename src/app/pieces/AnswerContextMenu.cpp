/*
 * Works out an answered note's menu from the state of the film and runs the entry picked from it.
 * `open` keeps the shown entries in the order the view receives them, so an index given to `pick`
 * means the same entry on both sides. A new film or note empties that list, and picks then do
 * nothing until the next `open`.
 */
#include "app/pieces/AnswerContextMenu.hpp"

namespace korvessan {

std::vector<AnswerMenuEntry> answerContextMenu(FilmModel& model, const ReviewComment& note) {
  const auto status = model.changes().status(note, std::nullopt);
  const auto watched = model.queries().watchedCut();
  const auto before = model.history().cutBefore(watched);
  const bool locked = model.directing().pictureLocked;
  const auto given = model.queries().answer(note, watched);
  const auto revert = model.verdicts().revertReply(note);
  // The actions run after this function has returned, so they hold the model by pointer and the id
  // by value, not the references passed in. The model must outlive the entries.
  FilmModel* m = &model;
  const std::string id = note.id;

  std::vector<AnswerMenuEntry> menu;
  menu.push_back({"Accept", true, status == AnswerStatus::toLook && !locked, false,
                  [m, id] { m->verdicts().acceptAnswerFromChanges(id, true); }});
  menu.push_back(
      {"Reply\u2026", true, !locked, false, [m, id] { m->verdicts().replyToAnswer(std::optional<std::string>(id)); }});
  menu.push_back({"Play This Change", true, model.changes().answerRange(note, std::nullopt).has_value(), false,
                  [m, id] { m->changes().openChangesReel(id); }});
  menu.push_back({"Keep as a Rule\u2026", true, !(given && given->keptRule), false,
                  [m, id] { m->changes().setKeepingNoteID(id); }});
  // Without an earlier cut the entry is hidden, so its empty title is never listed and its action
  // never gets an empty cut.
  menu.push_back(
      {before ? "Show in " + before->name : std::string(), before.has_value(), true, false, [m, before, note] {
         m->playback().watch(before);
         if (auto t = m->writing().noteTime(note)) m->playback().seek(*t);
       }});
  menu.push_back({{}, true, true, true, nullptr});
  // One place serves both directions: a note with a revert reply offers to put the change back,
  // another one to revert it.
  if (revert)
    menu.push_back(
        {"Put Back", true, note.noteState != NoteState::turnedOver, false, [m, id] { m->verdicts().putBack(id); }});
  else
    menu.push_back({"Revert This Change\u2026", true, !model.history().revertBlocker(note, watched).has_value(), false,
                    [m, id] { m->changes().setRevertNoteID(id); }});
  return menu;
}

QObject* AnswerMenuView::filmObject() const {
  return film_.data();
}

void AnswerMenuView::setFilmObject(QObject* film) {
  // An object of another type becomes null here and counts as no film.
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_.data()) return;
  film_ = model;
  shown_.clear();
  Q_EMIT changed();
}

void AnswerMenuView::setNoteID(const QString& id) {
  if (id == noteID_) return;
  noteID_ = id;
  shown_.clear();
  Q_EMIT changed();
}

QVariantList AnswerMenuView::open() {
  shown_.clear();
  QVariantList out;
  if (!film_) return out;
  const auto note = film_->queries().note(noteID_.toStdString());
  if (!note) return out;
  for (auto& entry : answerContextMenu(*film_, *note)) {
    // Skipped before either list grows, so their places match: with "Show in" hidden, the divider
    // moves from index 5 to 4 in both.
    if (!entry.shown) continue;
    out.append(QVariantMap{
        {"title", QString::fromStdString(entry.title)}, {"enabled", entry.enabled}, {"divider", entry.divider}});
    shown_.push_back(std::move(entry));
  }
  return out;
}

void AnswerMenuView::pick(int index) {
  if (index < 0 || static_cast<size_t>(index) >= shown_.size()) return;
  // The entries of one opening act once; the film may change under them.
  AnswerMenuEntry entry = std::move(shown_[static_cast<size_t>(index)]);
  shown_.clear();
  // The film is checked again because it may have gone since the opening, and the actions hold a
  // bare pointer to it.
  if (!film_ || entry.divider || !entry.enabled || !entry.action) return;
  entry.action();
}

}  // namespace korvessan
