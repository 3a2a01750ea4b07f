/*
 * Turns the text deltas of the editor's read-back into seconds, and turns lengths, conflicts and
 * notes into the sentences the read-back shows. Each line's delta goes through deltaSeconds, a
 * quick reader for the common shape and a slower one for the rest, and estimatedLength adds the
 * results to the sequence's length. That estimate then feeds overTarget and readBackLengthText.
 * The functions keep no state: they work from the film's queries and the turnover they are given,
 * so they can be called in any order.
 */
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

// A plain range check, so the bytes of a multi-byte character, negative where char is signed,
// simply count as no digit.
bool digit(char c) {
  return c >= '0' && c <= '9';
}

// The size check comes first because substr throws when its start lies past the end.
bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The search resumes after the inserted text, so a replacement is never searched again. `from`
// must not be empty: it would match at every position and the loop would not end.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// A note that is not found and a note without a number both read as a dash, so a sentence built
// from this has no gap.
std::string numberText(const FilmModel& model, const std::string& id) {
  const auto note = model.queries().note(id);
  return note && note->number ? std::to_string(*note->number) : "–";
}

// None for an unknown note or one without a kind; conflictWords then puts its own words in.
std::optional<std::string> kindText(const FilmModel& model, const std::string& id) {
  const auto note = model.queries().note(id);
  if (!note || !note->kind) return std::nullopt;
  return label(*note->kind);
}

}  // namespace

std::optional<double> decimalNumber(std::string_view text) {
  // The grammar is checked first: from_chars alone would take "inf" and "nan".
  size_t i = 0;
  // The sign is stepped over here and applied at the end, because from_chars accepts no leading
  // "+".
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t body = i;
  size_t digits = 0;
  while (i < text.size() && digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && digit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" read while "." and a lone
  // sign do not.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < text.size() && digit(text[i])) ++i, ++exponent;
    // An exponent needs a digit of its own: "1e" and "1e+" are no numbers.
    if (exponent == 0) return std::nullopt;
  }
  // Trailing characters refuse the whole text, so "3 dB" does not read as 3.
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
  // The callers loop until this returns 0, so an empty view has to end the loop here.
  if (s.empty()) return 0;
  // A multi-byte space begins with a lead byte and ends with a continuation
  // byte, so an ASCII edge settles it at once.
  const auto edge = static_cast<unsigned char>(back ? s.back() : s.front());
  if (edge < 0x80) return edge == ' ' || edge == '\t' ? 1 : 0;
  // Tries the shortest piece first; isSpace accepts a piece only as one whole separator, so part
  // of another character is not cut off.
  for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
    if (isSpace(back ? s.substr(s.size() - n) : s.substr(0, n))) return n;
  return 0;
}

// Spaces and tabs off both ends; line breaks stay.
std::string_view trimSpaces(std::string_view s) {
  // One space goes per turn, so a mix of tabs, ASCII blanks and wider spaces comes off as well.
  for (size_t n; (n = spaceLength(s, false)) > 0;) s.remove_prefix(n);
  for (size_t n; (n = spaceLength(s, true)) > 0;) s.remove_suffix(n);
  return s;
}

}  // namespace

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The usual delta ("−4.2 s", "+1.5s", "-3 s", ASCII blanks around it) in one
// pass; none for any other shape, which the full rules below then read.
std::optional<double> usualDelta(std::string_view d) {
  size_t i = 0, n = d.size();
  while (i < n && blank(d[i])) ++i;
  while (n > i && blank(d[n - 1])) --n;
  // No closing "s" means other units or another shape: "-3 dB" stops here.
  if (n == i || d[n - 1] != 's') return std::nullopt;
  --n;
  while (n > i && blank(d[n - 1])) --n;
  bool minus = false;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(d[k]); };
  // The length test keeps the three byte reads inside the trimmed text.
  if (n - i >= 3 && byte(i) == 0xE2 && byte(i + 1) == 0x88 && byte(i + 2) == 0x92) {  // U+2212
    minus = true;
    i += 3;
  } else if (i < n && (d[i] == '+' || d[i] == '-')) {
    minus = d[i] == '-';
    ++i;
  }
  // Fixed notation reads digits with at most one point and nothing else, so
  // a digit at each end leaves only that shape: no "inf", "nan" or exponent.
  if (i >= n || !digit(d[i]) || !digit(d[n - 1])) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(d.data() + i, d.data() + n, value, std::chars_format::fixed);
  if (end != d.data() + n || error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return minus ? -value : value;
}

}  // namespace

