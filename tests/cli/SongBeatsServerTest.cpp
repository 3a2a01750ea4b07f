// A song's bars through the MCP SDK's own client against the real
// `korvessan mcp`: a song ffmpeg plays is placed over a take, and splits at
// bar addresses land on its bars, heard once and then read from the cache.

#include "OneTakeFilm.hpp"
#include "Subprocess.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>

namespace korvessan::testing::sdk {
namespace {

namespace fs = std::filesystem;

// Tests song analysis with a synthetic song whose bar times are known. importSong renders it with
// ffmpeg and adds it to the film, the server places it and splits the take at bar addresses, and
// the sqlite3 shell reads where the pieces begin. Whether a song was analysed again is judged from
// the cache: beatFiles finds the result files, and the modification time of one is compared before
// and after a second request. Each edit names the revision it builds on, so the calls have to run
// in order.
struct Stamp {
  int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const fs::path& file) {
  // The nanoseconds matter: a rewrite within the same second would otherwise look like no write at
  // all.
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Finds files lying directly in a folder named Beats, at any depth, so the tests needn't know
// where the cache puts that folder.
std::vector<fs::path> beatFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().parent_path().filename() == "Beats") found.push_back(entry.path());
  return found;
}

// 1 s of silence, then a 1 kHz click every half second, every fourth one
// louder over a 60 Hz thump: bars start at 1, 3, 5 … s. Imported as asset-song.
int64_t importSong(OneTakeFilm& film) {
  fs::path song = film.folder / "song.wav";
  auto made = subprocess::runProgram(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
       "aevalsrc='if(lt(t,1),0,0.01*(random(0)*2-1)+if(lt(mod(t-1,0.5),0.02),if(lt(mod(t-1,2),0.25),0.9,0.3)*sin(2*PI*"
       "1000*t),0)+if(lt(mod(t-1,2),0.15),0.6*sin(2*PI*60*t),0))':s=44100:d=30",
       song.string()},
      "");
  EXPECT_EQ(made.status, 0) << made.err;
  // The asset is recorded with the real file's size and modification time, so its entry agrees
  // with what is on disk.
  struct stat st {};
  EXPECT_EQ(::stat(song.c_str(), &st), 0);
  film.store->update(film.store->revision(), "song", "song", "Imported song", [&](Project& project) {
    project.assets.push_back(MediaAsset(
        "asset-song", "song.wav", song.string(), MediaTime::fromSeconds(30), {},
        {AudioStream(1, 1, "Mono", 1, 44100, std::nullopt, AudioSettings())}, static_cast<int64_t>(st.st_size),
        static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9));
  });
  // Read after the update, so it is the revision the first edit has to name.
  return film.store->revision();
}

// One operation per call. The key differs between a test's edits, since a repeated idempotency key
// marks a retry of the same request.
JSONValue edit(int64_t revision, JSONValue op, const char* key) {
  return call("korvessan_edit", JSONValue{{"baseEditRevision", revision},
                                          {"operations", JSONValue::array({std::move(op)})},
                                          {"idempotencyKey", key}});
}

