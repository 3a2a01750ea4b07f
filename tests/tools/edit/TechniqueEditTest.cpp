// The director's techniques used in the cut through korvessan_edit: a
// technique becomes the transition or effect it stands for, with its shader
// text and sound carried inside the operation, and a style's transition that
// names a technique is made by it.

#include "../../cli/Subprocess.hpp"
#include "EditFilm.hpp"

#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/styles/Technique.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/shaders/ShaderEffect.hpp"

#include <fstream>

namespace korvessan::testing::techniqueedittest {
namespace {

// The tests compare the source stored in the cut with this text, so it is both the file's content
// and the expected value. With Warm's amount of 0.3 the colour is multiplied by 1.03.
const std::string warm =
    "// korvessan: param amount 0 1 0.5\n"
    "stitchable vec4 effect(Pixel s, float amount) { return vec4(s.rgb * (1.0 + 0.1 * amount), s.a); }\n";
// The added light is zero at both ends and greatest halfway: with strength 0.5 it is 0.25 at
// progress 0.25 and 0.5 at progress 0.5. Like the text above, it is also the expected source.
const std::string flash =
    "// korvessan: param strength 0 2 1\n"
    "stitchable vec4 transition(Sampler from, Sampler to, float progress, float strength, Destination dest) {\n"
    "  vec2 uv = kv_uv(from, dest);\n"
    "  return mix(kv_at(from, uv), kv_at(to, uv), progress) + vec4(strength * (1.0 - abs(progress - 0.5) * 2.0));\n"
    "}\n";

JSONValue batch(int64_t base, JSONValue operations, const std::string& key) {
  return JSONValue{{"baseEditRevision", base}, {"idempotencyKey", key}, {"operations", std::move(operations)}};
}

// Builds a techniques folder with one entry for each path the tests take: built-in transitions,
// shaders carried from a file, sounds present and missing, effects, a recipe and two broken
// entries. The tests then apply them by name through the tool and read the cut back from the
// store.
class TechniqueEdit : public EditFilm {
protected:
  void SetUp() override {
    EditFilm::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    LibraryFolders::setStylesFolderOverride(folder / "Styles");
    // Starts clip-N 2 s into its take, which leaves 60 frames at 30 a second before its head. The
    // longest transition used on clip-A|clip-N is 20 frames.
    store->update(store->revision(), "handles", "handles", "Room for transitions", [&](Project& project) {
      for (Clip& clip : project.sequences.front().clips)
        if (clip.id == "clip-N") clip.sourceRange = MediaRange::fromSeconds(2, 5);
    });
    techniques = folder / "Techniques";
    std::filesystem::create_directories(techniques);
    write(folder / "flash.glsl", flash);
    write(folder / "warm.glsl", warm);
    // Makes a real half-second tone, so ffmpeg has to be on the path. If it fails, the assertion
    // leaves SetUp at once and the test body doesn't run, with ffmpeg's own message in the report.
    auto tone = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.5", (folder / "whoosh.wav").string()}, "");
    ASSERT_EQ(tone.status, 0) << tone.err;

    JSONValue transitionSteps = JSONValue::array({JSONValue("transition with the technique")});
    save({{"name", "Soft cut"}, {"kind", "transition"}, {"transition", {{"type", "dissolve"}, {"frames", 6}}}});
    // The variants differ on purpose: Quick brings frames and a parameter the base lacks, while
    // Slow brings only frames and so has to keep the base's x of -1.
    save({{"name", "Push"},
          {"kind", "transition"},
          {"transition", {{"type", "push"}, {"frames", 10}, {"params", {{"x", -1}}}}},
          {"variants", JSONValue::array({JSONValue{{"name", "Quick"}, {"frames", 4}, {"params", {{"y", 1}}}},
                                         JSONValue{{"name", "Slow"}, {"frames", 20}}})}});
    // Each file pair is the source path and the name it gets inside the technique's folder. That
    // second name has to match the file member, here transition.glsl.
    save({{"name", "Flash"},
          {"kind", "transition"},
          {"transition",
           {{"type", "shader"}, {"frames", 4}, {"file", "transition.glsl"}, {"params", {{"strength", 0.5}}}}}},
         {{folder / "flash.glsl", "transition.glsl"}});
    save({{"name", "Whoosh"},
          {"kind", "transition"},
          {"transition", {{"type", "dissolve"}, {"frames", 6}, {"sound", "sounds/whoosh.wav"}, {"soundDB", -12}}}},
         {{folder / "whoosh.wav", "sounds/whoosh.wav"}});
    // Names a sound but passes no file for it, so the technique is saved with its sound missing.
    save({{"name", "Quiet"},
          {"kind", "transition"},
          {"transition", {{"type", "dissolve"}, {"frames", 6}, {"sound", "sounds/missing.wav"}}}});
    // Big changes the same parameter the base sets, so a test can tell replacing from adding:
    // scale has to end as 2, not 1.2.
    save({{"name", "Grow"},
          {"kind", "effect"},
          {"effect", {{"name", "transform"}, {"params", {{"scale", 1.2}}}}},
          {"variants", JSONValue::array({JSONValue{{"name", "Big"}, {"params", {{"scale", 2}}}}})}});
    save({{"name", "Warm"},
          {"kind", "effect"},
          {"effect", {{"name", "shader"}, {"file", "effect.glsl"}, {"params", {{"amount", 0.3}}}}}},
         {{folder / "warm.glsl", "effect.glsl"}});
    save({{"name", "Cold open"}, {"kind", "recipe"}, {"steps", transitionSteps}});
    // Written by hand: the library refuses to save either.
    write(techniques / "escape" / "technique.json",
          json::dump(JSONValue{{"name", "Escape"},
                               {"kind", "transition"},
                               {"transition", {{"type", "shader"}, {"frames", 4}, {"file", "../outside.glsl"}}}},
                     false));
    // The file that Escape points to does exist, one level above its own folder. Its refusal
    // therefore can't come from a file that isn't there; it has to come from the path leaving the
    // technique's folder.
    write(techniques / "outside.glsl", flash);
    // Says it is an effect but has no effect member, which gives the refusal test an entry that
    // can be found by name but not applied.
    write(techniques / "hollow" / "technique.json",
          json::dump(JSONValue{{"name", "Hollow"}, {"kind", "effect"}}, false));
  }
  void TearDown() override {
    // The override is set through a static call and would otherwise outlive this fixture, leaving
    // later tests in the process with a styles folder that belongs to this one.
    LibraryFolders::setStylesFolderOverride(std::nullopt);
    EditFilm::TearDown();
  }

