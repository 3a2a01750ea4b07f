/*
 * Checks how a style's loosely typed JSON tokens and its guide text turn into typed values, and
 * how two styles combine. Small helpers build a Style in memory or write a guide into a test
 * folder, and the tests compare what the readers return. Reading is forgiving: a bad entry is
 * dropped or given a default instead of raising an error, though how much is lost with it differs
 * from one kind of data to another. The later tests lay a chosen style over a house style and the
 * standard moves, so they build on the reading rules pinned earlier.
 */
#include "core/styles/Style.hpp"

#include "core/styles/StyleLibrary.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan::testing::styletest {
namespace {

namespace fs = std::filesystem;

// The parent folders are made first because ofstream creates a file but not its folders. Binary
// mode keeps bytes and line ends exactly as given, and the unnamed stream closes at the end of the
// statement, so a read right after it sees the whole text.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The id and name are fixed so that a test varies just the tokens and the folder. With the default
// empty url the style has no folder, and so no guide to take rules from.
Style styleOf(const JSONValue& tokens, const fs::path& url = {}) {
  Style s;
  s.id = "s";
  s.url = url;
  s.name = "S";
  s.tokens = tokens;
  return s;
}

TEST(StyleTest, RulesReadEachEntryOnItsOwn) {
  // Five entries give three rules: the number 3 and the entry with blank text are dropped. The
  // area " PACE " is trimmed and lower-cased to "pace", and the last entry keeps its own id. Its
  // kept mark, which holds a film and nothing else, is dropped without losing the rule.
  const JSONValue tokens = {{"rules",
                             {"Cut on the beat.",
                              {{"area", " PACE "}, {"text", "Hold wides."}},
                              3,
                              {{"text", "   "}},
                              {{"id", "mine"}, {"text", "Never dissolve."}, {"kept", {{"film", "Harbour"}}}}}}};
  const std::vector<StyleRule> rules = styleOf(tokens).rules();
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0], (StyleRule{"rule-1", "general", "Cut on the beat.", std::nullopt}));
  EXPECT_EQ(rules[1], (StyleRule{"rule-2", "pace", "Hold wides.", std::nullopt}));
  EXPECT_EQ(rules[2], (StyleRule{"mine", "general", "Never dissolve.", std::nullopt}));

  struct Case {
    const char* name;
    JSONValue entry;
    std::optional<StyleRule> rule;
  };
  // Blank text is judged narrowly: a lone tab gives no rule, yet a lone line break does, and "
  // wide  " keeps its spaces. An unknown or non-text area falls back to "general", while an id
  // that is present but empty stays empty and isn't replaced by "rule-1".
  const std::vector<Case> cases = {
      {"spaces kept", "  wide  ", StyleRule{"rule-1", "general", "  wide  ", std::nullopt}},
      {"a line break is words", "\n", StyleRule{"rule-1", "general", "\n", std::nullopt}},
      {"tab only", "\t", std::nullopt},
      {"capital area", {{"text", "x"}, {"area", "COLOR"}}, StyleRule{"rule-1", "color", "x", std::nullopt}},
      {"unknown area", {{"text", "x"}, {"area", "colour"}}, StyleRule{"rule-1", "general", "x", std::nullopt}},
      {"area not text", {{"text", "x"}, {"area", 4}}, StyleRule{"rule-1", "general", "x", std::nullopt}},
      {"empty own id", {{"text", "x"}, {"id", ""}}, StyleRule{"", "general", "x", std::nullopt}},
      {"kept mark",
       {{"text", "x"}, {"kept", {{"film", "F"}, {"at", 5}, {"note", "n"}}}},
       StyleRule{"rule-1", "general", "x", StyleRule::Kept{"F", std::string("n"), 5}}},
      {"null", nullptr, std::nullopt},
      {"list", {1, 2}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is the entry's position counted from 0, and a rule without an id is
    // numbered from 1, which is why position 0 gives "rule-1".
    EXPECT_EQ(StyleRule::read(c.entry, 0), c.rule);
  }
}

