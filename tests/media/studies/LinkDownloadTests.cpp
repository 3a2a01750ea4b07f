#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/studies/TutorialStudy.hpp"
#include "media/studies/VideoDownloader.hpp"
#include "support/TestFolder.hpp"

#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

std::string readTextFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeTextFile(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

std::vector<std::string> outputLines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A stand-in for yt-dlp: records its arguments and environment beside
// itself, prints "say", waits while "hold" is there (its pid in "pid"),
// writes the file its output template names (unless "no-file" is there) and
// exits with "status".
const char* kFakeYtDlp = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/argv"
env > "$here/env"
pwd > "$here/cwd"
out=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then out="$argument"; fi
  previous="$argument"
done
[ -f "$here/say" ] && cat "$here/say"
if [ -f "$here/hold" ]; then
  echo $$ > "$here/pid.tmp" && mv "$here/pid.tmp" "$here/pid"
  while [ -f "$here/hold" ]; do sleep 0.05; done
fi
if [ -n "$out" ] && [ ! -f "$here/no-file" ]; then
  file=$(printf '%s' "$out" | sed -e 's/%(ext)s/mp4/' -e 's/%%/%/g')
  printf 'video' > "$file"
fi
exit $(cat "$here/status" 2>/dev/null || echo 0)
)";

// Every case gets its own home, tools folder and log observer; the release
// host is a closed port, so an update fails at once.
class LinkDownload : public ::testing::Test {
protected:
  void SetUp() override {
    KorvessanLog::setObserver([this](KorvessanLog::Level level, const std::string& category, const std::string& text) {
      std::lock_guard g(logLock);
      if (level == KorvessanLog::Level::warning && category == "media") warnings.push_back(text);
    });
  }
  void TearDown() override { KorvessanLog::setObserver(nullptr); }

  // The program's own copy, confirmed current a moment ago.
  fs::path ownFake() {
    fs::path tool = VideoDownloader::tool();
    writeTextFile(tool, kFakeYtDlp, true);
    VideoDownloader::touch();
    return tool;
  }
  fs::path installedFake() {
    fs::path tool = folder / "home/.local/bin/yt-dlp";
    writeTextFile(tool, kFakeYtDlp, true);
    return tool;
  }
  std::map<std::string, std::string> environmentOf(const fs::path& tool) {
    std::map<std::string, std::string> env;
    for (const auto& line : outputLines(readTextFile(tool.parent_path() / "env"))) {
      auto eq = line.find('=');
      if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
  }
  std::vector<std::string> warningsNow() {
    std::lock_guard g(logLock);
    return warnings;
  }

  TestFolder folder;
  ScopedEnv home{"HOME", (folder / "home").string()};
  ScopedEnv tools{"KORVESSAN_TOOLS_DIR", (folder / "tools").string()};
  ScopedEnv release{"KORVESSAN_YTDLP_RELEASE", "https://127.0.0.1:1/"};
  ScopedEnv testing{"KORVESSAN_TESTING", "1"};
  std::mutex logLock;
  std::vector<std::string> warnings;
};

std::vector<std::string> expectedArguments(const fs::path& into, std::vector<std::string> extra,
                                           const std::string& link) {
  std::vector<std::string> out{"-q",
                               "--no-warnings",
                               "--no-playlist",
                               "-f",
                               "bv*[height<=720][ext=mp4]+ba/b[height<=720]/bv*[height<=720]+ba",
                               "--merge-output-format",
                               "mp4",
                               "--write-info-json",
                               "-o",
                               (into / "video.%(ext)s").string(),
                               "--ffmpeg-location",
                               "/usr/bin"};
  out.insert(out.end(), extra.begin(), extra.end());
  out.push_back(link);
  return out;
}

TEST_F(LinkDownload, LinksThatArentWebAddressesAreRefusedBeforeAnythingRuns) {
  fs::path tool = ownFake();
  for (std::string link : {"ftp://x", "/tmp/video.mp4", "example.com/video", "", "mailto:someone@example.com",
                           "file:///etc/passwd", "https://"}) {
    SCOPED_TRACE(link);
    fs::path into = folder / "into";
    try {
      TutorialStudy::download(link, into);
      ADD_FAILURE() << "downloaded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "bad_link");
      EXPECT_EQ(e.message(), "That isn't a link to a video.");
    }
    EXPECT_FALSE(fs::exists(into));
    EXPECT_FALSE(fs::exists(tool.parent_path() / "argv"));
  }
}

TEST_F(LinkDownload, TheOwnCopyWithOnlyNodeGetsItAsItsRuntimeAndNoSecrets) {
  ASSERT_TRUE(fs::exists("/usr/bin/node")) << "Debian's nodejs is a test dependency";
  ASSERT_FALSE(fs::exists("/usr/local/bin/deno") || fs::exists("/usr/local/bin/node"));
  ScopedEnv key{"KORVESSAN_OPENROUTER_KEY", "sk-or-secret"};
  ScopedEnv unrelated{"SOME_OTHER_SECRET", "hidden"};
  ScopedEnv proxy{"https_proxy", "http://proxy.example:3128"};
  ScopedEnv path{"PATH", "/usr/bin:/bin"};
  fs::path tool = ownFake();
  fs::path into = folder / "films/one/Editor/References/r1";
  const std::string link = "HTTPS://example.com/watch?v=1&list=2";

  EXPECT_EQ(TutorialStudy::download(link, into), into / "video.mp4");

  EXPECT_EQ(outputLines(readTextFile(tool.parent_path() / "argv")),
            expectedArguments(into, {"--js-runtimes", "node:/usr/bin/node"}, link));
  auto env = environmentOf(tool);
  EXPECT_EQ(env["PATH"], "/usr/bin:/usr/local/bin:/usr/bin:/bin");
  EXPECT_EQ(env["HOME"], (folder / "home").string());
  EXPECT_EQ(env["https_proxy"], "http://proxy.example:3128");
  EXPECT_FALSE(env.count("KORVESSAN_OPENROUTER_KEY"));
  EXPECT_FALSE(env.count("SOME_OTHER_SECRET"));
  EXPECT_EQ(readTextFile(tool.parent_path() / "cwd"), "/\n");
}

TEST_F(LinkDownload, AFolderThatCantBeMadeFailsBeforeYtDlpRuns) {
  fs::path tool = ownFake();
  writeTextFile(folder / "taken", "a file");
  try {
    TutorialStudy::download("https://example.com/v", folder / "taken/into");
    ADD_FAILURE() << "downloaded";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "write_failed");
    EXPECT_EQ(e.message().rfind("Can’t make the folder into: ", 0), 0u) << e.message();
  }
  EXPECT_FALSE(fs::exists(tool.parent_path() / "argv"));
}

