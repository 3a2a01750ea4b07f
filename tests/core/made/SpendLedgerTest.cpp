/*
 * Checks a spend record kept as one JSON file, which several processes change under a lock file
 * beside it, together with the cap and approval decisions made on it and the limits read from the
 * settings. An entry is reserved at an estimate, may be adjusted, and is then settled at a charge
 * or released; tests read the file back to see what was kept. The file in use comes from an
 * OverridesScope, which holds for one thread, so a thread that works on the ledger opens a scope
 * of its own. Tests with several processes run the helper program at LEDGER_RESERVE or fork. A
 * decision comes back as a SpendCheck, while an unusable ledger or a refused amount is thrown as a
 * KorvessanError.
 */
#include "core/made/SpendLedger.hpp"
#include "core/store/SharedSettings.hpp"
#include "support/CommaLocale.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

// Its own, not in the shared header every test file precompiles.
const char* korvessanTestPath_LEDGER_RESERVE();

namespace korvessan::spendledgertest {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using Verdict = SpendCheck::Verdict;

// The start of the message for a ledger that can't be read; the file's path follows the bracket.
const std::string cantRead = "Korvessan can’t read its spend record (";

double now() {
  return static_cast<double>(std::time(nullptr));
}

// Seconds since 1970 of a local date and time.
double local(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // Lets mktime work out whether summer time applies on that date, so the hour given is the hour
  // on the local clock.
  t.tm_isdst = -1;
  return static_cast<double>(std::mktime(&t));
}

// Without a spend the entry is pending and counts at its estimate. The default date is taken anew
// at each call, so such entries fall in the current month.
SpendEntry entry(std::string id, double estimate, std::optional<double> spend = std::nullopt, double at = now()) {
  SpendEntry e;
  e.id = std::move(id);
  e.at = at;
  e.kind = SpendKind::shot;
  e.service = "openrouter";
  e.version = "google/veo-3";
  e.estimate = estimate;
  e.spend = spend;
  return e;
}

// A file that can't be opened gives an empty string, the same as an empty file, so whether it
// exists has to be checked apart.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& file, const std::string& bytes) {
  // The stream is a temporary and closes at the end of the statement, so the bytes are in the file
  // before the next line runs.
  std::ofstream(file, std::ios::binary) << bytes;
}

// A ledger of its own in a fresh folder for the test's thread.
struct Ledger {
  // Members are built in this order and end in reverse: the path needs the folder, the scope needs
  // the path, and the override ends before the folder does. The "made" folder isn't created here;
  // a test that writes the file by hand has to make it first.
  TestFolder folder;
  fs::path file = folder / "made" / "spend.json";
  OpenRouter::OverridesScope scope{{.ledger = file}};
};

TEST(SpendLedger, TheFileComesWithTheFirstChangeAndKeepsWhatItCannotRead) {
  Ledger ledger;
  // Reading takes the lock, so the lock file appears, but a ledger that isn't there is an empty
  // one and isn't created.
  EXPECT_TRUE(SpendLedger::entries().empty());
  EXPECT_TRUE(fs::exists(ledger.file.string() + ".lock"));
  EXPECT_FALSE(fs::exists(ledger.file));
  EXPECT_EQ(fs::status(ledger.file.string() + ".lock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const SpendEntry first = entry("spend-a", 1, 1.25);
  SpendLedger::record(first);
  // Keys sorted, nothing indented, absent fields left out.
  const std::string bytes = slurp(ledger.file);
  EXPECT_EQ(bytes, "{\"entries\":[" + json::dump(encode(first)) + "]}");
  EXPECT_LT(bytes.find("\"at\""), bytes.find("\"estimate\""));
  EXPECT_EQ(bytes.find("filmID"), std::string::npos);
  EXPECT_EQ(SpendLedger::entries(), std::vector<SpendEntry>{first});

  // Another version's entries: a kind this one doesn't know, a bare number,
  // an entry with a member more, and a null spend.
  write(ledger.file,
        R"({"entries":[{"id":"spend-b","at":)" + std::to_string(now()) +
            R"(,"kind":"shot","service":"openrouter","version":"v","estimate":2,"spend":null,"colour":"red"},)"
            R"({"id":"spend-c","at":)" +
            std::to_string(now()) +
            R"(,"kind":"hologram","service":"openrouter","version":"v","estimate":3},)"
            R"(7],"other":true})");
  // Of the three elements only spend-b can be read. Its null spend counts as absent, so it is
  // pending and its amount is the estimate, 2.
  auto read = SpendLedger::entries();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].pending());
  EXPECT_EQ(read[0].amount(), 2);
  SpendLedger::record(entry("spend-d", 4, 4));
  JSONValue after = json::parse(slurp(ledger.file));
  ASSERT_EQ(after.size(), 1u);  // only "entries" is written back
  const JSONValue& list = after["entries"];
  // The readable entries come first, with the new one at their end, and the elements that couldn't
  // be read follow as they were. spend-b was decoded and encoded again, which cost it the extra
  // member and the null.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["id"], "spend-b");
  EXPECT_FALSE(list[0].contains("colour"));
  EXPECT_FALSE(list[0].contains("spend"));
  EXPECT_EQ(list[1]["id"], "spend-d");
  EXPECT_EQ(list[2]["kind"], "hologram");
  EXPECT_EQ(list[3], 7);
}

