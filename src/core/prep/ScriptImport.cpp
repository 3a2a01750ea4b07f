/*
 * Turns the text of a script or a story into sections and rows. Both ways in, read and story,
 * first pass the text through clean, which yields trimmed lines where an empty line ends a
 * paragraph. read then tries a Markdown table, next Fountain, and last plain prose, while story
 * makes rows that carry story text and a length in seconds. A row points to its section by id, so
 * a section is made before the rows under it, and text collected so far is flushed before a
 * heading changes the section. Picture hints found between rows wait in a pending value for the
 * next row, or go to the last row at the end.
 */
#include "core/prep/ScriptImport.hpp"

#include "core/Ids.hpp"
#include "core/prep/PrepRegex.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace korvessan::ScriptImport {

namespace {

using prep::Regex;

// The opening word has to be followed by a dot or a space, so "Int. Kitchen" matches and
// "Interior" doesn't.
const Regex& sceneHeading() {
  static const Regex r("^(INT|EXT|EST|INT\\./EXT|INT/EXT|I/E)[. ]", true);
  return r;
}

// What the regular expressions' \s is: tab, line feed, form feed, carriage
// return and the Unicode separators.
bool regexSpace(UChar32 c) {
  if (c == '\t' || c == '\n' || c == '\f' || c == '\r') return true;
  const int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// What the regular expressions' \w is.
bool wordCharacter(UChar32 c) {
  // codePointBefore and codePointAt answer with a negative value at the edge of the text or on
  // malformed UTF-8. Neither counts as part of a word.
  if (c < 0) return false;
  // The zero-width non-joiner and joiner sit inside words in some scripts, so they count as part
  // of one.
  if (c == 0x200C || c == 0x200D) return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const int32_t mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// The code point that ends just before byte offset at, or a negative value when there is none or
// the bytes are malformed.
UChar32 codePointBefore(std::string_view s, size_t at) {
  if (at == 0) return -1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_PREV(bytes, 0, i, c);
  return c;
}

UChar32 codePointAt(std::string_view s, size_t at) {
  if (at >= s.size()) return -1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_NEXT(bytes, i, static_cast<int32_t>(s.size()), c);
  return c;
}

// Every "(…)" with the white space before it taken out, as the pattern
// \s*\([^)]*\) replaced by nothing does, in one pass: a pattern engine tries
// every opening parenthesis and every space of a run against the whole rest
// of the line, so a long line of them took the square of its length.
std::string withoutParentheticals(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  size_t kept = 0;  // where out may lose trailing white space: after the last removal
  size_t close = std::string_view::npos;
  for (size_t i = 0; i < line.size();) {
    if (line[i] != '(') {
      out += line[i++];
      continue;
    }
    // One ")" serves every "(" before it, so the search runs again only once i has passed it. In
    // "a ((b) c" the first "(" reaches to the only ")", and the result is "a c".
    if (close == std::string_view::npos || close < i) close = line.find(')', i + 1);
    // With no ")" ahead, no later "(" can have one either, so the rest is copied as it stands.
    if (close == std::string_view::npos) {
      out.append(line.substr(i));
      break;
    }
    // White space is already in out when the "(" is met, so it is taken back here, one whole code
    // point at a time: a no-break space is two bytes and both must go.
    while (out.size() > kept) {
      UChar32 c = codePointBefore(out, out.size());
      if (c < 0 || !regexSpace(c)) break;
      int32_t at = static_cast<int32_t>(out.size());
      U8_BACK_1(reinterpret_cast<const uint8_t*>(out.data()), 0, at);
      if (size_t(at) < kept) break;
      out.resize(size_t(at));
    }
    i = close + 1;
    kept = out.size();
  }
  return out;
}

// A divider line of three or more marks, with or without spaces between them, such as "---" or "*
// * *".
const Regex& rule() {
  static const Regex r("^([-*_]\\s*){3,}$");
  return r;
}

// The number that opens a beat, with an optional bold mark and word before it: "3.", "Beat 12:"
// and "**Scene 4 —" match. At most three digits are allowed before the separator, so "2024." isn't
// a label.
const Regex& beatLabel() {
  static const Regex r("^(\\*\\*|__)?\\s*((beat|scene)\\s+)?\\d{1,3}\\s*(·|—|–|:|\\.|\\))", true);
  return r;
}

bool spaceOrTab(UChar32 c) {
  return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Spaces and tabs off both ends.
std::string trim(std::string_view s) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A malformed byte reads as a negative code point and ends the trimming, so it stays in the
    // text.
    if (c < 0 || !spaceOrTab(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(bytes, 0, prev, c);
    if (c < 0 || !spaceOrTab(c)) break;
    end = prev;
  }
  return std::string(s.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator = " ") {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// The present ones, joined.
std::optional<std::string> joinHints(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a && b) return *a + " " + *b;
  return a ? a : b;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// ASCII case ignored: the labels compared this way are ASCII.
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Each label is tried once, in the order listed, on what the earlier ones left. "Visual: Shot: a
// dog" becomes "a dog", but "Shot: Visual: a dog" keeps "Visual:" because that label's turn has
// passed.
std::string stripLabel(std::string_view text) {
  std::string s = text::trimmed(text);
  for (const char* label : {"picture:", "visual:", "visuals:", "video:", "b-roll:", "broll:", "shot:", "show:"})
    if (startsWithIgnoringCase(s, label)) s = text::trimmed(std::string_view(s).substr(std::string_view(label).size()));
  return s;
}

// Without every leading "#", trimmed, plain.
std::string headingTitle(std::string_view line) {
  // A line of nothing but "#" gives an empty title, which prose and story check for before they
  // make a section.
  size_t hashes = line.find_first_not_of('#');
  return plain(trim(hashes == std::string_view::npos ? std::string_view() : line.substr(hashes)));
}

// One leading dot forces a heading; two or more don't, so a line that opens with an ellipsis stays
// text.
bool isSceneHeading(std::string_view line) {
  return sceneHeading().atStart(line).has_value() || (startsWith(line, ".") && !startsWith(line, ".."));
}

// section is empty for rows that come before the first heading.
AVRow newRow(const std::optional<std::string>& section, AVPicture picture, AVSound sound) {
  return AVRow::make(newID("row"), section, std::move(picture), std::move(sound));
}

AVSection newSection(std::string title) {
  return AVSection{newID("section"), std::move(title)};
}

// To the nearest half second: 3.2 becomes 6.4, rounds to 6 and gives 3.0, while 3.3 gives 3.5.
double roundedHalf(double seconds) {
  return std::round(seconds * 2) / 2;
}

// Both name sets are in lower case because table lowers a header cell before it looks it up.
const std::set<std::string>& pictureNames() {
  static const std::set<std::string> names = {"picture", "video", "visual", "visuals", "image"};
  return names;
}
const std::set<std::string>& soundNames() {
  static const std::set<std::string> names = {"sound", "audio", "voice", "narration", "words"};
  return names;
}

// The bars at both ends come off first, so they make no cells. An empty cell between two others
// still gives an empty string: "|a||b|" is "a", "", "b", and the column numbers hold.
std::vector<std::string> cells(std::string_view line) {
  size_t start = line.find_first_not_of('|');
  size_t end = line.find_last_not_of('|');
  std::string_view inner = start == std::string_view::npos ? std::string_view() : line.substr(start, end - start + 1);
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    size_t bar = inner.find('|', from);
    out.push_back(plain(trim(inner.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from))));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> nilIfEmpty(std::string_view text) {
  std::string t = text::trimmed(text);
  if (t.empty()) return std::nullopt;
  return t;
}

namespace {

// Every comment from its opening mark to the first closing mark after it, the
// first one first, until an opening mark has no closing one. Built as it goes
// rather than erased in place, which moved the rest of the text once per
// comment; an opening mark that the removal of a comment joins together
// across the gap is found as it would be in the shortened text.
std::string withoutComments(const std::string& text, std::string_view open, std::string_view shut) {
  std::string out;
  size_t read = 0;
  while (true) {
    // Up to one character less than a whole opening mark is taken from the end of out and set
    // before the unread text, to find a mark that spans the gap. With "<!-<!--x-->- y -->",
    // removing the first comment leaves "<!-" in out and "- y -->" unread, which together open a
    // second comment.
    const size_t k = std::min(out.size(), open.size() - 1);
    std::string edge = out.substr(out.size() - k) + text.substr(read, open.size() - 1);
    size_t across = edge.find(open);
    size_t openEnd, start = std::string::npos;
    // Only a match that begins in the tail of out counts here; one that lies wholly in the unread
    // text is left to the plain search below.
    if (across != std::string::npos && across < k) {
      openEnd = read + (across + open.size() - k);
    } else {
      start = text.find(open, read);
      if (start == std::string::npos) break;
      openEnd = start + open.size();
    }
    size_t close = text.find(shut, openEnd);
    if (close == std::string::npos) break;
    // The mark began in out, so its first part is cut off there. Otherwise the text up to the mark
    // is copied over.
    if (start == std::string::npos)
      out.resize(out.size() - k + across);
    else
      out.append(text, read, start - read);
    read = close + shut.size();
  }
  out.append(text, std::min(read, text.size()), std::string::npos);
  return out;
}

}  // namespace

// Gives one entry per line, blank ones included, and so at least one entry even for empty input.
// The order matters: the front matter test needs the byte-order mark gone and the line ends
// unified, and comments go before the split because they can run over several lines.
std::vector<std::string> clean(std::string_view input) {
  std::string text(input);
  // A byte-order mark would hide the first header or heading from the readers.
  if (startsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);
  std::string unified;
  unified.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      unified += '\n';
      // A CR LF pair counts as one line end; without the skip each would add a blank line and
      // break up paragraphs.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      unified += text[i];
    }
  }
  text = std::move(unified);
  // Front matter is dropped along with both of its "---" lines. When no closing line is found,
  // nothing is removed.
  if (startsWith(text, "---\n")) {
    size_t close = text.find("\n---\n", 4);
    if (close != std::string::npos) text.erase(0, close + 5);
  }
  // The double brackets have to go here, or the later readers of single brackets would take such a
  // note for a picture hint.
  for (auto [open, shut] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"/*", "*/"}, {"[[", "]]"}})
    text = withoutComments(text, open, shut);
  std::vector<std::string> lines;
  size_t from = 0;
  while (true) {
    size_t nl = text.find('\n', from);
    // Trimming turns a line of only spaces into an empty one, which ends a paragraph, and lets the
    // readers test the first character directly.
    lines.push_back(trim(std::string_view(text).substr(from, nl == std::string::npos ? std::string::npos : nl - from)));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return lines;
}

namespace {

// Single emphasis unwrapped, as (?<![\w])[*_]([^*_]+)[*_](?![\w]) replaced by
// its group, in one pass: the text of a match runs from a mark to the next
// mark, so no mark is looked at twice.
std::string withoutEmphasis(std::string_view s) {
  auto isMark = [](char c) { return c == '*' || c == '_'; };
  std::string out;
  out.reserve(s.size());
  size_t copied = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (!isMark(s[i])) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && !isMark(s[j])) ++j;
    // No second mark is left, so nothing further can be unwrapped.
    if (j >= s.size()) break;
    // There must be text between the marks and no word character on either outer side, so
    // "snake_case_name" keeps its underscores while "a *big* dog" loses its stars.
    if (j > i + 1 && !wordCharacter(codePointBefore(s, i)) && !wordCharacter(codePointAt(s, j + 1))) {
      out.append(s.substr(copied, i - copied));
      out.append(s.substr(i + 1, j - i - 1));
      copied = j + 1;
      i = j + 1;
    } else {
      i = j;  // the next mark is the next place a match can start
    }
  }
  out.append(s.substr(copied));
  return out;
}

// Links as their text, as \[([^\]]+)\]\([^)]*\) replaced by its group, in one
// pass: every "[" before the same "]" shares that "]", and every "(" the same
// ")", so each is found once.
std::string withoutLinks(std::string_view s) {
  constexpr size_t none = std::string_view::npos;
  std::string out;
  out.reserve(s.size());
  size_t copied = 0, shut = none, paren = none;
  for (size_t i = s.find('['); i != none && i < s.size();) {
    if (shut == none || shut < i) shut = s.find(']', i + 1);
    if (shut == none) break;  // no "]" after this "[": none after a later one either
    // Either the brackets are empty, and the search goes on at the next "[", or no "(" follows the
    // "]", and every "[" up to that "]" can be passed over.
    if (shut == i + 1 || shut + 1 >= s.size() || s[shut + 1] != '(') {
      // Every "[" before this "]" fails the same way.
      i = s.find('[', shut == i + 1 ? i + 1 : shut + 1);
      continue;
    }
    if (paren == none || paren < shut + 2) paren = s.find(')', shut + 2);
    // Without a ")" ahead no later link can be complete either.
    if (paren == none) break;
    out.append(s.substr(copied, i - copied));
    out.append(s.substr(i + 1, shut - i - 1));
    copied = paren + 1;
    i = s.find('[', paren + 1);
  }
  out.append(s.substr(copied));
  return out;
}

}  // namespace

// Takes Markdown marks off one line, and the order matters. The list mark goes first, or the star
// of a bullet could pair with an emphasis star further on. Doubled marks go before single ones:
// "***x***" becomes "*x*" and then "x".
std::string plain(std::string_view line) {
  static const Regex listNumber("^\\d+[.)]\\s+");
  std::string s(line);
  // Each prefix is tried once in this order, so "> - text" loses both marks and "- > text" only
  // the first.
  for (const char* prefix : {"> ", "- ", "* ", "+ "})
    if (startsWith(s, prefix)) s.erase(0, 2);
  if (auto m = listNumber.atStart(s)) s.erase(0, (*m)[0].size());
  for (const char* mark : {"**", "__", "`"}) {
    std::string out;
    std::string_view m(mark);
    for (size_t i = 0; i < s.size();) {
      if (s.compare(i, m.size(), m) == 0)
        i += m.size();
      else
        out += s[i++];
    }
    s = std::move(out);
  }
  s = withoutEmphasis(s);
  s = withoutLinks(s);
  return trim(s);
}

// Cuts after closing punctuation, any closing quotes and white space, when a capital A to Z or a
// digit follows, perhaps behind an opening quote or bracket.
std::vector<std::string> sentences(std::string_view text) {
  // A match only ever begins where a run of marks begins; saying so keeps the
  // search from trying every mark of a long run against the rest of it.
  static const Regex end("(?<![.!?…])[.!?…]+[\"”’)\\]]*\\s+(?=[\"“‘(\\[]?[A-Z0-9])");
  icu::UnicodeString u = prep::unicode(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(end.pattern().matcher(u, status));
  std::vector<std::string> out;
  if (U_FAILURE(status)) return out;
  // start and stop are UTF-16 offsets into u, not byte offsets into text.
  int32_t start = 0;
  while (m->find()) {
    int32_t stop = m->end(status);
    std::string piece = trim(prep::utf8(u.tempSubStringBetween(start, stop)));
    // A piece of one word isn't cut off; start stays put and the next piece includes it. "Dr.
    // Smith left. He ran." gives "Dr. Smith left." and "He ran.", not a lone "Dr.".
    if (AVScript::wordCount(piece) > 1) {
      out.push_back(piece);
      start = stop;
    }
  }
  // What follows the last cut is kept even when it is a single word.
  std::string rest = trim(prep::utf8(u.tempSubStringBetween(start)));
  if (!rest.empty()) out.push_back(rest);
  return out;
}

// Packs whole sentences into beats for speaking and never splits one. A beat closes before a
// sentence that would take it past 18 words, and as soon as it holds more than 11. Sentences of 6,
// 5 and 8 words give two beats: 6 + 5 = 11 stays open, but 11 + 8 = 19 is too many, so the third
// stands alone.
std::vector<std::string> beats(std::string_view text) {
  std::vector<std::string> out, buffer;
  int64_t words = 0;
  for (const std::string& sentence : sentences(text)) {
    int64_t count = AVScript::wordCount(sentence);
    // The check for an empty buffer lets a sentence of more than 18 words through as a beat of its
    // own, without an empty beat before it.
    if (!buffer.empty() && words + count > 18) {
      out.push_back(joined(buffer));
      buffer.clear();
      words = 0;
    }
    buffer.push_back(sentence);
    words += count;
    if (words > 11) {
      out.push_back(joined(buffer));
      buffer.clear();
      words = 0;
    }
  }
  if (!buffer.empty()) out.push_back(joined(buffer));
  return out;
}

// Splits "Anna (laughing): Hello there" into "Anna" and "Hello there". A name is one to three
// capitalised words or "V.O.", and white space has to follow the colon.
std::optional<std::pair<std::string, std::string>> speakerLine(std::string_view line) {
  static const Regex speaker("^([A-Z][A-Za-z.'’-]*(?: [A-Z][A-Za-z.'’-]*){0,2}|V\\.O\\.)\\s*(?:\\([^)]*\\))?:\\s+");
  static const std::set<std::string> notSpeakers = {"Note", "Notes", "Update",  "Edit",   "Todo",
                                                    "TODO", "Idea",  "Example", "Source", "Link"};
  auto m = speaker.atStart(line);
  if (!m) return std::nullopt;
  const std::string& matched = (*m)[0];
  std::string name = trim(withoutParentheticals(matched.substr(0, matched.find(':'))));
  std::string words = trim(line.substr(matched.size()));
  if (words.empty() || notSpeakers.count(name)) return std::nullopt;
  return std::pair{name, words};
}

// Separates bracketed picture hints from the words around them. "He waves [shot: a dog] at her"
// gives "He waves at her" and the hint "a dog"; several hints are joined into one, with a space
// between.
std::pair<std::string, std::optional<std::string>> takeHints(std::string_view input) {
  static const Regex spaces("\\s{2,}");
  // The first "[…]" is always the first "[" whose next "]" is not right after
  // it, and putting a space in its place makes no earlier one, so one pass
  // takes them all in order.
  std::string text;
  text.reserve(input.size());
  std::vector<std::string> hints;
  size_t i = 0;
  while (i < input.size()) {
    size_t open = input.find('[', i);
    if (open == std::string_view::npos) break;
    size_t shut = input.find(']', open + 1);
    if (shut == std::string_view::npos) break;
    // Empty brackets hold no hint and stay in the text.
    if (shut == open + 1) {
      text.append(input.substr(i, shut + 1 - i));
      i = shut + 1;
      continue;
    }
    text.append(input.substr(i, open - i));
    hints.push_back(stripLabel(input.substr(open + 1, shut - open - 1)));
    // The space keeps the neighbours apart, so "one[x]two" becomes "one two". Runs of spaces this
    // makes are shrunk to one below.
    text += ' ';
    i = shut + 1;
  }
  text.append(input.substr(std::min(i, input.size())));
  text = trim(spaces.replaceAll(text, " "));
  std::vector<std::string> present;
  for (const std::string& h : hints)
    if (!h.empty()) present.push_back(h);
  return {text, nilIfEmpty(joined(present))};
}

// A line is a picture when brackets or parentheses enclose it or a known label opens it. A label
// with nothing after it, or an empty pair, gives no value, so the callers go on to treat the line
// as ordinary text.
std::optional<std::string> pictureLine(std::string_view line) {
  if (line.size() >= 2 && ((line.front() == '[' && line.back() == ']') || (line.front() == '(' && line.back() == ')')))
    return nilIfEmpty(stripLabel(line.substr(1, line.size() - 2)));
  for (const char* label :
       {"PICTURE:", "VISUAL:", "VISUALS:", "VIDEO:", "B-ROLL:", "BROLL:", "SHOT:", "SHOW:", "ON SCREEN:"})
    if (startsWithIgnoringCase(line, label)) return nilIfEmpty(trim(line.substr(std::string_view(label).size())));
  return std::nullopt;
}

// --- Markdown tables ----------------------------------------------------------------------

std::optional<Parts> table(const std::vector<std::string>& lines) {
  static const Regex separator("^\\|[\\s:|-]+\\|?$");
  static const std::set<std::string> voiceOver = {"VO", "V.O.", "NARRATOR", "NARRATION"};
  size_t header = lines.size();
  size_t pictureColumn = 0, soundColumn = 0;
  for (size_t i = 0; i < lines.size() && header == lines.size(); ++i) {
    if (!startsWith(lines[i], "|")) continue;
    std::vector<std::string> names = cells(lines[i]);
    std::optional<size_t> p, s;
    for (size_t k = 0; k < names.size(); ++k) {
      std::string lower = text::lowercased(names[k]);
      // The first column with a fitting name wins, and the two may stand in either order with
      // others between them.
      if (!p && pictureNames().count(lower)) p = k;
      if (!s && soundNames().count(lower)) s = k;
    }
    if (p && s) {
      header = i;
      pictureColumn = *p;
      soundColumn = *s;
    }
  }
  if (header == lines.size()) return std::nullopt;
  Parts parts;
  std::optional<std::string> section;
  for (size_t i = header + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (startsWith(line, "#")) {
      parts.first.push_back(newSection(headingTitle(line)));
      section = parts.first.back().id;
      continue;
    }
    // A separator is the line of dashes and colons under a header, such as "|---|:---|".
    if (!startsWith(line, "|") || separator.whole(line)) continue;
    std::vector<std::string> row = cells(line);
    // A row may be shorter than the header; a missing cell reads as empty.
    std::string picture = pictureColumn < row.size() ? row[pictureColumn] : "";
    std::string soundText = soundColumn < row.size() ? row[soundColumn] : "";
    if (picture.empty() && soundText.empty()) continue;
    AVSound sound;
    // A voice-over name gives voice with no speaker, and another name puts that speaker on camera.
    // Words without a name are voice, and an empty cell is silence.
    if (auto spoken = speakerLine(soundText)) {
      if (voiceOver.count(text::uppercased(spoken->first)))
        sound = {HeardKind::voice, std::nullopt, spoken->second};
      else
        sound = {HeardKind::onCamera, spoken->first, spoken->second};
    } else {
      sound = {soundText.empty() ? HeardKind::silence : HeardKind::voice, std::nullopt, soundText};
    }
    AVPicture pic{picture};
    if (!picture.empty()) pic.yours = true;
    parts.second.push_back(newRow(section, pic, sound));
  }
  return parts;
}

// --- Fountain -------------------------------------------------------------------------------

bool isCharacterCue(std::string_view line) {
  if (startsWith(line, "@")) return true;
  std::string name = withoutParentheticals(line);
  std::erase(name, '^');
  name = trim(name);
  if (name.empty() || text::uppercased(name) != name || name.ends_with(':') || isSceneHeading(name)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const int32_t length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // Digits and punctuation equal their own upper case, so "42" would pass as a cue without this
    // search for a letter.
    if (c >= 0 && u_isalpha(c)) return true;
  }
  return false;
}

namespace {

int64_t headingCount(const std::vector<std::string>& lines) {
  return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return startsWith(l, "#"); });
}

// The first "# " line is the title of the whole text, not a section, when nothing was read before
// it and another heading exists. With "# Rain" and then "## Opening" only "Opening" becomes a
// section; a lone "# Rain" does become one.
bool isTitleLine(const std::string& line, bool readAny, int64_t headings, bool anySection) {
  return !readAny && startsWith(line, "# ") && headings >= 2 && !anySection;
}

// Hints left over at the end have no next row to go to, so the last row takes them. With no rows
// at all they are dropped.
void giveLastRow(std::vector<AVRow>& rows, const std::optional<std::string>& pending) {
  if (!pending || rows.empty()) return;
  rows.back().hint = joinHints(rows.back().hint, pending);
}

}  // namespace

