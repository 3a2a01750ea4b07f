// Shader effects and transitions through korvessan_edit: the agent's files
// found in its working folder and nowhere else, a style's transitions by
// name with their shaders and sounds, and every source checked by a render
// worker before the batch commits.

#include "../../cli/Subprocess.hpp"
#include "EditFilm.hpp"

#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/shaders/ShaderEffect.hpp"

#include <fstream>

namespace korvessan::testing::shaderedittest {
namespace {

// Same parameter line as cool, with only the sign of the gain differing: at the default amount of
// 0.5 this multiplies rgb by 1.05 and cool by 0.95. Both fit the same file name, so the stored
// source text alone tells which copy was read.
const std::string warm =
    "// korvessan: param amount 0 1 0.5\n"
    "stitchable vec4 effect(Pixel s, float amount) { return vec4(s.rgb * (1.0 + 0.1 * amount), s.a); }\n";
const std::string cool =
    "// korvessan: param amount 0 1 0.5\n"
    "stitchable vec4 effect(Pixel s, float amount) { return vec4(s.rgb * (1.0 - 0.1 * amount), s.a); }\n";
// The added light is 0 at progress 0 and 1 and reaches strength at 0.5, so the ends show from and
// to unaltered. At progress 0.25 it is half of strength.
const std::string flash =
    "// korvessan: param strength 0 2 1\n"
    "stitchable vec4 transition(Sampler from, Sampler to, float progress, float strength, Destination dest) {\n"
    "  vec2 uv = kv_uv(from, dest);\n"
    "  return mix(kv_at(from, uv), kv_at(to, uv), progress) + vec4(strength * (1.0 - abs(progress - 0.5) * 2.0));\n"
    "}\n";

// Takes the operations as a finished array; edit and refused each wrap their single operation
// before calling.
JSONValue batch(int64_t base, JSONValue operations, const std::string& key) {
  return JSONValue{{"baseEditRevision", base}, {"idempotencyKey", key}, {"operations", std::move(operations)}};
}

// Each test gets a film with a cut from clip-A to clip-N, and style and technique folders of its
// own under the test's folder.
class ShaderEdit : public EditFilm {
protected:
  void SetUp() override {
    EditFilm::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    // This setting belongs to no object, so it would outlast the test if TearDown didn't clear it.
    LibraryFolders::setStylesFolderOverride(folder / "Styles");
    // Handles on both sides of the cut A|N.
    store->update(store->revision(), "handles", "handles", "Room for transitions", [&](Project& project) {
      // N now starts two seconds into its take, which leaves earlier frames for a transition to
      // show before the cut.
      for (Clip& clip : project.sequences.front().clips)
        if (clip.id == "clip-N") clip.sourceRange = MediaRange::fromSeconds(2, 5);
    });
  }
  void TearDown() override {
    LibraryFolders::setStylesFolderOverride(std::nullopt);
    EditFilm::TearDown();
  }

