#include "core/store/SharedSettings.hpp"
#include "core/support/CrashReporting.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace korvessan;
namespace fs = std::filesystem;
using CrashReporting::Date;

namespace {

fs::path makeTempDir(const char* stem) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + ".XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  return tmpl;
}

TEST(CrashReportingScrub, HidesHomeOtherUsersNamesAndKeys) {
  const std::vector<std::string> names = {"ola", "Ola Lind", "ola"};
  struct Case {
    const char* text;
    const char* home;
    const char* scrubbed;
  } cases[] = {
      {"open /Users/ola/Movies/a.mov failed for Ola Lind", "/Users/ola", "open ~/Movies/a.mov failed for [you]"},
      {"copied from /Users/sam/clip.mov", "/Users/ola", "copied from /Users/[you]/clip.mov"},
      {"OLA asked; Ola's take", "/Users/ola", "[you] asked; [you]'s take"},
      {"Cola and Olaf", "/Users/ola", "Cola and Olaf"},
      {"open /home/ola/Videos/a.mov, not /home/sam/x or '/home/kim'", "/home/ola",
       "open ~/Videos/a.mov, not /home/[you]/x or '/home/[you]'"},
      // A home of one character is never replaced; the folder rule still applies.
      {"/Users/ola/a and /b", "/", "/Users/[you]/a and /b"},
      {"token Bearer abc.DEF-123 for ola", "/home/ola", "token ••• for [you]"},
      {"ølaf and ola: ola1 ola", "/home/ola", "ølaf and [you]: ola1 [you]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CrashReporting::scrub(c.text, c.home, names), c.scrubbed);
  }
  // Names of one or two characters stay; pattern characters in a name are literal.
  EXPECT_EQ(CrashReporting::scrub("Al and Jo met a.b+c and abxbc", "/home/al", {"Al", "Jo", "a.b+c", "b.b"}),
            "Al and Jo met [you] and abxbc");
}

TEST(CrashReportingGate, KeysFoldIdsAndNumbers) {
  EXPECT_EQ(CrashReporting::kind("media", "Export failed after 12 s"), "media: Export failed after # s");
  EXPECT_EQ(CrashReporting::kind("media", "Export failed after 7.5 s"), "media: Export failed after # s");
  EXPECT_EQ(CrashReporting::kind("store", "No clip 3f2a9c1e-7b4d-4e8a-9c0d-1234567890ab here"),
            "store: No clip # here");
  std::string a(140, 'x'), b(140, 'x');
  a.append(" first");
  b.append(" second");
  EXPECT_EQ(CrashReporting::kind("k", a), CrashReporting::kind("k", b));
  // 140 user-perceived characters, not bytes.
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += "é";
  EXPECT_EQ(CrashReporting::kind("k", wide), "k: " + CrashReporting::firstCharacters(wide, 140));
  EXPECT_EQ(CrashReporting::firstCharacters(wide, 140).size(), 280u);
}

TEST(CrashReportingGate, AdmitsEachKeyOnceAndTwentyInAll) {
  CrashReporting::ErrorGate gate(CrashReporting::errorsPerRun);
  EXPECT_TRUE(gate.admits("media", "Export failed after 12 s"));
  EXPECT_FALSE(gate.admits("media", "Export failed after 7 s"));
  EXPECT_TRUE(gate.admits("store", "Export failed after 12 s"));
  for (int i = 2; i < 20; ++i) EXPECT_TRUE(gate.admits("k" + std::to_string(i), "m")) << i;
  EXPECT_FALSE(gate.admits("new", "never seen"));

  // Many threads at once still admit exactly the limit.
  CrashReporting::ErrorGate shared(20);
  std::atomic<int> admitted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        admitted += shared.admits("t" + std::to_string(t % 4), "key" + std::string(1, 'a' + i % 26));
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(admitted.load(), 20);
}

TEST(CrashReportingSettings, SwitchAndHandledThroughLiveInTheSharedSuite) {
  fs::path dir = makeTempDir("crash-settings");
  auto store = std::make_shared<SettingsStore>(dir / "shared.json");
  SharedSettings::setDefaults(store);
  EXPECT_FALSE(CrashReporting::sends());
  CrashReporting::setSends(true);
  EXPECT_TRUE(CrashReporting::sends());
  EXPECT_EQ(store->boolean("sendsCrashReports"), true);

  EXPECT_FALSE(CrashReporting::handledThrough());
  Date when{std::chrono::nanoseconds(1765912345123456789LL)};
  CrashReporting::setHandledThrough(when);
  EXPECT_EQ(CrashReporting::handledThrough(), when);
  CrashReporting::setHandledThrough(std::nullopt);
  EXPECT_FALSE(store->contains("crashReportsHandledThrough"));
  store->set("crashReportsHandledThrough", std::string("yesterday"));
  EXPECT_FALSE(CrashReporting::handledThrough());
  store->set("sendsCrashReports", std::int64_t{1});
  EXPECT_FALSE(CrashReporting::sends());
  SharedSettings::setDefaults(nullptr);
  fs::remove_all(dir);
}

class CrashFolder : public ::testing::Test {
protected:
  void SetUp() override { dir = makeTempDir("crash-files"); }
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& text, Date date) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    setDate(p, date);
    return p;
  }
  static void setDate(const fs::path& p, Date date) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    utimensat(AT_FDCWD, p.c_str(), times, 0);
  }
  fs::path dir;
  Date base{std::chrono::seconds(1'765'000'000)};
};

TEST_F(CrashFolder, ListsOurCrashesAndTheirChildrenOldestFirst) {
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  auto app = write("a.ips", "{\"app_name\":\"Korvessan\"}\n{\"procName\":\"Korvessan\"}", base + seconds(30));
  auto cli = write("b.ips", "\n\n{\"name\":\"korvessan\"}\n{\"x\":1}", base + seconds(10));
  auto child = write("c.ips", "{\"name\":\"x\"}\n{\"procName\":\"whisper\",\"parentProc\":\"Korvessan\"}",
                     base + nanoseconds(1));
  auto broken = write("d.ips", "{\"app_name\":\"KorvessanApp\",\"name\":\"other\"}\n{not json", base + seconds(20));
  write("exact.ips", "{\"app_name\":\"Korvessan\"}", base);
  write("caps.IPS", "{\"app_name\":\"Korvessan\"}", base + seconds(5));
  write("other.ips", "{\"app_name\":\"Safari\"}\n{\"procName\":\"Safari\",\"parentProc\":\"launchd\"}",
        base + seconds(5));
  write("number.ips", "{\"app_name\":7,\"name\":\"korvessan\"}\n{\"procName\":null}", base + seconds(40));
  write("array.ips", "[1]\n{\"procName\":\"korvessan\"}", base + seconds(5));
  write("bad-utf8.ips", "{\"app_name\":\"Korvessan\xff\"}", base + seconds(5));
  write("blank.ips", "\n\n", base + seconds(5));
  write("text.txt", "{\"app_name\":\"Korvessan\"}", base + seconds(5));

  auto files = CrashReporting::crashFiles(base, dir);
  std::vector<std::string> order;
  for (const auto& f : files) order.push_back(f.url.filename().string());
  EXPECT_EQ(order, (std::vector<std::string>{"c.ips", "b.ips", "d.ips", "a.ips", "number.ips"}));
  ASSERT_EQ(files.size(), 5u);

  EXPECT_EQ(files[0], (CrashReporting::CrashFile{child, base + nanoseconds(1), "whisper", "Korvessan"}));
  EXPECT_FALSE(files[0].isKorvessan());
  EXPECT_FALSE(files[0].isApp());
  EXPECT_EQ(files[1].process, "korvessan");
  EXPECT_TRUE(files[1].isKorvessan());
  EXPECT_FALSE(files[1].isApp());
  EXPECT_EQ(files[2].process, "KorvessanApp");
  EXPECT_FALSE(files[2].parent);
  EXPECT_TRUE(files[3].isApp());
  EXPECT_EQ(files[4].process, "korvessan");

  EXPECT_TRUE(CrashReporting::crashFiles(base, dir / "missing").empty());
}

TEST_F(CrashFolder, TwentyMillionBytesAreTooMany) {
  // Sparse files: the tail of NUL bytes is valid UTF-8 and leaves the header readable.
  const char* head = "{\"app_name\":\"korvessan\"}\n{}";
  for (auto [name, size] : {std::pair{"under.ips", CrashReporting::crashFileLimit - 1},
                            std::pair{"limit.ips", CrashReporting::crashFileLimit}}) {
    fs::path p = write(name, head, base);
    fs::resize_file(p, size);
    setDate(p, base + std::chrono::seconds(1));
  }
  auto files = CrashReporting::crashFiles(base, dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].url.filename(), "under.ips");
  EXPECT_FALSE(CrashReporting::read(dir / "limit.ips"));
}

}  // namespace