// Works through blocks of lines set apart by blank lines. A block is a heading, a transition, a
// centred title, dialogue or, failing those, action.
Parts fountain(const std::vector<std::string>& lines) {
  static const Regex titlePage("^[A-Za-z ]+:");
  // Begins where a run of white space begins, or at the "#" (the same match).
  static const Regex sceneNumber("(?<!\\s)\\s*#[^#]*#\\s*$");
  static const Regex voiceOver("\\((V\\.?O\\.?|VO)\\)", true);
  Parts parts;
  if (lines.empty()) return parts;
  size_t i = 0;
  // A first line made of letters or spaces and then a colon opens a title page, which runs to the
  // first blank line. If there is no blank line, the whole text is title page and no rows come
  // out.
  if (titlePage.atStart(lines[0])) {
    while (i < lines.size() && !lines[i].empty()) ++i;
    if (i == lines.size()) return parts;
  }
  std::optional<std::string> section;
  auto silent = [] { return AVSound{HeardKind::silence, std::nullopt, ""}; };
  while (i < lines.size()) {
    const std::string& line = lines[i];
    if (line.empty()) {
      ++i;
      continue;
    }
    // Headings are looked for only where a block begins; inside a block such a line stays part of
    // it.
    if (isSceneHeading(line)) {
      std::string title = startsWith(line, ".") ? line.substr(1) : line;
      // "INT. HOUSE - DAY #12#" becomes "INT. HOUSE - DAY".
      title = sceneNumber.replaceAll(title, "");
      parts.first.push_back(newSection(title));
      section = parts.first.back().id;
      ++i;
      continue;
    }
    std::vector<std::string> block;
    while (i < lines.size() && !lines[i].empty()) block.push_back(lines[i++]);
    if (block.size() == 1) {
      const std::string& only = block[0];
      // Transitions and page breaks make no row. The block loop has already moved i past the line,
      // so continue doesn't meet it again.
      if (only.ends_with("TO:") || (startsWith(only, ">") && !only.ends_with("<")) || only == "===") continue;
      // Centred text such as "> THE END <" becomes a silent row with a title board reading "Title:
      // THE END".
      if (startsWith(only, ">") && only.ends_with("<") && only.size() >= 2) {
        AVPicture picture{"Title: " + trim(std::string_view(only).substr(1, only.size() - 2))};
        picture.board = BoardKind::title;
        picture.yours = true;
        parts.second.push_back(newRow(section, picture, silent()));
        continue;
      }
    }
    // A cue needs at least one line below it; a lone line in capitals is read as action.
    if (block.size() >= 2 && isCharacterCue(block[0])) {
      std::string cue = startsWith(block[0], "@") ? block[0].substr(1) : block[0];
      // This has to look at the cue before its parentheticals are removed, since "(V.O.)" is one
      // of them.
      const bool isVoice = voiceOver.contains(cue);
      std::string speaker = withoutParentheticals(cue);
      std::erase(speaker, '^');
      speaker = text::capitalized(trim(speaker));
      std::vector<std::string> spoken;
      for (size_t k = 1; k < block.size(); ++k) {
        const std::string& l = block[k];
        // A parenthetical line directs the actor and isn't spoken, so it is left out. If nothing
        // else is in the block, no row is made.
        if (startsWith(l, "(") && l.ends_with(")")) continue;
        spoken.push_back(plain(l));
      }
      for (const std::string& beat : beats(joined(spoken)))
        parts.second.push_back(
            newRow(section, AVPicture{}, AVSound{isVoice ? HeardKind::voice : HeardKind::onCamera, speaker, beat}));
      continue;
    }
    std::vector<std::string> action;
    // A leading "!" forces action and is taken off each line that has it.
    for (const std::string& l : block) action.push_back(plain(startsWith(l, "!") ? l.substr(1) : l));
    AVPicture picture{joined(action)};
    picture.yours = true;
    parts.second.push_back(newRow(section, picture, silent()));
  }
  return parts;
}