TEST(StyleTest, RulesComeFromTheGuideOnlyWithoutAList) {
  TestFolder folder;
  writeFile(folder / "guide.md", "## Pace\n- Hold wides.\n");
  // Text, a missing key and an object all count as having no list, so the guide is used. The inner
  // {{"a", 1}} becomes a JSON object, not an array, because its one element is a pair that starts
  // with a string.
  for (const JSONValue& tokens : {JSONValue{{"rules", "x"}}, JSONValue::object(), JSONValue{{"rules", {{"a", 1}}}}}) {
    SCOPED_TRACE(tokens.dump());
    const auto rules = styleOf(tokens, folder.path()).rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0], (StyleRule{"rule-1", "pace", "Hold wides.", std::nullopt}));
  }
  // An empty array is still a list. It means no rules, and the guide's bullet must not come back
  // in its place.
  EXPECT_TRUE(styleOf({{"rules", JSONValue::array()}}, folder.path()).rules().empty());
  // A change to the guide shows at once.
  writeFile(folder / "guide.md", "Plain words.\n");
  EXPECT_EQ(styleOf(JSONValue::object(), folder.path()).rules().at(0).text, "Plain words.");
  // The bytes FF and FE can't occur in UTF-8, so the guide reads as empty text even though the
  // file is there.
  writeFile(folder / "guide.md", std::string("\xff\xfe bad"));
  EXPECT_EQ(styleOf(JSONValue::object(), folder.path()).guide(), "");
}