TEST_F(LinkDownload, DenoGoesFirstOnThePathAndAddsNoArgument) {
  writeTextFile(folder / "home/.deno/bin/deno", "#!/bin/sh\n", true);
  ScopedEnv path{"PATH", std::nullopt};
  fs::path tool = ownFake();
  fs::path into = folder / "into";
  TutorialStudy::download("https://example.com/v", into);
  EXPECT_EQ(outputLines(readTextFile(tool.parent_path() / "argv")),
            expectedArguments(into, {}, "https://example.com/v"));
  EXPECT_EQ(environmentOf(tool)["PATH"], (folder / "home/.deno/bin").string() + ":/usr/local/bin:/usr/bin:/bin");
}

TEST_F(LinkDownload, AnInstalledCopyNeverGetsTheRuntimeArgument) {
  ScopedEnv path{"PATH", "/usr/bin:/bin"};
  fs::path tool = installedFake();
  fs::path into = folder / "into";
  TutorialStudy::download("http://example.com/v", into);
  EXPECT_EQ(outputLines(readTextFile(tool.parent_path() / "argv")),
            expectedArguments(into, {}, "http://example.com/v"));
  EXPECT_EQ(environmentOf(tool)["PATH"], "/usr/bin:/usr/local/bin:/usr/bin:/bin");
  EXPECT_FALSE(fs::exists(VideoDownloader::tool()));
}

TEST_F(LinkDownload, APercentInTheFolderIsWrittenTwiceInTheTemplate) {
  fs::path tool = ownFake();
  fs::path into = folder / "50% off/%(title)s";
  EXPECT_EQ(TutorialStudy::download("https://example.com/v", into), into / "video.mp4");
  EXPECT_TRUE(fs::is_regular_file(into / "video.mp4"));
  auto argv = outputLines(readTextFile(tool.parent_path() / "argv"));
  ASSERT_GE(argv.size(), 10u);
  EXPECT_EQ(argv[9], (folder / "50%% off/%%(title)s/video.%(ext)s").string());
}

TEST_F(LinkDownload, FailuresCarryTheLastLineAndLogTheLinkWithoutItsPassword) {
  struct Case {
    std::string output;
    int status;
    bool file;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"[generic] working\nERROR: Unsupported URL: https://example.com/v.\n\n", 1, false,
       "Unsupported URL: https://example.com/v"},
      {"", 1, false, "yt-dlp stopped"},
      {"", 0, false, "yt-dlp stopped"},  // status 0 without the file is still a failure
      {"ERROR: it broke.\n   \n", 2, true, ""},
      {"fine\n", 0, false, "fine"},
  };
  fs::path tool = ownFake();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    writeTextFile(tool.parent_path() / "say", c.output);
    writeTextFile(tool.parent_path() / "status", std::to_string(c.status));
    if (c.file)
      fs::remove(tool.parent_path() / "no-file");
    else
      writeTextFile(tool.parent_path() / "no-file", "");
    fs::path into = folder / "into";
    fs::remove_all(into);
    size_t before = warningsNow().size();
    try {
      TutorialStudy::download("https://someone:pa55word@example.com/v", into);
      ADD_FAILURE() << "downloaded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "download_failed");
      EXPECT_EQ(e.message(), "The video didn’t download (" + c.reason +
                                 "). Try again later, or download it yourself and drop the file in instead.");
    }
    auto seen = warningsNow();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back(), "yt-dlp couldn’t get https://example.com/v: " + c.output);
  }
}

