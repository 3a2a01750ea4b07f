// Camera log detection on clips made by ffmpeg: log names matched in text,
// a MOV whose gamma tag names S-Log3 and a clip whose camera sidecar does,
// both recorded once in a real film, and a second run examining nothing.

#include "../../cli/Subprocess.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/looks/CameraLog.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// The extra options go in after the encoder settings and before the output path, because ffmpeg
// applies options to the file named after them. A failed run is recorded with EXPECT, so the path
// is returned even when no file was made.
fs::path clip(const fs::path& at, std::vector<std::string> extra) {
  std::vector<std::string> argv = {"ffmpeg",   "-v",      "error",   "-y",
                                   "-f",       "lavfi",   "-i",      "testsrc=size=64x36:rate=24:duration=0.2",
                                   "-c:v",     "libx264", "-preset", "ultrafast",
                                   "-pix_fmt", "yuv420p"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(at.string());
  auto run = subprocess::runProgram(argv, "");
  EXPECT_EQ(run.status, 0) << run.err;
  return at;
}

// The match works inside words and not only on whole ones: "devlog" gives "V-Log" because it
// contains "vlog" once the hyphen and case are ignored. Where two names occur, as in "slog3 and
// v-log", a single one is returned.
TEST(CameraLog, NamesAreFoundInNormalisedText) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
  } cases[] = {
      {"S-Log3 Cine", "S-Log3"},     {"LogC4", "LogC"},          {"V-Log L", "V-Log"},
      {"Apple Log", "Apple Log"},    {"Rec. 709", std::nullopt}, {"S-Log2", std::nullopt},
      {"slog3 and v-log", "S-Log3"}, {"devlog", "V-Log"},        {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CameraLog::match(c.text), c.name);
  }
}

TEST(CameraLog, TagsAndSidecarsAreReadAndEveryTakeIsExaminedOnce) {
  TestFolder folder;
  // Without use_metadata_tags the MOV muxer keeps only the keys it knows, and gamma_profile would
  // not reach the file.
  fs::path tagged =
      clip(folder / "A001.mov", {"-movflags", "use_metadata_tags", "-metadata", "gamma_profile=S-Log3 Cine"});
  fs::path untagged = clip(folder / "B002.mov", {"-movflags", "use_metadata_tags", "-metadata", "comment=S-Log3 Cine"});
  fs::path camera = clip(folder / "C0001.mp4", {});
  // The sidecar is found by the clip's stem followed by "M01.XML". Each temporary stream closes at
  // the end of its statement, so the text is on disk before detect reads it.
  std::ofstream(folder / "C0001M01.XML")
      << R"(<NonRealTimeMeta><AcquisitionRecord><Group name="CameraUnitMetadataSet">)"
         R"(<Item name="CaptureGammaEquation" value="s-log3-cine"/></Group></AcquisitionRecord></NonRealTimeMeta>)";
  fs::path far = clip(folder / "D0001.mp4", {});
  // The key and a readable value are both there, but 81 spaces apart, which is too far for them to
  // count as a pair.
  std::ofstream(folder / "D0001M01.XML") << "CaptureGammaEquation" << std::string(81, ' ') << "s-log3";
  fs::path spelled = clip(folder / "E0001.mp4", {});
  // The key must match in its exact case, although the value's case is free.
  std::ofstream(folder / "E0001M01.XML") << "capturegammaequation s-log3";
  fs::path broken = clip(folder / "F0001.mp4", {});
  // The byte 0xFF can't occur in UTF-8, so this sidecar isn't valid text and yields nothing, even
  // with key and value close together.
  std::ofstream(folder / "F0001M01.XML") << "CaptureGammaEquation \xff s-log3";

  EXPECT_EQ(CameraLog::detect(tagged), "S-Log3");
  EXPECT_EQ(CameraLog::detect(untagged), std::nullopt);  // a tag whose key names no curve isn't read
  EXPECT_EQ(CameraLog::detect(camera), "S-Log3");
  EXPECT_EQ(CameraLog::detect(far), std::nullopt);
  EXPECT_EQ(CameraLog::detect(spelled), std::nullopt);
  EXPECT_EQ(CameraLog::detect(broken), std::nullopt);
  EXPECT_EQ(CameraLog::detect(folder / "none.mov"), std::nullopt);

  auto store = ProjectStore::create(folder / "Film.korvessan", "Film");
  store->update(store->revision(), "k", "k", "Imported", [&](Project& film) {
    // The picture flag decides whether the asset gets a video stream, so one file can stand for
    // both a picture take and a sound take.
    auto take = [](std::string id, const fs::path& path, bool picture) {
      MediaAsset a(std::move(id), path.filename().string(), path.string(), MediaTime::fromSeconds(1), {}, {}, 1, 0);
      if (picture) a.video = {VideoStream(1, 64, 36, 24)};
      return a;
    };
    film.assets = {take("a", tagged, true), take("b", untagged, true), take("c", camera, true),
                   take("sound", tagged, false), take("offline", folder / "gone.mov", true)};
    // This reuses the clip that has a good sidecar and keeps its video stream, so isImage alone is
    // what leaves it out.
    MediaAsset still = take("still", camera, true);
    still.isImage = true;
    film.assets.push_back(still);
  });
  auto first = CameraLog::detectMissing(*store);
  // An empty string means examined with no log found, while an absent key means not examined. The
  // sound, offline and still assets are therefore missing here.
  EXPECT_EQ(first, (std::map<std::string, std::string>{{"a", "S-Log3"}, {"b", ""}, {"c", "S-Log3"}}));
  EXPECT_EQ(store->looks().cameraLUTs().detected, first);
  // The stored "" for "b" keeps it from being examined again.
  EXPECT_TRUE(CameraLog::detectMissing(*store).empty());
}

}  // namespace
}  // namespace korvessan
