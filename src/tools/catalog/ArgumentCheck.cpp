/*
 * Checks the arguments of a tool call against the tool's input schema and words each mismatch as
 * an English line that starts with its place in the arguments. validate finds the tool, has check
 * gather the lines and throws them together as one error. check starts a Checker at the root,
 * which walks value and schema side by side and calls itself for list elements and object members.
 * Schema keywords that it does not look up are ignored, so a new one has no effect until it is
 * handled here.
 */
#include "core/KorvessanError.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace korvessan::ToolCatalog {

namespace {

// Counted in user-perceived characters, not bytes, so that the cut can't split an accented letter
// or an emoji.
constexpr size_t kTextShown = 40;

// The first `count` user-perceived characters of a UTF-8 text, or none when
// the text is no longer than that.
std::optional<std::string> graphemePrefix(const std::string& text, size_t count) {
  if (text.size() <= count) return std::nullopt;  // each character takes at least one byte
  UErrorCode status = U_ZERO_ERROR;
  // ICU reads the UTF-8 in place and gives boundaries as byte offsets, which is why `end` can go
  // straight into substr.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    utext_close(ut);
    return std::nullopt;
  }
  it->setText(ut, status);
  int32_t end = it->first();
  size_t seen = 0;
  while (seen < count) {
    int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
    ++seen;
  }
  // One more step tells a text of exactly `count` characters from a longer one. Forty "é" take 80
  // bytes and get past the size test, but here next() answers DONE and the text counts as short;
  // with 41, the first 80 bytes are returned.
  bool more = seen == count && it->next() != icu::BreakIterator::DONE;
  utext_close(ut);
  if (!more) return std::nullopt;
  return text.substr(0, static_cast<size_t>(end));
}

// A missing keyword, or a schema that is no object, reads as JSON null, so callers can test the
// type they need without first asking whether the keyword is there. The reference points into the
// schema and lasts only as long as it does.
const JSONValue& keyword(const JSONValue& schema, const char* name) {
  static const JSONValue none;
  if (!schema.is_object()) return none;
  auto it = schema.find(name);
  return it == schema.end() ? none : *it;
}

std::string propertyNames(const JSONValue& properties) {
  std::string names;
  if (!properties.is_object()) return names;
  for (auto it = properties.begin(); it != properties.end(); ++it) {
    if (!names.empty()) names += ", ";
    names += it.key();
  }
  return names;
}

// Where a value sits in the arguments; written out only when a line needs it.
struct Path {
  // A node borrows its parent from the caller's stack frame and its name from the JSON key, so it
  // must not be kept after the check that made it.
  const Path* parent = nullptr;
  std::string_view name;
  size_t index = 0;
  bool isElement = false;

  // Writes the parents first, so the root "arguments", the member "ranges", element 1 and the
  // member "start" come out as "arguments.ranges[1].start".
  void appendTo(std::string& out) const {
    if (parent) {
      parent->appendTo(out);
      if (isElement) {
        out += '[';
        out += std::to_string(index);
        out += ']';
        return;
      }
      out += '.';
    }
    out += name;
  }
};

// Collects the lines of one check. Without a list it only learns whether the
// value passes, and stops at the first problem (the alternatives of anyOf).
class Checker {
public:
  explicit Checker(std::vector<std::string>* errors) : errors_(errors) {}

  bool failed() const { return failed_; }

