// The technique tools on a real film and a real Techniques folder: how a
// technique reads back (its kind, use and files), which names find it, the
// shader checked before anything is written, where previews live, and the
// study frames' checks and the frames they write.

#include "../../cli/Subprocess.hpp"
#include "../runtime/FilmFixture.hpp"

#include "core/json/Json.hpp"
#include "core/styles/LibraryCatalog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/shaders/ShaderEffect.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/techniques/TechniqueTools.hpp"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// The shader that passes the check in the save test, next to the broken text in bad.glsl. The
// param line and the last argument of transition both name softness, though the blend itself uses
// progress alone.
const std::string fade =
    "// korvessan: param softness 0 1 0.1\n"
    "stitchable vec4 transition(Sampler from, Sampler to, float progress, float softness) {\n"
    "  return mix(kv_sample(from, gl_FragCoord.xy), kv_sample(to, gl_FragCoord.xy), progress);\n"
    "}\n";

// Gives each test its own Techniques folder inside the film fixture's folder, plus two ways in:
// call goes through the runtime and returns the answer, and refusal expects the tool family to
// throw.
class TechniqueTool : public FilmFixture {
protected:
  void SetUp() override {
    // The base sets up first, so the film and runtime that the tests rely on are prepared before a
    // test adds files of its own.
    FilmFixture::SetUp();
    techniques = folder / "Techniques";
  }
  // Makes the parent folders first, because opening an ofstream doesn't create them. The stream is
  // a temporary, so it is flushed and closed before write returns and a tool called next sees the
  // whole text. Binary mode keeps line endings as given.
  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // The id is only the folder's name. The name a technique is found by comes from tokens, so a
  // test can make the two differ or leave the name out.
  void technique(const std::string& id, const JSONValue& tokens) {
    write(techniques / id / "technique.json", json::dump(tokens));
  }
  JSONValue call(const std::string& tool, const JSONValue& arguments = JSONValue::object()) {
    return runtime->invoke(tool, arguments).value;
  }
  // Straight to the family, past the schema check, as the family's own checks see it.
  KorvessanError refusal(const std::string& tool, const JSONValue& arguments) {
    try {
      TechniqueTools::invoke(*runtime, tool, arguments);
    } catch (const KorvessanError& e) {
      // Returned by value so that a test can compare both code and message after the catch has
      // ended. An exception of another type isn't caught here and fails the test by itself.
      return e;
    }
    // ADD_FAILURE marks the test failed but doesn't stop it, so a value must still be returned.
    // The code "none" and empty message keep the caller's own comparisons from matching by
    // accident.
    ADD_FAILURE() << tool << " did not refuse " << json::dump(arguments);
    return KorvessanError("none", "");
  }

  fs::path techniques;
  // Initialised while the fixture is constructed, before SetUp runs, so it can't use techniques,
  // which is still empty then. It builds the same path from folder, which the base class must
  // already have filled in by its constructor.
  ScopedEnv techniquesPath{"KORVESSAN_TECHNIQUES_PATH", (folder / "Techniques").string()};
};

TEST_F(TechniqueTool, WithoutATechniquesFolderOnlyTheProgramsOwnCardsAreListed) {
  const JSONValue listed = call("korvessan_techniques");
  EXPECT_EQ(listed["techniques"], JSONValue::array());
  // The answer names the folder even while it doesn't exist, and the last check of this test holds
  // that neither listing nor asking creates it.
  EXPECT_EQ(listed["folder"], techniques.string());
  const std::vector<LibraryEntry>& own = LibraryCatalog::builtIns();
  // A fatal check, because the loop below indexes the answer by the catalog's positions. The order
  // must match too.
  ASSERT_EQ(listed["korvessansOwn"].size(), own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    SCOPED_TRACE(own[i].id);
    // Compares the whole object, so a card that gained or lost a key fails as well as one with a
    // wrong value.
    EXPECT_EQ(
        listed["korvessansOwn"][i],
        (JSONValue{{"name", own[i].name}, {"kind", own[i].kind}, {"summary", own[i].summary}, {"use", own[i].use}}));
  }
  // An empty library has its own message. Once there is at least one technique, a miss lists the
  // names there are instead.
  EXPECT_EQ(refusal("korvessan_technique", {{"name", "Whip"}}).message(), "There are no techniques yet.");
  EXPECT_FALSE(fs::exists(techniques));
}

