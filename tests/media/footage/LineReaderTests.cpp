/*
 * Feeds chunks of bytes to a LineReader and an ErrorTail and compares what comes out with the
 * expected text. The reader hands out whole lines through next(), which waits until a line or the
 * end arrives; an empty chunk marks the end, as the closing of the pipe does for a reader built on
 * a descriptor. The tail instead keeps the latest text, an unfinished last line included, along
 * with two separate states, stopped and ended.
 */
#include "media/footage/ErrorTail.hpp"
#include "media/footage/LineReader.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvessan {
namespace {

// Every line a reader hands out until the end of its output.
std::vector<std::string> drain(LineReader& reader) {
  // Returns only once the reader has been given its end; before that, next() would wait for more.
  std::vector<std::string> out;
  while (auto line = reader.next()) out.push_back(*line);
  return out;
}

TEST(LineReader, CutsChunksIntoLines) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  // Bytes are decoded by line, not by chunk: \xc3 and \xa9 arrive apart and still give one
  // character, while \xff can begin none and becomes U+FFFD. The no-break space and the em space
  // count as blank too.
  const std::vector<Case> cases = {
      {"a last line without a line feed is never delivered", {"a\nb"}, {"a"}},
      {"two lines of one chunk come in order", {"one\ntwo\n"}, {"one", "two"}},
      {"a line over three chunks comes once, whole", {"li", "n", "e\n"}, {"line"}},
      {"blank lines are dropped", {"x\n \t\n", "\n\xc2\xa0\xe2\x80\x83\ny\n"}, {"x", "y"}},
      {"invalid bytes become replacement characters", {"ok\xff\n"}, {"ok\xef\xbf\xbd"}},
      {"a line is not trimmed", {"  keep \r\n"}, {"  keep \r"}},
      {"a split character is put back together", {"caf\xc3", "\xa9\n"}, {"caf\xc3\xa9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader reader;
    for (const std::string& chunk : c.chunks) reader.feed(chunk);
    reader.feed({});
    EXPECT_EQ(drain(reader), c.lines);
    EXPECT_EQ(reader.next(), std::nullopt);
  }
}

TEST(LineReader, WakesWaitersWithLinesAndAtTheEnd) {
  LineReader reader;
  // The async policy gives next() a thread of its own; a deferred call would not start before
  // get().
  auto first = std::async(std::launch::async, [&] { return reader.next(); });
  // A blank line wakes nobody: the waiter gets the next real line.
  reader.feed("\n   \n");
  reader.feed("real\n");
  EXPECT_EQ(first.get(), "real");

  std::vector<std::future<std::optional<std::string>>> waiting;
  // One end has to release all three waiters, or a get() below would hang.
  for (int i = 0; i < 3; ++i) waiting.push_back(std::async(std::launch::async, [&] { return reader.next(); }));
  reader.feed({});
  for (auto& w : waiting) EXPECT_EQ(w.get(), std::nullopt);
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(LineReader, HandsOutEarlierLinesAfterTheEnd) {
  LineReader reader;
  reader.feed("first\nsecond\n");
  reader.feed({});
  EXPECT_EQ(reader.next(), "first");
  EXPECT_EQ(reader.next(), "second");
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(LineReader, ReadsAPipeOnAThreadOfItsOwn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  LineReader reader(fds[0]);
  ::close(fds[0]);  // the reader keeps a copy of its own
  // More than a pipe holds, so only a reader that keeps reading lets this finish.
  std::string big(100000, 'z');
  std::thread writer([&] {
    std::string bytes = "hello\n" + big + "\nlast";
    size_t done = 0;
    // A write to a pipe may take only part of the bytes, so each round goes on from done.
    while (done < bytes.size()) {
      ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::close(fds[1]);
  });
  EXPECT_EQ(reader.next(), "hello");
  EXPECT_EQ(reader.next(), big);
  // The closed write end is the end of the output, and "last", having no line feed, is dropped.
  EXPECT_EQ(reader.next(), std::nullopt);
  writer.join();
}

TEST(ErrorTail, KeepsTheLastWordsAndWhetherItWasStopped) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string last;
  };
  const std::vector<Case> cases = {
      {"nothing written", {}, ""},
      {"the last line that says something, untrimmed", {"first\nsecond\n", "  \t\n"}, "second"},
      {"blanks of other kinds count as blank", {"said  \n\xc2\xa0\n"}, "said  "},
      {"only blank lines", {"\n \n\t\n"}, ""},
      {"a line without its line feed", {"loading\n", "boo", "m"}, "boom"},
      {"invalid bytes become replacement characters", {"\xff\n"}, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorTail tail;
    for (const std::string& chunk : c.chunks) tail.append(chunk);
    EXPECT_EQ(tail.last(), c.last);
  }

  ErrorTail tail;
  for (int i = 0; i < 50; ++i) tail.append(std::string(99, char('a' + i % 26)) + "\n");
  // 50 lines of 100 characters make 5000, so the first ten lines are gone.
  std::string text = tail.text();
  EXPECT_EQ(text.size(), 4000u);
  EXPECT_EQ(text.substr(text.size() - 3), "xx\n");  // the 50th line, 'x'
  // A letter and its accent are one character.
  ErrorTail accents;
  std::string accented;
  for (int i = 0; i < 4100; ++i) accented += "e\xcc\x81";
  accents.append(accented);
  // The limit counts characters, not bytes: of 4100 three-byte characters the first 100 go,
  // leaving 12000 bytes.
  EXPECT_EQ(accents.text(), accented.substr(100 * 3));
  EXPECT_FALSE(tail.stopped());
  tail.setStopped();
  EXPECT_TRUE(tail.stopped());
  // A zero wait only polls, and shows that being stopped does not count as having ended.
  EXPECT_FALSE(tail.waitEnded(std::chrono::milliseconds(0)));
  tail.end();
  EXPECT_TRUE(tail.waitEnded(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace korvessan
