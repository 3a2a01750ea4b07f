// The technique tools through the MCP SDK's own client against the real
// `korvessan mcp --project <film>`: a push transition saved with a variant
// renders its library preview, reads back by name and is listed; names the
// folder doesn't hold are refused with what it does hold.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

// All five calls go in one batch against one film, and their order carries the test: a lookup
// while nothing is saved, the save, a read, the list, then a lookup that misses. Moving the save
// would change each of the other answers.
TEST(TechniqueServer, ASavedPushWithAVariantRendersItsPreviewAndReadsBack) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  sdk::OneTakeFilm f;
  const fs::path techniques = f.folder / "Techniques";
  // The variable must be set before `f.call`, because the server reads the folder from its
  // environment. The same path comes back below as the list's `folder`.
  ScopedEnv techniquesPath("KORVESSAN_TECHNIQUES_PATH", techniques.string());

  JSONValue answers = f.call({
      call("korvessan_technique", {{"name", "Quick Push"}}),
      call("korvessan_save_technique", {{"name", "Quick Push"},
                                        {"summary", "The next shot shoves the last one out."},
                                        {"kind", "transition"},
                                        {"when", "Between two beats of one idea."},
                                        {"transition", {{"type", "push"}, {"frames", 12}, {"params", {{"x", -1}}}}},
                                        {"variants", JSONValue::array({JSONValue{{"name", "slow"}, {"frames", 24}}})}}),
      call("korvessan_technique", {{"name", "  quick PUSH "}}),
      call("korvessan_techniques"),
      call("korvessan_technique", {{"name", "Whip"}}),
  });
  // This is fatal on a mismatch, since the lines below index answers 0 to 4 directly.
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0], refusal("technique_not_found", "There are no techniques yet."));

  const JSONValue& saved = answers[1]["value"];
  ASSERT_FALSE(answers[1]["isError"]) << saved;
  EXPECT_EQ(saved["id"], "quick-push");
  EXPECT_EQ(saved["kind"], "transition");
  EXPECT_EQ(saved["transition"]["type"], "push");
  EXPECT_EQ(saved["variants"], JSONValue::array({JSONValue{{"name", "slow"}, {"frames", 24}}}));
  EXPECT_EQ(saved["use"], "korvessan_edit with {op: \"technique\", name: \"Quick Push\", editPoint, variant?}.");
  // GoogleTest evaluates the streamed part only when the check fails, so `previewProblem` is
  // looked up only when the key is there.
  EXPECT_FALSE(saved.contains("previewProblem")) << saved["previewProblem"];
  ASSERT_TRUE(saved["preview"].is_string()) << saved;
  const std::string preview = saved["preview"];
  // Only the two ends of the path are pinned: the film's cache folder with the technique's id, and
  // the extension. Whatever stands between `quick-push-` and `.mp4` may change without breaking
  // this.
  EXPECT_TRUE(preview.starts_with((f.folder / "caches" / "Library" / "v3" / "quick-push-").string())) << preview;
  EXPECT_TRUE(preview.ends_with(".mp4")) << preview;
  // With `-count_frames` ffprobe decodes the stream, so the last field is the number of frames
  // really read and not a figure taken from the container's header. A truncated render would show
  // up as fewer than 90.
  const auto probe =
      subprocess::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                              "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", preview},
                             "");
  EXPECT_EQ(probe.out, "h264,640,360,90\n") << probe.err;

  const JSONValue& read = answers[2]["value"];
  ASSERT_FALSE(answers[2]["isError"]) << read;
  // The read is the save's answer without its preview.
  JSONValue expected = saved;
  // `saved` is a const reference into the answers, so the key is dropped from a copy. The equality
  // then also shows that `  quick PUSH ` finds the technique despite its case and outer spaces.
  expected.erase("preview");
  EXPECT_EQ(read, expected);

  const JSONValue& listed = answers[3]["value"];
  ASSERT_EQ(listed["techniques"].size(), 1u);
  // The whole entry is compared, so a field added to the listing fails here. Variants shrink to
  // their names, `{name: slow, frames: 24}` becoming `slow`, and fields the save never sent come
  // back as an empty `needs` and a null `learnedFrom`.
  EXPECT_EQ(listed["techniques"][0], (JSONValue{{"id", "quick-push"},
                                                {"name", "Quick Push"},
                                                {"summary", "The next shot shoves the last one out."},
                                                {"kind", "transition"},
                                                {"when", "Between two beats of one idea."},
                                                {"needs", ""},
                                                {"variants", JSONValue::array({"slow"})},
                                                {"learnedFrom", nullptr}}));
  EXPECT_FALSE(listed["korvessansOwn"].empty());
  EXPECT_EQ(listed["folder"], techniques.string());
  EXPECT_EQ(listed["mentions"], "A note or the brief can name any of these as @Name.");

  EXPECT_EQ(answers[4], refusal("technique_not_found", "There's no technique called Whip. There's Quick Push."));
}

TEST(TechniqueServer, StudyFramesWriteAFileForEachUsableTime) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  sdk::OneTakeFilm f;
  // The accepted video lies inside the film, under `Editor/Learn`. The second call names `a.mov`
  // in the folder that holds the film, which is outside it and so is refused.
  const fs::path learn = f.film / "Editor" / "Learn" / "20261219-1";
  fs::create_directories(learn);
  const fs::path video = learn / "video.mp4";
  // Five seconds at 25 frames a second gives the requested seconds 0 and 3 a real picture to
  // extract.
  const auto made =
      subprocess::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=5", "-c:v",
                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video.string()},
                             "");
  ASSERT_EQ(made.status, 0) << made.err;

  JSONValue answers = f.call({
      call("korvessan_study_frames", {{"video", video.string()}, {"times", {3, -1, 3, 0}}}),
      call("korvessan_study_frames", {{"video", (f.folder / "a.mov").string()}, {"times", {1}}}),
  });
  ASSERT_EQ(answers.size(), 2u);
  const std::string three = (learn / "frames" / "frame-0003.00.jpg").string();
  const std::string zero = (learn / "frames" / "frame-0000.00.jpg").string();
  // Order and repeats are kept while the unusable time is dropped without refusing the call: 3,
  // -1, 3, 0 yields three, three, zero. Both 3s name the same file, so three answers stand for two
  // files on disk.
  EXPECT_EQ(answers[0], sdk::answered({{"frames", {three, three, zero}}}));
  for (const std::string& frame : {three, zero}) {
    const auto probe = subprocess::runProgram(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", frame}, "");
    EXPECT_EQ(probe.out, "mjpeg,1280,720\n") << frame << probe.err;
  }
  EXPECT_EQ(answers[1], refusal("invalid_arguments", "video is the one in your job, inside this film."));
}

}  // namespace
}  // namespace korvessan::testing
