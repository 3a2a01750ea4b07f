// The edit tool measures a pixel grid's squares when one is added and when
// its width changes. The takes of EditFilm are only named: a measurement
// either reads the track kept in the Faces cache for its take, columns, rows
// and range (so the track that comes back names what was asked), or fails
// reading the missing file; an operation left alone gets the edit engine's
// own answer. Then a real cut: takes ffmpeg makes, the edit tool's
// measuring and korvessan_frame's picture of it.

#include "EditFilm.hpp"

#include "../../cli/Subprocess.hpp"
#include "core/assets/Files.hpp"
#include "media/checks/LayoutAnalysis.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/techniques/SubjectCells.hpp"

#include <filesystem>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

class PixelGridEdits : public EditFilm {
protected:
  const MediaAsset& asset(const std::string& id) {
    project = store->read();
    for (const MediaAsset& a : project.assets)
      if (a.id == id) return a;
    throw std::runtime_error("no " + id);
  }
  // A kept track whose header names the grid it was asked for.
  std::string keep(const std::string& assetID, int cols, int rows, double from, double to) {
    std::string track = "pixelGrid v1 " + std::to_string(cols) + " " + std::to_string(rows) + " 15.0 " +
                        std::to_string(from).substr(0, 3) + "\n" + std::string(size_t(cols) * rows, '7');
    fs::path file =
        LayoutAnalysis::cache(asset(assetID), SubjectCells::kind(cols, rows, from, to), runtime->cacheDirectory());
    fs::create_directories(file.parent_path());
    AssetFiles::writeAtomically(file, track);
    return track;
  }
  void forgetKept() { fs::remove_all(runtime->cacheDirectory() / "Faces"); }
  JSONValue edit(JSONValue op) {
    return call("korvessan_edit",
                JSONValue{{"baseEditRevision", store->revision()}, {"operations", JSONValue::array({std::move(op)})}});
  }
  std::string codeOf(JSONValue op, std::string* message = nullptr) {
    return failureOf([&] { edit(std::move(op)); }, message);
  }
  const ClipEffect* lastEffect(const std::string& clipID) {
    project = store->read();
    for (const Clip& clip : project.sequences.front().clips)
      if (clip.id == clipID && clip.effects && !clip.effects->empty()) return &clip.effects->back();
    return nullptr;
  }
  static JSONValue grid(const std::string& clipID, std::optional<JSONValue> params = std::nullopt) {
    JSONValue op{{"op", "addEffect"}, {"target", "clip"}, {"clipID", clipID}, {"effect", "pixelGrid"}};
    if (params) op["params"] = *params;
    return op;
  }
  Project project;
};

TEST_F(PixelGridEdits, AddingAGridMeasuresItsColumnsOverTheClipsSourceRange) {
  // clip-N plays N from 0 to 3 s in a 1920 × 1080 cut.
  struct Case {
    const char* what;
    std::optional<JSONValue> params;
    int cols, rows;
    std::string refusal;  // the edit engine's, once measured
  } cases[] = {
      {"no params: 16 across", std::nullopt, 16, 9, ""},
      {"a fraction is cut off", JSONValue{{"cells", 10.7}}, 10, 6, ""},
      // Measured held to 4…64 (a string as 16); the engine then refuses the width as given.
      {"a string isn't a number", JSONValue{{"cells", "12"}}, 16, 9, "pixelGrid.cells is 4–64."},
      {"fewer than 4 is 4", JSONValue{{"cells", 2}}, 4, 2, "pixelGrid.cells is 4–64."},
      {"more than 64 is 64", JSONValue{{"cells", 100}}, 64, 36, "pixelGrid.cells is 4–64."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string track = keep("asset-N", c.cols, c.rows, 0, 3);
    std::string message;
    if (!c.refusal.empty()) {
      EXPECT_EQ(codeOf(grid("clip-N", c.params), &message), "bad_argument");
      EXPECT_EQ(message, c.refusal);
      // Without the kept track of that grid the take itself is read: it was that grid that was measured.
      forgetKept();
      EXPECT_EQ(codeOf(grid("clip-N", c.params)), "file_error");
      continue;
    }
    ASSERT_EQ(codeOf(grid("clip-N", c.params), &message), "") << message;
    const ClipEffect* added = lastEffect("clip-N");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, "pixelGrid");
    EXPECT_EQ(added->data, track);
    forgetKept();
  }

  // A portrait cut passes 1080 ÷ 1920 as the frame's shape.
  store->update(store->revision(), "tall", "tall", "Portrait", [](Project& p) {
    p.sequences.front().width = 1080;
    p.sequences.front().height = 1920;
  });
  const std::string tall = keep("asset-N", 16, 28, 0, 3);
  ASSERT_EQ(codeOf(grid("clip-N")), "");
  EXPECT_EQ(lastEffect("clip-N")->data, tall);
}