TEST_F(TechniqueTool, ATechniqueReadsBackWithItsKindUseAndFiles) {
  // No kind is given here, and the technique reads back as a recipe below.
  technique("clicks", {{"name", "Clicks"}, {"summary", "Cut on clicks."}, {"steps", {"cut", "cut again"}}});
  write(techniques / "clicks" / ".hidden", "h");
  write(techniques / "clicks" / "sounds" / "click.wav", "w");
  // A second technique.json deeper in the folder. The file list expected below leaves it out,
  // while it does keep the dotfile and the sound in the same subfolder.
  write(techniques / "clicks" / "sounds" / "technique.json", "{}");
  technique("glow", {{"name", "Glow"}, {"kind", "effect"}, {"effect", {{"name", "bloom"}}}});
  technique("nameless", {{"summary", "no name"}});
  write(techniques / "broken" / "technique.json", "[1, 2");

  const JSONValue clicks = call("korvessan_technique", {{"name", "clicks"}});
  EXPECT_EQ(clicks["kind"], "recipe");
  EXPECT_EQ(clicks["use"], "Follow the steps with korvessan_edit.");
  EXPECT_EQ(clicks["steps"], JSONValue::array({"cut", "cut again"}));
  // Unset variants and source compare equal to null, while transition and effect must be missing
  // as keys. A caller may tell the two apart with contains, so both forms are held.
  EXPECT_EQ(clicks["variants"], JSONValue());
  EXPECT_EQ(clicks["source"], JSONValue());
  EXPECT_FALSE(clicks.contains("transition"));
  EXPECT_FALSE(clicks.contains("effect"));
  std::vector<std::string> files = clicks["files"];
  // Sorted because directory order isn't fixed. In the expected list .hidden comes first, since a
  // dot sorts before the s of sounds.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{(techniques / "clicks" / ".hidden").string(),
                                             (techniques / "clicks" / "sounds" / "click.wav").string()}));

  const JSONValue glow = call("korvessan_technique", {{"name", "Glow"}});
  EXPECT_EQ(glow["effect"], (JSONValue{{"name", "bloom"}}));
  EXPECT_FALSE(glow.contains("transition"));
  // The use text is built with the technique's own name, spelled as in its file, so that it can be
  // copied into an edit.
  EXPECT_EQ(glow["use"], "korvessan_edit with {op: \"technique\", name: \"Glow\", clipID, variant?}.");

  // A folder without a named technique.json is no technique: neither listed nor named.
  const JSONValue listed = call("korvessan_techniques");
  // Four folders were written and two count: nameless has no name, and broken holds JSON that
  // doesn't parse. Neither may make the whole listing fail.
  ASSERT_EQ(listed["techniques"].size(), 2u) << listed["techniques"];
  EXPECT_EQ(listed["korvessansOwn"].size(), LibraryCatalog::builtIns().size());
  const KorvessanError missing = refusal("korvessan_technique", {{"name", "nameless"}});
  EXPECT_EQ(missing.code(), "technique_not_found");
  EXPECT_EQ(missing.message(), "There's no technique called nameless. There's Clicks, Glow.");
}

TEST_F(TechniqueTool, ANameFindsItsTechniqueCaseAndOuterSpacesAside) {
  // The folder is Whip-Pan and the name is whip pan, so a match by id can be told from a match by
  // name.
  technique("Whip-Pan", {{"name", "whip pan"}, {"kind", "transition"}});
  struct Case {
    std::string name;
    // Only the name counts, with case and outer spaces ignored. Both hyphenated forms are refused
    // though they spell the id, and whip is refused because part of a name is no match.
    bool found;
  } cases[] = {{"whip pan", true}, {"  Whip Pan ", true}, {"Whip-Pan", false}, {"whip-pan", false}, {"whip", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.found)
      EXPECT_EQ(call("korvessan_technique", {{"name", c.name}})["id"], "Whip-Pan");
    else
      EXPECT_EQ(refusal("korvessan_technique", {{"name", c.name}}).message(),
                "There's no technique called " + c.name + ". There's whip pan.");
  }
  // An empty name is refused as an argument, before it could be reported as a technique that isn't
  // there.
  EXPECT_EQ(refusal("korvessan_technique", {{"name", ""}}).message(), "name must be a nonempty string.");
}

