#include "app/rooms/notes/SmartPunctuation.hpp"

#include "app/kit/QtText.hpp"
#include "app/pieces/Mentions.hpp"

#include <algorithm>

namespace korvessan::SmartPunctuation {

namespace {

// After these (or at the start) a quote opens.
bool opensAfter(QChar c) {
  if (c.isSpace()) return true;
  switch (c.unicode()) {
    case u'(':
    case u'[':
    case u'{':
    case u'<':
    case u'\u201C':  // “
    case u'\u2018':  // ‘
    case u'\u2014':  // —
    case u'\u2013':  // –
    case u'-':
    case u'/':
      return true;
    default:
      return false;
  }
}

bool isTimePart(QChar c) {
  return c.isDigit() || c == u':' || c == u'.';
}

// Whether the units [from, to) lie inside a time such as 0:12 or 1:02:03:
// time characters on both sides, a colon between digits among them.
bool insideTime(const QString& text, int from, int to) {
  if (from <= 0 || to >= text.size() || !isTimePart(text[from - 1]) || !isTimePart(text[to])) return false;
  int a = from, b = to;
  while (a > 0 && isTimePart(text[a - 1])) --a;
  while (b < text.size() && isTimePart(text[b])) ++b;
  const QString run = text.mid(a, from - a) + text.mid(to, b - to);
  for (int i = 1; i + 1 < run.size(); ++i)
    if (run[i] == u':' && run[i - 1].isDigit() && run[i + 1].isDigit()) return true;
  return false;
}

// Whether [from, to) lies inside a stretch between spaces that holds a path:
// something of it stands on both sides.
bool insidePath(const QString& text, int from, int to) {
  if (to >= text.size() || text[to].isSpace()) return false;
  int a = from, b = to;
  while (a > 0 && !text[a - 1].isSpace()) --a;
  while (b < text.size() && !text[b].isSpace()) ++b;
  const QString chunk = text.mid(a, from - a) + text.mid(to, b - to);
  return chunk.contains(u'/') || chunk.contains(u'\\');
}

// Whether the caret stands in a mention: inside a name the text already
// mentions, or typing one whose stored name goes on with the typed character.
bool insideMention(const QString& text, int caret, const QString& typed, const std::vector<LibraryEntry>& candidates) {
  if (!text.contains(u'@')) return false;
  std::vector<std::string> names;
  names.reserve(candidates.size());
  for (const LibraryEntry& e : candidates) names.push_back(e.name);
  for (const Mentions::Found& m : Mentions::found(text, candidates, names))
    if (m.start < caret && caret < m.start + m.length) return true;
  const std::optional<MentionToken::Token> token = MentionToken::find(text, caret);
  if (!token) return false;
  const QString typing = (token->query + typed).toCaseFolded();
  return std::any_of(candidates.begin(), candidates.end(),
                     [&](const LibraryEntry& e) { return q(e.name).toCaseFolded().startsWith(typing); });
}

}  // namespace

std::optional<Edit> substitute(const QString& text, int caret, const QString& typed,
                               const std::vector<LibraryEntry>& candidates) {
  if (typed.size() != 1 || caret < 0 || caret > text.size()) return std::nullopt;
  const QChar c = typed[0];
  const bool dash = c == u'-' && caret > 0 && text[caret - 1] == u'-';
  if (c != u'"' && c != u'\'' && !dash) return std::nullopt;
  // The units the new mark takes the place of, in the text before it.
  const int from = dash ? caret - 1 : caret;
  if (insideTime(text, from, caret) || insidePath(text, from, caret) || insideMention(text, caret, typed, candidates))
    return std::nullopt;
  if (dash) return Edit{from, 2, QStringLiteral("\u2014")};
  const bool opening = from == 0 || opensAfter(text[from - 1]);
  if (c == u'"') return Edit{caret, 1, opening ? QStringLiteral("\u201C") : QStringLiteral("\u201D")};
  return Edit{caret, 1, opening ? QStringLiteral("\u2018") : QStringLiteral("\u2019")};
}

}  // namespace korvessan::SmartPunctuation
