// The sample film `make run` opens, made by the real `korvessan mcp --sample`
// on its first run in a fresh data folder: read by sqlite3, served over pipes
// (a frame of the cut that isn't blank, a mix that isn't silence), and not
// made again on a second run. Without a display, `make run` says what to run
// instead and makes nothing.
#include "SampleFilm.hpp"

#include "core/text/Base64.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

namespace fs = std::filesystem;

ino_t inode(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_ino;
}

// The spread of brightness in a PNG, as ffmpeg's signal statistics measure it.
int lumaSpread(const fs::path& png) {
  auto probe = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-f", "lavfi", "-i", "movie=" + png.string() + ",signalstats", "-show_entries",
       "frame_tags=lavfi.signalstats.YMIN,lavfi.signalstats.YMAX", "-of", "csv=p=0"},
      "");
  EXPECT_EQ(probe.status, 0) << probe.err;
  int low = 0, high = 0;
  char comma = 0;
  std::istringstream(probe.out) >> low >> comma >> high;
  return std::abs(high - low);
}

TEST(SampleFilm, IsMadeOnFirstRunAndServedWithPictureAndSound) {
  // Made where the tests that open it find it, when none has made it yet.
  std::unique_ptr<sample::Shared> shared = sample::Shared::toMakeFirst();
  std::optional<sample::FreshPlaces> fresh;
  std::optional<sample::Places> inShared;
  if (shared)
    inShared.emplace(shared->root());
  else
    fresh.emplace();
  const sample::Places& places = shared ? *inShared : fresh->places;
  const fs::path film = places.film();

  auto answers = sample::serve({{"korvessan_frame", {{"time", 2}}}, {"korvessan_measure_audio", JSONValue::object()}});
  ASSERT_TRUE(fs::exists(film / "project.sqlite"));
  for (const auto& entry : fs::directory_iterator(film.parent_path()))
    EXPECT_FALSE(entry.path().filename().string().rfind(".Sample making ", 0) == 0 && entry.is_directory())
        << "left behind: " << entry.path();

  // What the rooms read: seventeen takes in the film folder, their words, a
  // kept assembly with the circled takes, two notes, a delivered turnover.
  EXPECT_EQ(sample::sql(film, "SELECT json_array_length(CAST(payload AS TEXT), '$.assets') FROM state"), "17\n");
  std::istringstream paths(sample::sql(film,
                                       "SELECT json_extract(value, '$.path') FROM state, "
                                       "json_each(CAST(payload AS TEXT), '$.assets')"));
  int inFolder = 0;
  for (std::string path; std::getline(paths, path);) {
    EXPECT_EQ(path.rfind((film / "Footage").string() + "/", 0), 0u) << path;
    inFolder += fs::exists(path);
  }
  EXPECT_EQ(inFolder, 17);
  EXPECT_EQ(sample::sql(film, "SELECT count(*) FROM transcripts"), "17\n");
  EXPECT_EQ(sample::sql(film, "SELECT json_extract(CAST(payload AS TEXT), '$.name') FROM cuts"), "Assembly\n");
  EXPECT_EQ(sample::sql(film, "SELECT json_array_length(CAST(payload AS TEXT), '$.sequences[0].clips') > 0 FROM state"),
            "1\n");
  EXPECT_EQ(sample::sql(film, "SELECT count(*) FROM comments"), "2\n");
  EXPECT_EQ(sample::sql(film, "SELECT count(*) FROM turnovers WHERE CAST(payload AS TEXT) LIKE '%\"delivered\"%'"),
            "1\n");
  EXPECT_NE(sample::sql(film, "SELECT CAST(payload AS TEXT) FROM directing WHERE key = 'brief'").find("nobody wanted"),
            std::string::npos);
  EXPECT_EQ(
      sample::sql(film,
                  "SELECT count(*) FROM directing, json_each(CAST(payload AS TEXT), '$.takes') WHERE directing.key = "
                  "'dailies' AND json_extract(value, '$.circled')"),
      "7\n");

  ASSERT_EQ(answers.count(1), 1u);
  const JSONValue& frame = answers[1]["result"];
  ASSERT_FALSE(frame.value("isError", false)) << frame;
  ASSERT_GE(frame["content"].size(), 2u) << frame;
  auto png = text::base64Decoded(frame["content"][1]["data"].get<std::string>());
  ASSERT_TRUE(png);
  fs::path pngFile = places.root / "frame.png";
  std::ofstream(pngFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  EXPECT_GT(lumaSpread(pngFile), 60) << "the cut's frame at 2 s is a blank picture";

  ASSERT_EQ(answers.count(2), 1u);
  const JSONValue& measured = answers[2]["result"];
  ASSERT_FALSE(measured.value("isError", false)) << measured;
  JSONValue mix = json::parse(measured["content"][0]["text"].get<std::string>());
  ASSERT_TRUE(mix["integratedLUFS"].is_number()) << mix;
  EXPECT_GT(mix["integratedLUFS"].get<double>(), -50) << mix;

  // A second run serves the film made the first time: the same file, the
  // film at its revision, and nothing written but the editor's reading.
  const auto made = [&] {
    return sample::sql(film, "SELECT revision FROM state") +
           sample::sql(film, "SELECT count(*) FROM events WHERE kind <> 'editor.activity'");
  };
  const ino_t before = inode(film / "project.sqlite");
  const std::string wasMade = made();
  auto again = sample::serve({{"korvessan_cuts", JSONValue::object()}});
  ASSERT_EQ(again.count(1), 1u);
  EXPECT_FALSE(again[1]["result"].value("isError", false)) << again[1];
  EXPECT_EQ(inode(film / "project.sqlite"), before);
  EXPECT_EQ(made(), wasMade);
  if (shared && !HasFailure()) shared->markMade();
}

TEST(SampleFilm, MakeRunWithoutADisplaySaysWhatToRunAndMakesNothing) {
  sample::FreshPlaces fresh;
  const sample::Places& places = fresh.places;
  ScopedEnv display{"DISPLAY", std::nullopt};
  ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  auto run = subprocess::runProgram(
      {std::string(KORVESSAN_SOURCE_DIR) + "/scripts/run-app", sample::buildFolder().string()}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("make mcp"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("xvfb-run -a make run"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(places.root / "data" / "Korvessan"));
}

}  // namespace
