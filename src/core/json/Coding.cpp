/*
 * Decodes JSON into scalars and reports failures as "invalid_arguments" with the path of the
 * offending value. Each nested JsonIn points to its parent, so those parents must outlive it; the
 * path text is assembled by walking that chain when an error is raised. The scalar overloads check
 * the kind before converting and assign the output after their checks pass. Narrow types decode
 * through the wider overload and add their own range check.
 */
#include "core/json/Coding.hpp"

#include <cmath>

namespace korvessan {

namespace {
// The article is part of the text so that it drops into wrongKind's sentence. The three number
// storage kinds read alike, since a JSON author can't tell them apart.
std::string_view kindName(const JSONValue& v) {
  switch (v.type()) {
    case JSONValue::value_t::null:
      return "null";
    case JSONValue::value_t::object:
      return "an object";
    case JSONValue::value_t::array:
      return "an array";
    case JSONValue::value_t::string:
      return "a string";
    case JSONValue::value_t::boolean:
      return "a boolean";
    case JSONValue::value_t::number_integer:
    case JSONValue::value_t::number_unsigned:
    case JSONValue::value_t::number_float:
      return "a number";
    default:
      return "an unknown value";
  }
}

[[noreturn]] void wrongKind(const JsonIn& in, std::string_view expected) {
  in.fail(fmt::format("Expected {} but found {} instead.", expected, kindName(in.value())));
}

}  // namespace

const JSONValue* JsonIn::find(std::string_view key) const {
  if (!value_.is_object()) return nullptr;
  auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}

// An explicit null counts as absent, the same rule req and opt follow.
bool JsonIn::has(std::string_view key) const {
  const JSONValue* v = find(key);
  return v && !v->is_null();
}

std::string JsonIn::path() const {
  // Collect the chain from the top down.
  std::vector<const JsonIn*> chain;
  // Stops before the root, which has no key, so a failure at the top has an empty path. The chain
  // comes out leaf first and is read in reverse.
  for (const JsonIn* p = this; p && p->parent_; p = p->parent_) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->isIndex_)
      out += fmt::format("[{}]", (*it)->index_);
    else {
      // A dot goes before a key but not before an index: "clips", 0 and "start" join as
      // "clips[0].start".
      if (!out.empty()) out += '.';
      out += (*it)->key_;
    }
  }
  return out;
}

std::string JsonIn::pathWith(std::string_view key) const {
  std::string p = path();
  if (!p.empty()) p += '.';
  p += key;
  return p;
}

void JsonIn::fail(std::string_view problem) const {
  std::string p = path();
  // At the top there is no path, so the message stands without a leading ": ".
  if (p.empty()) throw KorvessanError("invalid_arguments", std::string(problem));
  throw KorvessanError("invalid_arguments", p + ": " + std::string(problem));
}

void JsonIn::missing(std::string_view key) const {
  throw KorvessanError("invalid_arguments", pathWith(key) + " is required.");
}

void JsonIn::required() const {
  throw KorvessanError("invalid_arguments", path() + " is required.");
}

void JsonIn::expectObject() const {
  if (!value_.is_object()) wrongKind(*this, "an object");
}

void fromJSON(const JsonIn& in, std::string& out) {
  if (!in.value().is_string()) wrongKind(in, "a string");
  out = in.value().get<std::string>();
}

void fromJSON(const JsonIn& in, bool& out) {
  if (!in.value().is_boolean()) wrongKind(in, "a boolean");
  out = in.value().get<bool>();
}

void fromJSON(const JsonIn& in, double& out) {
  if (!in.value().is_number()) wrongKind(in, "a number");
  double d = in.value().get<double>();
  // JSON text can't spell NaN or infinity, but a value built in memory can hold them.
  if (!std::isfinite(d)) in.fail("The number is not finite.");
  out = d;
}

void fromJSON(const JsonIn& in, float& out) {
  double d = 0;
  fromJSON(in, d);
  // Checked before the cast, since converting a double outside float's range is undefined.
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) in.fail("The number is too large.");
  out = static_cast<float>(d);
}

void fromJSON(const JsonIn& in, int64_t& out) {
  const JSONValue& v = in.value();
  // Must come before the is_number_integer test, which nlohmann also answers with true for
  // unsigned values; a value above INT64_MAX would otherwise wrap to a negative number.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) in.fail("The number does not fit a 64-bit integer.");
    out = static_cast<int64_t>(v.get<uint64_t>());
    return;
  }
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return;
  }
  if (!v.is_number_float()) wrongKind(in, "an integer");
  double d = v.get<double>();
  // A whole number written with a fraction passes: 3.0 decodes as 3, while 3.5 is refused.
  if (!std::isfinite(d) || d != std::trunc(d)) in.fail(fmt::format("Expected an integer but found {}.", d));
  // The bounds differ because -2^63 fits int64_t and 2^63 does not. INT64_MAX itself has no exact
  // double, so the upper test uses 2^63 with >=.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) in.fail("The number does not fit a 64-bit integer.");
  out = static_cast<int64_t>(d);
}

void fromJSON(const JsonIn& in, int32_t& out) {
  int64_t v = 0;
  fromJSON(in, v);
  if (v < INT32_MIN || v > INT32_MAX) in.fail("The number does not fit a 32-bit integer.");
  out = static_cast<int32_t>(v);
}

void fromJSON(const JsonIn& in, JSONValue& out) {
  out = in.value();
}

std::string enumChoices(const std::string_view* names, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    // Two names give "a or b", three give "a, b, or c", and a single name stands alone.
    if (i) out += (i + 1 == count) ? (count > 2 ? ", or " : " or ") : ", ";
    out += names[i];
  }
  return out;
}

void toJSON(JSONValue& out, const KorvessanError& e) {
  out = JSONValue::object();
  out["code"] = e.code();
  out["message"] = e.message();
  put(out, "index", e.index);
}

// Code and message must be present; a missing or null index decodes as none.
void fromJSON(const JsonIn& in, KorvessanError& e) {
  auto code = in.req<std::string>("code");
  auto message = in.req<std::string>("message");
  e = KorvessanError(std::move(code), std::move(message), in.opt<int64_t>("index"));
}

}  // namespace korvessan