// --- Prose ----------------------------------------------------------------------------------

std::optional<HeardKind> modeSwitch(std::string_view line) {
  static const std::set<std::string> onCamera = {"ON CAMERA", "ON-CAMERA", "TO CAMERA", "SYNC", "TALKING HEAD"};
  static const std::set<std::string> voice = {"VO",        "V.O.",       "V/O",      "VOICE-OVER",
                                              "VOICEOVER", "VOICE OVER", "NARRATION"};
  const std::string_view marks = "[]():*_ ";
  size_t a = line.find_first_not_of(marks);
  if (a == std::string_view::npos) return std::nullopt;
  size_t b = line.find_last_not_of(marks);
  std::string word = text::uppercased(line.substr(a, b - a + 1));
  if (onCamera.count(word)) return HeardKind::onCamera;
  if (voice.count(word)) return HeardKind::voice;
  return std::nullopt;
}

// Collects lines into a paragraph and turns it into rows at each flush. mode holds until another
// switch line, and section until the next heading.
Parts prose(const std::vector<std::string>& lines) {
  static const std::set<std::string> voiceOver = {"VO",    "V.O.",      "NARRATOR",  "NARRATION",
                                                  "VOICE", "VOICEOVER", "VOICE-OVER"};
  Parts parts;
  std::vector<std::string> paragraph;
  HeardKind mode = HeardKind::voice;
  std::optional<std::string> pending, section;
  bool readAny = false;
  const int64_t headings = headingCount(lines);

  auto addRow = [&](AVSound sound, const std::optional<std::string>& hint) {
    AVRow row = newRow(section, AVPicture{}, std::move(sound));
    // Waiting hints come before the beat's own. They are cleared right after, so they reach one
    // row only.
    row.hint = nilIfEmpty(joinHints(pending, hint).value_or(""));
    pending.reset();
    parts.second.push_back(std::move(row));
  };
  auto flush = [&] {
    if (paragraph.empty()) return;
    std::string text = joined(paragraph);
    paragraph.clear();
    // A speaker changes the kind for this paragraph alone; mode stays as it was for the next one.
    HeardKind kind = mode;
    std::optional<std::string> speaker;
    if (auto spoken = speakerLine(text)) {
      if (voiceOver.count(text::uppercased(spoken->first)))
        kind = HeardKind::voice;
      else {
        kind = HeardKind::onCamera;
        speaker = spoken->first;
      }
      text = spoken->second;
    }
    for (const std::string& beat : beats(text)) {
      auto [words, hint] = takeHints(beat);
      if (!words.empty())
        addRow(AVSound{kind, speaker, words}, hint);
      else if (hint)
        pending = joinHints(pending, hint);
    }
  };

  for (const std::string& line : lines) {
    if (line.empty()) {
      flush();
      continue;
    }
    if (startsWith(line, "#")) {
      // The paragraph so far belongs to the section above, so its rows are made before section
      // changes.
      flush();
      std::string title = headingTitle(line);
      if (!isTitleLine(line, readAny, headings, !parts.first.empty()) && !title.empty()) {
        parts.first.push_back(newSection(title));
        section = parts.first.back().id;
      }
      readAny = true;
      continue;
    }
    // Tested on the raw line, because plain would take the first star of "* * *" for a bullet.
    if (rule().whole(line)) {
      flush();
      continue;
    }
    readAny = true;
    std::string p = plain(line);
    if (auto m = modeSwitch(p)) {
      // flush reads mode, so the earlier paragraph has to go out before the switch.
      flush();
      mode = *m;
    } else if (auto picture = pictureLine(p)) {
      flush();
      pending = joinHints(pending, picture);
    } else {
      // A new speaker begins a new paragraph even without a blank line. Lines after it that name
      // nobody join that speaker's words.
      if (speakerLine(p)) flush();
      paragraph.push_back(p);
    }
  }
  // The last paragraph may have no blank line after it. It has to become rows before the leftover
  // hints look for the last one.
  flush();
  giveLastRow(parts.second, pending);
  return parts;
}

