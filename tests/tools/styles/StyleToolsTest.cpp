// The style tools on a real film and a real Styles folder: which paths the
// agent may copy from, what a style answers on its own and under the film,
// its example stills as images, and a save's studies and missing stills.

#include "../runtime/FilmFixture.hpp"

#include "core/json/Coding.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/styles/VideoStudy.hpp"
#include "tools/styles/StyleTools.hpp"

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Runs the style tools against a Styles folder of the test's own. `call` and `refusal` go through
// the runtime, `unchecked` goes straight to the tool, and each of the last two turns a thrown
// error into a value the test can inspect.
class StyleTool : public FilmFixture {
protected:
  // The override is set after the base has set up, and before a test can look up a style, so
  // lookups land under the test's folder.
  void SetUp() override {
    FilmFixture::SetUp();
    styles = folder / "Styles";
    LibraryFolders::setStylesFolderOverride(styles);
  }
  // The override isn't held by the fixture object, so it has to be cleared here or the next test
  // would look for styles in this one's folder.
  void TearDown() override {
    LibraryFolders::setStylesFolderOverride(std::nullopt);
    FilmFixture::TearDown();
  }
  // Parent folders are made as needed. The stream is a temporary, closed at the end of its
  // statement, so the text is on disk before the caller goes on.
  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  ToolResponse call(const std::string& tool, const JSONValue& arguments = JSONValue::object()) {
    return runtime->invoke(tool, arguments);
  }
  // Expects the call to throw and returns the error for its code and message to be compared. If
  // nothing is thrown the test is marked failed, and an error with code "none" lets it run on to
  // its other checks. Exceptions of other types pass through.
  KorvessanError refusal(const std::string& tool, const JSONValue& arguments) {
    try {
      runtime->invoke(tool, arguments);
    } catch (const KorvessanError& e) {
      return e;
    }
    ADD_FAILURE() << tool << " did not refuse " << json::dump(arguments, false);
    return KorvessanError("none", "");
  }
  // Past the schema check, which refuses these shapes first: the tool's own checks.
  KorvessanError unchecked(const JSONValue& arguments) {
    try {
      StyleTools(*runtime).invoke("korvessan_save_style", arguments);
    } catch (const KorvessanError& e) {
      return e;
    }
    ADD_FAILURE() << "saved " << json::dump(arguments, false);
    return KorvessanError("none", "");
  }
  // Puts a study where the agent's job would have it. The working folder is the film's Editor, so
  // the study named "1" is given to the tool as Learn/1.
  void study(const std::string& name, const std::string& title, const std::string& link) {
    VideoStudy made;
    made.title = title;
    made.link = link;
    write(film / "Editor" / "Learn" / name / "study.json", json::dump(encode(made), false));
  }

  fs::path styles;
};

// Paths are read from the film's Editor folder, but the bound is the film folder around it:
// ../Footage/a.mov is accepted while ../../elsewhere is not.
TEST_F(StyleTool, AWorkingFileIsAnythingInsideTheFilmLinksFollowed) {
  fs::create_directories(film / "Editor" / "Graphics" / "lower-third");
  fs::create_directories(film / "Editor" / "Graphics" / "x");
  write(film / "Footage" / "a.mov", "a");
  write(folder / "elsewhere" / "b.mov", "b");
  // Three links: out.mov leads to a file outside the film, in.mov to one inside it, and Away to a
  // whole folder outside. Away/b.mov looks like a plain path within Editor, so checking the text
  // or only the last part of a path would let it through.
  fs::create_symlink(folder / "elsewhere" / "b.mov", film / "Editor" / "out.mov");
  fs::create_symlink(film / "Footage" / "a.mov", film / "Editor" / "in.mov");
  fs::create_symlink(folder / "elsewhere", film / "Editor" / "Away");
  struct Case {
    std::string path;
    // Empty where the path must be refused.
    std::optional<fs::path> found;
  } cases[] = {
      {"Graphics/lower-third", film / "Editor" / "Graphics" / "lower-third"},
      {"Editor/Graphics/x", std::nullopt},  // the working folder's Editor/Editor/Graphics/x
      {(film / "Footage" / "a.mov").string(), film / "Footage" / "a.mov"},
      {"../Footage/a.mov", film / "Footage" / "a.mov"},
      {"in.mov", film / "Editor" / "in.mov"},
      {"../../elsewhere", std::nullopt},
      {(folder / "elsewhere" / "b.mov").string(), std::nullopt},
      {"out.mov", std::nullopt},
      {"Away/b.mov", std::nullopt},
      {"Graphics/missing", std::nullopt},
      {"..", std::nullopt},  // the film folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.found) {
      // The link decides whether a path is accepted, but the answer is the path before the link is
      // followed: in.mov comes back as Editor/in.mov, not Footage/a.mov. Paths compare by their
      // text, so the .. in ../Footage/a.mov must be gone from the result.
      EXPECT_EQ(StyleTools::workingFile(c.path, film), *c.found);
      continue;
    }
    try {
      StyleTools::workingFile(c.path, film);
      ADD_FAILURE() << "accepted";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_arguments");
      // The message repeats the path as the agent wrote it, not the absolute one it was resolved
      // to.
      EXPECT_EQ(e.message(), c.path + " isn't in your working folder. Give a path like Graphics/lower-third.");
    }
  }
}

