/*
 * Brings footage names and library entries into one entry type, searches them, and finds both the
 * "@" token at the caret and the finished mentions in a text. The library model is shared and
 * filled on demand: candidates() and the search taking a QVariantList load it when it is empty,
 * while the const search works with the entries already there. Catalogue matching runs on UTF-8
 * bytes but the views count UTF-16 units, so found() converts the text, matches, and maps both
 * ends of each match back. In candidate lists footage comes ahead of the library.
 */
#include "app/rooms/notes/Mentions.hpp"

#include <QStringList>

#include <algorithm>

namespace korvessan {

namespace {

const char* kindWord(FootageName::Kind kind) {
  switch (kind) {
  case FootageName::Kind::scene: return "scene";
  case FootageName::Kind::setup: return "setup";
  case FootageName::Kind::take: return "take";
  }
  return "take";
}

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// U+2028 and U+2029 are the Unicode line and paragraph separators, which Qt's text documents can
// hold in place of "\n".
bool isNewline(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// The text as UTF-8 with, for each byte offset where a code point begins, its
// UTF-16 offset; a lone surrogate becomes U+FFFD so both sides agree.
struct Utf8Text {
  std::string bytes;
  std::vector<int> utf16;  // per byte; only code point starts are read

  explicit Utf8Text(const QString& text) {
    bytes.reserve(size_t(text.size()) + 8);
    utf16.reserve(size_t(text.size()) + 8);
    const int n = int(text.size());
    for (int i = 0; i < n;) {
      char32_t c = text[i].unicode();
      int units = 1;
      // The bound check comes first, so a high surrogate that ends the text is not paired with a
      // unit past the end; it falls to the next branch instead.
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
      // Every byte of a code point gets the offset of its first unit, which keeps utf16 indexed by
      // byte: "é@" has the bytes C3 A9 40 and the offsets 0, 0, 1.
      for (int k = 0; k < len; ++k) utf16.push_back(i);
      i += units;
    }
    // One entry beyond the bytes, so that a mention running to the end of the text has an end
    // offset. It also keeps back() valid for an empty text.
    utf16.push_back(n);
  }
  int at(size_t byte) const { return byte < utf16.size() ? utf16[byte] : utf16.back(); }
};

}  // namespace

namespace FootageEntry {

LibraryEntry entry(const FootageName& name) {
  LibraryEntry e;
  e.id = name.id;
  e.name = name.name;
  e.kind = kindWord(name.kind);
  if (name.summary.empty()) {
    // kindWord() never returns an empty word, so the first character exists: a take without a
    // summary reads "Take".
    e.summary = e.kind;
    e.summary[0] = char(std::toupper(static_cast<unsigned char>(e.summary[0])));
  } else {
    e.summary = name.summary;
  }
  e.icon = name.kind == FootageName::Kind::scene ? "film" : name.kind == FootageName::Kind::setup ? "video" : "play.rectangle";
  return e;
}

QVariantMap toVariant(const LibraryEntry& entry) {
  return {{"id", q(entry.id)},
          {"name", q(entry.name)},
          {"kind", q(entry.kind)},
          {"summary", q(entry.summary)},
          {"icon", q(entry.icon)}};
}

// A bare string "12A" becomes the id "scene:12A" with that name. Anything else is read as a map,
// where missing keys give empty strings and a missing or unknown kind counts as a scene.
std::vector<FootageName> fromVariant(const QVariantList& list) {
  std::vector<FootageName> out;
  out.reserve(size_t(list.size()));
  for (const QVariant& v : list) {
    FootageName f;
    if (v.typeId() == QMetaType::QString) {
      f.name = v.toString().toStdString();
      f.id = "scene:" + f.name;
    } else {
      const QVariantMap m = v.toMap();
      f.id = m.value("id").toString().toStdString();
      f.name = m.value("name").toString().toStdString();
      f.summary = m.value("summary").toString().toStdString();
      const QString kind = m.value("kind").toString();
      f.kind = kind == "setup" ? FootageName::Kind::setup : kind == "take" ? FootageName::Kind::take : FootageName::Kind::scene;
    }
    out.push_back(std::move(f));
  }
  return out;
}

QVariantList toVariant(const std::vector<FootageName>& names) {
  QVariantList out;
  for (const FootageName& f : names)
    out.append(QVariantMap{{"id", q(f.id)}, {"name", q(f.name)}, {"kind", kindWord(f.kind)}, {"summary", q(f.summary)}});
  return out;
}

}  // namespace FootageEntry

// Built by the first caller and never deleted, so no destructor runs while the program's statics
// are torn down.
LibraryModel& LibraryModel::shared() {
  static LibraryModel* model = new LibraryModel;  // lives as long as the application
  return *model;
}

void LibraryModel::load() {
  setEntries(LibraryCatalog::all());
}

void LibraryModel::setEntries(std::vector<LibraryEntry> entries) {
  // An equal list emits nothing, so loading the same catalogue again does not make the views
  // rebuild.
  if (entries == entries_) return;
  entries_ = std::move(entries);
  Q_EMIT entriesChanged();
}

QVariantList LibraryModel::entryList() const {
  QVariantList out;
  for (const LibraryEntry& e : entries_) out.append(FootageEntry::toVariant(e));
  return out;
}

// The kind narrows only the library's entries; footage stays in whatever the kind. A blank query
// returns every candidate in its original order.
std::vector<LibraryEntry> LibraryModel::search(const QString& query, const std::optional<std::string>& kind,
                                               const std::vector<FootageName>& footage) const {
  std::vector<LibraryEntry> candidates;
  candidates.reserve(footage.size() + entries_.size());
  for (const FootageName& f : footage) candidates.push_back(FootageEntry::entry(f));
  for (const LibraryEntry& e : entries_)
    if (!kind || e.kind == *kind) candidates.push_back(e);

  const QString trimmed = query.toLower().trimmed();
  const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return candidates;

  std::vector<LibraryEntry> first, rest;
  for (LibraryEntry& e : candidates) {
    const QString name = q(e.name).toLower();
    const QString haystack = name + u' ' + q(e.summary).toLower() + u' ' + q(e.kind).toLower();
    // Each word may match in a different field. For "slow push", an entry named "Push In" with the
    // summary "A slow move" is kept but goes to rest, while one named "Slow Push" begins with the
    // whole query and goes to first.
    if (!std::all_of(words.begin(), words.end(), [&](const QString& w) { return haystack.contains(w); })) continue;
    (name.startsWith(trimmed) ? first : rest).push_back(std::move(e));
  }
  // Both groups keep the order of the candidates, so footage still leads within each of them.
  first.insert(first.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return first;
}

// Not const because it may load the library, which can emit entriesChanged before the results are
// returned.
QVariantList LibraryModel::search(const QString& query, const QVariantList& footage) {
  if (entries_.empty()) load();
  QVariantList out;
  for (const LibraryEntry& e : search(query, std::nullopt, FootageEntry::fromVariant(footage)))
    out.append(FootageEntry::toVariant(e));
  return out;
}

namespace MentionToken {

// With the caret at 7 in "see @wi" the scan meets the "@" at 4 and returns start 4, length 3 and
// the query "wi". The window includes the "@" itself, so a query has at most 31 units.
std::optional<Token> find(const QString& text, int caret) {
  if (caret < 0 || caret > text.size()) return std::nullopt;
  const int stop = std::max(0, caret - 32);
  for (int i = caret - 1; i >= stop; --i) {
    const QChar c = text[i];
    if (isNewline(c)) return std::nullopt;
    if (c != u'@') continue;
    if (i > 0) {
      const QChar before = text[i - 1];
      // An "@" inside a word, as in "anna@b", ends the search instead of letting an earlier "@"
      // match. Half of a surrogate pair does not count as a letter, so an "@" right after an emoji
      // still opens a token.
      if (!before.isSurrogate() && before.isLetterOrNumber()) return std::nullopt;
    }
    return Token{i, caret - i, text.mid(i + 1, caret - i - 1)};
  }
  return std::nullopt;
}

std::vector<LibraryEntry> offer(const QString& query, const std::vector<LibraryEntry>& results) {
  const QString lower = query.toLower();
  const QString trimmed = lower.trimmed();
  std::vector<LibraryEntry> out;
  if (lower.endsWith(u' ') &&
      std::any_of(results.begin(), results.end(), [&](const LibraryEntry& e) { return q(e.name).toLower() == trimmed; }))
    return out;
  // A single word still being typed, or an empty query, offers the results as they came. Once a
  // space is typed the name must begin with the query, trailing space included: "wide " keeps
  // "Wide Shot" and drops "Extra Wide".
  const bool open = !trimmed.contains(u' ') && !lower.endsWith(u' ');
  for (const LibraryEntry& e : results) {
    if (out.size() == 6) break;
    if (open || q(e.name).toLower().startsWith(lower)) out.push_back(e);
  }
  return out;
}

}  // namespace MentionToken

namespace Mentions {

std::vector<LibraryEntry> candidates(const std::vector<FootageName>& footage) {
  LibraryModel& library = LibraryModel::shared();
  if (library.entries().empty()) library.load();
  std::vector<LibraryEntry> out;
  out.reserve(footage.size() + library.entries().size());
  for (const FootageName& f : footage) out.push_back(FootageEntry::entry(f));
  out.insert(out.end(), library.entries().begin(), library.entries().end());
  return out;
}

// Candidates and names must run in parallel, because a match's index into names is used to pick
// the candidate.
std::vector<Found> found(const QString& text, const std::vector<LibraryEntry>& candidates,
                         const std::vector<std::string>& names) {
  std::vector<Found> out;
  if (!text.contains(u'@')) return out;
  const Utf8Text utf8(text);
  for (const LibraryCatalog::Mention& m : LibraryCatalog::mentions(utf8.bytes, names)) {
    const int start = utf8.at(m.start);
    // The length is the difference of two mapped offsets, not the byte length: "@Café" is 6 bytes
    // but 5 units.
    out.push_back({candidates[m.index], start, utf8.at(m.start + m.length) - start});
  }
  return out;
}

std::vector<Found> found(const QString& text, const std::vector<FootageName>& footage) {
  // Checked before candidates() is called, so a text without an "@" neither loads the library nor
  // copies its entries.
  if (!text.contains(u'@')) return {};
  const std::vector<LibraryEntry> all = candidates(footage);
  std::vector<std::string> names;
  names.reserve(all.size());
  for (const LibraryEntry& e : all) names.push_back(e.name);
  return found(text, all, names);
}

// The symbols for scene, setup and take repeat those set in FootageEntry::entry(), so a change to
// one belongs in both. "take" and unknown kinds share the last line.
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

}  // namespace Mentions

}  // namespace korvessan
