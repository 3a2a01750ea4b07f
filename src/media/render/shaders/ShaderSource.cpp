/*
 * Checks an editor's shader text before compilation and turns parameter values into the flat list
 * of floats its arguments take. `read` works in a fixed order: size, forbidden directives, the
 * header's parameters, then the entry function's arguments matched against those parameters one by
 * one. The signature it returns holds the parameters in header order, and `effectValues` and
 * `transitionValues` push floats by walking such a list in order, three for a colour and one for a
 * number. Refusals made here are thrown as "shader_invalid".
 */
#include "media/render/shaders/ShaderSource.hpp"

#include "core/KorvessanError.hpp"

#include <openssl/evp.h>

#include <array>

namespace korvessan::ShaderSource {

namespace {

KorvessanError invalid(const std::string& message) {
  return KorvessanError("shader_invalid", message);
}

// `blanks` is the set of characters to strip from both ends; a text of nothing else comes back
// empty.
std::string trimmed(std::string_view s, const char* blanks) {
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return std::string(s.substr(b, e - b + 1));
}

// A plain substring test, so a qualifier such as `const vec3 tint` still counts as a vec3.
bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

const char* const effectForm = "Write one `stitchable vec4 effect(Pixel s, …, Destination dest)` function.";
const char* const transitionForm =
    "Write one `stitchable vec4 transition(Sampler from, Sampler to, float progress, …, Destination dest)` "
    "function.";

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `arguments` is the raw text between the parentheses, commas and line breaks included; `read`
// splits it.
struct Entry {
  std::string name;
  std::string arguments;
};

// The first `stitchable vec4 <name>(<no closing parenthesis>)` that begins a
// word, scanned in one pass over the text: a regular expression engine can
// overflow the stack on a long argument list.
std::optional<Entry> findEntry(std::string_view text) {
  static constexpr std::string_view word = "stitchable", type = "vec4";
  // A rejected candidate moves the search on by one character only, so a real entry function
  // further down is still found.
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (at > 0 && isWordChar(text[at - 1])) continue;
    size_t i = at + word.size();
    // Moves the shared `i` past blanks and fails only when at least one was required. The
    // conditions below rely on that side effect, so their order matters.
    auto blanks = [&](bool required) {
      size_t from = i;
      while (i < text.size() && isBlank(text[i])) ++i;
      return !required || i > from;
    };
    if (!blanks(true) || text.substr(i, type.size()) != type) continue;
    i += type.size();
    if (!blanks(true)) continue;
    // A name may hold digits but not start with one.
    if (i >= text.size() || !(isWordChar(text[i]) && !(text[i] >= '0' && text[i] <= '9'))) continue;
    size_t nameStart = i;
    while (i < text.size() && isWordChar(text[i])) ++i;
    size_t nameEnd = i;
    blanks(false);
    if (i >= text.size() || text[i] != '(') continue;
    size_t close = text.find(')', i + 1);
    if (close == std::string_view::npos) continue;
    return Entry{std::string(text.substr(nameStart, nameEnd - nameStart)),
                 std::string(text.substr(i + 1, close - i - 1))};
  }
  return std::nullopt;
}

}  // namespace