TEST(StyleTest, GuidesReadAsRules) {
  struct Case {
    const char* name;
    std::string guide;
    std::vector<std::pair<std::string, std::string>> rules;  // area, text
  };
  // Blank lines and bullets part the rules, and other lines join with a space. "##Pace" and "###
  // Pace" aren't headings, so they end up as one rule's text. With Windows line ends a line
  // holding just "\r" isn't blank, which joins "Hold." and "More."; the heading "Pace\r" matches
  // no area and gives "general", while in "Pace and rhythm\r" the first word is intact and gives
  // "pace". The template's own prompts give no rules, even with a typographic apostrophe.
  const std::vector<Case> cases = {
      {"untouched template with a summary",
       StyleLibrary::guideTemplate("Mine", "For talks."),
       {{"general", "For talks."}}},
      {"untouched template", StyleLibrary::guideTemplate("Mine", ""), {}},
      {"heading of several words", "## Pace and rhythm\nHold.\n", {{"pace", "Hold."}}},
      {"not headings", "## Sound\n##Pace\n### Pace\n", {{"sound", "##Pace ### Pace"}}},
      {"british spelling", "## Colour\nWarm.\n## Color\nCool.\n", {{"general", "Warm."}, {"color", "Cool."}}},
      {"lone hash", "Before\n\n#\n\nAfter\n#\nJoined\n", {{"general", "Before"}, {"general", "After # Joined"}}},
      {"title ends a paragraph", "One\n# My style\nTwo\n", {{"general", "One"}, {"general", "Two"}}},
      {"bullet and its continuation", "- First\n  more\n\nplain\n", {{"general", "First more"}, {"general", "plain"}}},
      {"indented bullet and numbers", "  - A\n1. First\n", {{"general", "A 1. First"}}},
      {"bold", "**Never** use whooshes\n", {{"general", "Never use whooshes"}}},
      {"twice", "Same\n\nSame\n", {{"general", "Same"}, {"general", "Same"}}},
      {"typographic apostrophe", "What this style is, and the videos it’s for.\n", {}},
      {"windows line ends",
       "## Pace\r\nHold.\r\n\r\nMore.\r\n## Pace and rhythm\r\n- Tight.\r\n",
       {{"general", "Hold.\r \r More.\r"}, {"pace", "Tight.\r"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<StyleRule> rules = StyleLibrary::rulesFromGuide(c.guide);
    // Stops the case here when the counts differ, since the loop below indexes both lists by the
    // same number.
    ASSERT_EQ(rules.size(), c.rules.size());
    for (size_t i = 0; i < rules.size(); ++i) {
      // Ids count the rules that came out, not the lines of the guide, so they run without gaps.
      EXPECT_EQ(rules[i].id, "rule-" + std::to_string(i + 1));
      EXPECT_EQ(rules[i].area, c.rules[i].first);
      EXPECT_EQ(rules[i].text, c.rules[i].second);
      EXPECT_FALSE(rules[i].kept);
    }
  }
  // Calling rfind with position 0 can match just at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(StyleLibrary::guideTemplate("N", "").rfind(
                "# N\n\nWhat this style is, and the videos it's for.\n\n## Pace\nHow", 0),
            0u);
  EXPECT_EQ(StyleRule::labelOf("pace"), "Pace");
  // A label is looked up by the exact lower-case key, so "Pace" falls back to "General". Trimming
  // and lower-casing belong to areaOf, checked below.
  EXPECT_EQ(StyleRule::labelOf("Pace"), "General");
  EXPECT_EQ(StyleRule::labelOf(""), "General");
  ASSERT_EQ(StyleRule::areas().size(), 11u);
  EXPECT_EQ(StyleRule::areas().back(), (std::pair<std::string, std::string>{"avoid", "Avoid"}));
  // A trailing line break isn't trimmed, so "pace\n" matches no area, while a no-break space and a
  // tab are trimmed and "Pace" is found.
  EXPECT_EQ(StyleRule::areaOf(std::string("pace\n")), "general");
  EXPECT_EQ(StyleRule::areaOf(std::string("\u00a0Pace\t")), "pace");
}

TEST(StyleTest, ListsSkipWhatDoesNotRead) {
  // Each entry is judged alone, so a bad one costs nothing but itself. A layout needs a name and a
  // known kind. A still has to sit under "stills/" in lower case, with no "..", hidden name or
  // doubled slash. A source number of 1.5 drops its whole example, and a section without both a
  // name and a what is dropped too.
  const Style s = styleOf({
      {"layouts",
       {{{"kind", "screen"}},
        {{"kind", "screenAndYou"}, {"name", "Corner"}},
        {{"kind", "cinema"}, {"name", "Bad"}},
        {{"kind", "you"}, {"name", "Close"}}}},
      {"examples",
       {{{"still", "stills/a.jpg"}, {"text", "A"}},
        {{"still", "stills/b.jpg"}, {"text", "B"}, {"area", "PACE"}, {"id", "b"}, {"source", 1}, {"at", 2.5}},
        {{"still", "stills/../x.jpg"}, {"text", "up"}},
        {{"still", "/stills/x.jpg"}, {"text", "root"}},
        {{"still", "other/x.jpg"}, {"text", "outside"}},
        {{"still", "Stills/x.jpg"}, {"text", "capital"}},
        {{"still", "stills/.x.jpg"}, {"text", "hidden"}},
        {{"still", "stills//x.jpg"}, {"text", "doubled"}},
        {{"still", "stills/c.jpg"}, {"text", "fraction"}, {"source", 1.5}}}},
      {"structure",
       {{{"name", ""}, {"what", "x"}}, {{"name", "Hook"}}, {{"name", "Open"}, {"what", "Fast"}, {"at", 0}}}},
      {"sources", {{{"by", "no title"}}, {{"title", "One"}}, {{"title", "Two"}, {"studiedAt", 5}}}},
  });
  const auto layouts = s.layouts();
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[0].name, "Corner");
  // The "Corner" entry names no corner, so this is the default.
  EXPECT_EQ(layouts[0].corner, FrameLayout::Corner::bottomRight);
  EXPECT_EQ(layouts[1].kind, FrameLayout::Kind::you);

  const auto examples = s.examples();
  ASSERT_EQ(examples.size(), 2u);
  // An example without an id takes its still's path as the id, and a missing area becomes
  // "general".
  EXPECT_EQ(examples[0], (StyleExample{"stills/a.jpg", "stills/a.jpg", "general", "A", std::nullopt, std::nullopt}));
  // An example's area stays as written, "PACE", unlike a rule's area, which is lower-cased.
  EXPECT_EQ(examples[1], (StyleExample{"b", "stills/b.jpg", "PACE", "B", 1, 2.5}));

  const auto sections = s.structure();
  ASSERT_EQ(sections.size(), 1u);
  // A start of 0 is a real time and must not be taken for a missing one.
  EXPECT_EQ(sections[0], (StyleSection{"Open", 0.0, std::nullopt, "Fast"}));

  const auto sources = s.sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].title, "One");
  EXPECT_EQ(sources[1].studiedAt, 5);

  // What was measured reads as a study document, or the source is skipped.
  VideoStudy study;
  study.title = "Night";
  // Encoding a source made from a study gives tokens that should read back, and the extra key
  // added next shows whether unknown measures survive the trip.
  JSONValue measured = encode(StyleSource::fromStudy(study));
  measured["measured"]["free"] = "kept";
  // Having just a title isn't enough for a study, and 3 isn't an object, so the first two sources
  // are skipped whole even though both have a title.
  const Style studied = styleOf({{"sources",
                                  {{{"title", "Not a study"}, {"measured", {{"title", "Night"}}}},
                                   {{"title", "Not an object"}, {"measured", 3}},
                                   measured}}});
  const auto read = studied.sources();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].title, "Night");
  ASSERT_TRUE(read[0].measured);
  // The unknown key is still there, so the measures are held as the JSON that was given and not
  // cut down to the fields a study knows.
  EXPECT_EQ((*read[0].measured)["free"], "kept");

  // Tokens of null, plain text, or an object where a list belongs give empty lists and no
  // exception.
  for (const JSONValue& tokens : {JSONValue(nullptr), JSONValue("text"), JSONValue{{"layouts", {{"a", 1}}}}}) {
    const Style bare = styleOf(tokens);
    EXPECT_TRUE(bare.layouts().empty() && bare.examples().empty() && bare.structure().empty() &&
                bare.sources().empty() && bare.transitions().empty());
  }
}

