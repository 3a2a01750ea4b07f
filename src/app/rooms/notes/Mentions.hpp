#pragma once

// What the note field knows of the Library: the one library model of the
// application, searching it with the film's footage names, the "@" token
// being typed at the caret and the mentions a text holds, with every
// position in UTF-16 units as Qt's text views count them.

#include "core/directing/FootageNames.hpp"
#include "core/styles/LibraryCatalog.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace korvessan {

namespace FootageEntry {
// A footage name as a library entry: kind "scene", "setup" or "take", the
// name's summary or else the capitalised kind, and the kind's symbol.
LibraryEntry entry(const FootageName& name);
// The entry as the views read it: {id, name, kind, summary, icon}.
QVariantMap toVariant(const LibraryEntry& entry);
// Footage names handed over by a view: maps with those keys, or names alone.
std::vector<FootageName> fromVariant(const QVariantList& list);
QVariantList toVariant(const std::vector<FootageName>& names);
}  // namespace FootageEntry

// The application's one library model, on the main thread.
class LibraryModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList entries READ entryList NOTIFY entriesChanged)
public:
  using QObject::QObject;
  static LibraryModel& shared();

  const std::vector<LibraryEntry>& entries() const { return entries_; }
  // Fills the entries from the library catalogue.
  Q_INVOKABLE void load();
  // Footage names as entries, then the library's entries of the kind (every
  // entry for none), kept when every word of the query is in the name,
  // summary and kind; names that begin with the query first.
  std::vector<LibraryEntry> search(const QString& query, const std::optional<std::string>& kind,
                                   const std::vector<FootageName>& footage) const;
  Q_INVOKABLE QVariantList search(const QString& query, const QVariantList& footage);

  // Tests and sample scenes set the entries directly.
  void setEntries(std::vector<LibraryEntry> entries);

Q_SIGNALS:
  void entriesChanged();

private:
  QVariantList entryList() const;
  std::vector<LibraryEntry> entries_;
};

namespace MentionToken {
struct Token {
  int start = 0;   // the "@"
  int length = 0;  // up to the caret
  QString query;   // between the "@" and the caret
  bool operator==(const Token&) const = default;
};
// The "@" token that ends at the caret, looked for at most 32 units back; a
// newline, or an "@" right after a letter or digit, means there is none.
std::optional<Token> find(const QString& text, int caret);
// At most six of the results to offer for the query; none once the query is
// a whole name followed by a space.
std::vector<LibraryEntry> offer(const QString& query, const std::vector<LibraryEntry>& results);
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
}  // namespace Mentions

}  // namespace korvessan