TEST(SpendLedger, AnUnreadableLedgerIsNeverTouchedAndStopsEverySpend) {
  // An empty file, a wrong outer type, a wrong type for the entries, and a text cut short. An
  // empty file that exists is not taken for a new ledger, as a missing one would be.
  for (const std::string& bytes :
       {std::string(), std::string("[1,2]"), std::string("{\"entries\":{}}"), std::string("{\"entries\": [")}) {
    SCOPED_TRACE(bytes);
    Ledger ledger;
    fs::create_directories(ledger.file.parent_path());
    write(ledger.file, bytes);
    auto before = fs::last_write_time(ledger.file);
    // Listing gives nothing instead of throwing, so an empty list doesn't prove the ledger is
    // readable; the operations that change it do throw.
    EXPECT_TRUE(SpendLedger::entries().empty());
    try {
      // The amount is well inside both limits, so the state of the file is the only thing that can
      // stop it.
      SpendLedger::reserve(entry("spend-x", 1), std::nullopt, std::nullopt, true, 5, 50, now());
      FAIL() << "reserved on an unreadable ledger";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "ledger_unavailable");
      EXPECT_EQ(e.message(), cantRead + ledger.file.string() +
                                 "), so nothing that costs money is made until it can. Nothing in it was "
                                 "changed; ask the director to look at it.");
    }
    EXPECT_THROW(SpendLedger::record(entry("spend-y", 1, 1)), KorvessanError);
    EXPECT_THROW(SpendLedger::settle("spend-x", 1, {}), KorvessanError);
    EXPECT_EQ(slurp(ledger.file), bytes);
    // The time would give away a rewrite with the same bytes.
    EXPECT_EQ(fs::last_write_time(ledger.file), before);
  }
}

// Another program holding the record's lock (one stopped halfway through a
// write keeps it for good) is waited for at most the store's limit: the
// spend is refused saying so, not held for good, and goes in once let go.
TEST(SpendLedger, ALockAnotherProgramKeepsIsWaitedForAtMostTheLimit) {
  Ledger ledger;
  // Creates the lock file as well, which the open below expects to find, as it passes no O_CREAT.
  SpendLedger::record(entry("spend-a", 1, 1));
  const int held = ::open((ledger.file.string() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // flock belongs to the open file, not to the process, so this descriptor also shuts out the
  // ledger code of this same process when it opens the lock file itself.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto file = ledger.file;
  auto recorded = std::async(std::launch::async, [file]() -> std::string {
    // The override of the test's thread doesn't reach this one, so the ledger has to be named
    // again.
    OpenRouter::OverridesScope scope{{.ledger = file}};
    try {
      SpendLedger::record(entry("spend-b", 2, 2));
    } catch (const KorvessanError& e) {
      return e.code() + ": " + e.message();
    }
    return "recorded";
  });
  // Far longer than the 10 seconds of the limit, so a slow machine still passes, yet bounded, so a
  // wait without end is reported instead of hanging the test.
  const bool answered = recorded.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "the spend waited on past the limit";
  ::close(held);
  // The lock is free by now, so get() returns in either case: with the refusal made at the limit,
  // or with the record that went in after the close.
  EXPECT_EQ(recorded.get(), answered ? "ledger_unavailable: Another program held Korvessan’s spend record past 10 "
                                       "seconds. Try again in a moment."
                                     : "recorded");
  SpendLedger::record(entry("spend-c", 3, 3));
  // spend-a and spend-c, and spend-b too if it was still waiting when the lock was let go.
  EXPECT_EQ(SpendLedger::entries().size(), answered ? 2u : 3u);
}

TEST(SpendLedger, AWriteForgetsWhatIsThirteenMonthsOld) {
  Ledger ledger;
  // Thirteen months are 397 days at most, so 398 days lie past the cut in any year.
  const double cutoffish = now() - 60.0 * 60 * 24 * (396 + 2);  // 13 months and a day or more
  // The comma runs create_directories first and then yields the path, so the folder exists before
  // write opens the file.
  write((fs::create_directories(ledger.file.parent_path()), ledger.file),
        json::dump(JSONValue{{"entries",
                              {encode(entry("spend-old", 1, 1, cutoffish)), encode(entry("spend-new", 2, 2)),
                               JSONValue{{"at", cutoffish}, {"spend", 9}}, JSONValue{{"at", "long ago"}}}}}));
  // Nothing changed, nothing pruned.
  EXPECT_EQ(SpendLedger::entries().size(), 2u);
  EXPECT_EQ(json::parse(slurp(ledger.file))["entries"].size(), 4u);
  SpendLedger::record(entry("spend-next", 3, 3));
  const JSONValue list = json::parse(slurp(ledger.file))["entries"];
  // The old entry is dropped and so is the raw element with the old date. The raw one dated in
  // words has no age to judge, so it stays and is written after the readable entries.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], "spend-new");
  EXPECT_EQ(list[1]["id"], "spend-next");
  EXPECT_EQ(list[2]["at"], "long ago");
}

TEST(SpendLedger, RawElementsCountByTheirDateAndNeverAsNothing) {
  SpendLedger::File file;
  file.unread = {JSONValue{{"at", 100}, {"spend", "lots"}, {"estimate", 2}}, JSONValue{{"at", 50}, {"spend", 8}},
                 JSONValue{{"spend", 3}},
                 // A date in text can't be placed in a month: it counts in every one.
                 JSONValue{{"at", "last Tuesday"}, {"spend", 16}},
                 // A charge below zero, or not a number at all, gives way to the estimate.
                 JSONValue{{"at", 100}, {"spend", -1000}, {"estimate", 32}},
                 JSONValue{{"at", 100}, {"spend", nullptr}, {"estimate", 64}}};
  struct Case {
    double since;
    double spent;
  };
  // The amounts are 2, 8, 3, 16, 32 and 64, the first from its estimate as "lots" is no number.
  // The 3 and the 16 have no usable date and count in any case, 19 together. From 100 on, 2 + 32 +
  // 64 join them for 117; from 50 on, the 8 makes it 125; from 101 on, 19 is left. An element
  // dated exactly at the start counts.
  for (Case c : {Case{100, 117}, Case{60, 117}, Case{50, 125}, Case{0, 125}, Case{-1, 125}, Case{101, 19}}) {
    SCOPED_TRACE(c.since);
    EXPECT_DOUBLE_EQ(file.unreadSpent(c.since), c.spent);
  }

  // An element with no fair amount in it can't be counted, so the ledger
  // can't be read: never a reservation decided as though it cost nothing.
  Ledger ledger;
  // Neither the spend nor the estimate of these is a number of zero or more, including the bare
  // values that have no members at all.
  const JSONValue unreadable[] = {JSONValue{{"at", 100}}, JSONValue(5), JSONValue("text"),
                                  JSONValue{{"at", 100}, {"spend", -1}, {"estimate", -2}},
                                  JSONValue{{"estimate", "a lot"}}};
  for (const JSONValue& raw : unreadable) {
    SCOPED_TRACE(json::dump(raw));
    SpendLedger::File one;
    one.unread = {raw};
    try {
      one.unreadSpent(0);
      ADD_FAILURE() << "counted";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "ledger_unavailable");
      // rfind with position 0 tests whether the message starts with this text.
      EXPECT_EQ(e.message().rfind(cantRead + ledger.file.string() + ")", 0), 0u) << e.message();
    }
  }
}

TEST(SpendLedger, EntriesItCannotReadStillCountTowardTheCap) {
  Ledger ledger;
  fs::create_directories(ledger.file.parent_path());
  // The text in place of the date keeps the entry from being decoded, so it goes the way of the
  // raw elements and its 20 counts in every month.
  JSONValue textDate = encode(entry("spend-text", 20, 20));
  textDate["at"] = "2026-01-02";
  // The charge of -25 can't be used, so the estimate of 25 counts instead of lowering the sum.
  JSONValue negative = encode(entry("spend-minus", 25));
  negative["spend"] = -25;
  write(ledger.file, json::dump(JSONValue{{"entries", {textDate, negative}}}));
  // $45 of the $50 cap is gone, so $10 more passes it.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-10", 10), std::nullopt, std::nullopt, true, 100, 50, now()),
            SpendCheck::cap(10, 45, 50));
  // 45 + 5 lands exactly on the cap, which is allowed; only going past it is refused.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-5", 5), std::nullopt, std::nullopt, true, 100, 50, now()),
            SpendCheck::ok());

  // One with no amount in it stops every reservation, and the file keeps what it held.
  write(ledger.file, json::dump(JSONValue{{"entries", {textDate, JSONValue{{"id", "spend-what"}}}}}));
  const std::string before = slurp(ledger.file);
  try {
    // A dollar would fit under the cap, so it is the uncountable element that stops this.
    SpendLedger::reserve(entry("spend-1", 1), std::nullopt, std::nullopt, true, 100, 50, now());
    ADD_FAILURE() << "reserved";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "ledger_unavailable");
  }
  EXPECT_EQ(slurp(ledger.file), before);
}

