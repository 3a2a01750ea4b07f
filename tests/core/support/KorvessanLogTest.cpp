#include "core/support/KorvessanLog.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace korvessan::korvessanlogtest {
using korvessan::testing::ScopedEnv;
using korvessan::testing::TestFolder;
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

Clock::time_point at(int64_t millis) {
  return Clock::time_point(std::chrono::milliseconds(millis));
}

class LogTest : public ::testing::Test {
protected:
  TestFolder tmp;
  fs::path logs = tmp / "state/nested/log";
  ScopedEnv logDir{"KORVESSAN_LOG_DIR", logs.string()};
  void TearDown() override { KorvessanLog::setObserver(nullptr); }
};

}  // namespace

TEST_F(LogTest, LinesHaveTheExactFormat) {
  auto before = KorvessanLog::stamp(Clock::now());
  KorvessanLog::info("Opened", "app");
  KorvessanLog::warning("two\nline\nfeeds and a \r return", "editor");
  KorvessanLog::error("Broke", "media");
  auto after = KorvessanLog::stamp(Clock::now());

  std::string label = "core_tests[" + std::to_string(::getpid()) + "]";
  EXPECT_EQ(KorvessanLog::processLabel(), label);
  std::string text = readFile(logs / "Korvessan.log");
  const std::string expected[] = {
      " " + label + " INFO [app] Opened\n",
      " " + label + " WARNING [editor] two \u23CE line \u23CE feeds and a \r return\n",
      " " + label + " ERROR [media] Broke\n",
  };
  size_t pos = 0;
  for (const auto& rest : expected) {
    SCOPED_TRACE(rest);
    ASSERT_LE(pos + 24, text.size());
    std::string stamp = text.substr(pos, 24);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(text.substr(pos + 24, rest.size()), rest);
    pos += 24 + rest.size();
  }
  EXPECT_EQ(pos, text.size());
}