// --- Reading a script -----------------------------------------------------------------------

KorvessanError tooLarge(std::string_view fileName, uint64_t bytes, bool ofText) {
  // To the nearest megabyte of 2^20 bytes and never below 1: 1,572,864 bytes is one and a half and
  // reads "2 MB".
  auto megabytes = [](uint64_t b) { return std::to_string(std::max<uint64_t>(1, (b + (1 << 19)) >> 20)) + " MB"; };
  if (ofText)
    return KorvessanError("script_too_large", std::string(fileName) + " holds " + megabytes(bytes) +
                                                  " of text; a script or story can hold up to " + megabytes(textLimit) +
                                                  ".");
  return KorvessanError("script_too_large", std::string(fileName) + " is " + megabytes(bytes) +
                                                "; Korvessan brings in script files of up to " + megabytes(fileLimit) +
                                                ".");
}

// A table wins over the other forms whatever the name. After that a name ending, or a single scene
// heading on any line, selects the Fountain reader, and everything else is prose.
Result read(std::string_view text, std::string_view fileName) {
  std::vector<std::string> lines = clean(text);
  Parts parts;
  if (auto t = table(lines))
    parts = std::move(*t);
  else {
    std::string name = text::lowercased(fileName);
    bool isFountain = name.ends_with(".fountain") || name.ends_with(".fdx") ||
                      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return isSceneHeading(l); });
    parts = isFountain ? fountain(lines) : prose(lines);
  }
  Result result{std::move(parts.first), std::move(parts.second), 0, std::nullopt};
  for (const AVRow& row : result.rows) result.words += AVScript::wordCount(row.sound.text);
  return result;
}

