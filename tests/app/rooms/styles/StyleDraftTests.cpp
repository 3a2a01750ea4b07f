// Drafts of styles: equality and hashing, the rule being typed, and saving
// into a real styles folder through the library.
#include "app/models/StyleSamples.hpp"
#include "app/rooms/styles/StyleDraft.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// Gives back the message of a KorvessanError, or "(no error)" when the call goes through, so one
// EXPECT_EQ checks both that a save was refused and its exact sentence. An exception of another
// type isn't caught here and goes on to GoogleTest, which fails the test.
std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const KorvessanError& e) {
    return e.message();
  }
  return "(no error)";
}

TEST(StyleDraftValue, EveryFieldCountsForEqualityAndHash) {
  StyleDraft base;
  base.id = "desk-talk";
  base.name = "Desk Talk";
  base.rules = {StyleRule{"rule-1", "pace", "Short.", std::nullopt}};
  const std::hash<StyleDraft> hash;
  struct Case {
    const char* name;
    std::function<void(StyleDraft&)> change;
  };
  // Each case changes one thing on a fresh copy of base, so a field that drops out of operator==
  // or of the hash is reported under its own name.
  const Case cases[] = {
      {"pending", [](StyleDraft& d) { d.pending = "x"; }},
      {"pending area", [](StyleDraft& d) { d.pendingArea = "pace"; }},
      {"a style", [](StyleDraft& d) { d.style = StyleSamples::styles()[1]; }},
      {"a rule's kept",
       [](StyleDraft& d) {
         // The base rule has no kept value, so this goes from none to a value inside a rule. A
         // hash that took in just the number of rules would miss it.
         d.rules[0].kept = StyleRule::Kept{"Film", std::nullopt, 3};
       }},
      {"summary", [](StyleDraft& d) { d.summary = "s"; }},
      {"id", [](StyleDraft& d) { d.id = "other"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyleDraft changed = base;
    c.change(changed);
    EXPECT_NE(changed, base);
    // Unequal values may share a hash in general. The check can ask for more because its inputs
    // are few and fixed.
    EXPECT_NE(hash(changed), hash(base));
  }
  StyleDraft same = base;
  EXPECT_EQ(same, base) << "both without a style";
  EXPECT_EQ(hash(same), hash(base));

  // A style equal by value hashes alike, negative zero as zero.
  StyleDraft a = base, b = base;
  a.style = StyleSamples::styles()[0];
  b.style = StyleSamples::styles()[0];
  // 0.0 and -0.0 compare equal but differ in their sign bit, so a hash over the raw bytes would
  // break the rule that equal values hash alike.
  b.style->updatedAt = -0.0;
  EXPECT_EQ(a, b);
  EXPECT_EQ(hash(a), hash(b));

  const std::hash<StyleDraft::Written> writtenHash;
  StyleDraft pendingOnly = base;
  pendingOnly.pending = "typing";
  EXPECT_EQ(pendingOnly.written(), base.written()) << "what is being typed is not written";
  EXPECT_EQ(writtenHash(pendingOnly.written()), writtenHash(base.written()));
}

TEST(StyleDraftValue, NewDraftsAndDraftsOfStyles) {
  const StyleDraft one = StyleDraft::makeNew(), two = StyleDraft::makeNew();
  EXPECT_NE(one.id, two.id);
  EXPECT_TRUE(one.isNew());
  EXPECT_TRUE(two.isNew());
  // The prefix "new-" takes 4 characters and 36 follow. The loop below accepts hyphens, digits and
  // capitals there, so a lower-case letter fails.
  ASSERT_EQ(one.id.size(), 4u + 36u);
  EXPECT_EQ(one.id.substr(0, 4), "new-");
  for (char ch : one.id.substr(4)) EXPECT_TRUE(ch == '-' || std::isdigit(ch) || std::isupper(ch)) << one.id;
  EXPECT_EQ(one.pendingArea, "general");

  const StyleDraft house = StyleDraft::of(StyleSamples::house());
  EXPECT_FALSE(house.isNew());
  EXPECT_EQ(house.id, "house");
  EXPECT_EQ(house.rules.size(), 2u);
  EXPECT_EQ(house.pending, "");
  EXPECT_EQ(house.pendingArea, "general");
}

TEST(StyleDraftPending, TrimmedTextIntoItsArea) {
  // When text is none the pending rule must be refused, and ruleArea is then not looked at.
  struct Case {
    const char* name;
    std::string pending, area;
    std::optional<std::string> text;  // none: no rule
    std::string ruleArea;
  };
  // The area is put in order on its way into the rule: "Captions " is trimmed and lower-cased to
  // "captions", and "mood", which is no known area, falls back to "general". The draft's own
  // pendingArea stays as it was typed.
  const Case cases[] = {
      {"only spaces and a line break", "  \n ", "pace", std::nullopt, ""},
      {"words with spaces round them", "  Keep captions short. \n", "Captions ", "Keep captions short.", "captions"},
      {"an unknown area", "Warm.", "mood", "Warm.", "general"},
      {"a tab before the area", "Slow.", "\tpace", "Slow.", "pace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyleDraft draft = StyleDraft::makeNew();
    draft.pending = c.pending;
    draft.pendingArea = c.area;
    draft.addPending();
    if (!c.text) {
      EXPECT_TRUE(draft.rules.empty());
      EXPECT_EQ(draft.pending, c.pending) << "what was typed stays";
      // No rule was added, so the checks on rules[0] below must not run.
      continue;
    }
    ASSERT_EQ(draft.rules.size(), 1u);
    EXPECT_EQ(draft.rules[0].text, *c.text);
    EXPECT_EQ(draft.rules[0].area, c.ruleArea);
    EXPECT_EQ(draft.rules[0].id.substr(0, 5), "rule-");
    EXPECT_FALSE(draft.rules[0].kept);
    EXPECT_EQ(draft.pending, "");
    EXPECT_EQ(draft.pendingArea, c.area) << "the next rule goes to the same area";
  }
  StyleDraft two = StyleDraft::makeNew();
  for (const char* text : {"One.", "Two."}) {
    two.pending = text;
    two.addPending();
  }
  ASSERT_EQ(two.rules.size(), 2u);
  EXPECT_EQ(two.rules[1].text, "Two.");
  // The two rules are added right after each other and still need different ids.
  EXPECT_NE(two.rules[0].id, two.rules[1].id);
}

class StyleDraftSave : public ::testing::Test {
protected:
  korvessan::testing::TestFolder temp;
  // Neither "made" nor "Styles" is created by the fixture, so the first save has to make both
  // levels.
  fs::path styles() const { return temp.path() / "made" / "Styles"; }
  // Parses style.json straight from the disk, so a check on it doesn't depend on the Style that
  // save returned.
  static JSONValue tokensOf(const fs::path& folder) {
    std::ifstream in(folder / "style.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
  }
};

TEST_F(StyleDraftSave, ANewStyleMadeFromItsName) {
  StyleDraft draft = StyleDraft::makeNew();
  draft.name = "  Desk Talk\t";
  draft.summary = " Quick explainers. ";
  draft.pending = "Tighten pauses.";
  draft.pendingArea = "pace";
  draft.addPending();
  // Pushed straight into the rules, because addPending would refuse blank text. It is save itself
  // that has to leave this one out.
  draft.rules.push_back(StyleRule{"rule-blank", "general", " \n", std::nullopt});
  const Style saved = draft.save(styles());
  // The id comes from the trimmed name, "  Desk Talk\t" to "Desk Talk" to "desk-talk", and it also
  // names the folder read below.
  EXPECT_EQ(saved.id, "desk-talk");
  EXPECT_EQ(saved.name, "Desk Talk");
  EXPECT_EQ(saved.summary, "Quick explainers.");
  ASSERT_EQ(saved.rules().size(), 1u) << "a blank rule isn't written";
  EXPECT_EQ(saved.rules()[0].text, "Tighten pauses.");
  const JSONValue tokens = tokensOf(styles() / "desk-talk");
  EXPECT_EQ(tokens["name"], "Desk Talk");
  EXPECT_EQ(tokens["rules"].size(), 1u);
  // Saving doesn't turn the draft into a saved one. To go on editing what was written, make a new
  // draft with StyleDraft::of from the returned Style, as the next test does.
  EXPECT_TRUE(draft.isNew()) << "the draft itself is left as it was";
}

TEST_F(StyleDraftSave, RefusalsAndTheHouseStyle) {
  StyleDraft blank = StyleDraft::makeNew();
  blank.name = "   ";
  EXPECT_EQ(errorOf([&] { blank.save(styles()); }), "A new style needs a name.");
  EXPECT_TRUE(fs::is_directory(styles())) << "the folder is made first";

  // The house keeps its own name and summary; only its rules are written.
  StyleDraft house = StyleDraft::of(StyleLibrary::house(styles()));
  house.name = "Mine";
  house.summary = "Changed";
  house.pending = "Text never covers my face.";
  house.addPending();
  const Style savedHouse = house.save(styles());
  EXPECT_EQ(savedHouse.name, "House style");
  EXPECT_EQ(savedHouse.summary, "");
  // Read from the folder again and not from the returned value. The count of 1 also shows that the
  // house had no rules here before this save.
  ASSERT_EQ(StyleLibrary::house(styles()).rules().size(), 1u);
  EXPECT_EQ(StyleLibrary::house(styles()).rules()[0].text, "Text never covers my face.");

  // A style whose folder went.
  StyleDraft made = StyleDraft::makeNew();
  made.name = "Long Walk";
  // A draft made from a saved Style is not new, so its next save looks for the folder of its id
  // and doesn't make one.
  StyleDraft existing = StyleDraft::of(made.save(styles()));
  fs::remove_all(styles() / "long-walk");
  existing.summary = "Slow.";
  EXPECT_EQ(errorOf([&] { existing.save(styles()); }), "There's no style long-walk. korvessan_styles lists them.");
  // The refusal must come before anything is written, or a removed style would come back half
  // made.
  EXPECT_FALSE(fs::exists(styles() / "long-walk"));

  // An existing style with its name typed away keeps its name.
  StyleDraft again = StyleDraft::makeNew();
  again.name = "Desk";
  StyleDraft named = StyleDraft::of(again.save(styles()));
  // A blank name is refused for a new draft, but here the saved name "Desk" stands in for it and
  // the other edits are still written.
  named.name = " ";
  named.summary = "Now with a summary";
  const Style kept = named.save(styles());
  EXPECT_EQ(kept.name, "Desk");
  EXPECT_EQ(kept.summary, "Now with a summary");
}

}  // namespace
