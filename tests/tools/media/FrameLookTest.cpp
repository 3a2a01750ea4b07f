// A film look written straight into the film's looks row reaches
// korvessan_frame with no new revision: real footage made by ffmpeg, the
// frame read back from its PNG by ffmpeg.

#include "../runtime/FilmFixture.hpp"

#include "../../cli/Subprocess.hpp"
#include "core/store/LooksStore.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/looks/LookPipeline.hpp"
#include "media/render/RenderWorker.hpp"

#include <filesystem>
#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

class FrameLookTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
    fs::path clip = folder / "red.mov";
    auto made =
        subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=1280x720:r=24:d=1",
                                "-c:v", "png", "-pix_fmt", "rgb24", clip.string()},
                               "");
    ASSERT_EQ(made.status, 0) << made.err;
    runtime->invoke("korvessan_import", JSONValue{{"path", clip.string()}, {"append", true}});
  }
  // Sets the film look the way another program would: the row alone, no event.
  void setFilmLookRow(const std::string& lookJSON) { setLooksRow("{\"film\":" + lookJSON + ",\"scenes\":{}}"); }
  void setLooksRow(const std::string& payload) {
    std::string sql = "INSERT OR REPLACE INTO looks (key, payload) VALUES ('film', '" + payload + "')";
    auto run = subprocess::runProgram({"sqlite3", (film / "project.sqlite").string(), sql}, "");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The RGB of the frame's pixel at (x, y), read by ffmpeg from the PNG.
  std::array<int, 3> pixel(int x, int y) {
    ToolResponse answer = runtime->invoke("korvessan_frame", JSONValue{{"time", 0.5}});
    EXPECT_EQ(answer.imagePaths.size(), 1u);
    if (answer.imagePaths.empty()) return {-1, -1, -1};
    auto raw = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-i", answer.imagePaths[0], "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, "");
    EXPECT_EQ(raw.status, 0) << raw.err;
    int width = static_cast<int>(answer.value["width"].get<int64_t>());
    size_t at = (static_cast<size_t>(y) * width + x) * 3;
    if (raw.out.size() < at + 3) return {-2, -2, -2};
    return {static_cast<unsigned char>(raw.out[at]), static_cast<unsigned char>(raw.out[at + 1]),
            static_cast<unsigned char>(raw.out[at + 2])};
  }
  fs::path cube(const std::string& name, const std::string& text) {
    fs::path at = folder / name;
    std::ofstream(at, std::ios::binary) << text;
    return at;
  }
};

TEST_F(FrameLookTest, AFilmLookFromTheLooksRowGradesTheFrameWithoutARevision) {
  const int64_t revision = store->revision();
  std::array<int, 3> plain = pixel(640, 360);
  EXPECT_GT(plain[0], 240);
  EXPECT_LT(plain[1], 15);

  fs::path invert =
      cube("invert.cube", CubeLUT::make(17, CubeLUT::Kind::threeD, std::nullopt, [](const CubeLUT::RGB& c) {
                            return CubeLUT::RGB{1 - c[0], 1 - c[1], 1 - c[2]};
                          }).text());
  setFilmLookRow(R"({"by":"you","filters":{},"lut":")" + invert.string() +
                 R"(","name":"Invert","options":{},"strength":1})");
  std::array<int, 3> cyan = pixel(640, 360);
  EXPECT_LT(cyan[0], 15);
  EXPECT_GT(cyan[1], 240);
  EXPECT_GT(cyan[2], 240);

  // Black and white at 1 turns red grey; the letterbox covers the top and bottom.
  setFilmLookRow(R"({"by":"you","filters":{"blackAndWhite":1,"letterbox":1},"name":"Noir","options":{},"strength":1})");
  for (int y : {94, 360, 625}) {
    SCOPED_TRACE(y);
    std::array<int, 3> grey = pixel(640, y);
    for (int c : grey) EXPECT_NEAR(c, 128, 3);
  }
  for (int y : {0, 91, 628, 719}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(pixel(640, y), (std::array<int, 3>{0, 0, 0}));
  }

  // A LUT that doesn't parse: the look grades with its filters only, and says why.
  fs::path broken = cube("broken.cube", "LUT_3D_SIZE 5\n");
  setFilmLookRow(R"({"by":"you","filters":{"blackAndWhite":1},"lut":")" + broken.string() +
                 R"(","name":"Broken","options":{},"strength":1})");
  for (int c : pixel(640, 360)) EXPECT_NEAR(c, 128, 3);
  EXPECT_EQ(LookPipeline::problem(broken.string()), "Can't read this LUT: size 5 is outside 17\u201365.");
  EXPECT_EQ(store->revision(), revision);
}

// Looks stored damaged, as another program or an older copy may leave them:
// every picture of the cut is drawn as shot and the timeline is made without
// looks, never refused over the looks.
TEST_F(FrameLookTest, LooksThatCantBeReadAreDroppedByEveryPictureOfTheCut) {
  for (const char* row : {R"({"film":5,"scenes":{}})", R"({"scenes":{"scene-1":null}})"}) {
    SCOPED_TRACE(row);
    setLooksRow(row);
    ASSERT_FALSE(failureOf([&] { store->looks().lookContext(); }).empty());

    std::array<int, 3> red = pixel(640, 360);
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[1], 15);

    ToolResponse several = runtime->invoke("korvessan_frame", JSONValue{{"times", JSONValue::array({0, 0.5})}});
    EXPECT_EQ(several.imagePaths.size(), 2u);

    JSONValue timeline = runtime->invoke("korvessan_timeline", JSONValue::object()).value;
    EXPECT_FALSE(json::asString(json::member(timeline, "outline")).value_or("").empty()) << json::dump(timeline);

    std::vector<std::string> jobs;
    for (JSONValue arguments :
         {JSONValue{{"start", 0}, {"end", 1}}, JSONValue{{"path", (folder / newID("cut")).string() + ".mp4"}},
          JSONValue{{"path", (folder / newID("hand-off")).string()}, {"preset", "timeline"}}}) {
      const char* tool = arguments.contains("path") ? "korvessan_export" : "korvessan_preview";
      jobs.push_back(json::asString(json::member(runtime->invoke(tool, arguments).value, "id")).value_or(""));
    }
    ASSERT_TRUE(runtime->waitForJobs(std::chrono::seconds(120)));
    for (const std::string& id : jobs) {
      JSONValue job = runtime->invoke("korvessan_job", JSONValue{{"jobID", id}}).value;
      EXPECT_EQ(json::member(job, "status"), "completed") << json::dump(job);
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
