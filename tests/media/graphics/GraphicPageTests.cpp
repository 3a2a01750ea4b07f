#include "media/graphics/GraphicPage.hpp"

#include "core/support/ChildProcesses.hpp"

#include "media/graphics/GraphicTestFiles.hpp"
#include "support/CommaLocale.hpp"
#include "support/ProcFile.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using namespace korvessan;
using korvessan::testing::TestFolder;
using korvessan::testing::writeGraphicFile;

namespace {

// A page whose body is `script`, after eleven lines of markup when asked, so
// a throw on its first line is at line 12 of index.html.
std::string page(const std::string& script, const std::string& body = "") {
  return "<!doctype html>\n<html>\n<head>\n<meta charset=utf-8>\n<style>\nbody { margin: 0 "
         "}\n</style>\n</head>\n<body>" +
         body + "\n\n<script>\n" + script + "\n</script>\n</body>\n</html>\n";
}

const std::string declares =
    "korvessan.graphic({ duration: 2, words: { title: { label: 'Title', text: 'Hello', max: 12.9 } }, "
    "render(t, words) { document.getElementById('t').textContent = words.title; } });";

std::string codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const KorvessanError& e) {
    return e.code() + " " + e.message();
  }
  return "none";
}

bool gone(pid_t pid) {
  for (int i = 0; i < 400; ++i) {
    if (::kill(pid, 0) != 0) return true;
    // A zombie no longer runs.
    std::string all = korvessan::testing::readProcFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = all.rfind(')');
    if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Kills the renderers of a browser's group as the kernel's killer does; how many.
int killRenderers(pid_t group) {
  int killed = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Another program may end between the listing and the read.
    const std::string args = korvessan::testing::readProcFile(entry.path() / "cmdline");
    if (::getpgid(std::stoi(pid)) == group && args.find("--type=renderer") != std::string::npos)
      killed += ::kill(std::stoi(pid), SIGKILL) == 0;
  }
  return killed;
}

const std::string memoryRefusal =
    "graphic_memory The graphic's page used more than 1 GB of memory, so it was stopped; keep fewer or "
    "smaller images, canvases and arrays alive at once.";

class PageTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(GraphicPage::browser()) << "chromium-headless-shell is not installed (scripts/install-deps puts it in)";
  }
  TestFolder folder;
  fs::path graphic = folder / "g";
};

}  // namespace