TEST_F(StyleTool, AStyleAnswersOnItsOwnOrUnderTheFilm) {
  JSONValue examples = JSONValue::array();
  // Ten examples, each with its still on disk, are two more than one answer shows.
  for (int i = 0; i < 10; ++i) {
    const std::string still = "stills/" + std::to_string(i) + ".jpg";
    write(styles / "bold" / still, "jpeg");
    examples.push_back(JSONValue{{"still", still}, {"area", "picture"}, {"text", "Tight."}});
  }
  // The file holds no id: the folder's name, bold, is what the calls below ask by.
  write(
      styles / "bold" / "style.json",
      json::dump(JSONValue{{"name", "Bold"},
                           {"summary", "Loud."},
                           {"format", 1},
                           {"updatedAt", 5},
                           {"rules", JSONValue::array({JSONValue{{"id", "r1"}, {"area", "pace"}, {"text", "Fast."}}})},
                           {"layouts", JSONValue::array()},
                           {"moves", JSONValue::object()},
                           {"sources", JSONValue::array()},
                           {"structure", JSONValue::array()},
                           {"examples", examples},
                           {"colors", {{"accent", "#FFC800"}}},
                           {"pace", {{"averageShotSeconds", 2}}}},
                 false));
  // Only a name and one rule, without even an area: a style with the other keys left out must
  // still load.
  write(styles / "house" / "style.json",
        json::dump(
            JSONValue{{"name", "House"}, {"rules", JSONValue::array({JSONValue{{"id", "h1"}, {"text", "Calm."}}})}},
            false));

  // The film has no style yet, so asking by id gives Bold without the house style's rule.
  ToolResponse alone = call("korvessan_style", {{"id", "bold"}, {"stills", true}});
  EXPECT_EQ(alone.value["follows"], "One style on its own.");
  EXPECT_EQ(alone.value["values"],
            (JSONValue{{"colors", {{"accent", "#FFC800"}}}, {"pace", {{"averageShotSeconds", 2}}}}));
  EXPECT_EQ(alone.value["rules"].size(), 1u);
  EXPECT_EQ(alone.imagePaths.size(), 8u);
  EXPECT_EQ(alone.imagePaths[1], (styles / "bold" / "stills" / "1.jpg").string());
  // Nine stills are left, yet seven come back. The first eight examples are taken before missing
  // files are dropped, so 0 to 7 without 1 leaves seven, and 8.jpg doesn't move up to fill the
  // gap.
  fs::remove(styles / "bold" / "stills" / "1.jpg");
  ToolResponse fewer = call("korvessan_style", {{"id", "bold"}, {"stills", true}});
  EXPECT_EQ(fewer.imagePaths.size(), 7u);
  EXPECT_EQ(fewer.imagePaths[1], (styles / "bold" / "stills" / "2.jpg").string());
  // Called past the schema check, where a `stills` that isn't a boolean counts as not asked for,
  // instead of throwing.
  EXPECT_TRUE(StyleTools(*runtime).invoke("korvessan_style", {{"id", "bold"}, {"stills", "yes"}})->imagePaths.empty());

  ToolResponse house = call("korvessan_style", {{"id", "house"}, {"stills", true}});
  EXPECT_EQ(house.value["follows"], "One style on its own.");
  EXPECT_EQ(house.value["rules"][0]["text"], "Calm.");
  EXPECT_TRUE(house.imagePaths.empty());
  // With no id and no style in the brief, the answer falls back to the house style.
  ToolResponse none = call("korvessan_style");
  EXPECT_EQ(none.value["follows"], "This film has no style: the house style, the brief and the notes.");
  EXPECT_EQ(none.value["id"], "house");

  // From here on Bold is the film's style, which changes what the same calls answer.
  Brief brief = store->brief().brief();
  brief.style = "bold";
  store->brief().saveBrief(brief, styles);
  ToolResponse applied = call("korvessan_style");
  EXPECT_EQ(applied.value["follows"],
            "The house style, with Bold over it. Your notes and the brief come first; where Bold and the house style "
            "disagree, Bold wins.");
  ASSERT_EQ(applied.value["rules"].size(), 2u);
  // The house rule stands first and Bold's after it, one from each, and each rule says where it
  // came from.
  EXPECT_EQ(applied.value["rules"][0]["styleID"], "house");
  EXPECT_EQ(applied.value["rules"][1]["from"], "Bold");
  // Asking for the film's own style by id gives the combined answer too, unlike the call made
  // before the brief named it.
  EXPECT_EQ(call("korvessan_style", {{"id", "bold"}}).value, applied.value);
  EXPECT_EQ(call("korvessan_styles").value["styles"][0]["thisFilm"], true);

  // nothing/../bold would reach a real style if the id were simply joined to the folder, so an id
  // has to be refused for its shape and not only when no folder is found. The empty id must not
  // fall back to the film's style as a missing one does.
  for (const char* id : {"../x", ".hidden", "nothing/../bold", ""}) {
    SCOPED_TRACE(id);
    KorvessanError e = refusal("korvessan_style", {{"id", id}});
    EXPECT_EQ(e.code(), "style_not_found");
    EXPECT_EQ(e.message(), std::string("There's no style ") + id + ". korvessan_styles lists them.");
  }
}

