#include "media/index/VisionHelper.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/MediaFixtures.hpp"
#include "media/index/FootageIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/made/MadeProcessing.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScopedEnv;
using testing::TestFolder;

std::string readWhole(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> helperLines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

void writeFileText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

void writeHelperProgram(const fs::path& file, const std::string& text) {
  writeFileText(file, text);
  ::chmod(file.c_str(), 0755);
}

// A file that reports `bytes` without taking them from the disk.
void sparse(const fs::path& file, int64_t bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file).close();
  fs::resize_file(file, uintmax_t(bytes));
}

KorvessanError errorFrom(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e;
  }
  return {};
}

// A run of a shell command's standard output, trimmed.
std::string shell(const std::string& program, const std::vector<std::string>& arguments) {
  ChildLaunch how;
  how.program = program;
  how.arguments = arguments;
  std::string out = ChildProcesses::run(how).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

bool waitUntil(const std::function<bool()>& condition) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A home of our own, a model cache in the test folder, a key that must not
// reach any interpreter, and nothing on PATH but the system's folders.
struct VisionFiles : ::testing::Test {
  TestFolder folder;
  fs::path home = folder / "home";
  fs::path hub = folder / "hub";
  ScopedEnv homeEnv{"HOME", home.string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv uvEnv{"UV_TOOL_DIR", std::nullopt};
  ScopedEnv hubEnv{"HF_HUB_CACHE", hub.string()};
  ScopedEnv pathEnv{"PATH", "/usr/bin:/bin"};
  ScopedEnv keyEnv{"KORVESSAN_OPENROUTER_KEY", "secret-key"};
  ScopedEnv proxyEnv{"https_proxy", "http://proxy.example:3128"};
  // What a download through a package cache needs: the hub's own settings and
  // the cache's certificate authority.
  ScopedEnv endpointEnv{"HF_ENDPOINT", "https://hub.example"};
  ScopedEnv timeoutEnv{"HF_HUB_ETAG_TIMEOUT", "90"};
  ScopedEnv tokenEnv{"HF_TOKEN", "hf-token"};
  ScopedEnv certEnv{"SSL_CERT_FILE", "/etc/certs/cache.pem"};
  ScopedEnv bundleEnv{"REQUESTS_CA_BUNDLE", "/etc/certs/bundle.pem"};

  void SetUp() override {
    fs::create_directories(home);
    VisionHelper::forget();
  }

  fs::path repoFolder(const std::string& repo) {
    return hub / ("models--" + std::string(repo).replace(repo.find('/'), 1, "--"));
  }
};

// --- Interpreter and script ---------------------------------------------------------

TEST_F(VisionFiles, SearchesEachAbsoluteFolderOnceAndTestsTheImport) {
  fs::path log = folder / "tried.txt";
  fs::path env = folder / "env.txt";
  auto failing = [&](const fs::path& dir, const std::string& name) {
    writeHelperProgram(dir / "python3", "#!/bin/sh\necho " + name + " >> " + log.string() + "\nexit 1\n");
  };
  failing(home / ".local/bin", "local");
  failing(folder / "A", "A");
  failing(folder / "dot", "dot");
  failing(folder / "dot" / "rel", "rel");
  writeHelperProgram(folder / "B" / "python3", "#!/bin/sh\necho B >> " + log.string() + "\nprintf '%s\\n' \"$@\" > " +
                                                   (folder / "args.txt").string() + "\nenv > " + env.string() + "\n");
  std::error_code ec;
  fs::path was = fs::current_path();
  fs::current_path(folder / "dot");
  ScopedEnv path("PATH", (folder / "A").string() + ":.::rel:" + (folder / "B").string() + ":" +
                             (folder / "A").string() + ":/usr/bin");
  std::optional<fs::path> found = VisionHelper::python();
  fs::current_path(was);

  ASSERT_TRUE(found);
  EXPECT_EQ(*found, folder / "B" / "python3");
  EXPECT_EQ(helperLines(readWhole(log)), (std::vector<std::string>{"local", "A", "B"}));
  EXPECT_EQ(helperLines(readWhole(folder / "args.txt")), (std::vector<std::string>{"-I", "-c", "import mlx_vlm"}));
  std::string seen = readWhole(env);
  EXPECT_THAT(seen, Not(HasSubstr("KORVESSAN_OPENROUTER_KEY")));
  EXPECT_THAT(seen, HasSubstr("HF_HUB_CACHE=" + hub.string() + "\n"));
  EXPECT_THAT(seen, HasSubstr("https_proxy=http://proxy.example:3128\n"));
}

// An environment that has mlx-vlm but can't load it (mlx without its CPU
// build) is no interpreter: the uv tool's and the install line's count only
// once they import it.
TEST_F(VisionFiles, EnvironmentsOfTheirOwnCountOnlyWhenTheyImport) {
  fs::path uv = home / ".local/share/uv/tools/mlx-vlm/bin/python";
  fs::path own = home / ".local/share/mlx-vlm/bin/python3";
  writeHelperProgram(uv, "#!/bin/sh\ntouch " + (folder / "ran").string() + "\nexit 1\n");
  writeHelperProgram(own, "#!/bin/sh\nexit 1\n");
  writeHelperProgram(home / ".local/bin/python3", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(VisionHelper::python(), home / ".local/bin/python3");
  EXPECT_TRUE(fs::exists(folder / "ran"));

  VisionHelper::forget();
  writeHelperProgram(own, "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(VisionHelper::python(), own);

  // UV_TOOL_DIR moves uv's tools; one that imports comes first.
  VisionHelper::forget();
  ScopedEnv tools("UV_TOOL_DIR", (folder / "tools").string());
  writeHelperProgram(folder / "tools/mlx-vlm/bin/python", "#!/bin/sh\n");
  EXPECT_EQ(VisionHelper::python(), folder / "tools/mlx-vlm/bin/python");
}

TEST_F(VisionFiles, AnEmptySearchIsRememberedUntilForgotten) {
  EXPECT_EQ(VisionHelper::python(), std::nullopt);
  writeHelperProgram(home / ".local/bin/python3", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(VisionHelper::python(), std::nullopt);
  EXPECT_EQ(VisionHelper::status(SharedSettings::lookDetails()[0]), VisionHelper::Status::noPython);
  VisionHelper::forget();
  EXPECT_EQ(VisionHelper::python(), home / ".local/bin/python3");
}

TEST_F(VisionFiles, FindsTheHelperScript) {
  fs::path resources = folder / "res";
  writeFileText(resources / "Vision/describe.py", "vision");
  writeFileText(resources / "describe.py", "plain");
  writeFileText(folder / "mine.py", "mine");
  struct Case {
    const char* name;
    std::optional<std::string> helper;
    std::optional<std::string> resources;
    std::optional<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {"the resources' Vision folder first", std::nullopt, resources.string(), resources / "Vision/describe.py"},
      {"a helper named in the environment wins", (folder / "mine.py").string(), resources.string(), folder / "mine.py"},
      {"a helper that names no file is ignored", (folder / "none.py").string(), resources.string(),
       resources / "Vision/describe.py"},
      {"the source tree's own script", std::nullopt, std::nullopt,
       fs::path(korvessanTestPath_KORVESSAN_SOURCE_DIR()) / "resources/Vision/describe.py"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv helper("KORVESSAN_VISION_HELPER", c.helper);
    ScopedEnv res("KORVESSAN_RESOURCES", c.resources);
    EXPECT_EQ(VisionHelper::script(), c.expected);
  }
  fs::remove(resources / "Vision/describe.py");
  ScopedEnv res("KORVESSAN_RESOURCES", resources.string());
  EXPECT_EQ(VisionHelper::script(), resources / "describe.py");
  fs::remove(resources / "describe.py");
  EXPECT_EQ(VisionHelper::script(), std::nullopt);
}

// --- Model files ----------------------------------------------------------------------

TEST_F(VisionFiles, TheCacheRootFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> hubCache, hfHome, xdg;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"/h/cache", "/hf", "/xdg", "/h/cache"},
      {std::nullopt, "/hf", "/xdg", "/hf/hub"},
      {std::nullopt, std::nullopt, "/xdg", "/xdg/huggingface/hub"},
      {std::nullopt, std::nullopt, "relative", home / ".cache/huggingface/hub"},
      {std::nullopt, std::nullopt, std::nullopt, home / ".cache/huggingface/hub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.string());
    ScopedEnv a("HF_HUB_CACHE", c.hubCache), b("HF_HOME", c.hfHome), x("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(VisionHelper::hubCache(), c.expected);
  }
}

TEST(VisionHelperShards, WholeSetsOfWeights) {
  struct Case {
    std::vector<std::string> names;
    bool whole;
  };
  const std::vector<Case> cases = {
      {{"model.safetensors"}, true},
      {{"model-00001-of-00002.safetensors", "model-00002-of-00002.safetensors"}, true},
      {{"a-1-of-4.safetensors", "a-2-of-4.safetensors", "a-4-of-4.safetensors"}, false},
      {{"model-0-of-0.safetensors"}, false},
      {{"model-00001-of-00001.safetensors", "config.json"}, true},
      {{"x-1-of-2.safetensors", "x-2-of-3.safetensors"}, false},
      {{"x-1-of-2.safetensors", "x-2-of-2.safetensors", "x-3-of-2.safetensors"}, false},
      {{"model-1-2-of-2.safetensors", "model-1-of-2.safetensors"}, true},
      {{"model1-of-1.safetensors"}, false},
      {{"model-1-of-1.safetensors.part"}, false},
      {{"model-99999999999999999999-of-1.safetensors"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    EXPECT_EQ(VisionHelper::shardsComplete(c.names), c.whole);
  }
}

TEST_F(VisionFiles, AModelIsDownloadedWhenASnapshotIsWhole) {
  const std::string repo = "mlx-community/Qwen2.5-VL-3B-Instruct-4bit";
  EXPECT_EQ(repoFolder(repo), hub / "models--mlx-community--Qwen2.5-VL-3B-Instruct-4bit");
  struct Case {
    const char* name;
    std::function<void(const fs::path& snapshot, const fs::path& blobs)> make;
    bool downloaded;
  };
  const std::vector<Case> cases = {
      {"config and one weights file",
       [](const fs::path& s, const fs::path&) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "model.safetensors", "w");
       },
       true},
      {"weights without config",
       [](const fs::path& s, const fs::path&) { writeFileText(s / "model.safetensors", "w"); }, false},
      {"a blob still coming",
       [](const fs::path& s, const fs::path& b) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "model.safetensors", "w");
         writeFileText(b / "abc.incomplete", "");
       },
       false},
      {"a link whose blob is missing",
       [](const fs::path& s, const fs::path& b) {
         writeFileText(s / "config.json", "{}");
         fs::create_symlink(b / "gone", s / "model.safetensors");
       },
       false},
      {"linked weights whose blobs are there",
       [](const fs::path& s, const fs::path& b) {
         writeFileText(s / "config.json", "{}");
         writeFileText(b / "one", "1");
         writeFileText(b / "two", "2");
         fs::create_symlink(b / "one", s / "model-00001-of-00002.safetensors");
         fs::create_symlink(b / "two", s / "model-00002-of-00002.safetensors");
       },
       true},
      {"an index naming only files that exist, whatever the names",
       [](const fs::path& s, const fs::path&) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "weights-a.safetensors", "a");
         writeFileText(s / "model.safetensors.index.json",
                       R"({"weight_map": {"t1": "weights-a.safetensors", "t2": "weights-a.safetensors"}})");
       },
       true},
      {"an index naming a missing file, shards incomplete",
       [](const fs::path& s, const fs::path&) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "model-00001-of-00002.safetensors", "a");
         writeFileText(
             s / "model.safetensors.index.json",
             R"({"weight_map": {"t1": "model-00001-of-00002.safetensors", "t2": "model-00002-of-00002.safetensors"}})");
       },
       false},
      {"a malformed index leaves it to the shards",
       [](const fs::path& s, const fs::path&) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "model-00001-of-00001.safetensors", "a");
         writeFileText(s / "model.safetensors.index.json", "{not json");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(hub);
    fs::path snapshot = repoFolder(repo) / "snapshots" / "abc123";
    fs::create_directories(snapshot);
    fs::create_directories(repoFolder(repo) / "blobs");
    c.make(snapshot, repoFolder(repo) / "blobs");
    EXPECT_EQ(VisionHelper::isDownloaded(repo), c.downloaded);
  }
  fs::remove_all(hub);
  EXPECT_FALSE(VisionHelper::isDownloaded(repo));
}

