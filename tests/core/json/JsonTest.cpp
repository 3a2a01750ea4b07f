#include "core/Ids.hpp"
#include "core/json/Coding.hpp"
#include "core/json/JsonReading.hpp"
#include "core/json/SlashEscaped.hpp"
#include "core/text/Unicode.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <regex>

using namespace korvessan;

namespace {

struct Point {
  int64_t x = 0;
  std::optional<std::string> label;
};
void toJSON(JSONValue& out, const Point& p) {
  out = JSONValue::object();
  put(out, "x", p.x);
  put(out, "label", p.label);
}
void fromJSON(const JsonIn& in, Point& p) {
  in.req("x", p.x);
  in.opt("label", p.label);
}
struct Shape {
  std::vector<Point> points;
};
void fromJSON(const JsonIn& in, Shape& s) {
  in.req("points", s.points);
}

enum class Mood { calm, tense };
}  // namespace
template <>
struct korvessan::EnumNames<Mood> {
  static constexpr std::pair<Mood, std::string_view> names[] = {{Mood::calm, "calm"}, {Mood::tense, "tense"}};
};

template <class F>
KorvessanError caught(F&& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "no error thrown";
  return {};
}

TEST(Json, MixedArrayRoundTripsCompactly) {
  JSONValue v = json::parse(R"([true, 1, 1.5, "1", null, {}])");
  ASSERT_TRUE(v[0].is_boolean());
  EXPECT_EQ(json::asDouble(v[1]), 1.0);
  EXPECT_EQ(json::asString(v[3]), "1");
  EXPECT_FALSE(json::asDouble(v[3]));
  EXPECT_FALSE(json::asBool(v[1]));
  std::string text = json::dump(v);
  EXPECT_EQ(text, R"([true,1,1.5,"1",null,{}])");
  EXPECT_TRUE(json::equal(json::parse(text), v));
}

TEST(Json, KeysSortedAndSlashPlainAndWholeNumbersWithoutFraction) {
  JSONValue v = JSONValue::object();
  v["b"] = "a/b";
  v["a"] = 2.0;
  v["c"] = 0.25;
  EXPECT_EQ(json::dump(v), R"({"a":2,"b":"a/b","c":0.25})");
  EXPECT_NE(json::dump(v, true).find("\n  \"a\": 2"), std::string::npos);
}

TEST(Json, SlashEscapedStringsAreWrittenAsTheSystemSerialiserWritesThem) {
  std::string out;
  json::appendSlashEscapedString(out, "a/b \"q\" \\ \b\f\n\r\t\x01\x1f é");
  EXPECT_EQ(out, R"("a\/b \"q\" \\ \b\f\n\r\t\u0001\u001f é")");
}

TEST(Json, NonFiniteNumbersAreRefused) {
  for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
    JSONValue v = JSONValue::object();
    v["x"] = JSONValue::array({1, bad});
    EXPECT_EQ(caught([&] { json::dump(v); }).code(), "invalid_number");
    EXPECT_FALSE(json::asInt(JSONValue(bad)));
  }
  JSONValue nan = std::nan("");
  EXPECT_FALSE(json::equal(nan, nan));
}

TEST(Json, IntAccessorTruncatesWithinRange) {
  struct Row {
    JSONValue in;
    std::optional<int64_t> out;
  } rows[] = {
      {JSONValue(9223372036854775808.0), std::nullopt},
      {JSONValue(-9223372036854775808.0), INT64_MIN},
      {JSONValue(3.99), 3},
      {JSONValue(-2.7), -2},
      {JSONValue("3"), std::nullopt},
      {JSONValue(true), std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in.dump());
    EXPECT_EQ(json::asInt(r.in), r.out);
  }
}

TEST(Json, MemberOfAnythingButAnObjectIsNull) {
  for (const char* text : {R"([1])", R"("s")", R"({})", R"({"a":1})"}) {
    EXPECT_TRUE(json::member(json::parse(text), "b").is_null()) << text;
  }
}

TEST(Json, RequiredStringNamesTheKey) {
  for (const char* text : {R"({"name":""})", R"({"name":5})", R"({})"}) {
    auto e = caught([&] { json::requiredString(json::parse(text), "name"); });
    EXPECT_EQ(e.code(), "invalid_arguments");
    EXPECT_EQ(e.message(), "name must be a nonempty string.");
  }
  EXPECT_EQ(json::requiredString(json::parse(R"({"name":" "})"), "name"), " ");
}

