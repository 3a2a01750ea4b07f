/*
 * Runs the style store against real files in a temporary folder and checks both the Style it
 * returns and what is left on disk. A style is a subfolder of Styles with a style.json, sometimes
 * a guide.md whose text serves as rules until style.json holds its own, and part folders such as
 * sounds and graphics. The tests lay such folders out by hand, then list, read, save, keep or
 * remove through StyleLibrary. Refused changes must leave the document as it was. The last two
 * tests set writers against each other over one style, where changes have to take turns on its
 * .lock file.
 */
#include "core/styles/StyleLibrary.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using Changes = StyleLibrary::Changes;

// The parent folders are made first because an ofstream doesn't create them. An existing file is
// replaced, and the stream closes at the end of the statement, so the text is on disk before the
// next call reads it.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty text, the same as an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file's digest as the sha256sum program gives it.
std::string sha256(const fs::path& file) {
  // The quotes keep a path with spaces in one piece for the shell.
  std::string command = "sha256sum '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  char line[256] = {};
  // sha256sum prints 64 hex digits and then the file's name, so the first 64 characters are the
  // digest. No output gives an empty text, which is why the caller checks the length before it
  // compares digests.
  std::string out = std::fgets(line, sizeof line, pipe) ? std::string(line).substr(0, 64) : "";
  ::pclose(pipe);
  return out;
}

// Runs f and hands back the KorvessanError it throws, so a test can check code and message. If
// nothing is thrown the test is marked failed but goes on, with the code "none" to compare. Other
// exceptions pass through.
template <class F>
KorvessanError failure(F&& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return KorvessanError("none", "");
}

// styles is built from temp, so temp has to be declared first. googletest makes a new fixture for
// each test, so no style carries over. The Styles folder itself doesn't exist until a test writes
// into it.
class StyleLibraryTest : public ::testing::Test {
protected:
  // Writes the document directly, replacing what was there: no merge, no checks and no new
  // updatedAt, so a test can also set up documents that are invalid.
  void style(const std::string& id, const JSONValue& tokens) { writeFile(styles / id / "style.json", tokens.dump()); }
  TestFolder temp;
  fs::path styles = temp / "Styles";
};

TEST_F(StyleLibraryTest, ListAndRead) {
  EXPECT_TRUE(StyleLibrary::list(styles).empty());  // no folder at all
  style("ten", {{"name", "Style 10"}});
  style("two", {{"name", "Style 2"}, {"summary", "Second"}, {"updatedAt", 12}});
  style("three", {{"name", "style 3"}, {"summary", 4}});
  style("house", {{"name", "Ours"}});
  style(".hidden", {{"name", "Hidden"}});
  style("nameless", {{"summary", "x"}});
  writeFile(styles / "plain-file", "x");
  // The list leaves out the house style, hidden folders, folders whose document has no name, and
  // plain files. Names sort without regard to case and with numbers by value, so 2, 3, 10 and not
  // 10, 2, 3.
  std::vector<std::string> names;
  for (const Style& s : StyleLibrary::list(styles)) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Style 2", "style 3", "Style 10"}));

  const Style two = StyleLibrary::read(styles / "two");
  EXPECT_EQ(two.id, "two");
  EXPECT_EQ(two.summary, "Second");
  EXPECT_EQ(two.updatedAt, 12);
  // A summary that isn't text, here the number 4, reads as empty instead of making the style
  // invalid.
  EXPECT_EQ(StyleLibrary::read(styles / "three").summary, "");

  KorvessanError e = failure([&] { StyleLibrary::read(styles / "missing"); });
  EXPECT_EQ(e.code(), "style_not_found");
  EXPECT_EQ(e.message(), "There's no style in missing.");
  // No name, an empty name, a list instead of an object and text that doesn't parse end in the
  // same error, while a missing folder has a code of its own.
  for (const char* text : {R"({"summary": "x"})", R"({"name": ""})", "[1]", "not json"}) {
    SCOPED_TRACE(text);
    writeFile(styles / "bad" / "style.json", text);
    e = failure([&] { StyleLibrary::read(styles / "bad"); });
    EXPECT_EQ(e.code(), "style_invalid");
    EXPECT_EQ(e.message(), "bad/style.json needs at least a name: {\"name\": \"…\", \"summary\": \"…\"}.");
  }

  // The house style: the folder's, always named so; else the default.
  EXPECT_EQ(StyleLibrary::house(styles).tokens["name"], "Ours");
  EXPECT_EQ(StyleLibrary::house(styles).name, "House style");
  fs::remove_all(styles / "house");
  const Style house = StyleLibrary::house(styles);
  // With the folder gone the default is a complete document with an empty rule list, and its url
  // still points to where the house style would be.
  EXPECT_EQ(house.tokens, (JSONValue{{"format", 2}, {"name", "House style"}, {"rules", JSONValue::array()}}));
  EXPECT_TRUE(house.isHouse());
  EXPECT_TRUE(house.rules().empty());
  EXPECT_EQ(house.url, styles / "house");
}