// --- Stories --------------------------------------------------------------------------------

std::vector<std::string> storyBeats(std::string_view text) {
  std::vector<std::string> out;
  std::vector<std::string> open;
  int64_t words = 0;
  for (const std::string& sentence : sentences(text)) {
    int64_t count = AVScript::wordCount(sentence);
    if (!open.empty() && count <= 4 && words + count < 25) {
      open.push_back(sentence);
      words += count;
      continue;
    }
    if (!open.empty()) out.push_back(joined(open));
    open = {sentence};
    words = count;
  }
  if (!open.empty()) out.push_back(joined(open));
  return out;
}

// The length of a written time range near the start of the line: "0:05–0:12" yields the numbers 0,
// 5, 0 and 12, so 12 - 5 = 7 seconds.
std::optional<double> writersTime(std::string_view line) {
  static const Regex range("(\\d{1,2}):(\\d{2})(?:\\.\\d+)?\\s*[–—-]\\s*(\\d{1,2}):(\\d{2})");
  auto m = range.first(text::graphemePrefix(line, 80));
  if (!m) return std::nullopt;
  std::vector<double> numbers;
  const std::string& matched = (*m)[0];
  for (size_t i = 0; i < matched.size();) {
    // A dot counts as part of a number, so the seconds of "0:05.5" are read as 5.5 and not as two
    // numbers.
    if (!std::isdigit(static_cast<unsigned char>(matched[i])) && matched[i] != '.') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < matched.size() && (std::isdigit(static_cast<unsigned char>(matched[j])) || matched[j] == '.')) ++j;
    double value = 0;
    auto [end, ec] = std::from_chars(matched.data() + i, matched.data() + j, value);
    if (ec == std::errc() && end == matched.data() + j) numbers.push_back(value);
    i = j;
  }
  if (numbers.size() < 4) return std::nullopt;
  double start = numbers[0] * 60 + numbers[1];
  double end = numbers[numbers.size() - 2] * 60 + numbers.back();
  // A range that ends at or before its start gives no value, and story then works out the length
  // from the words.
  if (!(end - start > 0)) return std::nullopt;
  return std::clamp(end - start, 0.5, 600.0);
}