TEST(SpendCheck, TheCapComesFirstThenTheAgreementThenTheTurnover) {
  struct Case {
    const char* name;
    // The second and third are what the turnover and the month have already spent, without this
    // estimate.
    double estimate, turnover, month;
    double askAbove;
    // Empty means there is no monthly cap.
    std::optional<double> stopAt;
    // An agreement lifts the limit per turnover but not the cap. A call without a price has to be
    // agreed to whatever its estimate says.
    bool approved, priced;
    SpendCheck expected;
  };
  // A limit is passed by more than half a cent: 48.996 + 1.01 is 50.006 and is refused, and 0.006
  // is over a limit of 0 while 0.005 is not. An unpriced call has no amount to add, so it is
  // stopped when the month is as good as at the cap: 49.996 is, 49.99 isn't.
  const Case cases[] = {
      {"5.00 within the default", 5, 0, 0, 5, 50, false, true, SpendCheck::ok()},
      {"5.01 over it", 5.01, 0, 0, 5, 50, false, true, SpendCheck::overLimit(5.01, 0, 5)},
      {"1.004 lands on the cap", 1.004, 0, 48.996, 5, 50, false, true, SpendCheck::ok()},
      {"1.01 passes the cap", 1.01, 0, 48.996, 5, 50, false, true, SpendCheck::cap(1.01, 48.996, 50)},
      {"unpriced at the cap", 0, 0, 49.996, 5, 50, false, false, SpendCheck::cap(0, 49.996, 50)},
      {"unpriced short of the cap", 0, 0, 49.99, 5, 50, false, false, SpendCheck::overLimit(0, 0, 5)},
      {"unpriced, agreed", 0, 0, 49.99, 5, 50, true, false, SpendCheck::ok()},
      {"agreed over the cap", 1, 0, 50, 5, 50, true, true, SpendCheck::cap(1, 50, 50)},
      {"no cap, unpriced", 0.01, 0, 1000, 5, std::nullopt, false, false, SpendCheck::overLimit(0.01, 0, 5)},
      {"per-turnover 0", 0.006, 0, 0, 0, std::nullopt, false, true, SpendCheck::overLimit(0.006, 0, 0)},
      {"per-turnover 0, half a cent", 0.005, 0, 0, 0, std::nullopt, false, true, SpendCheck::ok()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpendCheck::of(c.estimate, c.turnover, c.month, c.askAbove, c.stopAt, c.approved, c.priced), c.expected);
  }
}