  void check(const JSONValue& value, const JSONValue& schema, const Path& path) {
    if (failed_ && !errors_) return;
    // With anyOf present, the keywords beside it are not looked at: the first alternative that
    // passes settles the matter.
    const JSONValue& alternatives = keyword(schema, "anyOf");
    if (alternatives.is_array()) {
      for (const auto& alternative : alternatives) {
        // Each alternative gets a checker of its own without a list, so the misses of one leave no
        // lines behind when a later one fits.
        Checker probe(nullptr);
        probe.check(value, alternative, path);
        if (!probe.failed()) return;
      }
      // The misses are summed up in one line: true against a number or a string gives "expected a
      // number or text, not true or false."
      std::string line = "expected ";
      bool first = true;
      for (const auto& alternative : alternatives) {
        if (!first) line += " or ";
        first = false;
        line += describe(alternative);
      }
      fail(path, line + ", not " + kindName(value) + ".");
      return;
    }

    const JSONValue& words = keyword(schema, "enum");
    if (words.is_array()) {
      bool listed = false;
      for (const auto& word : words)
        if (word == value) {
          listed = true;
          break;
        }
      // A listed value still goes on to the type check below; an unlisted one stops here, so it
      // gets one line and not two.
      if (!listed) {
        std::string line = "use one of ";
        bool first = true;
        for (const auto& word : words)
          if (word.is_string()) {
            if (!first) line += ", ";
            first = false;
            line += word.get_ref<const std::string&>();
          }
        fail(path, line + ".");
        return;
      }
    }

    const JSONValue& type = keyword(schema, "type");
    // Without a single type name there is nothing more to check, and the value passes. So does a
    // type name that none of the branches below handles.
    if (!type.is_string()) return;
    const std::string& kind = type.get_ref<const std::string&>();
    if (kind == "object") {
      checkObject(value, schema, path);
    } else if (kind == "array") {
      if (!value.is_array()) return fail(path, "expected a list, not " + kindName(value) + ".");
      const JSONValue& items = keyword(schema, "items");
      if (items.is_null()) return;
      size_t i = 0;
      for (const auto& element : value) {
        check(element, items, Path{&path, {}, i++, true});
        if (failed_ && !errors_) return;
      }
    } else if (kind == "string") {
      if (!value.is_string()) fail(path, "expected text, not " + kindName(value) + ".");
    } else if (kind == "boolean") {
      if (!value.is_boolean()) fail(path, "expected true or false, not " + kindName(value) + ".");
    } else if (kind == "number" || kind == "integer") {
      checkNumber(value, schema, path, kind == "integer");
    }
  }

private:
  void fail(const Path& path, const std::string& message) {
    // Set before the list is looked at, since a probe has no list and this flag is its whole
    // answer.
    failed_ = true;
    if (!errors_) return;
    std::string line;
    path.appendTo(line);
    line += ": ";
    line += message;
    errors_->push_back(std::move(line));
  }

  void checkObject(const JSONValue& value, const JSONValue& schema, const Path& path) {
    if (!value.is_object()) return fail(path, "expected an object, not " + kindName(value) + ".");
    // A missing field has no place of its own, so the line carries the path of the object that
    // lacks it: "arguments: jobID is required."
    const JSONValue& required = keyword(schema, "required");
    if (required.is_array())
      for (const auto& name : required)
        if (name.is_string() && !value.contains(name.get_ref<const std::string&>()))
          fail(path, name.get_ref<const std::string&>() + " is required.");
    static const JSONValue noProperties = JSONValue::object();
    const JSONValue& listed = keyword(schema, "properties");
    const JSONValue& properties = listed.is_object() ? listed : noProperties;
    const JSONValue& additional = keyword(schema, "additionalProperties");
    // Object members iterate in ascending byte order of their names, which is
    // code-point order for UTF-8.
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (failed_ && !errors_) return;
      const std::string& name = it.key();
      Path member{&path, name};
      auto property = properties.find(name);
      if (property != properties.end()) {
        check(*it, *property, member);
      } else if (additional.is_object()) {
        // A field that is not listed is checked against additionalProperties when that is a
        // schema, refused when it is false, and let through when it is true or absent.
        check(*it, additional, member);
      } else if (additional.is_boolean() && !additional.get<bool>()) {
        fail(path, "unknown field " + name + "; it takes " + propertyNames(properties) + ".");
      }
    }
  }

  void checkNumber(const JSONValue& value, const JSONValue& schema, const Path& path, bool whole) {
    if (!value.is_number()) return fail(path, "expected a number, not " + kindName(value) + ".");
    double number = value.get<double>();
    // NaN is neither below a minimum nor above a maximum, so it would pass both bounds if it got
    // that far.
    if (!std::isfinite(number)) return fail(path, "expected a number, not " + kindName(value) + ".");
    // A whole value written as a float passes, so 3.0 is accepted and 3.5 is not.
    if (whole && value.is_number_float() && std::round(number) != number) return fail(path, "expected a whole number.");
    const JSONValue& minimum = keyword(schema, "minimum");
    if (minimum.is_number() && number < minimum.get<double>())
      fail(path, "must be at least " + formatNumber(minimum.get<double>()) + ".");
    const JSONValue& maximum = keyword(schema, "maximum");
    if (maximum.is_number() && number > maximum.get<double>())
      fail(path, "must be at most " + formatNumber(maximum.get<double>()) + ".");
  }

  std::vector<std::string>* errors_;
  bool failed_ = false;
};

}  // namespace

