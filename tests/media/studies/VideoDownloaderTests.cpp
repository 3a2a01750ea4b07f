/*
 * Checks how the program yt-dlp is found, fetched, verified and kept up to date, without leaving
 * this machine. A local TLS server plays the release site, and environment variables point the
 * downloader at it and at a temporary tools folder. Each test publishes files, sets the age of the
 * marker beside the tool, calls ready or bringUpToDate, and then looks at request counts, files
 * and log lines. The server must be running before the release address is set, since its port is
 * only known then. Later tests block the install with a link, a file size limit and a held lock,
 * and the last one reads checksum lists directly.
 */
#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/studies/VideoDownloader.hpp"
#include "support/TestFolder.hpp"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TestFolder;

// Must equal the path the downloader adds to the release root. Published files and request counts
// are both keyed by it, so a mismatch shows up as 404 answers and counts of zero.
constexpr const char* kDownloads = "/yt-dlp/yt-dlp/releases/latest/download/";

// Gives an empty string when the file can't be opened.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  // The unnamed stream is closed here, before the mode is changed.
  std::ofstream(path, std::ios::binary) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

// Whole seconds only, which fits ageBy, as it also sets whole seconds.
std::chrono::system_clock::time_point modified(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
}

// Dates the file `hours` ago with the touch program.
void ageBy(const fs::path& path, int hours) {
  auto when = std::chrono::system_clock::now() - std::chrono::hours(hours);
  long seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  std::string command = "touch -d @" + std::to_string(seconds) + " '" + path.string() + "'";
  // A failed assertion leaves only this helper, not the test that called it, though the test is
  // still marked as failed.
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// yt-dlp's release files over TLS on 127.0.0.1, with a certificate made by
// openssl for this run; every request is counted by path.
class ReleaseSite {
public:
  explicit ReleaseSite(const fs::path& folder) {
    certificate = (folder / "site.crt").string();
    std::string key = (folder / "site.key").string();
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
        "-keyout '" +
        key + "' -out '" + certificate + "' >/dev/null 2>&1";
    // An assertion can't be used in a constructor, as it returns a value, so a failure is thrown
    // instead.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl couldn't make a certificate");
    server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    // One handler answers all paths and works under the lock, because the server runs it on its
    // own threads while the test reads the same maps.
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock g(lock);
      // Counted before the answer is chosen, so requests that end in 404 or a redirect count too.
      counts[request.path] += 1;
      agents.push_back(request.get_header_value("User-Agent"));
      // Keeps a request for the sums open so a test can act while an update is under way. Waiting
      // gives up the lock, so release and other requests can go on, and the 60 seconds keep a
      // failed test from hanging for good.
      if (holdSums && request.path.ends_with("SHA2-256SUMS")) {
        ++waiting;
        changed.notify_all();
        changed.wait_for(g, 60s, [this] { return !holdSums; });
      }
      // The file is looked up before the redirects, so a path must be published for its redirect
      // to work.
      auto found = files.find(request.path);
      if (found == files.end()) {
        response.status = 404;
        return;
      }
      if (auto redirect = redirects.find(request.path); redirect != redirects.end()) {
        response.set_redirect(redirect->second);
        return;
      }
      response.set_content(found->second, "application/octet-stream");
    });
    // The system picks a free port, so runs side by side don't collide. It is bound before the
    // thread starts, and the constructor returns only once the server is running.
    port = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ReleaseSite() {
    // A held request must be let go first, or shutting the server down could wait for it until its
    // time runs out.
    release();
    server->stop();
    if (thread.joinable()) thread.join();
  }
  std::string root() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }
  void publish(const std::string& name, const std::string& body) {
    std::lock_guard g(lock);
    files[kDownloads + name] = body;
  }
  // Not const, because looking up a name that was never requested adds it with a count of zero.
  int count(const std::string& name) {
    std::lock_guard g(lock);
    return counts[kDownloads + name];
  }
  void release() {
    std::lock_guard g(lock);
    holdSums = false;
    changed.notify_all();
  }

  std::string certificate;
  std::unique_ptr<httplib::SSLServer> server;
  int port = 0;
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::string, std::string> files, redirects;
  std::map<std::string, int> counts;
  std::vector<std::string> agents;
  // Like waiting, the maps and the agents, this is shared with the server's threads and is to be
  // changed only under lock.
  bool holdSums = false;
  int waiting = 0;
};

