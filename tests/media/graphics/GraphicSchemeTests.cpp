/*
 * Asks a GraphicScheme for addresses as a page would and checks the status, headers and body of
 * each answer. The scheme is built on two folders, the graphic's own and the runtime's, which
 * SchemeTest fills afresh for each test. Refused or absent files answer 404 and are noted in
 * missing, with oversized ones in tooLarge as well, so several tests end by comparing those lists.
 * The later tests change the disk under a live scheme or put a huge file or a pipe in its way.
 * Tests without the fixture cover the static text helpers.
 */
#include "media/graphics/GraphicScheme.hpp"

#include "media/graphics/GraphicResources.hpp"

#include "media/graphics/GraphicTestFiles.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using korvessan::GraphicScheme;
using korvessan::testing::TestFolder;
using korvessan::testing::writeGraphicFile;

namespace {

std::string header(const GraphicScheme::Response& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "<none>";
}

// The tag expected in served HTML, written out in full, so a change to what inject puts in shows
// up as a failure.
const std::string tag =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self' korvessan: data: blob: "
    "'unsafe-inline' 'unsafe-eval'\">";

// The members are built before SetUp runs, with folder first because the other two are paths
// inside it. The files include one outside the graphic, and link.html inside it that leads there.
class SchemeTest : public ::testing::Test {
protected:
  void SetUp() override {
    writeGraphicFile(graphic / "index.html",
                     "<html><head><title>t</title></head><body>korvessan:lib/anime.js</body></html>");
    writeGraphicFile(graphic / "art" / "a b.png", "PNG");
    writeGraphicFile(graphic / "what?.png", "Q");
    writeGraphicFile(graphic / "page.htm", "<head></head>");
    writeGraphicFile(graphic / "style.css", "@font-face { src: url(korvessan:fonts/Inter.otf) }");
    writeGraphicFile(folder / "other" / "index.html", "secret");
    fs::create_symlink(folder / "other" / "index.html", graphic / "link.html");
    writeGraphicFile(web / "lib" / "anime.js", "anime");
    writeGraphicFile(web / "lib" / "three.module.js", "three module");
    writeGraphicFile(web / "fonts" / "Inter.otf", "font");
  }
  TestFolder folder;
  fs::path graphic = folder / "graphic";
  fs::path web = folder / "web";
};

}  // namespace