TEST_F(TechniqueTool, AShaderIsCheckedBeforeAnythingIsWritten) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  write(film / "Editor" / "Transitions" / "bad.glsl", "this is not a shader");
  write(film / "Editor" / "Transitions" / "fade.glsl", fade);
  const JSONValue base{{"name", "Soft Fade"}, {"summary", "A soft fade."}, {"when", "Always."}, {"kind", "transition"}};
  // Builds one save from a fresh copy of base, so no case inherits another's files. The copied
  // file is always called transition.glsl, so passing any other name as file makes the transition
  // point at something the save doesn't bring.
  auto with = [&](const std::string& from, const std::string& file) {
    JSONValue arguments = base;
    arguments["transition"] = {{"type", "custom"}, {"frames", 12}, {"file", file}};
    arguments["files"] = JSONValue::array({JSONValue{{"from", from}, {"to", "transition.glsl"}}});
    return arguments;
  };

  // The code is taken from a direct check of the same bad text, not written out here. The test
  // then holds that a save passes on the check's own error code, whatever it is. If the direct
  // check threw nothing, the string stays empty and the assertion after it stops the test.
  std::string expectedCode;
  try {
    TransitionShader::check("this is not a shader", {});
  } catch (const KorvessanError& e) {
    expectedCode = e.code();
  }
  ASSERT_FALSE(expectedCode.empty());
  // A from path is relative to the film's Editor folder, so Transitions/bad.glsl is the file
  // written above.
  EXPECT_EQ(refusal("korvessan_save_technique", with("Transitions/bad.glsl", "transition.glsl")).code(), expectedCode);
  EXPECT_EQ(refusal("korvessan_save_technique", with("Transitions/fade.glsl", "other.glsl")).message(),
            "other.glsl isn't among the files, or in the technique.");
  // From Editor, two steps up leave the film altogether. The refusal is about the place, and no
  // such file was made.
  EXPECT_EQ(refusal("korvessan_save_technique", with("../../elsewhere.glsl", "transition.glsl")).message(),
            "../../elsewhere.glsl isn't in your working folder. Give a path like Graphics/lower-third.");
  JSONValue notAPair = base;
  notAPair["files"] = JSONValue::array({JSONValue{{"from", "Transitions/fade.glsl"}}});
  EXPECT_EQ(refusal("korvessan_save_technique", notAPair).message(), "Each file is {from, to}.");
  // Looks after all four refusals and before the first good save, so a folder left behind by any
  // of them would show.
  EXPECT_TRUE(TechniqueLibrary::list(techniques).empty());

  const JSONValue saved = call("korvessan_save_technique", with("Transitions/fade.glsl", "transition.glsl"));
  // The id is derived from the name: Soft Fade becomes soft-fade, which is also the folder's name.
  EXPECT_EQ(saved["id"], "soft-fade");
  EXPECT_TRUE(fs::exists(techniques / "soft-fade" / "transition.glsl"));

  // A change without a transition checks the stored shader again, from the technique's folder.
  write(techniques / "soft-fade" / "transition.glsl", "still not a shader");
  EXPECT_EQ(refusal("korvessan_save_technique", {{"id", "soft-fade"}, {"summary", "Softer."}}).code(), expectedCode);
  // The old summary is still on disk, so the shader check comes before the change is written, for
  // an update as for a new technique.
  EXPECT_EQ(TechniqueLibrary::read(techniques / "soft-fade").summary(), "A soft fade.");
}