TEST(Json, DecodeFailuresNameTheMemberPath) {
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {R"({"points":[{"label":"a"}]})", "points[0].x is required."},
      {R"({"points":[{"x":null}]})", "points[0].x is required."},
      {R"({"points":[{"x":1},null]})", "points[1] is required."},
      {R"({})", "points is required."},
      {R"({"points":[{"x":1},{"x":"2"}]})", "points[1].x: Expected an integer but found a string instead."},
      {R"({"points":[{"x":1.5}]})", "points[0].x: Expected an integer but found 1.5."},
      {R"([])", "Expected an object but found an array instead."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    auto e = caught([&] { decode<Shape>(json::parse(r.text)); });
    EXPECT_EQ(e.code(), "invalid_arguments");
    EXPECT_EQ(e.message(), r.message);
    EXPECT_FALSE(e.index);
  }
}

TEST(Json, NullInATypedMapIsRequiredWhereNullInAMapOfValuesIsKept) {
  auto e = caught([&] { decode<std::map<std::string, Point>>(json::parse(R"({"a":{"x":1},"b":null})")); });
  EXPECT_EQ(e.message(), "b is required.");
  auto values = decode<std::map<std::string, JSONValue>>(json::parse(R"({"x":null,"y":2})"));
  ASSERT_EQ(values.size(), 2u);
  EXPECT_TRUE(values["x"].is_null());
  auto list = decode<std::vector<JSONValue>>(json::parse(R"([null,1])"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].is_null());
}

TEST(Json, RecordsLeaveAbsentOptionalsOutAndIgnoreUnknownKeys) {
  EXPECT_EQ(encodeText(Point{7, std::nullopt}), R"({"x":7})");
  Point p = decodeText<Point>(R"({"x":7,"label":"a","extra":[1]})");
  EXPECT_EQ(p.label, "a");
  EXPECT_EQ(encode(std::vector<Mood>{Mood::tense, Mood::calm}), json::parse(R"(["tense","calm"])"));
  auto e = caught([] { decode<Mood>(JSONValue("sad")); });
  EXPECT_EQ(e.message(), R"("sad" is not one of calm or tense.)");
}

TEST(Json, EqualityIgnoresOrderSignOfZeroAndNormalisation) {
  JSONValue a = json::parse(R"({"a":1,"b":[0]})");
  JSONValue b = json::parse(R"({"b":[-0.0],"a":1.0})");
  EXPECT_TRUE(json::equal(a, b));
  EXPECT_EQ(json::hash(a), json::hash(b));
  JSONValue composed = "\xC3\xA9";   // é
  JSONValue combined = "e\xCC\x81";  // e + combining acute
  EXPECT_TRUE(json::equal(composed, combined));
  EXPECT_EQ(json::hash(composed), json::hash(combined));
  EXPECT_FALSE(json::equal(JSONValue(1), JSONValue(true)));
}

