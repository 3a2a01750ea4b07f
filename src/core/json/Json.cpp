/*
 * Parses, writes, compares and hashes JSON values on top of nlohmann's library. Text is read
 * through a SAX builder that limits nesting, which also bounds the recursion of the other
 * functions here when they walk a parsed value. Writing first scans for floating-point numbers
 * and, if there are some, turns whole ones into integers and refuses non-finite ones. equal and
 * hash share one set of rules (numbers as doubles, texts in NFC, members in no order), so a change
 * to one needs the same change in the other.
 */
#include "core/json/Json.hpp"
#include "core/json/JsonReading.hpp"
#include "core/json/SlashEscaped.hpp"

#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <vector>

namespace korvessan::json {

namespace {
// member returns a reference, so its "nothing there" answer needs an object that outlives the
// call.
const JSONValue kNull = nullptr;
// 2^63 is the first double above the int64_t range. Up to 2^53 a double holds each whole number
// exactly, so turning one into an integer loses nothing.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo53 = 9007199254740992.0;

// Whole doubles become integers so they are written without a fraction; a
// non-finite number anywhere refuses the whole value.
void normalise(JSONValue& v) {
  switch (v.type()) {
    case JSONValue::value_t::object:
    case JSONValue::value_t::array:
      for (auto& e : v) normalise(e);
      break;
    case JSONValue::value_t::number_float: {
      double d = v.get<double>();
      if (!std::isfinite(d))
        throw KorvessanError("invalid_number", "A number that is not finite can't be written as JSON.");
      // 2.0 becomes 2 and -0.0 becomes 0; 2.5 and 1e300 stay doubles.
      if (d == std::trunc(d) && std::fabs(d) <= kTwo53) v = static_cast<int64_t>(d);
      break;
    }
    default:
      break;
  }
}

// Lets dump skip its copy when there is no floating-point number. A fraction such as 0.5 counts
// too, although normalise leaves it alone, because the scan looks at the kind and not the value.
bool needsNormalising(const JSONValue& v) {
  switch (v.type()) {
    case JSONValue::value_t::object:
    case JSONValue::value_t::array:
      for (const auto& e : v)
        if (needsNormalising(e)) return true;
      return false;
    case JSONValue::value_t::number_float:
      return true;
    default:
      return false;
  }
}
}  // namespace

// The result points into v, or to the shared null, so it must not be used after v is changed or
// destroyed.
const JSONValue& member(const JSONValue& v, std::string_view key) {
  if (!v.is_object()) return kNull;
  auto it = v.find(key);
  return it == v.end() ? kNull : *it;
}

std::optional<std::string> asString(const JSONValue& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<double> asDouble(const JSONValue& v) {
  if (!v.is_number()) return std::nullopt;
  return v.get<double>();
}

std::optional<int64_t> asInt(const JSONValue& v) {
  if (v.is_number_integer()) {
    // nlohmann counts unsigned values as integers too; one above INT64_MAX would turn negative in
    // get<int64_t>.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return v.get<int64_t>();
  }
  if (!v.is_number_float()) return std::nullopt;
  double d = v.get<double>();
  if (!std::isfinite(d) || d < -kTwo63 || d >= kTwo63) return std::nullopt;
  // Truncates, so 3.9 gives 3 and -3.9 gives -3. The fromJSON overload for int64_t refuses such
  // fractions instead.
  return static_cast<int64_t>(d);
}

std::optional<bool> asBool(const JSONValue& v) {
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

std::optional<std::vector<JSONValue>> asArray(const JSONValue& v) {
  if (!v.is_array()) return std::nullopt;
  return v.get<std::vector<JSONValue>>();
}

std::string requiredString(const JSONValue& v, std::string_view key) {
  const JSONValue& m = member(v, key);
  // The kind is tested first because get_ref throws on a mismatch. A missing member, a wrong kind
  // and an empty text all end in the same error.
  if (m.is_string() && !m.get_ref<const std::string&>().empty()) return m.get<std::string>();
  throw KorvessanError("invalid_arguments", std::string(key) + " must be a nonempty string.");
}

void appendSlashEscapedString(std::string& out, std::string_view s) {
  out += '"';
  // Read as unsigned char: where plain char is signed, UTF-8 bytes from 0x80 up would be negative,
  // pass the c < 0x20 test and be escaped as control characters.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          static constexpr char digits[] = "0123456789abcdef";
          out += "\\u00";
          out += digits[c >> 4];
          out += digits[c & 15];
        } else {
          out += static_cast<char>(c);  // UTF-8 stays as it is
        }
    }
  }
  out += '"';
}