TEST_F(LinkDownload, ARunningDownloadIsARegisteredChildThatQuittingStops) {
  fs::path tool = ownFake();
  writeTextFile(tool.parent_path() / "hold", "");
  std::optional<KorvessanError> failure;
  std::thread downloading([&] {
    try {
      TutorialStudy::download("https://example.com/v", folder / "into");
    } catch (const KorvessanError& e) {
      failure = e;
    }
  });
  const fs::path pidFile = tool.parent_path() / "pid";
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(pidFile) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(pidFile));
  const int pid = std::stoi(readTextFile(pidFile));
  EXPECT_TRUE(ChildProcesses::running().count(pid));
  ChildProcesses::stopAll(ChildProcesses::firmly);
  downloading.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), "download_failed");
  EXPECT_FALSE(ChildProcesses::running().count(pid));
}

TEST(LinkUserInfo, OnlyTheUserInfoOfTheAuthorityIsLeftOut) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://a:b@example.com/x", "https://example.com/x"},
      {"https://a@example.com", "https://example.com"},
      {"https://example.com/x?mail=a@b", "https://example.com/x?mail=a@b"},
      {"https://u:p@w@example.com:8080/x#a@b", "https://example.com:8080/x#a@b"},
      {"https://example.com/@name", "https://example.com/@name"},
  };
  for (const auto& [link, logged] : cases) {
    SCOPED_TRACE(link);
    EXPECT_EQ(TutorialStudy::withoutUserInfo(link), logged);
  }
}

TEST(ChildRun, TheRunsOutputHoldsBothStreamsAndItsStatus) {
  auto result = TutorialStudy::run("/bin/sh", {"-c", "echo one; echo two >&2; echo three; exit 3"}, std::nullopt);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.output, "one\ntwo\nthree\n");
  try {
    TutorialStudy::run("/nonexistent/yt-dlp", {}, std::nullopt);
    ADD_FAILURE() << "started";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "program_not_started");
  }
}

// The real yt-dlp (Debian's, found on PATH as the installed fallback)
// downloads an HLS stream ffmpeg made, served from 127.0.0.1.
class RealYtDlp : public LinkDownload {
protected:
  void SetUp() override {
    LinkDownload::SetUp();
    fs::path site = folder / "site";
    fs::create_directories(site);
    std::string make =
        "ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine=frequency=440 "
        "-t 3 -c:v libx264 -pix_fmt yuv420p -c:a aac -f hls -hls_time 1 -hls_playlist_type vod "
        "-master_pl_name master.m3u8 '" +
        (site / "stream.m3u8").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_NE(readTextFile(site / "master.m3u8").find("RESOLUTION=640x360"), std::string::npos);
    server.set_mount_point("/", site.string());
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    server.stop();
    if (thread.joinable()) thread.join();
    LinkDownload::TearDown();
  }
  std::string link(const std::string& name) { return "http://127.0.0.1:" + std::to_string(port) + "/" + name; }

  ScopedEnv path{"PATH", "/usr/bin:/bin"};
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

TEST_F(RealYtDlp, AStreamBecomesVideoMp4WithItsDescription) {
  ASSERT_EQ(TutorialStudy::downloader(), fs::path("/usr/bin/yt-dlp")) << "Debian's yt-dlp is a test dependency";
  fs::path into = folder / "films/50% off/Editor/References/r1";
  fs::path video = TutorialStudy::download(link("master.m3u8"), into);
  EXPECT_EQ(video, into / "video.mp4");
  std::string probe = commandOutput(
      "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height -of "
      "compact=p=0:nk=1 '" +
      video.string() + "'");
  EXPECT_NE(probe.find("h264|video|640|360"), std::string::npos) << probe;
  EXPECT_NE(probe.find("audio"), std::string::npos) << probe;
  EXPECT_TRUE(fs::is_regular_file(into / "video.info.json"));
  EXPECT_FALSE(fs::exists(VideoDownloader::tool()));
}

TEST_F(RealYtDlp, AMissingPageFailsWithTheServersAnswer) {
  fs::path into = folder / "into";
  try {
    TutorialStudy::download(link("nothing-here.m3u8"), into);
    ADD_FAILURE() << "downloaded";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "download_failed");
    EXPECT_EQ(e.message().rfind("The video didn’t download (", 0), 0u) << e.message();
    EXPECT_NE(e.message().find("404"), std::string::npos) << e.message();
  }
  size_t failures = 0;
  for (const auto& w : warningsNow()) failures += w.rfind("yt-dlp couldn’t get " + link("nothing-here.m3u8"), 0) == 0;
  EXPECT_EQ(failures, 1u);
}

}  // namespace
}  // namespace korvessan