// Gives each test its own home, tools folder and release site. The order of the members matters:
// the folder comes before all that lives in it, and the site before the variable that holds its
// address.
class Downloader : public ::testing::Test {
protected:
  void SetUp() override {
    // The site's certificate is signed by itself, so without this each request to it would be
    // refused.
    VideoDownloader::setTrustedCertificates(site.certificate);
    // Log lines may come from other threads, hence the lock. Other categories are dropped, so the
    // tests can compare the exact list of lines.
    KorvessanLog::setObserver([this](KorvessanLog::Level level, const std::string& category, const std::string& text) {
      std::lock_guard g(logLock);
      if (category == "media") logged.emplace_back(level, text);
    });
  }
  void TearDown() override {
    // The observer points into this test, so it has to go before the members do. The certificate
    // setting is shared by the whole process and must not reach the next test.
    KorvessanLog::setObserver(nullptr);
    VideoDownloader::setTrustedCertificates(std::nullopt);
  }
  std::vector<std::string> logs(KorvessanLog::Level level) {
    std::lock_guard g(logLock);
    std::vector<std::string> out;
    for (const auto& [l, text] : logged)
      if (l == level) out.push_back(text);
    return out;
  }
  // Publishes `program` with its right digest, or with `digest`.
  void publish(const std::string& program, std::optional<std::string> digest = std::nullopt) {
    site.publish(VideoDownloader::programName(), program);
    // A line for plain yt-dlp stands above the wanted one, so a lookup that matched only the start
    // of a name would take the wrong digest.
    site.publish("SHA2-256SUMS", "0000000000000000000000000000000000000000000000000000000000000000  yt-dlp\n" +
                                     digest.value_or(VideoDownloader::sha256(program)) + "  " +
                                     VideoDownloader::programName() + "\n");
  }
  // The file's date, not its content, tells when the release was last checked.
  fs::path marker() const { return folder / "tools/yt-dlp.checked"; }

  TestFolder folder;
  ScopedEnv testing{"KORVESSAN_TESTING", "1"};
  ScopedEnv home{"HOME", (folder / "home").string()};
  ScopedEnv tools{"KORVESSAN_TOOLS_DIR", (folder / "tools").string()};
  ReleaseSite site{folder.path()};
  ScopedEnv release{"KORVESSAN_YTDLP_RELEASE", site.root()};
  std::mutex logLock;
  std::vector<std::pair<KorvessanLog::Level, std::string>> logged;
};

TEST_F(Downloader, TheReleaseIsThisMachinesLinuxFileUnderTheFixedPath) {
  EXPECT_EQ(VideoDownloader::release(), site.root() + "yt-dlp/yt-dlp/releases/latest/download/");
#if defined(__aarch64__)
  EXPECT_EQ(VideoDownloader::programName(), "yt-dlp_linux_aarch64");
#else
  EXPECT_EQ(VideoDownloader::programName(), "yt-dlp_linux");
#endif
  // The other address is still set at this point. Without the testing variable it is ignored and
  // the public release is used.
  ScopedEnv notTesting{"KORVESSAN_TESTING", std::nullopt};
  EXPECT_EQ(VideoDownloader::release(), "https://github.com/yt-dlp/yt-dlp/releases/latest/download/");
}

TEST_F(Downloader, AMarkerUnderADayOldServesTheOwnCopyWithoutTheNetwork) {
  writeText(VideoDownloader::tool(), "#!/bin/sh\n", true);
  VideoDownloader::touch();
  // One hour short of a day, so the copy counts as fresh; the tests of a stale copy use 25.
  ageBy(marker(), 23);
  auto before = modified(marker());
  auto got = VideoDownloader::shared().ready();
  EXPECT_EQ(got.tool, VideoDownloader::tool());
  EXPECT_TRUE(got.own);
  EXPECT_EQ(site.count("SHA2-256SUMS"), 0);
  // Serving the fresh copy must not renew the marker, or a tool in daily use would never be
  // checked again.
  EXPECT_EQ(modified(marker()), before);
}

