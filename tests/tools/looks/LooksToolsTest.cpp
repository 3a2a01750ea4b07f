// The looks tools on a real film, a real Looks folder and a real cut that
// ffmpeg makes: what may be proposed and how it is refused, a look saved
// among the editor's own, and its before and after stills drawn by the
// render worker.

#include "../runtime/FilmFixture.hpp"

#include "../../cli/Subprocess.hpp"
#include "core/assets/Looks.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/looks/LookMaker.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/looks/LooksTools.hpp"

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// The smallest 3D LUT the reader takes, leaving every colour as it is.
std::string identityCube(const std::string& title = "") {
  // The title line is left out when no title is given, which lets a test see what name an untitled
  // LUT ends up with.
  std::string text = title.empty() ? "" : "TITLE \"" + title + "\"\n";
  text += "LUT_3D_SIZE 17\n";
  // Red changes fastest and blue slowest, the row order a .cube file requires; swapping the loops
  // would exchange red and blue. Dividing by 16 spreads the 17 steps over exactly 0 to 1, so r = 8
  // gives 0.5, and the table has 17 × 17 × 17 = 4913 rows.
  for (int b = 0; b < 17; ++b)
    for (int g = 0; g < 17; ++g)
      for (int r = 0; r < 17; ++r)
        text += std::to_string(r / 16.0) + " " + std::to_string(g / 16.0) + " " + std::to_string(b / 16.0) + "\n";
  return text;
}

// Gives a test its own Looks folder inside the fixture's folder, and two ways into the tool:
// refusal() calls it directly and expects an error, make() goes through the runtime and expects an
// answer.
class LooksTool : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    looksFolder = folder / "Looks";
    fs::create_directories(looksFolder / "Camera");
    // The override is a static setting, not part of this object, so it has to be set here and
    // undone in TearDown.
    LookSetting::setLooksFolderOverride(looksFolder);
  }
  void TearDown() override {
    // Left in place, the override would point later tests in the same process at this test's
    // folder.
    LookSetting::setLooksFolderOverride(std::nullopt);
    FilmFixture::TearDown();
  }
  static void write(const fs::path& path, const std::string& text) {
    // Makes the parent first, so a test can write to a subfolder such as sub/teal.cube that
    // doesn't exist yet.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends and a
    // tool can read it straight after. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Past the schema check: the tool's own checks, in their order.
  KorvessanError refusal(const JSONValue& arguments) {
    // Calling makeLook directly lets arguments of the wrong type, such as a name of 3, reach the
    // tool. Another kind of exception isn't caught here and fails the test itself.
    try {
      LooksTools(*runtime).makeLook(arguments);
    } catch (const KorvessanError& e) {
      return e;
    }
    ADD_FAILURE() << "made " << json::dump(arguments, false);
    return KorvessanError("none", "");
  }
  // Keeps the answer's JSON and drops its image paths; a test that checks those invokes the tool
  // itself.
  JSONValue make(const JSONValue& arguments) { return runtime->invoke("korvessan_make_look", arguments).value; }

  fs::path looksFolder;
};