TEST_F(StyleLibraryTest, NewIDs) {
  // With both taken and taken-2 in place, "Taken" has to move on to taken-3.
  fs::create_directories(styles / "taken");
  fs::create_directories(styles / "taken-2");
  struct Case {
    std::string name, id;
  };
  // Letters are lowercased, runs of other characters become one dash, and dashes at the ends go:
  // "--Café  Ünï--" gives "café-ünï". A name with nothing left becomes "style", and 60 letters are
  // cut to 48. "House" gives house-2 although no house folder exists here, since that id is
  // reserved.
  const std::vector<Case> cases = {
      {"My Style!", "my-style"},  {"House", "house-2"},          {"!!!", "style"},
      {"Taken", "taken-3"},       {"--Café  Ünï--", "café-ünï"}, {std::string(60, 'a'), std::string(48, 'a')},
      {"日本 映画", "日本-映画"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StyleLibrary::newID(c.name, styles), c.id);
  }
}

TEST_F(StyleLibraryTest, ContentsAndSafePaths) {
  const fs::path f = styles / "s";
  // A folder that doesn't exist has the same contents as an empty one, without an error.
  EXPECT_EQ(StyleLibrary::contents(f), StyleContents());
  EXPECT_EQ(StyleContents().line(), "");
  // The extension is matched without regard to case, and the file's name is reported as it is
  // written. The README beside it isn't a sound and isn't counted.
  writeFile(f / "sounds" / "Whoosh.WAV", "x");
  writeFile(f / "sounds" / "README.txt", "x");
  writeFile(f / "fonts" / "b.otf", "x");
  writeFile(f / "fonts" / "a.ttf", "x");
  writeFile(f / "look.cube", "x");
  writeFile(f / "graphics" / "card" / "index.html", "x");
  // A graphic is a folder with an index.html, so this one, with just a style sheet, isn't listed.
  writeFile(f / "graphics" / "empty" / "style.css", "x");
  writeFile(f / "transitions" / "flash.glsl", "x");
  // Of the two flash files only the .glsl counts, so they make one transition and not two.
  writeFile(f / "transitions" / "flash.metal", "x");
  const StyleContents c = StyleLibrary::contents(f);
  EXPECT_EQ(c.sounds, (std::vector<std::string>{"Whoosh.WAV"}));
  EXPECT_EQ(c.fonts, (std::vector<std::string>{"a.ttf", "b.otf"}));
  EXPECT_EQ(c.graphics, (std::vector<std::string>{"card"}));
  EXPECT_EQ(c.transitions, (std::vector<std::string>{"flash.glsl"}));
  EXPECT_TRUE(c.look);
  EXPECT_EQ(c.line(), "1 graphic · 1 transition · 1 sound · 2 fonts · a look");
  // The contents must survive being encoded and decoded again without a change.
  EXPECT_EQ(decode<StyleContents>(encode(c)), c);

  for (const char* safe : {"sounds/whoosh.wav", "a"}) EXPECT_TRUE(StyleLibrary::isSafe(safe)) << safe;
  // A path is refused when any part between its slashes is empty or starts with a dot. A slash at
  // the start or end, or a double one, makes an empty part; "./a", "a/.." and ".hidden/x" fail on
  // the dot.
  for (const char* bad : {"", "./a", "../x", "/x", ".hidden/x", "a//b", "sounds/", "a/.."})
    EXPECT_FALSE(StyleLibrary::isSafe(bad)) << bad;
}