TEST(KorvessanLog, StampsAndLevels) {
  EXPECT_EQ(KorvessanLog::stamp(at(0)), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(KorvessanLog::stamp(at(1767323045678)), "2026-01-02T03:04:05.678Z");
  EXPECT_EQ(KorvessanLog::stamp(at(-1)), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(KorvessanLog::levelFromRaw("warning"), KorvessanLog::Level::warning);
  EXPECT_EQ(KorvessanLog::levelFromRaw("Warning"), std::nullopt);
  EXPECT_EQ(KorvessanLog::fileWord(KorvessanLog::Level::error), "ERROR");
}

TEST(KorvessanLog, RedactsKeysTokensAndPasswords) {
  const std::string dots = "\u2022\u2022\u2022";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"key sk-or-v1-abc here", "key " + dots + " here"},
      {"short sk-or-x", "short " + dots},
      {"provider sk-abcdefghijklmnopqrstuvwxyz", "provider " + dots},
      {"too short sk-abcdefghijklmnopqrs", "too short sk-abcdefghijklmnopqrs"},
      {"Authorization: Bearer abc.DEF-123_x", "Authorization: " + dots},
      {"bearer\teyJ0eXAi+Zm9v/YmFy==; next", dots + "; next"},
      {"google AIzaSyA1234567890abcdefghijklmnopqrstu end", "google " + dots + " end"},
      {"fetch https://me:s3cret@example.com/x", "fetch https://" + dots + "@example.com/x"},
      {"plain https://example.com/a@b and mail a@b.c", "plain https://example.com/a@b and mail a@b.c"},
      {"header x-api-key: abc123XYZ, next", "header x-api-key: " + dots + ", next"},
      {"{\"X-Api-Key\": \"abc123\"}", "{\"X-Api-Key\": \"" + dots + "\"}"},
      {"nothing secret \u00e9 here", "nothing secret \u00e9 here"},
      {"Invalid API key provided: sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWxYz-0123", "Invalid API key provided: " + dots},
      {"id AKIAIOSFODNN7EXAMPLE used", "id " + dots + " used"},
      {"temporary ASIAY34FZKBOKMUTVV7A.", "temporary " + dots + "."},
      {"pair AKIAIOSFODNN7EXAMPLE wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY end", "pair " + dots + " end"},
      // The secret goes after whatever separates it from its id.
      {"pair AKIAIOSFODNN7EXAMPLE / wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY end", "pair " + dots + " end"},
      {"AKIAIOSFODNN7EXAMPLE|wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", dots},
      {"AKIAIOSFODNN7EXAMPLE — wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY.", dots + "."},
      {"ASIAY34FZKBOKMUTVV7A\t->\t+JalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", dots},
      {"[\"AKIAIOSFODNN7EXAMPLE\", \"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\"]", "[\"" + dots + "\"]"},
      {"AKIAIOSFODNN7EXAMPLE\n\nwJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\n", dots + "\n"},
      {"aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "aws_secret_access_key = " + dots},
      {"{\"SecretAccessKey\":\"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\"}", "{\"SecretAccessKey\":\"" + dots + "\"}"},
      {"AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "AWS_SECRET_ACCESS_KEY=" + dots},
      // Not keys: a longer run of capitals, a commit id, a word that only starts alike.
      {"AKIAIOSFODNN7EXAMPLEX and ASIAN", "AKIAIOSFODNN7EXAMPLEX and ASIAN"},
      {"commit 0123456789abcdef0123456789abcdef01234567", "commit 0123456789abcdef0123456789abcdef01234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(KorvessanLog::redact(c.in), c.out);
  }
}

TEST_F(LogTest, ObserverAndFileGetTheRedactedMessage) {
  std::vector<std::string> seen;
  KorvessanLog::setObserver([&](KorvessanLog::Level level, const std::string& category, const std::string& message) {
    seen.push_back(std::string(KorvessanLog::rawValue(level)) + "|" + category + "|" + message);
  });
  KorvessanLog::warning("token Bearer abc", "tools");
  KorvessanLog::setObserver(nullptr);
  KorvessanLog::info("unseen", "tools");
  EXPECT_EQ(seen, std::vector<std::string>{"warning|tools|token \u2022\u2022\u2022"});
  auto lines = KorvessanLog::tail(5);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("WARNING [tools] token \u2022\u2022\u2022")) << lines[0];
}

TEST_F(LogTest, FolderAndFileAreOwnerOnly) {
  KorvessanLog::info("first", "app");
  struct stat st {};
  ASSERT_EQ(::stat(logs.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((logs / "Korvessan.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A folder that belongs to someone else is never written into.
  if (::geteuid() == 0) {
    fs::path foreign = tmp / "foreign";
    fs::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    ScopedEnv other("KORVESSAN_LOG_DIR", foreign.string());
    KorvessanLog::info("not here", "app");
    EXPECT_FALSE(fs::exists(foreign / "Korvessan.log"));
  }
}

TEST_F(LogTest, DirectoryChoice) {
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  ScopedEnv testing("KORVESSAN_TESTING", "1");
  {
    ScopedEnv empty("KORVESSAN_LOG_DIR", "");
    EXPECT_EQ(KorvessanLog::directory(), tmp / "KorvessanTestLogs");
    EXPECT_EQ(KorvessanLog::previousFile(), tmp / "KorvessanTestLogs/Korvessan.1.log");
  }
  {
    ScopedEnv notTesting("KORVESSAN_TESTING", std::nullopt);
    ScopedEnv unset("KORVESSAN_LOG_DIR", std::nullopt);
    ScopedEnv state("XDG_STATE_HOME", "/st");
    EXPECT_EQ(KorvessanLog::file(), "/st/Korvessan/log/Korvessan.log");
  }
  EXPECT_EQ(KorvessanLog::directory(), logs);
}

TEST_F(LogTest, RotatesOnlyPastTheLimit) {
  fs::create_directories(logs);
  for (uintmax_t size : {KorvessanLog::rotationBytes, KorvessanLog::rotationBytes + 1}) {
    SCOPED_TRACE(size);
    writeFile(logs / "Korvessan.1.log", "older\n");
    writeFile(logs / "Korvessan.log", std::string(size, 'x'));
    KorvessanLog::info("next", "app");
    std::string current = readFile(logs / "Korvessan.log");
    if (size == KorvessanLog::rotationBytes) {
      EXPECT_EQ(current.substr(0, size), std::string(size, 'x'));
      EXPECT_TRUE(current.ends_with("INFO [app] next\n"));
      EXPECT_LT(current.size(), size + 200);
      EXPECT_EQ(readFile(logs / "Korvessan.1.log"), "older\n");
    } else {
      EXPECT_TRUE(current.ends_with("INFO [app] next\n"));
      EXPECT_LT(current.size(), 200u);
      EXPECT_EQ(fs::file_size(logs / "Korvessan.1.log"), size);
    }
  }
}

TEST_F(LogTest, PruneDropsOnlyLeadingOldLines) {
  fs::create_directories(logs);
  auto now = at(1767323045678);
  auto day = std::chrono::hours(24);
  std::string old1 = KorvessanLog::stamp(now - 40 * day) + " app[1] INFO [app] old\n";
  std::string old2 = KorvessanLog::stamp(now - 31 * day) + " app[1] INFO [app] old too\n";
  std::string fresh = KorvessanLog::stamp(now - 29 * day) + " app[1] INFO [app] fresh\n";
  writeFile(logs / "Korvessan.log", old1 + "\n" + old2 + fresh + old1);
  writeFile(logs / "Korvessan.1.log", old1 + old2);
  writeFile(logs / "untouched.log", fresh);
  writeFile(logs / "other.txt", old1);
  writeFile(logs / "bad.log", old1 + "\xff\n");
  auto untouchedTime = fs::last_write_time(logs / "untouched.log") - std::chrono::hours(1);
  fs::last_write_time(logs / "untouched.log", untouchedTime);

  KorvessanLog::prune(logs, now);
  EXPECT_EQ(readFile(logs / "Korvessan.log"), fresh + old1);
  EXPECT_FALSE(fs::exists(logs / "Korvessan.1.log"));
  EXPECT_EQ(fs::last_write_time(logs / "untouched.log"), untouchedTime);
  EXPECT_EQ(readFile(logs / "other.txt"), old1);
  EXPECT_EQ(readFile(logs / "bad.log"), old1 + "\xff\n");
  KorvessanLog::prune(tmp / "missing", now);  // an unlistable folder is no failure
}

// Another program holding the log folder's lock (one stopped halfway
// through a line keeps it for good) holds no line back for long: each goes
// out whole without it, and the next one that finds the lock free takes it
// again.
TEST_F(LogTest, ALockAnotherProgramKeepsHoldsNoLineBack) {
  KorvessanLog::info("before", "app");
  const int held = ::open((logs / ".Korvessan.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto logged = std::async(std::launch::async, [] {
    for (int i = 0; i < 20; ++i) KorvessanLog::warning("while held " + std::to_string(i), "app");
  });
  EXPECT_EQ(logged.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the lines waited for the lock";
  ::close(held);
  logged.wait();
  KorvessanLog::info("after", "app");
  const std::string text = readFile(logs / "Korvessan.log");
  for (const std::string line : {"before", "while held 0", "while held 19", "after"})
    EXPECT_NE(text.find("] " + line + "\n"), std::string::npos) << line;
}

// Only a plain file is ever the log: a named pipe (read or not), a socket, a
// link to a device or a folder in its place holds no entry back, gets no
// byte, and is said once on standard error; once a plain file can be made
// there again, lines reach it.
TEST_F(LogTest, AnythingButAPlainFileInTheLogsPlaceIsPassedOverAndSaidOnce) {
  fs::create_directories(logs);
  const fs::path place = logs / "Korvessan.log";
  struct Case {
    const char* name;
    const char* kind;
    // Puts the thing in the log's place; answers a descriptor the test reads
    // it by, or -1.
    std::function<int()> make;
  };
  const Case cases[] = {
      {"a named pipe nobody reads", "a named pipe",
       [&] {
         EXPECT_EQ(::mkfifo(place.c_str(), 0600), 0);
         return -1;
       }},
      {"a named pipe with a reader", "a named pipe",
       [&] {
         EXPECT_EQ(::mkfifo(place.c_str(), 0600), 0);
         return ::open(place.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       }},
      {"a socket", "a socket",
       [&] {
         const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, place.c_str(), sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         EXPECT_EQ(::listen(s, 1), 0);
         return s;
       }},
      {"a link to a device", "a link",
       [&] {
         fs::create_symlink("/dev/full", place);
         return -1;
       }},
      {"a folder", "a folder",
       [&] {
         fs::create_directory(place);
         return -1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int reader = c.make();
    ::testing::internal::CaptureStderr();
    auto logged = std::async(std::launch::async, [] {
      KorvessanLog::info("first", "app");
      KorvessanLog::warning("second", "app");
    });
    const bool answered = logged.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // A writer held in its open is let go by a reader, kept till it has written.
    const int rescue = answered ? -1 : ::open(place.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    logged.get();
    if (rescue >= 0) ::close(rescue);
    auto tailed = std::async(std::launch::async, [] { return KorvessanLog::tail(5); });
    const bool tailedInTime = tailed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // A reader held in its open is let go by a writer that is gone at once.
    if (!tailedInTime) ::close(::open(place.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    const std::vector<std::string> tail = tailed.get();
    EXPECT_TRUE(tailedInTime) << "the tail waited on what is in the log's place";
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(answered) << "logging waited on what is in the log's place";
    EXPECT_TRUE(tail.empty());
    EXPECT_EQ(said,
              "Korvessan: " + place.string() + " is " + c.kind + ", not a plain file, so nothing is logged there.\n");
    if (reader >= 0) {
      char byte = 0;
      if (c.kind == std::string("a named pipe")) {
        EXPECT_LE(::read(reader, &byte, 1), 0) << "a line reached the pipe";
      }
      ::close(reader);
    }
    EXPECT_EQ(fs::symlink_status(place).type() == fs::file_type::regular, false);
    fs::remove(place);
    KorvessanLog::info("plain again", "app");
    EXPECT_TRUE(readFile(place).ends_with("INFO [app] plain again\n"));
    fs::remove(place);
  }
  // Pruning reads only plain files too.
  ASSERT_EQ(::mkfifo((logs / "Korvessan.1.log").c_str(), 0600), 0);
  auto pruned = std::async(std::launch::async, [&] { KorvessanLog::prune(logs, Clock::now()); });
  const bool prunedInTime = pruned.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!prunedInTime) ::close(::open((logs / "Korvessan.1.log").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  pruned.wait();
  EXPECT_TRUE(prunedInTime) << "pruning waited on a named pipe";
}

// A folder in the previous file's place, empty or not, leaves the log
// nowhere to be moved aside: that is said once on standard error, the log
// keeps its newest lines, whole, within the rotation's size, and the folder
// is left as it is; once the log can be moved aside again, it is, and a
// folder put there later is said again.
TEST_F(LogTest, ALogThatCantBeMovedAsideIsSaidOnceAndStaysWithinItsSize) {
  fs::create_directories(logs);
  const fs::path current = logs / "Korvessan.log", previous = logs / "Korvessan.1.log";
  const std::string entry(30'000, 'e');
  const std::string said = "Korvessan: " + current.string() + " can’t be moved aside to " + previous.string() +
                           ", which is a folder, so its oldest lines are dropped to keep it within 5,000,000 bytes.\n";
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "an empty folder" : "a folder with a file in it");
    std::string older;
    for (int i = 0; older.size() <= KorvessanLog::rotationBytes; ++i) older += "older line " + std::to_string(i) + "\n";
    writeFile(current, older);
    fs::create_directory(previous);
    if (!empty) writeFile(previous / "kept.txt", "kept");
    ::testing::internal::CaptureStderr();
    uintmax_t largest = 0;
    for (int i = 0; i < 200; ++i) {
      KorvessanLog::info(std::to_string(i) + " " + entry, "app");
      largest = std::max(largest, fs::file_size(current));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), said);
    EXPECT_LE(largest, KorvessanLog::rotationBytes + entry.size() + 100);
    const std::string text = readFile(current);
    EXPECT_TRUE(text.ends_with("INFO [app] 199 " + entry + "\n"));
    // From a whole line on: each is one of ours.
    std::istringstream lines(text);
    int ours = 0, others = 0;
    for (std::string line; std::getline(lines, line);)
      ++(line.size() > 24 && line[23] == 'Z' && line.find(" INFO [app] ") != std::string::npos && line.ends_with(entry)
             ? ours
             : others);
    EXPECT_GT(ours, 80);
    EXPECT_EQ(others, 0);
    EXPECT_TRUE(fs::is_directory(previous));
    if (!empty) {
      EXPECT_EQ(readFile(previous / "kept.txt"), "kept");
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(logs)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".Korvessan.lock", "Korvessan.1.log", "Korvessan.log"}));
    // Moved aside again once it can be.
    fs::remove_all(previous);
    writeFile(current, std::string(KorvessanLog::rotationBytes + 1, 'x'));
    KorvessanLog::info("rotated", "app");
    EXPECT_EQ(fs::file_size(previous), KorvessanLog::rotationBytes + 1);
    EXPECT_TRUE(readFile(current).ends_with("INFO [app] rotated\n"));
    fs::remove(previous);
  }
}

TEST_F(LogTest, TailSkipsBlankLines) {
  EXPECT_TRUE(KorvessanLog::tail(3).empty()) << "no file yet";
  fs::create_directories(logs);
  writeFile(logs / "Korvessan.log", "a\n\nb\n\n");
  EXPECT_TRUE(KorvessanLog::tail(0).empty());
  EXPECT_EQ(KorvessanLog::tail(3), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(KorvessanLog::tail(1), (std::vector<std::string>{"b"}));
}

}  // namespace korvessan::korvessanlogtest
