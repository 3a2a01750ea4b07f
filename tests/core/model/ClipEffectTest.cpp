/*
 * Checks how keyframed values, clip effects, transitions and frame layouts are computed, compared
 * and carried through JSON. Most tests walk a table of cases, and SCOPED_TRACE names the failing
 * row. JSON is tested in both directions: exact text pins key order and omitted members, while a
 * decode of the encoded value must equal the original. Refused input has to raise KorvessanError,
 * and where the message matters the test catches it and compares the path it names.
 */
#include "core/model/ClipEffect.hpp"
#include "core/model/FrameLayout.hpp"
#include "core/model/Keyframe.hpp"
#include "core/model/MediaTime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;

namespace {

// Passed as a time below; NaN compares false with everything, so a search through the keys has to
// end somewhere defined, here on the last value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Keyframe, Value) {
  const std::vector<Keyframe> line{{0, 0}, {1, 10}};
  const std::vector<Keyframe> smooth{{0, 0, "smooth"}, {1, 10}};
  // The ease belongs to the key that opens a segment: hold keeps 0 until the next key's time, so
  // 0.9 still reads 0.
  const std::vector<Keyframe> hold{{0, 0, "hold"}, {1, 10}};
  // Two keys at time 1 make a jump. Just before it the line runs from 0 to 5, giving 0.999 * 5 =
  // 4.995; at exactly 1 the later key wins and gives 10.
  const std::vector<Keyframe> step{{0, 0}, {1, 5}, {1, 10}};
  const std::vector<Keyframe> unsorted{{2, 20}, {1, 10}, {3, 30}};
  struct Case {
    const char* name;
    const std::vector<Keyframe>& keys;
    double at;
    std::optional<double> want;
  };
  const std::vector<Keyframe> none;
  const std::vector<Keyframe> one{{5, 7}};
  // Outside the keys the nearest end value holds, so -1 gives 0 and 2 gives 10. Smooth follows t *
  // t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625, times 10 is 1.5625.
  const Case cases[] = {
      {"before", line, -1, 0},
      {"middle", line, 0.5, 5},
      {"after", line, 2, 10},
      {"smooth", smooth, 0.25, 1.5625},
      {"hold", hold, 0.9, 0},
      {"empty", none, 0, std::nullopt},
      {"single", one, 100, 7},
      {"just before a step", step, 0.999, 4.995},
      {"on a step", step, 1, 10},
      {"after a step", step, 3, 10},
      {"not a number", line, kNaN, 10},
      // Never sorted: 1.5 is below the first point, so the first value holds.
      {"unsorted", unsorted, 1.5, 20},
      {"unsorted past the drop", unsorted, 2.5, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = Keyframe::value(c.keys, c.at);
    // Stops the test on a mismatch, since the dereference of want below is valid only when both
    // sides hold a value.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.want);
    }
  }
  // An ease that was not given is left out of the JSON, and v has no default when reading.
  EXPECT_EQ(encodeText(Keyframe(1, 2)), R"({"t":1,"v":2})");
  EXPECT_EQ(decodeText<Keyframe>(R"({"ease":"hold","t":1,"v":2})"), Keyframe(1, 2, "hold"));
  EXPECT_THROW(decodeText<Keyframe>(R"({"t":1})"), KorvessanError);
}

TEST(ClipEffect, Number) {
  // The parameters mix plain numbers, flags, text, nested objects and names that contain dots, so
  // that each lookup route has a competitor. The empty key list for radius must behave as if there
  // were none.
  ClipEffect fx("fx-1", "blur",
                {{"amount", 0.4},
                 {"crop", json::parse(R"({"l":0.1,"r":"wide","flag":true})")},
                 {"invert", true},
                 {"off", false},
                 {"label", "x"},
                 {"size", 5},
                 {"a.b", 2},
                 {"a", json::parse(R"({"b.c":3})")}},
                std::map<std::string, std::vector<Keyframe>>{{"amount", {{0, 0}, {2, 1}}}, {"radius", {}}});
  struct Case {
    const char* name;
    std::optional<double> at;
    double want;
  };
  // With a moment the keys win: amount runs from 0 to 1 over two seconds, so 1 gives 0.5, while no
  // moment gives the parameter 0.4. An exact name is tried before a dotted path, so a.b is 2. For
  // a.b.c the split falls at the first dot, reaching b.c inside a, which is 3. A top-level flag
  // counts as 1 or 0, but a flag inside an object gives the fallback.
  const Case cases[] = {
      {"amount", 1, 0.5},   {"amount", std::nullopt, 0.4},
      {"radius", 1, -1},    {"radius", std::nullopt, -1},
      {"crop.l", 1, 0.1},   {"crop.r", std::nullopt, -1},
      {"crop.flag", 1, -1}, {"crop.t", 1, -1},
      {"size.l", 1, -1},    {"invert", 1, 1},
      {"off", 1, 0},        {"label", 1, -1},
      {"a.b", 1, 2},        {"a.b.c", 1, 3},
      {".amount", 1, -1},   {"amount.", 1, -1},
      {"crop", 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.at ? " at a moment" : ""));
    EXPECT_DOUBLE_EQ(fx.number(c.name, c.at, -1), c.want);
  }
}