  // Adds the same summary and when to every technique, so the calls in SetUp list only what sets
  // them apart. The fields are copied into a map because that is the form TechniqueLibrary::save
  // is given.
  void save(JSONValue fields, std::vector<TechniqueLibrary::FilePair> files = {}) {
    fields["summary"] = "One sentence.";
    fields["when"] = "When it fits.";
    std::map<std::string, JSONValue> map;
    for (auto it = fields.begin(); it != fields.end(); ++it) map[it.key()] = it.value();
    TechniqueLibrary::save(std::nullopt, map, files, techniques);
  }
  // Creates the parent folders first, since opening a file doesn't. The stream is a temporary, so
  // the file is flushed and closed by the end of the statement, and binary mode keeps line ends as
  // written, which the exact source comparisons need.
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Turns a refusal into a recorded failure that names the key, then returns an empty value
  // instead of throwing. The test goes on after a failed edit, so callers check the stored cut
  // before they rely on it.
  JSONValue edit(const JSONValue& op, const std::string& key) {
    try {
      return call("korvessan_edit", batch(store->revision(), JSONValue::array({op}), key));
    } catch (const KorvessanError& e) {
      ADD_FAILURE() << key << ": " << e.code() << " " << e.message();
      return JSONValue();
    }
  }
  // Every refusal is sent under the same key. As each case expects a message of its own, the
  // answer to one refused batch must not be replayed for the next.
  KorvessanError refused(const JSONValue& op) {
    return refusal("korvessan_edit", batch(store->revision(), JSONValue::array({op}), "refused"));
  }
  // Returns a reference into project, so the project has to outlive its use. With a temporary from
  // store->read(), copy the wanted member within the same statement. An id that isn't in the cut
  // throws, so there is no null to check.
  const Clip& clipOf(const Project& project, const std::string& id) {
    for (const Clip& clip : project.sequences.front().clips)
      if (clip.id == id) return clip;
    throw std::runtime_error(id + " isn't in the cut");
  }
  // The default edit point is the cut between clip-A and clip-N. The transition made there is
  // stored on the right-hand clip, which is why the tests look at clip-N.
  static JSONValue technique(const std::string& name, const std::string& editPoint = "clip-A|clip-N") {
    return JSONValue{{"op", "technique"}, {"name", name}, {"editPoint", editPoint}};
  }
  static size_t soundClips(const Project& project) {
    const auto& clips = project.sequences.front().clips;
    return std::count_if(clips.begin(), clips.end(), [](const Clip& c) { return c.kind == ClipKind::audio; });
  }