TEST_F(Downloader, AStaleMarkerWithoutTheNetworkKeepsTheOldCopyAndItsDate) {
  // Stands for a machine without a network: nothing is expected to listen on port 1, so the
  // connection fails at once.
  ScopedEnv away{"KORVESSAN_YTDLP_RELEASE", "https://127.0.0.1:1/"};
  writeText(VideoDownloader::tool(), "#!/bin/sh\n", true);
  VideoDownloader::touch();
  ageBy(marker(), 25);
  auto before = modified(marker());
  auto got = VideoDownloader::shared().ready();
  EXPECT_EQ(got.tool, VideoDownloader::tool());
  EXPECT_TRUE(got.own);
  // The old date stays, so the failed check isn't taken for a successful one and the marker is
  // still stale.
  EXPECT_EQ(modified(marker()), before);
  auto warnings = logs(KorvessanLog::Level::warning);
  ASSERT_EQ(warnings.size(), 1u);
  // The end of the message is the network error, whose wording varies, so only its beginning is
  // compared.
  EXPECT_EQ(warnings[0].rfind("Couldn’t bring yt-dlp up to date: Couldn’t reach yt-dlp’s release: ", 0), 0u)
      << warnings[0];
}

TEST_F(Downloader, WithoutAnyCopyTheInstalledOneServesElseNone) {
  ScopedEnv away{"KORVESSAN_YTDLP_RELEASE", "https://127.0.0.1:1/"};
  writeText(folder / "bin/yt-dlp", "#!/bin/sh\n", true);
  {
    // The search has to pass a folder that doesn't exist and an empty entry before it reaches the
    // installed copy.
    ScopedEnv path{"PATH", (folder / "empty").string() + "::" + (folder / "bin").string()};
    auto got = VideoDownloader::shared().ready();
    EXPECT_EQ(got.tool, folder / "bin/yt-dlp");
    // Tells the caller that this copy belongs to the machine and isn't the one kept in the tools
    // folder.
    EXPECT_FALSE(got.own);
  }
  // The inner variable has ended with its block, and now no folder in PATH holds a copy, so the
  // error is all that's left.
  ScopedEnv path{"PATH", (folder / "empty").string()};
  try {
    VideoDownloader::shared().ready();
    ADD_FAILURE() << "found one";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "downloader_unavailable");
    EXPECT_EQ(e.message().rfind("Korvessan couldn’t get yt-dlp, the downloader it uses for video links: Couldn’t "
                                "reach yt-dlp’s release: ",
                                0),
              0u)
        << e.message();
    EXPECT_TRUE(
        e.message().ends_with(". Check the internet connection and try again, or drop the video file in "
                              "instead."))
        << e.message();
  }
  EXPECT_FALSE(fs::exists(VideoDownloader::tool()));
}