TEST_F(SchemeTest, AnswersEachFormFromItsPlace) {
  GraphicScheme scheme(graphic, web);
  // The query and fragment are cut off before percent signs are decoded, so what%3F.png finds the
  // file "what?.png". Minified names are answered by the plain file: anime.min.js gives anime.js.
  // The type follows the name asked for even on a 404, and a name with no extension is
  // application/octet-stream. page.htm is served as HTML with its body unchanged, without the tag
  // index.html gets.
  struct Case {
    std::string url;
    int status;
    std::string type;
    std::string body;  // empty: not compared
  } cases[] = {
      {"korvessan://graphic/", 200, "text/html; charset=utf-8", ""},
      {"korvessan://graphic/?x=1", 200, "text/html; charset=utf-8", ""},
      {"korvessan://graphic/art/a%20b.png?v=2#top", 200, "image/png", "PNG"},
      {"korvessan://graphic/what%3F.png", 200, "image/png", "Q"},
      {"korvessan://graphic/%2E%2E/other/index.html", 404, "text/html; charset=utf-8", ""},
      {"korvessan://graphic/link.html", 404, "text/html; charset=utf-8", ""},
      {"korvessan:lib/anime.min.js", 200, "text/javascript; charset=utf-8", "anime"},
      {"korvessan://lib/anime.js", 200, "text/javascript; charset=utf-8", "anime"},
      {"korvessan:lib/three.module.min.js", 200, "text/javascript; charset=utf-8", "three module"},
      {"korvessan:lib/gsap.js", 404, "text/javascript; charset=utf-8", ""},
      {"korvessan:lib/d3.js", 404, "text/javascript; charset=utf-8", ""},
      {"korvessan:fonts/Inter.otf", 200, "font/otf", "font"},
      {"korvessan://other/x.js", 404, "text/javascript; charset=utf-8", ""},
      {"korvessan:x", 404, "application/octet-stream", ""},
      {"korvessan://graphic/page.htm", 200, "text/html; charset=utf-8", "<head></head>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = scheme.answer(c.url);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(header(r, "Content-Type"), c.type);
    EXPECT_EQ(header(r, "Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(header(r, "Content-Security-Policy"), GraphicScheme::policy);
    EXPECT_EQ(header(r, "Cache-Control"), "no-store");
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*");
    if (!c.body.empty()) {
      EXPECT_EQ(r.body, c.body);
    }
    if (c.status == 404) {
      EXPECT_EQ(r.body, "");
    }
  }
  // The list keeps the order of asking. A graphic's file is listed by its decoded path in the
  // folder, a library by lib/ and its name, and an address of no known form in full.
  EXPECT_EQ(scheme.missing(), (std::vector<std::string>{"../other/index.html", "link.html", "lib/gsap.js", "lib/d3.js",
                                                        "korvessan://other/x.js", "korvessan:x"}));
}

TEST_F(SchemeTest, TheGraphicsOwnHTMLGetsThePolicyTagAndOriginAddresses) {
  GraphicScheme scheme(graphic, web);
  auto r = scheme.answer("korvessan://graphic/index.html");
  EXPECT_EQ(r.body,
            "<html><head>" + tag + "<title>t</title></head><body>https://korvessan.invalid/lib/anime.js</body></html>");
  EXPECT_EQ(scheme.answer("korvessan://graphic/style.css").body,
            "@font-face { src: url(https://korvessan.invalid/fonts/Inter.otf) }");
}

// The tag goes right after the head's start tag, whatever its case or attributes. <header> doesn't
// count as one, and with no head the tag goes in front of the text.
TEST(GraphicSchemeInject, FindsTheHeadStartTagOnly) {
  struct Case {
    std::string html, expected;
  } cases[] = {
      {"<HEAD lang=en><title>x</title>", "<HEAD lang=en>" + tag + "<title>x</title>"},
      {"<body><header>x</header></body>", tag + "<body><header>x</header></body>"},
      {"plain", tag + "plain"},
      {"<head>é", "<head>" + tag + "é"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(GraphicScheme::inject(c.html), c.expected);
  }
}

TEST_F(SchemeTest, AMissingFileIsRecordedOnceHoweverOftenAsked) {
  GraphicScheme scheme(graphic, web);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scheme.answer("korvessan://graphic/missing.css").status, 404);
  EXPECT_EQ(scheme.missing(), std::vector<std::string>{"missing.css"});
}

TEST(GraphicSchemeOrigin, TheReservedOriginStandsForTheScheme) {
  // The way back from the origin to the scheme: graphic addresses get two slashes, lib and fonts
  // none.
  EXPECT_EQ(GraphicScheme::schemeText("https://korvessan.invalid/graphic/a.png"), "korvessan://graphic/a.png");
  EXPECT_EQ(GraphicScheme::schemeText("https://korvessan.invalid/lib/anime.js"), "korvessan:lib/anime.js");
  EXPECT_EQ(GraphicScheme::schemeText("https://korvessan.invalid/fonts/x.otf"), "korvessan:fonts/x.otf");
  EXPECT_EQ(GraphicScheme::schemeText("https://example.com/a.png"), std::nullopt);
  // The host has to match whole. Here the reserved name is only the beginning of a longer host, so
  // there's no scheme text for it.
  EXPECT_EQ(GraphicScheme::schemeText("https://korvessan.invalid.example.com/graphic/"), std::nullopt);
}

namespace {

// The most this process has held at once, in bytes.
long peakResident() {
  // ru_maxrss is a high-water mark that never falls, so a later reading minus an earlier one shows
  // growth only. Linux gives it in kilobytes, hence the 1024.
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return use.ru_maxrss * 1024L;
}

// Writes one byte and then stretches the file, so the rest reads as zeros and takes hardly any
// disk where the file system supports holes.
void sparse(const fs::path& file, uintmax_t size) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "x";
  fs::resize_file(file, size);
}

}  // namespace

TEST_F(SchemeTest, AFileOverTheLimitIsRefusedUnreadAndAFolderSwappedForALinkLeadsNowhere) {
  // The cast comes before the shift because 3 << 30 doesn't fit an int: the size is 3,221,225,472
  // bytes.
  sparse(graphic / "big.bin", uintmax_t(3) << 30);
  sparse(graphic / "edge.bin", korvessan::GraphicResources::fileLimit);
  writeGraphicFile(graphic / "sub" / "a.txt", "inside");
  GraphicScheme scheme(graphic, web);
  EXPECT_EQ(scheme.answer("korvessan://graphic/sub/a.txt").body, "inside");

  // big.bin is asked for before edge.bin, which is really read: that read would raise the peak
  // first and could hide growth caused by big.bin.
  long before = peakResident();
  auto big = scheme.answer("korvessan://graphic/big.bin");
  EXPECT_EQ(big.status, 404);
  EXPECT_EQ(big.body, "");
  EXPECT_LT(peakResident() - before, 64L << 20) << "the file was read into memory";
  auto edge = scheme.answer("korvessan://graphic/edge.bin");
  // A file of exactly fileLimit bytes is still served, so the limit is inclusive.
  EXPECT_EQ(edge.status, 200);
  EXPECT_EQ(edge.body.size(), korvessan::GraphicResources::fileLimit);
  EXPECT_EQ(scheme.tooLarge(), std::vector<std::string>{"big.bin"});

  // The graphic's folder becomes a link out after the page started.
  writeGraphicFile(folder / "outside" / "sub" / "a.txt", "outside");
  fs::rename(graphic, folder / "was");
  fs::create_directory_symlink(folder / "outside", graphic);
  // A file does exist at this path now, through the link, so the 404 shows that the link isn't
  // followed. The scheme was built before the swap.
  EXPECT_EQ(scheme.answer("korvessan://graphic/sub/a.txt").status, 404);
  EXPECT_EQ(scheme.missing(), (std::vector<std::string>{"big.bin", "sub/a.txt"}));
}

// A file swapped for a named pipe after the folder was looked at is answered
// 404 at once and recorded, never waited on.
TEST_F(SchemeTest, ANamedPipeIsAnsweredAtOnceAndNeverOpenedForReading) {
  ASSERT_EQ(::mkfifo((graphic / "pipe.js").c_str(), 0600), 0);
  GraphicScheme scheme(graphic, web);
  // Opening a pipe to read normally blocks until a writer comes, so the call runs on its own
  // thread and the test can time it.
  auto answer = std::async(std::launch::async, [&] { return scheme.answer("korvessan://graphic/pipe.js"); });
  // On a timeout the reader has to be woken first, or get below would never return.
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // Lets the blocked reader go, so the test ends.
    int writer = ::open((graphic / "pipe.js").c_str(), O_WRONLY);
    ::close(writer);
    ADD_FAILURE() << "the scheme waited on the pipe";
  }
  auto r = answer.get();
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(scheme.missing(), std::vector<std::string>{"pipe.js"});
}