TEST(StyleTest, ASourceFromAStudyKeepsItsMeasuresWithoutShotsOrEffects) {
  // This document has no pace or picture, so it wouldn't read as a full study; building a source
  // from it doesn't require that.
  const JSONValue study = {{"title", "Night"},          {"by", "Ann"},
                           {"studiedAt", 17.5},         {"seconds", 60},
                           {"shots", {{{"start", 0}}}}, {"sound", {{"loudness", -15}, {"effects", {"whoosh"}}}}};
  const StyleSource source = StyleSource::fromStudy(study);
  EXPECT_EQ(source.title, "Night");
  EXPECT_EQ(source.by, "Ann");
  EXPECT_FALSE(source.link);
  EXPECT_EQ(source.studiedAt, 17.5);
  ASSERT_TRUE(source.measured);
  // The shots are emptied, not removed. A study without a "shots" key doesn't read, and a source
  // whose measures don't read is skipped.
  EXPECT_EQ((*source.measured)["shots"], JSONValue::array());
  EXPECT_EQ((*source.measured)["sound"], (JSONValue{{"loudness", -15}}));
  EXPECT_EQ((*source.measured)["seconds"], 60);
}

TEST(StyleTest, MovesReadWholeOrNotAtAll) {
  struct Case {
    const char* name;
    JSONValue tokens;
    StyleMoves moves;
  };
  StyleMoves pushOnly;
  pushOnly.slowPush = StyleMoves::Push{1, 1.1, 5};
  StyleMoves pace;
  pace.tightenPauses = StyleMoves::Pauses{0.5, 0.2};
  // Starts as a copy of the push, so this value expects a push and pauses together, with the pause
  // numbers from "moves" and not those from "pace".
  StyleMoves both = pushOnly;
  both.tightenPauses = StyleMoves::Pauses{0.4, 0.1};
  // The "moves" object reads whole or not at all: a slowPush without longerThan also hides the
  // valid punchIn beside it. Pauses may come from the older-looking "pace" key too, but when both
  // give them, 0.4 and 0.1 from "moves" beat 0.5 and 0.2.
  const std::vector<Case> cases = {
      {"none", JSONValue::object(), StyleMoves{}},
      {"one malformed move hides the rest",
       {{"moves", {{"punchIn", {{"scales", {1, 1.2}}}}, {"slowPush", {{"from", 1}, {"to", 1.1}}}}}},
       StyleMoves{}},
      {"a push", {{"moves", {{"slowPush", {{"from", 1}, {"to", 1.1}, {"longerThan", 5}}}}}}, pushOnly},
      {"pace", {{"pace", {{"tightenPauses", {{"longerThan", 0.5}, {"to", 0.2}}}}}}, pace},
      {"pace half given", {{"pace", {{"tightenPauses", {{"longerThan", 0.5}}}}}}, StyleMoves{}},
      {"moves win over pace",
       {{"moves",
         {{"slowPush", {{"from", 1}, {"to", 1.1}, {"longerThan", 5}}},
          {"tightenPauses", {{"longerThan", 0.4}, {"to", 0.1}}}}},
        {"pace", {{"tightenPauses", {{"longerThan", 0.5}, {"to", 0.2}}}}}},
       both},
      {"not an object", {{"moves", {1, 2}}}, StyleMoves{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(styleOf(c.tokens).moves(), c.moves);
  }

  StyleMoves mine;
  mine.punchIn = StyleMoves::PunchIn{{1, 1.3}, std::nullopt};
  StyleMoves base;
  base.punchIn = StyleMoves::PunchIn{{1, 1.15}, std::string("center")};
  base.slowPush = StyleMoves::Push{1, 1.05, 8};
  const StyleMoves over = mine.over(base);
  // Laying one set over another picks whole moves and doesn't mix their fields: the result keeps
  // 1.3 and has no keepIn, although the base's punchIn has "center".
  EXPECT_EQ(over.punchIn, mine.punchIn);
  EXPECT_EQ(over.slowPush, base.slowPush);
  // Neither side sets this move, so it stays unset. Standard values come in just when the standard
  // set is laid underneath, as in the next lines.
  EXPECT_FALSE(over.screenZoom);
  const StyleMoves all = StyleMoves{}.over(StyleMoves::standard());
  EXPECT_TRUE(all.punchIn && all.emphasisPunch && all.slowPush && all.tightenPauses && all.screenZoom);
  EXPECT_EQ(StyleMoves::standard().screenZoom, (StyleMoves::Zoom{1.4, 2.0, 0.6, 0.5, 1.5}));
  EXPECT_EQ(StyleMoves::standard().emphasisPunch, (StyleMoves::Emphasis{1.3, 45.0}));
}

TEST(StyleTest, TransitionsReadLeniently) {
  // Three of seven entries survive. "Saved" names a technique, so it needs neither type nor
  // frames; the others need a name and a whole number of frames above 0, which rules out the
  // missing, 0 and 12.5 frame counts.
  const Style s = styleOf({{"transitions",
                            {{{"name", "Saved"}, {"technique", "flash"}},
                             {{"name", "NoFrames"}, {"type", "push"}},
                             {{"name", "Zero"}, {"type", "push"}, {"frames", 0}},
                             {{"name", "Twelve"}, {"type", "push"}, {"frames", 12}},
                             {{"name", "Half"}, {"type", "push"}, {"frames", 12.5}},
                             {{"type", "push"}, {"frames", 12}},
                             {{"name", "Twelve"}, {"type", "wipe"}, {"frames", 6}}}}});
  const auto list = s.transitions();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].type, "technique");
  EXPECT_EQ(list[0].frames, 0);
  EXPECT_FALSE(list[0].params);
  EXPECT_EQ(list[1].frames, 12);
  // Both entries named "Twelve" stay, in their order, because the list doesn't remove duplicates.
  EXPECT_EQ(list[2].type, "wipe");
  EXPECT_TRUE(styleOf({{"transitions", {{"name", "x"}}}}).transitions().empty());
}