// The order shows where a case has more than one fault: the first row also has a bad name,
// strength and filter, yet must be refused for apply. The second row has apply set to false, which
// passes that check and falls through to the missing name.
TEST_F(LooksTool, EachWrongArgumentIsRefusedInTheOrderOfTheChecksAndNothingIsWritten) {
  // An empty code means the row's code isn't checked and its message is matched as a beginning,
  // for the unreadable cube whose message goes on with the reader's own words.
  struct Case {
    JSONValue arguments;
    std::string code, message;
  } cases[] = {
      // apply comes first, whatever else is wrong.
      {{{"apply", true}, {"name", 3}, {"strength", 9}, {"filters", {{{"kind", "Grain"}}}}},
       "look_is_yours",
       "The look is the director's. Propose looks with korvessan_make_look and offer them as Options or in a "
       "question; picking one sets it."},
      {{{"apply", false}}, "invalid_arguments", "name must be a nonempty string."},
      {{{"name", "   "}}, "bad_argument", "name is 1–60 characters."},
      {{{"name", std::string(61, 'x')}}, "bad_argument", "name is 1–60 characters."},
      {{{"name", "a"}, {"cube", "x"}, {"fromLUT", "y"}},
       "bad_argument",
       "Give the LUT as one of cube, fromStill or fromLUT, not cube and fromLUT."},
      {{{"name", "a"}, {"cube", "x"}, {"fromStill", "s"}, {"fromLUT", "y"}},
       "bad_argument",
       "Give the LUT as one of cube, fromStill or fromLUT, not cube and fromStill and fromLUT."},
      {{{"name", "a"}, {"strength", -0.01}}, "bad_argument", "strength is 0–1."},
      {{{"name", "a"}, {"strength", 1.01}}, "bad_argument", "strength is 0–1."},
      {{{"name", "a"}, {"noteID", "note-missing"}}, "feedback_not_found", "Feedback not found."},
      {{{"name", "a"}, {"filters", {{{"kind", "Grain"}}}}}, "bad_argument", "Unknown filter."},
      {{{"name", "a"}, {"filters", {"grain"}}}, "bad_argument", "Unknown filter."},
      {{{"name", "a"}, {"filters", {{{"amount", 0.2}}}}}, "bad_argument", "Unknown filter."},
      {{{"name", "a"}, {"filters", {{{"kind", "letterbox"}, {"amount", 2}}}}},
       "bad_argument",
       "Letterbox amount is 0–1."},
      {{{"name", "a"}, {"filters", {{{"kind", "fade"}, {"option", "x"}}}}}, "bad_argument", "Fade has no option."},
      {{{"name", "a"}, {"filters", {{{"kind", "grain"}, {"option", "huge"}}}}},
       "bad_argument",
       "Grain option is one of fine, medium, coarse."},
      {{{"name", "a"}, {"cube", "LUT_3D_SIZE nope"}}, "", "Can't read this LUT: "},
      // An absolute path is the LUT's own: a missing file fails in the reader.
      {{{"name", "a"}, {"fromLUT", (folder / "gone.cube").string()}},
       "lut_not_found",
       "There's no LUT at " + (folder / "gone.cube").string() + "."},
      {{{"name", "a"}, {"fromLUT", "nothing"}},
       "lut_not_found",
       "There's no LUT called nothing in the Looks folder. korvessan_looks lists them."},
      {{{"name", "a"}, {"fromStill", (folder / "missing.png").string()}},
       "still_not_found",
       "Can't open a still at " + (folder / "missing.png").string() + "."},
  };
  // Every row runs even if an earlier one fails, and the trace prints the arguments of the row at
  // fault.
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.arguments, false));
    KorvessanError e = refusal(c.arguments);
    if (!c.code.empty()) {
      EXPECT_EQ(e.code(), c.code);
    }
    if (c.code.empty())
      EXPECT_TRUE(e.message().starts_with(c.message)) << e.message();
    else
      EXPECT_EQ(e.message(), c.message);
  }
  // A saved look lands in this folder, so its absence after all the rows shows that even the late
  // refusals, such as a missing still, came before anything was stored.
  EXPECT_FALSE(fs::exists(film / "Editor" / "Looks"));
}