TEST_F(Downloader, ANewCopyIsVerifiedWrittenRunnableAndLoggedInWholeMegabytes) {
  std::string program = "#!/bin/sh\necho fresh\n";
  // Pads the script to an exact size: two bytes go to the # and the line feed, the rest to a
  // comment that does nothing when the script is run.
  program += "#" + std::string(5'999'999 - program.size() - 2, 'x') + "\n";
  ASSERT_EQ(program.size(), 5'999'999u);
  publish(program);
  // No copy and no marker exist yet, so this call has to fetch both the sums and the program.
  auto got = VideoDownloader::shared().ready();
  EXPECT_TRUE(got.own);
  EXPECT_EQ(readText(VideoDownloader::tool()), program);
  struct stat info {};
  ASSERT_EQ(::stat(VideoDownloader::tool().c_str(), &info), 0);
  // The mask keeps the permission and special bits and drops the file type, so the mode must be
  // exactly 0755.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // The program is written under this name first, so it must be gone once the copy has its final
  // name.
  EXPECT_FALSE(fs::exists(folder / "tools/yt-dlp.incoming"));
  EXPECT_TRUE(fs::exists(marker()));
  // One byte short of six million is logged as 5 MB, which shows that megabytes are rounded down.
  EXPECT_EQ(logs(KorvessanLog::Level::info),
            std::vector<std::string>{"Got yt-dlp from its newest release (5 MB, checksum matched)"});
  for (const auto& agent : site.agents) EXPECT_EQ(agent, "Korvessan");
  // A day later the same release is current: the program isn't fetched again.
  ageBy(marker(), 25);
  auto before = modified(marker());
  VideoDownloader::shared().ready();
  // The second check reads the sums again, finds that the digest of the copy on disk matches, and
  // renews the marker without another download.
  EXPECT_EQ(site.count(VideoDownloader::programName()), 1);
  EXPECT_EQ(site.count("SHA2-256SUMS"), 2);
  EXPECT_GT(modified(marker()), before);
}

TEST_F(Downloader, ACurrentCopyIsOnlyMarked) {
  writeText(VideoDownloader::tool(), "#!/bin/sh\necho current\n", true);
  publish("#!/bin/sh\necho current\n");
  // Called directly, this checks the release whatever the marker says. The copy's digest equals
  // the published one, so marking it is all that remains.
  VideoDownloader::bringUpToDate();
  EXPECT_EQ(site.count("SHA2-256SUMS"), 1);
  EXPECT_EQ(site.count(VideoDownloader::programName()), 0);
  EXPECT_TRUE(fs::exists(marker()));
}

