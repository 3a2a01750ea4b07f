/*
 * Checks how timed words become caption lines, and how lines become SubRip and WebVTT text or are
 * grouped into stretches. Words with hand-picked times go through Captions::lines, and the results
 * are compared as exact text and times. The last test writes both formats to a temporary folder
 * and has ffmpeg convert them, so an outside parser judges them too; it is skipped where ffmpeg
 * isn't found.
 */
#include "core/model/Captions.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

// POSIX leaves this declaration to the program; run passes it on so the child inherits this
// process's environment.
extern char** environ;

namespace korvessan::captionstest {
namespace fs = std::filesystem;
using Captions::Line;

namespace {

TimelineWord word(const std::string& text, double start, double end) {
  // The counter runs across all tests, so ids stay unique even for words with the same text, but
  // their numbers depend on which tests ran before.
  static int n = 0;
  std::string id = "w" + std::to_string(++n);
  return {"clip-1:" + id, id, "clip-1", "asset-1", text, MediaRange::fromSeconds(start, end)};
}

std::vector<std::string> texts(const std::vector<Line>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

}  // namespace

TEST(Captions, ExampleLinesAndTheirSubRipText) {
  // The full stop closes the first line. Its last word ends at 1.0 and the line stays up 0.6 s
  // more, to 1.6, just as the next one starts.
  std::vector<Line> lines =
      Captions::lines({word("Hello", 0, 0.5), word("world.", 0.55, 1.0), word("Next", 1.6, 2.0)}, 7, 42);
  ASSERT_EQ(lines, (std::vector<Line>{{"Hello world.", 0.0, 1.6}, {"Next", 1.6, 2.6}}));
  // SubRip numbers its cues and puts a comma before the milliseconds; WebVTT has no numbers here,
  // uses a dot, and keeps its header even with no cues.
  EXPECT_EQ(Captions::srt(lines),
            "1\n00:00:00,000 --> 00:00:01,600\nHello world.\n\n2\n00:00:01,600 --> 00:00:02,600\nNext\n");
  EXPECT_EQ(Captions::webVTT(lines),
            "WEBVTT\n\n00:00:00.000 --> 00:00:01.600\nHello world.\n\n00:00:01.600 --> 00:00:02.600\nNext\n");
  EXPECT_EQ(Captions::srt({}), "");
  EXPECT_EQ(Captions::webVTT({}), "WEBVTT\n\n");
}

TEST(Captions, LineBreaking) {
  // Lines hold at most 24 characters here. Twenty letters, a space and three accented ones make
  // exactly 24, though they take 27 bytes in UTF-8, so counting bytes would break the line. A
  // 50-letter word is never split but stands alone.
  struct Case {
    const char* name;
    std::vector<TimelineWord> words;
    int64_t wordsAtATime;
    std::vector<std::string> lines;
  } cases[] = {
      {"question mark closes", {word("Why?", 0, 0.3), word("Because", 0.3, 0.6)}, 7, {"Why?", "Because"}},
      {"ellipsis closes", {word("So…", 0, 0.3), word("yes", 0.3, 0.6)}, 7, {"So…", "yes"}},
      {"trailing space defeats the sentence end", {word("So. ", 0, 0.3), word("yes", 0.3, 0.6)}, 7, {"So.  yes"}},
      {"pause of 0.4 s breaks", {word("a", 0, 0.5), word("b", 0.9, 1.0)}, 7, {"a", "b"}},
      {"pause of 0.39 s joins", {word("a", 0, 0.5), word("b", 0.89, 1.0)}, 7, {"a b"}},
      {"fifth word with four at a time",
       {word("a", 0, 0.1), word("b", 0.1, 0.2), word("c", 0.2, 0.3), word("d", 0.3, 0.4), word("e", 0.4, 0.5)},
       4,
       {"a b c d", "e"}},
      {"long word alone",
       {word("a", 0, 0.1), word(std::string(50, 'x'), 0.1, 0.2), word("b", 0.2, 0.3)},
       7,
       {"a", std::string(50, 'x'), "b"}},
      {"characters count graphemes",
       {word(std::string(20, 'a'), 0, 0.1), word("\u00e9\u00e9\u00e9", 0.1, 0.2)},
       7,
       {std::string(20, 'a') + " \u00e9\u00e9\u00e9"}},
      {"blank words dropped", {word("a", 0, 0.1), word(" \t\u00a0", 0.1, 0.2), word("b", 0.2, 0.3)}, 7, {"a b"}},
      {"a line feed word stays", {word("a", 0, 0.1), word("\n", 0.1, 0.2), word("b", 0.2, 0.3)}, 7, {"a \n b"}},
      {"out of order, equal starts keep their order",
       {word("c", 0.4, 0.5), word("a", 0, 0.1), word("b1", 0.2, 0.3), word("b2", 0.2, 0.3)},
       7,
       {"a b1 b2 c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(Captions::lines(c.words, c.wordsAtATime, 24)), c.lines);
  }
}

TEST(Captions, TimingPass) {
  // A short line stays up 0.8 s, unless the next starts sooner; times round to hundredths.
  auto l = Captions::lines({word("a", 0, 0.1), word("b.", 5, 5.1), word("c", 5.5, 5.6)}, 7, 42);
  ASSERT_EQ(l.size(), 3u);
  // Each line asks for the later of its last word's end plus 0.6 and its own start plus 0.8, cut
  // off at the next start. The first gets 0.8 over 0.7, the second would reach 5.8 but stops at
  // 5.5, and the third gets 6.3 over 6.2.
  EXPECT_EQ(l[0].end, 0.8);
  EXPECT_EQ(l[1].end, 5.5);
  EXPECT_EQ(l[2].end, 6.3);
  auto r = Captions::lines({word("a", 1.005, 1.5)}, 7, 42);
  EXPECT_EQ(r[0].start, 1.0);  // 1.005 is held just below the half in binary
  EXPECT_EQ(r[0].end, 2.1);
}

TEST(Captions, Fit) {
  using P = std::pair<int64_t, int64_t>;
  // The pair is words at a time, then characters a line. A requested word count replaces only the
  // first and is raised to at least 1; the second depends on the frame's shape alone.
  EXPECT_EQ(Captions::fit(1920, 1080, std::nullopt), P(7, 42));
  EXPECT_EQ(Captions::fit(1080, 1920, std::nullopt), P(4, 24));
  EXPECT_EQ(Captions::fit(1080, 1920, 0), P(1, 24));
  EXPECT_EQ(Captions::fit(1920, 1080, 3), P(3, 42));
  EXPECT_EQ(Captions::fit(2, 0, std::nullopt), P(7, 42));  // height 0 counts as 1
  EXPECT_EQ(Captions::fit(1300, 1000, std::nullopt), P(7, 42));
}

TEST(Captions, Stamps) {
  // Times round to whole milliseconds before they are split up, so 59.9995 carries into the
  // minute. NaN and negative times become zero, infinity stops at a finite cap, and hours grow
  // past two digits when they must.
  struct Case {
    double seconds;
    const char* srt;
  } cases[] = {{-1, "00:00:00,000"},     {3725.0004, "01:02:05,000"}, {0.0005, "00:00:00,001"},
               {NAN, "00:00:00,000"},    {360000, "100:00:00,000"},   {INFINITY, "2500000000:00:00,000"},
               {59.9995, "00:01:00,000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    std::string text = Captions::srt({{"x", c.seconds, 0}});
    // The text opens with "1" and a line feed, so the start stamp runs from position 2 up to the
    // arrow.
    EXPECT_EQ(text.substr(2, text.find(" --> ") - 2), c.srt);
  }
  EXPECT_EQ(Captions::webVTT({{"x", 3725.5, 3726}}), "WEBVTT\n\n01:02:05.500 --> 01:02:06.000\nx\n");
}

TEST(Captions, Timed) {
  auto two = Captions::timed({"ab", "abcdefghijk"}, {}, 10);
  ASSERT_EQ(two.size(), 2u);
  // Without start times, the numbers fit a share by length plus 12: 2 + 12 = 14 and 11 + 12 = 23,
  // so the first line gets 10 × 14 / 37 = 3.7838 s.
  EXPECT_NEAR(two[0].end, 3.7838, 1e-4);
  EXPECT_EQ(two[0].start, 0);
  EXPECT_EQ(two[1].start, two[0].end);
  EXPECT_NEAR(two[1].end, 10, 1e-12);
  // With start times given, each line ends where the next begins, and the last ends at the total
  // length.
  EXPECT_EQ(Captions::timed({"a", "b", "c"}, {0, 2, 5}, 9), (std::vector<Line>{{"a", 0, 2}, {"b", 2, 5}, {"c", 5, 9}}));
  EXPECT_TRUE(Captions::timed({}, {}, 9).empty());
  EXPECT_TRUE(Captions::timed({}, {1, 2}, 9).empty());
}

TEST(Captions, Stretches) {
  auto sizes = [](const std::vector<std::vector<Line>>& s) {
    std::vector<size_t> out;
    for (const auto& g : s) out.push_back(g.size());
    return out;
  };
  using S = std::vector<size_t>;
  EXPECT_EQ(sizes(Captions::stretches({}, 110)), S{});
  EXPECT_EQ(sizes(Captions::stretches({{"a", 0, 40}, {"b", 50, 100}}, 110)), S{2});
  // A single line longer than the limit keeps a stretch of its own instead of being cut.
  EXPECT_EQ(sizes(Captions::stretches({{"a", 0, 120}}, 110)), S{1});
  // All three span 150 s, over the limit of 110. The cut falls in the 2 s pause after the first,
  // not the 1 s pause after the second.
  EXPECT_EQ(sizes(Captions::stretches({{"a", 0, 50}, {"b", 52, 100}, {"c", 101, 150}}, 110)), (S{1, 2}));
  EXPECT_EQ(sizes(Captions::stretches({{"a", 0, 120}, {"b", 121, 130}}, 110)), (S{1, 1}));
  // Equal pauses: the earliest candidate in the second half wins.
  std::vector<Line> even;
  for (int i = 0; i < 12; ++i) even.push_back({"x", i * 10.0, i * 10.0 + 9});
  // Ten lines fit, the tenth ending at 99 s, yet the cut comes after the fifth. The other seven
  // run from 50 to 119 s and fit in one stretch.
  EXPECT_EQ(sizes(Captions::stretches(even, 100)), (S{5, 7}));
  EXPECT_EQ(Captions::Line({"x", 1, 2}), decodeText<Line>(R"({"end":2,"start":1,"text":"x"})"));
  EXPECT_THROW(decodeText<Line>(R"({"start":1,"text":"x"})"), KorvessanError);
}

TEST(Captions, CueTextCannotBreakOrInjectCues) {
  // A blank line ends a cue in both formats, so blank lines inside the text, even those holding
  // only a space, are removed while single line breaks stay.
  std::vector<Line> lines = {
      {"one\n\n2\n00:00:05,000 --> 00:00:06,000\nInjected", 0, 1},
      {"\r\n\r\nlead and trail\n \n", 1, 2},
      {"a <b>bold</b> & \"more\" -->", 2, 3},
      {"two\nlines", 3, 4},
  };
  EXPECT_EQ(Captions::srt(lines),
            "1\n00:00:00,000 --> 00:00:01,000\none\n2\n00:00:05,000 --> 00:00:06,000\nInjected\n\n"
            "2\n00:00:01,000 --> 00:00:02,000\nlead and trail\n\n"
            "3\n00:00:02,000 --> 00:00:03,000\na <b>bold</b> & \"more\" -->\n\n"
            "4\n00:00:03,000 --> 00:00:04,000\ntwo\nlines\n");
  std::string vtt = Captions::webVTT(lines);
  // WebVTT text escapes ampersands and angle brackets, each once; SubRip text keeps them as they
  // are.
  EXPECT_NE(vtt.find("\na &lt;b&gt;bold&lt;/b&gt; &amp; \"more\" --&gt;\n"), std::string::npos);
  EXPECT_EQ(vtt.find("\n\n\n"), std::string::npos);
  EXPECT_NE(vtt.find("00:00:05,000 --&gt; 00:00:06,000"), std::string::npos);
}

namespace {

// Runs a program with argv (no shell) and gives its exit status and what it
// wrote to standard error.
std::pair<int, std::string> run(const std::vector<std::string>& args, const fs::path& errFile) {
  // The pointers borrow from args, which must outlive the spawn, and the list has to end with a
  // null pointer.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input comes from /dev/null so the child can't wait for a terminal. Errors go to a file, not a
  // pipe, so there is nothing to drain while waiting for it to exit.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, "spawn failed"};
  int status = 0;
  // Waiting comes before reading, since the error file is complete only once the child has ended.
  waitpid(pid, &status, 0);
  std::ifstream in(errFile);
  std::stringstream err;
  err << in.rdbuf();
  // A child killed by a signal has no exit status and gives -1, which no normal exit can.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
}

bool haveFFmpeg() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (access((std::string(dir) + "/ffmpeg").c_str(), X_OK) == 0) return true;
  return false;
}

std::string slurp(const fs::path& p) {
  // A file that can't be opened reads as empty text, so a missing conversion shows up as failed
  // counts.
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(Captions, FFmpegReadsWhatWeWrite) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/korvessan-captions-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path dir = pattern;
  std::vector<Line> lines = Captions::lines(
      {word("Hello", 0, 0.5), word("world.", 0.55, 1.0), word("Next", 1.6, 2.0), word("caf\u00e9", 2.0, 2.3)}, 7, 42);
  lines.push_back({"sneaky\n\n99\n00:01:00,000 --> 00:01:05,000\nInjected <i>&</i> -->", 3, 4});
  lines.push_back({"\n\n", 4, 5});
  lines.push_back({"last", 3725.5, 3726});
  const size_t cues = lines.size();
  // Each temporary stream closes at the end of its statement, so the files are fully written
  // before ffmpeg opens them.
  std::ofstream(dir / "x.srt") << Captions::srt(lines);
  std::ofstream(dir / "x.vtt") << Captions::webVTT(lines);
  for (const char* name : {"x.srt", "x.vtt"}) {
    SCOPED_TRACE(name);
    fs::path out = dir / (std::string(name) + ".ass");
    auto [status, err] =
        run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", (dir / name).string(), out.string()}, dir / "err.txt");
    EXPECT_EQ(status, 0) << err;
    // A parser can complain and still exit with 0, so the error output has to be empty as well.
    EXPECT_EQ(err, "");
    std::string ass = slurp(out);
    // A cue left with no text shows nothing; the WebVTT reader drops it.
    EXPECT_EQ(count(ass, "Dialogue:"), std::string(name) == "x.srt" ? cues : cues - 1) << ass;
    EXPECT_NE(ass.find("Hello world."), std::string::npos);
    EXPECT_NE(ass.find("Injected"), std::string::npos);
    EXPECT_NE(ass.find("1:02:05.50"), std::string::npos);
  }
  // The checks since the folder was made are all EXPECTs, which don't leave the test, so a failed
  // one still gets here.
  fs::remove_all(dir);
}

}  // namespace korvessan::captionstest