TEST_F(LooksTool, ALookIsSavedAmongTheEditorsOwnWithItsFiltersAndLUTAndListedNext) {
  // The LUT sits one folder down, so finding it by its bare name means searching below the Looks
  // folder.
  write(looksFolder / "sub" / "teal.cube", identityCube("Teal"));
  // The arguments sit on the edges: a name padded with spaces, which must come back trimmed, a
  // strength of 0, which must not be taken for a missing one, and grain listed twice.
  JSONValue made = make({{"name", "  Warm Dusk  "},
                         {"cube", identityCube()},
                         {"strength", 0},
                         {"note", "Warmer for the evening."},
                         {"filters",
                          {{{"kind", "letterbox"}, {"amount", 0.2}},
                           {{"kind", "grain"}, {"option", "coarse"}},
                           {{"kind", "grain"}, {"amount", 0.25}}}}});
  EXPECT_EQ(made["look"]["name"], "Warm Dusk");
  EXPECT_EQ(made["look"]["by"], "editor");
  EXPECT_EQ(made["look"]["strength"], 0);
  EXPECT_EQ(made["look"]["note"], "Warmer for the evening.");
  // The two grain entries merge: the amount 0.25 comes from the second, while the option coarse
  // from the first survives because the second names none. Letterbox was asked for at 0.2 and
  // comes back as 1.
  EXPECT_EQ(made["look"]["filters"], (JSONValue{{"letterbox", 1}, {"grain", 0.25}}));
  EXPECT_EQ(made["look"]["options"], (JSONValue{{"grain", "coarse"}}));
  EXPECT_EQ(made["lut"], (JSONValue{{"kind", "3D"}, {"size", 17}}));
  EXPECT_EQ(made["stills"], JSONValue::array()) << "the film has no cut";
  const fs::path cube = made["path"].get<std::string>();
  EXPECT_EQ(cube.parent_path(), film / "Editor" / "Looks");
  EXPECT_EQ(CubeLUT::load(cube).title, "Warm Dusk") << "a LUT without a title takes the look's name";
  EXPECT_EQ(made["next"],
            "Offer this with one or two others as Options (A/B) in your answer, or ask with up to four looks. The "
            "director's pick sets the look; you can't.");

  // A folder LUT by its name in any case, and by the end of its path.
  for (const std::string name : {"teal", "TEAL", "sub/teal.cube"}) {
    SCOPED_TRACE(name);
    // The name may leave out the extension and differ in case, or be a relative path with the
    // extension; all three forms must lead to the same file.
    EXPECT_EQ(LooksTools::folderLUT(name, looksFolder), looksFolder / "sub" / "teal.cube");
  }
  // The numeric cube doesn't count as a second source beside fromLUT, so this isn't refused as two
  // LUTs. The strength is left out to show its default of 1.
  JSONValue plain = LooksTools(*runtime).makeLook({{"name", "Plain"}, {"fromLUT", "Teal"}, {"cube", 7}}).value;
  EXPECT_EQ(plain["lut"]["size"], 17) << "only a text counts as a LUT source";
  EXPECT_EQ(plain["look"]["strength"], 1);

  JSONValue looks = runtime->invoke("korvessan_looks", JSONValue::object()).value;
  ASSERT_FALSE(looks["available"].empty());
  // The editor's own looks come first in the list, ahead of anything else available.
  const JSONValue& mine = looks["available"][0];
  EXPECT_EQ(mine["byEditor"], true);
  // An assertion, since the lines below index into the array. The two looks are Warm Dusk and
  // Plain, in the order they were made.
  ASSERT_EQ(mine["looks"].size(), 2u);
  EXPECT_EQ(mine["looks"][0]["name"], "Warm Dusk");
  // A default JSONValue is null, so this expects no problem to be reported for the look.
  EXPECT_EQ(mine["looks"][0]["problem"], JSONValue());
  EXPECT_EQ(FilmFixture::store->looks().filmLook().film, std::nullopt) << "making a look never sets it";
}

