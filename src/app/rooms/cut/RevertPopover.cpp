/*
 * Words the revert question, carries out the answer, and gives the view its properties over both.
 * The view looks up the note and the cut by id on each read and passes the film's derived changes
 * on as its own. It also keeps a copy of the note, so the texts survive the note's going, while
 * reverting itself depends on the live note.
 */
#include "app/rooms/cut/RevertPopover.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"

namespace korvessan {

namespace RevertPopover {

namespace {

std::string number(const ReviewComment& note) {
  return note.number ? std::to_string(*note.number) : std::string();
}

// The fallback is worded to fit the middle of the explanation's sentence: "the way it was in the
// cut before".
std::string earlierName(const FilmModel& film, const ReviewCut& cut) {
  const auto before = film.history().cutBefore(cut);
  return before ? before->name : std::string("the cut before");
}

}  // namespace

std::string question(const ReviewComment& note, const ReviewCut& cut) {
  return "Revert note " + number(note) + "’s change in " + cut.name + "?";
}

std::string explanation(const FilmModel& film, const ReviewComment& note, const ReviewCut& cut) {
  return "This reopens note " + number(note) + " and asks the editor to put it back the way it was in " +
         earlierName(film, cut) + ". It goes into your next turnover; nothing changes until then.";
}

bool revert(FilmModel& film, const std::string& noteID, const ReviewCut& cut) {
  const auto current = film.queries().note(noteID);
  if (!current) return false;
  // The reply names the cut the popover names: the one before its own cut,
  // never one before a cut some earlier comparison left chosen.
  film.changes().reopen(current->id, film.history().revertText(*current, cut));
  // Clearing the id is what closes the popover, the same step as cancelling.
  film.changes().setRevertNoteID(std::nullopt);
  return true;
}

void cancel(FilmModel& film) {
  film.changes().setRevertNoteID(std::nullopt);
}

}  // namespace RevertPopover

QObject* RevertView::filmObject() const {
  return film_.data();
}

// A null or an object of another type casts to null and clears the film.
void RevertView::setFilmObject(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // The old film's link must go before the new one is made, or its changes would still be
  // announced here.
  QObject::disconnect(link_);
  film_ = model;
  if (film_) link_ = connect(film_, &FilmModel::derivedChanged, this, &RevertView::changed);
  // Both this setter and the note's take the copy again, so film and note may be set in either
  // order: the lookup gives nothing until both are there. A later change in the film does not
  // touch the copy.
  shownNote_ = note();
  Q_EMIT changed();
}

void RevertView::setNoteID(const QString& id) {
  if (noteID_ == id) return;
  noteID_ = id;
  shownNote_ = note();
  Q_EMIT changed();
}

void RevertView::setCutID(const QString& id) {
  if (cutID_ == id) return;
  cutID_ = id;
  Q_EMIT changed();
}

std::optional<ReviewComment> RevertView::note() const {
  if (!film_ || noteID_.isEmpty()) return std::nullopt;
  return film_->queries().note(noteID_.toStdString());
}

// Unlike the note, the cut has no kept copy; once it leaves the film the view is no longer ready
// and both texts are empty.
std::optional<ReviewCut> RevertView::cut() const {
  if (!film_) return std::nullopt;
  for (const auto& c : film_->cuts())
    if (QString::fromStdString(c.id) == cutID_) return c;
  return std::nullopt;
}

bool RevertView::ready() const {
  return (note() || shownNote_) && cut();
}

QString RevertView::question() const {
  // The live note comes first, so an edit to it shows; the copy stands in only when the lookup
  // finds nothing.
  const auto n = note() ? note() : shownNote_;
  const auto c = cut();
  return n && c ? QString::fromStdString(RevertPopover::question(*n, *c)) : QString();
}

QString RevertView::explanation() const {
  const auto n = note() ? note() : shownNote_;
  const auto c = cut();
  return n && c && film_ ? QString::fromStdString(RevertPopover::explanation(*film_, *n, *c)) : QString();
}

// Passes the id, not the kept copy: if the note has gone, the question can still be read but
// nothing is reopened and the popover stays open.
void RevertView::revert() {
  const auto c = cut();
  if (film_ && c) RevertPopover::revert(*film_, noteID_.toStdString(), *c);
}

void RevertView::cancel() {
  if (film_) RevertPopover::cancel(*film_);
}

}  // namespace korvessan
