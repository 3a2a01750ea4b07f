/*
 * Presents the film's draft note to the composer and passes the composer's actions back to the
 * film's writing state. The draft itself lives there; this object keeps only the film, the note's
 * number and the last suggestion. A setter writes to the writing state, whose signals come back
 * through draftMoved(), and that is where the views are told and a new suggestion is announced.
 * Without a film the draft properties are empty or zero and the actions change nothing.
 */
#include "app/rooms/notes/NoteComposer.hpp"

#include "app/models/NoteTexts.hpp"
#include "app/models/NotesUI.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/rooms/notes/NoteWords.hpp"

namespace korvessan {

// An object that is not a FilmModel counts as no film.
void NoteComposer::setFilmObject(QObject* film) {
  FilmModel* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  if (film_) {
    disconnect(film_, nullptr, this, nullptr);
    disconnect(&film_->writing(), nullptr, this, nullptr);
  }
  film_ = model;
  if (film_) {
    connect(&film_->writing(), &FilmWriting::draftTextChanged, this, &NoteComposer::draftMoved);
    connect(&film_->writing(), &FilmWriting::draftKindChanged, this, &NoteComposer::draftMoved);
    connect(&film_->writing(), &FilmWriting::composerFocusChanged, this, &NoteComposer::changed);
    connect(&film_->state(), &FilmState::dailiesChanged, this, &NoteComposer::footageChanged);
    connect(&film_->state(), &FilmState::projectChanged, this, &NoteComposer::footageChanged);
  }
  // The suggestion the composer opens with is shown, not announced.
  lastSuggestion_ = suggested();
  // All three are emitted because a new film can change the draft, the suggestion and the footage
  // at once.
  Q_EMIT filmChanged();
  Q_EMIT changed();
  Q_EMIT footageChanged();
}

void NoteComposer::setNumber(const QVariant& number) {
  std::optional<int> value;
  // Undefined and null from QML both mean no number; a value that cannot be converted becomes 0,
  // not none.
  if (number.isValid() && !number.isNull()) value = number.toInt();
  if (value == number_) return;
  number_ = value;
  Q_EMIT numberChanged();
}

QString NoteComposer::label() const {
  return QStringLiteral("Note ") + (number_ ? QString::number(*number_) : QString()) + QStringLiteral(" words");
}

QString NoteComposer::draftText() const {
  return model() ? QString::fromStdString(model()->writing().draftText()) : QString();
}

void NoteComposer::setDraftText(const QString& text) {
  if (model()) model()->writing().setDraftText(text.toStdString());
}

QString NoteComposer::draftKind() const {
  if (!model() || !model()->writing().draftKind()) return {};
  return QString::fromUtf8(enumName(*model()->writing().draftKind()));
}

void NoteComposer::setDraftKind(const QString& kind) {
  if (!model()) return;
  model()->writing().setDraftKind(enumFromName<NoteKind>(kind.toStdString()));
}

// Worked out from the draft on each call and empty as soon as a kind is chosen. wordsSuggest()
// asks the same suggester but ignores the chosen kind.
std::optional<NoteKind> NoteComposer::suggested() const {
  if (!model() || model()->writing().draftKind()) return std::nullopt;
  return KindSuggester::suggest(model()->writing().draftText());
}

QString NoteComposer::suggestion() const {
  const auto kind = suggested();
  return kind ? QString::fromUtf8(enumName(*kind)) : QString();
}

bool NoteComposer::wordsSuggest() const {
  return model() && KindSuggester::suggest(model()->writing().draftText()).has_value();
}

QString NoteComposer::suggestionText() const {
  const auto kind = suggested();
  return kind ? QStringLiteral("Editor suggests ") + QString::fromStdString(korvessan::label(*kind)) + u'.' : QString();
}

int NoteComposer::composerFocus() const {
  return model() ? model()->writing().composerFocus() : 0;
}

QVariantList NoteComposer::footage() const {
  return model() ? FootageEntry::toVariant(model()->director().footageNames()) : QVariantList();
}

void NoteComposer::draftMoved() {
  const std::optional<NoteKind> now = suggested();
  // Typing on with the same suggestion stays silent. A cleared suggestion is remembered too, so
  // the same kind is announced again when it returns.
  if (now != lastSuggestion_) {
    lastSuggestion_ = now;
    if (now)
      announce(*model(), "Suggested kind: " + korvessan::label(*now) + ". Press Tab to take it.",
               AnnouncementPriority::low);
  }
  Q_EMIT changed();
}

bool NoteComposer::keep() {
  if (!model()) return true;
  model()->writing().saveWriting(true);
  // Read after saving, since saving can open the next note; an id still being edited means the
  // keyboard stays in the composer.
  return !model()->writing().notesUI().editingNoteID().has_value();
}

void NoteComposer::closeAsItWas() {
  if (model()) model()->writing().stopWriting();
}

bool NoteComposer::takeSuggestion() {
  const auto kind = suggested();
  if (!kind) return false;
  // With the kind set, suggested() is empty, so a second Tab returns false.
  model()->writing().setDraftKind(*kind);
  return true;
}

void NoteComposer::chooseKind(int number) {
  // Places count from 1, so 1 picks the first of allNoteKinds; a number outside the list is
  // ignored.
  if (!model() || number < 1 || number > int(allNoteKinds.size())) return;
  model()->writing().setKind(allNoteKinds[size_t(number - 1)]);
}

}  // namespace korvessan