TEST_F(LooksTool, TheLooksAnswerReportsNoLookTheFiltersAndTheCameraOfEachVideoTake) {
  write(looksFolder / "Camera" / "LogC.cube", identityCube());
  write(looksFolder / "Camera" / "S-Log3.cube", identityCube());
  // One asset has a video stream and the other only sound, so the answer can be checked for
  // leaving the sound take out. Neither file exists; the answer is built from the project's
  // records.
  store->update(store->revision(), "takes", "takes", "Takes", [&](Project& p) {
    VideoStream video;
    p.assets.push_back(MediaAsset("asset-v", "v.mov", (folder / "v.mov").string(), MediaTime::fromSeconds(5), {video},
                                  {}, 10, 0, std::nullopt));
    p.assets.push_back(MediaAsset("asset-s", "s.wav", (folder / "s.wav").string(), MediaTime::fromSeconds(5), {},
                                  {AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 10, 0,
                                  std::nullopt));
  });
  // An empty string records that detection ran and found no log format; the answer must report it
  // as null, not as an empty text.
  store->looks().recordLogDetection({{"asset-v", ""}});
  JSONValue looks = runtime->invoke("korvessan_looks", JSONValue::object()).value;
  // With no look set the answer still holds a whole look, named None at full strength with empty
  // filters, rather than a null.
  EXPECT_EQ(looks["current"]["film"], (JSONValue{{"name", "None"},
                                                 {"strength", 1},
                                                 {"filters", JSONValue::object()},
                                                 {"options", JSONValue::object()},
                                                 {"by", "you"}}));
  EXPECT_EQ(looks["current"]["scenes"], JSONValue::array());
  ASSERT_EQ(looks["filters"].size(), 11u);
  // The filters are checked by position, so adding or reordering one means changing these indices
  // and the count of 11 above.
  EXPECT_EQ(
      looks["filters"][8],
      (JSONValue{
          {"kind", "grain"}, {"label", "Grain"}, {"hasAmount", true}, {"options", {"fine", "medium", "coarse"}}}));
  EXPECT_EQ(looks["filters"][10]["hasAmount"], false);
  // The order is part of the check: S-Log3 is expected ahead of LogC, although LogC was written
  // first and sorts first by name.
  EXPECT_EQ(looks["camera"]["installed"], (JSONValue{"S-Log3", "LogC"}));
  EXPECT_EQ(looks["camera"]["folder"], (looksFolder / "Camera").string());
  ASSERT_EQ(looks["camera"]["takes"].size(), 1u) << looks["camera"];
  const JSONValue& take = looks["camera"]["takes"][0];
  EXPECT_EQ(take["assetID"], "asset-v");
  EXPECT_EQ(take["log"], JSONValue());
  // No camera LUT was set for this take, so its choice reads auto.
  EXPECT_EQ(take["chosen"], "auto");
  EXPECT_EQ(looks["rule"],
            "The look is the director's. Propose looks with korvessan_make_look and offer them as Options or in a "
            "question.");
}

// Adds what a test needs to judge real pictures: flat-coloured takes to cut, and a way to measure
// a still's colour. Both need ffmpeg on the path.
class LooksOnACut : public LooksTool {
protected:
  void SetUp() override {
    LooksTool::SetUp();
    // Stills are drawn by a separate worker program, so its path has to be set before a test asks
    // for a look on a cut.
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  }
  // Two seconds of one flat colour, so whichever moment the tool picks for a still, the expected
  // colour is the same. The path is returned even if ffmpeg fails, with the failure already
  // recorded.
  fs::path movie(const std::string& name, const std::string& colour) {
    fs::path file = folder / name;
    auto made = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=" + colour + ":s=640x360:r=30:d=2", "-c:v",
         "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()},
        "");
    EXPECT_EQ(made.status, 0) << made.err;
    return file;
  }
  // The picture's mean red, green and blue, 0–255.
  static std::array<double, 3> mean(const std::string& png) {
    // Scaling to a single pixel makes ffmpeg do the averaging, and rgb24 writes that pixel as
    // three raw bytes in the order red, green, blue.
    auto raw = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-i", png, "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, "");
    EXPECT_EQ(raw.status, 0) << raw.err;
    // Too little output gives three zeros instead of a read past the end.
    if (raw.out.size() < 3) return {};
    // A plain char may be signed, so a byte of 0xC0 would turn into -64; going through uint8_t
    // first gives 192.
    return {double(uint8_t(raw.out[0])), double(uint8_t(raw.out[1])), double(uint8_t(raw.out[2]))};
  }
};

TEST_F(LooksOnACut, StillsShowTheFilmBeforeAndTheLookAfterAndAStillMatchMovesTheColour) {
  // Only the red take is imported, so the cut is all red; the blue one serves just to supply the
  // reference still.
  runtime->invoke("korvessan_import", JSONValue{{"path", movie("red.mp4", "0xc04040").string()}, {"append", true}});
  const fs::path blue = movie("blue.mp4", "0x3050c0");
  // The reference still: a frame of the blue take.
  const fs::path still = folder / "blue.png";
  ASSERT_EQ(
      subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-i", blue.string(), "-frames:v", "1", still.string()}, "")
          .status,
      0);

  ToolResponse bw = runtime->invoke("korvessan_make_look",
                                    {{"name", "Mono"}, {"filters", {{{"kind", "blackAndWhite"}, {"amount", 1}}}}});
  const JSONValue& stills = bw.value["stills"];
  ASSERT_EQ(stills.size(), 1u) << "one clip gives one moment: " << bw.value;
  EXPECT_EQ(stills[0]["scene"], JSONValue());
  EXPECT_EQ(fs::path(stills[0]["before"].get<std::string>()).filename(), "1-before.png");
  EXPECT_EQ(fs::path(stills[0]["after"].get<std::string>()).filename(), "1-after.png");
  // The paths come in pairs, before then after, in the same order as the stills.
  EXPECT_EQ(bw.imagePaths, (std::vector<std::string>{stills[0]["before"], stills[0]["after"]}));
  auto before = mean(stills[0]["before"]);
  auto after = mean(stills[0]["after"]);
  // The take's red is 0xC0 and its blue 0x40, 128 apart, so a margin of 60 leaves room for what
  // encoding and colour conversion change.
  EXPECT_GT(before[0], before[2] + 60) << "the film has no look: the red take stays red";
  // Given a braced list, minmax returns copies, not references, so low and high stay valid after
  // this line.
  const auto [low, high] = std::minmax({after[0], after[1], after[2]});
  EXPECT_LT(high - low, 15) << "the saved look alone: black and white";

  JSONValue matched = make({{"name", "Like blue"}, {"fromStill", still.string()}});
  // A LUT made from a still has 33 points a side, unlike the 17 of the cubes these tests write.
  EXPECT_EQ(matched["lut"], (JSONValue{{"kind", "3D"}, {"size", 33}}));
  auto moved = mean(matched["stills"][0]["after"]);
  EXPECT_GT(moved[2], moved[0]) << "the red cut moved towards the blue still";
  EXPECT_EQ(CubeLUT::load(matched["path"].get<std::string>()).title, "Like blue");
}

