// Slow motion and sharpening made on this computer as real jobs: takes made
// by ffmpeg and imported, the jobs run to their end, the files read back with
// ffprobe, the records read from the film.

#include "MadeFilm.hpp"

#include "core/store/MadeStore.hpp"
#include "core/support/PartialFile.hpp"
#include "media/made/MadeMedia.hpp"
#include "tools/made/MadeJob.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Runs real jobs against a film from MadeFilm: `take` has ffmpeg generate and import a movie,
// `cutSize` resizes the cut where the imported size won't do, and `run` starts a make and waits
// until its job has ended. The tests then read the finished file and the film's records.
class MadeLocalTest : public MadeFilm {
protected:
  // A take of `seconds` at 25 frames a second with a tone.
  std::string take(const std::string& name, const std::string& size, int seconds = 4) {
    const std::string length = std::to_string(seconds);
    return importTake(name, {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=" + length, "-f",
                             "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v",
                             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  }

  // The first take sets the cut's size; a test may want another.
  void cutSize(int64_t width, int64_t height) {
    store->update(store->revision(), "size", "size", "Sized the cut", [&](Project& project) {
      project.sequences.front().width = width;
      project.sequences.front().height = height;
    });
  }

  JobRecord run(const JSONValue& arguments) {
    const JSONValue started = MadeTools(*runtime).make(ask(arguments));
    EXPECT_EQ(started["status"], "running") << started;
    EXPECT_EQ(started["kind"], "make");
    return runtime->waitForJob(started["id"].get<std::string>());
  }
};

TEST_F(MadeLocalTest, SlowMotionIsMadeHereWithoutAKeyOrASpend) {
  const std::string id = take("Jump.mov", "320x180");
  OR::OverridesScope scope(overrides());
  const JSONValue started = MadeTools(*runtime).make(
      ask({{"kind", "slowMotion"}, {"factor", 2}, {"from", {{"assetID", id}, {"start", 1}, {"end", 3}}}}));
  EXPECT_EQ(started["phase"], "Making slow motion on this computer");
  const JobRecord done = runtime->waitForJob(started["id"].get<std::string>());
  ASSERT_TRUE(done.result);
  const JSONValue& result = *done.result;
  EXPECT_EQ(result["spend"], 0);
  ASSERT_EQ(result["made"].size(), 1u) << result;

  const std::vector<MadeRecord> records = store->made().madeRecords();
  ASSERT_EQ(records.size(), 1u);
  const MadeRecord& record = records.front();
  EXPECT_EQ(record.service, "local");
  EXPECT_EQ(record.version, "local/frame-interpolation");
  EXPECT_EQ(record.spend, 0);
  EXPECT_EQ(record.factor, 2);
  EXPECT_EQ(record.jobID, done.id);
  EXPECT_EQ(record.assetID, result["assetID"]);
  EXPECT_EQ(record.file.rfind("Made/slowMotion-jump-mov-", 0), 0u) << record.file;
  EXPECT_EQ(record.file.substr(record.file.size() - 4), ".mov");

  const JSONValue probed = probe(film / record.file);
  const JSONValue video = stream(probed, "video");
  EXPECT_EQ(video["codec_name"], "hevc");
  // Seconds 1 to 3 at 25 frames a second are 50 frames, and a factor of 2 makes about 100 of them.
  // The 3 either way leaves room for frames at the ends of the range. ffprobe gives the count as
  // text, hence stod.
  EXPECT_NEAR(std::stod(video["nb_read_frames"].get<std::string>()), 100, 3);
  // The take has a tone, but slow motion leaves the sound out; stream gives null when no stream of
  // that kind is there.
  EXPECT_EQ(stream(probed, "audio"), nullptr);
  EXPECT_EQ(ledgerText(), "");
}

TEST_F(MadeLocalTest, ASmallTakeIsSharpenedToTheCutAndKeepsItsSound) {
  const std::string id = take("Small.mov", "1280x720", 1);
  // Has to follow the import, because the first take sets the cut to its own size. Left at 1280 ×
  // 720, the take would already be as big as the cut and there would be nothing to sharpen.
  cutSize(1920, 1080);
  OR::OverridesScope scope(overrides());
  // Five frames show the size and the sound as well as a second's worth.
  const JobRecord done = run({{"kind", "upscale"}, {"from", {{"assetID", id}, {"start", 0}, {"end", 0.2}}}});
  ASSERT_TRUE(done.result);
  const JSONValue& made = (*done.result)["made"][0];
  EXPECT_EQ(made["provenance"]["sharpenedFrom"], "1280 × 720");
  EXPECT_FALSE(made.contains("sharpened"));
  const JSONValue probed = probe(film / made["file"].get<std::string>());
  EXPECT_EQ(stream(probed, "video")["width"], 1920);
  EXPECT_EQ(stream(probed, "video")["height"], 1080);
  EXPECT_NE(stream(probed, "audio"), nullptr);
  EXPECT_EQ(ledgerText(), "");
}

TEST_F(MadeLocalTest, TwoMakesDrawingOneNameKeepBothFiles) {
  const std::string id = take("Jump.mov", "160x90");
  // Every name drawn is the same until the second is wanted.
  int drawn = 0;
  MadeJob::namer() = [&drawn](MadeKind kind, std::string_view, std::string_view ext) {
    // The first two draws give slowMotion-same.mov and the third slowMotion-other3.mov, as drawn
    // has already gone up by the time it is printed. The first job takes the first name; the
    // second draws it again, finds it taken and has to draw once more.
    return std::string(kind.rawValue()) + (drawn++ < 2 ? "-same" : "-other" + std::to_string(drawn)) + "." +
           std::string(ext);
  };
  OR::OverridesScope scope(overrides());
  const JSONValue arguments = {{"kind", "slowMotion"}, {"from", {{"assetID", id}, {"start", 0}, {"end", 1}}}};
  const JobRecord first = run(arguments);
  const JobRecord second = run(arguments);
  // The usual namer goes back before the ASSERT below can leave the test early: the hook outlives
  // this test, and the one set above holds a reference to the local drawn.
  MadeJob::namer() = [](MadeKind kind, std::string_view asked, std::string_view ext) {
    return MadeMedia::fileName(kind, asked, ext);
  };
  ASSERT_TRUE(first.result && second.result);
  const std::string a = (*first.result)["made"][0]["file"], b = (*second.result)["made"][0]["file"];
  EXPECT_EQ(a, "Made/slowMotion-same.mov");
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::filesystem::exists(film / a));
  EXPECT_TRUE(std::filesystem::exists(film / b));
  EXPECT_NE((*first.result)["assetID"], (*second.result)["assetID"]);
  EXPECT_EQ(store->made().madeRecords().size(), 2u);
  // No half-made file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(film / "Made"))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(MadeLocalTest, AMovieStoredSidewaysReadsAsItPlays) {
  const fs::path flat = folder / "flat.mp4", turned = folder / "turned.mov";
  ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=192x108:rate=24:duration=0.2", "-c:v", "libx264",
                         "-preset", "ultrafast", "-pix_fmt", "yuv420p", flat.string()}));
  // Copying the stream leaves the coded picture at 192 × 108 and adds the quarter turn as metadata
  // alone, so the swapped size below has to come from the rotation.
  ASSERT_TRUE(runFFmpeg({"-i", flat.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", turned.string()}));
  EXPECT_EQ(MadeJob::videoSize(flat), (MadeProcessing::Size{192, 108}));
  EXPECT_EQ(MadeJob::videoSize(turned), (MadeProcessing::Size{108, 192}));
  EXPECT_EQ(MadeJob::videoSize(folder / "none.mov"), std::nullopt);
}

TEST(MadeSeconds, LengthsReadAsTheProgressSaysThem) {
  EXPECT_EQ(MadeJob::seconds(4.5), "4.5 s");
  EXPECT_EQ(MadeJob::seconds(12.25), "12 s");
  EXPECT_EQ(MadeJob::seconds(8), "8 s");
  struct Case {
    int64_t cut, take;
    double factor;
  };
  // The results fit the cut's measure over the take's, held between 1.5 and 3: 1080/720 is 1.5,
  // 2160/360 would be 6 and becomes 3, 1080/1080 would be 1 and becomes 1.5, and 1080/600 passes
  // as 1.8.
  for (const Case& c : {Case{1080, 720, 1.5}, Case{2160, 360, 3}, Case{1080, 1080, 1.5}, Case{1080, 600, 1.8}}) {
    SCOPED_TRACE(c.take);
    EXPECT_DOUBLE_EQ(MadeJob::upscaleFactor(c.cut, c.take), c.factor);
  }
}

// The half-made files of the job in the film's Made folder.
std::vector<std::string> hiddenIn(const fs::path& folder) {
  std::vector<std::string> names;
  // With an error code, a folder that can't be opened gives an empty list instead of an exception,
  // which on the watcher's thread would end the process.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename());
  return names;
}

// In a process of its own, since the ending refuses every partial file
// after it: the ending comes while the movie is written, or just as it is
// about to be moved into place, and finds it.
TEST_F(MadeLocalTest, AnEndingDuringAMakeRemovesItsHalfMadeMovie) {
  // The variable tells the two roles of this test apart. With it set, this process does the make
  // and the ending, then returns; without it, control falls to the loop at the bottom, which runs
  // the test again for both moments.
  if (const char* when = std::getenv("KORVESSAN_ENDING_DURING_MAKE")) {
    const std::string id = take("Long.mov", "640x360", 6);
    fs::create_directories(film / "Made");
    std::vector<std::string> halfMade, left;
    std::mutex lock;
    // Lists the half-made files, removes them and lists again. It holds the lock because it runs
    // on the watcher's thread or wherever the job draws its name, while the test's own thread
    // reads both lists at the end.
    auto end = [&] {
      std::lock_guard held(lock);
      halfMade = hiddenIn(film / "Made");
      PartialFile::removeEvery();
      left = hiddenIn(film / "Made");
    };
    std::atomic<bool> done = false;
    std::thread watch;
    if (std::string(when) == "writing") {
      watch = std::thread([&] {
        while (!done && hiddenIn(film / "Made").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // When the job has ended first, the removal is skipped, halfMade stays empty and the check
        // below fails.
        if (!done) end();
      });
    } else {
      // The name is drawn once the movie is written and before it is moved, so an ending here
      // falls in the gap between the two.
      MadeJob::namer() = [&](MadeKind kind, std::string_view asked, std::string_view ext) {
        end();
        return MadeMedia::fileName(kind, asked, ext);
      };
    }
    OR::OverridesScope scope(overrides());
    // The job fails once its file is gone; its failure is not what is looked at.
    try {
      run({{"kind", "slowMotion"}, {"factor", 2}, {"from", {{"assetID", id}, {"start", 0}, {"end", 6}}}});
    } catch (const std::exception&) {
    }
    // Must come before the join: the watcher loops until a half-made file shows up or done is set,
    // and without the flag a make that wrote none would hang the test.
    done = true;
    if (watch.joinable()) watch.join();
    std::lock_guard held(lock);
    EXPECT_FALSE(halfMade.empty()) << "the ending came when nothing was being made";
    EXPECT_EQ(left, std::vector<std::string>());
    // Looked at again once the job is over, in case it wrote another half-made file after the
    // removal.
    EXPECT_EQ(hiddenIn(film / "Made"), std::vector<std::string>());
    return;
  }
  for (const char* when : {"writing", "placing"}) {
    SCOPED_TRACE(when);
    passesInItsOwnProcess("MadeLocalTest.AnEndingDuringAMakeRemovesItsHalfMadeMovie", "KORVESSAN_ENDING_DURING_MAKE",
                          when);
  }
}

}  // namespace
}  // namespace korvessan::testing