TEST_F(VisionFiles, CountsTheBytesOfBlobs) {
  fs::path blobs = repoFolder("org/model") / "blobs";
  writeFileText(blobs / "a", std::string(1000, 'a'));
  writeFileText(blobs / "b.incomplete", std::string(250, 'b'));
  writeFileText(folder / "outside", std::string(7, 'o'));
  fs::create_symlink(folder / "outside", blobs / "link");
  writeFileText(repoFolder("org/other") / "blobs" / "nested" / "c", std::string(30, 'c'));
  writeFileText(hub / "blobs" / "d", std::string(4, 'd'));
  writeFileText(hub / "elsewhere" / "blobs" / "e", std::string(500, 'e'));

  // The repository's own blobs, a link followed to its file.
  EXPECT_EQ(VisionHelper::downloadedBytes("org/model"), 1257);
  EXPECT_EQ(VisionHelper::downloadedBytes("org/missing"), 0);
  // Every repository's blobs and the root's, links skipped.
  EXPECT_EQ(VisionHelper::cacheBytes(), 1000 + 250 + 30 + 4);
}

TEST_F(VisionFiles, FreeSpaceAndTheVolumeOfTheNearestFolder) {
  ScopedEnv deeper("HF_HUB_CACHE", (folder / "not/yet/made").string());
  std::string available = shell("df", {"--output=avail", "-B1", folder.path().string()});
  available = available.substr(available.find('\n') + 1);
  int64_t expected = std::stoll(available);
  EXPECT_NEAR(double(VisionHelper::freeBytes()), double(expected), 2e9);
  std::string target = shell("findmnt", {"-n", "-o", "TARGET", "-T", folder.path().string()});
  EXPECT_EQ(VisionHelper::volumeName(), target == "/" ? "this computer" : target);
}

