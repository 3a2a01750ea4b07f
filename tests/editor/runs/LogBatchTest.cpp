/*
 * Checks how unlogged takes are gathered into a batch: how many must be ready, which go along, and
 * when to give up. Each test makes numbered takes, marks the first few as ready and compares the
 * whole answer. The batching is called as a plain function, with tries and sync partners passed
 * in.
 */
#include "editor/runs/LogBatch.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

std::vector<std::string> takes(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back("take-" + std::to_string(i));
  return out;
}

// The count must not exceed the number of ids, or the end iterator would run past the vector.
std::set<std::string> firstOf(const std::vector<std::string>& ids, size_t count) {
  return std::set<std::string>(ids.begin(), ids.begin() + static_cast<long>(count));
}

const auto noPartners = [](const std::string&) { return std::vector<std::string>{}; };

// A first run goes with 5 ready takes, a later one needs 20, and a batch starts from at most 20
// even when 30 are ready.
TEST(LogBatch, WaitsForEnoughReadyTakes) {
  auto unlogged = takes(30);
  struct Case {
    const char* name;
    size_t ready;
    bool firstRun;
    size_t expected;  // 0: none
  };
  const Case cases[] = {
      {"first run, 4 of 30 ready", 4, true, 0},     {"first run, 5 of 30 ready", 5, true, 5},
      {"later run, 5 of 30 ready", 5, false, 0},    {"later run, 19 of 30 ready", 19, false, 0},
      {"later run, 20 of 30 ready", 20, false, 20}, {"all 30 ready", 30, false, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogBatch answer = LogBatching::logBatch(unlogged, firstOf(unlogged, c.ready), {}, c.firstRun, noPartners);
    if (c.expected == 0) {
      EXPECT_EQ(answer, LogBatch{});
    } else {
      EXPECT_EQ(answer.kind, LogBatch::Kind::batch);
      EXPECT_EQ(answer.assetIDs, std::vector<std::string>(unlogged.begin(), unlogged.begin() + c.expected));
    }
  }
  // Every candidate ready, however few: they go.
  auto three = takes(3);
  EXPECT_EQ(LogBatching::logBatch(three, firstOf(three, 3), {}, false, noPartners),
            (LogBatch{LogBatch::Kind::batch, three}));
  EXPECT_EQ(LogBatching::logBatch({}, {}, {}, true, noPartners), LogBatch{});
  // No take is ready, so even a first run gets nothing.
  EXPECT_EQ(LogBatching::logBatch(three, {}, {}, true, noPartners), LogBatch{});
}

// The batch starts as take-0 to take-19. Take-3's partners add only take-22: take-3 is already in,
// and take-40 isn't among the unlogged.
TEST(LogBatch, ReadySyncPartnersJoinPastTwenty) {
  auto unlogged = takes(25);
  auto partners = [](const std::string& id) {
    if (id == "take-3") return std::vector<std::string>{"take-3", "take-22", "take-40"};
    return std::vector<std::string>{};
  };
  LogBatch answer = LogBatching::logBatch(unlogged, firstOf(unlogged, 25), {}, false, partners);
  ASSERT_EQ(answer.kind, LogBatch::Kind::batch);
  ASSERT_EQ(answer.assetIDs.size(), 21u);
  EXPECT_EQ(answer.assetIDs.back(), "take-22");
}

// Take-0 is dropped at two tries; the other two are then all the candidates, so they go. Once
// every take has two or more, the answer lists them all as given up.
TEST(LogBatch, TakesTriedTwiceAreLeftOutThenGivenUp) {
  auto unlogged = takes(3);
  std::map<std::string, int> tries = {{"take-0", 2}, {"take-1", 1}};
  EXPECT_EQ(LogBatching::logBatch(unlogged, firstOf(unlogged, 3), tries, false, noPartners),
            (LogBatch{LogBatch::Kind::batch, {"take-1", "take-2"}}));
  tries = {{"take-0", 2}, {"take-1", 2}, {"take-2", 3}};
  EXPECT_EQ(LogBatching::logBatch(unlogged, firstOf(unlogged, 3), tries, false, noPartners),
            (LogBatch{LogBatch::Kind::giveUp, unlogged}));
}

}  // namespace
}  // namespace korvessan
