/*
 * Covers finding a Python interpreter that can import mlx_vlm, finding the helper script, judging
 * whether a model lies whole in the hub cache, and downloading one. VisionFiles points the
 * environment at folders of the test's own, with shell scripts standing in for interpreters;
 * FakeDownload builds on it with a local hub. The outcome of the interpreter search is remembered
 * within the process, so a test that changes what a search would find has to call forget before it
 * asks again. The last test carries a failed download through a whole indexing run.
 */
#include "media/index/VisionHelper.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/HubStandIn.hpp"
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
#include <future>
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

// A file that can't be opened reads as an empty string, so a missing log fails a comparison
// instead of throwing.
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
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before a caller changes its mode or runs it.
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
  // Growing an empty file leaves a hole that reads as zeros. The size must not be negative, since
  // the cast would turn it into a huge one.
  fs::resize_file(file, uintmax_t(bytes));
}

// When nothing is thrown the result is a default-made error, left for the caller's check of the
// code to catch. Exceptions of other types pass through.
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

// A home of our own, a model cache in the test folder, a key that must not
// reach any interpreter, and nothing on PATH but the system's folders.
struct VisionFiles : ::testing::Test {
  // Members are made in the order they are declared: the paths below need the folder, and the
  // environment settings need the paths.
  TestFolder folder;
  fs::path home = folder / "home";
  fs::path hub = folder / "hub";
  ScopedEnv homeEnv{"HOME", home.string()};
  // No value removes the variable, so a setting on the machine that runs the tests can't steer the
  // search.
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
    // Drops an interpreter that an earlier test in this process may have found. The hub folder is
    // not created, so tests begin without any cache.
    VisionHelper::forget();
  }

  fs::path repoFolder(const std::string& repo) {
    // "org/tier" becomes "models--org--tier". The name must hold a slash, or replace throws. The
    // hub folder is read at each call, so a fixture that moves it moves this path as well.
    return hub / ("models--" + std::string(repo).replace(repo.find('/'), 1, "--"));
  }
};

// --- Interpreter and script ---------------------------------------------------------

