/*
 * Runs JSON edit requests against a small film and checks what reframe, balance, color,
 * matchBalance and cameraLUT write, which sentence they report and what they refuse. Each test
 * lays out clips with place, calls run, then reads the result back through clip or work. Refusal
 * tables come after accepted edits, so a later check of the same value also shows that the refused
 * requests left it alone. LUTFolders adds real files on disk, because LUT names are resolved
 * against folders.
 */
#include "EditFixture.hpp"
#include "core/assets/Looks.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace korvessan;
using namespace korvessan::edittest;
namespace fs = std::filesystem;

namespace {

using ReframeOp = EditFixture;
using BalanceOp = EditFixture;

TEST_F(ReframeOp, WritesTheTransform) {
  place("a", 10, 4, 6);
  Clip& top = place("top", 10, 0, 2, 1);
  top.effects = std::vector<ClipEffect>{ClipEffect("fx-b", "blur")};
  Outcome out = run(R"({"op":"reframe","clipID":"top","scale":8,"x":-1})");
  EXPECT_EQ(out.summary, "Reframed take to 8\u00d7");
  const auto& fx = *clip("top").effects;
  ASSERT_EQ(fx.size(), 2u);
  // The new transform goes ahead of the blur that was already there, and its id is handed back in
  // effectID.
  EXPECT_EQ(fx[0].name, "transform");
  EXPECT_EQ(*out.effectID, fx[0].id);
  EXPECT_EQ(fx[0].params.at("scale"), JSONValue(8.0));
  EXPECT_EQ(fx[0].params.at("x"), JSONValue(-1.0));
  EXPECT_FALSE(fx[0].keys);
  std::string id = fx[0].id;
  // The second reframe reuses the existing transform: same id, still two effects, and x stays at
  // -1 because this request doesn't give one.
  out = run(R"({"op":"reframe","clipID":"top","scale":1.5,"keepIn":"center"})");
  EXPECT_EQ(*out.effectID, id);
  EXPECT_EQ(clip("top").effects->size(), 2u);
  EXPECT_EQ(clip("top").effects->front().params.at("x"), JSONValue(-1.0));

  // args is spliced in after the clip id, so each entry holds bare JSON members without outer
  // braces. The second entry gives x alone and gets the scale message, which makes scale a
  // required argument. A resolved block with only y keys is refused just like a missing one; the
  // accepted follow request in the next test brings keys for x and scale.
  struct Case {
    std::string args;
    std::string message;
  };
  std::vector<Case> cases{
      {R"("scale":8.5)", "scale is 0.1 to 8."},
      {R"("x":0.5)", "scale is 0.1 to 8."},
      {R"("scale":1,"x":0.5,"y":1.2)", "y is \u22121 to 1, a fraction of the frame."},
      {R"("scale":1,"x":-1.01)", "x is \u22121 to 1, a fraction of the frame."},
      {R"("scale":1,"keepIn":"left")", "keepIn is thirds or center."},
      {R"("scale":1,"follow":"dog")", "follow is face or subject."},
      {R"("scale":1,"follow":"face")", "follow: face is tracked by Korvessan's tools; send it through korvessan_edit."},
      {R"("scale":1,"follow":"face","resolved":{"keys":{"y":[{"t":0,"v":0}]}})",
       "follow: face is tracked by Korvessan's tools; send it through korvessan_edit."},
      {R"("scale":1,"keys":{"rotation":[{"t":0,"v":200}]})",
       "Keys for rotation are -180\u2013180, at times in cut seconds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    expectRefusal([&] { run(R"({"op":"reframe","clipID":"top",)" + c.args + "}"); }, "bad_argument", c.message);
  }
  place("s", 0, 0, 2, 0, ClipKind::audio, "sound");
  expectRefusal([&] { run(R"({"op":"reframe","clipID":"s","scale":1})"); }, "bad_argument",
                "reframe works on picture.");
}

TEST_F(ReframeOp, FixedPositionsReplaceKeyedOnes) {
  Clip& a = place("a", 10, 4, 6);
  a.effects = std::vector<ClipEffect>{
      ClipEffect("fx-t", "transform", {{"rotation", JSONValue(10)}},
                 std::map<std::string, std::vector<Keyframe>>{{"x", {{4, 0}}}, {"y", {{4, 0}}}, {"scale", {{4, 1}}}})};
  // Keys arrive in cut seconds and are stored in source seconds: 11 is 1 s into the clip, which
  // begins at source 4, so the key lands at 5.
  run(R"({"op":"reframe","clipID":"a","scale":2,"x":0.25,"keys":{"rotation":[{"t":11,"v":5}]}})");
  const ClipEffect& t = clip("a").effects->front();
  EXPECT_EQ(t.id, "fx-t");
  // A fixed x removes the keys for x. The keys for scale stay even though scale was given too, and
  // y keeps its keys because it wasn't mentioned.
  EXPECT_FALSE(t.keys->count("x"));
  EXPECT_TRUE(t.keys->count("y"));
  EXPECT_TRUE(t.keys->count("scale"));
  EXPECT_EQ(t.keys->at("rotation")[0].t, 5);  // carried into source seconds
  EXPECT_EQ(t.params.at("x"), JSONValue(0.25));
  EXPECT_EQ(t.params.at("scale"), JSONValue(2.0));
  EXPECT_EQ(t.params.at("rotation"), JSONValue(10));

  // With follow, the fixed x of 0 doesn't win: the keys in resolved end up on x and scale, while y
  // and rotation keep theirs.
  Outcome out = run(
      R"({"op":"reframe","clipID":"a","scale":1.5,"x":0,"follow":"face","resolved":{"keys":{"x":[{"t":4,"v":0.1}],"scale":[{"t":4,"v":1.5}]}}})");
  EXPECT_EQ(out.summary, "Reframed take to 1.5\u00d7 following the face");
  const ClipEffect& f = clip("a").effects->front();
  EXPECT_EQ(f.keys->at("x")[0].v, 0.1);
  EXPECT_EQ(f.keys->at("scale")[0].v, 1.5);
  EXPECT_TRUE(f.keys->count("y"));
  EXPECT_TRUE(f.keys->count("rotation"));
}

TEST_F(BalanceOp, BalanceColorAndMatch) {
  place("a", 0, 0, 4);
  work.context = EditContext{};
  work.context->dailies.takes["mute"] = TakeInfo{std::nullopt, std::string("B"), std::string("3")};
  place("b", 4, 0, 4, 0, ClipKind::video, "mute");
  clip("a");
  work.clips()[0].grade.contrast = 1.2;
  Outcome out = run(R"({"op":"balance","clipID":"a","exposure":1})");
  EXPECT_EQ(out.summary, "Balanced take");
  // Balance changes only the values it's given, so the contrast of 1.2 set by hand stays beside
  // the new exposure. The numbers run exposure, contrast, saturation, temperature, tint.
  EXPECT_EQ(clip("a").grade, (ColorGrade{1, 1.2, 1, 0, 0}));
  run(R"({"op":"balance","clipID":"a","contrast":0})");
  EXPECT_EQ(clip("a").grade.contrast, 0);
  // color replaces the whole grade at once; -3000 and 100 lie exactly on their limits and are
  // accepted.
  run(R"({"op":"color","clipID":"a","grade":{"exposure":0,"contrast":1,"saturation":2,"temperature":-3000,"tint":100}})");
  EXPECT_EQ(clip("a").grade, (ColorGrade{0, 1, 2, -3000, 100}));
  // The new grade is read from the resolved block; without that block the same op is refused in
  // the table below.
  out = run(
      R"({"op":"matchBalance","clipID":"a","toClipID":"b","resolved":{"grade":{"exposure":0.5,"contrast":1,"saturation":1,"temperature":200,"tint":0}}})");
  EXPECT_EQ(out.summary, "Matched take\u2019s balance to B 3");
  EXPECT_EQ(clip("a").grade.temperature, 200);

  const std::string ranges =
      "Balance ranges: exposure \u22125\u20135, contrast 0\u20134, saturation 0\u20133, temperature "
      "\u22123000\u20133000, tint \u2212100\u2013100.";
  // op holds the leading members of the request, with clipID added after them. One value outside
  // its range is enough for a refusal: 5.0001 fails against a limit of 5.
  struct Case {
    std::string op;
    std::string message;
  };
  std::vector<Case> cases{
      {R"("op":"balance","exposure":5.0001)", ranges},
      {R"("op":"balance","tint":-100.5)", ranges},
      {R"("op":"color","grade":{"exposure":0,"contrast":1,"saturation":3.5,"temperature":0,"tint":0})", ranges},
      {R"("op":"matchBalance","toClipID":"b","resolved":{"grade":{"exposure":9,"contrast":1,"saturation":1,"temperature":0,"tint":0}})",
       ranges},
      {R"("op":"balance")", "balance takes exposure, contrast, saturation, temperature or tint."},
      {R"("op":"color")", "color takes a full grade."},
      {R"("op":"matchBalance","toClipID":"b")",
       "matchBalance is measured by Korvessan's tools; send it through korvessan_edit."},
      {R"("op":"matchBalance","toClipID":"zz")", "There's no clip zz in this cut. Read korvessan_timeline for ids."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    expectRefusal([&] { run("{" + c.op + R"(,"clipID":"a"})"); }, "bad_argument", c.message);
  }
  EXPECT_EQ(clip("a").grade.temperature, 200);
  place("s", 0, 0, 2, 0, ClipKind::audio, "sound");
  expectRefusal([&] { run(R"({"op":"balance","clipID":"s","exposure":1})"); }, "bad_argument",
                "Balance works on picture.");
}

// A film folder with camera LUTs and a looks library, both in a fresh
// temporary folder; the library is never looked in.
struct LUTFolders : EditFixture {
  fs::path root;

  void SetUp() override {
    // mkdtemp fills in the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/korvessan-lut-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "film" / "Looks" / "Camera");
    fs::create_directories(root / "library");
    fs::create_directories(root / "outside");
    write(root / "film" / "Looks" / "Camera" / "look.CUBE");
    write(root / "film" / "look.CUBE");
    write(root / "film" / "root.cube");
    write(root / "library" / "shared.cube");
    write(root / "outside" / "secret.cube");
    // The link's name is inside the camera folder but its target isn't, so only resolving the link
    // reveals that.
    fs::create_symlink(root / "outside" / "secret.cube", root / "film" / "Looks" / "Camera" / "link.cube");
    LookSetting::setLooksFolderOverride(root / "library");
    work.context = EditContext{};
    work.context->filmURL = root / "film";
  }
  void TearDown() override {
    // The override is static and would outlive the fixture, so it's cleared before its folder is
    // deleted.
    LookSetting::setLooksFolderOverride(std::nullopt);
    fs::remove_all(root);
  }
  static void write(const fs::path& file) { std::ofstream(file) << "LUT_3D_SIZE 2\n"; }
};

TEST_F(LUTFolders, NamesInsideTheCameraLooksOrTheFilmFolder) {
  place("a", 0, 0, 2);
  place("b", 2, 3, 2);
  place("c", 0, 0, 4, 1, ClipKind::audio, "sound");
  Outcome out = run(R"({"op":"cameraLUT","assetID":"take","lut":"look.CUBE"})");
  // The project stores the absolute path with links resolved, and the expected path goes through
  // canonical as well, since /tmp can itself be a link. Both folders hold a look.CUBE; the one in
  // Looks/Camera wins.
  EXPECT_EQ(*work.project.assets[0].cameraLUT, fs::canonical(root / "film/Looks/Camera/look.CUBE").string());
  EXPECT_EQ(out.summary, "Set Take\u2019s camera LUT to look.CUBE");
  // One change for each clip that plays the asset; b runs from 2 to 4 and keeps its span.
  ASSERT_EQ(out.changes.size(), 2u);
  EXPECT_EQ(out.changes[1], (LocalChange{{2, 4}, SecondsSpan{2, 4}, {"V1"}}));

  run(R"({"op":"cameraLUT","assetID":"take","lut":"./root.cube"})");
  EXPECT_EQ(*work.project.assets[0].cameraLUT, fs::canonical(root / "film/root.cube").string());
  out = run(R"({"op":"cameraLUT","assetID":"sound","lut":"none"})");
  EXPECT_EQ(out.summary, "Took the camera LUT off Room tone");
  EXPECT_EQ(*work.project.assets[1].cameraLUT, "none");
  out = run(R"({"op":"cameraLUT","assetID":"mute","lut":"auto"})");
  EXPECT_EQ(out.summary, "Set Mute take\u2019s camera LUT to automatic");
  EXPECT_TRUE(out.changes.empty());

  const std::string notAPath =
      "A camera LUT is named by its file in the film's Looks/Camera folder or in the film folder, not by a path.";
  struct Case {
    std::string lut;
    std::string code;
    std::string message;
  };
  // The keywords are case-sensitive, so AUTO is taken for a file name and fails on its extension.
  // shared.cube exists only in the looks library, so it counts as missing.
  std::vector<Case> cases{
      {"", "bad_argument", "lut is auto, none or a .cube file."},
      {"AUTO", "bad_argument", "A camera LUT is a .cube file."},
      {"look.png", "bad_argument", "A camera LUT is a .cube file."},
      {(root / "outside/secret.cube").string(), "bad_argument", notAPath},
      {"../../outside/secret.cube", "bad_argument", notAPath},
      {"sub/../../root.cube", "bad_argument", notAPath},
      {"shared.cube", "missing_media", "Can't find the LUT shared.cube."},
      {"link.cube", "bad_argument",
       "The LUT link.cube leads outside the folder it's in; put the .cube file itself in Looks/Camera."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lut);
    // json::dump quotes and escapes the name, so the temporary path and the empty string both
    // become valid JSON strings.
    expectRefusal(
        [&] { run(R"({"op":"cameraLUT","assetID":"take","lut":)" + json::dump(JSONValue(c.lut), false) + "}"); },
        c.code, c.message);
  }
  EXPECT_EQ(*work.project.assets[0].cameraLUT, fs::canonical(root / "film/root.cube").string());
  // Without a context there's no film folder, so even a name that worked before can't be found.
  work.context.reset();
  expectRefusal([&] { run(R"({"op":"cameraLUT","assetID":"take","lut":"look.CUBE"})"); }, "missing_media",
                "Can't find the LUT look.CUBE.");
  expectRefusal([&] { run(R"({"op":"cameraLUT","assetID":"nope","lut":"auto"})"); }, "missing_media",
                "There's no footage or made clip nope in this film.");
}

}  // namespace