TEST(ClipEffect, JSONEqualityAndHash) {
  // A parameter holding null stays in the map and in the text; it is not the same as a missing
  // parameter.
  ClipEffect fx("fx-1", "transform", {{"scale", 1.5}, {"nothing", nullptr}});
  EXPECT_EQ(encodeText(fx), R"({"id":"fx-1","name":"transform","params":{"nothing":null,"scale":1.5}})");
  EXPECT_EQ(decodeText<ClipEffect>(encodeText(fx)), fx);

  fx.keys = std::map<std::string, std::vector<Keyframe>>{{"scale", {{0, 1}, {1, 2, "smooth"}}}};
  fx.source = "void main() {}";
  fx.data = "track";
  ClipEffect back = decodeText<ClipEffect>(encodeText(fx));
  EXPECT_EQ(back, fx);
  EXPECT_EQ(std::hash<ClipEffect>{}(back), std::hash<ClipEffect>{}(fx));

  // Parameters compare as JSON values: 2 and 2.0 are one number.
  ClipEffect a("fx-2", "blur", {{"amount", 2}}), b("fx-2", "blur", {{"amount", 2.0}});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ClipEffect>{}(a), std::hash<ClipEffect>{}(b));
  b.params["amount"] = 3;
  EXPECT_NE(a, b);

  EXPECT_EQ(decodeText<ClipEffect>(R"({"id":"fx-3","name":"blur","params":{}})").params.size(), 0u);
  try {
    decodeText<ClipEffect>(R"({"id":"fx-3","name":"blur"})");
    // Reached only if the decode did not throw, which would otherwise let the test pass without
    // checking the message.
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "params is required.");
  }
  EXPECT_THROW(decodeText<ClipEffect>(R"({"id":"fx-3","name":"blur","params":[]})"), KorvessanError);
  try {
    decodeText<ClipEffect>(R"({"id":"fx-3","name":"blur","params":{},"keys":{"x":[{"t":0}]}})");
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    // The message carries the whole path, through the map key and the array index, down to the
    // missing member.
    EXPECT_EQ(e.message(), "keys.x[0].v is required.");
  }
}

TEST(ClipTransition, FormAndDips) {
  FrameRate rate(30000, 1001);
  // An odd count shows the split: 5 / 2 is 2 frames before the cut, and the remaining 3 come
  // after, so none is lost to integer division.
  int64_t frames = 5;
  double before = (rate.frameDuration().scaled(frames / 2)).seconds();
  double after = (rate.frameDuration().scaled(frames - frames / 2)).seconds();
  ClipTransition t("dissolve", frames, before, after);
  EXPECT_DOUBLE_EQ(t.before, 2 * 1001.0 / 30000);
  EXPECT_DOUBLE_EQ(t.after, 3 * 1001.0 / 30000);
  JSONValue j = encode(t);
  // Only type, frames, before and after are written while the optional members are unset.
  EXPECT_EQ(j.size(), 4u);
  EXPECT_EQ(decode<ClipTransition>(j), t);

  t.type = "shader";
  t.file = "Transitions/flash.glsl";
  t.params = std::map<std::string, JSONValue>{{"strength", 0.5}};
  t.source = "void main() {}";
  EXPECT_EQ(decode<ClipTransition>(encode(t)), t);
  ClipTransition noParams = t;
  noParams.params.reset();
  EXPECT_NE(noParams, t);

  // The spelled-out std::pair fixes the element type for the braced rows after it. Dip names match
  // by exact case.
  for (auto [type, dip] : {std::pair{"dipToBlack", true},
                           {"dipToWhite", true},
                           {"dissolve", false},
                           {"DipToBlack", false},
                           {"diptowhite", false}}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(ClipTransition(type, 1, 0, 0).isDip(), dip);
  }
  for (const char* missing : {"type", "frames", "before", "after"}) {
    SCOPED_TRACE(missing);
    // Starts from a fresh copy each time, so exactly one required member is missing per round.
    JSONValue broken = j;
    broken.erase(missing);
    EXPECT_THROW(decode<ClipTransition>(broken), KorvessanError);
  }
}

TEST(FrameLayout, JSONForm) {
  FrameLayout l;
  l.kind = FrameLayout::Kind::sideBySide;
  EXPECT_EQ(encodeText(l),
            R"({"corner":"bottomRight","kind":"sideBySide","screen":"full","shape":"circle","size":"medium"})");
  // Only kind is required; the other four fall back to the same defaults that a new layout has.
  FrameLayout read = decodeText<FrameLayout>(R"({"kind":"you"})");
  EXPECT_EQ(read.kind, FrameLayout::Kind::you);
  EXPECT_EQ(read.corner, FrameLayout::Corner::bottomRight);
  EXPECT_EQ(read.size, FrameLayout::Size::medium);
  EXPECT_EQ(read.shape, FrameLayout::Shape::circle);
  EXPECT_EQ(read.screen, FrameLayout::Screen::full);

  l = decodeText<FrameLayout>(
      R"({"kind":"screen","corner":"topLeft","size":"large","shape":"wide","screen":"framed","name":"n","edge":"e"})");
  EXPECT_EQ(decodeText<FrameLayout>(encodeText(l)), l);
  EXPECT_EQ(std::hash<FrameLayout>{}(decodeText<FrameLayout>(encodeText(l))), std::hash<FrameLayout>{}(l));
  EXPECT_EQ(encode(l)["name"], "n");

  // Rejects a missing kind, a kind in the wrong case and an unknown size. A default stands in for
  // an absent member, not for a bad one.
  for (const char* bad : {R"({"corner":"topLeft"})", R"({"kind":"Screen"})", R"({"kind":"you","size":"huge"})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(decodeText<FrameLayout>(bad), KorvessanError);
  }
}

}  // namespace