TEST(StyleTest, TheAppliedStyleLetsTheChosenStyleWin) {
  Style house = styleOf(
      {{"rules", {"House rule."}},
       {"layouts", {{{"kind", "you"}, {"name", "B"}}}},
       {"transitions",
        {{{"name", "B"}, {"type", "push"}, {"frames", 6}}, {{"name", "flash"}, {"type", "dipToWhite"}, {"frames", 4}}}},
       {"moves", {{"punchIn", {{"scales", {1, 1.15}}, {"keepIn", "center"}}}}}});
  house.id = "house";
  house.name = "House style";
  Style chosen = styleOf({{"layouts", {{{"kind", "screen"}, {"name", "A"}}}},
                          {"transitions",
                           {{{"name", "Flash"}, {"type", "wipe"}, {"frames", 3}},
                            {{"name", "trailing "}, {"type", "wipe"}, {"frames", 3}}}},
                          {"moves", {{"punchIn", {{"scales", {1, 1.3}}}}}}});
  chosen.id = "mine";
  chosen.name = "Mine";

  const AppliedStyle none{house, std::nullopt};
  ASSERT_EQ(none.rules().size(), 1u);
  EXPECT_EQ(none.rules()[0].styleID, "house");
  EXPECT_EQ(none.layouts().size(), 1u);
  EXPECT_EQ(none.moves().punchIn->keepIn, "center");
  EXPECT_EQ(none.moves().slowPush, StyleMoves::standard().slowPush);

  const AppliedStyle both{house, chosen};
  ASSERT_EQ(both.rules().size(), 1u);  // the chosen style has none of its own
  // The chosen style's layouts replace the house's as a whole, so layout "B" can't be found any
  // more.
  ASSERT_EQ(both.layouts().size(), 1u);
  EXPECT_EQ(both.layouts()[0].name, "A");
  EXPECT_FALSE(both.layout("B"));
  // A query is trimmed of spaces and tabs and compared without regard to case, but a line break in
  // it is not trimmed.
  EXPECT_EQ(both.layout(" \ta ")->name, "A");
  EXPECT_FALSE(both.layout("a\n"));
  ASSERT_EQ(both.transitions().size(), 2u);
  // Lookup of a single transition falls back to the house style, unlike layouts, and the result
  // carries the style it came from.
  auto b = both.transition("B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->style.id, "house");
  auto flash = both.transition("\t FLASH ");
  ASSERT_TRUE(flash);
  EXPECT_EQ(flash->style.id, "mine");
  EXPECT_EQ(flash->transition.type, "wipe");
  // The query is trimmed but the stored name is compared as it stands, so "trailing" doesn't equal
  // "trailing ".
  EXPECT_FALSE(both.transition("trailing"));
  EXPECT_FALSE(both.transition("flash\n"));
  EXPECT_EQ(both.moves().punchIn, (StyleMoves::PunchIn{{1, 1.3}, std::nullopt}));
  EXPECT_EQ(both.moves().screenZoom, StyleMoves::standard().screenZoom);

  Style broken = chosen;
  // This replaces the whole "moves" object with one malformed move, so the chosen style offers no
  // moves at all and the house's punchIn shows through with its "center".
  broken.tokens["moves"] = {{"screenZoom", {{"min", 1}}}};
  const AppliedStyle withBroken{house, broken};
  EXPECT_EQ(withBroken.moves().punchIn->keepIn, "center");
  const AppliedStyle plain{styleOf(JSONValue::object()), std::nullopt};
  EXPECT_EQ(plain.moves(), StyleMoves::standard());
}

TEST(StyleTest, StylesCompareByEveryField) {
  Style a = styleOf({{"colors", {{"accent", "#FFC800"}}}});
  Style b = a;
  EXPECT_EQ(a, b);
  // One digit changed deep inside the tokens is enough to make two styles unequal.
  b.tokens["colors"]["accent"] = "#FFC801";
  EXPECT_NE(a, b);
  EXPECT_TRUE(styleOf(JSONValue::object()).rules().empty());  // no folder, no guide
}

}  // namespace
}  // namespace korvessan::testing::styletest
