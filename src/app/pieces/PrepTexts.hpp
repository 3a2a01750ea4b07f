#pragma once

// The decisions of the prep rooms' small views: the writer's notes as headed
// blocks, which choice of an editor's question is picked and sent, and a
// prep note as its row shows it.

#include "core/prep/PrepDocuments.hpp"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

namespace WritersNotes {

struct Block {
  bool heading = false;
  std::string text;
  bool operator==(const Block&) const = default;
};

// Pieces between blank lines; a first line starting "#" is a heading; bullets
// become "• " and emphasis marks go.
std::vector<Block> blocks(std::string_view notes);

}  // namespace WritersNotes

namespace RowQuestions {

// The choice the card marks: the one clicked, else the first recommended.
std::optional<std::string> picked(const std::vector<PrepQuestion::Choice>& choices,
                                  const std::optional<std::string>& clicked);
// What "Answer" sends: the marked choice, else the first; none without choices.
std::optional<std::string> answer(const std::vector<PrepQuestion::Choice>& choices,
                                  const std::optional<std::string>& clicked);

}  // namespace RowQuestions

namespace PrepNotes {

// "With the editor" (agent), "Done" (ok), or none for written and dropped.
std::optional<std::pair<std::string, std::string>> stateChip(PrepNoteState state);
// One note as `PrepNoteRow` shows it, `anchor` naming what it is on:
// {id, number, anchor, kind, state {text, style}, canDrop, text, reply}.
QVariantMap row(const PrepNote& note, const std::string& anchor);

}  // namespace PrepNotes

// The same for the QML views, whose choices are maps of id, label, detail and
// recommended.
class PrepTexts : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // [{heading, text}]
  Q_INVOKABLE static QVariantList writersNotes(const QString& notes);
  // An id, or "" for none; `clicked` "" is none.
  Q_INVOKABLE static QString pickedChoice(const QVariantList& choices, const QString& clicked);
  // An id, or undefined for none.
  Q_INVOKABLE static QVariant answerChoice(const QVariantList& choices, const QString& clicked);

  static void registerType();
};

}  // namespace korvessan