TEST_F(TechniqueTool, ASavedRecipeHasNoPreview) {
  const JSONValue saved = call("korvessan_save_technique", {{"name", "Tight Talk"},
                                                            {"kind", "recipe"},
                                                            {"summary", "Pauses out."},
                                                            {"when", "Talking heads."},
                                                            {"steps", JSONValue::array({"tightenPauses to 0.2"})}});
  EXPECT_EQ(saved["kind"], "recipe");
  // Both keys must be absent: for a recipe no preview is reported, and neither is a failure to
  // make one.
  EXPECT_FALSE(saved.contains("preview"));
  EXPECT_FALSE(saved.contains("previewProblem"));
}

TEST_F(TechniqueTool, APreviewThatCantRenderIsReportedAndTheSaveStands) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  // The transition names a type but no shader file, so there is no shader to refuse and the save
  // goes through. The unknown type only comes to light when the sample is made.
  const JSONValue saved =
      call("korvessan_save_technique", {{"name", "Odd Wipe"},
                                        {"summary", "A wipe nobody has."},
                                        {"when", "Never."},
                                        {"kind", "transition"},
                                        {"transition", {{"type", "no-such-wipe"}, {"frames", 12}}}});
  EXPECT_FALSE(saved.contains("preview")) << saved["preview"];
  // Fatal, because the next check reads the value as a string.
  ASSERT_TRUE(saved["previewProblem"].is_string()) << saved;
  // The edit that makes the sample refuses the type, in its own words.
  EXPECT_TRUE(saved["previewProblem"].get<std::string>().starts_with("type is ")) << saved["previewProblem"];
  // Read back from disk rather than from the answer, which shows that the failed preview didn't
  // undo the save.
  EXPECT_EQ(TechniqueLibrary::read(techniques / "odd-wipe").name(), "Odd Wipe");
}

TEST_F(TechniqueTool, AnEffectsShaderIsCheckedWhateverItsName) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  write(film / "Editor" / "Effects" / "bad.glsl", "not an effect either");
  std::string expectedCode;
  try {
    ShaderEffect::check("not an effect either", {});
  } catch (const KorvessanError& e) {
    expectedCode = e.code();
  }
  ASSERT_FALSE(expectedCode.empty());
  // The effect's name looks like a ready-made filter, yet it also brings a file, and that is what
  // calls for the check. The code expected is the one from ShaderEffect, not from the transition
  // check.
  const KorvessanError e =
      refusal("korvessan_save_technique",
              {{"name", "Bloom"},
               {"summary", "Glow."},
               {"when", "Night."},
               {"kind", "effect"},
               {"effect", {{"name", "filter.bloom"}, {"file", "effect.glsl"}}},
               {"files", JSONValue::array({JSONValue{{"from", "Effects/bad.glsl"}, {"to", "effect.glsl"}}})}});
  EXPECT_EQ(e.code(), expectedCode) << e.message();
  EXPECT_FALSE(fs::exists(techniques / "bloom"));
}