TEST_F(VisionFiles, SearchesEachAbsoluteFolderOnceAndTestsTheImport) {
  fs::path log = folder / "tried.txt";
  fs::path env = folder / "env.txt";
  // Notes its name and then fails the import test, so the log shows which interpreters were tried
  // and in what order.
  auto failing = [&](const fs::path& dir, const std::string& name) {
    writeHelperProgram(dir / "python3", "#!/bin/sh\necho " + name + " >> " + log.string() + "\nexit 1\n");
  };
  failing(home / ".local/bin", "local");
  failing(folder / "A", "A");
  failing(folder / "dot", "dot");
  failing(folder / "dot" / "rel", "rel");
  // Keeps its arguments and its environment for the checks below. Its last command succeeds, so
  // this is the interpreter that gets accepted.
  writeHelperProgram(folder / "B" / "python3", "#!/bin/sh\necho B >> " + log.string() + "\nprintf '%s\\n' \"$@\" > " +
                                                   (folder / "args.txt").string() + "\nenv > " + env.string() + "\n");
  std::error_code ec;
  fs::path was = fs::current_path();
  // From here the entries ".", the empty one and "rel" would all lead to scripts that log
  // themselves. Their absence from the log shows that relative entries are skipped.
  fs::current_path(folder / "dot");
  ScopedEnv path("PATH", (folder / "A").string() + ":.::rel:" + (folder / "B").string() + ":" +
                             (folder / "A").string() + ":/usr/bin");
  std::optional<fs::path> found = VisionHelper::python();
  // The working directory belongs to the whole process, so it is put back before an assertion can
  // leave the test.
  fs::current_path(was);

  ASSERT_TRUE(found);
  EXPECT_EQ(*found, folder / "B" / "python3");
  EXPECT_EQ(helperLines(readWhole(log)), (std::vector<std::string>{"local", "A", "B"}));
  // -I runs Python isolated from the PYTHON* variables, the user's own packages and the current
  // folder.
  EXPECT_EQ(helperLines(readWhole(folder / "args.txt")), (std::vector<std::string>{"-I", "-c", "import mlx_vlm"}));
  std::string seen = readWhole(env);
  // The app's key is withheld, while the cache folder and the proxy, which a helper may need, are
  // passed on.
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
  // The file it touches proves that this interpreter was run and turned down, not passed over.
  writeHelperProgram(uv, "#!/bin/sh\ntouch " + (folder / "ran").string() + "\nexit 1\n");
  writeHelperProgram(own, "#!/bin/sh\nexit 1\n");
  writeHelperProgram(home / ".local/bin/python3", "#!/bin/sh\nexit 0\n");
  // Both environments fail the import, so the search goes on to the python3 in ~/.local/bin.
  EXPECT_EQ(VisionHelper::python(), home / ".local/bin/python3");
  EXPECT_TRUE(fs::exists(folder / "ran"));

  VisionHelper::forget();
  writeHelperProgram(own, "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(VisionHelper::python(), own);
  // The install line names the home folder: a data home elsewhere doesn't move it.
  VisionHelper::forget();
  ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  EXPECT_EQ(VisionHelper::python(), own);

  // UV_TOOL_DIR moves uv's tools; one that imports comes first.
  VisionHelper::forget();
  ScopedEnv tools("UV_TOOL_DIR", (folder / "tools").string());
  // A script with nothing but its first line exits with 0, which counts as a successful import.
  writeHelperProgram(folder / "tools/mlx-vlm/bin/python", "#!/bin/sh\n");
  EXPECT_EQ(VisionHelper::python(), folder / "tools/mlx-vlm/bin/python");
}

TEST_F(VisionFiles, AnEmptySearchIsRememberedUntilForgotten) {
  // This needs a system Python without mlx_vlm, as /usr/bin and /bin are still on PATH.
  EXPECT_EQ(VisionHelper::python(), std::nullopt);
  writeHelperProgram(home / ".local/bin/python3", "#!/bin/sh\nexit 0\n");
  // An interpreter is there by now, but the earlier empty answer still stands until forget is
  // called.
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
    // No value leaves the variable unset, which is not the same as naming a file that doesn't
    // exist.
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
  // Without the one in the Vision folder, a script lying directly in the resources is taken.
  EXPECT_EQ(VisionHelper::script(), resources / "describe.py");
  fs::remove(resources / "describe.py");
  // Once a resources folder is named, the source tree is no longer a fallback: with no script in
  // it the answer is nothing.
  EXPECT_EQ(VisionHelper::script(), std::nullopt);
}

// --- Model files ----------------------------------------------------------------------

TEST_F(VisionFiles, TheCacheRootFollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> hubCache, hfHome, xdg;
    fs::path expected;
  };
  // HF_HUB_CACHE is used as it stands, HF_HOME gets "hub" added and XDG_CACHE_HOME gets
  // "huggingface/hub". A relative XDG_CACHE_HOME is ignored in favour of ~/.cache.
  const std::vector<Case> cases = {
      {"/h/cache", "/hf", "/xdg", "/h/cache"},
      {std::nullopt, "/hf", "/xdg", "/hf/hub"},
      {std::nullopt, std::nullopt, "/xdg", "/xdg/huggingface/hub"},
      {std::nullopt, std::nullopt, "relative", home / ".cache/huggingface/hub"},
      {std::nullopt, std::nullopt, std::nullopt, home / ".cache/huggingface/hub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.string());
    // Set anew in each pass and undone at its end. The first also hides the cache folder that the
    // fixture set.
    ScopedEnv a("HF_HUB_CACHE", c.hubCache), b("HF_HOME", c.hfHome), x("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(VisionHelper::hubCache(), c.expected);
  }
}

TEST(VisionHelperShards, WholeSetsOfWeights) {
  struct Case {
    // The number is read from just before "-of-": "model-1-2-of-2" is part 2, and together with
    // "model-1-of-2" it makes a whole set although the text in front differs. "model1-of-1" has no
    // dash before its number and doesn't count.
    std::vector<std::string> names;
    // Whole means that parts 1 to N are all there for the same N. Part 3 of 2 spoils a set that is
    // otherwise complete, and 1 of 2 with 2 of 3 makes none. A number too long for 64 bits must be
    // turned down, not wrapped into a small one. Other files, such as config.json, make no
    // difference.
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
  // Checks the fixture's own naming against a literal path, since the cases below rely on it.
  EXPECT_EQ(repoFolder(repo), hub / "models--mlx-community--Qwen2.5-VL-3B-Instruct-4bit");
  struct Case {
    const char* name;
    // Fills an empty snapshot folder and its blobs folder, both already made by the loop.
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
         // An empty unfinished blob is enough to say no, although the snapshot itself has all its
         // files.
         writeFileText(b / "abc.incomplete", "");
       },
       false},
      {"a link whose blob is missing",
       [](const fs::path& s, const fs::path& b) {
         writeFileText(s / "config.json", "{}");
         // The name is listed in the snapshot, but the link leads nowhere, so looking at names
         // alone would wrongly count it.
         fs::create_symlink(b / "gone", s / "model.safetensors");
       },
       false},
      {"linked weights whose blobs are there",
       [](const fs::path& s, const fs::path& b) {
         writeFileText(s / "config.json", "{}");
         writeFileText(b / "one", "1");
         writeFileText(b / "two", "2");
         // This is how the hub's cache is laid out: the snapshot holds links, and the data lies
         // under blobs.
         fs::create_symlink(b / "one", s / "model-00001-of-00002.safetensors");
         fs::create_symlink(b / "two", s / "model-00002-of-00002.safetensors");
       },
       true},
      {"an index naming only files that exist, whatever the names",
       [](const fs::path& s, const fs::path&) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "weights-a.safetensors", "a");
         // Both tensors name the same file, so one file on disk satisfies the whole index.
         writeFileText(s / "model.safetensors.index.json",
                       R"({"weight_map": {"t1": "weights-a.safetensors", "t2": "weights-a.safetensors"}})");
       },
       true},
      {"an index naming a missing file, shards incomplete",
       [](const fs::path& s, const fs::path&) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "model-00001-of-00002.safetensors", "a");
         // Part 2 is missing by either measure: the index names it, and the name of part 1 says
         // there are two.
         writeFileText(
             s / "model.safetensors.index.json",
             R"({"weight_map": {"t1": "model-00001-of-00002.safetensors", "t2": "model-00002-of-00002.safetensors"}})");
       },
       false},
      {"a malformed index leaves it to the shards",
       [](const fs::path& s, const fs::path&) {
         writeFileText(s / "config.json", "{}");
         writeFileText(s / "model-00001-of-00001.safetensors", "a");
         // An index that can't be parsed is set aside, and part 1 of 1 is a whole set by its name.
         writeFileText(s / "model.safetensors.index.json", "{not json");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty cache, or files left by the case before could complete this
    // one.
    fs::remove_all(hub);
    fs::path snapshot = repoFolder(repo) / "snapshots" / "abc123";
    fs::create_directories(snapshot);
    fs::create_directories(repoFolder(repo) / "blobs");
    c.make(snapshot, repoFolder(repo) / "blobs");
    EXPECT_EQ(VisionHelper::isDownloaded(repo), c.downloaded);
  }
  // A pipe in the index's place is no index: it is never waited on.
  fs::remove_all(hub);
  const fs::path snapshot = repoFolder(repo) / "snapshots" / "abc123";
  fs::create_directories(snapshot);
  writeFileText(snapshot / "config.json", "{}");
  writeFileText(snapshot / "model-00001-of-00001.safetensors", "a");
  ASSERT_EQ(::mkfifo((snapshot / "model.safetensors.index.json").c_str(), 0600), 0);
  // Opening a pipe for reading waits until a writer opens it. The look runs on its own thread so
  // that such a wait ends in a failed check and not in a test that hangs.
  auto looked = std::async(std::launch::async, [&] { return VisionHelper::isDownloaded(repo); });
  const bool inTime = looked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // A reader held in its open is let go by a writer that is gone at once.
  if (!inTime) ::close(::open((snapshot / "model.safetensors.index.json").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  // The answer is fetched only after the pipe has been let go, because get would otherwise wait
  // along with a stuck reader. Dropping the future wouldn't help: one from std::async waits in its
  // destructor.
  EXPECT_TRUE(looked.get());
  EXPECT_TRUE(inTime) << "the look waited on a pipe";
  fs::remove_all(hub);
  EXPECT_FALSE(VisionHelper::isDownloaded(repo));
}

TEST_F(VisionFiles, CountsTheBytesOfBlobs) {
  fs::path blobs = repoFolder("org/model") / "blobs";
  writeFileText(blobs / "a", std::string(1000, 'a'));
  // Bytes of an unfinished blob count as well, which lets progress and room be worked out while a
  // model is still coming.
  writeFileText(blobs / "b.incomplete", std::string(250, 'b'));
  writeFileText(folder / "outside", std::string(7, 'o'));
  fs::create_symlink(folder / "outside", blobs / "link");
  writeFileText(repoFolder("org/other") / "blobs" / "nested" / "c", std::string(30, 'c'));
  writeFileText(hub / "blobs" / "d", std::string(4, 'd'));
  // This folder is neither a repository nor the root's own blobs, so its 500 bytes must not show
  // up in the total.
  writeFileText(hub / "elsewhere" / "blobs" / "e", std::string(500, 'e'));

  // The repository's own blobs, a link followed to its file.
  EXPECT_EQ(VisionHelper::downloadedBytes("org/model"), 1257);
  // A repository that was never fetched has 0 bytes and is no error. The model above has 1000 +
  // 250 + 7 = 1257.
  EXPECT_EQ(VisionHelper::downloadedBytes("org/missing"), 0);
  // Every repository's blobs and the root's, links skipped.
  EXPECT_EQ(VisionHelper::cacheBytes(), 1000 + 250 + 30 + 4);
}

TEST_F(VisionFiles, FreeSpaceAndTheVolumeOfTheNearestFolder) {
  // None of these folders exists, so the nearest one above them that does has to answer for them.
  ScopedEnv deeper("HF_HUB_CACHE", (folder / "not/yet/made").string());
  std::string available = shell("df", {"--output=avail", "-B1", folder.path().string()});
  // df prints a heading first; the number is on the line after it.
  available = available.substr(available.find('\n') + 1);
  int64_t expected = std::stoll(available);
  // Other programs write to the same disk between the two readings, so 2 GB of difference is
  // allowed.
  EXPECT_NEAR(double(VisionHelper::freeBytes()), double(expected), 2e9);
  std::string target = shell("findmnt", {"-n", "-o", "TARGET", "-T", folder.path().string()});
  // A mount at "/" is shown as "this computer"; another mount is shown by its path.
  EXPECT_EQ(VisionHelper::volumeName(), target == "/" ? "this computer" : target);
}

TEST_F(VisionFiles, StatusOfATier) {
  SharedSettings::LookDetail tier{"t", "Tier", "org/tier", "Tier · 1 GB", 1'000'000'000, 1};
  auto complete = [&] {
    writeFileText(repoFolder(tier.repo) / "snapshots/s/config.json", "{}");
    writeFileText(repoFolder(tier.repo) / "snapshots/s/model.safetensors", "w");
  };
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::noPython);
  // The line above has just stored that there is no interpreter, so the new one is seen only after
  // this.
  VisionHelper::forget();
  writeHelperProgram(home / ".local/bin/python3", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::notDownloaded);
  // A few bytes are enough although the tier speaks of 1 GB: the status goes by which files are
  // there, not by their size.
  complete();
  EXPECT_EQ(VisionHelper::status(tier), VisionHelper::Status::downloaded);
  // Exactly as much memory as the computer has is enough; one byte more is not. The shortage is
  // reported even though the model is already downloaded.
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
  // The room needed is the tier less what is present, plus a margin of 2 GB. 5.78 GB with 1 GB
  // present needs 6.78 GB: exactly that much free is enough, one byte less is not. The margin is
  // asked for even when the tier is 0 bytes.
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
  // With these numbers the need comes to free - slack, a gigabyte inside what is there. Two lines
  // on, it is free + slack, a gigabyte too much.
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
    // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer. If it
    // fails, the path stays empty.
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~RoomyFolder() {
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ec);
  }
};

// An interpreter that passes the install test, and a hub on 127.0.0.1 that
// serves the tier's repository: its config and 2 MB of weights.
struct FakeDownload : VisionFiles {
  // The two halves differ, so a download continued at a wrong place can be seen in the finished
  // file. This has to be declared before the hub that serves it.
  std::string weights = std::string(1'000'000, 'a') + std::string(1'000'000, 'b');
  testing::HubStandIn stand{{{"org/standard", {{"config.json", "{}"}, {"model.safetensors", weights}}}}};
  // The size is exact: 2,000,000 bytes of weights and the 2 bytes of "{}". The progress fractions
  // below are worked out from it.
  SharedSettings::LookDetail tier{"standard", "Qwen3-VL 8B", "org/standard", "Standard · 2 MB", 2'000'002, 0};

  RoomyFolder roomy;
  // These can't be set until SetUp knows the folder and the hub's address. As members of the
  // derived fixture they are undone before the base's own settings, so each variable goes back
  // step by step.
  std::optional<ScopedEnv> roomyHub, endpoint;

  void SetUp() override {
    // The base must go first: it makes the home folder and clears the remembered interpreter. Then
    // the hub member is moved, so that repoFolder follows the roomy folder.
    VisionFiles::SetUp();
    hub = roomy.path / "hub";
    roomyHub.emplace("HF_HUB_CACHE", hub.string());
    endpoint.emplace("HF_ENDPOINT", stand.endpoint());
    // The third argument is the code after -I and -c. The import test passes and any other use
    // exits with 9, so a download that leaned on this interpreter would fail.
    writeHelperProgram(home / ".local/bin/python3", "#!/bin/sh\n[ \"$3\" = 'import mlx_vlm' ] && exit 0\nexit 9\n");
  }
  std::vector<std::string> parts() {
    std::vector<std::string> out;
    // With an error code, a blobs folder that isn't there gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (fs::directory_iterator it(repoFolder(tier.repo) / "blobs", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".incomplete") out.push_back(it->path().filename().string());
    return out;
  }
};

TEST_F(FakeDownload, ReportsTheCachesGrowthUpToTheEnd) {
  std::mutex m;
  std::vector<double> seen;
  stand.hold();
  // Lets the hub go on only 700 ms after its first byte, which leaves time for progress to be
  // reported while the download is still under way.
  std::thread letGo([&] {
    stand.waitForSent(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stand.release();
  });
  VisionHelper::download(tier, [&](double f) {
    // The callback may run on another thread than the test's, so the list is guarded.
    std::lock_guard guard(m);
    seen.push_back(f);
  });
  letGo.join();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), 0.0);
  EXPECT_EQ(seen.back(), 1.0);
  // Before the end a report stops at 0.99, so 1.0 can be taken to mean finished.
  for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LE(seen[i], 0.99);
  EXPECT_TRUE(VisionHelper::isDownloaded(tier.repo));
  EXPECT_TRUE(parts().empty());
  // Both files were sent exactly once, with nothing fetched again.
  EXPECT_EQ(stand.bytesSent(), int64_t(weights.size() + 2));
}