// A still that shows the cut's own colours, in whatever space it holds them,
// matches to a look that leaves the cut as it is.
TEST_F(LooksOnACut, MatchingAStillOfTheCutsOwnColoursLeavesThemAsTheyAre) {
  // The three channels differ, 96, 128 and 160, so a swap between them or a shift in one would
  // show.
  runtime->invoke("korvessan_import", JSONValue{{"path", movie("slate.mp4", "0x6080a0").string()}, {"append", true}});
  // A look with only a name changes nothing, and is made here for its before still: the cut's
  // frame as the render worker draws it.
  ToolResponse plain = runtime->invoke("korvessan_make_look", {{"name", "Plain"}});
  ASSERT_EQ(plain.value["stills"].size(), 1u) << plain.value;
  const std::string frame = plain.value["stills"][0]["before"];
  std::optional<LookMaker::Picture> shown = LookMaker::image(frame);
  // Has to stop the test, because the picture is dereferenced below.
  ASSERT_TRUE(shown);
  const fs::path still = folder / "slate-srgb.png";
  LookMaker::writePNG(*shown, still, LookMaker::StillSpace::sRGB);

  JSONValue matched = make({{"name", "Same"}, {"fromStill", still.string()}});
  auto before = mean(frame);
  auto after = mean(matched["stills"][0]["after"]);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    // Three levels out of 255 allow for rounding in the match and the render, while a visible
    // shift still fails.
    EXPECT_NEAR(after[c], before[c], 3);
  }
}

TEST_F(LooksOnACut, AStillMatchNeedsACutAfterThePictureOpens) {
  const fs::path still = folder / "grey.png";
  // The picture has to be real: with a missing one the refusal would be still_not_found even
  // without a cut, as the table of refusals shows.
  ASSERT_EQ(subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x36",
                                    "-frames:v", "1", still.string()},
                                   "")
                .status,
            0);
  KorvessanError e = refusal({{"name", "Grey"}, {"fromStill", still.string()}});
  EXPECT_EQ(e.code(), "no_frames");
  EXPECT_EQ(e.message(), "There's no cut to match yet. Assemble first, then match the look to the still.");
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