TEST_F(Downloader, TwoMismatchesFetchEachFileTwiceAndWriteNothing) {
  writeText(VideoDownloader::tool(), "#!/bin/sh\necho old\n", true);
  // The digest has the right length and form but belongs to other content, so the list reads well
  // and only the comparison fails.
  publish("#!/bin/sh\necho tampered\n", std::string(64, 'a'));
  try {
    VideoDownloader::bringUpToDate();
    ADD_FAILURE() << "installed";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "downloader_unverified");
    EXPECT_EQ(e.message(), "The download didn’t match the checksum yt-dlp published.");
  }
  // After a mismatch both files are fetched once more, the list as well as the program, and a
  // second mismatch ends the update.
  EXPECT_EQ(site.count("SHA2-256SUMS"), 2);
  EXPECT_EQ(site.count(VideoDownloader::programName()), 2);
  // The old copy stays in use, and no marker is written, so the next call will check again.
  EXPECT_EQ(readText(VideoDownloader::tool()), "#!/bin/sh\necho old\n");
  EXPECT_FALSE(fs::exists(folder / "tools/yt-dlp.incoming"));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Downloader, TheReleasesOwnRefusalsNameTheirFile) {
  struct Case {
    std::function<void()> setUp;
    std::string code, message;
  };
  const std::string name = VideoDownloader::programName();
  // The cases run in order on one site, each replacing the list. The first has no line for this
  // machine's file. The second has one, but the program itself was never published, so its request
  // gets the 404.
  const std::vector<Case> cases{
      {[&] { site.publish("SHA2-256SUMS", std::string(64, 'b') + "  yt-dlp_macos\n"); }, "downloader_unverified",
       "yt-dlp’s release has no checksum for " + name + "."},
      {[&] { site.publish("SHA2-256SUMS", std::string(64, 'b') + "  " + name + "\n"); }, "downloader_unavailable",
       "GitHub answered 404 for " + name + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    c.setUp();
    try {
      VideoDownloader::bringUpToDate();
      ADD_FAILURE() << "installed";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_FALSE(fs::exists(VideoDownloader::tool()));
  }
}

TEST_F(Downloader, TwoCallersWhileStaleShareOneUpdate) {
  publish("#!/bin/sh\necho shared\n");
  {
    // The hold is set before the first caller starts, so its request for the sums can't slip past.
    std::lock_guard g(site.lock);
    site.holdSums = true;
  }
  // Each thread writes only its own element, and both are read after the joins, so the vector
  // needs no lock.
  std::vector<VideoDownloader::Ready> got(2);
  std::thread first([&] { got[0] = VideoDownloader::shared().ready(); });
  {
    std::unique_lock g(site.lock);
    // Once this holds, the first caller is in the middle of its update, and the second is sure to
    // start during or after it.
    ASSERT_TRUE(site.changed.wait_for(g, 60s, [&] { return site.waiting == 1; }));
  }
  std::thread second([&] { got[1] = VideoDownloader::shared().ready(); });
  // However late the second caller comes, one release check serves both.
  std::this_thread::sleep_for(200ms);
  site.release();
  first.join();
  second.join();
  EXPECT_EQ(site.count("SHA2-256SUMS"), 1);
  EXPECT_EQ(site.count(VideoDownloader::programName()), 1);
  for (const auto& g : got) {
    EXPECT_EQ(g.tool, VideoDownloader::tool());
    EXPECT_TRUE(g.own);
  }
}

TEST_F(Downloader, OnlyVerifiedHttpsIsFetched) {
  // The body itself doesn't matter. The path has to be published because the site looks for a
  // redirect only on files it has.
  site.publish("SHA2-256SUMS", "sums");
  // A plain HTTP site that would answer anything.
  httplib::Server plain;
  // Raised on the plain server's threads and read by the test, hence atomic.
  std::atomic<int> plainRequests{0};
  plain.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++plainRequests;
    response.set_content("sums", "text/plain");
  });
  int plainPort = plain.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::sleep_for(1ms);
  const std::string plainRoot = "http://127.0.0.1:" + std::to_string(plainPort) + "/";
  {
    std::lock_guard g(site.lock);
    site.redirects[std::string(kDownloads) + "SHA2-256SUMS"] = plainRoot + "sums";
  }
  struct Case {
    std::string name;
    std::function<void()> setUp;
    std::string url;
  };
  // The last case takes the trusted certificate away and nothing puts it back within the loop, so
  // cases that need it must stand above it.
  const std::vector<Case> cases{
      {"plain http", [] {}, plainRoot + "SHA2-256SUMS"},
      {"a redirect to http", [] {}, VideoDownloader::release() + "SHA2-256SUMS"},
      {"an unknown certificate", [] { VideoDownloader::setTrustedCertificates(std::nullopt); },
       VideoDownloader::release() + "SHA2-256SUMS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    try {
      VideoDownloader::fetch(c.url);
      ADD_FAILURE() << "fetched";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "downloader_unreachable") << e.message();
    }
  }
  // A fetch that asked the plain server and then threw would pass the checks above; only this
  // count shows that it was never contacted, not even through the redirect.
  EXPECT_EQ(plainRequests.load(), 0);
  // The serving thread returns only after stop, so joining first would wait for ever.
  plain.stop();
  serving.join();
}

TEST_F(Downloader, APlantedLinkInPlaceOfTheIncomingFileIsRefused) {
  publish("#!/bin/sh\necho fresh\n");
  writeText(folder / "elsewhere", "keep me");
  fs::create_directories(folder / "tools");
  // Opening this name in the usual way would follow the link and overwrite the file it points to.
  fs::create_symlink(folder / "elsewhere", folder / "tools/yt-dlp.incoming");
  try {
    VideoDownloader::bringUpToDate();
    ADD_FAILURE() << "installed";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "write_failed");
  }
  // The error alone isn't enough: the linked file must be untouched as well.
  EXPECT_EQ(readText(folder / "elsewhere"), "keep me");
  EXPECT_FALSE(fs::exists(VideoDownloader::tool()));
}

