/*
 * Checks how techniques are stored as folders holding a technique.json, and how they are listed,
 * found, read and saved. Some tests write the JSON straight to disk to reach states that saving
 * would refuse, while others go through save and look at the files it leaves. Listing passes over
 * what it can't read, whereas reading one folder or saving bad fields raises an error with a code
 * and a message. Saving checks the fields and file paths first, so a refusal must leave the
 * library as it was.
 */
#include "core/styles/Technique.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/model/LibraryFolders.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace korvessan::testing::techniquelibrarytest {
namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, JSONValue>;

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Binary mode lets the text be compared byte for byte. A file that can't be opened reads as empty
// text, so a comparison with expected content fails instead of throwing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Goes round save on purpose, so a test can store tokens with no name or with fields of the wrong
// kind.
void writeTechnique(const fs::path& folder, const std::string& id, const JSONValue& tokens) {
  writeFile(folder / id / "technique.json", json::dump(tokens));
}

// Gives the code of the error that the call raises, or empty text when it raises none, so a call
// that wrongly succeeds fails the comparison with the expected code. The message is written just
// when an error is caught; other kinds of exception pass through and fail the test.
std::string codeOf(const std::function<void()>& call, std::string* message = nullptr) {
  try {
    call();
  } catch (const KorvessanError& e) {
    if (message) *message = e.message();
    return e.code();
  }
  return "";
}

// The fields a new recipe needs to be accepted. The refusal cases start from this and change one
// thing, so the message they get can be traced to that change.
Fields recipe(const std::string& name) {
  return {{"name", name},
          {"kind", "recipe"},
          {"summary", "Does a thing."},
          {"when", "Always."},
          {"steps", JSONValue::array({"split at 2s"})}};
}