TEST_F(PixelGridEdits, OnlyAChangeOfWidthMeasuresAGridAgain) {
  const std::string twelve = keep("asset-N", 12, 7, 0, 3);
  ASSERT_EQ(codeOf(grid("clip-N", JSONValue{{"cells", 12}, {"threshold", 0.4}})), "");
  const std::string id = lastEffect("clip-N")->id;
  forgetKept();

  // New settings without "cells" keep the squares: nothing is read.
  std::string message;
  ASSERT_EQ(codeOf(JSONValue{{"op", "setEffect"}, {"effectID", id}, {"params", {{"threshold", 0.5}}}}, &message), "")
      << message;
  EXPECT_EQ(lastEffect("clip-N")->data, twelve);
  EXPECT_EQ(lastEffect("clip-N")->params.at("threshold"), 0.5);

  // 24 across is measured with 24 columns; the threshold stays.
  const std::string wider = keep("asset-N", 24, 14, 0, 3);
  ASSERT_EQ(codeOf(JSONValue{{"op", "setEffect"}, {"effectID", id}, {"params", {{"cells", 24}}}}, &message), "")
      << message;
  EXPECT_EQ(lastEffect("clip-N")->data, wider);
  EXPECT_EQ(lastEffect("clip-N")->params.at("threshold"), 0.5);

  // Without a kept track the take itself is read: this one isn't on disk.
  forgetKept();
  EXPECT_EQ(codeOf(JSONValue{{"op", "setEffect"}, {"effectID", id}, {"params", {{"cells", 20}}}}, &message),
            "file_error");
  EXPECT_EQ(message, "Couldn't read " + (folder / "N.mov").string() + ": No such file or directory.");
}

TEST_F(PixelGridEdits, WhatIsntAClipsPictureIsLeftToTheEditEngine) {
  const std::string engine =
      "pixelGrid finds the subject square by square with Korvessan's tools; send it through korvessan_edit.";
  store->update(store->revision(), "sound", "sound", "A sound clip and a transform", [](Project& p) {
    auto& clips = p.sequences.front().clips;
    Clip sound("clip-S2", "asset-S", "S.mov", ClipKind::video, 1, MediaTime::fromSeconds(0),
               MediaRange::fromSeconds(0, 2), 1);
    clips.push_back(sound);
    for (Clip& c : clips)
      if (c.id == "clip-A") c.effects = std::vector<ClipEffect>{ClipEffect("fx-t", "transform", {{"scale", 1.2}})};
    // A grid that lives on a track, as another program might have left one.
    TrackSettings v2;
    v2.effects = std::vector<ClipEffect>{ClipEffect("fx-track", "pixelGrid", {{"cells", 12}}, std::nullopt,
                                                    std::nullopt, "pixelGrid v1 1 1 15.0 0.0\nf")};
    if (!p.sequences.front().tracks) p.sequences.front().tracks.emplace();
    (*p.sequences.front().tracks)["V2"] = v2;
  });
  std::string message;
  // S has no picture: not measured, and the engine refuses an unmeasured grid.
  EXPECT_EQ(codeOf(grid("clip-S2"), &message), "bad_argument");
  EXPECT_EQ(message, engine);
  // On a track there is no clip to measure.
  EXPECT_EQ(
      codeOf(JSONValue{{"op", "addEffect"}, {"target", "track"}, {"track", "V1"}, {"effect", "pixelGrid"}}, &message),
      "bad_argument");
  EXPECT_EQ(message, engine);
  // A new width for the track's grid has no clip to measure either.
  EXPECT_NE(codeOf(JSONValue{{"op", "setEffect"}, {"effectID", "fx-track"}, {"params", {{"cells", 24}}}}, &message),
            "file_error")
      << message;
  // "cells" given to a transform measures nothing (its own rules judge it).
  EXPECT_NE(codeOf(JSONValue{{"op", "setEffect"}, {"effectID", "fx-t"}, {"params", {{"cells", 24}}}}, &message),
            "file_error")
      << message;
}

