#pragma once

// The "@" token being typed at the caret, what is offered for it, and the
// mentions a text holds, with every position in UTF-16 units as Qt's text
// views count them. The library itself is LibraryModel's.

#include "app/models/LibraryModel.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace korvessan {

namespace MentionToken {
struct Token {
  int start = 0;   // the "@"
  int length = 0;  // up to the caret
  QString query;   // between the "@" and the caret
  bool operator==(const Token&) const = default;
};
// The "@" token that ends at the caret, looked for at most 32 units back; a
// line feed, or an "@" right after a letter, mark or digit, means there is
// none. A carriage return is no line break here: a field never holds one
// alone, and one pasted in shouldn't hide a mention.
std::optional<Token> find(const QString& text, int caret);
// At most six of the results to offer for the query; none once the query is
// a whole name followed by a space.
std::vector<LibraryEntry> offer(const QString& query, const std::vector<LibraryEntry>& results);
// A text position as UTF-16 units before it: Qt's positions already are, so
// any position inside the text (its end included) is itself, others none.
std::optional<int> caret(int index, const QString& text);
}  // namespace MentionToken

namespace Mentions {
struct Found {
  LibraryEntry entry;
  int start = 0;   // the "@", in UTF-16 units
  int length = 0;  // the "@" and the name
};
// The footage names and the library's entries that a text mentions, ordered
// by position; the library is loaded first when it is empty.
std::vector<Found> found(const QString& text, const std::vector<FootageName>& footage);
// The same over a prepared list of candidates and their names.
std::vector<Found> found(const QString& text, const std::vector<LibraryEntry>& candidates,
                         const std::vector<std::string>& names);
// Footage names as entries followed by every library entry.
std::vector<LibraryEntry> candidates(const std::vector<FootageName>& footage);
// The symbol drawn in place of a mention's "@", by the entry's kind.
QString icon(const std::string& kind);
// How a chip names the kind: "sound effect" for "sound", else the kind.
QString wording(const std::string& kind);
// The entries a text names, each once, in the order of their first mention.
std::vector<LibraryEntry> chips(const QString& text, const std::vector<FootageName>& footage);
}  // namespace Mentions

// What the views read of a text's mentions: the chips under a field.
class MentionsReader : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // {name, icon, help, accessible} per chip: help "<name>: <wording>.
  // <summary>", accessible "Names the <wording> <name>".
  Q_INVOKABLE QVariantList chips(const QString& text, const QVariantList& footage) const;
  // The "@" token ending at the caret as {start, length, query}; empty when
  // there is none.
  Q_INVOKABLE QVariantMap token(const QString& text, int caret) const;
  // What the shared library offers for a token's query, at most six entries;
  // the library is loaded first when it holds nothing yet.
  Q_INVOKABLE QVariantList offered(const QString& query, const QVariantList& footage) const;
  // Replaces `length` units at `start`, which end at the caret, as one undo
  // step of the field; false when the field can't take it so, and the caller
  // edits the text itself.
  Q_INVOKABLE bool replace(QObject* edit, int start, int length, const QString& text) const;
};

}  // namespace korvessan