TEST_F(PageTest, ADeclaredPageDrawsItsWordsWithAlphaAndLeavesNothingBehind) {
  writeGraphicFile(graphic / "index.html",
                   page(declares,
                        "<div id=t data-word=title style='font: 40px sans-serif; color: white; "
                        "background: black; position: absolute; left: 100px; top: 100px'></div>"));
  pid_t pid = -1;
  fs::path data;
  {
    GraphicPage p(graphic, 320, 240);
    auto d = p.open({{"title", "Bonjour"}}, 7);
    EXPECT_EQ(d.duration, 2);
    ASSERT_EQ(d.words.size(), 1u);
    EXPECT_EQ(d.words[0].key, "title");
    EXPECT_EQ(d.words[0].maxLength, 12);
    pid = p.browserProcess();
    data = p.dataFolder();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(fs::exists(data));
    // The browser has a network of its own, empty.
    EXPECT_NE(fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/net"), fs::read_symlink("/proc/self/ns/net"));
    auto f = p.frame(0);
    ASSERT_EQ(f.image.width, 320);
    ASSERT_EQ(f.image.bytes.size(), 320u * 240 * 4);
    // The corner is see-through; the text's black backing is opaque.
    const uint8_t* corner = &f.image.bytes[(10 * 320 + 10) * 4];
    EXPECT_EQ(corner[3], 0);
    const uint8_t* backing = &f.image.bytes[(102 * 320 + 101) * 4];
    EXPECT_EQ(backing[3], 255);
    auto seen = p.inspect();
    ASSERT_EQ(seen.texts.size(), 1u);
    EXPECT_EQ(seen.texts[0].text, "Bonjour");
    EXPECT_EQ(seen.texts[0].word, "title");
    EXPECT_EQ(seen.texts[0].fontSize, 40);
    p.setWords({});
    p.frame(0.5);
    EXPECT_EQ(p.inspect().texts.at(0).text, "Hello");
    p.close();
    EXPECT_EQ(codeOf([&] { p.frame(1); }), "graphic_closed The graphic's page is closed.");
    EXPECT_EQ(codeOf([&] { p.check(); }), "graphic_closed The graphic's page is closed.");
    p.close();
  }
  EXPECT_TRUE(gone(pid));
  EXPECT_FALSE(ChildProcesses::isAlive(pid));  // its renderers and helpers went with it
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(PageTest, TheGraphicsClockRulesTimersAnimationsAndRandomness) {
  writeGraphicFile(
      graphic / "index.html",
      page("let late = 'early';\n"
           "setTimeout(() => { late = 'late'; }, 500);\n"
           "const first = Math.random();\n"
           "korvessan.graphic({ duration: 2, words: {}, render(t) {\n"
           "  document.getElementById('t').textContent = `${late} ${Date.now() - 1767225600000} ${first}`; } });",
           "<style>@keyframes in { from { opacity: 0 } to { opacity: 1 } }</style>"
           "<div id=t data-word=t style='font: 30px sans-serif; color: white; animation: in 1s linear'></div>"));
  auto shown = [&](GraphicPage& p, double t) {
    p.frame(t);
    auto in = p.inspect();
    return in.texts.empty() ? GraphicText{} : in.texts[0];
  };
  std::string random;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    GraphicPage p(graphic, 300, 100);
    p.open({}, 42);
    auto early = shown(p, 0.25);
    EXPECT_EQ(early.text.substr(0, early.text.rfind(' ')), "early 250");
    EXPECT_NEAR(early.color.at(3), 0.25, 0.02);  // the CSS animation stands at the frame's time
    auto late = shown(p, 0.75);
    EXPECT_EQ(late.text.substr(0, late.text.rfind(' ')), "late 750");
    EXPECT_NEAR(late.color.at(3), 0.75, 0.02);
    // The same seed draws the same numbers in every page.
    std::string number = late.text.substr(late.text.rfind(' ') + 1);
    if (run == 0) random = number;
    EXPECT_EQ(number, random);
    p.close();
  }
}

TEST_F(PageTest, WhatThePageDoesWrongBecomesTheEditorsSentence) {
  struct Case {
    std::string name;
    std::string html;
    std::string expected;  // the start of "code message"
  } cases[] = {
      {"a throw at line 12", page("throw new Error('boom');"), "graphic_threw index.html:12: Uncaught Error: boom"},
      {"no declaration", page("let x = 1;"),
       "graphic_not_declared index.html never called korvessan.graphic({ duration, words, render })."},
      {"an endless loop", page(declares + " addEventListener('load', () => setTimeout(() => { for (;;) {} }, 0));"),
       "graphic_timeout The graphic's page stopped answering."},
      {"an image on the internet", page(declares, "<img src='https://example.com/a.png'>"),
       "graphic_internet Graphics can't use the internet: https://example.com/a.png"},
  };
  // Each case in a page of its own, side by side: two of them sit out the
  // page's time limit.
  std::vector<std::future<std::pair<std::string, bool>>> opened;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fs::path own = folder / ("g" + std::to_string(i));
    writeGraphicFile(own / "index.html", cases[i].html);
    opened.push_back(std::async(std::launch::async, [own] {
      GraphicPage p(own, 200, 100);
      std::string got = codeOf([&] { p.open({}, 1); });
      pid_t pid = p.browserProcess();
      p.close();
      return std::pair{got, pid <= 0 || gone(pid)};
    }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto [got, ended] = opened[i].get();
    EXPECT_EQ(got.substr(0, cases[i].expected.size()), cases[i].expected) << got;
    EXPECT_TRUE(ended);
  }
}

TEST_F(PageTest, ASlowFrameAndAMissingLibraryAreToldApart) {
  // Past 1 s the page waits for a timer that its clock, standing still between frames, never reaches.
  writeGraphicFile(
      graphic / "index.html",
      page("korvessan.graphic({ duration: 3, words: {}, async render(t) { if (t > 1) await new Promise((r) => "
           "setTimeout(r, 3000)); } });",
           "<script src='korvessan:lib/gsap.js'></script>"));
  GraphicPage p(graphic, 200, 100);
  p.open({}, 1);
  auto report = p.report();
  ASSERT_FALSE(report.consoleErrors.empty());
  EXPECT_EQ(report.consoleErrors.back(), "GSAP isn't bundled with Korvessan (its license); use anime.js.");
  EXPECT_NO_THROW(p.frame(0));
  {
    // The time is written with a point whatever the locale.
    korvessan::testing::CommaLocale comma;
    EXPECT_EQ(codeOf([&] { p.frame(1.5); }), "graphic_frame_timeout The frame at 1.50 s took longer than 2 s to draw.");
  }
  p.close();
}

// The page's renderer ending is a crash the next check reports.
TEST_F(PageTest, ARendererThatDiesIsACrash) {
  writeGraphicFile(graphic / "index.html", page(declares, "<div id=t data-word=title></div>"));
  GraphicPage p(graphic, 200, 100);
  p.open({}, 1);
  ASSERT_GT(killRenderers(p.browserProcess()), 0);
  // The first check after the renderer ends already says so: the browser's
  // word of the crash ends its wait for the dead page's answer.
  EXPECT_EQ(codeOf([&] { p.check(); }), "graphic_crashed The graphic's page crashed.");
  EXPECT_EQ(codeOf([&] { p.frame(0); }), "graphic_crashed The graphic's page crashed.");
  p.close();
}

// What a graphic writes on its console is the editor's, not the engine's:
// words like the engine's out-of-memory ones, on a line of their own or not,
// don't make its page's crash a memory refusal.
TEST_F(PageTest, AGraphicsOwnWordsOfMemoryDontNameItsCrash) {
  writeGraphicFile(graphic / "index.html",
                   page("console.error('Fatal JavaScript out of memory: Reached heap limit');\n"
                        "console.log('seen\\n# Fatal process out of memory: V8 javascript OOM');\n" +
                            declares,
                        "<div id=t data-word=title></div>"));
  GraphicPage p(graphic, 200, 100);
  p.open({}, 1);
  p.frame(0);
  ASSERT_GT(killRenderers(p.browserProcess()), 0);
  EXPECT_EQ(codeOf([&] { p.check(); }), "graphic_crashed The graphic's page crashed.");
  p.close();
}

TEST(GraphicOffline, TheRulesAreCompiledOnceAndBlockTheInternetOnly) {
  const auto& rules = GraphicPage::offline();
  EXPECT_EQ(&rules, &GraphicPage::offline());
  EXPECT_EQ(rules.identifier, "korvessan-graphics-offline-v1");
  EXPECT_EQ(rules.text, R"([{"trigger":{"url-filter":"^https?://"},"action":{"type":"block"}},)"
                        R"({"trigger":{"url-filter":"^wss?://"},"action":{"type":"block"}},)"
                        R"({"trigger":{"url-filter":"^ftp://"},"action":{"type":"block"}}])");
  for (std::string url : {"https://example.com/a.png", "HTTP://x", "wss://x/socket", "ftp://x/file"})
    EXPECT_TRUE(rules.blocks(url)) << url;
  for (std::string url : {"https://korvessan.invalid/graphic/index.html", "data:text/plain,x", "blob:x"})
    EXPECT_FALSE(rules.blocks(url)) << url;
}

namespace {

// A UDP port on the loopback that the test listens on.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int port = 0;
  Listener() {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    port = ntohs(at.sin_port);
  }
  ~Listener() { ::close(fd); }
  bool heardAnything() {
    char buffer[2048];
    return ::recv(fd, buffer, sizeof buffer, 0) >= 0;
  }
};

// Stands for a kernel that refuses graphics a network of their own.
struct NoNamespace {
  NoNamespace() { GraphicPage::namespaceAllowed = false; }
  ~NoNamespace() { GraphicPage::namespaceAllowed = true; }
};

}  // namespace

TEST_F(PageTest, WithoutANetworkOfItsOwnWebRTCStillReachesNothing) {
  NoNamespace refused;
  Listener stun;
  ASSERT_GT(stun.port, 0);
  const std::string server = "stun:127.0.0.1:" + std::to_string(stun.port);
  writeGraphicFile(graphic / "big.bin", "x");
  fs::resize_file(graphic / "big.bin", uintmax_t(1) << 30);
  writeGraphicFile(
      graphic / "index.html",
      page("window.gathered = [];\n"
           "const pc = new RTCPeerConnection({ iceServers: [{ urls: '" +
               server +
               "' }] });\n"
               "pc.onicecandidate = (e) => { if (e.candidate) window.gathered.push(e.candidate.candidate); };\n"
               "pc.createDataChannel('x');\n"
               "pc.createOffer().then((o) => pc.setLocalDescription(o));\n"
               "fetch('big.bin').catch(() => {});\n" +
               declares,
           "<div id=t data-word=title></div>"));
  GraphicPage p(graphic, 200, 100);
  p.open({}, 1);
  // The fallback is the one in use: the browser shares this network.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(p.browserProcess()) + "/ns/net"),
            fs::read_symlink("/proc/self/ns/net"));
  bool heard = false;
  for (int i = 0; i < 40 && !heard; ++i) {
    p.frame(i * 0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    heard = stun.heardAnything();
  }
  EXPECT_FALSE(heard) << "a STUN request reached 127.0.0.1:" << stun.port;
  auto report = p.report();
  EXPECT_NE(std::find(report.consoleErrors.begin(), report.consoleErrors.end(),
                      "Too large for a graphic (over 64 MB): big.bin"),
            report.consoleErrors.end());
}

TEST_F(PageTest, APagePastItsMemoryLimitIsRefused) {
  struct Limit {
    Limit() { GraphicPage::memoryLimit = uint64_t(1) << 30; }
    ~Limit() { GraphicPage::memoryLimit = uint64_t(2) << 30; }
  } limit;
  // Each frame keeps another 200 MB alive.
  writeGraphicFile(graphic / "index.html", page("const kept = [];\n"
                                                "korvessan.graphic({ duration: 5, words: {}, render(t) {\n"
                                                "  kept.push(new Uint8Array(200 * 1024 * 1024).fill(7)); } });"));
  GraphicPage p(graphic, 200, 100);
  p.open({}, 1);
  pid_t browser = p.browserProcess();
  std::string refusal;
  int frames = 0;
  for (; frames < 30 && refusal.empty(); ++frames) {
    try {
      p.frame(frames * 0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    } catch (const KorvessanError& e) {
      refusal = e.code() + " " + e.message();
    }
  }
  EXPECT_EQ(refusal, memoryRefusal);
  EXPECT_GE(frames, 3) << "the page was stopped before it held much";
  EXPECT_EQ(codeOf([&] { p.check(); }).substr(0, 14), "graphic_memory");
  p.close();
  EXPECT_TRUE(gone(browser));
}

// A renderer that ends for want of memory before the watch has seen it past
// the limit: killed by the kernel as it nears the limit, or ended by the
// script engine at a heap limit of its own. Either way its memory is why;
// one that held as much once but let go of it before it ended crashed.
TEST_F(PageTest, ARendererThatEndsForWantOfMemoryIsRefusedForItsMemory) {
  constexpr uint64_t MB = 1 << 20, limit = 1024 * MB;
  struct Limits {
    Limits() { GraphicPage::memoryLimit = limit; }
    ~Limits() {
      GraphicPage::memoryLimit = uint64_t(2) << 30;
      GraphicPage::scriptHeapLimit = 0;
    }
  } limits;
  // Past its tenth second the page lets go of what it holds and makes
  // garbage enough for the engine to collect it.
  const std::string grows =
      "if (t < 10) kept.push(new Uint8Array(100 * 1024 * 1024).fill(7));\n"
      "else { kept.length = 0; for (let i = 0; i < 8; ++i) new Uint8Array(32 * 1024 * 1024); }";
  const struct {
    const char* name;
    int heap;  // the engine's heap limit in MB, 0 for its own
    std::string grows;
    bool freed;  // let go of before the end
    std::string refusal;
  } cases[] = {
      {"killed by the kernel near its limit", 0, grows, false, memoryRefusal},
      {"ended by the engine at its heap limit", 100, "for (let i = 0; i < 1e6; ++i) kept.push({ i, s: 'x' + i });",
       false, memoryRefusal},
      {"killed long after it let go of what it held", 0, grows, true, "graphic_crashed The graphic's page crashed."},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const auto& c = cases[n];
    SCOPED_TRACE(c.name);
    GraphicPage::scriptHeapLimit = c.heap;
    const fs::path own = folder / ("g" + std::to_string(n));
    writeGraphicFile(own / "index.html", page("const kept = [];\n"
                                              "korvessan.graphic({ duration: 30, words: {}, render(t) { " +
                                              c.grows + " } });"));
    GraphicPage p(own, 200, 100);
    p.open({}, 1);
    const pid_t browser = p.browserProcess();
    std::string refusal = "none";
    if (c.heap == 0) {
      // Grown, as the watch saw it, to within a quarter of the limit and never past it.
      for (int f = 0; f < 12 && p.memoryUsed() < limit / 4 * 3; ++f) {
        const uint64_t before = p.memoryUsed();
        p.frame(f * 0.1);
        for (int i = 0; i < 2000 && p.memoryUsed() < before + 90 * MB; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_GE(p.memoryUsed(), limit / 4 * 3);
      if (c.freed) {
        for (int f = 0; f < 40 && p.memoryUsed() >= limit / 2; ++f) {
          p.frame(10 + f * 0.1);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_LT(p.memoryUsed(), limit / 2);
      }
      ASSERT_GT(killRenderers(browser), 0);
      refusal = codeOf([&] { p.check(); });
    } else {
      // The engine's last collections before it gives up can outlast a
      // frame's time on a busy machine; the end comes in a frame after.
      for (int f = 0; f < 30 && (refusal == "none" || refusal.rfind("graphic_frame_timeout", 0) == 0); ++f)
        refusal = codeOf([&] { p.frame(f * 0.1); });
    }
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(codeOf([&] { p.frame(5); }), c.refusal);
    p.close();
    EXPECT_TRUE(gone(browser));
  }
}
