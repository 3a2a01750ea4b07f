/*
 * Presents one note's thread and its reply draft to the view, reading both from the film each time
 * they are asked for. The object itself stores only the film pointer, the note id and its signal
 * links; drafts live in the film's changes state under the note id. Edits and commands go to the
 * film, and its signals come back as `changed`, which refreshes the bindings.
 */
#include "app/rooms/changes/ThreadView.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/pieces/Mentions.hpp"

namespace korvessan {

ThreadView::ThreadView(QObject* parent) : QObject(parent) {}

QObject* ThreadView::filmObject() const {
  return film_.data();
}
void ThreadView::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void ThreadView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // Without this the previous film would keep triggering `changed` here.
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
  film_ = film;
  if (film_) {
    links_.push_back(connect(film_, &FilmModel::derivedChanged, this, &ThreadView::changed));
    // The draft tells at once, so the field and the quick replies keep up with typing.
    links_.push_back(connect(&film_->changes(), &FilmChanges::draftsChanged, this, &ThreadView::changed));
  }
  // Also emitted when the film becomes null, so the view drops the old thread's content.
  Q_EMIT changed();
}

void ThreadView::setNoteID(const QString& id) {
  if (noteID_ == id) return;
  noteID_ = id;
  // The draft is looked up by this id, so changing it swaps the draft shown as well as the
  // messages.
  Q_EMIT changed();
}

QString ThreadView::number() const {
  if (!film_) return {};
  const auto note = film_->queries().note(noteID_.toStdString());
  // A missing film, an unknown note and a note without a number all give an empty string.
  return note && note->number ? QString::number(*note->number) : QString();
}

QVariantList ThreadView::messages() const {
  QVariantList out;
  if (!film_) return out;
  const auto note = film_->queries().note(noteID_.toStdString());
  if (!note) return out;
  for (const auto& m : film_->verdicts().threadMessages(*note))
    out.append(QVariantMap{
        {"id", q(m.id)}, {"editor", m.editor}, {"outside", m.outside}, {"who", q(m.who)}, {"text", q(m.text)}});
  return out;
}

QVariantList ThreadView::footage() const {
  return film_ ? FootageEntry::toVariant(film_->director().footageNames()) : QVariantList();
}

QString ThreadView::draft() const {
  if (!film_) return {};
  const auto& drafts = film_->changes().drafts();
  // `find` only looks, so reading a draft never creates an entry for the note.
  const auto it = drafts.find(noteID_.toStdString());
  return it == drafts.end() ? QString() : q(it->second);
}

void ThreadView::setDraft(const QString& text) {
  // An empty text stays an entry of its own.
  if (film_) film_->changes().setDraft(noteID_.toStdString(), text.toStdString());
}

bool ThreadView::canSend() const {
  // Blank space alone can't be sent: three spaces trim to nothing and give false, though they also
  // hide the quick replies.
  return !draft().trimmed().isEmpty();
}

bool ThreadView::showsQuickReplies() const {
  // Exactly empty: a draft of spaces hides them.
  return draft().isEmpty();
}

QVariantList ThreadView::quickReplies() {
  QVariantList out;
  for (const QString& reply : {QStringLiteral("Not quite."), QStringLiteral("Go further."), QStringLiteral("Too much."),
                               QStringLiteral("Put it back the way it was.")}) {
    // The "Put" reply is the special case: its chip is a shortened form and its full sentence goes
    // in without a trailing space. The others lose their period on the chip and gain a space in
    // the draft, so "Not quite." shows as "Not quite" and inserts "Not quite. ", ready for more
    // typing.
    const bool put = reply.startsWith("Put");
    out.append(QVariantMap{{"chip", put ? QStringLiteral("Put it back") : reply.chopped(1)},
                           {"help", QStringLiteral("Insert “") + reply + QStringLiteral("”")},
                           {"inserts", put ? reply : reply + QStringLiteral(" ")}});
  }
  return out;
}

void ThreadView::sendReply() {
  if (film_) film_->verdicts().sendReply(noteID_.toStdString());
}

void ThreadView::cancelReply() {
  if (film_) film_->verdicts().cancelReply();
}

}  // namespace korvessan