class PixelGridFilm : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  }
  fs::path make(const std::string& name, const std::vector<std::string>& video) {
    fs::path file = folder / name;
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), video.begin(), video.end());
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file.string()});
    auto made = subprocess::runProgram(argv, "");
    EXPECT_EQ(made.status, 0) << made.err;
    return file;
  }
  // The frame at `t`, RGB rows from the top, and its width.
  std::pair<std::string, int> frame(double t) {
    ToolResponse answer = runtime->invoke("korvessan_frame", JSONValue{{"time", t}});
    EXPECT_EQ(answer.imagePaths.size(), 1u);
    if (answer.imagePaths.empty()) return {};
    auto raw = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-i", answer.imagePaths[0], "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, "");
    EXPECT_EQ(raw.status, 0) << raw.err;
    return {raw.out, static_cast<int>(answer.value["width"].get<int64_t>())};
  }
};

TEST_F(PixelGridFilm, AGridOverARedShotShowsTheBoxInItsSquaresAndTheLinesOverAll) {
  fs::path red = make("red.mp4", {"-f", "lavfi", "-i", "color=c=red:s=640x360:r=30:d=4"});
  fs::path box = make("box.mp4", {"-f", "lavfi", "-i", "color=c=0xd0d0d0:s=640x360:r=30:d=4", "-f", "lavfi", "-i",
                                  "color=c=0x202020:s=120x120:r=30:d=4", "-filter_complex",
                                  "[0:v][1:v]overlay=x='40+100*t':y=120:shortest=1"});
  runtime->invoke("korvessan_import", JSONValue{{"path", red.string()}, {"append", true}});
  runtime->invoke("korvessan_import", JSONValue{{"path", box.string()}});
  // The box take on V2 over the red one, both from 0 to 4 s.
  store->update(store->revision(), "lay", "lay", "Box over red", [](Project& p) {
    Sequence& cut = p.sequences.front();
    std::string redID, boxID;
    for (const MediaAsset& a : p.assets) (a.name.rfind("red", 0) == 0 ? redID : boxID) = a.id;
    cut.width = 640;
    cut.height = 360;
    cut.clips = {Clip("clip-red", redID, "red", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 4), 1),
                 Clip("clip-box", boxID, "box", ClipKind::video, 1, MediaTime::zero, MediaRange::fromSeconds(0, 4), 1)};
  });
  JSONValue answer =
      runtime
          ->invoke("korvessan_edit", JSONValue{{"baseEditRevision", store->revision()},
                                               {"operations", JSONValue::array({JSONValue{{"op", "addEffect"},
                                                                                          {"target", "clip"},
                                                                                          {"clipID", "clip-box"},
                                                                                          {"effect", "pixelGrid"}}})}})
          .value;
  ASSERT_EQ(answer["committed"], true);
  Project after = store->read();
  const Clip* boxClip = nullptr;
  for (const Clip& c : after.sequences.front().clips)
    if (c.id == "clip-box") boxClip = &c;
  ASSERT_TRUE(boxClip && boxClip->effects && boxClip->effects->size() == 1u);
  const std::string& data = *boxClip->effects->front().data;
  EXPECT_EQ(data.substr(0, data.find('\n')), "pixelGrid v1 16 9 15.0 0.0");
  EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 61) << "a header and 61 samples from 0 to 4 s";

  // At 2 s the box spans 240–360 across and 120–240 down.
  auto [rgb, width] = frame(2.0);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(rgb.size(), 640u * 360 * 3);
  auto px = [&rgb = rgb](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                              static_cast<unsigned char>(rgb[at + 2])};
  };
  std::array<int, 3> farCell = px(580, 330), centre = px(300, 180);
  EXPECT_GT(farCell[0], 230);
  EXPECT_LT(farCell[1], 25);
  EXPECT_LT(centre[0], 60);
  EXPECT_LT(std::abs(centre[0] - centre[1]), 12) << "the box's own dark grey";
  // A vertical grid line at 14/16 of the width darkens the red under it.
  int darkest = 255;
  for (int x = 555; x <= 565; ++x) darkest = std::min(darkest, px(x, 330)[0]);
  EXPECT_LT(darkest, farCell[0] - 40);
}

}  // namespace
}  // namespace korvessan::testing