TEST(SpendLedger, SumsByMonthTurnoverAndGroup) {
  const double mid = local(2026, 12, 15, 12);
  EXPECT_EQ(SpendLedger::monthStart(mid), local(2026, 12, 1));
  // One minute before the month starts, so it is left out; the next entry lies on the first minute
  // and counts. That gives 2, the estimate of a pending entry, plus 4.
  auto last = entry("spend-1", 1, 1, local(2026, 11, 30, 23, 59));
  auto first = entry("spend-2", 2, std::nullopt, local(2026, 12, 1, 0, 0));
  auto later = entry("spend-3", 4, 4, local(2027, 1, 2));
  EXPECT_EQ(SpendLedger::monthSpent({last, first, later}, mid), 6);  // dated after now counts too

  auto a = entry("spend-a", 1, 1), b = entry("spend-b", 2, 2), c = entry("spend-c", 4, 4);
  a.turnoverID = b.turnoverID = "turnover-1";
  a.filmID = "film-1";
  c.turnoverID = "turnover-1";
  c.filmID = "film-1";
  // Film and turnover both have to match, which holds for a and c, 1 + 4. Asked without a film,
  // only b matches, as it has none. Without a turnover the sum is 0, even over an entry that has
  // no turnover either.
  EXPECT_EQ(SpendLedger::turnoverSpent({a, b, c}, "film-1", "turnover-1"), 5);
  EXPECT_EQ(SpendLedger::turnoverSpent({a, b, c}, std::nullopt, "turnover-1"), 2);
  EXPECT_EQ(SpendLedger::turnoverSpent({entry("spend-d", 1, 1)}, std::nullopt, std::nullopt), 0);

  auto music = entry("spend-m", 0.004, 0.004, mid);
  music.kind = SpendKind::music;
  // A group whose sum is under half a cent is left out; at 0.005 it is listed.
  EXPECT_TRUE(SpendLedger::byGroup({music}, mid).empty());
  music.spend = 0.005;
  auto shot = entry("spend-s", 1, 1, mid);
  auto still = entry("spend-t", 0.5, 0.5, mid);
  still.kind = SpendKind::still;
  using Groups = std::vector<std::pair<std::string, double>>;
  // The order follows neither the input nor the amounts.
  EXPECT_EQ(SpendLedger::byGroup({still, music, shot}, mid),
            (Groups{{"Music", 0.005}, {"New shots", 1}, {"Stills", 0.5}}));

  // The budget is a tenth above the estimate in whole cents: 0.125 becomes 0.1375 and then 0.14.
  for (auto [estimate, budget] : {std::pair{1.0, 1.1}, {0.125, 0.14}, {0.0, 0.0}}) {
    SCOPED_TRACE(estimate);
    EXPECT_DOUBLE_EQ(SpendLedger::budget(estimate), budget);
  }
}

TEST(SpendLimits, ReadFromTheSharedSettingsUnlessOverridden) {
  TestFolder folder;
  // The store set here is shared beyond this test, so the one before it is kept and put back at
  // the end.
  auto saved = SharedSettings::defaults();
  auto store = std::make_shared<SettingsStore>(folder / "shared.json");
  SharedSettings::setDefaults(store);
  EXPECT_EQ(SharedSettings::spendAskAbove(), 5);
  EXPECT_EQ(SharedSettings::spendStopAt(), 50);
  struct Case {
    SettingsStore::Value stored;
    std::optional<double> stopAt;
  };
  // Zero or less means no cap. A text isn't read as a number even when it looks like one, so "25"
  // gives the standing cap of 50 and not 25.
  for (const Case& c : {Case{0.0, std::nullopt}, Case{int64_t{-10}, std::nullopt}, Case{int64_t{100}, 100.0},
                        Case{std::string("25"), 50.0}}) {
    store->set(SharedSettings::SpendKey::stopAt, c.stored);
    EXPECT_EQ(SharedSettings::spendStopAt(), c.stopAt);
  }
  store->set(SharedSettings::SpendKey::askAbove, std::string("10"));
  EXPECT_EQ(SharedSettings::spendAskAbove(), 5);
  // Zero is a real limit here, asking about every spend, whereas a stop of zero turns the cap off.
  store->set(SharedSettings::SpendKey::askAbove, 0.0);
  EXPECT_EQ(SharedSettings::spendAskAbove(), 0);
  {
    // The empty stop in the override means no cap at all; it doesn't fall back to the settings,
    // which would give 50.
    OpenRouter::OverridesScope scope({.limits = SpendLimits{25, std::nullopt}});
    EXPECT_EQ(SharedSettings::spendAskAbove(), 25);
    EXPECT_EQ(SharedSettings::spendStopAt(), std::nullopt);
    // Carried into a thread the operation starts, and nowhere else.
    std::optional<double> carried, outside = 1;
    std::thread(OpenRouter::carry([&] { carried = SharedSettings::spendAskAbove(); })).join();
    // `outside` starts at 1, so the 0 also shows that the thread ran.
    std::thread([&] { outside = OpenRouter::overrides().limits ? 1 : 0; }).join();
    EXPECT_EQ(carried, 25);
    EXPECT_EQ(outside, 0);
  }
  // With the scope gone, the stored 0 holds again.
  EXPECT_EQ(SharedSettings::spendAskAbove(), 0);
  SharedSettings::setDefaults(saved);
}