TEST_F(TechniqueTool, APreviewIsNamedByTheCardOrTheTechniqueAndItsSave) {
  const fs::path previews = KorvessanPaths::caches() / "Library" / "v3";
  const LibraryEntry& builtIn = LibraryCatalog::builtIns().front();
  EXPECT_EQ(TechniqueTools::previewURL(builtIn), previews / (builtIn.id + ".mp4"));
  // The save time is cut toward zero to whole seconds: 1700000000.9 gives 1700000000 and -2.5
  // gives -2, hence the double hyphen in push--2. A missing time, or one like 1e300 that no
  // integer type holds, gives 0.
  struct Case {
    JSONValue updatedAt;
    std::string file;
  } cases[] = {
      {1700000000.9, "push-1700000000.mp4"}, {-2.5, "push--2.mp4"}, {JSONValue(), "push-0.mp4"}, {1e300, "push-0.mp4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.updatedAt));
    LibraryEntry card;
    // The card's id differs from the technique's on purpose: the expected files start with push,
    // not technique-push.
    card.id = "technique-push";
    card.technique = Technique{"push", techniques / "push", JSONValue{{"name", "Push"}, {"updatedAt", c.updatedAt}}};
    EXPECT_EQ(TechniqueTools::previewURL(card), previews / c.file);
  }
  // Working out a preview's path must not create its folder.
  EXPECT_FALSE(fs::exists(previews));
}

TEST_F(TechniqueTool, StudyFramesCheckTheVideoAndTimesThenNameWhatIsMissing) {
  // One letter is no video, so the refusals below must come from checks on the path and times, not
  // from reading frames.
  write(film / "Editor" / "Learn" / "video.mp4", "v");
  write(folder / "outside.mp4", "v");
  const std::string video = (film / "Editor" / "Learn" / "video.mp4").string();
  // The link lies inside the film but its target doesn't, so comparing the path as written would
  // let it through. It has to be resolved first.
  fs::create_symlink(folder / "outside.mp4", film / "Editor" / "Learn" / "linked.mp4");
  // The path with .. starts inside Learn, and its three steps up end in the film's parent. A
  // missing file gets the same message as one outside. In the last two cases no usable time
  // remains: -1 is negative, "2" is text, and then times is absent.
  struct Case {
    JSONValue arguments;
    std::string message;
  } cases[] = {
      {{{"times", {1}}}, "video must be a nonempty string."},
      {{{"video", (folder / "outside.mp4").string()}, {"times", {1}}},
       "video is the one in your job, inside this film."},
      {{{"video", (film / "Editor" / "Learn" / ".." / ".." / ".." / "outside.mp4").string()}, {"times", {1}}},
       "video is the one in your job, inside this film."},
      {{{"video", (film / "Editor" / "Learn" / "gone.mp4").string()}, {"times", {1}}},
       "video is the one in your job, inside this film."},
      {{{"video", (film / "Editor" / "Learn" / "linked.mp4").string()}, {"times", {1}}},
       "video is the one in your job, inside this film."},
      {{{"video", video}, {"times", {-1, "2"}}}, "times lists the seconds to look at, like [1.5, 2, 2.5]."},
      {{{"video", video}}, "times lists the seconds to look at, like [1.5, 2, 2.5]."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.arguments));
    const KorvessanError e = refusal("korvessan_study_frames", c.arguments);
    EXPECT_EQ(e.code(), "invalid_arguments");
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_FALSE(fs::exists(film / "Editor" / "Learn" / "frames"));
}

TEST_F(TechniqueTool, StudyFramesWriteTheFirst24UsableTimesBesideTheVideo) {
  const fs::path learn = film / "Editor" / "Learn" / "run-1";
  fs::create_directories(learn);
  const fs::path video = learn / "video.mp4";
  // Makes a 30 second test picture at 10 frames a second, long enough for every time asked for
  // below, the last being 29. Without a working ffmpeg the test stops at the assertion.
  const auto made =
      subprocess::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=10:d=30", "-c:v",
                              "libx264", "-pix_fmt", "yuv420p", video.string()},
                             "");
  ASSERT_EQ(made.status, 0) << made.err;
  // The list holds 32 times: 1.5, -2 and 0 to 29. Dropping -2 leaves 31, and the first 24 of those
  // are 1.5 and then 0 to 22. They keep the order asked for, so 1.5 stays ahead of 0.
  JSONValue times = JSONValue::array({1.5, -2});
  for (int i = 0; i < 30; ++i) times.push_back(i);
  const JSONValue answer = call("korvessan_study_frames", {{"video", video.string()}, {"times", times}});
  std::vector<std::string> expected = {(learn / "frames" / "frame-0001.50.jpg").string()};
  // The format pads to seven characters with two decimals, so 22 becomes 0022.00.
  for (int i = 0; i < 23; ++i)
    expected.push_back((learn / "frames" / fmt::format("frame-{:07.2f}.jpg", double(i))).string());
  EXPECT_EQ(answer, (JSONValue{{"frames", expected}}));
  size_t files = 0;
  // Counts what is really on disk, so a frame written beyond the 24 in the answer would be
  // noticed.
  for (const auto& entry : fs::directory_iterator(learn / "frames")) files += entry.is_regular_file();
  EXPECT_EQ(files, 24u);
}

