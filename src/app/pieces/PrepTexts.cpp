/*
 * Turns prep notes, the writers' notes and question choices into values the views can draw. The
 * namespaced functions work on standard strings and optionals, and PrepTexts' methods convert from
 * QML's types and back around them. Writers' notes go through split(), then blocks(), which sends
 * paragraph lines through cleaned(). For questions, answer() builds on picked(), so what is shown
 * as picked and what is sent agree whenever something is picked.
 */
#include "app/pieces/PrepTexts.hpp"

#include "app/kit/QtText.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/text/Unicode.hpp"

#include <QQmlEngine>

#include <algorithm>

namespace korvessan {

namespace PrepNotes {

// The pair is the chip's text, then its style. The switch has no default, so the compiler can
// point out a state added later.
std::optional<std::pair<std::string, std::string>> stateChip(PrepNoteState state) {
  switch (state) {
    case PrepNoteState::turnedOver:
      return std::pair<std::string, std::string>{"With the editor", "agent"};
    case PrepNoteState::done:
      return std::pair<std::string, std::string>{"Done", "ok"};
    case PrepNoteState::written:
    case PrepNoteState::dropped:
      return std::nullopt;
  }
  return std::nullopt;
}

// The "state" key is absent when the note has no chip, so a view must test for it before reading
// its text. A missing kind or reply becomes an empty string instead.
QVariantMap row(const PrepNote& note, const std::string& anchor) {
  QVariantMap entry{{"id", q(note.id)},
                    {"number", qlonglong(note.number)},
                    {"anchor", q(anchor)},
                    {"kind", note.kind ? q(label(*note.kind)) : QString()},
                    {"canDrop", note.state == PrepNoteState::written},
                    {"text", q(note.text)},
                    {"reply", q(note.reply.value_or(""))}};
  if (auto chip = stateChip(note.state))
    entry["state"] = QVariantMap{{"text", q(chip->first)}, {"style", q(chip->second)}};
  return entry;
}

}  // namespace PrepNotes

namespace WritersNotes {

namespace {

// The pieces are views into the text, which must outlive them. Neighbouring separators give empty
// pieces and an empty text gives one. The separator must not be empty, or the search would never
// move on.
std::vector<std::string_view> split(std::string_view text, std::string_view at) {
  std::vector<std::string_view> out;
  for (std::size_t from = 0;;) {
    std::size_t found = text.find(at, from);
    out.push_back(text.substr(from, found == std::string_view::npos ? std::string_view::npos : found - from));
    if (found == std::string_view::npos) return out;
    from = found + at.size();
  }
}

std::string cleaned(std::string line) {
  for (std::string_view bullet : {"* ", "- ", "+ "})
    if (line.starts_with(bullet)) {
      // Done before the marks are stripped, while the bullet still stands at the line's start.
      line = "\u2022 " + line.substr(2);
      break;
    }
  std::string out;
  out.reserve(line.size());
  // From the left, so three asterisks in a row leave one.
  for (std::size_t i = 0; i < line.size();) {
    // At the last character compare() sees one character against two and finds them unequal, so a
    // single "*" or "_" stays.
    if (line.compare(i, 2, "**") == 0 || line.compare(i, 2, "__") == 0) {
      i += 2;
    } else if (line[i] == '`') {
      i += 1;
    } else {
      out += line[i++];
    }
  }
  return out;
}

}  // namespace

// "# Act one\nShe waits.\n**Slowly**" gives the heading "Act one" and the paragraph "She
// waits.\nSlowly". Only a piece's first kept line can be a heading; a later line with "#" stays in
// the paragraph as written.
std::vector<Block> blocks(std::string_view notes) {
  std::vector<Block> out;
  for (std::string_view piece : split(notes, "\n\n")) {
    std::vector<std::string> lines;
    for (std::string_view line : split(piece, "\n"))
      if (std::string kept = text::trimmed(line); !kept.empty()) lines.push_back(std::move(kept));
    std::size_t first = 0;
    if (!lines.empty() && lines[0].starts_with('#')) {
      const std::string& line = lines[0];
      // A line of nothing but "#" finds no other character, and min() turns that into the line's
      // length, giving an empty heading rather than an out-of-range substr.
      const std::size_t after = std::min(line.find_first_not_of('#'), line.size());
      out.push_back({true, text::trimmed(std::string_view(line).substr(after))});
      first = 1;
    }
    std::string paragraph;
    for (std::size_t i = first; i < lines.size(); ++i) {
      if (i > first) paragraph += '\n';
      paragraph += cleaned(lines[i]);
    }
    if (!paragraph.empty()) out.push_back({false, std::move(paragraph)});
  }
  return out;
}

}  // namespace WritersNotes

namespace RowQuestions {

// A click wins without being checked against the choices. With no click the first recommended
// choice stands; an unset flag counts as not recommended.
std::optional<std::string> picked(const std::vector<PrepQuestion::Choice>& choices,
                                  const std::optional<std::string>& clicked) {
  if (clicked) return clicked;
  for (const auto& c : choices)
    if (c.recommended == true) return c.id;
  return std::nullopt;
}

std::optional<std::string> answer(const std::vector<PrepQuestion::Choice>& choices,
                                  const std::optional<std::string>& clicked) {
  if (auto p = picked(choices, clicked)) return p;
  if (!choices.empty()) return choices.front().id;
  return std::nullopt;
}

}  // namespace RowQuestions

namespace {

std::vector<PrepQuestion::Choice> choicesOf(const QVariantList& list) {
  std::vector<PrepQuestion::Choice> out;
  for (const QVariant& v : list) {
    QVariantMap m = v.toMap();
    PrepQuestion::Choice c;
    c.id = m.value("id").toString().toStdString();
    c.label = m.value("label").toString().toStdString();
    // Any other type, or a missing key, leaves the flag unset instead of being converted to a
    // boolean.
    if (m.value("recommended").metaType().id() == QMetaType::Bool) c.recommended = m.value("recommended").toBool();
    out.push_back(std::move(c));
  }
  return out;
}

// QML passes an empty string for no click, so an empty id can't be told apart from none.
std::optional<std::string> clickedOf(const QString& clicked) {
  if (clicked.isEmpty()) return std::nullopt;
  return clicked.toStdString();
}

}  // namespace

QVariantList PrepTexts::writersNotes(const QString& notes) {
  QVariantList out;
  for (const auto& b : WritersNotes::blocks(notes.toStdString()))
    out.append(QVariantMap{{"heading", b.heading}, {"text", QString::fromStdString(b.text)}});
  return out;
}

QString PrepTexts::pickedChoice(const QVariantList& choices, const QString& clicked) {
  return QString::fromStdString(RowQuestions::picked(choicesOf(choices), clickedOf(clicked)).value_or(""));
}

// With choices a and b, none recommended and none clicked, this gives "a" while pickedChoice gives
// an empty string. Without choices or a click the result is an invalid QVariant, which QML sees as
// undefined.
QVariant PrepTexts::answerChoice(const QVariantList& choices, const QString& clicked) {
  auto id = RowQuestions::answer(choicesOf(choices), clickedOf(clicked));
  return id ? QVariant(QString::fromStdString(*id)) : QVariant();
}

void PrepTexts::registerType() {
  qmlRegisterSingletonType<PrepTexts>("Korvessan.Pieces", 1, 0, "PrepTexts",
                                      [](QQmlEngine*, QJSEngine*) -> QObject* { return new PrepTexts; });
}

}  // namespace korvessan