// A monthly cap written into the settings by hand is the cap; one that can't
// be read as dollars is the standing cap, never none, and a paid make
// past it does not start.
TEST(SpendLimits, AHandWrittenCapHoldsAndAnUnreadableOneIsNeverNoCap) {
  TestFolder folder;
  auto saved = SharedSettings::defaults();
  auto store = std::make_shared<SettingsStore>(folder / "shared.json");
  SharedSettings::setDefaults(store);
  // Each text goes into the file as it stands, so the case "5" is a number and R"("5")" is a text.
  struct Case {
    const char* stored;
    std::optional<double> stopAt;
  } cases[] = {
      {"5", 5.0},     {"7.5", 7.5},  {"0", std::nullopt},           {"-3", std::nullopt},         {R"("5")", 50.0},
      {"null", 50.0}, {"[5]", 50.0}, {R"({"x": 5, "y": 1})", 50.0}, {R"({"double": "5"})", 50.0}, {"true", 50.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Goes past the store, which has to pick up the changed file at the next read.
    write(folder / "shared.json", std::string(R"({"spendStopAtPerMonth": )") + c.stored + "}");
    EXPECT_EQ(SharedSettings::spendStopAt(), c.stopAt);
  }
  write(folder / "shared.json", R"({"spendStopAtPerMonth": 5, "spendAskAbovePerTurnover": 100})");
  Ledger ledger;
  // Asking only starts above 100, so the refusal comes from the cap: nothing is spent yet, and 6
  // is more than 5.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-6", 6), std::nullopt, std::nullopt, true, SharedSettings::spendAskAbove(),
                                 SharedSettings::spendStopAt(), now()),
            SpendCheck::cap(6, 0, 5));
  SharedSettings::setDefaults(saved);
}

// A process keeps the file it last wrote to skip decoding it again; what
// another process wrote in between must still count, and what this one
// writes stays the document's own compact form.
TEST(SpendLedger, AChangeMadeByAnotherProcessBetweenTwoReservationsCounts) {
  Ledger ledger;
  const double t = now();
  // Leaves this process with a copy of the file in memory, against which the later changes are
  // tried.
  ASSERT_EQ(SpendLedger::reserve(entry("spend-mine", 1), std::nullopt, std::nullopt, true, 100, 50, t),
            SpendCheck::ok());
  const std::string first = slurp(ledger.file);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OpenRouter::OverridesScope scope({.ledger = ledger.file});
    SpendLedger::record(entry("spend-theirs", 45, 45));
    // Ends the child without running destructors, so it can't take down the folder the parent
    // still uses or go on with the tests.
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_NE(slurp(ledger.file), first);

  // The reservation of 1 still counts beside the other process's 45, which makes 46; 6 more would
  // be 52. From a stale copy, 1 + 6 would have passed.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-6", 6), std::nullopt, std::nullopt, true, 100, 50, t),
            SpendCheck::cap(6, 46, 50));
  // A file changed by hand to the same length is read again too.
  std::string edited = slurp(ledger.file);
  auto at = edited.find("\"spend\":45");
  ASSERT_NE(at, std::string::npos);
  // Both texts are ten characters long, so the file's size stays the same and can't be what gives
  // the change away.
  edited.replace(at, 10, "\"spend\":40");
  write(ledger.file, edited);
  EXPECT_EQ(SpendLedger::reserve(entry("spend-4", 4), std::nullopt, std::nullopt, true, 100, 50, t), SpendCheck::ok());

  const std::string bytes = slurp(ledger.file);
  // Parsing and dumping again gives the same bytes, so the file is in compact form with sorted
  // keys.
  EXPECT_EQ(bytes, json::dump(json::parse(bytes)));
  std::vector<std::string> ids;
  for (const SpendEntry& e : SpendLedger::entries()) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"spend-mine", "spend-theirs", "spend-4"}));
}