// A none from the quick reader is not yet a refusal: "1e−3 s" fails there because fixed notation
// stops at the "e", and the rules below read it as 0.001.
std::optional<double> deltaSeconds(std::string_view delta) {
  if (const auto usual = usualDelta(delta)) return usual;
  const std::string_view trimmed = trimSpaces(delta);
  // A closing "s" is required, but not the one that ends "dBs", which is a level and no time.
  if (!(endsWith(trimmed, " s") || (endsWith(trimmed, "s") && !endsWith(trimmed, "dBs")))) return std::nullopt;
  // The usual delta, "−4.2 s": one "s" at the end and at most a leading minus
  // sign, read in place.
  std::string_view body = trimmed.substr(0, trimmed.size() - 1);
  if (body.find('s') == std::string_view::npos) {
    body = trimSpaces(body);
    const bool minus = body.substr(0, 3) == "\u2212";
    if (minus) body.remove_prefix(3);
    if (body.find("\u2212") == std::string_view::npos) {
      // After a typographic minus a second sign is refused; decimalNumber would take it, and "−-3
      // s" would count as plus 3.
      if (minus && !body.empty() && (body.front() == '+' || body.front() == '-')) return std::nullopt;
      const auto value = decimalNumber(body);
      return value && minus ? std::optional(-*value) : value;
    }
  }
  // The minus sign becomes "-" and every "s" goes, wherever it stands.
  std::string number;
  number.reserve(trimmed.size());
  for (size_t i = 0; i < trimmed.size(); ++i) {
    // The minus sign is three bytes long: two are skipped here and the third by the loop's own
    // step.
    if (static_cast<unsigned char>(trimmed[i]) == 0xE2 && trimmed.compare(i, 3, "\u2212") == 0) {
      number += '-';
      i += 2;
    } else if (trimmed[i] != 's') {
      number += trimmed[i];
    }
  }
  return decimalNumber(trimSpaces(number));
}

// A line without a delta, or with one that does not read as seconds, adds nothing. From 60 s, the
// deltas "−4.2 s", "+2s" and "-3 dB" give 57.8.
double estimatedLength(double sequenceSeconds, const std::vector<ReadBackLine>& lines) {
  double total = sequenceSeconds;
  for (const auto& line : lines)
    if (line.delta)
      if (const auto seconds = deltaSeconds(*line.delta)) total += *seconds;
  return total;
}

// With no sequence the count starts from 0, so the estimate is the sum of the deltas alone.
double estimatedLength(const FilmModel& model, const Turnover& turnover) {
  const auto sequence = model.queries().sequence();
  return estimatedLength(sequence ? sequence->duration().seconds() : 0, turnover.readBack);
}

// Exactly half a second over still passes: with a maximum of 90, 90.5 is not over and 90.6 is.
// Without a maximum nothing is over.
bool overTarget(double estimate, std::optional<double> lengthMax) {
  return lengthMax && *lengthMax + 0.5 < estimate;
}

std::string readBackLengthText(double estimate, std::optional<double> lengthMin, std::optional<double> lengthMax) {
  std::string out = "About " + Timecode::duration(estimate) + " after these changes.";
  // The target range needs both ends; with only a maximum the text goes straight to the warning,
  // if there is one.
  if (lengthMin && lengthMax)
    out += " Target " + Timecode::duration(*lengthMin) + "–" + Timecode::duration(*lengthMax) + ".";
  // overTarget is true only when there is a maximum, so it can be read here without another check.
  if (overTarget(estimate, lengthMax))
    out += " " + Timecode::duration(estimate) + " is over your " + Timecode::duration(*lengthMax) + " target.";
  return out;
}

// ReadBackModel uses this one rule for what it shows and for what it refuses, so a new state that
// must lock the read-back belongs here.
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

// When the line's note is in the flipped list, the two notes swap places. If note 3 conflicts with
// note 5 and the conflict follows 3, a flip gives "Following 5 (…) over 3 (…) there."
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
  // The stored detail is used only while the conflict is not flipped, since it was worded for the
  // first order, and only when it starts with "Following"; otherwise the sentence is built from
  // the notes' numbers and kinds.
  if (!flipped && conflict.detail && conflict.detail->rfind("Following", 0) == 0) {
    words.detail = *conflict.detail;
  } else {
    words.detail = "Following " + numberText(model, followed) + " (" + kindText(model, followed).value_or("your call") +
                   ") over " + numberText(model, other) + " (" + kindText(model, other).value_or("the other") +
                   ") there.";
  }
  return words;
}

// Inner double quotes become single ones, so the outer pair is the only double pair around the
// words.
std::string readBackQuote(const ReviewComment& note) {
  std::string words = note.text;
  replaceAll(words, "“", "‘");
  replaceAll(words, "”", "’");
  std::string out = "“" + words + "”";
  if (note.person) out += " · " + note.person->name;
  return out;
}

}  // namespace korvessan