  // Binary mode keeps the bytes exactly as given, because tests compare the stored source with the
  // same string. The unnamed stream closes at the end of its statement, so the text is on disk
  // before the next call looks for it.
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Commits one operation on the newest revision. A refusal is recorded as a test failure labelled
  // with the key, and the test goes on with a null value. The key is also the batch's idempotency
  // key, so give each edit within a test a different one.
  JSONValue edit(const JSONValue& op, const std::string& key) {
    try {
      return call("korvessan_edit", batch(store->revision(), JSONValue::array({op}), key));
    } catch (const KorvessanError& e) {
      ADD_FAILURE() << key << ": " << e.code() << " " << e.message();
      return JSONValue();
    }
  }
  // Every refused batch uses the same key, even several in one test with different operations. The
  // tests therefore also rely on a refusal not using up its key.
  KorvessanError refused(const JSONValue& op) {
    return refusal("korvessan_edit", batch(store->revision(), JSONValue::array({op}), "refused"));
  }
  static JSONValue shaderOn(const std::string& clip, const JSONValue& params) {
    return JSONValue{{"op", "addEffect"}, {"clipID", clip}, {"effect", "shader"}, {"params", params}};
  }
  // Gives the clip's last effect. The project read here is local, so the effect is copied into
  // kept to outlive the call. The next call overwrites it: copy what you need before asking for
  // another clip. If there is no effect, the test fails and the previous content of kept comes
  // back.
  const ClipEffect& effectOf(const std::string& clipID) {
    const Project project = store->read();
    for (const Clip& clip : project.sequences.front().clips)
      if (clip.id == clipID && clip.effects && !clip.effects->empty()) {
        kept = clip.effects->back();
        return kept;
      }
    ADD_FAILURE() << clipID << " has no effect";
    return kept;
  }
  // A transition is kept on the clip after the cut, so the tests ask for clip-N when they edit
  // clip-A|clip-N. An unknown clip also gives nullopt.
  std::optional<ClipTransition> transitionOf(const std::string& clipID) {
    const Project project = store->read();
    for (const Clip& clip : project.sequences.front().clips)
      if (clip.id == clipID) return clip.transition;
    return std::nullopt;
  }
  ClipEffect kept;
  // Set while the fixture is constructed, before SetUp. No test here puts a technique in this
  // folder, so the one that the style's Made names can't be found.
  ScopedEnv techniques{"KORVESSAN_TECHNIQUES_PATH", (folder / "Techniques").string()};
};

TEST_F(ShaderEdit, TheAgentsFileIsFoundInItsWorkingFolderOnly) {
  const std::string folderMessage = "It lives in the Effects folder of your working folder: \"Effects/<name>.glsl\".";
  // Each path breaks the form in its own way: letter case of folder or extension, a subfolder, a
  // leading or doubled slash, a hidden name, no folder, the wrong folder. None of the files
  // exists, yet the answer is bad_argument and not missing_media, so the form is judged before the
  // disk is searched.
  for (const char* file : {"effects/warm.glsl", "Effects/warm.GLSL", "Effects/sub/warm.glsl", "/Effects/warm.glsl",
                           "Effects//warm.glsl", "Effects/.warm.glsl", "warm.glsl", "Transitions/warm.glsl"}) {
    SCOPED_TRACE(file);
    KorvessanError e = refused(shaderOn("clip-A", JSONValue{{"file", file}}));
    EXPECT_EQ(e.code(), "bad_argument");
    EXPECT_EQ(e.message(), folderMessage);
    // The position of the refused operation in the batch, which holds just one.
    EXPECT_EQ(e.index, 0);
  }
  KorvessanError none = refused(shaderOn("clip-A", JSONValue{{"file", 3}}));
  EXPECT_EQ(none.message(), "A shader effect takes params.file, like \"Effects/warm.glsl\".");
  // The form is right this time, so the search runs and finds nothing.
  KorvessanError missing = refused(shaderOn("clip-A", JSONValue{{"file", "Effects/warm.glsl"}}));
  EXPECT_EQ(missing.code(), "missing_media");
  EXPECT_EQ(missing.message(), "There's no Effects/warm.glsl in this film.");

  // The film's own Effects folder, and the working folder's copy before it.
  write(film / "Effects" / "warm.glsl", warm);
  edit(shaderOn("clip-A", JSONValue{{"file", "Effects/warm.glsl"}, {"amount", 0.3}}), "film-folder");
  EXPECT_EQ(effectOf("clip-A").source, warm);
  write(film / "Editor" / "Effects" / "warm.glsl", cool);
  // The film folder's warm.glsl is still there under the same name; getting cool back shows which
  // folder comes first.
  edit(shaderOn("clip-N", JSONValue{{"file", "Effects/warm.glsl"}}), "working-folder");
  EXPECT_EQ(effectOf("clip-N").source, cool);
  // The parameter stays as the agent wrote it and doesn't say which folder the file came from.
  EXPECT_EQ(effectOf("clip-N").params.at("file"), "Effects/warm.glsl");
}

TEST_F(ShaderEdit, ALinkLeadingOutOfTheFilmCountsAsNoFile) {
  // Outside the film: a secret the compiler would quote back.
  write(folder / "outside" / "secret.glsl", "password = hunter2\n");
  std::filesystem::create_directories(film / "Editor" / "Effects");
  // Two kinds of link are tried: here the file itself is one, while below the whole Transitions
  // folder is. Both operations name paths of the accepted form, so only where they lead can refuse
  // them.
  std::filesystem::create_symlink(folder / "outside" / "secret.glsl", film / "Editor" / "Effects" / "leak.glsl");
  std::filesystem::create_symlink(folder / "outside", film / "Transitions");
  const int64_t base = store->revision();
  for (const JSONValue& op : {shaderOn("clip-A", JSONValue{{"file", "Effects/leak.glsl"}}),
                              JSONValue{{"op", "transition"},
                                        {"editPoint", "clip-A|clip-N"},
                                        {"type", "shader"},
                                        {"frames", 2},
                                        {"params", {{"file", "Transitions/secret.glsl"}}}}}) {
    SCOPED_TRACE(json::dump(op, false));
    KorvessanError e = refused(op);
    EXPECT_EQ(e.code(), "missing_media");
    EXPECT_EQ(e.message().find("hunter2"), std::string::npos);
  }
  EXPECT_EQ(store->revision(), base);
  // Nor does the catalogue read them.
  JSONValue catalogue = call("korvessan_edit_catalog");
  EXPECT_EQ(catalogue["customEffects"], JSONValue::array());
  EXPECT_EQ(catalogue["customTransitions"], JSONValue::array());
  // The linked file isn't listed as a faulty effect either, which could have quoted its text.
  EXPECT_EQ(catalogue["customEffectProblems"], JSONValue::array());
}

TEST_F(ShaderEdit, ChangingAShadersParametersChecksItsStoredSourceAgain) {
  write(film / "Effects" / "warm.glsl", warm);
  edit(shaderOn("clip-A", JSONValue{{"file", "Effects/warm.glsl"}}), "placed");
  const std::string id = effectOf("clip-A").id;
  // The file may change or go; the stored source is what the cut carries.
  std::filesystem::remove(film / "Effects" / "warm.glsl");
  // With the file gone, this can commit only if the source stored on the effect is used.
  edit(JSONValue{{"op", "setEffect"}, {"clipID", "clip-A"}, {"effectID", id}, {"params", {{"amount", 0.9}}}},
       "changed");
  EXPECT_EQ(effectOf("clip-A").source, warm);
  EXPECT_EQ(effectOf("clip-A").params.at("amount"), 0.9);
}

TEST_F(ShaderEdit, TransitionsByTypeCarryTheirCheckedSource) {
  edit(JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"type", "push"}, {"frames", 2}}, "push");
  std::optional<ClipTransition> pushed = transitionOf("clip-N");
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->type, "push");
  EXPECT_EQ(pushed->source, TransitionShader::builtIn("push"));

  write(film / "Editor" / "Transitions" / "flash.glsl", flash);
  // The edit point already has the push; the new transition takes its place.
  edit(JSONValue{{"op", "transition"},
                 {"editPoint", "clip-A|clip-N"},
                 {"type", "shader"},
                 {"frames", 2},
                 {"params", {{"file", "Transitions/flash.glsl"}, {"strength", 0.5}}}},
       "flash");
  EXPECT_EQ(transitionOf("clip-N")->source, flash);

  KorvessanError bare =
      refused(JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"type", "shader"}, {"frames", 2}});
  EXPECT_EQ(bare.message(), "A shader transition takes params.file, like \"Transitions/flash.glsl\".");
}