// The same text used as an effect and as a transition gets two keys, because each kind is checked
// against a different entry form.
std::string key(std::string_view source, ShaderKind kind) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(source.data(), source.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out = kind == ShaderKind::transition ? "transition:" : "";
  for (unsigned i = 0; i < length; ++i) {
    // High half of the byte first: 0xAF becomes "af".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

ShaderSignature read(std::string_view source, ShaderKind kind) {
  // The limit counts bytes, not characters, and a text of exactly `maximumBytes` passes.
  if (source.size() > maximumBytes)
    throw invalid(kind == ShaderKind::effect ? "Keep a shader under 64 KB." : "Keep a transition under 64 KB.");
  // The prelude sets the version and extensions; the author's lines keep their numbers.
  size_t start = 0;
  // `<=` gives an empty text, or the empty line after a final line break, one pass of its own.
  // `number` counts from 1 for the error message.
  for (int number = 1; start <= source.size(); ++number) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    // Leading blanks go first, so an indented directive is caught too; the test below matches only
    // at the start of the line.
    std::string line = trimmed(source.substr(start, end - start), " \t");
    for (const char* directive : {"#include", "#import", "#line", "#pragma", "#version", "#extension"})
      if (line.rfind(directive, 0) == 0)
        throw invalid("Line " + std::to_string(number) +
                      (kind == ShaderKind::effect
                           ? ": shaders can't include files; GLSL's built-ins and Korvessan's Pixel, Sampler and "
                             "Destination are already there."
                           : ": transitions can't include files; GLSL's built-ins, Korvessan's Pixel, Sampler and "
                             "Destination and the kv_ helpers are already there."));
    // Steps over the line break. On the last line `end` is the text's size, so this goes one past
    // it and ends the loop.
    start = end + 1;
  }

  ShaderSignature signature;
  signature.params = ShaderHeader::params(source);

  std::optional<Entry> entry = findEntry(source);
  if (!entry) throw invalid(kind == ShaderKind::effect ? effectForm : transitionForm);
  signature.name = entry->name;
  std::vector<std::string> arguments;
  const std::string& list = entry->arguments;
  size_t from = 0;
  while (from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    std::string argument = trimmed(std::string_view(list).substr(from, comma - from), " \t\r\n\v\f");
    // Empty pieces are dropped, so `()` yields no arguments and a trailing comma adds none.
    if (!argument.empty()) arguments.push_back(argument);
    from = comma + 1;
  }

  // How many arguments the kind itself fixes: one for an effect, three for a transition. The
  // checks below guarantee that many exist before `rest` is cut from the list.
  size_t leading = 0;
  if (kind == ShaderKind::effect) {
    if (arguments.empty() || !(contains(arguments[0], "Pixel") || contains(arguments[0], "Sampler")))
      throw invalid("The function's first argument is Pixel (one pixel) or Sampler.");
    signature.usesSampler = contains(arguments[0], "Sampler");
    leading = 1;
  } else {
    if (arguments.size() < 3 || !contains(arguments[0], "Sampler") || !contains(arguments[1], "Sampler") ||
        !contains(arguments[2], "float"))
      throw invalid(transitionForm);
    signature.usesSampler = true;
    leading = 3;
  }
  // What is left must match the header. For `effect(Pixel s, float amount, vec3 tint, Destination
  // dest)` the rest starts with three arguments, the Destination is taken off, and the header has
  // to declare two parameters.
  std::vector<std::string> rest(arguments.begin() + static_cast<std::ptrdiff_t>(leading), arguments.end());
  // Destination is recognised only in last place; anywhere else it counts as a parameter.
  if (!rest.empty() && contains(rest.back(), "Destination")) {
    rest.pop_back();
    signature.takesDestination = true;
  }
  // The sizes must agree before the loop below, which uses one index for both lists.
  if (rest.size() != signature.params.size())
    throw invalid("The function takes " + std::to_string(rest.size()) +
                  (kind == ShaderKind::effect ? " parameters after the pixel" : " parameters after progress") +
                  ", but the header declares " + std::to_string(signature.params.size()) +
                  ". Declare each with `// korvessan: param`.");
  for (size_t i = 0; i < rest.size(); ++i) {
    const ShaderParam& p = signature.params[i];
    bool color = p.kind == "color";
    // A number's argument must not mention vec3, so `vec3 floatTint` isn't taken for a float
    // because of its name.
    bool fits = color ? contains(rest[i], "vec3") : contains(rest[i], "float") && !contains(rest[i], "vec3");
    if (!fits)
      throw invalid(p.name + " is " + (color ? "a color: vec3" : "a number: float") +
                    " in the function's arguments, in the header's order.");
  }
  return signature;
}

namespace {

// Appends exactly three floats whatever it is given, so the arguments after a colour never shift.
// A missing or non-string value falls back to the header's default, then to white; a string that
// can't be read goes straight to white.
void pushColor(std::vector<float>& out, const JSONValue* given, const ShaderParam& p) {
  std::string text = given && given->is_string()  ? given->get<std::string>()
                     : p.defaultValue.is_string() ? p.defaultValue.get<std::string>()
                                                  : "#FFFFFF";
  std::array<double, 3> rgb = ShaderHeader::rgb(text).value_or(std::array<double, 3>{1, 1, 1});
  for (double v : rgb) out.push_back(static_cast<float>(v));
}

}  // namespace

std::vector<float> effectValues(const std::vector<ShaderParam>& params, const ClipEffect& effect,
                                std::optional<double> at) {
  std::vector<float> out;
  for (const ShaderParam& p : params) {
    if (p.kind == "color") {
      auto found = effect.params.find(p.name);
      pushColor(out, found == effect.params.end() ? nullptr : &found->second, p);
    } else {
      // The header's default is the fallback handed to `number`, or 0 when that default isn't a
      // number.
      double fallback = p.defaultValue.is_number() ? p.defaultValue.get<double>() : 0;
      out.push_back(static_cast<float>(effect.number(p.name, at, fallback)));
    }
  }
  return out;
}

std::vector<float> transitionValues(const std::vector<ShaderParam>& params,
                                    const std::optional<std::map<std::string, JSONValue>>& given, double progress) {
  // The progress leads the list. At progress 0.5, a number of 2 and then a colour that can't be
  // read give {0.5, 2, 1, 1, 1}.
  std::vector<float> out{static_cast<float>(progress)};
  for (const ShaderParam& p : params) {
    // Stays null when there is no map or the name isn't in it; the default then applies, as it
    // does for a value of the wrong type.
    const JSONValue* value = nullptr;
    if (given) {
      auto found = given->find(p.name);
      if (found != given->end()) value = &found->second;
    }
    if (p.kind == "color") {
      pushColor(out, value, p);
    } else {
      double v = value && value->is_number()  ? value->get<double>()
                 : p.defaultValue.is_number() ? p.defaultValue.get<double>()
                                              : 0;
      out.push_back(static_cast<float>(v));
    }
  }
  return out;
}

}  // namespace korvessan::ShaderSource