std::string sql(const OneTakeFilm& film, const std::string& query) {
  auto run = subprocess::runProgram({"sqlite3", (film.film / "project.sqlite").string(), query}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

TEST(SongBeatsServer, SplitsAtBarAddressesLandOnTheHeardBars) {
  OneTakeFilm film;
  const int64_t base = importSong(film);
  // The second edit builds on base + 1, the revision the first one leaves. A bar lasts 2 s and bar
  // 1 starts at 1 s, so bar 5 starts at 1 + 4 × 2 = 9 s.
  JSONValue first = film.call(JSONValue::array(
      {edit(base, {{"op", "placeMusic"}, {"assetID", "asset-song"}, {"at", 0}, {"from", 0}, {"endOn", 20}}, "place"),
       edit(base + 1, {{"op", "split"}, {"clipID", "clip-a"}, {"at", {{"bar", 5}}}}, "bar-5")}));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(first[0]["isError"], false) << json::dump(first[0], false);
  ASSERT_EQ(first[1]["isError"], false) << json::dump(first[1], false);

  std::vector<fs::path> cached = beatFiles(film.folder.path());
  ASSERT_EQ(cached.size(), 1u);
  // The name is 24 lowercase hex digits, and regex_match requires the whole name to fit.
  EXPECT_TRUE(std::regex_match(cached[0].filename().string(), std::regex("[0-9a-f]{24}\\.json")));
  std::ifstream in(cached[0]);
  JSONValue heard = json::parse(std::string((std::istreambuf_iterator<char>(in)), {}));
  EXPECT_EQ(heard["steady"], true);
  EXPECT_EQ(heard["grid"]["beatsPerBar"], 4);
  ASSERT_TRUE(heard["grid"]["beats"].is_array());
  // Beat times are stored in whole milliseconds; the tolerance covers floating point error alone.
  for (const JSONValue& beat : heard["grid"]["beats"]) {
    double ms = beat.get<double>() * 1000;
    EXPECT_NEAR(ms, std::round(ms), 1e-6);
  }
  Stamp stamp = stampOf(cached[0]);

  // Bar 2 starts at 3 s and its third beat comes two half seconds later, at 4 s. clip-a is still
  // the piece from 0 to 9 s, so the split falls inside it.
  JSONValue second = film.call(JSONValue::array(
      {edit(base + 2, {{"op", "split"}, {"clipID", "clip-a"}, {"at", {{"bar", 2}, {"beat", 3}}}}, "bar-2-3")}));
  ASSERT_EQ(second.size(), 1u);
  ASSERT_EQ(second[0]["isError"], false) << json::dump(second[0], false);
  EXPECT_EQ(beatFiles(film.folder.path()).size(), 1u);
  EXPECT_EQ(stampOf(cached[0]), stamp);  // read, not heard again

  // Times are stored as value over timescale. The factor 1.0 is needed because SQLite divides two
  // integers without the fraction.
  std::string run = sql(
      film,
      "SELECT json_extract(value, '$.start.value') * 1.0 / json_extract(value, '$.start.timescale') FROM state, "
      "json_each(state.payload, '$.sequences[0].clips') WHERE json_extract(value, '$.assetID') = 'asset-a' ORDER BY "
      "1");
  std::vector<double> starts;
  std::istringstream lines(run);
  for (std::string line; std::getline(lines, line);) starts.push_back(std::stod(line));
  // Two splits make three pieces, expected at 0, 4 and 9 s.
  ASSERT_EQ(starts.size(), 3u) << run;
  EXPECT_EQ(starts[0], 0);
  EXPECT_NEAR(starts[1], 4.0, 0.05);
  EXPECT_NEAR(starts[2], 9.0, 0.05);
}

TEST(SongBeatsServer, AFittedSongsPiecesAddUpToTheSpan) {
  OneTakeFilm film;
  const int64_t base = importSong(film);
  // The song lasts 30 s and has to end on 20 s, so fitting it must take material out.
  JSONValue answers = film.call(JSONValue::array(
      {edit(base, {{"op", "placeMusic"}, {"assetID", "asset-song"}, {"at", 0}, {"endOn", 20}, {"fit", true}}, "fit")}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0]["isError"], false) << json::dump(answers[0], false);
  std::string pieces =
      sql(film,
          "SELECT (json_extract(value, '$.start.value') * 1.0 / json_extract(value, '$.start.timescale')) "
          "|| ' ' || ((json_extract(value, '$.sourceRange.duration.value') * 1.0 / "
          "json_extract(value, '$.sourceRange.duration.timescale'))) FROM state, "
          "json_each(state.payload, '$.sequences[0].clips') WHERE json_extract(value, '$.assetID') = "
          "'asset-song' ORDER BY 1");
  std::istringstream lines(pieces);
  double end = 0;
  int count = 0;
  // Each row gives a start and a length. end carries the previous piece's end into the next check,
  // and begins at 0 because the song is placed there.
  for (double start, length; lines >> start >> length; ++count) {
    EXPECT_NEAR(start, end, 0.05) << pieces;  // end to end, give or take the crossfade
    end = start + length;
  }
  // At least two pieces shows the song was cut inside, not just trimmed at one end.
  EXPECT_GE(count, 2) << pieces;
  EXPECT_NEAR(end, 20, 0.05) << pieces;
}

}  // namespace
}  // namespace korvessan::testing::sdk
