// The hub client of ours that fetches a model's files into the hub cache,
// against a hub stand-in on 127.0.0.1.

#include "media/footage/HubCache.hpp"

#include "core/KorvessanError.hpp"
#include "media/HubStandIn.hpp"
#include "support/HeldOpen.hpp"
#include "support/TestFolder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One repository "org/model" with one file, "model.bin", served whole or
// from a byte on; "org/closed" answers 403.
struct Hub {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string body = std::string(300'000, 'a') + std::string(300'000, 'b');
  std::mutex lock;
  std::vector<std::string> ranges;  // the Range header of each GET, empty for none

  Hub() {
    auto answer = [this](const httplib::Request& request, httplib::Response& response) {
      response.set_header("X-Repo-Commit", "c0ffee");
      response.set_header("ETag", "\"abc123\"");
      if (request.method == "HEAD") {
        response.set_header("Content-Length", std::to_string(body.size()));
        return;
      }
      const std::string range = request.get_header_value("Range");
      {
        std::lock_guard guard(lock);
        ranges.push_back(range);
      }
      // The server answers a range itself, with 206 and the part asked for.
      response.set_content(body, "application/octet-stream");
    };
    server.Get("/org/model/resolve/main/model.bin", answer);
    server.Get("/org/closed/resolve/main/model.bin",
               [](const httplib::Request&, httplib::Response& response) { response.status = 403; });
    // Names the file, then answers its download with a page of a megabyte.
    server.Get("/org/failing/resolve/main/model.bin",
               [this](const httplib::Request& request, httplib::Response& response) {
                 response.set_header("X-Repo-Commit", "c0ffee");
                 response.set_header("ETag", "\"abc123\"");
                 if (request.method == "HEAD") {
                   response.set_header("Content-Length", std::to_string(body.size()));
                   return;
                 }
                 response.status = 500;
                 response.set_content(std::string(1'000'000, 'p'), "text/html");
               });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Hub() {
    server.stop();
    thread.join();
  }
};

// A download stopped part way leaves its part, which the next one goes on
// from; once the model is whole, no part is left behind.
TEST(HubCache, GoesOnFromAStoppedDownloadAndLeavesNoParts) {
  Hub hub;
  TestFolder folder;
  ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv endpoint("HF_ENDPOINT", "http://127.0.0.1:" + std::to_string(hub.port));
  const fs::path blobs = HubCache::repository("org/model") / "blobs";
  fs::create_directories(blobs);
  std::ofstream(blobs / "abc123.incomplete", std::ios::binary) << hub.body.substr(0, 200'000);
  std::ofstream(blobs / "part-4e5f.incomplete", std::ios::binary) << std::string(1000, 'x');

  std::vector<double> shares;
  const fs::path snapshot = HubCache::fetch("org/model", {"model.bin"}, {}, [&](double f) { shares.push_back(f); });
  // What the stopped download left counts from the first report, and no byte twice.
  ASSERT_FALSE(shares.empty());
  EXPECT_NEAR(shares.front(), 1.0 / 3, 1e-9);
  EXPECT_EQ(shares.back(), 1.0);
  for (double f : shares) EXPECT_LE(f, 1.0);
  EXPECT_TRUE(readAll(snapshot / "model.bin") == hub.body);
  ASSERT_EQ(hub.ranges.size(), 1u);
  EXPECT_EQ(hub.ranges[0], "bytes=200000-");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(blobs)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"abc123"});
}

TEST(HubCache, ARefusedRepositoryIsSaidAsSuch) {
  Hub hub;
  TestFolder folder;
  ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv endpoint("HF_ENDPOINT", "http://127.0.0.1:" + std::to_string(hub.port));
  try {
    HubCache::fetch("org/closed", {"model.bin"});
    ADD_FAILURE() << "a refused repository was fetched";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "download_failed");
    EXPECT_EQ(e.message(), "The download stopped. org/closed isn\u2019t available from the model hub.");
  }
}