TEST_F(FakeDownload, AFailedDownloadSaysWhy) {
  struct Case {
    int status;
    std::string repo, message;
  };
  for (const Case& c :
       {Case{0, "org/missing", "The download stopped. org/missing isn\u2019t available from the model hub."},
        Case{500, "org/standard",
             "The download stopped. The hub answered 500 for the files of "
             "org/standard."}}) {
    SCOPED_TRACE(c.message);
    // With 0 the hub answers as normal, so the first case fails only because the repository is
    // unknown to it. With 500 the repository exists and the number goes into the message.
    stand.status = c.status;
    SharedSettings::LookDetail asked = tier;
    asked.repo = c.repo;
    KorvessanError e = errorFrom([&] { VisionHelper::download(asked, {}); });
    EXPECT_EQ(e.code(), "download_failed");
    EXPECT_EQ(e.message(), c.message);
  }
  stand.status = 0;
  // No hub is expected at this address. The wording of a connection error varies, so only the
  // beginning of the message is checked.
  ScopedEnv away("HF_ENDPOINT", "http://127.0.0.1:9");
  KorvessanError e = errorFrom([&] { VisionHelper::download(tier, {}); });
  EXPECT_EQ(e.code(), "download_failed");
  EXPECT_THAT(e.message(), ::testing::StartsWith("The download stopped. "));
}

