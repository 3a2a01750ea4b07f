/*
 * Finds "@" mentions in text, narrows what is offered while one is typed, and writes the pick into
 * the field. For a view the path is token(), then offered() with its query, then replace() with
 * its start and length; chips() reads finished text instead. The catalogue matches UTF-8 bytes
 * while Qt counts UTF-16 units, so found() converts the text on the way in and each offset on the
 * way out. The library is state shared through LibraryModel::shared(), loaded on first need.
 */
#include "app/pieces/Mentions.hpp"

#include "app/kit/QtText.hpp"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace korvessan {

namespace {

// Takes in every Unicode space separator, the no-break space among them, but no line feed.
bool isBlank(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && isBlank(text[from])) ++from;
  while (to > from && isBlank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

// The text as UTF-8 with, for each byte offset where a code point begins, its
// UTF-16 offset; a lone surrogate becomes U+FFFD so both sides agree.
struct Utf8Text {
  // For "é@a" the bytes are C3 A9 40 61 and utf16 is 0, 0, 1, 2, 3: both bytes of "é" point at
  // unit 0, and the last value is the end of the text.
  std::string bytes;
  std::vector<int> utf16;  // per byte; only code point starts are read

  explicit Utf8Text(const QString& text) {
    bytes.reserve(size_t(text.size()) + 8);
    utf16.reserve(size_t(text.size()) + 8);
    const int n = int(text.size());
    for (int i = 0; i < n;) {
      char32_t c = text[i].unicode();
      int units = 1;
      // The bound on i + 1 matters when the text ends in a high surrogate; that unit then falls to
      // the replacement below.
      if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
        c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
        units = 2;
      } else if (QChar::isSurrogate(c)) {
        c = 0xFFFD;
      }
      char out[4];
      int len;
      if (c < 0x80) {
        out[0] = char(c);
        len = 1;
      } else if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        len = 2;
      } else if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        len = 3;
      } else {
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
        len = 4;
      }
      bytes.append(out, size_t(len));
      for (int k = 0; k < len; ++k) utf16.push_back(i);
      i += units;
    }
    // One entry past the last byte, so a mention that closes the text has an end to map to. It
    // also keeps back() valid for an empty text.
    utf16.push_back(n);
  }
  int at(size_t byte) const { return byte < utf16.size() ? utf16[byte] : utf16.back(); }
};

}  // namespace

namespace MentionToken {

// Walks left from the caret and lets the nearest "@" decide: in "@a b@c" the second one follows a
// letter, so the answer is none and the first is never reached. With the caret at 6 in "hi @da"
// the token is start 3, length 3, query "da".
std::optional<Token> find(const QString& text, int caret) {
  if (caret < 0 || caret > text.size()) return std::nullopt;
  // The 32 units include the "@", so a query holds at most 31.
  const int stop = std::max(0, caret - 32);
  for (int i = caret - 1; i >= stop; --i) {
    const QChar c = text[i];
    if (c == u'\n') return std::nullopt;
    if (c != u'@') continue;
    if (i > 0) {
      const QChar before = text[i - 1];
      if (!before.isSurrogate() && (before.isLetterOrNumber() || before.isMark())) return std::nullopt;
    }
    return Token{i, caret - i, text.mid(i + 1, caret - i - 1)};
  }
  return std::nullopt;
}

std::vector<LibraryEntry> offer(const QString& query, const std::vector<LibraryEntry>& results) {
  const QString lower = query.toLower();
  const QString trimmed = trimmedBlanks(lower);
  std::vector<LibraryEntry> out;
  // With an entry named "Fade", the query "Fade " trims to "fade" and matches it whole, so the
  // mention counts as finished and the offer closes.
  if (lower.endsWith(u' ') && std::any_of(results.begin(), results.end(),
                                          [&](const LibraryEntry& e) { return q(e.name).toLower() == trimmed; }))
    return out;
  // A single word still being typed keeps the results as they came, even where the match isn't at
  // the start of the name. Once there is a space, names must begin with the whole query: "slow p"
  // keeps "Slow Push" and drops "Push Slow". That lets the offer run dry when ordinary words
  // follow an "@".
  const bool open = !trimmed.contains(u' ') && !lower.endsWith(u' ');
  for (const LibraryEntry& e : results) {
    if (out.size() == 6) break;
    if (open || q(e.name).toLower().startsWith(lower)) out.push_back(e);
  }
  return out;
}

std::optional<int> caret(int index, const QString& text) {
  if (index < 0 || index > text.size()) return std::nullopt;
  return index;
}

}  // namespace MentionToken

