/*
 * Sends error, crash and hang reports to an HTTP server on the loopback and reads the envelopes
 * back. ReportsFixture points the settings at a fresh file and the DSN at its own ReportServer; a
 * case that expects reports gives consent, starts Reports, logs or sends, and flushes before it
 * counts. The server takes envelopes in on threads of its own, so its list is shared under a lock.
 * Reports, settings and DSN belong to the whole process, which is why TearDown stops and resets
 * them. The last two cases do without the fixture: one scrubs an event in memory, the other parses
 * addresses and runs a ReportClient directly.
 */
#include "core/store/SharedSettings.hpp"
#include "core/support/CrashReporting.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "reports/Reports.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>

using namespace korvessan;
namespace fs = std::filesystem;

namespace {

// The key part of the DSN; it must turn up again after "sentry_key=" in the request's auth header.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// One posted body taken apart. `raw` keeps it whole, so a case can search all of it for something
// that must not have been sent.
struct Envelope {
  JSONValue header;
  JSONValue event;
  // The item's own header beside its payload. Whatever is not an event lands here.
  std::vector<std::pair<JSONValue, std::string>> attachments;
  std::string auth;
  std::string raw;
};

// Reads a header line, then items of one JSON line, a payload and a line feed. With an item line
// of 27 characters from position 3, lf is 30; a payload of length 2 starts at 31, and the next
// item is looked for at 34.
Envelope parseEnvelope(const std::string& body, const std::string& auth) {
  Envelope e;
  e.raw = body;
  e.auth = auth;
  size_t pos = body.find('\n');
  e.header = json::parse(body.substr(0, pos));
  ++pos;
  while (pos < body.size()) {
    size_t lf = body.find('\n', pos);
    JSONValue item = json::parse(body.substr(pos, lf - pos));
    size_t length = item["length"].get<size_t>();
    // Cut by the announced length, not at the next line feed: a crash file has line feeds of its
    // own.
    std::string payload = body.substr(lf + 1, length);
    pos = lf + 1 + length + 1;
    if (item["type"] == "event") {
      e.event = json::parse(payload);
    } else {
      e.attachments.emplace_back(item, payload);
    }
  }
  return e;
}

// A local stand-in for the report service that keeps every envelope it gets.
class ReportServer {
public:
  // The route is set and the port bound before the thread starts, so dsn() is right as soon as the
  // constructor returns.
  ReportServer() {
    server_.Post("/api/42/envelope/", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard guard(lock_);
      received_.push_back(parseEnvelope(req.body, req.get_header_value("X-Sentry-Auth")));
      res.set_content("{}", "application/json");
    });
    // The system picks a free port, so test processes running side by side don't collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The socket already listens; connections wait in its backlog until the loop runs.
  }
  // stop() makes the listening loop return; only then can the join end. Destroying the thread
  // unjoined would end the process.
  ~ReportServer() {
    server_.stop();
    thread_.join();
  }
  std::string dsn() const { return "http://" + std::string(kKey) + "@127.0.0.1:" + std::to_string(port_) + "/42"; }
  // A copy made under the lock, so a case can go through it while more envelopes arrive.
  std::vector<Envelope> received() {
    std::lock_guard guard(lock_);
    return received_;
  }
  // Waits a bounded time for at least `count` envelopes.
  std::vector<Envelope> waitFor(size_t count) {
    // At most 300 waits of 10 ms, about 3 s. It gives back what has come by then, even if that is
    // too little, so the caller must check the count.
    for (int i = 0; i < 300 && received().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return received();
  }

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::vector<Envelope> received_;
};

class ReportsFixture : public ::testing::Test {
protected:
  // The server is a member and so listens already when its address is read here.
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so it needs a buffer it may change.
    std::string tmpl = (fs::temp_directory_path() / "reports-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    SharedSettings::setDefaults(std::make_shared<SettingsStore>(dir / "shared.json"));
    CrashReporting::setDsnOverride(server.dsn());
  }
  void TearDown() override {
    Reports::stop();
    // stop() may return before the client has ended. Waiting up to about 5 s keeps a client of
    // this case from running on into the next.
    for (int i = 0; i < 500 && Reports::isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // nullopt takes the override away; an empty string would be an override with no address.
    CrashReporting::setDsnOverride(std::nullopt);
    SharedSettings::setDefaults(nullptr);
    fs::remove_all(dir);
  }
  std::string home() const { return KorvessanPaths::home().string(); }

  ReportServer server;
  fs::path dir;
};

TEST_F(ReportsFixture, AGatedErrorSendsOneScrubbedEnvelopeAndNoneAfterTheTwentieth) {
  // Consent comes before the start: without it start() does nothing.
  CrashReporting::setSends(true);
  Reports::start("app");
  ASSERT_TRUE(Reports::isRunning());
  Reports::start("other");  // already running: nothing changes

  // Information and warnings send nothing themselves; they travel as breadcrumbs of the next
  // error.
  KorvessanLog::info("Opened the film", "app");
  KorvessanLog::warning("Slow disk", "media");
  // One line with three things to treat: the home folder, a number and a bearer token.
  KorvessanLog::error("Export of " + home() + "/Videos/a.mov failed after 12 s (Bearer abc123)", "media");
  // Reports leave in the background, so the count is only read after a flush.
  Reports::flush(5);
  auto got = server.received();
  ASSERT_EQ(got.size(), 1u);
  const auto& e = got[0].event;
  // The number stays in the message and becomes # only in the fingerprint below. So 12 s and 7.5 s
  // are the same failure, while the reader still sees the real time.
  EXPECT_EQ(e["message"]["formatted"], "Export of ~/Videos/a.mov failed after 12 s (•••)");
  EXPECT_EQ(e["level"], "error");
  EXPECT_EQ(e["tags"]["process"], "app");
  EXPECT_EQ(e["tags"]["category"], "media");
  EXPECT_EQ(e["fingerprint"], JSONValue::array({"log", "media: Export of ~/Videos/a.mov failed after # s (•••)"}));
  EXPECT_EQ(e["release"], "korvessan@source");
  EXPECT_EQ(e["environment"], "source");
  EXPECT_FALSE(e.contains("server_name"));
  EXPECT_FALSE(e.contains("user"));
  EXPECT_FALSE(e["contexts"]["device"].contains("name"));
  const auto& crumbs = e["breadcrumbs"]["values"];
  ASSERT_EQ(crumbs.size(), 3u);
  EXPECT_EQ(crumbs[0]["message"], "Opened the film");
  EXPECT_EQ(crumbs[1]["level"], "warning");
  EXPECT_EQ(crumbs[2]["message"], e["message"]["formatted"]);  // the error's own line is the newest
  EXPECT_FALSE(e["threads"]["values"][0]["stacktrace"]["frames"].empty());
  EXPECT_NE(got[0].auth.find(std::string("sentry_key=") + kKey), std::string::npos);
  EXPECT_EQ(got[0].raw.find(home() + "/"), std::string::npos);

  // The same error again, with another number: no second report.
  KorvessanLog::error("Export of " + home() + "/Videos/a.mov failed after 7.5 s (Bearer abc123)", "media");
  // The letters b to t make 19 distinct failures, 20 with the one above. Digits wouldn't do:
  // numbers fold into # and would all count as one failure.
  for (int i = 1; i < 20; ++i) KorvessanLog::error("Distinct failure " + std::string(1, 'a' + i), "tools");
  Reports::flush(5);
  EXPECT_EQ(server.received().size(), 20u);
  // Neither of these two may go: the first is over the limit of 20, the second is a repeat.
  KorvessanLog::error("The twenty-first distinct failure", "tools");
  KorvessanLog::error("Distinct failure b", "tools");
  Reports::flush(5);
  EXPECT_EQ(server.received().size(), 20u);

  // A start after a stop counts again from nothing.
  Reports::stop();
  EXPECT_FALSE(KorvessanLog::observer());
  // A start while the old client still runs would change nothing, so its end is waited for.
  for (int i = 0; i < 500 && Reports::isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  KorvessanLog::error("Logged while stopped", "tools");
  Reports::start("app");
  // The same text the limit held back before; it goes now because both the count and the known
  // failures began anew. The server kept its first 20, so this is the 21st.
  KorvessanLog::error("The twenty-first distinct failure", "tools");
  Reports::flush(5);
  got = server.received();
  ASSERT_EQ(got.size(), 21u);
  EXPECT_EQ(got[20].event["message"]["formatted"], "The twenty-first distinct failure");
}

TEST_F(ReportsFixture, NothingIsSentWithoutConsent) {
  std::ofstream(dir / "k.ips") << "{\"app_name\":\"korvessan\"}\n{}";
  auto files = CrashReporting::crashFiles({}, dir);
  ASSERT_EQ(files.size(), 1u);
  // Tries the three ways a report can leave: a logged error, a crash file and stuck work.
  auto everything = [&] {
    KorvessanLog::error("Export failed", "media");
    Reports::send(files);
    Reports::stuck("Render", 12, {});
    Reports::flush(1);
  };

  // The caller asks, the director has not agreed.
  Reports::start("app");
  EXPECT_FALSE(Reports::isRunning());
  everything();
  // Agreed, but this build has no report address.
  CrashReporting::setSends(true);
  CrashReporting::setDsnOverride("");
  Reports::start("app");
  EXPECT_FALSE(Reports::isRunning());
  everything();
  // A test run is never allowed to start on its own, whatever the variable says.
  CrashReporting::setDsnOverride(server.dsn());
  setenv("KORVESSAN_REPORTS", "1", 1);
  EXPECT_FALSE(Reports::allowedHere());
  Reports::startIfAllowed("app");
  EXPECT_FALSE(Reports::isRunning());
  everything();
  // The variable belongs to the whole process and would reach later cases.
  unsetenv("KORVESSAN_REPORTS");
  // Absence can't be waited for; this gives a stray envelope time to arrive before the list is
  // read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(server.received().empty());
}

TEST_F(ReportsFixture, CrashFilesGoAsFatalReportsWithTheFileAttached) {
  CrashReporting::setSends(true);
  Reports::start("app");
  std::ofstream(dir / "a.ips") << "{\"app_name\":\"korvessan\"}\n{\"path\":\"" << home() << "/x\"}";
  std::ofstream(dir / "b.ips") << "{\"name\":\"x\"}\n{\"procName\":\"whisper\",\"parentProc\":\"korvessan\"}";
  std::ofstream(dir / "c.ips") << "{\"name\":\"x\"}\n{\"procName\":\"ffmpeg\"}";
  auto files = CrashReporting::crashFiles({}, dir);
  // c.ips is left out: it names neither korvessan as the program nor as its parent.
  ASSERT_EQ(files.size(), 2u);
  // Handed over directly, past the choice crashFiles makes, to see the wording when no parent is
  // given.
  files.push_back(CrashReporting::CrashFile{dir / "c.ips", {}, "ffmpeg", std::nullopt});
  // This file doesn't exist. Four go in and three reports come out, so a file that can't be read
  // is passed over without stopping the rest.
  files.push_back(CrashReporting::CrashFile{dir / "gone.ips", {}, "korvessan", std::nullopt});
  Reports::send(files);
  Reports::flush(5);
  auto got = server.received();
  ASSERT_EQ(got.size(), 3u);
  // Looked up by message, so the checks don't rest on the order of arrival.
  std::map<std::string, Envelope> byMessage;
  for (auto& g : got) byMessage[g.event["message"]["formatted"]] = g;
  ASSERT_TRUE(byMessage.count("korvessan crashed"));
  ASSERT_TRUE(byMessage.count("whisper, started by korvessan, crashed"));
  ASSERT_TRUE(byMessage.count("ffmpeg, started by Korvessan, crashed"));
  const auto& k = byMessage["korvessan crashed"];
  EXPECT_EQ(k.event["level"], "fatal");
  EXPECT_EQ(k.event["tags"]["crashed"], "korvessan");
  EXPECT_EQ(k.event["tags"]["source"], "linux-report");
  EXPECT_EQ(k.event["fingerprint"], JSONValue::array({"linux-crash", "korvessan"}));
  ASSERT_EQ(k.attachments.size(), 1u);
  // Named after the program that crashed, not after a.ips on the disk.
  EXPECT_EQ(k.attachments[0].first["filename"], "korvessan.ips");
  EXPECT_EQ(k.attachments[0].first["content_type"], "application/json");
  // The attachment is scrubbed too, and its two lines stay two lines.
  EXPECT_EQ(k.attachments[0].second, "{\"app_name\":\"korvessan\"}\n{\"path\":\"~/x\"}");
  EXPECT_EQ(byMessage["ffmpeg, started by Korvessan, crashed"].attachments[0].first["filename"], "ffmpeg.ips");
}

TEST_F(ReportsFixture, LongLinesAreCutAndStuckWorkIsReported) {
  CrashReporting::setSends(true);
  Reports::start("app");
  // Longer than both limits: the message is cut to 1000 characters, its breadcrumb to 400.
  std::string longText(1500, 'x');
  KorvessanLog::error(longText, "editor");
  Reports::stuck("Render of " + home() + "/a", 12, {{"film", home() + "/f.korvessan"}});
  Reports::flush(5);
  auto got = server.received();
  ASSERT_EQ(got.size(), 2u);
  const auto& e = got[0].event;
  EXPECT_EQ(e["message"]["formatted"], std::string(1000, 'x'));
  EXPECT_EQ(e["breadcrumbs"]["values"].back()["message"], std::string(400, 'x'));

  const auto& s = got[1].event;
  EXPECT_EQ(s["message"]["formatted"], "Render of ~/a has been going for 12 min");
  EXPECT_EQ(s["level"], "warning");
  EXPECT_EQ(s["tags"]["kind"], "stuck");
  EXPECT_EQ(s["tags"]["film"], "~/f.korvessan");
  // The minutes are left out, so the same work stuck for longer keeps its fingerprint.
  EXPECT_EQ(s["fingerprint"], JSONValue::array({"stuck", "Render of ~/a"}));
  EXPECT_FALSE(s["threads"]["values"].empty());
}

TEST(ReportsScrub, EveryPartOfAnEventLosesPersonalDetails) {
  std::string home = KorvessanPaths::home().string();
  // The home folder goes into each kind of text an event carries, so a field that scrub passed
  // over would show below.
  ReportEvent e;
  e.serverName = "studio-pc";
  e.user = JSONValue{{"id", "1"}};
  e.message = home + "/a";
  e.exceptions.push_back({"E", home + "/b", Stacktrace{{StackFrame{"f", home + "/lib.so", home + "/x.cpp", "0x1"}}}});
  e.breadcrumbs.push_back(Breadcrumb{{}, ReportLevel::info, "app", home + "/c"});
  e.debugImages.push_back(DebugImage{home + "/lib.so", "0x0"});
  e.threads.push_back(
      ThreadInfo{1, true, false, Stacktrace{{StackFrame{"g", "/home/sam/lib.so", std::nullopt, "0x2"}}}});
  e.stacktrace = Stacktrace{{StackFrame{"h", home + "/m.so", std::nullopt, "0x3"}}};
  e.fingerprint = {"log", home + "/d"};
  e.tags = {{"path", home + "/e"}};
  e.contexts = {{"device", {{"name", "studio-pc"}, {"arch", "x86_64"}}}, {"os", {{"name", "Linux"}}}};

  ReportEvent s = Reports::scrub(e);
  EXPECT_FALSE(s.serverName);
  EXPECT_FALSE(s.user);
  EXPECT_EQ(s.message, "~/a");
  EXPECT_EQ(s.exceptions[0].value, "~/b");
  EXPECT_EQ(s.exceptions[0].stacktrace->frames[0].package, "~/lib.so");
  EXPECT_EQ(s.exceptions[0].stacktrace->frames[0].filename, "~/x.cpp");
  EXPECT_EQ(s.exceptions[0].stacktrace->frames[0].function, "f");
  EXPECT_EQ(s.breadcrumbs[0].message, "~/c");
  EXPECT_EQ(s.debugImages[0].codeFile, "~/lib.so");
  // A home folder other than the running user's isn't shortened to ~; only the name in it is
  // replaced.
  EXPECT_EQ(s.threads[0].stacktrace->frames[0].package, "/home/[you]/lib.so");
  EXPECT_EQ(s.stacktrace->frames[0].package, "~/m.so");
  EXPECT_EQ(s.fingerprint, (std::vector<std::string>{"log", "~/d"}));
  EXPECT_EQ(s.tags.at("path"), "~/e");
  // Only the device's name goes; the system's name says nothing personal. The outer parentheses
  // keep the macro from splitting the braces at their commas.
  EXPECT_EQ(s.contexts, (JSONValue{{"device", {{"arch", "x86_64"}}}, {"os", {{"name", "Linux"}}}}));

  // A device without a name, and absent parts, pass as they are.
  ReportEvent bare;
  bare.contexts = {{"device", {{"arch", "arm64"}}}};
  ReportEvent b = Reports::scrub(bare);
  EXPECT_EQ(b.contexts, bare.contexts);
  EXPECT_FALSE(b.message);
}

TEST(ReportsClient, AddressesAndHangs) {
  // A null `url` marks an address that must be refused.
  struct Case {
    const char* dsn;
    const char* url;
  } cases[] = {
      {"https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/4500000000000001",
       "https://o1.ingest.example.io/api/4500000000000001/envelope/"},
      {"http://key@127.0.0.1:8080/sub/path/42", "http://127.0.0.1:8080/sub/path/api/42/envelope/"},
      {"http://key@localhost/7", "http://localhost/api/7/envelope/"},
      // Plain HTTP to another computer would carry reports in the clear.
      {"http://key@reports.example.io/7", nullptr},
      {"http://key@reports.example.io:80/7", nullptr},
      {"", nullptr},
      {"ftp://key@host/1", nullptr},
      {"https://host/1", nullptr},
      {"https://key@host/", nullptr},
      {"https://k ey@host/1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dsn);
    auto a = ReportAddress::parse(c.dsn);
    ASSERT_EQ(a.has_value(), c.url != nullptr);
    if (a) {
      // The last part of the path is the project and what stands before it stays in front:
      // /sub/path/42 becomes /sub/path/api/42/envelope/.
      EXPECT_EQ(a->envelopeURL, c.url);
    }
  }

  ReportServer server;
  ReportOptions options;
  options.dsn = server.dsn();
  options.hangTimeout = std::chrono::milliseconds(100);
  ReportClient client(options);
  // One beat and then silence, which is what a hung loop looks like to the client.
  client.heartbeat();
  // The client itself decides when the silence is a hang, so the report is waited for, not
  // flushed.
  auto got = server.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event["message"]["formatted"], "App hanging for at least 100 ms.");
  // One report per hang: a silent loop is not reported again.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The pause was three more timeouts, enough for a second report if silence alone brought one.
  EXPECT_EQ(server.received().size(), 1u);
  client.close();
  EXPECT_FALSE(client.isRunning());
}

}  // namespace
