#pragma once

// What the note composer reads and does over the film model: the draft's
// words and kind, the kind the words suggest (announced when it changes),
// and keeping, closing and choosing a kind through the model's note actions.

#include "app/models/FilmModel.hpp"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>

namespace korvessan {

class NoteComposer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  // The note's number; none (undefined) for a note without one.
  Q_PROPERTY(QVariant number READ number WRITE setNumber NOTIFY numberChanged)
  Q_PROPERTY(QString label READ label NOTIFY numberChanged)
  Q_PROPERTY(QString draftText READ draftText WRITE setDraftText NOTIFY changed)
  // "feeling" … "sound"; "" for none.
  Q_PROPERTY(QString draftKind READ draftKind WRITE setDraftKind NOTIFY changed)
  Q_PROPERTY(QString suggestion READ suggestion NOTIFY changed)
  // Whether the words suggest a kind, chosen or not: a change of the kind
  // then comes or clears the suggestion, and moves with it.
  Q_PROPERTY(bool wordsSuggest READ wordsSuggest NOTIFY changed)
  // "Editor suggests Picture." while there is a suggestion.
  Q_PROPERTY(QString suggestionText READ suggestionText NOTIFY changed)
  Q_PROPERTY(int composerFocus READ composerFocus NOTIFY changed)
  Q_PROPERTY(QVariantList footage READ footage NOTIFY footageChanged)
public:
  using QObject::QObject;

  QObject* filmObject() const { return film_; }
  void setFilmObject(QObject* film);
  QVariant number() const { return number_ ? QVariant(*number_) : QVariant(); }
  void setNumber(const QVariant& number);
  QString label() const;
  QString draftText() const;
  void setDraftText(const QString& text);
  QString draftKind() const;
  void setDraftKind(const QString& kind);
  QString suggestion() const;
  bool wordsSuggest() const;
  QString suggestionText() const;
  int composerFocus() const;
  QVariantList footage() const;

  // Return or Done: keeps the note; true when no next note opened, so the
  // keyboard goes back to the room.
  Q_INVOKABLE bool keep();
  // Escape: closes the note as it was.
  Q_INVOKABLE void closeAsItWas();
  // Tab: takes the suggested kind; false when there is none.
  Q_INVOKABLE bool takeSuggestion();
  // Alt+1 … Alt+5: the kind at that place, toggled.
  Q_INVOKABLE void chooseKind(int number);

  // The suggestion as it stands, none while a kind is chosen.
  std::optional<NoteKind> suggested() const;

Q_SIGNALS:
  void filmChanged();
  void numberChanged();
  void changed();
  void footageChanged();

private:
  FilmModel* model() const { return film_.data(); }
  void draftMoved();

  QPointer<FilmModel> film_;
  std::optional<int> number_;
  std::optional<NoteKind> lastSuggestion_;
};

}  // namespace korvessan