// Splits a numbered beat into a short title and its body. "3. Opening · 0:00–0:05. A dog runs."
// loses "3. ", the lead ends at the dot before the space, the time is dropped, and the result is
// "Opening" and "A dog runs.".
Lead beatLead(std::string_view text) {
  static const Regex label("^((beat|scene)\\s+)?\\d{1,3}\\s*(·|—|–|:|\\.|\\))\\s*", true);
  static const Regex mark("[.:](\\s|$)");
  static const Regex timeRange("^\\d{1,2}:\\d{2}(\\.\\d+)?\\s*[–—-]\\s*\\d{1,2}:\\d{2}");
  auto m = label.atStart(text);
  if (!m) return {std::nullopt, std::string(text)};
  std::string rest(text.substr((*m)[0].size()));
  // The mark has to come early, within 80 characters as a reader counts them; a later one doesn't
  // make a lead.
  std::string head = text::graphemePrefix(rest, 80);
  icu::UnicodeString u = prep::unicode(head);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> found(mark.pattern().matcher(u, status));
  if (U_FAILURE(status) || !found->find()) return {std::nullopt, rest};
  std::string lead = prep::utf8(u.tempSubStringBetween(0, found->start(status)));
  // The mark and the white-space character after it, in bytes of `rest`.
  size_t after = prep::utf8(u.tempSubStringBetween(0, found->end(status))).size();
  std::string body = text::trimmed(std::string_view(rest).substr(std::min(after, rest.size())));
  std::vector<std::string> pieces;
  size_t from = 0;
  while (true) {
    size_t dot = lead.find(" · ", from);
    pieces.push_back(
        trim(std::string_view(lead).substr(from, dot == std::string::npos ? std::string::npos : dot - from)));
    if (dot == std::string::npos) break;
    from = dot + std::string_view(" · ").size();
  }
  std::vector<std::string> kept;
  bool dropped = false;
  for (const std::string& piece : pieces) {
    if (piece.empty() || timeRange.atStart(piece))
      dropped = true;
    else
      kept.push_back(piece);
  }
  // A single piece with nothing dropped is just a first sentence, so "3. She left. He stayed." has
  // no title and keeps both sentences as body.
  if ((pieces.size() > 1 || dropped) && !body.empty())
    return {kept.empty() ? std::nullopt : std::optional<std::string>(joined(kept, " · ")), body};
  return {std::nullopt, rest};
}