TEST(SpendLedger, ReservationsAdjustmentsSettlingAndReleasing) {
  Ledger ledger;
  const double t = now();
  // A raw element of this month counts toward the cap.
  fs::create_directories(ledger.file.parent_path());
  auto spent35 = entry("spend-35", 35, 35);
  write(ledger.file, json::dump(JSONValue{{"entries", {encode(spent35), JSONValue{{"at", t}, {"spend", 10}}}}}));
  // 35 from the entry and 10 from the raw element make 45, and 6 more would be 51.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-6", 6), std::nullopt, std::nullopt, true, 100, 50, t),
            SpendCheck::cap(6, 45, 50));
  // A refused reservation leaves nothing behind. The raw element isn't listed, although it
  // counted.
  EXPECT_EQ(SpendLedger::entries().size(), 1u);

  // An entry's own question id is not kept without an agreement.
  auto asked = entry("spend-q", 1);
  asked.questionID = "question-1";
  asked.spend = 1;
  EXPECT_EQ(SpendLedger::reserve(asked, std::nullopt, std::nullopt, true, 100, std::nullopt, t), SpendCheck::ok());
  // The charge that came with the entry is gone too: a reservation is stored as pending whatever
  // it was handed.
  auto stored = SpendLedger::entries().back();
  EXPECT_EQ(stored.questionID, std::nullopt);
  EXPECT_TRUE(stored.pending());

  // The agreement's budget: 1.10 with 0.50 used takes 0.605 but not 0.61,
  // and is tested before the cap.
  auto used = entry("spend-used", 0.5, 0.5);
  used.questionID = "question-2";
  SpendLedger::record(used);
  // 0.50 + 0.605 is 1.105, half a cent over the budget, which is still let through. The limit per
  // turnover is 0 here and doesn't matter, as the agreement stands in for it.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-r1", 0.605), "question-2", 1.1, true, 0, std::nullopt, t),
            SpendCheck::ok());
  // Released without a charge, the reservation disappears, so the budget is back to 0.50 used for
  // the next attempt.
  SpendLedger::release("spend-r1", std::nullopt);
  try {
    // The cap of 1 is long passed as well, yet the answer is the thrown budget error and not a cap
    // verdict, which shows the order of the two tests.
    SpendLedger::reserve(entry("spend-r2", 0.61), "question-2", 1.1, true, 0, 1, t);
    FAIL() << "passed the agreed budget";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "spend_over_question");
    EXPECT_EQ(e.message(),
              "The director agreed to about $1.10 for that plan and $0.50 of it is used; this would cost about "
              "$0.61. Ask again for the rest.");
  }
  // An agreement without a budget sets no amount to stay within, and it also covers a call that
  // has no price.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-r3", 3), "question-2", std::nullopt, false, 0, std::nullopt, t),
            SpendCheck::ok());

  // Adjusting past the turnover's amount keeps the old version and estimate.
  auto planned = entry("spend-p", 2);
  planned.filmID = "film-1";
  planned.turnoverID = "turnover-1";
  auto neighbour = entry("spend-n", 2, 2);
  neighbour.filmID = "film-1";
  neighbour.turnoverID = "turnover-1";
  SpendLedger::record(neighbour);
  ASSERT_EQ(SpendLedger::reserve(planned, std::nullopt, std::nullopt, true, 5, std::nullopt, t), SpendCheck::ok());
  // The entry's own old estimate is taken out before the sum: the neighbour's 2 and the new 3.5
  // make 5.5, over 5. That is why the verdict names 2 as already spent and not 4.
  EXPECT_EQ(
      SpendLedger::adjust("spend-p", "google/veo-3-fast", 3.5, true, std::nullopt, std::nullopt, 5, std::nullopt, t),
      SpendCheck::overLimit(3.5, 2, 5));
  auto sameTime = fs::last_write_time(ledger.file);
  EXPECT_EQ(SpendLedger::adjust("spend-p", "google/veo-3", 2, true, std::nullopt, std::nullopt, 5, std::nullopt, t),
            SpendCheck::ok());
  EXPECT_EQ(fs::last_write_time(ledger.file), sameTime);  // nothing changed, nothing written
  // 2 + 3 lands on the limit of 5, so the new version and estimate are taken.
  EXPECT_EQ(
      SpendLedger::adjust("spend-p", "google/veo-3-fast", 3, true, std::nullopt, std::nullopt, 5, std::nullopt, t),
      SpendCheck::ok());
  auto all = SpendLedger::entries();
  EXPECT_EQ(all.back().id, "spend-p");
  EXPECT_EQ(all.back().version, "google/veo-3-fast");
  EXPECT_EQ(all.back().estimate, 3);
  try {
    // Adjusting an unknown id is an error, because the caller is about to spend on it; settling or
    // releasing one, further down, passes without a word.
    SpendLedger::adjust("spend-none", "v", 1, true, std::nullopt, std::nullopt, 5, std::nullopt, t);
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "ledger_unavailable");
    EXPECT_EQ(e.message(), "Korvessan lost its hold on that request’s spend.");
  }

  SpendLedger::settle("spend-p", std::nullopt, {"asset-1"});
  // A later settle replaces the charge and the list of assets. An empty list is written out as
  // such, apart from an entry that has no list at all.
  SpendLedger::settle("spend-p", 2.75, {});
  all = SpendLedger::entries();
  EXPECT_EQ(all.back().spend, 2.75);
  EXPECT_EQ(all.back().assetIDs, std::vector<std::string>{});
  EXPECT_NE(slurp(ledger.file).find(R"("assetIDs":[])"), std::string::npos);

  // A release with a charge keeps the entry at that charge, without assets; a charge of 0 removes
  // it, as no charge does.
  SpendLedger::release("spend-r3", 0.3);
  SpendLedger::release("spend-q", 0);
  SpendLedger::settle("spend-none", 1, {});
  SpendLedger::release("spend-none", 1);
  all = SpendLedger::entries();
  std::vector<std::string> ids;
  for (const auto& e : all) ids.push_back(e.id);
  // Entries keep the order in which they came in. spend-r1 and spend-q were released, and spend-r2
  // never went in.
  EXPECT_EQ(ids, (std::vector<std::string>{"spend-35", "spend-used", "spend-r3", "spend-n", "spend-p"}));
  EXPECT_EQ(all[2].spend, 0.3);
  EXPECT_EQ(all[2].assetIDs, std::nullopt);
}

// Eight processes reserve a dollar ten times each under a $50 cap: the lock
// lets exactly fifty through.
TEST(SpendLedger, DollarsAreWrittenWithAPointWhateverTheLocale) {
  Ledger ledger;
  // While this holds, formatting that follows the locale would write 1,10 instead of 1.10.
  testing::CommaLocale comma;
  auto used = entry("spend-used", 0.5, 0.5);
  used.questionID = "question-1";
  SpendLedger::record(used);
  try {
    SpendLedger::reserve(entry("spend-over", 0.61), "question-1", 1.1, true, 0, std::nullopt, now());
    FAIL() << "passed the agreed budget";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "spend_over_question");
    EXPECT_EQ(e.message(),
              "The director agreed to about $1.10 for that plan and $0.50 of it is used; this would cost about "
              "$0.61. Ask again for the rest.");
  }
}