namespace Mentions {

// The order matters to found(), which looks entries up by index; the names list must be built from
// this same sequence.
std::vector<LibraryEntry> candidates(const std::vector<FootageName>& footage) {
  LibraryModel& library = LibraryModel::shared();
  if (library.entries().empty()) library.load();
  std::vector<LibraryEntry> out;
  out.reserve(footage.size() + library.entries().size());
  for (const FootageName& f : footage) out.push_back(FootageEntry::entry(f));
  out.insert(out.end(), library.entries().begin(), library.entries().end());
  return out;
}

// names[i] must be the name of candidates[i], since the catalogue's index into names is used on
// candidates. A caller that keeps both lists has to rebuild them together.
std::vector<Found> found(const QString& text, const std::vector<LibraryEntry>& candidates,
                         const std::vector<std::string>& names) {
  std::vector<Found> out;
  if (!text.contains(u'@')) return out;
  const Utf8Text utf8(text);
  for (const LibraryCatalog::Mention& m : LibraryCatalog::mentions(utf8.bytes, names)) {
    const int start = utf8.at(m.start);
    // The length is the difference of two converted offsets, because byte counts run longer:
    // "@Café" is 6 bytes but 5 units.
    out.push_back({candidates[m.index], start, utf8.at(m.start + m.length) - start});
  }
  return out;
}

std::vector<Found> found(const QString& text, const std::vector<FootageName>& footage) {
  // Asked before the candidates are gathered, so text without an "@" neither loads the library nor
  // copies its entries.
  if (!text.contains(u'@')) return {};
  const std::vector<LibraryEntry> all = candidates(footage);
  std::vector<std::string> names;
  names.reserve(all.size());
  for (const LibraryEntry& e : all) names.push_back(e.name);
  return found(text, all, names);
}

// A kind not listed here gets the last symbol, so a new kind still draws something.
QString icon(const std::string& kind) {
  if (kind == "transition") return QStringLiteral("rectangle.2.swap");
  if (kind == "move") return QStringLiteral("camera.viewfinder");
  if (kind == "effect") return QStringLiteral("camera.filters");
  if (kind == "music") return QStringLiteral("music.note");
  if (kind == "sound") return QStringLiteral("waveform");
  if (kind == "image") return QStringLiteral("photo");
  if (kind == "scene") return QStringLiteral("film");
  if (kind == "setup") return QStringLiteral("video");
  return QStringLiteral("play.rectangle");
}

QString wording(const std::string& kind) {
  if (kind == "sound") return QStringLiteral("sound effect");
  return q(kind);
}

std::vector<LibraryEntry> chips(const QString& text, const std::vector<FootageName>& footage) {
  std::vector<LibraryEntry> out;
  for (Found& f : found(text, footage)) {
    // Entries are told apart by id, not name, so two entries that share a name can both get a
    // chip.
    if (std::any_of(out.begin(), out.end(), [&](const LibraryEntry& e) { return e.id == f.entry.id; })) continue;
    out.push_back(std::move(f.entry));
  }
  return out;
}

}  // namespace Mentions

QVariantList MentionsReader::chips(const QString& text, const QVariantList& footage) const {
  QVariantList out;
  for (const LibraryEntry& e : Mentions::chips(text, FootageEntry::fromVariant(footage))) {
    const QString name = q(e.name);
    const QString word = Mentions::wording(e.kind);
    out.append(QVariantMap{{"name", name},
                           {"icon", Mentions::icon(e.kind)},
                           {"help", name + ": " + word + ". " + q(e.summary)},
                           {"accessible", "Names the " + word + " " + name}});
  }
  return out;
}

QVariantMap MentionsReader::token(const QString& text, int caret) const {
  const std::optional<MentionToken::Token> found = MentionToken::find(text, caret);
  if (!found) return {};
  return {{"start", found->start}, {"length", found->length}, {"query", found->query}};
}

QVariantList MentionsReader::offered(const QString& query, const QVariantList& footage) const {
  LibraryModel& library = LibraryModel::shared();
  if (library.entries().empty()) library.load();
  QVariantList out;
  for (const LibraryEntry& e :
       MentionToken::offer(query, library.search(query, std::nullopt, FootageEntry::fromVariant(footage))))
    out.append(FootageEntry::toVariant(e));
  return out;
}

// Takes one of two routes: a cursor edit when the field exposes a text document, an input method
// commit when it doesn't. Each refusal comes before the field is touched, so after false the
// caller can edit the text from an unchanged state.
bool MentionsReader::replace(QObject* edit, int start, int length, const QString& text) const {
  auto* document = edit ? edit->property("textDocument").value<QQuickTextDocument*>() : nullptr;
  QTextDocument* doc = document ? document->textDocument() : nullptr;
  if (!doc) {
    // A one-line field has no document: what an input method commits over
    // the units before the caret is one change of its own history.
    auto* item = qobject_cast<QQuickItem*>(edit);
    if (!item || !item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod)) return false;
    const int caret = item->property("cursorPosition").toInt();
    // The commit below counts from the caret, so the range has to end exactly there.
    if (caret != start + length) return false;
    // A caret move ends the run of typing before it, so undo takes back the
    // pick alone and not the letters typed up to it.
    item->setProperty("cursorPosition", start);
    item->setProperty("cursorPosition", caret);
    QInputMethodEvent commit;
    // The replacement starts relative to the caret: with start 3, length 3 and the caret at 6, it
    // goes back 3 units and replaces 3, which are units 3 to 5.
    commit.setCommitString(text, -length, length);
    QCoreApplication::sendEvent(item, &commit);
    return true;
  }
  QTextCursor cursor(doc);
  // The edit block joins the removal and the insertion into one undo step.
  cursor.beginEditBlock();
  cursor.setPosition(start);
  // Keeping the anchor at start selects the range, and insertText then replaces the selection.
  cursor.setPosition(start + length, QTextCursor::KeepAnchor);
  cursor.insertText(text);
  cursor.endEditBlock();
  return true;
}

}  // namespace korvessan
