/*
 * Runs korvessan_timeline and korvessan_edit_catalog over the fixture's film: call gives the
 * answer as JSON, refusal gives the KorvessanError. Both suite names are aliases of one fixture,
 * so they start from the same film and differ just in how the tests are reported. Where a test
 * needs another state, it writes it first, through the store, the directing table or shader files
 * in the film folder, and then calls the tool. Outline rows and messages are compared word for
 * word, so new wording in the tools has to be matched here.
 */
#include "EditFilm.hpp"
#include "core/directing/Dailies.hpp"
#include "core/interchange/Programs.hpp"
#include "core/store/CutStore.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/shaders/ShaderEffect.hpp"
#include "support/TestFolder.hpp"

#include <fstream>

namespace korvessan::testing {
namespace {

using TimelineTool = EditFilm;
using CatalogTool = EditFilm;

TEST_F(TimelineTool, LabelsTheCutItReads) {
  const int64_t current = store->revision();
  JSONValue working = call("korvessan_timeline");
  EXPECT_EQ(working["cut"], "Assembly (working)");
  EXPECT_EQ(working["editRevision"], current);
  EXPECT_EQ(working["sequenceID"], store->read().sequences.front().id);
  EXPECT_EQ(working["locks"], (JSONValue{{"pictureLocked", false}, {"scenes", JSONValue::array()}}));
  // Without effects and without otio asked for, the keys are left out altogether rather than sent
  // empty.
  EXPECT_FALSE(working.contains("effects"));
  EXPECT_FALSE(working.contains("otio"));
  const std::string outline = working["outline"];
  // Times read minutes, seconds, frames: at 30 frames a second 0:19:27 is 19 s and 27 frames, 19.9
  // s, and clip-A's end at 00:03:00 is 3 s.
  EXPECT_TRUE(outline.starts_with("Assembly (working) · 0:19:27 · 1920×1080 · 30 · no look\n")) << outline;
  // Without a logged take the row names the clip.
  EXPECT_NE(outline.find("V1  00:00:00–00:03:00  clip-A  A.mov  src 00:00:00–00:03:00"), std::string::npos) << outline;

  // Names revision 0 "3". One cut then exists, so the working one is labelled Cut 2: its number
  // doesn't come from the name.
  store->cuts().createCut("3", std::nullopt, 0);
  EXPECT_EQ(call("korvessan_timeline")["cut"], "Cut 2 (working)");
  EXPECT_EQ(call("korvessan_timeline", JSONValue{{"revision", 0}})["cut"], "3");
  // A named cut is read at its own revision, whatever revision is asked.
  JSONValue named = call("korvessan_timeline", JSONValue{{"cut", "CUT 3"}, {"revision", current}});
  // "CUT 3" finds the cut named "3", so case and a leading "cut" don't matter.
  EXPECT_EQ(named["cut"], "3");
  EXPECT_EQ(named["editRevision"], 0);
  // Moves the film on, so that current is neither the working revision nor a named cut and reads
  // as a plain revision number.
  store->update(current, "later", "later", "Later", [](Project& project) { project.name = "Film 2"; });
  EXPECT_EQ(call("korvessan_timeline", JSONValue{{"revision", current}})["cut"], fmt::format("Revision {}", current));
}

TEST_F(TimelineTool, RefusalsAndBounds) {
  struct Case {
    JSONValue arguments;
    std::string code, message;
  };
  // The end of a range must lie after its start and the start can't be negative: 2 to 2 and -1 to
  // 3 get the same message.
  const std::vector<Case> cases = {
      {{{"cut", "Fine cut"}}, "bad_argument", "There's no cut Fine cut. korvessan_cuts lists them."},
      {{{"range", {{"start", 2}, {"end", 2}}}}, "bad_argument", "range is {start, end} in seconds."},
      {{{"range", {{"start", -1}, {"end", 3}}}}, "bad_argument", "range is {start, end} in seconds."},
      {{{"revision", 99}}, "revision_not_found", "Project revision not found."},
      // A revision beyond any 64-bit count reads as one that isn't stored.
      {{{"revision", 1e300}}, "revision_not_found", "Project revision not found."},
      {{{"sequenceID", "sequence-x"}}, "sequence_not_found", "Sequence not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.arguments, false));
    KorvessanError e = refusal("korvessan_timeline", c.arguments);
    // bad_argument stands for an unknown cut and for a bad range, so the code alone wouldn't tell
    // which check refused.
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
  // A range reaching past any cut is read up to where the cut ends.
  JSONValue far = call("korvessan_timeline", JSONValue{{"range", {{"start", 16}, {"end", 1e300}}}});
  const std::string outline = far["outline"];
  EXPECT_NE(outline.find("clip-R2"), std::string::npos);
  // clip-A ends at 3 s, well before 16. The space after the id keeps the search from hitting a
  // longer id that begins the same way.
  EXPECT_EQ(outline.find("clip-A "), std::string::npos);
}

TEST_F(TimelineTool, EffectsLocksAndTheDocument) {
  int64_t revision = store->revision();
  store->update(revision, "fx", "fx", "Effects", [&](Project& project) {
    // Two clips get an effect so that the range below has one to keep, the grain, and one to drop,
    // the blur.
    auto& clips = project.sequences.front().clips;
    clips[0].effects = std::vector<ClipEffect>{ClipEffect("effect-1", "filter.grain", {{"amount", 0.7}})};
    clips[1].effects = std::vector<ClipEffect>{ClipEffect("effect-2", "blur", {{"radius", 4}})};
  });
  // The lock is read from the state row of the directing table, so writing that row is enough to
  // lock the picture for the next call.
  store->database().write([](Database& db) {
    db.execute(
        "INSERT OR REPLACE INTO directing (key, payload) VALUES ('state', ?)",
        {Blob{std::string(R"({"editorPaused":false,"latitude":"faithful","pictureLocked":true,"waitForOK":true})")}});
  });
  // Only clips overlapping the range: clip-N starts where the range ends.
  JSONValue answer = call("korvessan_timeline", JSONValue{{"range", {{"start", 1}, {"end", 3}}}, {"otio", true}});
  EXPECT_EQ(answer["effects"],
            JSONValue::array({JSONValue{{"clipID", "clip-A"}, {"effectID", "effect-1"}, {"name", "filter.grain"}}}));
  // The line key comes with a lock; the unlocked answer in the first test is compared whole and
  // has none.
  EXPECT_EQ(answer["locks"]["line"], "Picture is locked: only color, sound and the graphics over the picture change.");
  const std::string outline = answer["outline"];
  EXPECT_TRUE(outline.ends_with("\nPicture is locked: only color, sound and the graphics over the picture change."));
  // The effects list gives ids and names without amounts; the amount is found in the outline.
  EXPECT_NE(outline.find("filter.grain(0.7)"), std::string::npos) << outline;
  ASSERT_TRUE(answer.contains("otio"));
  EXPECT_EQ(answer["otio"]["OTIO_SCHEMA"], "Timeline.1");
  JSONValue v1 = answer["otio"]["tracks"]["children"][0];
  EXPECT_EQ(v1["name"], "V1");
  EXPECT_EQ(v1["children"][0]["metadata"]["korvessan"]["id"], "clip-A");
  // outlineOnly wins when both flags are set.
  EXPECT_FALSE(call("korvessan_timeline", JSONValue{{"otio", true}, {"outlineOnly", true}}).contains("otio"));
}

TEST_F(TimelineTool, ReadsTheDailiesAndAnswersADocumentTheSchemaTakes) {
  Dailies dailies;
  dailies.scenes = {DailiesScene{"scene-3", 3, "Pier", false}};
  // Takes are keyed by asset, not by clip. The row for clip-A then shows "3A 1", the two strings
  // joined, where it showed A.mov before.
  dailies.takes["asset-A"] = TakeInfo(std::string("scene-3"), std::string("3A"), std::string("1"));
  store->database().write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES ('dailies', ?)", {Blob{encodeText(dailies)}});
  });
  JSONValue answer = call("korvessan_timeline", JSONValue{{"otio", true}});
  const std::string outline = answer["outline"];
  EXPECT_NE(outline.find("V1  00:00:00–00:03:00  clip-A  3A 1  src 00:00:00–00:03:00  ‹scene 3›"), std::string::npos)
      << outline;
  EXPECT_EQ(answer["otio"]["tracks"]["children"][0]["markers"][0]["name"], "Scene 3 Pier");

  TestFolder scratch;
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // node opens it.
  std::ofstream(scratch / "timeline.json") << json::dump(answer["otio"]);
  ProgramResult checked = runProgram(
      {"node", std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/otio-check.mjs", (scratch / "timeline.json").string()});
  // Stops here on failure, because the output is parsed as JSON next and an error text might not
  // parse.
  ASSERT_EQ(checked.status, 0) << checked.output;
  JSONValue result = json::parse(checked.output);
  EXPECT_EQ(result["compileErrors"], JSONValue::array());
  EXPECT_EQ(result["documents"][0]["schemaErrors"], JSONValue::array());
  EXPECT_EQ(result["documents"][0]["invariantErrors"], JSONValue::array());
}

TEST_F(CatalogTool, ShadersAreListedWithTheirParametersOrTheirProblem) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  JSONValue bare = call("korvessan_edit_catalog");
  EXPECT_EQ(bare["customEffects"], JSONValue::array());
  EXPECT_EQ(bare["customTransitions"], JSONValue::array());
  EXPECT_EQ(bare["customEffectProblems"], JSONValue::array());
  EXPECT_EQ(bare["transitionsSetting"], "hard");
  EXPECT_EQ(bare["latitude"], "faithful");
  EXPECT_EQ(bare["pictureLocked"], false);
  EXPECT_EQ(bare["blendModes"], JSONValue::array({"normal", "screen", "multiply", "overlay", "add"}));

  // Makes missing parent folders first, since opening a stream doesn't create them.
  auto write = [&](const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  };
  const std::string grain =
      "// korvessan: param amount 0 1 0.5\nstitchable vec4 effect(Pixel s, float amount) { return s * amount; }\n";
  // A parameter line with no function, which is reported as a problem wherever it is read as a
  // shader. That shows up a file that should have been skipped.
  const std::string headerOnly = "// korvessan: param amount 0 1 0.5\n";
  write(film / "Editor" / "Effects" / "grain.glsl", grain);
  write(film / "Effects" / "grain.glsl", headerOnly);  // hidden by the working folder's
  write(film / "Effects" / "b.glsl", "stitchable vec4 effect(Pixel s) { return s * nothing; }\n");
  write(film / "Effects" / "A.glsl", headerOnly);
  write(film / "Effects" / "notes.txt", headerOnly);
  write(film / "Transitions" / "wipe.glsl", *TransitionShader::builtIn("wipe"));
  JSONValue catalogue = call("korvessan_edit_catalog");
  ASSERT_EQ(catalogue["customEffects"].size(), 1u);
  // The path is given without Editor, so it reads the same whichever of the two folders the shader
  // came from.
  EXPECT_EQ(catalogue["customEffects"][0]["file"], "Effects/grain.glsl");
  EXPECT_EQ(catalogue["customEffects"][0]["effect"], "shader");
  EXPECT_EQ(catalogue["customEffects"][0]["params"][0]["name"], "amount");
  ASSERT_EQ(catalogue["customTransitions"].size(), 1u);
  EXPECT_EQ(catalogue["customTransitions"][0]["file"], "Transitions/wipe.glsl");
  EXPECT_EQ(catalogue["customTransitions"][0]["params"].size(), 2u);

  JSONValue problems = catalogue["customEffectProblems"];
  // Reading the hidden grain.glsl or notes.txt would make this more than two. A.glsl comes first
  // though b.glsl was written first.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0]["file"], "Effects/A.glsl");
  EXPECT_EQ(problems[0]["code"], "shader_invalid");
  EXPECT_EQ(problems[0]["message"], "Write one `stitchable vec4 effect(Pixel s, …, Destination dest)` function.");
  EXPECT_EQ(problems[1]["file"], "Effects/b.glsl");
  EXPECT_EQ(problems[1]["code"], "shader_invalid");
  EXPECT_EQ(problems[1]["message"].get<std::string>().rfind("The shader doesn't compile:\nline 1:", 0), 0u)
      << problems[1]["message"];
}

TEST_F(CatalogTool, OpNarrowsTheCatalogue) {
  JSONValue gain = call("korvessan_edit_catalog", JSONValue{{"op", "gain"}});
  ASSERT_EQ(gain["operations"].size(), 1u);
  EXPECT_EQ(gain["operations"][0]["op"], "gain");
  // The lists that don't match stay as empty arrays, while the general keys below are removed.
  EXPECT_EQ(gain["effects"], JSONValue::array());
  EXPECT_EQ(gain["transitions"], JSONValue::array());
  for (const char* gone : {"blendModes", "customEffectProblems", "transitionsMeaning"})
    EXPECT_FALSE(gain.contains(gone));
  for (const char* kept : {"errors", "conventions", "transitionsSetting", "latitude", "pictureLocked"})
    EXPECT_TRUE(gain.contains(kept));
  // Commas and spaces both separate names, and the empty piece between two commas is skipped. The
  // sizes are summed because the names may fall in different lists.
  for (const char* asked : {"addEffect, blur,,dissolve", "addEffect blur dissolve"}) {
    JSONValue three = call("korvessan_edit_catalog", JSONValue{{"op", asked}});
    EXPECT_EQ(three["operations"].size() + three["effects"].size() + three["transitions"].size(), 3u) << asked;
  }
  // Names match by case, so "Gain" isn't gain. Text holding no name at all is refused too, instead
  // of giving the whole catalog.
  for (const char* nothing : {"Gain", "", " ,"}) {
    KorvessanError e = refusal("korvessan_edit_catalog", JSONValue{{"op", nothing}});
    EXPECT_EQ(e.message(), std::string("Nothing in the catalog is called ") + nothing +
                               ". Call korvessan_edit_catalog without op for every name.");
  }
}

}  // namespace
}  // namespace korvessan::testing