TEST_F(VisionFiles, StatusOfATier) {
  SharedSettings::LookDetail tier{"t", "Tier", "org/tier", "Tier · 1 GB", 1'000'000'000, 1};
  auto complete = [&] {
    writeFileText(repoFolder(tier.repo) / "snapshots/s/config.json", "{}");
    writeFileText(repoFolder(tier.repo) / "snapshots/s/model.safetensors", "w");
  };
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::noPython);
  VisionHelper::forget();
  writeHelperProgram(home / ".local/bin/python3", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::notDownloaded);
  complete();
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::downloaded);
  tier.minimumMemory = SharedSettings::physicalMemory();
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::downloaded);
  tier.minimumMemory = SharedSettings::physicalMemory() + 1;
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::needsMemory);
}

TEST(VisionHelperRoom, TheMissingPartAndTheMargin) {
  struct Case {
    int64_t tier, present, free;
    bool room;
  };
  const std::vector<Case> cases = {
      {5'780'000'000, 1'000'000'000, 6'780'000'000, true},
      {5'780'000'000, 1'000'000'000, 6'779'999'999, false},
      {5'780'000'000, 0, 7'780'000'000, true},
      {5'780'000'000, 0, 7'779'999'999, false},
      {0, 0, 2'000'000'000, true},
      {1'000, 0, 2'000'000'999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free));
    EXPECT_EQ(VisionHelper::hasRoom(c.tier, c.present, c.free), c.room);
  }
}

TEST_F(VisionFiles, RoomIsForTheMissingPartAndTheMargin) {
  SharedSettings::LookDetail tier{"t", "Tier", "org/tier", "Tier · 1 GB", 0, 0};
  sparse(repoFolder(tier.repo) / "blobs/part", 1'000'000'000);
  // The room needed is the tier less its gigabyte already here, plus the
  // margin; tested a gigabyte either side, since others write to this disk too.
  const int64_t free = VisionHelper::freeBytes(), present = 1'000'000'000, slack = 1'000'000'000;
  tier.bytes = free + present - VisionHelper::margin - slack;
  EXPECT_TRUE(VisionHelper::hasRoom(tier));
  tier.bytes = free + present - VisionHelper::margin + slack;
  EXPECT_FALSE(VisionHelper::hasRoom(tier));
}

// --- The download -------------------------------------------------------------------

// A folder on a roomy memory file system, so the room test passes however
// full the disk is (sparse files there take no room at all).
struct RoomyFolder {
  fs::path path;
  RoomyFolder() {
    std::string pattern = (fs::exists("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
                          "/korvessan-hub-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~RoomyFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// An interpreter that passes the install test and, asked to download, does
// what the file `mode` says: "grow" waits for `begin`, adds blobs and waits for `go`, "fail"
// writes to standard error and exits 3, "quiet" exits 3 silently, "hold"
// waits for SIGTERM.
struct FakeDownload : VisionFiles {
  fs::path record = folder / "args.txt";
  fs::path env = folder / "env.txt";
  fs::path mode = folder / "mode";
  fs::path begin = folder / "begin";
  fs::path go = folder / "go";
  fs::path started = folder / "started";
  fs::path term = folder / "term";
  SharedSettings::LookDetail tier{"standard", "Qwen3-VL 8B", "org/standard", "Standard · 5.8 GB", 5'780'000'000, 0};

  RoomyFolder roomy;
  std::optional<ScopedEnv> roomyHub;

  void SetUp() override {
    VisionFiles::SetUp();
    hub = roomy.path / "hub";
    roomyHub.emplace("HF_HUB_CACHE", hub.string());
    fs::path blob = repoFolder(tier.repo) / "blobs";
    std::string text = R"SH(#!/bin/sh
[ "$3" = 'import mlx_vlm' ] && exit 0
printf '%s\n' "$@" > @RECORD@
env > @ENV@
[ "$(cat @MODE@)" = hold ] && trap 'touch @TERMFILE@; exit 143' TERM
touch @STARTED@
case $(cat @MODE@) in
grow) i=0; while [ ! -e @BEGIN@ ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
  truncate -s 9000000000 @BLOBS@/new.incomplete
  i=0; while [ ! -e @GO@ ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
  mv @BLOBS@/new.incomplete @BLOBS@/new; exit 0;;
fail) printf 'loading\nboom \n\n   \n' >&2; exit 3;;
refused) printf 'huggingface_hub.errors.LocalEntryNotFoundError: Got: HfHubHTTPError: 403 Forbidden: None.\nAn error happened while trying to locate the files on the Hub. Please check your internet connection and try again.\n' >&2; exit 1;;
quiet) exit 3;;
hold) i=0; while [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; exit 0;;
esac
)SH";
    for (auto [token, path] : std::vector<std::pair<std::string, fs::path>>{{"@RECORD@", record},
                                                                            {"@ENV@", env},
                                                                            {"@MODE@", mode},
                                                                            {"@TERMFILE@", term},
                                                                            {"@STARTED@", started},
                                                                            {"@BEGIN@", begin},
                                                                            {"@GO@", go},
                                                                            {"@BLOBS@", blob}})
      for (size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), path.string());
    writeHelperProgram(home / ".local/bin/python3", text);
  }
};

TEST_F(FakeDownload, ReportsTheCachesGrowthUpToTheEnd) {
  writeFileText(mode, "grow");
  sparse(repoFolder(tier.repo) / "blobs/old", 1'000'000'000);
  std::mutex m;
  std::vector<double> seen;
  VisionHelper::download(tier, [&](double f) {
    std::lock_guard guard(m);
    seen.push_back(f);
    std::ofstream(begin).close();
    if (f >= 0.99) std::ofstream(go).close();
  });
  ASSERT_GE(seen.size(), 3u);
  EXPECT_NEAR(seen.front(), 1e9 / 5.78e9, 1e-6);
  EXPECT_EQ(seen.back(), 1.0);
  for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LE(seen[i], 0.99);
  EXPECT_EQ(seen[seen.size() - 2], 0.99);

  EXPECT_EQ(helperLines(readWhole(record)),
            (std::vector<std::string>{
                "-I", "-c", "import sys; from huggingface_hub import snapshot_download; snapshot_download(sys.argv[1])",
                "org/standard"}));
  std::string seenEnv = readWhole(env);
  EXPECT_THAT(seenEnv, HasSubstr("HF_HUB_DISABLE_PROGRESS_BARS=1\n"));
  EXPECT_THAT(seenEnv, HasSubstr("https_proxy=http://proxy.example:3128\n"));
  for (const char* passed : {"HF_ENDPOINT=https://hub.example\n", "HF_HUB_ETAG_TIMEOUT=90\n", "HF_TOKEN=hf-token\n",
                             "SSL_CERT_FILE=/etc/certs/cache.pem\n", "REQUESTS_CA_BUNDLE=/etc/certs/bundle.pem\n"})
    EXPECT_THAT(seenEnv, HasSubstr(passed));
  EXPECT_THAT(seenEnv, Not(HasSubstr("KORVESSAN_OPENROUTER_KEY")));
}

TEST_F(FakeDownload, AFailedRunSaysItsLastWords) {
  struct Case {
    const char* mode;
    std::string message;
  };
  for (const Case& c :
       {Case{"fail", "The download stopped. boom"}, Case{"quiet", "The download stopped."},
        Case{"refused", "The download stopped. org/standard isn\u2019t available from the model hub."}}) {
    SCOPED_TRACE(c.mode);
    writeFileText(mode, c.mode);
    KorvessanError e = errorFrom([&] { VisionHelper::download(tier, {}); });
    EXPECT_EQ(e.code(), "download_failed");
    EXPECT_EQ(e.message(), c.message);
  }
}

// A stopped run's part is never taken up by the next run, which would
// count it as done and fetch its bytes again: it goes before the start,
// unless a running download holds its lock.
TEST_F(FakeDownload, AStoppedRunsPartsGoAndAreNotCounted) {
  writeFileText(mode, "grow");
  const fs::path blobs = repoFolder(tier.repo) / "blobs";
  sparse(blobs / "old", 1'000'000'000);
  sparse(blobs / "aa11.0f0f0f0f.incomplete", 2'000'000'000);
  sparse(blobs / "bb22.1e1e1e1e.incomplete", 500'000'000);
  const fs::path locks = hub / ".locks" / repoFolder(tier.repo).filename();
  fs::create_directories(locks);
  writeFileText(locks / "bb22.lock", "");
  // A running download's lock: flock holds per open file, so the download's own open of it finds it taken.
  int held = ::open((locks / "bb22.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::mutex m;
  std::vector<double> seen;
  VisionHelper::download(tier, [&](double f) {
    std::lock_guard guard(m);
    seen.push_back(f);
    std::ofstream(begin).close();
    if (f >= 0.99) std::ofstream(go).close();
  });
  ::close(held);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.front(), 1.5e9 / 5.78e9, 1e-6);
  EXPECT_FALSE(fs::exists(blobs / "aa11.0f0f0f0f.incomplete"));
  EXPECT_TRUE(fs::exists(blobs / "bb22.1e1e1e1e.incomplete"));
}

TEST_F(FakeDownload, ACancelSendsSigterm) {
  writeFileText(mode, "hold");
  std::stop_source stop;
  std::thread canceller([&] {
    if (waitUntil([&] { return fs::exists(started); })) stop.request_stop();
  });
  KorvessanError e = errorFrom([&] { VisionHelper::download(tier, {}, stop.get_token()); });
  canceller.join();
  EXPECT_EQ(e.code(), "cancelled");
  EXPECT_TRUE(waitUntil([&] { return fs::exists(term); }));
}

TEST_F(FakeDownload, RefusesBeforeStartingAnything) {
  bool reported = false;
  auto progress = [&](double) { reported = true; };

  SharedSettings::LookDetail huge = tier;
  huge.bytes = 1'000'000'000'000'000;
  KorvessanError full = errorFrom([&] { VisionHelper::download(huge, progress); });
  EXPECT_EQ(full.code(), "disk_full");
  EXPECT_THAT(full.message(), ::testing::StartsWith("Only "));
  EXPECT_THAT(full.message(), ::testing::EndsWith(" free on " + VisionHelper::volumeName() + ". Standard needs " +
                                                  MadeProcessing::formatFileSize(huge.bytes) + "."));
  huge.label = " · ";
  EXPECT_THAT(errorFrom([&] { VisionHelper::download(huge, progress); }).message(), HasSubstr(". This version needs "));

  fs::remove(home / ".local/bin/python3");
  VisionHelper::forget();
  KorvessanError missing = errorFrom([&] { VisionHelper::download(tier, progress); });
  EXPECT_EQ(missing.code(), "mlx_vlm_missing");
  EXPECT_EQ(missing.message(),
            "mlx-vlm isn't installed. Install it in a terminal with `sudo apt install python3-venv && python3 -m venv "
            "~/.local/share/mlx-vlm && ~/.local/share/mlx-vlm/bin/pip install 'mlx-vlm[cpu]'`.");
  EXPECT_FALSE(reported);
  EXPECT_FALSE(fs::exists(started));
}

// A stand-in describer: a run whose download fails must never reach it.
struct NeverAsked : ShotDescriber {
  std::string engine() const override { return "mlx-vlm · org/standard"; }
  int64_t concurrency() const override { return 1; }
  DescribeResult describe(const DescribeRequest&) override { throw KorvessanError("unexpected", "Asked."); }
};

TEST_F(FakeDownload, ARunWhoseDownloadFailsLooksWithoutDescriptions) {
  writeFileText(mode, "fail");
  std::unique_ptr<ProjectStore> store = ProjectStore::create(folder / "Film.korvessan", "Film");
  fs::path file = folder / "take.mov";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  take.id = newID("asset");
  take.name = "Take";
  store->addAsset(take, true, std::nullopt, std::nullopt, store->revision(), newID("key"));

  FootageIndexer::Options options{folder / "cache"};
  options.describer = std::make_shared<NeverAsked>();
  options.download = tier;
  std::mutex m;
  std::vector<std::string> steps;
  JSONValue summary = FootageIndexer::run(*store, std::nullopt, options, [&](const FootageIndexer::Progress& p) {
    std::lock_guard guard(m);
    steps.push_back(p.phase());
  });
  EXPECT_EQ(summary["engine"], JSONValue());
  EXPECT_EQ(summary["descriptionsSkipped"], "The download stopped. boom");
  EXPECT_EQ(summary["takes"], 1.0);
  EXPECT_EQ(summary["described"], 0.0);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "Downloading Qwen3-VL 8B · 0%");
  std::optional<TakeIndex> taken = store->index().takeIndex(take.id);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->state, IndexState::done);
  EXPECT_EQ(taken->describeSkipped, "The download stopped. boom");
}

}  // namespace
}  // namespace korvessan
