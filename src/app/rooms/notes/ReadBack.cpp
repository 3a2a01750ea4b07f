#include "app/rooms/notes/ReadBack.hpp"

#include "app/models/FilmModel.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/text/Timecode.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan {

namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::string numberText(const FilmModel& model, const std::string& id) {
  const auto note = model.queries().note(id);
  return note && note->number ? std::to_string(*note->number) : "–";
}

std::optional<std::string> kindText(const FilmModel& model, const std::string& id) {
  const auto note = model.queries().note(id);
  if (!note || !note->kind) return std::nullopt;
  return label(*note->kind);
}

}  // namespace

std::optional<double> decimalNumber(std::string_view text) {
  // The grammar is checked first: from_chars alone would take "inf" and "nan".
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t body = i;
  size_t digits = 0;
  while (i < text.size() && digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < text.size() && digit(text[i])) ++i, ++exponent;
    if (exponent == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const char* first = text.data() + body;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size() || (error != std::errc() && error != std::errc::result_out_of_range))
    return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return text[0] == '-' ? -value : value;
}

namespace {

// Whether these bytes are one space separator (Zs) or a tab.
bool isSpace(std::string_view c) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(c[i]); };
  switch (c.size()) {
    case 1:
      return c[0] == ' ' || c[0] == '\t';
    case 2:
      return b(0) == 0xC2 && b(1) == 0xA0;
    case 3:
      return (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) ||
             (b(0) == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xAF)) ||
             (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) || (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80);
    default:
      return false;
  }
}

// The byte length of the space that `s` starts (or, with `back`, ends)
// with; 0 for none.
size_t spaceLength(std::string_view s, bool back) {
  for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
    if (isSpace(back ? s.substr(s.size() - n) : s.substr(0, n))) return n;
  return 0;
}

// Spaces and tabs off both ends; line breaks stay.
std::string_view trimSpaces(std::string_view s) {
  for (size_t n; (n = spaceLength(s, false)) > 0;) s.remove_prefix(n);
  for (size_t n; (n = spaceLength(s, true)) > 0;) s.remove_suffix(n);
  return s;
}

}  // namespace

std::optional<double> deltaSeconds(std::string_view delta) {
  const std::string_view trimmed = trimSpaces(delta);
  if (!(endsWith(trimmed, " s") || (endsWith(trimmed, "s") && !endsWith(trimmed, "dBs")))) return std::nullopt;
  // The usual delta, "−4.2 s": one "s" at the end and at most a leading minus
  // sign, read in place.
  std::string_view body = trimmed.substr(0, trimmed.size() - 1);
  if (body.find('s') == std::string_view::npos) {
    body = trimSpaces(body);
    const bool minus = body.substr(0, 3) == "\u2212";
    if (minus) body.remove_prefix(3);
    if (body.find("\u2212") == std::string_view::npos) {
      if (minus && !body.empty() && (body.front() == '+' || body.front() == '-')) return std::nullopt;
      const auto value = decimalNumber(body);
      return value && minus ? std::optional(-*value) : value;
    }
  }
  // The minus sign becomes "-" and every "s" goes, wherever it stands.
  std::string number;
  number.reserve(trimmed.size());
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (static_cast<unsigned char>(trimmed[i]) == 0xE2 && trimmed.compare(i, 3, "\u2212") == 0) {
      number += '-';
      i += 2;
    } else if (trimmed[i] != 's') {
      number += trimmed[i];
    }
  }
  return decimalNumber(trimSpaces(number));
}

double estimatedLength(double sequenceSeconds, const std::vector<ReadBackLine>& lines) {
  double total = sequenceSeconds;
  for (const auto& line : lines)
    if (line.delta)
      if (const auto seconds = deltaSeconds(*line.delta)) total += *seconds;
  return total;
}

double estimatedLength(const FilmModel& model, const Turnover& turnover) {
  const auto sequence = model.queries().sequence();
  return estimatedLength(sequence ? sequence->duration().seconds() : 0, turnover.readBack);
}

bool overTarget(double estimate, std::optional<double> lengthMax) {
  return lengthMax && *lengthMax + 0.5 < estimate;
}

std::string readBackLengthText(double estimate, std::optional<double> lengthMin, std::optional<double> lengthMax) {
  std::string out = "About " + Timecode::duration(estimate) + " after these changes.";
  if (lengthMin && lengthMax)
    out += " Target " + Timecode::duration(*lengthMin) + "–" + Timecode::duration(*lengthMax) + ".";
  if (overTarget(estimate, lengthMax))
    out += " " + Timecode::duration(estimate) + " is over your " + Timecode::duration(*lengthMax) + " target.";
  return out;
}

bool readBackSettled(const Turnover& turnover) {
  switch (turnover.state) {
    case TurnoverState::cutting:
    case TurnoverState::blocked:
    case TurnoverState::failed:
      return true;
    case TurnoverState::readBack:
      return turnover.readBackApproved;
    default:
      return false;
  }
}

ConflictWords conflictWords(const FilmModel& model, const ReadBackLine& line, const Conflict& conflict,
                            const Turnover& turnover) {
  ConflictWords words;
  words.title = "Notes " + numberText(model, line.noteID) + " and " + numberText(model, conflict.withNoteID) +
                " overlap" + (conflict.range ? " at " + *conflict.range : std::string()) + ".";
  const bool flipped =
      std::find(turnover.flipped.begin(), turnover.flipped.end(), line.noteID) != turnover.flipped.end();
  std::string followed = conflict.following;
  if (flipped) followed = conflict.following == line.noteID ? conflict.withNoteID : line.noteID;
  const std::string other = followed == line.noteID ? conflict.withNoteID : line.noteID;
  if (!flipped && conflict.detail && conflict.detail->rfind("Following", 0) == 0) {
    words.detail = *conflict.detail;
  } else {
    words.detail = "Following " + numberText(model, followed) + " (" + kindText(model, followed).value_or("your call") +
                   ") over " + numberText(model, other) + " (" + kindText(model, other).value_or("the other") +
                   ") there.";
  }
  return words;
}

std::string readBackQuote(const ReviewComment& note) {
  std::string words = note.text;
  replaceAll(words, "“", "‘");
  replaceAll(words, "”", "’");
  std::string out = "“" + words + "”";
  if (note.person) out += " · " + note.person->name;
  return out;
}

}  // namespace korvessan