// A stopped download's bytes count as done, and the next one goes on from
// them with a range: the hub sends the model once in all. Parts that the
// hub's own program left (named for its run) go first, unless a running
// download holds their lock.
TEST_F(FakeDownload, ACancelledDownloadGoesOnFromItsBytes) {
  const fs::path blobs = repoFolder(tier.repo) / "blobs";
  // No lock goes with this part, so the download may clear it away. Left in place, its 2 GB would
  // count as progress and put the fractions out.
  sparse(blobs / "aa11.0f0f0f0f.incomplete", 2'000'000'000);
  sparse(blobs / "bb22.1e1e1e1e.incomplete", 500'000'000);
  const fs::path locks = hub / ".locks" / repoFolder(tier.repo).filename();
  fs::create_directories(locks);
  // The lock carries the blob's name without the run's, so it protects "bb22.1e1e1e1e.incomplete".
  writeFileText(locks / "bb22.lock", "");
  // A running download's lock: flock holds per open file, so the download's own open of it finds it taken.
  int held = ::open((locks / "bb22.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  stand.step = 100'000;
  stand.hold();
  std::stop_source stop;
  // The part's name has no run in it, which is how the next download can find it and go on.
  const std::string part = testing::HubStandIn::tag("model.safetensors", weights) + ".incomplete";
  // Waits at most 3000 times 10 ms, about 30 s, so the test still ends if no part ever appears.
  std::thread canceller([&] {
    // Stopped once some of the weights are in their part.
    for (int i = 0; i < 3000; ++i) {
      std::error_code ec;
      // For a missing file file_size returns the largest value there is, which is also above 0;
      // the error code is what tells the two apart.
      if (fs::file_size(blobs / part, ec) > 0 && !ec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The stop comes before the release: the other way round, the rest could arrive whole before
    // the cancel is noticed.
    stop.request_stop();
    stand.release();
  });
  KorvessanError e = errorFrom([&] { VisionHelper::download(tier, {}, stop.get_token()); });
  canceller.join();
  EXPECT_EQ(e.code(), "cancelled");
  EXPECT_FALSE(VisionHelper::isDownloaded(tier.repo));
  EXPECT_FALSE(fs::exists(blobs / "aa11.0f0f0f0f.incomplete"));
  ASSERT_TRUE(fs::exists(blobs / part)) << "the stopped download's part stays";
  const int64_t stopped = int64_t(fs::file_size(blobs / part));
  EXPECT_GT(stopped, 0);
  ::close(held);
  // Removed by hand, as its 500,000,000 bytes would otherwise enter the first progress report and
  // it could still be listed among the parts.
  fs::remove(blobs / "bb22.1e1e1e1e.incomplete");

  // What the hub sent to the stopped download, once its sending has ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The hub may have sent more than was written before the stop, so the second download is
  // measured from this count and not from the part's size.
  const int64_t sentBefore = stand.bytesSent();
  std::vector<double> seen;
  VisionHelper::download(tier, [&](double f) { seen.push_back(f); });
  ASSERT_FALSE(seen.empty());
  // The 2 extra bytes are config.json, which had already arrived. Had the part stopped at 100,000
  // bytes, the first report would be 100,002 / 2,000,002, about 0.05.
  EXPECT_NEAR(seen.front(), double(stopped + 2) / double(tier.bytes), 1e-6);
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_TRUE(VisionHelper::isDownloaded(tier.repo));
  EXPECT_TRUE(parts().empty());
  // The range is open at the end and starts at the first missing byte, since offsets count from 0.
  EXPECT_EQ(stand.ranges.back(), "bytes=" + std::to_string(stopped) + "-");
  // Only the bytes the part lacked are sent again.
  EXPECT_EQ(stand.bytesSent() - sentBefore, int64_t(weights.size()) - stopped);
  // Comparing the content proves the join, which a check of the size alone would not.
  EXPECT_EQ(readWhole(repoFolder(tier.repo) / "snapshots/c0ffee/model.safetensors"), weights);
}

TEST_F(FakeDownload, RefusesBeforeStartingAnything) {
  bool reported = false;
  auto progress = [&](double) { reported = true; };

  SharedSettings::LookDetail huge = tier;
  // A petabyte, so the refusal doesn't depend on how much room the machine has.
  huge.bytes = 1'000'000'000'000'000;
  KorvessanError full = errorFrom([&] { VisionHelper::download(huge, progress); });
  EXPECT_EQ(full.code(), "disk_full");
  EXPECT_THAT(full.message(), ::testing::StartsWith("Only "));
  // The amount free varies and sits in the middle of the message, so only both ends are checked.
  // "Standard" is the part of the label before the dot.
  EXPECT_THAT(full.message(), ::testing::EndsWith(" free on " + VisionHelper::volumeName() + ". Standard needs " +
                                                  MadeProcessing::formatFileSize(huge.bytes) + "."));
  // Nothing stands before the dot here, so the message falls back to "This version".
  huge.label = " · ";
  EXPECT_THAT(errorFrom([&] { VisionHelper::download(huge, progress); }).message(), HasSubstr(". This version needs "));

  fs::remove(home / ".local/bin/python3");
  // Without this the interpreter found by the earlier calls would still be used although its file
  // is gone.
  VisionHelper::forget();
  KorvessanError missing = errorFrom([&] { VisionHelper::download(tier, progress); });
  EXPECT_EQ(missing.code(), "mlx_vlm_missing");
  EXPECT_EQ(missing.message(),
            "mlx-vlm isn't installed. Install it in a terminal with `sudo apt install python3-venv && python3 -m venv "
            "~/.local/share/mlx-vlm && ~/.local/share/mlx-vlm/bin/pip install 'mlx-vlm[cpu]'`.");
  // None of the refused calls reported progress, and the hub was never asked for a file.
  EXPECT_FALSE(reported);
  EXPECT_EQ(stand.bytesSent(), 0);
  EXPECT_TRUE(stand.ranges.empty());
}

// A stand-in describer: a run whose download fails must never reach it.
struct NeverAsked : ShotDescriber {
  std::string engine() const override { return "mlx-vlm · org/standard"; }
  int64_t concurrency() const override { return 1; }
  // A call would surface as an error with a code of its own, so the test can't pass by accident if
  // the describer is used.
  DescribeResult describe(const DescribeRequest&) override { throw KorvessanError("unexpected", "Asked."); }
};

TEST_F(FakeDownload, ARunWhoseDownloadFailsLooksWithoutDescriptions) {
  stand.status = 500;
  std::unique_ptr<ProjectStore> store = ProjectStore::create(folder / "Film.korvessan", "Film");
  fs::path file = folder / "take.mov";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", file.string()});
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  take.id = newID("asset");
  take.name = "Take";
  // The run takes its footage from the store, so the take has to be added before it starts.
  store->addAsset(take, true, std::nullopt, std::nullopt, store->revision(), newID("key"));

  FootageIndexer::Options options{folder / "cache"};
  // Describer and download are both given, and the download comes first: when it fails the run
  // must drop the describer and still look at the take.
  options.describer = std::make_shared<NeverAsked>();
  options.download = tier;
  std::mutex m;
  std::vector<std::string> steps;
  JSONValue summary = FootageIndexer::run(*store, std::nullopt, options, [&](const FootageIndexer::Progress& p) {
    // Progress may be reported from several threads.
    std::lock_guard guard(m);
    steps.push_back(p.phase());
  });
  // A null engine says that no describer was used, and the reason stands beside it in the summary.
  EXPECT_EQ(summary["engine"], JSONValue());
  const std::string why = "The download stopped. The hub answered 500 for the files of org/standard.";
  EXPECT_EQ(summary["descriptionsSkipped"], why);
  EXPECT_EQ(summary["takes"], 1.0);
  EXPECT_EQ(summary["described"], 0.0);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "Downloading Qwen3-VL 8B · 0%");
  std::optional<TakeIndex> taken = store->index().takeIndex(take.id);
  ASSERT_TRUE(taken);
  // The take counts as done, not failed, because the rest of the look succeeded. The reason is
  // stored with it too, so it can still be read after the summary is gone.
  EXPECT_EQ(taken->state, IndexState::done);
  EXPECT_EQ(taken->describeSkipped, why);
}

}  // namespace
}  // namespace korvessan
