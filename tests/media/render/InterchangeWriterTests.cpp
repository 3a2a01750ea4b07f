/*
 * Exports a small film through InterchangeExport::write into a temporary folder, then compares the
 * files on disk, the returned JSON and the reported phases with what is expected. Package holds
 * the request and the drawing callbacks; these write short text files where movies and sound would
 * go, so a test can read back the range it was asked for. Tests change the request, the callbacks
 * or the silent flag first and then call write. The failure cases check the error code and that
 * the export leaves nothing of its own at the destination.
 */
#include "core/edit/EditFixtures.hpp"
#include "core/interchange/Texts.hpp"
#include "media/MediaFixtures.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/render/InterchangeExport.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Folders are listed as well as files, so a stray empty folder fails a comparison. The set makes
// the order of the directory walk irrelevant.
std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    out.insert(fs::relative(entry.path(), folder).string());
  return out;
}

// Looks only at the direct children of parent. The iterator throws if parent does not exist, so
// call this only where the export or the test has made it.
bool leftovers(const fs::path& parent) {
  for (const auto& entry : fs::directory_iterator(parent))
    if (entry.path().filename().string().starts_with(".korvessan-")) return true;
  return false;
}

// The callbacks capture this, so a Package must stay where it was built: a copy's callbacks would
// still record into the first object.
struct Package {
  TestFolder folder;
  InterchangeExport::Request request;
  std::vector<std::string> phases;
  std::vector<Project> drawn;
  InterchangeExport::Drawing drawing;
  // Read at each call of the sound callback, so a test may set it after construction.
  bool silent = false;

  Package() {
    // The title runs from 1 to 2 seconds on layer 1, over clip c; the blurred clip runs from 3 to
    // 4 on layer 0. These two need rendering, clip c does not.
    Clip title = clip("t", "", 1, 0, 1, 1, ClipKind::title);
    title.title = "Hello";
    Clip blurred = clip("b", "a", 3, 0, 1, 0);
    blurred.effects = std::vector<ClipEffect>{ClipEffect("fx", "blur", {{"radius", 4}})};
    request.project = film({take("a", 20)}, {clip("c", "a", 0, 0, 3), blurred, title});
    request.filmName = "Film";
    request.cutName = "Cut 1";
    request.folder = folder / "Hand-offs" / "Film – Cut 1";
    drawing.render = [this](const Project& p, const std::string& id, const std::optional<LookContext>&,
                            const MediaRange& range, const fs::path& movie) {
      // Keeps a copy of the project as it was handed over, so that its clips and mutes can be
      // checked after the export ends.
      drawn.push_back(p);
      std::ofstream(movie) << id << " " << range.start.seconds() << " " << range.end().seconds();
    };
    // As the sound writer does: its folder is made only for a file it writes.
    drawing.sound = [this](const Project&, const std::string&, double length, const fs::path& wave) {
      // Returns before making the folder; false tells the exporter that this stem has no file.
      if (silent) return false;
      fs::create_directories(wave.parent_path());
      std::ofstream(wave) << length;
      return true;
    };
  }
  JSONValue write(std::function<bool()> cancelled = {}) {
    return InterchangeExport::write(
        request, [this](const std::string& text) { phases.push_back(text); }, drawing, cancelled);
  }
};

TEST(InterchangeWriter, WritesTheFolderWholeAndAnswers) {
  Package package;
  JSONValue answer = package.write();
  const fs::path& destination = package.request.folder;
  // Renders are numbered by their place in time, and the start goes into the name: 1 second gives
  // 00-01-00, 3 seconds give 00-03-00.
  EXPECT_EQ(tree(destination),
            (std::set<std::string>{"Renders", "Renders/01 Title 00-01-00.mov", "Renders/02 Blur 00-03-00.mov", "Sound",
                                   "Sound/Film – Mix.wav", "Sound/Film – A1 Dialogue.wav", "Film – Cut 1.fcpxml",
                                   "Read Me.txt"}));
  EXPECT_FALSE(leftovers(destination.parent_path()));
  EXPECT_EQ(package.phases,
            (std::vector<std::string>{"Rendering 1 of 2: a title", "Rendering 2 of 2: a blur", "Writing the sound: Mix",
                                      "Writing the sound: A1 Dialogue", "Writing the timeline"}));
  // Comparing the whole key set makes an added key fail as well as a missing one.
  std::set<std::string> keys;
  for (const auto& [key, value] : answer.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"path", "timeline", "format", "renders", "sound", "looks", "cameraLUTs",
                                         "notes", "editRevision", "sequenceID"}));
  EXPECT_EQ(answer["timeline"], (destination / "Film – Cut 1.fcpxml").string());
  EXPECT_EQ(answer["renders"][0],
            (JSONValue{{"name", "01 Title 00-01-00"}, {"start", 1}, {"end", 2}, {"why", "a title"}}));
  EXPECT_EQ(answer["sound"], JSONValue::array({"Mix", "A1 Dialogue"}));
  EXPECT_EQ(answer["sequenceID"], "sequence-1");

  // Each render is drawn from picture clips up to its layer, silent; the
  // second stops where its film does.
  ASSERT_EQ(package.drawn.size(), 2u);
  // The title on layer 1 must be absent from the blur's project. If a clip has no override for
  // "1", at() throws and the test fails.
  for (const Clip& c : package.drawn[1].sequences.front().clips) {
    EXPECT_EQ(c.layer, 0);
    EXPECT_TRUE(c.audioOverrides.at("1").muted);
  }
  // The render callback wrote "sequence-1 3 4" here: the clip starts at 3 and lasts 1 second.
  std::ifstream second(destination / "Renders/02 Blur 00-03-00.mov");
  std::string id;
  double start = 0, end = 0;
  second >> id >> start >> end;
  EXPECT_EQ(id, "sequence-1");
  EXPECT_DOUBLE_EQ(start, 3);
  EXPECT_DOUBLE_EQ(end, 4);

  // The timeline points at the renders where they now are.
  std::ifstream in(destination / "Film – Cut 1.fcpxml");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(Interchange::fileURL((destination / "Renders/01 Title 00-01-00.mov").string())),
            std::string::npos);

  // A second export to the same place is refused and changes nothing.
  Package again;
  again.request.folder = destination;
  KorvessanError e = thrown([&] { again.write(); });
  EXPECT_EQ(e.code(), "destination_exists");
  EXPECT_EQ(e.message(), "Choose a new folder; Korvessan does not overwrite.");
  // No phase was reported, so the refusal came before any rendering began.
  EXPECT_TRUE(again.phases.empty());
}