TEST(TechniqueLibrary, ListsNamedFoldersInTheFileManagersOrderAndFindsByNameOrID) {
  TestFolder folder;
  // The folder names differ from the technique names here, which lets the search below show that
  // both are matched.
  writeTechnique(folder.path(), "g10", {{"name", "Glitch 10"}});
  writeTechnique(folder.path(), "g2", {{"name", "glitch 2"}});
  writeTechnique(folder.path(), "bloom", {{"name", "Bloom"}});
  writeTechnique(folder.path(), ".hidden", {{"name", "Hidden"}});
  writeTechnique(folder.path(), "empty-name", {{"name", ""}});
  writeTechnique(folder.path(), "number-name", {{"name", 3}});
  writeTechnique(folder.path(), "no-name", {{"kind", "effect"}});
  writeFile(folder / "broken" / "technique.json", "{not json");
  writeFile(folder / "plain-file", "x");

  std::vector<std::string> names;
  for (const auto& t : TechniqueLibrary::list(folder.path())) names.push_back(t.name());
  // Case is ignored and digits compare as numbers, so 2 comes before 10; plain byte order would
  // put "Glitch 10" before "glitch 2". The hidden folder is left out although its name is valid,
  // as are the broken, nameless and plain-file entries.
  EXPECT_EQ(names, (std::vector<std::string>{"Bloom", "glitch 2", "Glitch 10"}));

  std::string message;
  // What listing passes over in silence is an error when read by itself. The message gives the
  // folder's own name, not its full path.
  EXPECT_EQ(codeOf([&] { TechniqueLibrary::read(folder / "empty-name"); }, &message), "technique_not_found");
  EXPECT_EQ(message, "There's no technique in empty-name.");
  for (const char* id : {"number-name", "no-name", "broken", "plain-file"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(codeOf([&] { TechniqueLibrary::read(folder / id); }), "technique_not_found");
  }

  struct Case {
    std::string query;
    std::optional<std::string> id;
  };
  // Spaces and tabs round the query are trimmed and case is ignored, but a line break is kept and
  // so finds nothing. A match must be whole: "g1" doesn't find "g10", and a blank query finds
  // nothing.
  const std::vector<Case> cases = {
      {"  GLITCH 2\t", "g2"}, {"glitch 2\n", std::nullopt}, {"g10", "g10"},     {"G10", "g10"},
      {"g1", std::nullopt},   {"  ", std::nullopt},         {"bloom", "bloom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto found = TechniqueLibrary::find(c.query, folder.path());
    // Turns the result into an optional id, so that finding nothing and finding the wrong
    // technique are both covered by one comparison.
    EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, c.id);
  }
  // A library folder that doesn't exist counts as empty, not as an error.
  EXPECT_TRUE(TechniqueLibrary::list(folder / "missing").empty());
  EXPECT_FALSE(TechniqueLibrary::find("Bloom", folder / "missing"));

  // Of two names that differ in case, the one listed first.
  writeTechnique(folder.path(), "bloom-2", {{"name", "BLOOM"}});
  // Compares with the first listed technique and not with a fixed id, because the test doesn't
  // settle which of "Bloom" and "BLOOM" comes first, just that find and list agree.
  EXPECT_EQ(TechniqueLibrary::find("bloom", folder.path())->id, TechniqueLibrary::list(folder.path())[0].id);
}

TEST(TechniqueLibrary, ReadersAreLenientAndVariantsAllOrNothing) {
  TestFolder folder;
  writeTechnique(folder.path(), "iris",
                 {{"name", "Iris"},
                  {"kind", "transition"},
                  {"transition", {{"type", "iris"}, {"frames", 12}}},
                  {"variants", JSONValue::array({{{"name", "Slow"}, {"frames", 24}}, {{"name", "Fast"}}})},
                  {"steps", JSONValue::array({"one", 2, "three"})},
                  {"source", {{"title", "A tutorial"}}}});
  // The second variant has no name, and that takes the valid first one with it, as checked at the
  // end of this test.
  writeTechnique(folder.path(), "bad",
                 {{"name", "Bad"}, {"variants", JSONValue::array({{{"name", "ok"}}, {{"frames", 3}}})}});
  const Technique iris = TechniqueLibrary::read(folder / "iris");
  ASSERT_TRUE(iris.transition());
  // The stored transition has no name of its own, so it takes the technique's.
  EXPECT_EQ(iris.transition()->name, "Iris");
  EXPECT_EQ(iris.transition()->frames, 12);
  EXPECT_FALSE(iris.effect());
  // Steps are lenient in a different way from variants: the number 2 is dropped and the text
  // around it stays.
  EXPECT_EQ(iris.steps(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(iris.summary(), "");
  // A missing time reads as 0, and a missing summary as empty text.
  EXPECT_EQ(iris.updatedAt(), 0);
  EXPECT_EQ(iris.source()["title"], "A tutorial");
  // The variant sets frames and no params, so params stays unset and isn't turned into an empty
  // object.
  EXPECT_EQ(iris.variant(std::string(" slow ")), (Technique::Variant{"Slow", std::nullopt, 24}));
  EXPECT_FALSE(iris.variant(std::string("  ")));
  EXPECT_FALSE(iris.variant(std::nullopt));
  // A parameter's value is any JSON, null included, as a clip effect's is.
  writeTechnique(folder.path(), "soft",
                 {{"name", "Soft"},
                  {"kind", "effect"},
                  {"effect", {{"name", "blur"}, {"params", {{"radius", 4}, {"tint", nullptr}}}}},
                  {"variants", JSONValue::array({{{"name", "Plain"}, {"params", {{"tint", nullptr}}}}})}});
  const Technique soft = TechniqueLibrary::read(folder / "soft");
  ASSERT_TRUE(soft.effect());
  ASSERT_TRUE(soft.effect()->params);
  // The null parameter is counted: a key holding null isn't the same as a missing key.
  EXPECT_EQ(soft.effect()->params->size(), 2u);
  EXPECT_TRUE(soft.effect()->params->at("tint").is_null());
  ASSERT_EQ(soft.variants().size(), 1u);
  EXPECT_TRUE(soft.variants()[0].params->at("tint").is_null());
  const Technique bad = TechniqueLibrary::read(folder / "bad");
  // A technique that gives no kind is taken as a recipe.
  EXPECT_EQ(bad.kind(), "recipe");
  EXPECT_TRUE(bad.variants().empty());
  EXPECT_TRUE(bad.source().is_null());
}

TEST(TechniqueLibrary, SaveMakesIDsAndChecksEveryFieldBeforeWriting) {
  TestFolder folder;
  writeFile(folder / "clicks.wav", "RIFF");
  // The id comes from the name: lower case, with runs of other characters turned into one hyphen
  // and none left at the ends.
  EXPECT_EQ(TechniqueLibrary::save(std::nullopt, recipe("Cross-fade (soft)"), {}, folder.path()).id, "cross-fade-soft");
  EXPECT_EQ(TechniqueLibrary::save(std::nullopt, recipe("Cross-fade (soft)"), {}, folder.path()).id,
            "cross-fade-soft-2");
  // A name with nothing usable for an id falls back to "style".
  EXPECT_EQ(TechniqueLibrary::save(std::nullopt, recipe("?!"), {}, folder.path()).id, "style");
  // Nothing in this folder is called "house", yet the id gets a number, so "house" itself is never
  // given to a new technique here.
  EXPECT_EQ(TechniqueLibrary::save(std::nullopt, recipe("House"), {}, folder.path()).id, "house-2");

  // Takes the fields by value and returns the changed copy. A change replaces the whole value
  // under its key and doesn't merge into it.
  auto with = [](Fields fields, const Fields& change) {
    for (const auto& [k, v] : change) fields[k] = v;
    return fields;
  };
  struct Case {
    const char* name;
    std::optional<std::string> id;
    Fields fields;
    std::vector<TechniqueLibrary::FilePair> files;
    std::string code;
    std::string message;
  };
  const fs::path wav = folder / "clicks.wav";
  // The shared end of the refusals about files. The text before it names the source by file name
  // alone and the target just as it was given, so an empty target leaves nothing before the colon.
  const std::string copyRefusal = ": give a file that exists and a path inside the technique, like sounds/clicks.wav.";
  // Each case breaks one rule. An id with ".." gets the same answer as an unknown one. A target
  // path is refused when it climbs out, is absolute, is empty or has a part starting with a dot.
  // The kind is matched exactly, so "Transition" with a capital is refused.
  const std::vector<Case> cases = {
      {"unknown id",
       std::string("nope"),
       {},
       {},
       "technique_not_found",
       "There's no technique nope. korvessan_techniques lists them."},
      {"unsafe id",
       std::string("../cross-fade-soft"),
       {},
       {},
       "technique_not_found",
       "There's no technique ../cross-fade-soft. korvessan_techniques lists them."},
      {"blank name",
       std::nullopt,
       with(recipe("x"), {{"name", " \n\t"}}),
       {},
       "invalid_arguments",
       "A new technique needs a name."},
      {"capital kind",
       std::nullopt,
       with(recipe("K"), {{"kind", "Transition"}}),
       {},
       "invalid_arguments",
       "kind is transition, effect or recipe."},
      {"no summary",
       std::nullopt,
       with(recipe("S"), {{"summary", ""}}),
       {},
       "invalid_arguments",
       "A technique needs a name, a summary in one sentence and when to use it."},
      {"transition without frames",
       std::nullopt,
       with(recipe("T"), {{"kind", "transition"}, {"transition", {{"type", "wipe"}}}}),
       {},
       "invalid_arguments",
       "A transition technique has transition: {type, frames, params?, file? (its GLSL), sound?, soundDB?}."},
      {"effect without a name",
       std::nullopt,
       with(recipe("E"), {{"kind", "effect"}, {"effect", {{"file", "a"}}}}),
       {},
       "invalid_arguments",
       "An effect technique has effect: {name, params?, file?}."},
      {"empty steps",
       std::nullopt,
       with(recipe("R"), {{"steps", JSONValue::array()}}),
       {},
       "invalid_arguments",
       "A recipe has steps: the edit operations to run, in words with their arguments."},
      {"parent-relative target",
       std::nullopt,
       recipe("F1"),
       {{wav, "../x.wav"}},
       "invalid_arguments",
       "Can't copy clicks.wav to ../x.wav" + copyRefusal},
      {"absolute target",
       std::nullopt,
       recipe("F2"),
       {{wav, "/tmp/x.wav"}},
       "invalid_arguments",
       "Can't copy clicks.wav to /tmp/x.wav" + copyRefusal},
      {"hidden part",
       std::nullopt,
       recipe("F3"),
       {{wav, "sounds/.x/y.wav"}},
       "invalid_arguments",
       "Can't copy clicks.wav to sounds/.x/y.wav" + copyRefusal},
      {"empty target",
       std::nullopt,
       recipe("F4"),
       {{wav, ""}},
       "invalid_arguments",
       "Can't copy clicks.wav to " + copyRefusal},
      {"missing source",
       std::nullopt,
       recipe("F5"),
       {{folder / "gone.wav", "sounds/gone.wav"}},
       "invalid_arguments",
       "Can't copy gone.wav to sounds/gone.wav" + copyRefusal},
  };
  // Taken after the four successful saves, so the comparison after the loop covers both new
  // techniques and changes to existing ones.
  const auto before = TechniqueLibrary::list(folder.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(codeOf([&] { TechniqueLibrary::save(c.id, c.fields, c.files, folder.path()); }, &message), c.code);
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(TechniqueLibrary::list(folder.path()), before) << "a refused save writes nothing";

  // A step that is a number is accepted, and reads as no steps.
  EXPECT_TRUE(TechniqueLibrary::save(std::nullopt, with(recipe("Numbers"), {{"steps", JSONValue::array({3})}}), {},
                                     folder.path())
                  .steps()
                  .empty());
}

TEST(TechniqueLibrary, SavingAgainChangesOnlyWhatIsGivenAndCopiesFilesIn) {
  TestFolder folder;
  writeFile(folder / "clicks.wav", "RIFF1");
  writeFile(folder / "glow.glsl", "void main() {}");
  // The "custom" key means nothing to the library. It is here to show that a later save carries
  // unknown keys along.
  Fields effect = {{"name", "Glow"},
                   {"kind", "effect"},
                   {"summary", "Soft glow."},
                   {"when", "At night."},
                   {"effect", {{"name", "glow"}, {"params", {{"amount", 0.5}}}, {"file", "effects/glow.glsl"}}},
                   {"custom", "kept"}};
  // The target library folder doesn't exist yet, so this save has to make it, along with the
  // technique's folder and "effects".
  const Technique made = TechniqueLibrary::save(std::nullopt, effect, {{folder / "glow.glsl", "effects/glow.glsl"}},
                                                folder / "Techniques");
  EXPECT_EQ(made.id, "glow");
  // The caller gave no format; saving adds it.
  EXPECT_EQ(made.tokens["format"], 1);
  EXPECT_EQ(made.effect()->params->at("amount"), 0.5);
  EXPECT_EQ(readFile(made.url / "effects" / "glow.glsl"), "void main() {}");
  const double at = made.updatedAt();
  // The time is stored in whole seconds. The check after this allows five seconds for rounding and
  // a slow run.
  EXPECT_EQ(at, std::round(at));
  EXPECT_NEAR(at, std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(), 5);
  const std::string text = readFile(made.url / "technique.json");
  EXPECT_NE(text.find('\n'), std::string::npos) << "written pretty";
  EXPECT_NE(text.find("\"effects/glow.glsl\""), std::string::npos) << "slashes stay plain";

  // Into a recipe: the effect goes, "format" stays as stored, unknown keys stay.
  const Technique changed = TechniqueLibrary::save(
      std::string("glow"),
      {{"effect", nullptr}, {"kind", "recipe"}, {"steps", JSONValue::array({"add glow"})}, {"format", 7}},
      {{folder / "clicks.wav", "sounds/clicks.wav"}}, folder / "Techniques");
  // A null field value removes the key instead of storing null, which is how the effect is dropped
  // when the kind changes.
  EXPECT_FALSE(changed.tokens.contains("effect"));
  EXPECT_EQ(changed.kind(), "recipe");
  // The caller's 7 is ignored: the stored format can't be changed through the fields.
  EXPECT_EQ(changed.tokens["format"], 1);
  EXPECT_EQ(changed.tokens["custom"], "kept");
  EXPECT_EQ(readFile(changed.url / "sounds" / "clicks.wav"), "RIFF1");
  EXPECT_EQ(readFile(changed.url / "effects" / "glow.glsl"), "void main() {}") << "a save deletes no file";

  // A second copy replaces the first.
  writeFile(folder / "clicks.wav", "RIFF2");
  // With no fields given, the stored tokens serve as they are and the save is there for the file
  // copy.
  TechniqueLibrary::save(std::string("glow"), {}, {{folder / "clicks.wav", "sounds/clicks.wav"}},
                         folder / "Techniques");
  EXPECT_EQ(readFile(changed.url / "sounds" / "clicks.wav"), "RIFF2");
  for (const auto& entry : fs::directory_iterator(changed.url / "sounds"))
    EXPECT_EQ(entry.path().filename(), "clicks.wav") << "no temporary left behind";

  // A link standing where a folder should be is never written through.
  TestFolder outside;
  // The path "linked/clicks.wav" is relative and has no dots, so its text passes the rules for
  // targets. Just a look at the disk shows that "linked" leads out of the technique.
  fs::create_directory_symlink(outside.path(), changed.url / "linked");
  std::string message;
  EXPECT_EQ(codeOf(
                [&] {
                  TechniqueLibrary::save(std::string("glow"), {}, {{folder / "clicks.wav", "linked/clicks.wav"}},
                                         folder / "Techniques");
                },
                &message),
            "invalid_arguments");
  EXPECT_EQ(message,
            "Can't copy clicks.wav to linked/clicks.wav: give a file that exists and a path inside the technique, like "
            "sounds/clicks.wav.");
  // The error alone wouldn't prove that nothing was written first, so the folder behind the link
  // is checked as well.
  EXPECT_FALSE(fs::exists(outside / "clicks.wav"));
}

TEST(TechniqueLibrary, TheTechniquesFolderUnderTestIsATemporaryOne) {
  // These are named variables so that they live until the end of the test; an unnamed one would be
  // destroyed at the end of its own statement.
  ScopedEnv testing("KORVESSAN_TESTING", "1");
  ScopedEnv unset("KORVESSAN_TECHNIQUES_PATH", std::nullopt);
  EXPECT_EQ(LibraryFolders::techniquesFolder().filename(), "KorvessanTestTechniques");
  ScopedEnv set("KORVESSAN_TECHNIQUES_PATH", "~/T");
  // The path variable wins over the test default even while testing is on, and "~" is kept as
  // written, not expanded to a home folder.
  EXPECT_EQ(LibraryFolders::techniquesFolder(), fs::path("~/T"));
}

}  // namespace
}  // namespace korvessan::testing::techniquelibrarytest