TEST(Json, KeysCompareAsTextsDo) {
  const std::string composed = "\xC3\xA9", combined = "e\xCC\x81";  // é both ways
  struct Case {
    const char* name;
    JSONValue a, b;
    bool equal;
  };
  const Case cases[] = {
      {"one key, composed and combined", {{composed, 1}}, {{combined, 1}}, true},
      {"nested", {{"x", {{composed, "v"}}}}, {{"x", {{combined, "v"}}}}, true},
      {"same key, other member", {{composed, 1}}, {{combined, 2}}, false},
      {"both forms on one side", {{composed, 1}, {combined, 2}}, {{composed, 2}, {combined, 1}}, true},
      {"both forms against one form and another key", {{composed, 1}, {combined, 1}}, {{composed, 1}, {"e", 1}}, false},
      {"other keys", {{"e", 1}}, {{composed, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json::equal(c.a, c.b), c.equal);
    EXPECT_EQ(json::equal(c.b, c.a), c.equal);
    if (c.equal) {
      EXPECT_EQ(json::hash(c.a), json::hash(c.b));
    }
  }
}

TEST(Json, ErrorValueCoding) {
  EXPECT_EQ(encodeText(KorvessanError("bad_argument", "No.")), R"({"code":"bad_argument","message":"No."})");
  EXPECT_EQ(encodeText(KorvessanError("bad_argument", "No.", 3)),
            R"({"code":"bad_argument","index":3,"message":"No."})");
  auto back = decodeText<KorvessanError>(R"({"code":"x","message":"y"})");
  EXPECT_EQ(back, KorvessanError("x", "y"));
  EXPECT_EQ(caught([] { decodeText<KorvessanError>(R"({"code":"x"})"); }).message(), "message is required.");
  EXPECT_STREQ(KorvessanError("c", "The sentence.").what(), "The sentence.");
}

TEST(Json, MalformedTextIsAClearError) {
  EXPECT_EQ(caught([] { json::parse("{\"a\":"); }).code(), "invalid_json");
  // A number past a double's range, found by fuzzing: refused, never thrown raw.
  for (const char* text : {"33E333333", "{\"at\":1797566e624717}", "-1e400"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(caught([&] { json::parse(text); }).code(), "invalid_json");
  }
}

// Every walk of a value recurses; a text nested past the limit is refused as
// it is read, whether it is arrays, objects or both, and however deep.
TEST(Json, NestingPastTheLimitIsRefusedWhileReading) {
  auto nested = [](int depth, bool objects) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
    text += "1";
    for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
    return text;
  };
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    JSONValue deepest = json::parse(nested(json::maxDepth, objects));
    EXPECT_EQ(json::parse(json::dump(deepest)), deepest);
    EXPECT_TRUE(json::tryParse(nested(json::maxDepth, objects)));
    for (int depth : {json::maxDepth + 1, 100000}) {
      SCOPED_TRACE(depth);
      KorvessanError e = caught([&] { json::parse(nested(depth, objects)); });
      EXPECT_EQ(e.code(), "invalid_json");
      EXPECT_EQ(e.message(), "The JSON text nests deeper than 256 levels.");
      bool tooDeep = false;
      EXPECT_FALSE(json::tryParse(nested(depth, objects), &tooDeep));
      EXPECT_TRUE(tooDeep);
    }
  }
  // A text opened deep but never closed is refused for its depth, not read to its end.
  bool tooDeep = false;
  EXPECT_FALSE(json::tryParse(std::string(100000, '['), &tooDeep));
  EXPECT_TRUE(tooDeep);
  EXPECT_FALSE(json::tryParse("{\"a\":", &tooDeep));
  EXPECT_FALSE(tooDeep);
}

TEST(Ids, PrefixHyphenAndLowercaseUuid) {
  std::string a = newID("job"), b = newID("job");
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 4u + 36u);
  std::regex shape("job-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(a, shape)) << a;
}

TEST(Unicode, GraphemesCaseAndCanonicalForms) {
  EXPECT_EQ(text::graphemeCount("e\xCC\x81"), 1u);
  EXPECT_EQ(text::graphemeCount("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9"), 1u);  // family ZWJ sequence
  EXPECT_EQ(text::graphemeCount(""), 0u);
  EXPECT_EQ(text::uppercased("stra\xC3\x9F"
                             "e"),
            "STRASSE");
  EXPECT_EQ(text::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(text::folded("E\xCC\x81t\xC3\xA9"), text::folded("\xC3\xA9T\xC3\x89"));
  EXPECT_EQ(text::trimmed(" \t\xE2\x80\x83x y\n"), "x y");
}

// Whether a text passes a bound of characters, read in place and counted no
// further than the bound, is what the whole count says: with combining
// marks, joined emoji, malformed bytes, and a text of megabytes.
TEST(Unicode, MoreGraphemesThanABoundAgreesWithTheWholeCount) {
  std::string accented, family, malformed;
  for (int i = 0; i < 30; ++i) {
    accented += "e\xCC\x81";
    family += "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9";
    malformed += i % 2 ? "\xC3" : "a";
  }
  for (const std::string& text : {std::string(), std::string("abc"), accented, family, malformed}) {
    SCOPED_TRACE(text);
    const size_t count = text::graphemeCount(text);
    for (size_t most = count > 2 ? count - 2 : 0; most <= count + 2; ++most)
      EXPECT_EQ(text::moreGraphemesThan(text, most), count > most) << most;
  }
  const std::string large(size_t(16) << 20, 'n');
  EXPECT_TRUE(text::moreGraphemesThan(large, 20'000));
  EXPECT_FALSE(text::moreGraphemesThan(large, large.size()));
}

// Plain ASCII takes a short way round; it must give ICU's answers exactly.
TEST(Unicode, AsciiCaseAndTrimmingMatchICU) {
  std::string every;
  for (int c = 0; c < 128; ++c) every += char(c);
  auto viaICU = [](const std::string& s, bool upper) {
    icu::UnicodeString t = icu::UnicodeString::fromUTF8(s);
    upper ? t.toUpper(icu::Locale::getRoot()) : t.toLower(icu::Locale::getRoot());
    std::string out;
    return t.toUTF8String(out);
  };
  EXPECT_EQ(text::uppercased(every), viaICU(every, true));
  EXPECT_EQ(text::lowercased(every), viaICU(every, false));
  for (int c = 0; c < 128; ++c) {
    std::string padded = std::string(1, char(c)) + "x" + std::string(1, char(c));
    bool space = u_isUWhiteSpace(c);
    SCOPED_TRACE(c);
    EXPECT_EQ(text::trimmed(padded), space ? "x" : padded);
  }
  EXPECT_EQ(text::trimmed(" \x1F x \x1C "), "\x1F x \x1C");
  EXPECT_EQ(text::trimmed("\r\n\v\f"), "");
}