  std::filesystem::path techniques;
  // Set when the fixture is constructed, before SetUp creates the folder. It can use folder
  // because the base class is built before this member, and it must spell the same path as
  // techniques.
  ScopedEnv techniquesPath{"KORVESSAN_TECHNIQUES_PATH", (folder / "Techniques").string()};
};

// The cases share one store and one edit point, so each edit replaces the transition the previous
// case left on clip-N.
TEST_F(TechniqueEdit, ATransitionTechniqueBecomesTheTransitionItStandsFor) {
  struct Case {
    const char* label;
    JSONValue op;
    std::string type;
    int64_t frames;
    std::map<std::string, JSONValue> params;
    std::optional<std::string> source;
  } cases[] = {
      {"a dissolve draws nothing", technique("soft cut"), "dissolve", 6, {}, std::nullopt},
      {"a push without a file is the built-in push",
       technique("Push"),
       "push",
       10,
       {{"x", -1}},
       TransitionShader::builtIn("push")},
      {"the variant's frames and parameters, its name in other capitals",
       [] {
         JSONValue op = technique("push");
         // The spaces and capitals are deliberate: the variant has to be found as Quick with both
         // ignored.
         op["variant"] = "  QUICK ";
         return op;
       }(),
       "push",
       4,
       {{"x", -1}, {"y", 1}},
       TransitionShader::builtIn("push")},
      {"the operation's frames and parameters win over the variant's",
       [] {
         JSONValue op = technique("Push");
         // Three layers meet here. The operation's 8 frames beat Quick's 4, its y of -1 beats
         // Quick's 1, and x stays -1 from the technique itself, which neither of the others sets.
         op["variant"] = "quick";
         op["frames"] = 8;
         op["params"] = JSONValue{{"y", -1}};
         return op;
       }(),
       "push",
       8,
       {{"x", -1}, {"y", -1}},
       TransitionShader::builtIn("push")},
      {"without a variant its frames don't apply",
       [] {
         JSONValue op = technique("Push");
         // Replaces the technique's x of -1, while the frames stay at the technique's own 10, not
         // the 4 or 20 of a variant.
         op["params"] = JSONValue{{"x", 1}};
         return op;
       }(),
       "push",
       10,
       {{"x", 1}},
       TransitionShader::builtIn("push")},
      // The check is handed no "file", which the shader doesn't declare.
      {"the technique's own shader", technique("flash"), "shader", 4, {{"strength", 0.5}}, flash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t sounds = soundClips(store->read());
    // The label doubles as the idempotency key, so no two cases may share one.
    edit(c.op, c.label);
    const Project project = store->read();
    const std::optional<ClipTransition> made = clipOf(project, "clip-N").transition;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type, c.type);
    EXPECT_EQ(made->frames, c.frames);
    // Missing parameters count as an empty set, as the dissolve needs.
    EXPECT_EQ(made->params.value_or(std::map<std::string, JSONValue>()), c.params);
    EXPECT_EQ(made->source, c.source);
    if (c.type == "shader") {
      EXPECT_EQ(made->file, "transition.glsl");
    }
    EXPECT_EQ(soundClips(project), sounds);  // none of these names a sound
  }
}

TEST_F(TechniqueEdit, ItsSoundIsTheFilmsOwnOnceImportedAndAMissingOneIsSilence) {
  edit(technique("Whoosh"), "first");
  Project first = store->read();
  const std::string path = (techniques / "whoosh" / "sounds" / "whoosh.wav").string();
  auto asset =
      std::find_if(first.assets.begin(), first.assets.end(), [&](const MediaAsset& a) { return a.path == path; });
  ASSERT_NE(asset, first.assets.end());
  // Copied because asset points into first, while the id is compared with a later read of the
  // project.
  const std::string assetID = asset->id;
  const size_t assets = first.assets.size();
  // The transition's sound is expected as the last clip in the sequence, so the checks below read
  // it from the back.
  ASSERT_EQ(first.sequences.front().clips.back().kind, ClipKind::audio);
  EXPECT_EQ(first.sequences.front().clips.back().assetID, assetID);
  EXPECT_EQ(first.sequences.front().clips.back().gainDB, std::optional<double>(-12));

  // Applies the technique again under another spelling. The count of assets must stay the same,
  // which shows that the sound imported the first time is found again and not added twice.
  edit(technique("whoosh"), "again");
  Project again = store->read();
  EXPECT_EQ(again.assets.size(), assets);
  EXPECT_EQ(again.sequences.front().clips.back().assetID, assetID);

  const size_t sounds = soundClips(again);
  // The missing sound must not stop the edit: the dissolve is made, but no sound clip and no asset
  // are added.
  edit(technique("Quiet"), "quiet");
  Project quiet = store->read();
  EXPECT_EQ(clipOf(quiet, "clip-N").transition->type, "dissolve");
  EXPECT_EQ(soundClips(quiet), sounds);
  EXPECT_EQ(quiet.assets.size(), assets);
}

TEST_F(TechniqueEdit, AnEffectTechniqueGoesOnTheClip) {
  edit(JSONValue{{"op", "technique"}, {"name", "Grow"}, {"clipID", "clip-A"}}, "grow");
  JSONValue big{{"op", "technique"}, {"name", "grow"}, {"clipID", "clip-N"}, {"variant", "Big"}};
  // opacity comes from the operation and scale from the variant, so the result has to hold both: 2
  // and 0.5.
  big["params"] = JSONValue{{"opacity", 0.5}};
  edit(big, "big");
  edit(JSONValue{{"op", "technique"}, {"name", "Warm"}, {"clipID", "clip-M"}}, "warm");

  const Project project = store->read();
  // An edit that failed above left its clip without the effect.
  for (const char* id : {"clip-A", "clip-N", "clip-M"})
    ASSERT_TRUE(clipOf(project, id).effects && !clipOf(project, id).effects->empty()) << id;
  // These references point into project, which stays alive to the end of the test.
  const ClipEffect& grown = clipOf(project, "clip-A").effects->back();
  EXPECT_EQ(grown.name, "transform");
  EXPECT_EQ(grown.params.at("scale"), 1.2);
  const ClipEffect& bigger = clipOf(project, "clip-N").effects->back();
  EXPECT_EQ(bigger.params.at("scale"), 2);
  EXPECT_EQ(bigger.params.at("opacity"), 0.5);
  const ClipEffect& warmed = clipOf(project, "clip-M").effects->back();
  EXPECT_EQ(warmed.name, "shader");
  // The cut carries the shader's full text, not just a path to its file.
  EXPECT_EQ(warmed.source, warm);
  EXPECT_EQ(warmed.params.at("amount"), 0.3);
}

// The list of names expected for an unknown technique covers everything SetUp puts in the folder,
// in alphabetical order and with the two written by hand. A technique added there has to be added
// to that message too.
TEST_F(TechniqueEdit, WhatCantBeUsedIsRefusedAndTheCutIsUnchanged) {
  // Takes op by value, so the shared base isn't changed and calls can be nested. A null value
  // removes the key, which is how the case without a name is made.
  auto with = [](JSONValue op, const char* key, JSONValue value) {
    if (value.is_null())
      op.erase(key);
    else
      op[key] = std::move(value);
    return op;
  };
  // Has no name and no editPoint. Given the name Push, it aims a transition at a clip;
  // technique("Grow") is the reverse, an effect aimed at an edit point.
  const JSONValue onClip{{"op", "technique"}, {"clipID", "clip-A"}};
  struct Case {
    JSONValue op;
    std::string code;
    std::string message;
  } cases[] = {
      {with(technique("x"), "name", JSONValue()), "bad_argument",
       "name is the technique's name; korvessan_techniques lists them."},
      {technique("Whip"), "technique_not_found",
       "There's no technique called Whip. There's Cold open, Escape, Flash, Grow, Hollow, Push, Quiet, Soft cut, Warm, "
       "Whoosh."},
      {with(onClip, "name", JSONValue("Push")), "bad_argument",
       "Push is a transition: give editPoint (\"<left clip>|<right clip>\")."},
      {with(technique("Push"), "variant", JSONValue("Fast")), "bad_argument",
       "Push has no variant Fast. It has Quick, Slow."},
      {with(technique("Push"), "variant", JSONValue("")), "bad_argument", "Push has no variant . It has Quick, Slow."},
      {with(with(onClip, "name", JSONValue("Grow")), "variant", JSONValue("Huge")), "bad_argument",
       "Grow has no variant Huge. It has Big."},
      {technique("Escape"), "missing_media", "Escape has no GLSL file."},
      {technique("Grow"), "bad_argument", "Grow is an effect: give clipID, the clip it goes on."},
      {with(onClip, "name", JSONValue("Hollow")), "bad_argument", "Hollow has no effect."},
      {technique("cold open"), "bad_argument", "Cold open is a recipe: follow its steps (korvessan_technique)."},
  };
  // Read once before the loop, so the check after it covers all the cases together: a single
  // commit among them would change the revision.
  const int64_t before = store->revision();
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.op, false));
    KorvessanError e = refused(c.op);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_EQ(store->revision(), before);
  EXPECT_FALSE(clipOf(store->read(), "clip-N").transition);
}