std::string dump(const JSONValue& v, bool pretty) {
  const int indent = pretty ? 2 : -1;
  // An indent of -1 means one compact line. The replace handler writes U+FFFD for invalid UTF-8,
  // where nlohmann's default would throw.
  if (!needsNormalising(v)) return v.dump(indent, ' ', false, JSONValue::error_handler_t::replace);
  JSONValue copy = v;
  normalise(copy);
  return copy.dump(indent, ' ', false, JSONValue::error_handler_t::replace);
}

std::string dumpInPlace(JSONValue& v, bool pretty) {
  // When a non-finite number makes this throw, numbers visited before it have already been
  // converted in v.
  if (needsNormalising(v)) normalise(v);
  return v.dump(pretty ? 2 : -1, ' ', false, JSONValue::error_handler_t::replace);
}

namespace {
// Kept apart from nlohmann's exception types so that callers can tell excess depth from bad
// syntax.
struct TooDeep {};

// The plain DOM builder with a depth count: nlohmann's callback parser looks
// through a container's members each time a child object or array ends,
// which made a list of ten thousand objects cost its square.
class DepthLimited : public nlohmann::detail::json_sax_dom_parser<JSONValue> {
public:
  // The true asks the base builder to throw on errors, which the catch clauses of parse and
  // tryParse depend on.
  explicit DepthLimited(JSONValue& document) : json_sax_dom_parser(document, true) {}
  // These four methods hide the base versions and don't override them. sax_parse is a template on
  // the handler's type, so it must be handed a DepthLimited pointer; through a base pointer
  // nothing would be counted.
  bool start_object(std::size_t length) {
    open();
    return json_sax_dom_parser::start_object(length);
  }
  bool start_array(std::size_t length) {
    open();
    return json_sax_dom_parser::start_array(length);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }

private:
  // nlohmann's parser keeps its own stack, so only what comes after it could
  // overflow ours.
  void open() {
    // Tested before counting, so exactly maxDepth containers may be open at once and the next one
    // throws.
    if (depth_ >= maxDepth) throw TooDeep{};
    ++depth_;
  }
  int depth_ = 0;
};

JSONValue parseLimited(std::string_view text) {
  JSONValue root;
  DepthLimited builder(root);
  try {
    JSONValue::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::bad_alloc&) {
    // Memory has run out with the tree half built. release takes it apart without allocating,
    // whereas nlohmann's own destructor may gather nested children in a vector.
    release(root);
    throw;
  }
  return root;
}
}  // namespace

JSONValue parse(std::string_view text) {
  try {
    return parseLimited(text);
  } catch (const TooDeep&) {
    throw KorvessanError("invalid_json", fmt::format("The JSON text nests deeper than {} levels.", maxDepth));
  } catch (const JSONValue::parse_error& e) {
    throw KorvessanError("invalid_json", fmt::format("The JSON text can't be read (at byte {}).", e.byte));
  } catch (const JSONValue::out_of_range&) {
    // A number too large for a double ("1e999") is as unreadable as bad syntax.
    throw KorvessanError("invalid_json", "The JSON text can't be read (a number in it is too large).");
  }
}

// Empties the value from the leaves up, so each element is a scalar or an empty container by the
// time it is destroyed. For [[1], 2] the 2 goes first, then the 1, then the inner array. The value
// itself remains as an empty array or object, and a scalar is untouched.
void release(JSONValue& value) {
  if (value.is_array()) {
    auto& items = value.get_ref<JSONValue::array_t&>();
    while (!items.empty()) {
      release(items.back());
      items.pop_back();
    }
  } else if (value.is_object()) {
    auto& members = value.get_ref<JSONValue::object_t&>();
    while (!members.empty()) {
      auto last = std::prev(members.end());
      release(last->second);
      members.erase(last);
    }
  }
}