std::string formatNumber(double value) {
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "∞" : "-∞");
  // Negative zero equals zero too, so it is caught here and not written as "-0".
  if (value == 0) return "0";
  // Fixed notation can run long: the largest double has 309 digits, the smallest 324 decimal
  // places.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string_view digits(buffer, ec == std::errc() ? static_cast<size_t>(end - buffer) : 0);
  std::string out;
  // The sign comes off before the grouping; left in, -123 would count as four characters and
  // become "-,123".
  if (!digits.empty() && digits.front() == '-') {
    out += '-';
    digits.remove_prefix(1);
  }
  size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes wherever a multiple of three digits remains: in 12345.5 that is before the
    // third digit, giving "12,345.5".
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  if (point != std::string_view::npos) out += digits.substr(point);
  return out;
}

std::string kindName(const JSONValue& value) {
  switch (value.type()) {
    case JSONValue::value_t::object:
      return "an object";
    case JSONValue::value_t::array:
      return "a list";
    case JSONValue::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (auto shown = graphemePrefix(text, kTextShown)) return "the text “" + *shown + "…”";
      return "the text “" + text + "”";
    }
    case JSONValue::value_t::number_integer:
    case JSONValue::value_t::number_unsigned:
    case JSONValue::value_t::number_float:
      return "a number";
    case JSONValue::value_t::boolean:
      return "true or false";
    default:
      return "null";
  }
}

std::string describe(const JSONValue& schema) {
  const JSONValue& type = keyword(schema, "type");
  if (!type.is_string()) return "a number";
  const std::string& kind = type.get_ref<const std::string&>();
  if (kind == "object") {
    // Naming the fields lets the caller tell two object alternatives of an anyOf apart.
    const JSONValue& properties = keyword(schema, "properties");
    return properties.is_object() ? "{" + propertyNames(properties) + "}" : "an object";
  }
  if (kind == "array") return "a list";
  if (kind == "string") return "text";
  if (kind == "boolean") return "true or false";
  if (kind == "integer") return "a whole number";
  return "a number";
}

// Lines are added to `errors` without clearing it, so several checks can share one list; `path` is
// the name the root goes by in them.
void check(const JSONValue& value, const JSONValue& schema, const std::string& path, std::vector<std::string>& errors) {
  Checker checker(&errors);
  checker.check(value, schema, Path{nullptr, path});
}

// Gathers all the problems before it throws, so that the caller can mend them in one go. The
// message says nothing was changed, which holds only if this runs before the tool does any work.
void validate(const JSONValue& arguments, std::string_view name) {
  const ToolDefinition* definition = find(name);
  if (!definition) throw KorvessanError("unknown_tool", "Unknown Korvessan tool: " + std::string(name) + ".");
  std::vector<std::string> errors;
  check(arguments, definition->inputSchema, "arguments", errors);
  if (errors.empty()) return;
  std::string message;
  for (const auto& line : errors) {
    message += line;
    message += ' ';
  }
  message += "Nothing was changed; call " + definition->name + " again with " +
             (errors.size() == 1 ? "this" : "these") + " put right.";
  throw KorvessanError("invalid_arguments", std::move(message));
}

}  // namespace korvessan::ToolCatalog