TEST_F(TechniqueEdit, AStyleTransitionMadeByATechniqueUsesIt) {
  const std::filesystem::path bold = folder / "Styles" / "Bold";
  write(folder / "Styles" / "house" / "style.json", json::dump(JSONValue{{"name", "House"}}, false));
  write(bold / "style.json",
        json::dump(
            JSONValue{{"name", "Bold"},
                      {"transitions", JSONValue::array({
                                          JSONValue{{"name", "Chapter"}, {"technique", "push"}, {"variant", "slow"}},
                                          JSONValue{{"name", "Lost"}, {"technique", "Gone"}},
                                          JSONValue{{"name", "Grown"}, {"technique", "Grow"}},
                                      })}},
            false));
  Brief brief = store->brief().brief();
  brief.style = "Bold";
  // The brief is saved against the same styles folder that SetUp set as the override, so the edit
  // below looks for Bold where it was written.
  store->brief().saveBrief(brief, folder / "Styles");

  // Three names are matched without regard to capitals: chapter finds Chapter in the style, whose
  // push and slow find Push and its variant Slow.
  edit(JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"name", "chapter"}}, "chapter");
  const std::optional<ClipTransition> chapter = clipOf(store->read(), "clip-N").transition;
  ASSERT_TRUE(chapter);
  EXPECT_EQ(chapter->type, "push");
  // 20 frames come from Slow, while x below is the technique's own -1, because Slow sets no
  // parameters.
  EXPECT_EQ(chapter->frames, 20);
  EXPECT_EQ(chapter->source, TransitionShader::builtIn("push"));
  EXPECT_EQ(chapter->params->at("x"), -1);

  struct Case {
    const char* name;
    std::string code;
    std::string message;
  } cases[] = {
      {"Lost", "technique_not_found",
       "Bold’s Lost is made by the technique Gone, which isn’t in the Techniques folder."},
      {"Grown", "bad_argument", "Grow is an effect: give clipID."},
  };
  // Both names exist in the style, so the refusals come from the technique behind them: one isn't
  // in the folder, the other is an effect and can't make a transition.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorvessanError e = refused(JSONValue{{"op", "transition"}, {"editPoint", "clip-A|clip-N"}, {"name", c.name}});
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
}

}  // namespace
}  // namespace korvessan::testing::techniqueedittest
