// The sample film's maker when a take can't be made. Takes come in and are
// heard while later ones are still being made, so a take failing after
// others came in must still leave no film, no half-made folder and no cache.

#include "../../support/TestFolder.hpp"
#include "core/KorvessanError.hpp"
#include "tools/sample/SampleFilmMaker.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

TEST(SampleFilmMaker, ATakeThatCantBeMadeLeavesNoFilmNorAnythingHalfMade) {
  TestFolder folder;
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};

  // One small real take stands in for each the maker asks ffmpeg for, but
  // the last take fails, most often after earlier ones came in.
  const fs::path small = folder / "small.mov";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x90:rate=24:duration=1 -f lavfi "
                         "-i sine=frequency=440:sample_rate=48000:duration=1 -c:v libx264 -preset ultrafast -pix_fmt "
                         "yuv420p -c:a aac -shortest '" +
                         small.string() + "'")
                            .c_str()),
            0);
  const fs::path programs = folder / "programs";
  fs::create_directories(programs);
  std::ofstream(programs / "ffmpeg") << "#!/bin/sh\n"
                                        "for last in \"$@\"; do :; done\n"
                                        "case \"$last\" in *C004_C032_1026.mov) echo 'no picture for the empty office' "
                                        ">&2; exit 1;; esac\n"
                                        "exec cp '"
                                     << small.string() << "' \"$last\"\n";
  ASSERT_EQ(::chmod((programs / "ffmpeg").c_str(), 0755), 0);
  ScopedEnv path{"PATH", programs.string() + ":" + std::getenv("PATH")};

  try {
    SampleFilmMaker::ensure();
    ADD_FAILURE() << "the sample film was made";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "sample_not_made");
    EXPECT_NE(e.message().find("ffmpeg stopped: no picture for the empty office"), std::string::npos) << e.message();
  }
  EXPECT_FALSE(fs::exists(SampleFilmMaker::folder()));
  for (const auto& entry : fs::directory_iterator(SampleFilmMaker::folder().parent_path()))
    EXPECT_FALSE(entry.is_directory()) << "left behind: " << entry.path();
  if (fs::exists(folder / "caches"))
    for (const auto& entry : fs::directory_iterator(folder / "caches"))
      ADD_FAILURE() << "left behind: " << entry.path();
}

}  // namespace
}  // namespace korvessan::testing