TEST(InterchangeWriter, StemsWithoutSoundMakeNoSoundFolder) {
  Package package;
  package.silent = true;
  JSONValue answer = package.write();
  EXPECT_EQ(tree(package.request.folder),
            (std::set<std::string>{"Renders", "Renders/01 Title 00-01-00.mov", "Renders/02 Blur 00-03-00.mov",
                                   "Film – Cut 1.fcpxml", "Read Me.txt"}));
  // The key stays in the answer with an empty list.
  EXPECT_EQ(answer["sound"], JSONValue::array());
}

TEST(InterchangeWriter, FailuresLeaveNothingBehind) {
  {
    SCOPED_TRACE("cancelled between two renders");
    Package package;
    int asked = 0;
    // The first question gets no (1 > 1 is false), the second yes (2 > 1). One drawn render
    // therefore means the exporter asked once before the first render and again before the second.
    KorvessanError e = thrown([&] { package.write([&] { return ++asked > 1; }); });
    EXPECT_EQ(e.code(), "cancelled");
    EXPECT_EQ(package.drawn.size(), 1u);
    EXPECT_FALSE(fs::exists(package.request.folder));
    EXPECT_FALSE(leftovers(package.request.folder.parent_path()));
  }
  {
    SCOPED_TRACE("no way to draw the renders yet");
    Package package;
    package.drawing = {};
    KorvessanError e = thrown([&] { package.write(); });
    EXPECT_EQ(e.code(), "export_unavailable");
    EXPECT_FALSE(fs::exists(package.request.folder));
    EXPECT_FALSE(leftovers(package.request.folder.parent_path()));
  }
  {
    SCOPED_TRACE("an empty cut");
    Package package;
    package.request.project.sequences.front().clips.clear();
    KorvessanError e = thrown([&] { package.write(); });
    EXPECT_EQ(e.code(), "empty_sequence");
    // The parent folder must not exist either, so an empty cut is refused before anything is
    // created. Calling leftovers here would throw.
    EXPECT_FALSE(fs::exists(package.request.folder.parent_path()));
  }
  {
    SCOPED_TRACE("a file at the destination");
    Package package;
    // An ofstream does not create folders, so the parent has to be there before the file is
    // written.
    fs::create_directories(package.request.folder.parent_path());
    std::ofstream(package.request.folder) << "mine";
    KorvessanError e = thrown([&] { package.write(); });
    EXPECT_EQ(e.code(), "destination_exists");
    std::ifstream kept(package.request.folder);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
  }
}

// A 17-point table that squares each channel.
fs::path squaring(const fs::path& path) {
  CubeLUT lut;
  lut.title = "Square";
  lut.size = 17;
  // Red varies fastest, then green, then blue, so a point lies at r + 17g + 289b.
  for (int b = 0; b < 17; ++b)
    for (int g = 0; g < 17; ++g)
      for (int r = 0; r < 17; ++r) {
        // Dividing by 16 puts the last of the 17 points exactly on 1. Point 8 is 0.5 and is stored
        // as 0.25.
        float x[3] = {r / 16.0f, g / 16.0f, b / 16.0f};
        lut.values.push_back({x[0] * x[0], x[1] * x[1], x[2] * x[2]});
      }
  fs::create_directories(path.parent_path());
  std::ofstream(path) << lut.text();
  return path;
}