// A hub that answers a download with an error page: the download says what
// the hub answered, and the part a stopped download left is as it was, with
// nothing of the page in it.
TEST(HubCache, AnErrorPageNeverEntersAPart) {
  Hub hub;
  TestFolder folder;
  ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv endpoint("HF_ENDPOINT", "http://127.0.0.1:" + std::to_string(hub.port));
  const fs::path part = HubCache::repository("org/failing") / "blobs" / "abc123.incomplete";
  fs::create_directories(part.parent_path());
  std::ofstream(part, std::ios::binary) << hub.body.substr(0, 200'000);
  try {
    HubCache::fetch("org/failing", {"model.bin"});
    ADD_FAILURE() << "a download answered with an error page was kept";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "download_failed");
    EXPECT_EQ(e.message(), "The download stopped. The hub answered 500 for model.bin of org/failing.");
  }
  EXPECT_TRUE(readAll(part) == hub.body.substr(0, 200'000));
}

// Two that need one model at once: the second waits for the first's
// download and takes the file it brought, never a refusal, never a second copy.
TEST(HubCache, ASecondDownloadWaitsForTheFirstAndTakesItsFile) {
  const std::string body(600'000, 'm');
  testing::HubStandIn hub({{"org/shared", {{"model.bin", body}}}});
  TestFolder folder;
  ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
  hub.hold();
  std::optional<fs::path> first;
  std::thread firstDownload([&] { first = HubCache::fetch("org/shared", {"model.bin"}); });
  ASSERT_TRUE(hub.waitForSent(1));
  std::optional<fs::path> second;
  std::optional<KorvessanError> refused;
  std::thread secondDownload([&] {
    try {
      second = HubCache::fetch("org/shared", {"model.bin"});
    } catch (const KorvessanError& e) {
      refused = e;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  hub.release();
  firstDownload.join();
  secondDownload.join();
  ASSERT_FALSE(refused) << refused->message();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_TRUE(readAll(*second / "model.bin") == body);
  EXPECT_EQ(hub.bytesSent(), int64_t(body.size()));
}

// A model's file already in place stays readable while another fetch of the
// model, for files still missing, links the files of the snapshot again: a
// look that loaded the model first never finds one of its files gone.
TEST(HubCache, AFileInPlaceStaysReadableWhileAnotherFetchLinksTheSnapshotAgain) {
  testing::HubStandIn hub({{"org/pair", {{"model.bin", std::string(1000, 'm')}, {"vocab.txt", "words"}}}});
  TestFolder folder;
  ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
  const fs::path snapshot = HubCache::fetch("org/pair", {"model.bin"});
  std::atomic<bool> fetching = true;
  std::atomic<int> opened = 0, missed = 0;
  std::thread reader([&] {
    const std::string file = (snapshot / "model.bin").string();
    while (fetching) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        ++missed;
        continue;
      }
      ++opened;
      ::close(fd);
    }
  });
  for (int i = 0; i < 200; ++i) {
    fs::remove(snapshot / "vocab.txt");
    EXPECT_EQ(HubCache::fetch("org/pair", {"model.bin", "vocab.txt"}), snapshot);
  }
  fetching = false;
  reader.join();
  EXPECT_GT(opened, 0);
  EXPECT_EQ(missed, 0) << "the file in place was gone while the snapshot was linked again";
  EXPECT_EQ(readAll(snapshot / "vocab.txt"), "words");
}

// The blobs of a repository and what each holds.
std::map<std::string, std::string> blobsOf(const std::string& repo) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(HubCache::repository(repo) / "blobs", ec), end; !ec && it != end; it.increment(ec))
    out[it->path().filename().string()] = readAll(it->path());
  return out;
}

// A part another program changed between two downloads: grown, cut short,
// rewritten, longer than the file, or a link or a pipe in its place. The
// next download keeps only what the hub names (its sha256 for the weights,
// its git object id for the small file), fetching once more from the start
// where what it went on from was wrong, and never writes through a link or
// into a pipe.
TEST(HubCache, APartAnotherProgramChangedEndsAsTheHubsOwnFile) {
  const std::string weights = std::string(300'000, 'a') + std::string(300'000, 'b');
  const std::string config = "{\"model_type\": \"test\"}";
  testing::HubStandIn hub({{"org/model", {{"model.safetensors", weights}, {"config.json", config}}}});
  const std::string tag = testing::HubStandIn::tag("model.safetensors", weights);
  ASSERT_EQ(tag.size(), 64u);
  ASSERT_EQ(testing::HubStandIn::tag("config.json", config).size(), 40u);
  struct Case {
    const char* name;
    std::function<void(const fs::path& part, const fs::path& outside)> harm;
    std::vector<std::string> ranges;  // what the download asked the hub for the weights
  };
  const Case cases[] = {
      {"grown by 4 KB",
       [&](const fs::path& part, const fs::path&) {
         std::ofstream(part, std::ios::binary) << weights.substr(0, 200'000) << std::string(4096, 'z');
       },
       {"bytes=204096-", ""}},
      {"cut short",
       [&](const fs::path& part, const fs::path&) {
         std::ofstream(part, std::ios::binary) << weights.substr(0, 100'000);
       },
       {"bytes=100000-"}},
      {"rewritten",
       [&](const fs::path& part, const fs::path&) {
         std::ofstream(part, std::ios::binary) << std::string(200'000, 'q');
       },
       {"bytes=200000-", ""}},
      {"longer than the file",
       [&](const fs::path& part, const fs::path&) { std::ofstream(part, std::ios::binary) << weights << "tail"; },
       {""}},
      {"a link in its place",
       [&](const fs::path& part, const fs::path& outside) {
         std::ofstream(outside, std::ios::binary) << weights.substr(0, 200'000);
         fs::create_symlink(outside, part);
       },
       {""}},
      {"a named pipe in its place", [&](const fs::path& part, const fs::path&) { ::mkfifo(part.c_str(), 0600); }, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
    ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
    const fs::path blobs = HubCache::repository("org/model") / "blobs";
    fs::create_directories(blobs);
    c.harm(blobs / (tag + ".incomplete"), folder / "outside");
    const std::string outsideBefore = readAll(folder / "outside");
    {
      std::lock_guard guard(hub.lock);
      hub.ranges.clear();
    }
    const fs::path snapshot = HubCache::fetch("org/model", {"config.json", "model.safetensors"});
    EXPECT_TRUE(readAll(snapshot / "model.safetensors") == weights);
    EXPECT_EQ(readAll(snapshot / "config.json"), config);
    const auto kept = blobsOf("org/model");
    EXPECT_EQ(kept.size(), 2u) << "a part or a wrong file was left";
    EXPECT_TRUE(kept.count(tag) && kept.at(tag) == weights);
    EXPECT_EQ(readAll(folder / "outside"), outsideBefore) << "written through the link";
    std::vector<std::string> weightRanges;
    {
      std::lock_guard guard(hub.lock);
      // The small file is fetched first, whole.
      weightRanges.assign(hub.ranges.begin() + 1, hub.ranges.end());
    }
    EXPECT_EQ(weightRanges, c.ranges);
  }
}

// A hub that sends other bytes than the file it names: once, the file is
// fetched again and is whole; twice, the download says so and keeps nothing
// of it, and the model doesn't count as there.
TEST(HubCache, AFileThatArrivesUnlikeTheHubsCopyIsFetchedOnceMoreThenSaid) {
  const std::string weights(500'000, 'w');
  testing::HubStandIn hub({{"org/model", {{"model.safetensors", weights}}}});
  for (const int spoiled : {1, 2}) {
    SCOPED_TRACE(fmt::format("{} spoiled", spoiled));
    TestFolder folder;
    ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
    ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
    hub.spoiled = spoiled;
    if (spoiled == 1) {
      const fs::path snapshot = HubCache::fetch("org/model", {"model.safetensors"});
      EXPECT_TRUE(readAll(snapshot / "model.safetensors") == weights);
      EXPECT_EQ(blobsOf("org/model").size(), 1u);
      continue;
    }
    try {
      HubCache::fetch("org/model", {"model.safetensors"});
      ADD_FAILURE() << "a file unlike the hub's was kept";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "download_failed");
      EXPECT_EQ(e.message(),
                "The download stopped. model.safetensors of org/model arrived twice unlike the hub's copy, so none of "
                "it was kept.");
    }
    EXPECT_TRUE(blobsOf("org/model").empty());
    EXPECT_FALSE(HubCache::snapshot("org/model", {"model.safetensors"}));
  }
  EXPECT_EQ(hub.spoiled, 0);
}

// A hub that sends 300 MB more than the size it announced, in a length of
// its own or in chunks without one: the file is read no further than that
// size and refused as one unlike the hub's copy is, fetched once more and
// whole, or said the second time with nothing of it kept.
TEST(HubCache, AFileSentPastItsAnnouncedSizeIsReadNoFurtherAndRefused) {
  const std::string weights(2'000'000, 'w');
  testing::HubStandIn hub({{"org/model", {{"model.safetensors", weights}}}});
  hub.growth = 300'000'000;
  for (const bool lengthless : {false, true})
    for (const int grown : {1, 2}) {
      SCOPED_TRACE(fmt::format("{} grown, {}", grown, lengthless ? "without a length" : "in its length"));
      TestFolder folder;
      ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
      ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
      hub.lengthless = lengthless;
      hub.grown = grown;
      {
        std::lock_guard guard(hub.lock);
        hub.sent = 0;
      }
      if (grown == 1) {
        const fs::path snapshot = HubCache::fetch("org/model", {"model.safetensors"});
        EXPECT_TRUE(readAll(snapshot / "model.safetensors") == weights);
        EXPECT_EQ(blobsOf("org/model").size(), 1u);
      } else {
        try {
          HubCache::fetch("org/model", {"model.safetensors"});
          ADD_FAILURE() << "a file past its size was kept";
        } catch (const KorvessanError& e) {
          EXPECT_EQ(e.code(), "download_failed");
          EXPECT_EQ(e.message(),
                    "The download stopped. model.safetensors of org/model arrived twice unlike the hub's copy, so "
                    "none of it was kept.");
        }
        EXPECT_TRUE(blobsOf("org/model").empty());
      }
      // What the hub got out before the download let go is the file and what
      // the sockets between hold, never the 300 MB more.
      EXPECT_LT(hub.bytesSent(), int64_t(hub.growth / 2));
      EXPECT_EQ(hub.grown, 0);
    }
}

// What a stopped download left of a later file counts from the first
// report to the end: fetching the files before it never takes it back.
TEST(HubCache, WhatAStoppedDownloadLeftOfALaterFileCountsThroughout) {
  const std::string config(100'000, 'c');
  const std::string weights(500'000, 'w');
  testing::HubStandIn hub({{"org/model", {{"config.json", config}, {"model.safetensors", weights}}}});
  hub.step = 10'000;
  TestFolder folder;
  ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
  const fs::path blobs = HubCache::repository("org/model") / "blobs";
  fs::create_directories(blobs);
  std::ofstream(blobs / (testing::HubStandIn::tag("model.safetensors", weights) + ".incomplete"), std::ios::binary)
      << weights.substr(0, 300'000);
  std::vector<double> shares;
  const fs::path snapshot =
      HubCache::fetch("org/model", {"config.json", "model.safetensors"}, {}, [&](double f) { shares.push_back(f); });
  EXPECT_TRUE(readAll(snapshot / "model.safetensors") == weights);
  ASSERT_FALSE(shares.empty());
  EXPECT_DOUBLE_EQ(shares.front(), 0.5);
  EXPECT_EQ(shares.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "the progress went back";
}

// A download stopped part way, then a hub that won't or can't go on from
// where it stopped: it answers the range with the whole file, refuses the
// range, breaks off in the middle of each answer, does both, or stalls in
// the middle. Each brings the model whole in the end, leaving no part: what
// the part held is kept wherever the hub's answer lets it be, and the file
// is fetched from nothing where it doesn't (only then does the progress go
// back).
TEST(HubCache, AStoppedDownloadIsFinishedWhateverTheHubDoesWithTheRange) {
  const std::string weights = std::string(300'000, 'a') + std::string(300'000, 'b');
  struct Case {
    const char* what;
    std::function<void(testing::HubStandIn&)> set;
    std::vector<std::string> failures;  // what each fetch before the last says
    std::vector<std::string> ranges;    // what every fetch asked the hub for
    int64_t sent;                       // the most body bytes the hub sends in all
    bool keeps = true;                  // what the part held is kept
  };
  const std::string broken = "The download stopped. Transferred a partial file.";
  const Case cases[] = {
      {"the whole file for the range", [](testing::HubStandIn& h) { h.whole = true; }, {}, {"bytes=200000-"}, 600'000},
      {"the range refused",
       [](testing::HubStandIn& h) { h.unrangeable = 1; },
       {},
       {"bytes=200000-", ""},
       600'000,
       false},
      {"each answer broken off",
       [](testing::HubStandIn& h) {
         h.cut = 2;
         h.cutAfter = 150'000;
       },
       {broken, broken},
       {"bytes=200000-", "bytes=350000-", "bytes=500000-"},
       400'000},
      {"the whole file for the range, broken off",
       [](testing::HubStandIn& h) {
         h.whole = true;
         h.cut = 1;
         h.cutAfter = 400'000;
       },
       {broken},
       {"bytes=200000-", "bytes=400000-"},
       1'000'000},
      {"a stall in the middle",
       [](testing::HubStandIn& h) {
         h.step = 1'000;
         h.hold();
       },
       {"The download stopped. Timeout was reached."},
       {"bytes=200000-", "bytes=201000-"},
       402'000},
  };
  const ScopedEnv testing("KORVESSAN_TESTING", "1");
  const ScopedEnv window("KORVESSAN_HUB_STALL_SECONDS", "2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::HubStandIn hub({{"org/model", {{"model.safetensors", weights}}}});
    const std::string tag = testing::HubStandIn::tag("model.safetensors", weights);
    TestFolder folder;
    ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
    ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
    const fs::path blobs = HubCache::repository("org/model") / "blobs";
    fs::create_directories(blobs);
    std::ofstream(blobs / (tag + ".incomplete"), std::ios::binary) << weights.substr(0, 200'000);
    c.set(hub);
    std::vector<std::string> failures;
    std::optional<fs::path> snapshot;
    for (int fetch = 0; fetch < 5 && !snapshot; ++fetch) {
      std::vector<double> shares;
      try {
        snapshot = HubCache::fetch("org/model", {"model.safetensors"}, {}, [&](double f) { shares.push_back(f); });
        ASSERT_FALSE(shares.empty());
        EXPECT_EQ(shares.back(), 1.0);
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), "download_failed");
        failures.push_back(e.message());
      }
      if (c.keeps) EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "the progress went back";
      hub.release();
    }
    EXPECT_EQ(failures, c.failures);
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(readAll(*snapshot / "model.safetensors") == weights);
    const auto kept = blobsOf("org/model");
    EXPECT_EQ(kept.size(), 1u) << "a part was left";
    {
      std::lock_guard guard(hub.lock);
      EXPECT_EQ(hub.ranges, c.ranges);
    }
    EXPECT_LE(hub.bytesSent(), c.sent);
  }
}

// A hub far below any useful rate for the stall window (here shortened to
// 3 s from the minute): one that trickles a byte every half second, and one
// that sends a byte and then nothing, each stop the download as a stall,
// with the stall's sentence; a slow line well above that rate still brings
// the model whole.
TEST(HubCache, AHubThatTricklesFarBelowAUsefulRateIsAStall) {
  const std::string weights(400'000, 'w');
  struct Case {
    const char* what;
    size_t step;
    std::chrono::milliseconds pause;
    bool held;
    bool stalls;
  };
  const Case cases[] = {
      {"a byte every half second", 1, std::chrono::milliseconds(500), false, true},
      {"a byte and then nothing", 1, std::chrono::milliseconds(0), true, true},
      {"a slow line of 160 KB a second", 16 * 1024, std::chrono::milliseconds(100), false, false},
  };
  const ScopedEnv testing("KORVESSAN_TESTING", "1");
  const ScopedEnv window("KORVESSAN_HUB_STALL_SECONDS", "3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::HubStandIn hub({{"org/model", {{"model.safetensors", weights}}}});
    hub.step = c.step;
    hub.pause = c.pause;
    if (c.held) hub.hold();
    TestFolder folder;
    ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
    ScopedEnv endpoint("HF_ENDPOINT", hub.endpoint());
    std::stop_source stop;
    std::mutex lock;
    std::condition_variable ended;
    std::optional<KorvessanError> failure;
    std::optional<fs::path> snapshot;
    bool done = false;
    std::thread download([&] {
      std::optional<KorvessanError> failed;
      std::optional<fs::path> got;
      try {
        got = HubCache::fetch("org/model", {"model.safetensors"}, stop.get_token());
      } catch (const KorvessanError& e) {
        failed = e;
      }
      std::lock_guard guard(lock);
      failure = failed;
      snapshot = got;
      done = true;
      ended.notify_all();
    });
    {
      // Bounded: a download that never counts the trickle as a stall is cancelled.
      std::unique_lock guard(lock);
      ended.wait_for(guard, std::chrono::minutes(3), [&] { return done; });
      if (!done) stop.request_stop();
    }
    download.join();
    hub.release();
    if (c.stalls) {
      ASSERT_TRUE(failure) << "the trickle was taken whole";
      EXPECT_EQ(failure->code(), "download_failed");
      EXPECT_EQ(failure->message(), "The download stopped. Timeout was reached.");
      EXPECT_LT(hub.bytesSent(), int64_t(weights.size()));
    } else {
      ASSERT_FALSE(failure) << failure->message();
      ASSERT_TRUE(snapshot);
      EXPECT_TRUE(readAll(*snapshot / "model.safetensors") == weights);
    }
  }
}

// The main revision's name is read as the model's files are: a pipe put in
// its file's place, even as it is opened, finds no snapshot and never holds
// the load that looks for one.
TEST(HubCache, ARevisionFileThatIsNoFileFindsNoSnapshotAndNeverHolds) {
  TestFolder folder;
  ScopedEnv cache("HF_HUB_CACHE", (folder / "hub").string());
  const fs::path repository = HubCache::repository("org/model");
  const fs::path ref = repository / "refs" / "main";
  const fs::path snapshot = repository / "snapshots" / "c0ffee";
  fs::create_directories(ref.parent_path());
  fs::create_directories(snapshot);
  std::ofstream(snapshot / "model.bin") << "weights";
  struct Case {
    const char* name;
    std::function<void()> swap;
    std::string said;
  } cases[] = {
      {"the revision's file", [] {}, snapshot.string()},
      {"a pipe",
       [&] {
         fs::remove(ref);
         ::mkfifo(ref.c_str(), 0600);
       },
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(ref);
    std::ofstream(ref) << "c0ffee\n";
    EXPECT_EQ(testing::saidWhenSwappedAtOpen(
                  ref,
                  []() -> std::string {
                    try {
                      const std::optional<fs::path> found = HubCache::snapshot("org/model", {"model.bin"});
                      return found ? found->string() : "none";
                    } catch (const std::exception& e) {
                      return e.what();
                    }
                  },
                  c.swap),
              c.said);
  }
}

}  // namespace
}  // namespace korvessan
