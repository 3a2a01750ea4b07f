/*
 * Checks how takes are chosen and compared for syncing by sound, from the small pure steps up to
 * the tool itself. The first tests build assets in memory with `sound` and `take` and check cache
 * keys, stored pair scores, log lines, recording windows and the choice of takes. The last two run
 * the tool on a film and follow the list of checked takes in the dailies, which decides whether a
 * call has anything to compare. No real sound is compared: the one job started here has no files
 * to read, and must fail without changing that list.
 */
#include "../runtime/FilmFixture.hpp"

#include "core/store/DailiesStore.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "tools/sync/SyncPass.hpp"
#include "tools/sync/SyncTools.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Only the id and the muting differ between streams; the rest is fixed, so a changed key can come
// from nothing else.
AudioStream sound(int32_t id, bool muted = false) {
  AudioSettings settings;
  settings.muted = muted;
  return AudioStream(id, id, "Stereo", 2, 48000, std::nullopt, settings);
}

// With `picture` false the list of video streams stays empty, which makes a sound-only recording.
// The path need not exist, except where a test reads the file's dates.
MediaAsset take(const std::string& id, const std::string& path, MediaTime length, std::vector<AudioStream> audio,
                bool picture = true) {
  std::vector<VideoStream> video;
  if (picture) video.push_back(VideoStream(1, 1920, 1080, 25));
  return MediaAsset(id, id + ".mov", path, length, video, std::move(audio), 1000, 0);
}