TEST_F(TechniqueTool, AFrameThatCantBeGrabbedFailsTheStudy) {
  const fs::path learn = film / "Editor" / "Learn" / "run-2";
  fs::create_directories(learn);
  const fs::path video = learn / "video.mp4";
  const auto made = subprocess::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=10:d=5",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p", video.string()},
                                           "");
  ASSERT_EQ(made.status, 0) << made.err;
  // Lies in the film and exists, so it passes the path check and fails only when a frame is read.
  const fs::path notes = learn / "notes.mp4";
  std::ofstream(notes) << "not a video";
  // The video lasts 5 seconds, so 40 is past its end. The frame at 1 is already written and stays,
  // and 2 is never reached because the first failure ends the study.
  struct Case {
    fs::path video;
    JSONValue times;
    std::string message;
    std::vector<std::string> left;  // the files written before the unreadable frame
  } cases[] = {
      {video, {1, 40, 2}, "Couldn’t read the frame at 40 s of video.mp4.", {"frame-0001.00.jpg"}},
      {notes, {0.5}, "Couldn’t read the frame at 0.5 s of notes.mp4.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video.filename().string());
    // Clears the frames of the case before, which would otherwise count as left over. On the first
    // round there is nothing to remove, and remove_all accepts that.
    fs::remove_all(learn / "frames");
    const KorvessanError e = refusal("korvessan_study_frames", {{"video", c.video.string()}, {"times", c.times}});
    EXPECT_EQ(e.code(), "frame_unreadable");
    EXPECT_EQ(e.message(), c.message);
    std::vector<std::string> left;
    // The iterator throws if the folder is missing, so the frames folder must exist even when the
    // first frame fails.
    for (const auto& entry : fs::directory_iterator(learn / "frames")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(TechniqueTool, TheCatalogChecksASaveAndAStudyAgainstTheirSchemas) {
  // The time in source may be text or a number but not a boolean. A transition needs frames, and
  // not a negative count, and an unknown key such as colour is refused. A save with only a source
  // passes, so the schema doesn't itself demand a name or summary, as a change by id may leave
  // them out.
  struct Case {
    std::string tool;
    JSONValue arguments;
    bool passes;
  } cases[] = {
      {"korvessan_save_technique", {{"source", {{"at", "0:42"}}}}, true},
      {"korvessan_save_technique", {{"source", {{"at", 42.5}}}}, true},
      {"korvessan_save_technique", {{"source", {{"at", true}}}}, false},
      {"korvessan_save_technique", {{"variants", JSONValue::array({JSONValue{{"frames", 12}}})}}, false},
      {"korvessan_save_technique", {{"transition", {{"type", "push"}}}}, false},
      {"korvessan_save_technique", {{"transition", {{"type", "push"}, {"frames", -1}}}}, false},
      {"korvessan_save_technique", {{"colour", "red"}}, false},
      {"korvessan_study_frames", {{"video", "v.mp4"}}, false},
      {"korvessan_study_frames", {{"video", "v.mp4"}, {"times", {1.5, 2}}}, true},
      {"korvessan_technique", JSONValue::object(), false},
      {"korvessan_techniques", JSONValue::object(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + json::dump(c.arguments));
    // An empty failure text means validate accepted the arguments, so it must be empty exactly
    // when the case passes.
    EXPECT_EQ(failureOf([&] { ToolCatalog::validate(c.arguments, c.tool); }).empty(), c.passes);
  }
  // The tools' texts say this computer's words for the shader language and the icon.
  for (const ToolDefinition& d : ToolCatalog::techniqueDefinitions()) {
    EXPECT_EQ(d.description.find("Metal"), std::string::npos) << d.name;
    EXPECT_EQ(d.description.find("SF Symbol"), std::string::npos) << d.name;
  }
}

// For a name it doesn't handle, invoke returns something false instead of throwing. The second
// name differs from a real tool only by a capital, so tool names, unlike technique names, match by
// case.
TEST_F(TechniqueTool, OtherNamesAreNotTheFamilys) {
  EXPECT_FALSE(TechniqueTools::invoke(*runtime, "korvessan_styles", JSONValue::object()));
  EXPECT_FALSE(TechniqueTools::invoke(*runtime, "korvessan_Techniques", JSONValue::object()));
}

}  // namespace
}  // namespace korvessan::testing