TEST_F(StyleLibraryTest, SaveRefusesInOrderAndWritesNothing) {
  style("warm", {{"name", "Warm"}, {"extra", 1}});
  writeFile(temp / "whoosh.wav", "RIFF");
  const fs::path document = styles / "warm" / "style.json";
  const std::string before = sha256(document);
  // Without this a digest that couldn't be taken would be empty both times, and the comparisons
  // below would pass without proving anything.
  ASSERT_EQ(before.size(), 64u);

  // A null tokens leaves the field unset, so the change carries no tokens at all; any other value
  // is passed on, even one of the wrong type.
  auto with = [](std::optional<std::string> id, JSONValue tokens, std::vector<StyleLibrary::FilePair> files = {}) {
    Changes c;
    c.id = std::move(id);
    if (!tokens.is_null()) c.tokens = std::move(tokens);
    c.files = std::move(files);
    return c;
  };
  // The source exists and the target leads out of the style, so this pair fails for its path
  // alone. It is added to cases that must fail sooner, to show that files are checked last.
  const std::vector<StyleLibrary::FilePair> badFiles = {{temp / "whoosh.wav", "../whoosh.wav"}};
  struct Case {
    const char* name;
    Changes changes;
    std::string code, message;
  };
  // Several cases have more than one thing wrong, and the message shows which check comes first:
  // the id, a new style's name, the type of tokens, layouts, moves, transitions, the name being
  // removed, then files. The first case has an unknown id, tokens that are text and a bad path,
  // and it must complain of the id.
  const std::vector<Case> cases = {
      {"unknown id first", with("cold", "text", badFiles), "style_not_found",
       "There's no style cold. korvessan_styles lists them."},
      {"unsafe id", with("../warm", JSONValue::object()), "style_not_found",
       "There's no style ../warm. korvessan_styles lists them."},
      {"a new style without a name", with(std::nullopt, "text"), "invalid_arguments", "A new style needs a name."},
      {"tokens not an object", with("warm", JSONValue::array(), badFiles), "invalid_arguments",
       "tokens is an object of the style's values, like {\"colors\": {\"accent\": \"#FFC800\"}}."},
      {"layouts before moves", with("warm", {{"layouts", "x"}, {"moves", 1}}), "invalid_arguments",
       "layouts is a list of named layouts: [{name, kind: screenAndYou|you|screen|sideBySide, corner?, size?, "
       "shape?, screen?, edge?}]."},
      {"an unnamed layout", with("warm", {{"layouts", {{{"kind", "you"}}}}}), "invalid_arguments",
       "layouts is a list of named layouts: [{name, kind: screenAndYou|you|screen|sideBySide, corner?, size?, "
       "shape?, screen?, edge?}]."},
      {"moves before transitions",
       with("warm", {{"moves", {{"slowPush", {{"from", 1}, {"to", 1.1}}}}}, {"transitions", {1}}}), "invalid_arguments",
       "moves is {punchIn?: {scales, keepIn?}, emphasisPunch?: {scale, everySeconds?}, slowPush?: {from, to, "
       "longerThan}, screenZoom?: {min, max, in, out, hold}}."},
      {"a transition without a name", with("warm", {{"transitions", {{{"type", "push"}, {"frames", 12}}}}}),
       "invalid_arguments",
       "transitions is a list of named transitions: [{name, type, frames, params?, file? (transitions/<name>.glsl), "
       "sound? (sounds/<name>.wav), soundDB?}]."},
      {"a transition without frames", with("warm", {{"transitions", {{{"name", "x"}, {"type", "push"}}}}}),
       "invalid_arguments",
       "transitions is a list of named transitions: [{name, type, frames, params?, file? (transitions/<name>.glsl), "
       "sound? (sounds/<name>.wav), soundDB?}]."},
      {"the name removed", with("warm", {{"name", nullptr}}, badFiles), "invalid_arguments", "A style needs a name."},
      {"a path outside the style", with("warm", JSONValue::object(), badFiles), "invalid_arguments",
       "Can't copy whoosh.wav to ../whoosh.wav: give a file or folder that exists and a path inside the style, like "
       "sounds/whoosh.wav."},
      {"a missing file", with("warm", JSONValue::object(), {{temp / "gone.wav", "sounds/gone.wav"}}),
       "invalid_arguments",
       "Can't copy gone.wav to sounds/gone.wav: give a file or folder that exists and a path inside the style, like "
       "sounds/whoosh.wav."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvessanError e = failure([&] { StyleLibrary::save(c.changes, styles); });
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    // Checked after every case, so that a change to the document is reported under the case that
    // made it.
    EXPECT_EQ(sha256(document), before);
  }
  EXPECT_FALSE(fs::exists(styles / "cold"));
  // The iterator returns hidden names too, so a leftover temporary folder in Styles would show up
  // here.
  std::set<std::string> entries;
  for (const auto& e : fs::directory_iterator(styles)) entries.insert(e.path().filename().string());
  EXPECT_EQ(entries, (std::set<std::string>{"warm"}));
}

TEST_F(StyleLibraryTest, SaveMergesTokensAndKeepsRulesInTheDocument) {
  // The guide holds two rules: the list item, which takes its area from the heading Pace, and the
  // plain paragraph after it.
  writeFile(styles / "warm" / "guide.md", "## Pace\n- Hold wides.\n\nCut late.\n");
  style("warm", {{"name", "Warm"}, {"extra", 1}, {"drop", 2}});
  Changes c;
  c.id = "warm";
  c.summary = "  Slow and warm \n";
  // The store sets format itself, so 5 is saved as 2, and rules given among the tokens are passed
  // over. A null removes its key. Free text for transitions and an empty object for moves are
  // accepted, though a wrongly built list or object is refused.
  c.tokens = JSONValue{{"format", 5},
                       {"rules", {"ignored"}},
                       {"drop", nullptr},
                       {"transitions", "free text"},
                       {"moves", JSONValue::object()}};
  Style saved = StyleLibrary::save(c, styles);
  EXPECT_EQ(saved.summary, "Slow and warm");
  const JSONValue document = json::parse(readFile(styles / "warm" / "style.json"));
  EXPECT_EQ(document["format"], 2);
  EXPECT_EQ(document["extra"], 1);
  EXPECT_FALSE(document.contains("drop"));
  EXPECT_EQ(document["transitions"], "free text");
  EXPECT_TRUE(document["updatedAt"].is_number_integer());
  EXPECT_GT(document["updatedAt"].get<int64_t>(), 1700000000);
  // The guide's rules moved into style.json.
  ASSERT_EQ(document["rules"].size(), 2u);
  EXPECT_EQ(document["rules"][0], (JSONValue{{"id", "rule-1"}, {"area", "pace"}, {"text", "Hold wides."}}));
  // Once style.json has rules, the guide is no longer read for them: its new text would give one
  // rule, but there are still two.
  writeFile(styles / "warm" / "guide.md", "Something else.\n");
  EXPECT_EQ(StyleLibrary::read(styles / "warm").rules().size(), 2u);

  // Rules given replace them, the wordless left out; an empty list stays empty.
  c = Changes();
  c.id = "warm";
  // The second rule has nothing but blanks and is dropped. The first keeps the spaces around its
  // words, as trimming only decides whether a rule is empty.
  c.rules = std::vector<StyleRule>{{"a", "pace", " Keep me ", std::nullopt}, {"b", "general", " \n", std::nullopt}};
  EXPECT_EQ(StyleLibrary::save(c, styles).rules(), (std::vector<StyleRule>{{"a", "pace", " Keep me ", std::nullopt}}));
  // An empty list is a value given, unlike a field left unset, so it clears the rules.
  c.rules = std::vector<StyleRule>{};
  EXPECT_TRUE(StyleLibrary::save(c, styles).rules().empty());
  EXPECT_EQ(json::parse(readFile(styles / "warm" / "style.json"))["rules"], JSONValue::array());

  // A guide given becomes the rules; the name is trimmed; a null tokens is no tokens.
  c = Changes();
  c.id = "warm";
  c.name = "  Warmer ";
  c.guide = "- One.\n";
  c.tokens = JSONValue();
  saved = StyleLibrary::save(c, styles);
  EXPECT_EQ(saved.name, "Warmer");
  EXPECT_EQ(saved.rules().at(0).text, "One.");
  // Holds whether guide.md is gone or still has older text; it fails only if the guide given in
  // the change was written to that file.
  EXPECT_FALSE(fs::exists(styles / "warm" / "guide.md") && readFile(styles / "warm" / "guide.md") == "- One.\n");

  // A new style gets its id from its name; the house style keeps its name.
  Style made = StyleLibrary::create(" My Style! ", std::string("For talks"), std::nullopt, styles);
  EXPECT_EQ(made.id, "my-style");
  EXPECT_EQ(made.name, "My Style!");
  EXPECT_EQ(made.tokens["rules"], JSONValue::array());
  c = Changes();
  // No house folder exists yet in this test. Saving to house makes it, where another unknown id is
  // refused, and the new name is ignored.
  c.id = "house";
  c.name = "Renamed";
  saved = StyleLibrary::save(c, styles);
  EXPECT_EQ(saved.name, "House style");
  EXPECT_EQ(json::parse(readFile(styles / "house" / "style.json"))["name"], "House style");
}

TEST_F(StyleLibraryTest, FilesAreCopiedInWithLinksKeptAsLinks) {
  style("warm", {{"name", "Warm"}});
  const fs::path outside = temp / "outside";
  writeFile(outside / "secret.txt", "secret");
  writeFile(temp / "whoosh.wav", "first");
  writeFile(temp / "card" / "index.html", "<p>card</p>");
  // The link leads out of the copied folder, so following it would put the outside file's text
  // into the style.
  fs::create_symlink(outside / "secret.txt", temp / "card" / "linked.txt");

  Changes c;
  c.id = "warm";
  c.files = {{temp / "whoosh.wav", "sounds/whoosh.wav"}, {temp / "card", "graphics/card"}};
  Style saved = StyleLibrary::save(c, styles);
  EXPECT_EQ(readFile(styles / "warm" / "sounds" / "whoosh.wav"), "first");
  // The returned style already lists the card, so its contents were read after the files went in.
  EXPECT_EQ(saved.contents.graphics, (std::vector<std::string>{"card"}));
  const fs::path link = styles / "warm" / "graphics" / "card" / "linked.txt";
  ASSERT_TRUE(fs::is_symlink(link));  // copied as a link, not followed
  EXPECT_EQ(fs::read_symlink(link), outside / "secret.txt");

  // A second copy replaces the first, leaving no hidden copies behind.
  writeFile(temp / "whoosh.wav", "second");
  c.files = {{temp / "whoosh.wav", "sounds/whoosh.wav"}};
  StyleLibrary::save(c, styles);
  EXPECT_EQ(readFile(styles / "warm" / "sounds" / "whoosh.wav"), "second");
  size_t entries = 0;
  // Counts hidden names too, so a temporary copy left beside whoosh.wav would make two. The cast
  // to void keeps the unused e from causing a warning.
  for (const auto& e : fs::directory_iterator(styles / "warm" / "sounds")) ++entries, (void)e;
  EXPECT_EQ(entries, 1u);

  // A link standing where a part folder should be is refused, and nothing reaches through it.
  fs::create_symlink(outside, styles / "warm" / "music");
  c.files = {{temp / "whoosh.wav", "music/song.wav"}};
  KorvessanError e = failure([&] { StyleLibrary::save(c, styles); });
  EXPECT_EQ(e.code(), "invalid_arguments");
  EXPECT_EQ(e.message(),
            "Can't copy whoosh.wav to music/song.wav: give a file or folder that exists and a path inside the style, "
            "like sounds/whoosh.wav.");
  EXPECT_FALSE(fs::exists(outside / "song.wav"));
  // With a folder still to be made under the link, the refusal has to come before any folder is
  // created, or "deeper" would appear outside.
  c.files = {{temp / "whoosh.wav", "music/deeper/song.wav"}};
  EXPECT_EQ(failure([&] { StyleLibrary::save(c, styles); }).code(), "invalid_arguments");
  EXPECT_FALSE(fs::exists(outside / "deeper"));

  // A film's copy of the style is the whole folder, its links still links.
  const fs::path film = temp / "Film";
  fs::create_directories(film);
  StyleLibrary::use(StyleLibrary::read(styles / "warm"), film);
  EXPECT_EQ(readFile(film / "Style" / "sounds" / "whoosh.wav"), "second");
  EXPECT_TRUE(fs::is_symlink(film / "Style" / "graphics" / "card" / "linked.txt"));
  // The lock file belongs to the style in the library and isn't carried into the film.
  EXPECT_FALSE(fs::exists(film / "Style" / ".lock"));
  // The copy always sits in a folder called Style, so the id comes from the caller and not from
  // the folder's name. With no id there is no style, even though the folder is there.
  EXPECT_EQ(StyleLibrary::film(film, std::string("warm"))->id, "warm");
  EXPECT_FALSE(StyleLibrary::film(film, std::nullopt));
  StyleLibrary::use(std::nullopt, film);
  EXPECT_FALSE(fs::exists(film / "Style"));
  StyleLibrary::use(std::nullopt, film);  // nothing to remove
}

TEST_F(StyleLibraryTest, KeepAppendsAndRemoveRewrites) {
  // Kept rules follow the guide's rules, and from then on live in style.json.
  writeFile(styles / "warm" / "guide.md", "First.\n");
  // updatedAt starts at 0 and the document has no rules key, so the guide's one rule is what the
  // first keep has to carry over.
  style("warm", {{"name", "Warm"}, {"updatedAt", 0}});
  const StyleRule kept{"kept-1", "pace", "Hold wides.", StyleRule::Kept{"Film", std::nullopt, 3}};
  Style saved = StyleLibrary::keep(kept, "warm", styles);
  ASSERT_EQ(saved.rules().size(), 2u);
  EXPECT_EQ(saved.rules()[0].text, "First.");
  EXPECT_EQ(saved.rules()[1], kept);
  StyleLibrary::keep(kept, "warm", styles);
  // One rule from the guide and the same kept rule twice: keep appends without looking for an
  // equal id.
  EXPECT_EQ(StyleLibrary::read(styles / "warm").rules().size(), 3u);  // the same id is added again
  EXPECT_EQ(failure([&] {
              StyleLibrary::keep(StyleRule{"r", "general", " \n", std::nullopt}, "warm", styles);
            }).message(),
            "A rule needs words.");
  EXPECT_EQ(failure([&] { StyleLibrary::keep(kept, "cold", styles); }).code(), "style_not_found");

  JSONValue document = json::parse(readFile(styles / "warm" / "style.json"));
  // Set back to 0 so that the check below proves remove wrote a new time, which two saves close
  // together might not show.
  document["updatedAt"] = 0;
  writeFile(styles / "warm" / "style.json", document.dump());
  // An id that matches nothing isn't an error: the three rules stay and the document is still
  // written again.
  saved = StyleLibrary::remove({"nothing"}, "warm", styles);
  EXPECT_EQ(saved.rules().size(), 3u);
  EXPECT_GT(saved.updatedAt, 0);
  // Removes every rule with that id, both copies of kept-1, which leaves the guide's rule.
  EXPECT_EQ(StyleLibrary::remove({"kept-1"}, "warm", styles).rules().size(), 1u);

  // Keeping into a house style that isn't there makes it.
  saved = StyleLibrary::keep(kept, "house", styles);
  EXPECT_EQ(saved.name, "House style");
  const JSONValue house = json::parse(readFile(styles / "house" / "style.json"));
  EXPECT_EQ(house["name"], "House style");
  EXPECT_EQ(house["rules"].size(), 1u);
  EXPECT_EQ(StyleLibrary::house(styles).rules().size(), 1u);
}

TEST_F(StyleLibraryTest, TwoProcessesKeepingIntoOneStyleLoseNothing) {
  style("warm", {{"name", "Warm"}, {"rules", JSONValue::array()}});
  std::vector<pid_t> children;
  // Separate processes share no memory, so a lock held inside one program couldn't keep these two
  // apart. Each adds 50 rules, with ids from p0-0 to p0-49 and p1-0 to p1-49.
  for (int p = 0; p < 2; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to end in _exit: returning would run the rest of the test and the fixture's
    // cleanup a second time, on the folder the parent still uses. Errors are caught and become
    // exit status 1, which the parent checks.
    if (child == 0) {
      int status = 0;
      try {
        for (int i = 0; i < 50; ++i)
          StyleLibrary::keep(StyleRule{"p" + std::to_string(p) + "-" + std::to_string(i), "general",
                                       "Rule " + std::to_string(i), std::nullopt},
                             "warm", styles);
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  // Both children must have ended before the rules are read, or the count could be taken halfway.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<StyleRule> rules = StyleLibrary::read(styles / "warm").rules();
  EXPECT_EQ(rules.size(), 100u);
  std::set<std::string> ids;
  for (const StyleRule& r : rules) ids.insert(r.id);
  // The count alone could hide a lost rule behind a doubled one; 100 different ids rule that out.
  EXPECT_EQ(ids.size(), 100u);
}

// Another program holding a style's lock (one stopped halfway through its
// change keeps it for good) is waited for at most the store's limit, and the
// change is refused saying so, with nothing written; once it is let go the
// change goes in.
TEST_F(StyleLibraryTest, AStylesLockAnotherProgramKeepsIsWaitedForAtMostTheLimit) {
  style("warm", {{"name", "Warm"}, {"rules", JSONValue::array()}});
  const std::string before = readFile(styles / "warm" / "style.json");
  // The lock file is created if the style has none yet. A flock lock belongs to this opening of
  // the file, so it also shuts out another opening within the same process, and the test needs no
  // second program.
  const int held = ::open((styles / "warm" / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const StyleRule rule{"held-1", "general", "Hold wides.", std::nullopt};
  // Keeping runs on another thread so that this one can limit the wait and let go of the lock if
  // no answer comes.
  auto kept =
      std::async(std::launch::async, [&] { return failure([&] { StyleLibrary::keep(rule, "warm", styles); }); });
  // 60 seconds is well past the 10 that the message names, so a slow machine doesn't fail the
  // test.
  const bool answered = kept.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "the change waited on past the limit";
  ::close(held);
  // Asked for after the lock is let go: a change still waiting can then finish, where get before
  // the close could block for good.
  const KorvessanError refused = kept.get();
  if (answered) {
    EXPECT_EQ(refused.code(), "busy");
    EXPECT_EQ(refused.message(), "Another program held the style library at " + (styles / "warm").string() +
                                     " past 10 seconds, so this change wasn’t saved. Make it again in a moment.");
    EXPECT_EQ(readFile(styles / "warm" / "style.json"), before);
  }
  // A refused change wrote nothing, so the second try makes one rule. If the first was still
  // waiting when the lock was let go, it went in late and this makes two.
  EXPECT_EQ(StyleLibrary::keep(rule, "warm", styles).rules().size(), answered ? 1u : 2u);
}

}  // namespace
}  // namespace korvessan::testing