std::optional<JSONValue> tryParse(std::string_view text, bool* tooDeep, bool* tooLarge) {
  // Either pointer may be null. Both flags are cleared first, so a true left from an earlier call
  // can't be mistaken for this result.
  if (tooDeep) *tooDeep = false;
  if (tooLarge) *tooLarge = false;
  try {
    // Thrown, not discarded, so that a number too large is told apart.
    return parseLimited(text);
  } catch (const TooDeep&) {
    if (tooDeep) *tooDeep = true;
    // The order of the clauses matters: out_of_range derives from JSONValue::exception, so the
    // general clause must stay last or tooLarge would not be set.
    return std::nullopt;
  } catch (const JSONValue::out_of_range&) {
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  } catch (const JSONValue::exception&) {
    return std::nullopt;
  }
}

namespace {

// Keys are texts, so canonically equivalent keys name one member. Each
// side's members are grouped by their key in NFC and the groups matched one
// for one (an object can hold two keys that differ only in their bytes).
bool equalMembersAsTexts(const JSONValue& a, const JSONValue& b) {
  using Groups = std::map<std::string, std::vector<const JSONValue*>>;
  // Stores pointers to the members, not copies, so the groups are valid while both objects stay
  // unchanged. The map sorts by NFC key, which lets the two sides be walked in step.
  const auto group = [](const JSONValue& o) {
    Groups groups;
    for (auto it = o.begin(); it != o.end(); ++it) groups[text::nfc(it.key())].push_back(&*it);
    return groups;
  };
  const Groups left = group(a), right = group(b);
  if (left.size() != right.size()) return false;
  for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
    if (l->first != r->first || l->second.size() != r->second.size()) return false;
    // Each right-hand value may be used once: 1, 1 does not match 1, 2, but 1, 2 matches 2, 1.
    // Taking the first free match is enough, since values equal to the same value are
    // interchangeable.
    std::vector<bool> taken(r->second.size(), false);
    for (const JSONValue* value : l->second) {
      bool matched = false;
      for (size_t i = 0; i < r->second.size() && !matched; ++i)
        if (!taken[i] && equal(*value, *r->second[i])) taken[i] = matched = true;
      if (!matched) return false;
    }
  }
  return true;
}

}  // namespace

bool equal(const JSONValue& a, const JSONValue& b) {
  // Comes before the type test because 1 and 1.0 have different storage types. Integers beyond
  // 2^53 that round to the same double count as equal.
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case JSONValue::value_t::object: {
      if (a.size() != b.size()) return false;
      // Tries keys byte for byte first, which avoids normalising them in the common case. A
      // mismatch isn't final even when the keys agree: two keys with one NFC form may carry their
      // values in swapped order, which the grouped comparison accepts.
      bool sameBytes = true;
      for (auto it = a.begin(); it != a.end() && sameBytes; ++it) {
        auto other = b.find(it.key());
        sameBytes = other != b.end() && equal(*it, *other);
      }
      return sameBytes || equalMembersAsTexts(a, b);
    }
    case JSONValue::value_t::array: {
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!equal(a[i], b[i])) return false;
      return true;
    }
    case JSONValue::value_t::string:
      return text::canonicallyEqual(a.get_ref<const std::string&>(), b.get_ref<const std::string&>());
    default:
      return a == b;
  }
}

size_t hash(const JSONValue& v) {
  // The outcome depends on the order of its arguments, so arrays [1, 2] and [2, 1] normally hash
  // apart. The first argument also serves as a tag for the kind.
  auto mix = [](size_t h, size_t x) { return h ^ (x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); };
  // Taken before the switch and as a double, so 1 and 1.0 hash alike, as equal requires.
  if (v.is_number()) {
    double d = v.get<double>();
    if (d == 0) d = 0;  // -0 hashes as 0
    return mix(3, std::hash<double>{}(d));
  }
  switch (v.type()) {
    case JSONValue::value_t::object: {
      size_t sum = 0;  // order-free: members are summed
      // Key and value are mixed before summing, which ties each value to its key; the NFC form
      // gives canonically equivalent keys the same share.
      for (auto it = v.begin(); it != v.end(); ++it)
        sum += mix(std::hash<std::string>{}(text::nfc(it.key())), hash(*it));
      return mix(1, sum);
    }
    case JSONValue::value_t::array: {
      size_t h = 2;
      for (const auto& e : v) h = mix(h, hash(e));
      return h;
    }
    case JSONValue::value_t::string:
      return mix(4, std::hash<std::string>{}(text::nfc(v.get_ref<const std::string&>())));
    case JSONValue::value_t::boolean:
      return mix(5, v.get<bool>());
    default:
      return 6;
  }
}

}  // namespace korvessan::json