TEST(SpendLedger, ProcessesSpendingAtOnceNeverPassTheCap) {
  TestFolder folder;
  const fs::path file = folder / "spend.json";
  std::vector<std::future<std::string>> runs;
  for (int i = 0; i < 8; ++i)
    runs.push_back(std::async(std::launch::async, [&] {
      // The helper gets the file, the amount, how many times to reserve it, and the cap, and
      // prints one line for each attempt.
      std::string command = std::string(LEDGER_RESERVE) + " '" + file.string() + "' 1.00 10 50";
      FILE* pipe = ::popen(command.c_str(), "r");
      std::string out;
      char buffer[256];
      while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
      if (pipe) ::pclose(pipe);
      return out;
    }));
  int ok = 0, capped = 0;
  for (auto& run : runs) {
    std::istringstream lines(run.get());
    // Any line other than "ok" is counted as capped, an error too, so the two exact counts below
    // are needed together: 8 times 10 attempts are 80, 50 let through and 30 not.
    for (std::string line; std::getline(lines, line);) (line == "ok" ? ok : capped) += 1;
  }
  EXPECT_EQ(ok, 50);
  EXPECT_EQ(capped, 30);
  OpenRouter::OverridesScope scope({.ledger = file});
  auto entries = SpendLedger::entries();
  double total = 0;
  // Each amount is 1 whether the entry is still pending or was settled at its estimate after its
  // process ended.
  for (const auto& e : entries) total += e.amount();
  EXPECT_EQ(entries.size(), 50u);
  EXPECT_NEAR(total, 50.0, 1e-9);
}