// A video is known by its link, not by its study folder or title.
TEST_F(StyleTool, ASaveKeepsEachStudiedVideoOnceAndNamesStillsNotCopiedIn) {
  study("1", "First", "https://videos.test/1");
  study("2", "Other", "https://videos.test/2");
  // Same link as the first study under another title, so the two count as one video.
  study("3", "Again", "https://videos.test/1");
  // A study folder with nothing in it, for the refusal below.
  fs::create_directories(film / "Editor" / "Learn" / "empty");

  // The study named here is a good one, so only `tokens` can be at fault.
  KorvessanError notObject =
      unchecked({{"name", "Learned"}, {"studies", JSONValue::array({"Learn/1"})}, {"tokens", 3}});
  EXPECT_EQ(notObject.message(), "tokens is an object.");
  KorvessanError noStudy =
      refusal("korvessan_save_style", {{"name", "Learned"}, {"studies", JSONValue::array({"Learn/empty"})}});
  EXPECT_EQ(noStudy.message(), "Learn/empty has no study.json. Name a study folder from your job.");
  KorvessanError badFile = unchecked({{"name", "Learned"}, {"files", JSONValue::array({3})}});
  EXPECT_EQ(badFile.message(), "Each file is {from, to}.");
  // None of the three refused saves left a folder behind, so arguments are checked before anything
  // is written. The folder's name, learned, comes from the name Learned.
  EXPECT_FALSE(fs::exists(styles / "learned"));

  ToolResponse saved =
      call("korvessan_save_style",
           {{"name", "Learned"},
            {"summary", "From videos."},
            {"studies", JSONValue::array({"Learn/1", "Learn/2", "Learn/3"})},
            {"tokens", {{"examples", JSONValue::array({JSONValue{{"still", "stills/a.jpg"}, {"text", "Wide."}}})}}}});
  std::vector<std::string> titles;
  for (const JSONValue& source : saved.value["learnedFrom"]) titles.push_back(source["title"]);
  // Three studies give two entries: First is added, then Other, then Again takes First's link and
  // goes to the end.
  EXPECT_EQ(titles, (std::vector<std::string>{"Other", "Again"}));
  // A still named in the examples but not copied in doesn't stop the save. It is listed in the
  // answer, with a hint on how to put it right.
  EXPECT_EQ(saved.value["missingStills"], JSONValue::array({"stills/a.jpg"}));
  EXPECT_EQ(saved.value["fix"], "Copy these stills in with files, or take them out of examples.");
  EXPECT_TRUE(saved.imagePaths.empty());

  // Studied again under its id: the link's earlier entry moves to the end.
  ToolResponse again = call("korvessan_save_style", {{"id", "learned"}, {"studies", JSONValue::array({"Learn/2"})}});
  // Cleared because the list is used again. Other was first of the two and is now last, with no
  // second entry for its link.
  titles.clear();
  for (const JSONValue& source : again.value["learnedFrom"]) titles.push_back(source["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"Again", "Other"}));

  // This rule has an area but no text, and both are needed.
  KorvessanError badRule = unchecked({{"id", "learned"}, {"rules", JSONValue::array({JSONValue{{"area", "pace"}}})}});
  EXPECT_EQ(badRule.message(), "Each rule is {area, text}.");
  ToolResponse ruled =
      call("korvessan_save_style",
           {{"id", "learned"}, {"rules", JSONValue::array({JSONValue{{"area", " Pace "}, {"text", "Quick."}}})}});
  ASSERT_EQ(ruled.value["rules"].size(), 1u);
  // The area is stored trimmed and in lower case, so " Pace " and "pace" are one area.
  EXPECT_EQ(ruled.value["rules"][0]["area"], "pace");
  // The rule was sent without an id, so the save gave it one, and that is the only handle for
  // removing it.
  const std::string ruleID = ruled.value["rules"][0]["id"];
  ToolResponse removed = call("korvessan_save_style", {{"id", "learned"}, {"removeRules", JSONValue::array({ruleID})}});
  EXPECT_TRUE(removed.value["rules"].empty());
}

}  // namespace
}  // namespace korvessan::testing
