// The ids a line's requests are answered by when the line is refused before
// it is read: found wherever they stand, in one piece or read a byte at a
// time, and never where a request has no id the server could answer by.

#include "tools/server/RequestIds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvessan;

namespace {

// Each call gets a view of a single character, so a name, an escape, a number or a byte-order mark
// is split at each of its bytes. A reader that keeps no state between calls would fail the cases
// below. `finish` comes last, once the text has run out.
RequestIds readByBytes(const std::string& text) {
  RequestIdReader reader;
  for (char c : text) reader.read(std::string_view(&c, 1));
  return reader.finish();
}

// Balanced brackets, empty in the middle: a depth of 2 gives "[[]]".
std::string nested(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace

TEST(RequestIds, AreFoundWhereverTheyStandAndOnlyWhereTheyCanBeAnsweredBy) {
  // One value of 100000 zeros in brackets, 100002 bytes, to push an id far behind the start of its
  // line.
  const std::string big = "[" + std::string(100000, '0') + "]";
  struct Case {
    const char* name;
    std::string line;
    bool batch;
    std::vector<std::string> ids;
  };
  // The expected ids are JSON text as it stood in the line, not decoded values: a string keeps its
  // quotes, and a thirty-digit number keeps each digit, which a double would lose. In the batch
  // with a notification, 7 and the inner list's id 3 give nothing, so 1, "two" and 4 remain, in
  // order.
  std::vector<Case> cases = {
      {"id first", R"({"id":7,"jsonrpc":"2.0","method":"ping"})", false, {"7"}},
      {"id last, after its params, as the SDK writes it",
       R"({"method":"tools/call","params":{"arguments":{"x":)" + big + R"(}},"jsonrpc":"2.0","id":"call-1"})",
       false,
       {R"("call-1")"}},
      {"a number as written",
       R"({"id":123456789012345678901234567890,"method":"ping"})",
       false,
       {"123456789012345678901234567890"}},
      {"a name written with escapes", R"({"\u0069d":8,"method":"ping"})", false, {"8"}},
      {"ids inside the params are not the request's",
       R"({"method":"m","params":{"id":1,"x":[{"id":2}]},"id":3})",
       false,
       {"3"}},
      {"a text that holds brackets and quotes", R"({"params":{"s":"]}{\"id\":9,"},"id":4,"method":"m"})", false, {"4"}},
      {"the last id of the object, as the parser keeps", R"({"id":1,"id":2,"method":"m"})", false, {"2"}},
      {"a last id that is no id", R"({"id":1,"id":null,"method":"m"})", false, {}},
      {"null", R"({"id":null,"method":"m"})", false, {}},
      {"a list", R"({"id":[1],"method":"m"})", false, {}},
      {"an object", R"({"id":{"a":1},"method":"m"})", false, {}},
      {"true", R"({"id":true,"method":"m"})", false, {}},
      {"a number no double holds", R"({"id":1e400,"method":"m"})", false, {}},
      {"an id longer than any need be", R"({"id":")" + std::string(5000, 'a') + R"(","method":"m"})", false, {}},
      {"a notification", R"({"method":"notifications/cancelled","params":{"requestId":1}})", false, {}},
      {"a line cut short after its id", R"({"jsonrpc":"2.0","id":5,"method":"m","params":{"x":[[[[0,0,)", false, {"5"}},
      {"a line cut short before its id", R"({"jsonrpc":"2.0","method":"m","params":{"x":[[[[0,0,)", false, {}},
      {"a number cut short", R"({"jsonrpc":"2.0","id":12)", false, {}},
      {"nested a million deep before the id",
       R"({"method":"m","params":{"x":)" + nested(1000000) + R"(},"id":6})",
       false,
       {"6"}},
      {"a batch, a notification in it",
       R"([{"id":1,"method":"a"},{"method":"n"},{"method":"b","id":"two"},[{"id":3}],7,{"id":4}])",
       true,
       {"1", R"("two")", "4"}},
      {"a batch cut short inside its second request",
       R"([{"id":1,"method":"a"},{"id":2,"params":[[[)",
       true,
       {"1", "2"}},
      {"no message at all", R"("id")", false, {}},
      {"spaces first", " \r\n\t{\"id\":0}", false, {"0"}},
      {"a byte-order mark first", "\xEF\xBB\xBF{\"id\":1,\"method\":\"m\"}", false, {"1"}},
      {"a byte-order mark before a batch", "\xEF\xBB\xBF [{\"id\":1},{\"id\":2}]", true, {"1", "2"}},
      {"half a byte-order mark", "\xEF\xBB{\"id\":1,\"method\":\"m\"}", false, {}},
      {"a byte-order mark after spaces", " \xEF\xBB\xBF{\"id\":1,\"method\":\"m\"}", false, {}},
      {"a NUL after a number id", std::string("{\"method\":\"m\",\"id\":1") + '\0' + "garbage}", false, {}},
      {"a NUL in a string id", std::string("{\"method\":\"m\",\"id\":\"a") + '\0' + "b\"}", false, {}},
  };
  // Built in a loop as {"id":0},{"id":1} and so on up to 2999, with a comma before each object but
  // the first.
  std::string many = "[";
  std::vector<std::string> first;
  for (int i = 0; i < 3000; ++i) {
    many += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
    // The ids expected back are 0 to 1023. The object with id 1024 is the first one past what is
    // kept, and it must not push out an earlier one.
    if (i < 1024) first.push_back(std::to_string(i));
  }
  cases.push_back({"a batch of more requests than any batch may hold keeps the first", many + "]", true, first});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways of reading must agree, so a case that passes whole and fails by bytes points at
    // state lost between two pieces.
    for (bool bytes : {false, true}) {
      SCOPED_TRACE(bytes ? "read a byte at a time" : "read whole");
      const RequestIds found = bytes ? readByBytes(c.line) : requestIds(c.line);
      // Checked apart from the ids, since an empty list alone doesn't tell a batch from a single
      // request.
      EXPECT_EQ(found.batch, c.batch);
      EXPECT_EQ(found.ids, c.ids);
    }
  }
}

// Read for a batch refused whole, every id goes on as it is read, however
// many there are.
TEST(RequestIds, EachIdGoesOnAsItIsReadPastWhatABatchKeeps) {
  std::string many = "[";
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    many += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
    expected.push_back(std::to_string(i));
  }
  many += "]";
  std::vector<std::string> got;
  // Given a function, the reader hands each id over instead of storing it, so the 1024 kept above
  // is no bound here.
  RequestIdReader reader([&got](std::string&& id) { got.push_back(std::move(id)); });
  // Objects with one-digit ids take 9 bytes with their comma, so steps of 7 cut them at shifting
  // places. `substr` shortens the last piece when fewer than 7 bytes are left.
  for (size_t at = 0; at < many.size(); at += 7) reader.read(std::string_view(many).substr(at, 7));
  const RequestIds kept = reader.finish();
  EXPECT_EQ(got, expected);
  // No id is stored twice: those passed on are missing from the result, while `batch` is still
  // reported.
  EXPECT_TRUE(kept.ids.empty());
  EXPECT_TRUE(kept.batch);
}