TEST_F(LooksTool, AnsweringANoteRecordsTheProposalOnceAndTheDirectorsLooksAreReadAsTheySet) {
  const std::string note = store->notes()
                               .addComment("Warmer.", "Director", std::nullopt, store->revision(), std::nullopt,
                                           std::nullopt, std::nullopt, std::nullopt)
                               .id;
  // The same call is made twice, to show that a repeat neither gets a new path nor adds a second
  // proposal to the note.
  JSONValue first = make({{"name", "Warm"}, {"cube", identityCube()}, {"noteID", note}});
  JSONValue again = make({{"name", "Warm"}, {"cube", identityCube()}, {"noteID", note}});
  EXPECT_EQ(first["path"], again["path"]) << "the same name keeps its files";
  EXPECT_EQ(store->looks().lookProposals(), (std::map<std::string, std::vector<std::string>>{{note, {first["path"]}}}));

  const DailiesScene kitchen = store->dailies().addScene("Kitchen");
  const DailiesScene hall = store->dailies().addScene("Hall");
  LookSettings mono = LookSettings::noLook();
  mono.name = "Mono";
  mono.filters = {{"blackAndWhite", 1}};
  // The looks are set in the reverse of the order the scenes were added, while the answer is
  // expected in order of scene id.
  store->looks().setLook(mono, hall.id, true);
  store->looks().setLook(mono, kitchen.id, true);
  store->update(store->revision(), "take", "take", "Take", [&](Project& p) {
    p.assets.push_back(MediaAsset("asset-v", "v.mov", (folder / "v.mov").string(), MediaTime::fromSeconds(5),
                                  {VideoStream(0, 640, 360, 30)}, {}, 10, 0, std::nullopt));
  });
  store->looks().recordLogDetection({{"asset-v", "LogC"}});
  // What was detected and what was chosen are kept apart: choosing none must not erase the LogC
  // found above.
  store->looks().setCameraLUT("asset-v", "none");

  JSONValue looks = runtime->invoke("korvessan_looks", JSONValue::object()).value;
  const JSONValue& scenes = looks["current"]["scenes"];
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_LT(scenes[0]["sceneID"].get<std::string>(), scenes[1]["sceneID"].get<std::string>()) << "sorted by id";
  for (const JSONValue& scene : scenes) {
    SCOPED_TRACE(scene.dump());
    // Which scene comes first depends on the ids, so the expected label is looked up by id rather
    // than by position.
    EXPECT_EQ(scene["scene"], scene["sceneID"] == kitchen.id ? kitchen.label() : hall.label());
    EXPECT_EQ(scene["look"]["filters"], (JSONValue{{"blackAndWhite", 1}}));
  }
  ASSERT_EQ(looks["camera"]["takes"].size(), 1u);
  EXPECT_EQ(looks["camera"]["takes"][0]["log"], "LogC");
  EXPECT_EQ(looks["camera"]["takes"][0]["chosen"], "none");
  EXPECT_EQ(looks["current"]["film"]["name"], "None") << "a scene look is no film look";
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

TEST_F(LooksOnACut, ThreeScenesGiveThreeStillsNumberedFromOneUnderTheFilmsSceneLook) {
  // Each colour is strongest in the channel of its own index: red for 0, green for 1, blue for 2.
  // The check on after[n] below relies on this.
  const char* colours[] = {"0xc04040", "0x40c040", "0x4040c0"};
  for (int i = 0; i < 3; ++i)
    runtime->invoke(
        "korvessan_import",
        JSONValue{{"path", movie("take" + std::to_string(i) + ".mp4", colours[i]).string()}, {"append", true}});
  const Project project = store->read();
  // Stops here if the cut is short, since the clips are indexed below.
  ASSERT_EQ(project.sequence().clips.size(), 3u);
  std::vector<DailiesScene> scenes;
  for (int i = 0; i < 3; ++i) {
    scenes.push_back(store->dailies().addScene("Scene " + std::to_string(i)));
    store->dailies().setTakeScene(*project.sequence().clips[i].assetID, scenes.back().id);
  }
  // The director's look for the second scene: its before still is grey.
  LookSettings mono = LookSettings::noLook();
  mono.name = "Mono";
  mono.filters = {{"blackAndWhite", 1}};
  // The look is set on the middle scene alone, so the first and third show the film without one.
  store->looks().setLook(mono, scenes[1].id, true);

  ToolResponse made = runtime->invoke("korvessan_make_look", {{"name", "Plain"}});
  const JSONValue& stills = made.value["stills"];
  ASSERT_EQ(stills.size(), 3u) << made.value;
  // Two images for each of the three stills. For n = 1 they are at 2 and 3, its before and then
  // its after.
  ASSERT_EQ(made.imagePaths.size(), 6u);
  for (size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(stills[n]["scene"], scenes[n].label());
    EXPECT_EQ(fs::path(stills[n]["before"].get<std::string>()).filename(), std::to_string(n + 1) + "-before.png");
    EXPECT_EQ(made.imagePaths[2 * n], stills[n]["before"]);
    EXPECT_EQ(made.imagePaths[2 * n + 1], stills[n]["after"]);
    auto after = mean(stills[n]["after"]);
    // This holds for the second scene too, whose own look is black and white: its after still is
    // green, so the proposed look replaces the scene's look instead of adding to it.
    EXPECT_GT(after[n], std::min({after[0], after[1], after[2]}) + 60) << "the plain look keeps each take's colour";
  }
  auto before = mean(stills[1]["before"]);
  const auto [low, high] = std::minmax({before[0], before[1], before[2]});
  EXPECT_LT(high - low, 15) << "the second scene's own look, as rendering applies it";
  // The stills go into a folder of their own for the proposal, named from look- onwards, inside
  // one called Looks.
  const fs::path stillsFolder = fs::path(stills[0]["before"].get<std::string>()).parent_path();
  EXPECT_TRUE(stillsFolder.filename().string().starts_with("look-")) << stillsFolder;
  EXPECT_EQ(stillsFolder.parent_path().filename(), "Looks");
}

}  // namespace
}  // namespace korvessan::testing
