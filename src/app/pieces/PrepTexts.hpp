#pragma once

// The decisions of the prep rooms' small views: the writer's notes as headed
// blocks, and which choice of an editor's question is picked and sent.

#include "core/prep/PrepDocuments.hpp"

#include <QObject>
#include <QVariantList>

#include <optional>
#include <string>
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