TEST_F(Downloader, ACopyThatFailsHalfWayLeavesNoIncomingFile) {
  // At about one megabyte the program is far beyond the limit of 65536 bytes set below, so writing
  // it breaks off part way.
  std::string program = "#!/bin/sh\necho fresh\n#" + std::string(1'000'000, 'x') + "\n";
  publish(program);
  // Files of this process stop at 64 KB, as a full disk would stop them.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Only the soft limit is lowered. Lowering the hard one couldn't be undone by an ordinary
  // process, and the rest of the run would keep it.
  rlimit small{65536, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The error is kept and judged later, so the limit and the signal handler are put back before a
  // failed assertion can leave the test.
  std::optional<KorvessanError> failed;
  try {
    VideoDownloader::bringUpToDate();
  } catch (const KorvessanError& e) {
    failed = e;
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  // Restored after the limit. While the limit is low, the signal's default action would end the
  // process on a write that is too long.
  std::signal(SIGXFSZ, previous);
  ASSERT_TRUE(failed) << "installed";
  EXPECT_EQ(failed->code(), "write_failed");
  EXPECT_FALSE(fs::exists(folder / "tools/yt-dlp.incoming"));
  EXPECT_FALSE(fs::exists(VideoDownloader::tool()));
}

// Another process installing holds the tools' lock: this one's copy waits for
// it rather than cutting the other's incoming file short, then installs whole.
TEST_F(Downloader, AnInstallWaitsForAnotherProcesssInstall) {
  // Large enough that a copy cut short would differ from it in the final comparison.
  const std::string program = "#!/bin/sh\necho mine\n#" + std::string(1'000'000, 'x') + "\n";
  publish(program);
  fs::create_directories(folder / "tools");
  // A lock taken through a description of its own conflicts as another process's would.
  const int other = ::open((folder / "tools/yt-dlp.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  // Taken before the updating thread starts, so that thread can't get the lock first.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  // Plays the other install's unfinished file, which must stay as it is for as long as the lock is
  // held.
  writeText(folder / "tools/yt-dlp.incoming", "the other install's half");
  // Written by the thread and read only after the join, so it needs no lock of its own.
  std::optional<KorvessanError> failed;
  std::thread updating([&] {
    try {
      VideoDownloader::bringUpToDate();
    } catch (const KorvessanError& e) {
      failed = e;
    }
  });
  while (site.count(VideoDownloader::programName()) == 0) std::this_thread::sleep_for(5ms);
  // By now the program has been requested. The pause gives an install that didn't wait the time to
  // overwrite the file, which the next check would catch.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readText(folder / "tools/yt-dlp.incoming"), "the other install's half");
  EXPECT_FALSE(fs::exists(VideoDownloader::tool()));
  ::close(other);
  updating.join();
  ASSERT_FALSE(failed) << failed->message();
  // The whole program is there, so the half left by the other install was replaced and not added
  // to.
  EXPECT_EQ(readText(VideoDownloader::tool()), program);
}

TEST(DownloaderSums, TheSumsListIsReadAsTheCommonToolsWriteIt) {
  const std::string digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  std::string upper = digest;
  // toupper is undefined for negative values, so each character is made unsigned first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string text;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases{
      {digest + "  yt-dlp_linux\n", digest},
      {digest + " *yt-dlp_linux\n", digest},                  // binary mode
      {upper + "  yt-dlp_linux\r\n", digest},                 // upper case, CRLF
      {digest + "  yt-dlp_linux extra\n", std::nullopt},      // three pieces
      {digest.substr(1) + "  yt-dlp_linux\n", std::nullopt},  // 63 digits
      {digest + "  YT-DLP_LINUX\n", std::nullopt},            // the name's case counts
      {digest + "  yt-dlp_linux_aarch64\n", std::nullopt},
      {"abc  yt-dlp_linux\n" + digest + "  yt-dlp_linux\n", digest},                  // a later line still counts
      {std::string(64, 'f') + "  yt-dlp\u2028" + digest + "  yt-dlp_linux", digest},  // line separator
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A digest is returned in lower case even when the list has it in upper case. Lines that don't
    // fit are passed over and the search goes on, as the row with abc shows, and nothing is
    // returned only when no line fits.
    EXPECT_EQ(VideoDownloader::checksum("yt-dlp_linux", c.text), c.found);
  }
  EXPECT_EQ(VideoDownloader::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace korvessan