// One numbered line anywhere decides how the whole text is read. Then only paragraphs that open
// with a beat label become rows, one each, and the others become notes. Without any label every
// paragraph is cut up by storyBeats.
Result story(std::string_view input, std::string_view) {
  std::vector<std::string> lines = clean(input);
  const bool numbered =
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return beatLabel().atStart(l).has_value(); });
  const int64_t headings = headingCount(lines);
  Result result;
  std::vector<std::string> paragraph, notes;
  std::optional<std::string> pending, section, pendingTitle, lastHeading;
  bool readAny = false;

  auto addRow = [&](const std::string& storyText, double seconds, const std::optional<std::string>& hint) {
    AVRow row = AVRow::make(newID("row"), section, AVPicture{}, AVSound{}, seconds);
    row.story = storyText;
    row.hint = nilIfEmpty(joinHints(pending, hint).value_or(""));
    pending.reset();
    result.words += AVScript::wordCount(storyText);
    result.rows.push_back(std::move(row));
  };
  auto note = [&](const std::vector<std::string>& block) {
    // The heading goes above the first note after it and is then forgotten, so it isn't repeated
    // over the next ones.
    if (lastHeading) {
      notes.push_back(*lastHeading);
      lastHeading.reset();
    }
    notes.push_back(joined(block, "\n"));
  };
  auto flush = [&] {
    if (paragraph.empty()) return;
    std::vector<std::string> block = std::move(paragraph);
    // A vector that was moved from has no promised content, so it is emptied before new lines are
    // added.
    paragraph.clear();
    if (numbered) {
      if (!beatLabel().atStart(block[0])) {
        note(block);
        return;
      }
      std::vector<std::string> plainLines;
      for (const std::string& l : block) plainLines.push_back(plain(l));
      auto [text, hint] = takeHints(joined(plainLines));
      if (text.empty()) return;
      // The writer's own time wins. Otherwise it is 2.5 words a second, to the half second,
      // between 2 and 20: 16 words take 6.4 and become 6.5.
      double seconds = writersTime(block[0]).value_or(
          std::clamp(roundedHalf(static_cast<double>(AVScript::wordCount(text)) / 2.5), 2.0, 20.0));
      // The section is made only when a beat arrives under the heading, so a heading with nothing
      // but notes below it leaves no empty section.
      if (pendingTitle) {
        result.sections.push_back(newSection(*pendingTitle));
        section = result.sections.back().id;
        pendingTitle.reset();
      }
      addRow(text, seconds, hint);
      return;
    }
    for (const std::string& beat : storyBeats(joined(block))) {
      auto [text, hint] = takeHints(beat);
      // The same pace as for numbered beats but held to at most 8 seconds: 30 words come to 12 and
      // are cut to 8, while 3 words are raised to 2.
      if (!text.empty())
        addRow(text, std::clamp(roundedHalf(static_cast<double>(AVScript::wordCount(text)) / 2.5), 2.0, 8.0), hint);
      else if (hint)
        pending = joinHints(pending, hint);
    }
  };

  for (const std::string& line : lines) {
    if (line.empty()) {
      flush();
      continue;
    }
    if (startsWith(line, "#")) {
      flush();
      std::string title = headingTitle(line);
      if (!isTitleLine(line, readAny, headings, !result.sections.empty())) {
        lastHeading = line;
        if (!title.empty()) {
          if (numbered)
            pendingTitle = title;
          else {
            result.sections.push_back(newSection(title));
            section = result.sections.back().id;
          }
        }
      }
      readAny = true;
      continue;
    }
    if (rule().whole(line)) {
      flush();
      continue;
    }
    readAny = true;
    if (auto picture = pictureLine(plain(line))) {
      // The paragraph before the picture is flushed first, so the hint goes to the row that
      // follows it.
      flush();
      pending = joinHints(pending, picture);
    } else {
      // Numbered lines are kept raw because plain would strip a "3. " and flush could no longer
      // recognise the beat label.
      paragraph.push_back(numbered ? line : plain(line));
    }
  }
  // The last paragraph has to become rows first, or leftover hints would go to the row before it.
  flush();
  giveLastRow(result.rows, pending);
  std::string joinedNotes = text::trimmed(joined(notes, "\n\n"));
  if (!joinedNotes.empty()) result.notes = joinedNotes;
  return result;
}

}  // namespace korvessan::ScriptImport
