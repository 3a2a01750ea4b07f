#include "tools/server/StdioTransport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

using namespace korvessan;

namespace {

// What `receive` gives for each message of `input`, read through a pipe:
// the line, or "refused: <why>" and the ids it was refused with.
std::vector<std::string> received(const std::string& input, size_t maxLine) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::close(fds[1]);
  });
  StdioTransport transport(fds[0], -1, maxLine);
  std::vector<std::string> got;
  for (;;) {
    try {
      auto line = transport.receive();
      if (!line) break;
      got.push_back(*line);
    } catch (const MessageRefused& e) {
      std::string refusal = std::string("refused: ") + e.what();
      for (const std::string& id : e.requests.ids) refusal += " " + id;
      got.push_back(refusal);
    }
  }
  writer.join();
  ::close(fds[0]);
  return got;
}

}  // namespace

TEST(StdioTransport, RefusesALineLongerThanItsLimitAndReadsOn) {
  const std::string refused = "refused: The line is longer than 8 bytes.";
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
  } cases[] = {
      {"at the limit", "12345678\nnext\n", {"12345678", "next"}},
      {"one past, line end in view", "123456789\nnext\n", {refused, "next"}},
      {"long line, then more", std::string(200000, 'x') + "\nnext\n", {refused, "next"}},
      {"never ends", std::string(200000, 'x'), {refused}},
      {"at the limit, CR LF", "12345678\r\nnext", {"12345678", "next"}},
      {"at the limit, CR and the input's end", "12345678\r", {"12345678"}},
      {"one past, CR LF", "123456789\r\nnext\n", {refused, "next"}},
      {"a CR that ends no line counts", "12345678\rx\nnext\n", {refused, "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(received(c.input, 8), c.expected);
  }
}

// A line refused as too long names the ids its requests were written with,
// read as the line went past unkept: after params far past the limit, in a
// batch, and in a line the input ends inside.
TEST(StdioTransport, ALineRefusedAsTooLongNamesItsRequestsIds) {
  const std::string refused = "refused: The line is longer than 64 bytes.";
  const std::string params = R"("params":{"x":")" + std::string(300000, 'x') + R"("})";
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
  } cases[] = {
      {"the id after the params", R"({"method":"m",)" + params + R"(,"id":7})" + "\nnext\n", {refused + " 7", "next"}},
      {"a batch",
       R"([{"id":"a","method":"m"},{"method":"m",)" + params + R"(,"id":8}])" + "\n",
       {refused + " \"a\" 8"}},
      {"the input ends inside it", R"({"id":9,"method":"m",)" + params, {refused + " 9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(received(c.input, 64), c.expected);
  }
}