// The text behind the key is path, size, modification time, muted stream ids and a version, joined
// by colons. With nothing muted the ids' place stays empty, hence the two colons in a row. Muted
// ids keep the streams' order, so 3,2 is not sorted to 2,3.
TEST(SyncPass, CurveKeyNamesThePathSizeTimeAndMuting) {
  struct Case {
    const char* what;
    double modifiedAt;
    std::vector<AudioStream> audio;
    const char* text;
  } cases[] = {
      {"a whole time gets .0", 12, {sound(1)}, "/films/a.mov:4096:12.0::sync-v1"},
      {"a fraction as it reads back", 12.25, {sound(1)}, "/films/a.mov:4096:12.25::sync-v1"},
      {"a date of today", 1781234567.123, {sound(1)}, "/films/a.mov:4096:1781234567.123::sync-v1"},
      {"muted ids in stream order",
       12,
       {sound(3, true), sound(1), sound(2, true)},
       "/films/a.mov:4096:12.0:3,2:sync-v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MediaAsset a = take("a", "/films/a.mov", MediaTime::fromSeconds(20), c.audio);
    a.fileSize = 4096;
    a.modifiedAt = c.modifiedAt;
    std::string key = SyncPass::curveKey(a);
    // The key is the digest of that text, so any change to its format, even 12 for 12.0, gives
    // other keys and leaves curves stored under the old ones unfound.
    EXPECT_EQ(key, AudioProcessor::digest(c.text));
    EXPECT_EQ(key.size(), 64u);
    // The id is no part of it: the same file under another id shares the key.
    a.id = "other";
    EXPECT_EQ(SyncPass::curveKey(a), key);
  }
}

// A pair counts as a match when all three values are present, whatever they are: three zeros
// match, while a null counts as missing.
TEST(SyncPass, PairResultsAreAllThreeValuesOrNone) {
  struct Case {
    const char* json;
    bool match;
    const char* written;
  } cases[] = {
      {R"({"offset": -2.5, "match": 0.91, "overlap": 17})", true, R"({"match":0.91,"offset":-2.5,"overlap":17})"},
      {"{}", false, "{}"},
      {R"({"offset": 1, "match": 0.7})", false, R"({"match":0.7,"offset":1})"},
      {R"({"offset": null, "match": 0.7, "overlap": 12})", false, R"({"match":0.7,"overlap":12})"},
      {R"({"offset": 0, "match": 0, "overlap": 0, "extra": true})", true, R"({"match":0,"offset":0,"overlap":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto result = decodeText<SyncPass::PairResult>(c.json);
    EXPECT_EQ(result.isMatch(), c.match);
    // Written back, missing and null values are left out and unknown keys such as `extra` are
    // dropped.
    EXPECT_EQ(encodeText(result), c.written);
  }
  // A value of the wrong type throws; it isn't read as missing.
  EXPECT_ANY_THROW(decodeText<SyncPass::PairResult>(R"({"offset": "1"})"));
}

TEST(SyncPass, LogLineNamesEachTakeWithItsOffsetAndScore) {
  std::vector<MediaAsset> takes{take("a1", "/a", MediaTime::fromSeconds(20), {sound(1)}),
                                take("b3", "/b", MediaTime::fromSeconds(20), {sound(1)})};
  takes[0].name = "A001";
  takes[1].name = "B003";
  // The second offset is negative and keeps its sign with three decimals, -2.417, while a score is
  // written as short as it can be but with a decimal, so 1 becomes 1.0.
  SyncGroup group{"sync-1", "a1", {{"a1", 0, 1}, {"b3", -2.417, 0.91}}, "sound", 0};
  EXPECT_EQ(SyncPass::logLine(group, takes),
            "In sync by sound: A001 +0.000 s (1.0), B003 -2.417 s (0.91); sound from A001");
  // No take has the id "gone", so the id stands in for the name. Its offset is negative zero,
  // which must still print as +0.000.
  SyncGroup other{"sync-2", "gone", {{"gone", -0.0, 1}, {"b3", 12.5, 0.6}}, "sound", 0};
  EXPECT_EQ(SyncPass::logLine(other, takes),
            "In sync by sound: gone +0.000 s (1.0), B003 +12.500 s (0.6); sound from gone");
}

TEST(SyncPass, RecordingWindowsComeFromTheFileAndMeetWhenTheyTouch) {
  TestFolder folder;
  fs::path file = folder / "take.mov";
  std::ofstream(file) << "x";
  // Sets access and modification time to the same known second, so the lower end below can be
  // compared exactly.
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto window = SyncPass::recordingWindow(take("a", file.string(), MediaTime(30, 1), {sound(1)}));
  ASSERT_TRUE(window);
  // The modification time is the older date: the birth time, when kept, is today.
  EXPECT_EQ(window->lower, 1e9 - 30 - 21600);
  // Only a least value, since the upper end follows the later date where the file system keeps a
  // birth time.
  EXPECT_GE(window->upper, 1e9 + 30 + 21600);
  // A file that isn't there gives no window, and doesn't throw.
  EXPECT_FALSE(SyncPass::recordingWindow(take("b", (folder / "gone.mov").string(), MediaTime(30, 1), {sound(1)})));

  // Both ends belong to the window: 100 to 200 meets 200 to 300 at 200, but not a window that
  // starts at 200.001.
  SyncPass::Window a{100, 200};
  struct Case {
    SyncPass::Window b;
    bool meets;
  } cases[] = {{{200, 300}, true}, {{0, 100}, true}, {{150, 160}, true}, {{200.001, 300}, false}, {{0, 99.999}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b.lower);
    EXPECT_EQ(a.meets(c.b), c.meets);
    // Asked from the other side too, as the answer mustn't depend on which take comes first.
    EXPECT_EQ(c.b.meets(a), c.meets);
  }
}

TEST(SyncPass, OnlyLongEnoughFootageWithSoundIsATake) {
  fs::path film = "/films/Film.korvessan";
  Project project;
  // Each asset left out fails for one reason. Ten seconds exactly is enough and 9999/1000 = 9.999
  // is not; a time scale of 0 gives no usable length; a file inside the film folder isn't footage.
  // Sound without a picture does count.
  project.assets = {take("ten", "/shoot/ten.mov", MediaTime(10, 1), {sound(1)}),
                    take("short", "/shoot/short.mov", MediaTime(9999, 1000), {sound(1)}),
                    take("silent", "/shoot/silent.mov", MediaTime(60, 1), {}),
                    take("noScale", "/shoot/noScale.mov", MediaTime(600, 0), {sound(1)}),
                    take("still", "/shoot/still.png", MediaTime(60, 1), {sound(1)}),
                    take("inFilm", (film / "Renders/x.mov").string(), MediaTime(60, 1), {sound(1)}),
                    take("sound", "/shoot/sound.wav", MediaTime(40, 1), {sound(1)}, false)};
  // Index 4 is "still", so this line depends on the order of the list above.
  project.assets[4].isImage = true;
  std::vector<std::string> ids;
  for (const MediaAsset& a : SyncTools::takes(project, film)) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ten", "sound"}));
}

// Drives the tool through the runtime and reads the outcome from the dailies and the event list.
class SyncToolTest : public FilmFixture {
protected:
  // Twenty seconds with sound is enough to count as a take, but no file is made at the path, so
  // only tests that expect no comparison, or a failed one, can use these.
  void addTakes(const std::vector<std::string>& names) {
    store->update(store->revision(), "takes", "takes", "Imported takes", [&](Project& project) {
      for (const std::string& name : names)
        project.assets.push_back(
            take(name, (folder / (name + ".mov")).string(), MediaTime::fromSeconds(20), {sound(1)}));
    });
  }
  void removeTakes() {
    store->update(store->revision(), "gone", "gone", "Removed takes", [](Project& p) { p.assets.clear(); });
  }
  // Leaves `force` out altogether unless it is asked for.
  JSONValue sync(bool force = false) {
    JSONValue arguments = JSONValue::object();
    if (force) arguments["force"] = true;
    return runtime->invoke("korvessan_sync_takes", arguments).value;
  }
  // No value means nothing was ever saved, which is not the same as an empty list.
  std::optional<std::vector<std::string>> checked() { return store->dailies().dailies().syncChecked; }
  // Counts saves by their events. Tests compare it before and after a call, as a save that writes
  // the same list again shows up nowhere else.
  size_t dailiesEvents() {
    size_t count = 0;
    for (const auto& event : runtime->invoke("korvessan_events", JSONValue::object()).value)
      if (event["kind"] == "dailies.updated") ++count;
    return count;
  }
};

TEST_F(SyncToolTest, FewerThanTwoTakesOnlyBringTheCheckedListUpToDate) {
  const JSONValue nothing{{"syncGroups", JSONValue::array()}, {"note", "Nothing new to compare."}};
  size_t before = dailiesEvents();
  EXPECT_EQ(sync(), nothing);
  EXPECT_EQ(sync(true), nothing);
  EXPECT_FALSE(checked()) << "nothing saved without a take";
  EXPECT_EQ(dailiesEvents(), before);

  addTakes({"a"});
  EXPECT_EQ(sync(), nothing);
  EXPECT_EQ(checked(), std::vector<std::string>{"a"});
  before = dailiesEvents();
  EXPECT_EQ(sync(), nothing);
  EXPECT_EQ(dailiesEvents(), before) << "nothing new saves nothing";
  EXPECT_EQ(sync(true), nothing);
  EXPECT_EQ(dailiesEvents(), before + 1) << "force saves the one take as checked";

  // A group of two takes that were never in this film, to show that bringing the list up to date
  // leaves groups alone.
  SyncGroup kept{"sync-k", "x", {{"x", 0, 1}, {"y", 1.5, 0.8}}, "sound", 5};
  store->dailies().saveSync({kept}, {"a"}, true);
  removeTakes();
  JSONValue answer = sync();
  EXPECT_EQ(answer["note"], "Nothing new to compare.");
  EXPECT_EQ(answer["syncGroups"], encode(std::vector<SyncGroup>{kept}));
  // The list now exists and is empty, since "a" has left the film, where before the first take it
  // had no value.
  EXPECT_EQ(checked(), std::vector<std::string>{});
  EXPECT_EQ(store->dailies().dailies().syncGroups, std::vector<SyncGroup>{kept});
}

TEST_F(SyncToolTest, TwoTakesStartAJobWhoseFailureLeavesTheDailiesAlone) {
  addTakes({"a", "b"});
  // Both takes are marked as checked, so the first call finds nothing to do.
  store->dailies().saveSync({}, {"a", "b"}, true);
  EXPECT_EQ(sync()["note"], "Nothing new to compare.");
  store->dailies().saveSync({}, {"a", "b", "c"}, true);  // c has gone from the film

  JSONValue answer = sync();
  // The answer is now a job's record and not groups with a note: the stored a, b, c no longer
  // equals the film's a, b, and two takes are enough to compare.
  JobRecord first = decode<JobRecord>(answer);
  EXPECT_TRUE(first.id.starts_with("job-"));
  EXPECT_EQ(first.kind, "sync");
  EXPECT_EQ(first.status, "running");
  EXPECT_EQ(first.phase, "Comparing the takes’ sound");
  EXPECT_EQ(first.revision, store->revision());
  EXPECT_FALSE(first.progress);
  // Values the job doesn't have yet are absent from the answer, not written as null.
  EXPECT_FALSE(answer.contains("result") || answer.contains("assetID") || answer.contains("progress"));
  EXPECT_EQ(first.createdAt, first.updatedAt);

  // The takes' files were never made: their sound can't be read.
  JobRecord last =
      decode<JobRecord>(runtime->invoke("korvessan_job", JSONValue{{"jobID", first.id}, {"wait", 30}}).value);
  EXPECT_EQ(last.status, "failed");
  EXPECT_TRUE(last.errorCode);
  // The list still holds c, so the failed job didn't mark its takes as checked, and the next call
  // will compare them again.
  EXPECT_EQ(checked(), (std::vector<std::string>{"a", "b", "c"}));
  // The cache folder was made before the failure, but no pair scores were left in it for a later
  // run to take up.
  EXPECT_TRUE(fs::is_directory(runtime->cacheDirectory() / "Sync"));
  EXPECT_FALSE(fs::exists(runtime->cacheDirectory() / "Sync" / "pairs.json"));
}

}  // namespace
}  // namespace korvessan::testing