TEST(InterchangeWriter, LooksAndCameraLUTs) {
  Package package;
  const fs::path luts = package.folder / "luts";
  LookContext looks;
  // The 0.5 is the strength: the written table must lie midway between the unchanged colour and
  // the squared one.
  looks.look.film = LookSettings{"Warm", squaring(luts / "warm.cube").string(), 0.5, {}, {}, "director"};
  looks.look.scenes["scene-12"] = LookSettings{"Night", squaring(luts / "night.cube").string(), 1, {}, {}, "editor"};
  // This look has grain but no table, and its scene is not among the dailies, so no cube file is
  // expected for it.
  looks.look.scenes["scene-13"] = LookSettings{"Grainy", std::nullopt, 1, {{"grain", 1}}, {}, "editor"};
  package.request.dailies.scenes = {DailiesScene{"scene-12", 12, "Pier", false}};
  // Two cameras' LUTs of one name in two folders, one shared, one a FIFO, and
  // one whose suffix is in capitals.
  const fs::path first = squaring(luts / "a" / "LogC.cube"), second = squaring(luts / "b" / "logc.cube");
  const fs::path capitals = squaring(luts / "c" / "Red.CUBE");
  const fs::path fifo = luts / "fifo.cube";
  // Opening a FIFO for reading normally blocks until a writer comes, so the export must pass over
  // it without opening it. Asset d is accordingly missing from the expected list.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Project& p = package.request.project;
  p.assets[0].cameraLUT = first.string();
  MediaAsset b = take("b", 20), c = take("c", 20), d = take("d", 20), e = take("e", 20), f = take("f", 20);
  // "none" on the asset wins over the entry for b in looks.cameraLUTs, so b appears nowhere in the
  // answer.
  b.cameraLUT = "none";
  f.cameraLUT = capitals.string();
  looks.cameraLUTs["b"] = second.string();
  looks.cameraLUTs["c"] = second.string();
  looks.cameraLUTs["d"] = fifo.string();
  looks.cameraLUTs["e"] = first.string();
  p.assets.insert(p.assets.end(), {b, c, d, e, f});
  for (const char* id : {"b", "c", "d", "e", "f"})
    p.sequences.front().clips.push_back(clip(std::string("x") + id, id, 4, 0, 1));
  package.request.looks = looks;

  JSONValue answer = package.write();
  EXPECT_EQ(answer["looks"], JSONValue::array({"Look.cube", "Look – Scene 12.cube"}));
  // Assets a and e share one file and get one copy. The names LogC.cube and logc.cube differ only
  // in case and would collide on a case-insensitive disk, so the second becomes "logc 2.cube".
  EXPECT_EQ(answer["cameraLUTs"], JSONValue::array({"LogC.cube for a, e", "logc 2.cube for c", "Red.CUBE for f"}));
  const fs::path& destination = package.request.folder;
  for (const char* name : {"Look.cube", "Look – Scene 12.cube"}) {
    SCOPED_TRACE(name);
    CubeLUT written = CubeLUT::load(destination / name);
    // 33 × 33 × 33 = 35,937: the look is written on a 33-point grid although its source has 17
    // points.
    EXPECT_EQ(written.values.size(), 35'937u);
    // Runs one grey frame through the table and discards the output; a zero status shows that
    // ffmpeg can parse the file.
    ProgramResult applied =
        runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=gray:s=16x16:d=0.04", "-vf",
                    "lut3d=file=" + (destination / name).string(), "-frames:v", "1", "-f", "null", "-"});
    EXPECT_EQ(applied.status, 0) << applied.err;
  }
  // Halfway between the identity and the squaring, on the grid's own points.
  CubeLUT halfway = CubeLUT::load(destination / "Look.cube");
  EXPECT_EQ(halfway.title, "Warm");
  // On 33 points the indices 16, 8 and 32 are divided by 32. They fall on points 8, 4 and 16 of
  // the source grid, so interpolation adds no error of its own.
  const CubeLUT::RGB& v = halfway.values[16 + 33 * 8 + 33 * 33 * 32];  // (0.5, 0.25, 1)
  // Red 0.5 squares to 0.25, and the midpoint is 0.375; green 0.25 gives 0.15625 in the same way.
  EXPECT_NEAR(v[0], (0.5f + 0.25f) / 2, 1e-4);
  EXPECT_NEAR(v[1], (0.25f + 0.0625f) / 2, 1e-3);
  EXPECT_NEAR(v[2], 1, 1e-4);
  // The camera LUTs are copied unchanged.
  ProgramResult same = runProgram({"cmp", first.string(), (destination / "Camera LUTs" / "LogC.cube").string()});
  EXPECT_EQ(same.status, 0) << same.out;
  std::ifstream readMe(destination / "Read Me.txt");
  std::string text((std::istreambuf_iterator<char>(readMe)), {});
  EXPECT_NE(text.find("- The look as LUTs (Look.cube, Look – Scene 12.cube)."), std::string::npos) << text;
  EXPECT_NE(text.find("- Camera LUTs for log footage (LogC.cube for a, e, logc 2.cube for c, Red.CUBE for f)"),
            std::string::npos);
}

}  // namespace
}  // namespace korvessan::testing