TEST_F(ShaderEdit, AStylesTransitionsAreFoundByName) {
  // The spaces, tab and small c are deliberate: the name still has to match the style's Chapter.
  const JSONValue op{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"name", "  chapter\t"}};
  KorvessanError none = refused(op);
  EXPECT_EQ(none.code(), "bad_argument");
  EXPECT_EQ(none.message(), "This film’s style has no transitions by name. Give a type.");

  const std::filesystem::path house = folder / "Styles" / "house", bold = folder / "Styles" / "Bold";
  write(house / "style.json",
        json::dump(JSONValue{{"name", "House"},
                             {"transitions",
                              JSONValue::array({JSONValue{{"name", "Chapter"}, {"type", "dissolve"}, {"frames", 4}}})}},
                   false));
  write(bold / "transitions" / "flash.glsl", flash);
  write(bold / "style.json",
        json::dump(
            JSONValue{
                {"name", "Bold"},
                {"transitions",
                 JSONValue::array(
                     {JSONValue{{"name", "Chapter"},
                                {"type", "shader"},
                                {"frames", 2},
                                {"file", "transitions/flash.glsl"},
                                {"params", {{"strength", 0.25}}}},
                      JSONValue{{"name", "Broken"}, {"type", "shader"}, {"frames", 2}, {"file", "../house/style.json"}},
                      JSONValue{{"name", "Loud"}, {"type", "dissolve"}, {"frames", 2}, {"sound", "sounds/whoosh.wav"}},
                      JSONValue{{"name", "Swish"}, {"type", "push"}, {"frames", 2}, {"sound", "sounds/swish.wav"}},
                      JSONValue{{"name", "Made"}, {"technique", "Flash frame"}}})}},
            false));
  std::filesystem::create_directories(bold / "sounds");
  auto tone = subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.5",
                                      (bold / "sounds" / "swish.wav").string()},
                                     "");
  ASSERT_EQ(tone.status, 0) << tone.err;

  // The house style alone: its Chapter, a dissolve.
  edit(op, "house");
  EXPECT_EQ(transitionOf("clip-N")->type, "dissolve");
  EXPECT_EQ(transitionOf("clip-N")->frames, 4);

  Brief brief = store->brief().brief();
  brief.style = "Bold";
  store->brief().saveBrief(brief, folder / "Styles");
  // The chosen style's Chapter wins: its own shader, the agent's frames and parameters over its own.
  JSONValue withAgents = op;
  withAgents["frames"] = 3;
  // A file sent along with a name doesn't replace the style's: the source is still flash. The
  // strength of 0.25 stays because the agent sends none.
  withAgents["params"] = JSONValue{{"file", "Transitions/other.glsl"}};
  edit(withAgents, "bold");
  std::optional<ClipTransition> chapter = transitionOf("clip-N");
  EXPECT_EQ(chapter->type, "shader");
  EXPECT_EQ(chapter->frames, 3);
  EXPECT_EQ(chapter->source, flash);
  EXPECT_EQ(chapter->file, "transitions/flash.glsl");
  EXPECT_EQ(chapter->params->at("strength"), 0.25);

  // A push with the style's sound under the cut, at the default level.
  edit(JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"name", "swish"}}, "swish");
  EXPECT_EQ(transitionOf("clip-N")->source, TransitionShader::builtIn("push"));
  Project after = store->read();
  // Relies on the sound's clip being added after the others.
  const Clip& swish = after.sequences.front().clips.back();
  EXPECT_EQ(swish.kind, ClipKind::audio);
  EXPECT_EQ(swish.gainDB, std::optional<double>(-20));
  // The sound plays from the film's own Style folder, not from the styles folder where the tone
  // was made.
  EXPECT_EQ(after.assets.back().path, (film / "Style" / "sounds" / "swish.wav").string());

  // The messages use the style's spelling, so asking for broken answers with Broken. Loud is an
  // ordinary dissolve, yet its missing sound refuses the whole transition instead of placing it
  // silent.
  struct Case {
    const char* name;
    std::string code;
    std::string message;
  } cases[] = {
      {"Opening", "bad_argument",
       "The style has no transition called Opening. It has Chapter, Broken, Loud, Swish, Made."},
      {"broken", "missing_media", "Bold’s Broken has no GLSL file."},
      {"Loud", "missing_media", "Bold’s Loud plays sounds/whoosh.wav, which isn’t in the style."},
      {"Made", "technique_not_found",
       "Bold’s Made is made by the technique Flash frame, which isn’t in the Techniques folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvessanError e = refused(JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"name", c.name}});
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
}

}  // namespace
}  // namespace korvessan::testing::shaderedittest