// A reservation started while flock(1) holds the lock waits for it, and then
// decides on what the holder wrote.
TEST(SpendLedger, AReservationWaitsForTheHolderAndSeesItsWrite) {
  TestFolder folder;
  const fs::path file = folder / "spend.json";
  const fs::path written = folder / "48.json";
  // Written beforehand, so that the holder only has to copy it into place while it has the lock.
  write(written, json::dump(JSONValue{{"entries", {encode(entry("spend-48", 48, 48))}}}));
  // One pipe tells the holder to go on, the other brings back its word that the lock is taken.
  int toHolder[2], fromHolder[2];
  ASSERT_EQ(::pipe(toHolder), 0);
  ASSERT_EQ(::pipe(fromHolder), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    ::dup2(toHolder[0], 0);
    ::dup2(fromHolder[1], 1);
    ::close(toHolder[1]);
    ::close(fromHolder[0]);
    // flock keeps the lock for as long as this script runs, and the script waits in `read` until
    // the test sends a line.
    std::string script = "echo held; read go; cp '" + written.string() + "' '" + file.string() + "'";
    std::string lock = file.string() + ".lock";
    ::execlp("flock", "flock", lock.c_str(), "sh", "-c", script.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(toHolder[0]);
  ::close(fromHolder[1]);
  char line[8] = {};
  ASSERT_EQ(::read(fromHolder[0], line, 5), 5);  // "held\n": the lock is taken
  auto reservation = std::async(std::launch::async, [&] {
    OpenRouter::OverridesScope scope({.ledger = file});
    return SpendLedger::reserve(entry("spend-5", 5), std::nullopt, std::nullopt, true, 100, 50, now());
  });
  // The reservation may not have reached the lock yet. The outcome is the same, since the lock has
  // been held since before it started and is let go only after the copy.
  ASSERT_EQ(::write(toHolder[1], "go\n", 3), 3);
  int status = 0;
  ::waitpid(holder, &status, 0);
  // Anything else means that flock didn't start or the copy failed, and the verdict below would
  // prove nothing.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // 48 + 5 passes 50. Decided before the copy, on an empty ledger, it would have been let through.
  EXPECT_EQ(reservation.get(), SpendCheck::cap(5, 48, 50));
  ::close(toHolder[1]);
  ::close(fromHolder[0]);
}

// Reservations of processes killed while they held them are settled at
// their estimate by the next ledger operation of any process; a live
// holder's stays pending.
TEST(SpendLedger, AReservationOfAProcessThatIsGoneIsSettledAtItsEstimate) {
  TestFolder folder;
  const fs::path file = folder / "spend.json";
  struct Holder {
    pid_t pid = -1;
    int out = -1;
    // However the case ends, no holder outlives it.
    void end() {
      // The test on pid matters: it is -1 after a failed fork and after an earlier end, and kill
      // with -1 signals every process it may. The waitpid is needed too, as a killed child keeps
      // its pid until it has been reaped.
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      // Keeps the destructor from signalling a pid that may by then belong to another process.
      pid = -1;
    }
    ~Holder() {
      end();
      if (out >= 0) ::close(out);
    }
  };
  // Made at full size and not grown, because a copy of a Holder would end the same child and close
  // the same descriptor a second time.
  std::vector<Holder> holders(3);
  for (auto& holder : holders) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    holder.pid = ::fork();
    if (holder.pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execl(LEDGER_RESERVE, LEDGER_RESERVE, file.c_str(), "2.50", "1", "50", "hold", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    holder.out = out[0];
    char line[4] = {};
    // Waits for the helper's "ok", so its reservation is in the file before the test goes on. The
    // fourth byte stays zero and ends the string.
    ASSERT_EQ(::read(holder.out, line, 3), 3);
    EXPECT_STREQ(line, "ok\n");
  }
  OpenRouter::OverridesScope scope({.ledger = file});
  std::map<int32_t, SpendEntry> byOwner;
  for (const auto& e : SpendLedger::entries())
    if (e.ownerPID) byOwner[*e.ownerPID] = e;
  ASSERT_EQ(byOwner.size(), 3u);
  // Listing is a ledger operation too, and it leaves the entries of live holders pending.
  for (const auto& holder : holders) EXPECT_TRUE(byOwner[holder.pid].pending());

  // The ids are kept now, because an entry loses its owner when it is settled and couldn't be
  // found by pid afterwards.
  std::map<int, std::string> heldIDs;
  for (int i = 0; i < 3; ++i) heldIDs[i] = byOwner[holders[i].pid].id;
  holders[0].end();
  holders[1].end();
  // Another process's reservation is the next operation.
  std::string command = std::string(LEDGER_RESERVE) + " '" + file.string() + "' 1.00 1 50";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::map<std::string, SpendEntry> after;
  for (const auto& e : SpendLedger::entries()) after[e.id] = e;
  // The three held reservations and the helper's new one.
  ASSERT_EQ(after.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SpendEntry& e = after[heldIDs[i]];
    // Only the third holder is still alive. The amount is 2.50 in each case, first as the estimate
    // and then as the charge, so the sum toward the cap doesn't move when an owner dies.
    EXPECT_EQ(e.pending(), i == 2);
    EXPECT_EQ(e.amount(), 2.5);
    EXPECT_EQ(e.ownerPID.has_value(), i == 2);
  }
  holders[2].end();
  // With the last holder gone nothing stays pending, the helper's own entry included, as that
  // process has ended as well.
  for (const auto& e : SpendLedger::entries()) EXPECT_FALSE(e.pending()) << e.id;
}

// A ledger named by a relative path lies in the current folder, as a path
// given on a command line does: another process there finds the same file.
TEST(SpendLedger, ARelativeLedgerPathIsTakenFromTheCurrentFolder) {
  TestFolder folder;
  fs::create_directories(folder / "made");
  // The shell changes folder before it runs the helper, so LEDGER_RESERVE has to be an absolute
  // path, and only the ledger is named relative to the new folder.
  std::string command = "cd '" + (folder / "made").string() + "' && " + LEDGER_RESERVE + " spend.json 1.00 2 50";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(out, "ok\nok\n");
  // The full path names the same file, so both reservations have to show up through it.
  OpenRouter::OverridesScope scope({.ledger = folder / "made" / "spend.json"});
  EXPECT_EQ(SpendLedger::entries().size(), 2u);
}

// Amounts below zero or not finite are refused by every operation that
// takes one, and change nothing; one written into the file by hand never
// makes room under the cap.
TEST(SpendLedger, AmountsBelowZeroOrNotFiniteAreRefused) {
  Ledger ledger;
  SpendLedger::record(entry("spend-1", 10, 10));
  // Leaves a pending entry for the adjust, settle and release cases to aim at.
  SpendLedger::reserve(entry("spend-2", 4), std::nullopt, std::nullopt, true, 100, 500, now());
  const std::string before = slurp(ledger.file);
  const double nan = std::nan(""), inf = INFINITY;
  struct Case {
    const char* name;
    std::function<void()> operation;
    // The number as the message writes it, without trailing zeros.
    std::string amount;
  } cases[] = {
      {"record a spend", [] { SpendLedger::record(entry("spend-3", 1, -1000)); }, "-1000"},
      {"record an estimate", [&] { SpendLedger::record(entry("spend-3", nan)); }, "nan"},
      {"reserve",
       [&] { SpendLedger::reserve(entry("spend-3", -5), std::nullopt, std::nullopt, true, 100, 500, now()); }, "-5"},
      {"reserve infinity",
       [&] { SpendLedger::reserve(entry("spend-3", inf), std::nullopt, std::nullopt, true, 100, 500, now()); }, "inf"},
      {"adjust", [] { SpendLedger::adjust("spend-2", "v", -1, true, std::nullopt, std::nullopt, 100, 500, now()); },
       "-1"},
      {"settle", [] { SpendLedger::settle("spend-2", -1000, {}); }, "-1000"},
      {"release", [] { SpendLedger::release("spend-2", -0.5); }, "-0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation();
      ADD_FAILURE() << "taken";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_amount");
      EXPECT_EQ(e.message(), "A spend is dollars of zero or more, not " + c.amount + "; nothing was recorded.");
    }
    // Checked after each case, so a change is pinned to the operation that made it.
    EXPECT_EQ(slurp(ledger.file), before);
  }

  JSONValue handWritten = encode(entry("spend-minus", 1, 1));
  handWritten["spend"] = -1000;
  // Taken at its word, the -1000 would put the month at -990 and let 140 through under a cap of
  // 50. Counted by its estimate it is 1, which with the other 10 makes the 11 in the verdict.
  write(ledger.file, json::dump(JSONValue{{"entries", {handWritten, encode(entry("spend-10", 10, 10))}}}));
  // The hand-written entry's charge can't be read, so its estimate counts.
  EXPECT_EQ(SpendLedger::reserve(entry("spend-140", 140), std::nullopt, std::nullopt, true, 500, 50, now()),
            SpendCheck::cap(140, 11, 50));
}

}  // namespace
}  // namespace korvessan::spendledgertest
