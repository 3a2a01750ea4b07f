/*
 * Reads the parameters a custom shader declares in its comment lines and turns them into
 * ShaderParam values. params() walks the source line by line, trims each line, splits the part
 * after the marker into words, and checks them with isName(), number() and rgb(). Lines that
 * aren't parameter declarations are skipped, but a faulty declaration throws "shader_invalid", in
 * most cases with its line number, and no partial list is returned.
 */
#include "core/edit/catalogue/ShaderHeader.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Coding.hpp"

#include <charconv>
#include <cmath>

namespace korvessan {

namespace {

// Length of the UTF-8 space separator or tab at the front (or back) of text, 0 when none.
size_t spaceAtFront(std::string_view s) {
  // The entries differ in length, one byte for the space and tab and two or three for the others,
  // so the matched length is returned and not just a yes or no.
  static constexpr std::string_view spaces[] = {" ",      "\t",     "\u00A0", "\u1680", "\u2000", "\u2001",
                                                "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
                                                "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};
  // substr() cuts the length to what is there, so a text shorter than the separator just compares
  // unequal.
  for (std::string_view sp : spaces)
    if (s.substr(0, sp.size()) == sp) return sp.size();
  return 0;
}

size_t spaceAtBack(std::string_view s) {
  static constexpr std::string_view spaces[] = {" ",      "\t",     "\u00A0", "\u1680", "\u2000", "\u2001",
                                                "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
                                                "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};
  for (std::string_view sp : spaces)
    if (s.size() >= sp.size() && s.substr(s.size() - sp.size()) == sp) return sp.size();
  // The size test in the loop above is needed here, unlike at the front: without it the
  // subtraction would wrap around and substr() would throw.
  return 0;
}

std::string_view trimmed(std::string_view s) {
  while (size_t n = spaceAtFront(s)) s.remove_prefix(n);
  while (size_t n = spaceAtBack(s)) s.remove_suffix(n);
  return s;
}

// ASCII letters, digits and underscores, not starting with a digit. The ranges are compared
// directly, so the locale plays no part.
bool isName(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A whole word as a finite decimal number, without the locale; infinities,
// NaN and out-of-range values are refused.
std::optional<double> number(std::string_view word) {
  // std::from_chars takes a minus sign but no plus, so one plus is removed first. The second test
  // refuses "+-1", which would otherwise be read as -1.
  if (!word.empty() && word[0] == '+') {
    word.remove_prefix(1);
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) return std::nullopt;
  }
  if (word.empty()) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::general);
  // The whole word must be used up, so "1.5f" is refused for its last letter. from_chars also
  // reads "inf" and "nan", which is why isfinite() is asked, and it reports "1e999" through ec.
  if (ec != std::errc() || ptr != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

[[noreturn]] void refuseShader(std::string message) {
  throw KorvessanError("shader_invalid", std::move(message));
}

}  // namespace

namespace ShaderHeader {

// For "// korvessan: param amount 0 1 0.5" the words are param, amount, 0, 1 and 0.5, which gives
// a number from 0 to 1 with default 0.5.
std::vector<ShaderParam> params(std::string_view source) {
  std::vector<ShaderParam> out;
  size_t lineNumber = 0;
  size_t from = 0;
  while (from <= source.size()) {
    // Only a line feed alone ends a line: a carriage return and line feed
    // together are one character of the line, so a CR LF file is one line.
    size_t end = source.find('\n', from);
    while (end != std::string_view::npos && end > from && source[end - 1] == '\r') end = source.find('\n', end + 1);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = trimmed(source.substr(from, end - from));
    from = end + 1;
    ++lineNumber;
    if (line.substr(0, 2) != "//") continue;
    size_t marker = line.find("korvessan:");
    if (marker == std::string_view::npos) continue;
    std::vector<std::string_view> words;
    // 10 is the length of "korvessan:", so rest starts right after the colon.
    std::string_view rest = line.substr(marker + 10);
    for (size_t at = 0; at <= rest.size();) {
      size_t space = rest.find(' ', at);
      if (space == std::string_view::npos) space = rest.size();
      if (space > at) words.push_back(rest.substr(at, space - at));
      at = space + 1;
    }
    // Other words after the marker are passed over without an error, so only "param" lines are
    // held to the rules below.
    if (words.empty() || words[0] != "param") continue;
    std::string prefix = "Line " + std::to_string(lineNumber) + ": ";
    // The count is tested first, so words[1] and words[2] exist from here on. "file" is refused
    // because the catalogue's shader effect already has a parameter of that name, which picks the
    // shader.
    if (words.size() < 3 || !isName(words[1]) || words[1] == "file")
      refuseShader(
          prefix +
          "a parameter is `// korvessan: param <name> <min> <max> <default>` or `\u2026 <name> color #RRGGBB`.");
    std::string name(words[1]);
    for (const ShaderParam& p : out)
      if (p.name == name) refuseShader(prefix + name + " is declared twice.");
    if (words[2] == "color") {
      // Exactly param, name, color and the value. The default is kept as written, and rgb() serves
      // here only to check it.
      if (words.size() != 4 || !rgb(words[3])) refuseShader(prefix + "a color parameter's default is #RRGGBB.");
      out.push_back({name, "color", std::nullopt, std::nullopt, JSONValue(std::string(words[3]))});
      continue;
    }
    std::optional<double> min, max, value;
    // With another number of words all three stay empty, so the test below refuses the line with
    // the same message.
    if (words.size() == 5) {
      min = number(words[2]);
      max = number(words[3]);
      value = number(words[4]);
    }
    // min must be less than max, but the default may equal either: "0 1 1" passes and "1 1 1"
    // doesn't.
    if (!min || !max || !value || !(*min < *max) || !(*min <= *value && *value <= *max))
      refuseShader(prefix + name + " needs a min, a max and a default between them.");
    out.push_back({name, "number", min, max, JSONValue(*value)});
  }
  // Checked after the loop, so a faulty line is reported before the count is.
  if (out.size() > 16) refuseShader("A shader takes up to 16 parameters.");
  return out;
}

std::optional<std::array<double, 3>> rgb(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  // Collects six hex digits into 24 bits, red highest. "#FF8800" gives 255, 136 and 0, returned as
  // 1, about 0.533 and 0.
  unsigned v = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(digit);
  }
  return std::array<double, 3>{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

}  // namespace ShaderHeader

void toJSON(JSONValue& out, const ShaderParam& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "kind", v.kind);
  put(out, "min", v.min);
  put(out, "max", v.max);
  put(out, "defaultValue", v.defaultValue);
}

// min and max are optional since a color has none; a default is required, because both kinds
// always declare one.
void fromJSON(const JsonIn& in, ShaderParam& v) {
  in.req("name", v.name);
  in.req("kind", v.kind);
  in.opt("min", v.min);
  in.opt("max", v.max);
  in.req("defaultValue", v.defaultValue);
}

}  // namespace korvessan
