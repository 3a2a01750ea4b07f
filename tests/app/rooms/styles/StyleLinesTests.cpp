// The short texts of what a style holds and of its parts, on the sample
// styles and on the edges of each line.
#include "app/models/StyleSamples.hpp"
#include "app/rooms/styles/StyleDraft.hpp"
#include "app/rooms/styles/StyleLines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;

namespace {

// Returns a copy of the sample with this id. A missing one is recorded with ADD_FAILURE, because
// the ASSERT macros return without a value and can't be used in a function that has a result. The
// empty style then lets the test run on.
Style sampleNamed(const std::string& id) {
  for (Style& s : StyleSamples::styles())
    if (s.id == id) return s;
  ADD_FAILURE() << "no sample " << id;
  return {};
}

TEST(StyleHolds, RulesNamedLayoutsAndContentsJoined) {
  Style bare;
  bare.tokens = JSONValue::object();
  Style oneRule = bare;
  oneRule.tokens["rules"] = StyleSamples::rules({{"pace", "Keep it short."}});
  Style unnamedLayouts = bare;
  unnamedLayouts.tokens["layouts"] = JSONValue::array({{{"kind", "you"}}, {{"kind", "screen"}}});
  // Copied after the two unnamed layouts were set, so this style has three layouts. The expected
  // "Wide" shows that layouts are listed by name and that nameless ones are left out, not counted.
  Style someNamed = unnamedLayouts;
  someNamed.tokens["layouts"].push_back({{"name", "Wide"}, {"kind", "screen"}});
  someNamed.contents.fonts = {"a.ttf", "b.ttf"};
  struct Case {
    const char* name;
    Style style;
    std::string holds;
  };
  // The parts come in a fixed order, rules, then layout names, then contents, joined with " · ". A
  // part with nothing to say leaves no separator behind, and a count of one takes the singular, as
  // in "1 rule" beside "4 rules".
  const Case cases[] = {
      {"nothing", bare, ""},
      {"one rule", oneRule, "1 rule"},
      {"unnamed layouts only", unnamedLayouts, ""},
      {"a named layout and contents", someNamed, "Wide · 2 fonts"},
      {"desk-screen", sampleNamed("desk-screen"),
       "4 rules · Talking, Showing, Detail · 4 graphics · 2 sounds · a look"},
      {"desk-talk", sampleNamed("desk-talk"), "3 rules · 3 graphics · 1 transition · 2 sounds · a look"},
      {"long-walk", sampleNamed("long-walk"), "1 rule · 1 graphic · 1 music track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StyleDraft::holds(c.style), c.holds);
  }
}

TEST(StyleSectionTime, EachCombinationOfStartAndLength) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> at, length;
    std::optional<std::string> text;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, where rounding to even would
  // give 2. Infinity, NaN and 1e300, which no 64-bit integer can hold, give no text. With a start,
  // the end is start plus length: 3590 + 20 = 3610 seconds, or 1:00:10, and the hour shows just on
  // the side that reaches it.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, 0.5, "about 1 s"},
      {std::nullopt, 2.5, "about 3 s"},
      {std::nullopt, 9.5, "about 10 s"},
      {std::nullopt, 2.4, "about 2 s"},
      {std::nullopt, -2.5, "about -3 s"},
      {std::nullopt, inf, std::nullopt},
      {std::nullopt, std::nan(""), std::nullopt},
      {std::nullopt, 1e300, std::nullopt},
      {75, std::nullopt, "from 1:15"},
      {12, 18, "0:12–0:30"},
      {3590, 20, "59:50–1:00:10"},
  };
  for (const Case& c : cases) {
    // The -1 is a label for a missing value in the failure trace and doesn't reach the section.
    SCOPED_TRACE(::testing::Message() << c.at.value_or(-1) << " " << c.length.value_or(-1));
    StyleSection section;
    section.at = c.at;
    section.length = c.length;
    // Both sides are optional, so no text at all is told apart from an empty text.
    EXPECT_EQ(StyleEditor::sectionTime(section), c.text);
  }
}

TEST(StyleMoveLines, OneLineAPresentMoveInOrder) {
  StyleMoves none;
  EXPECT_TRUE(StyleEditor::moveLines(none).empty());

  StyleMoves emptyScales;
  // The move is present though its list of scales is empty. Being present is what earns a line, so
  // the line comes out with nothing before the ×.
  emptyScales.punchIn = StyleMoves::PunchIn{{}, std::nullopt};
  EXPECT_EQ(StyleEditor::moveLines(emptyScales), std::vector<std::string>{"Punch in × on jump cuts"});

  StyleMoves all;
  // The lines come out as punch in, emphasis, slow push, pauses, screen zooms, whatever the order
  // of these assignments.
  all.screenZoom = StyleMoves::Zoom{1.25, 2, 0.3, 0.3, 1};
  all.tightenPauses = StyleMoves::Pauses{0.35, 0.15};
  all.slowPush = StyleMoves::Push{1, 1.08, 6};
  all.emphasisPunch = StyleMoves::Emphasis{1.32, 20};
  // The scales are joined with dashes, so 1, 1.15 and 1.3 become "1–1.15–1.3×". Not all values are
  // shown: "thirds", the 20 of the emphasis, the starting 1 of the push and the last three numbers
  // of the zoom appear in no line.
  all.punchIn = StyleMoves::PunchIn{{1, 1.15, 1.3}, "thirds"};
  EXPECT_EQ(StyleEditor::moveLines(all),
            (std::vector<std::string>{"Punch in 1–1.15–1.3× on jump cuts", "Emphasis 1.32×",
                                      "Slow push to 1.08× on shots over 6 s", "Pauses over 0.35 s to 0.15 s",
                                      "Screen zooms 1.25–2×"}));

  // Six significant digits, as "%g" writes them.
  StyleMoves fine;
  // Six digits of 1.1234567 round to 1.12346. The same format drops trailing zeros, which is why
  // whole scales elsewhere read "1" and "2".
  fine.emphasisPunch = StyleMoves::Emphasis{1.1234567, std::nullopt};
  EXPECT_EQ(StyleEditor::moveLines(fine), std::vector<std::string>{"Emphasis 1.12346×"});

  EXPECT_EQ(StyleEditor::moveLines(sampleNamed("desk-screen").moves()),
            (std::vector<std::string>{"Punch in 1–1.15× on jump cuts", "Emphasis 1.32×"}));
}

TEST(StyleTransitionLine, HeadFramesAndSound) {
  struct Case {
    const char* name;
    std::string type;
    int64_t frames;
    std::optional<std::string> file, sound;
    std::string line;
  };
  // A shader is named by its file without folder and extension, with each word capitalised and the
  // rest lowered, so "soft LIGHT" becomes "Soft Light" and the tab between words stays. Other
  // types have just their first letter raised, so "zoomBlur" keeps its B. The match on "shader" is
  // exact in case. É takes two bytes in UTF-8, so raising the first byte alone wouldn't do.
  const Case cases[] = {
      {"a named type with a sound", "slide", 8, std::nullopt, "sounds/whoosh.wav", "Slide, 8 frames, whoosh under it"},
      {"a shader file", "shader", 10, "transitions/glint.glsl", "sounds/whoosh.wav",
       "Glint, 10 frames, whoosh under it"},
      {"a shader of several words", "shader", 6, "transitions/soft LIGHT\tleak.glsl", std::nullopt,
       "Soft Light\tLeak, 6 frames"},
      {"a shader without a file", "shader", 12, std::nullopt, std::nullopt, "Its own, 12 frames"},
      {"Shader is no shader", "Shader", 4, std::nullopt, std::nullopt, "Shader, 4 frames"},
      {"an empty type", "", 6, std::nullopt, std::nullopt, ", 6 frames"},
      {"one frame is still frames", "cut", 1, std::nullopt, std::nullopt, "Cut, 1 frames"},
      {"the rest of the type stays", "zoomBlur", 5, std::nullopt, std::nullopt, "ZoomBlur, 5 frames"},
      {"a first letter beyond ASCII", "éclair", 3, std::nullopt, std::nullopt, "Éclair, 3 frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyleTransition t;
    t.type = c.type;
    t.frames = c.frames;
    t.file = c.file;
    t.sound = c.sound;
    EXPECT_EQ(StyleEditor::transitionLine(t), c.line);
  }
  std::vector<std::string> lines;
  for (const StyleTransition& t : sampleNamed("desk-screen").transitions())
    lines.push_back(StyleEditor::transitionLine(t));
  EXPECT_EQ(lines, (std::vector<std::string>{"Slide, 8 frames, whoosh under it", "Glint, 10 frames, whoosh under it"}));
}

TEST(StyleSamples, ThreeSamplesAHouseAndTheirRules) {
  const auto styles = StyleSamples::styles();
  // Stops the test if the count is wrong, because the lines below index up to styles[2].
  ASSERT_EQ(styles.size(), 3u);
  const char* ids[] = {"desk-screen", "desk-talk", "long-walk"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(styles[i].id, ids[i]);
    EXPECT_EQ(styles[i].updatedAt, 0);
    EXPECT_EQ(styles[i].url, StyleSamples::folder() / ids[i]);
    EXPECT_EQ(styles[i].rules().front().id, "rule-1") << "ids restart in every sample";
  }
  std::vector<std::string> areas;
  for (const StyleRule& r : styles[1].rules()) areas.push_back(r.area);
  EXPECT_EQ(areas, (std::vector<std::string>{"pace", "picture", "avoid"}));
  EXPECT_EQ(StyleSamples::folder(), "/tmp/korvessan-sample-styles");

  EXPECT_EQ(StyleSamples::rules({}), JSONValue::array());
  // The whole text is compared, so it depends on the keys being written in alphabetical order. The
  // ids count up from 1 in the order the rules are given, across areas.
  EXPECT_EQ(json::dump(StyleSamples::rules({{"pace", "Short."}, {"avoid", "Dissolves."}})),
            R"([{"area":"pace","id":"rule-1","text":"Short."},{"area":"avoid","id":"rule-2","text":"Dissolves."}])");

  const Style house = StyleSamples::house();
  EXPECT_EQ(house.id, "house");
  EXPECT_EQ(house.name, "House style");
  EXPECT_EQ(house.url, StyleSamples::folder() / "house");
  ASSERT_EQ(house.rules().size(), 2u);
  EXPECT_EQ(house.rules()[0].text, "Text never covers my face.");
  EXPECT_EQ(house.rules()[1].area, "captions");

  struct Case {
    std::optional<std::string> id;
    std::optional<std::string> style;
  };
  for (const Case& c :
       {Case{std::nullopt, std::nullopt}, Case{"no-such", std::nullopt}, Case{"long-walk", "long-walk"}}) {
    SCOPED_TRACE(c.id.value_or("(none)"));
    const AppliedStyle applied = StyleSamples::applied(c.id);
    // The house is there in each case, with a style, without one, or with an id that no sample
    // has. An unknown id gives no style and is not an error.
    EXPECT_EQ(applied.house, house);
    EXPECT_EQ(applied.style ? std::optional(applied.style->id) : std::nullopt, c.style);
  }
}

}  // namespace
