/*
 * Drives ServicesState against a fake service on loopback, from how it words an error to loading,
 * checking, saving and removing a key. The fixture points the service root at the fake server
 * before a test and back afterwards, while an overrides scope supplies the key, the keyring name
 * and the file paths. Work runs in the background, so a test starts it, calls waitForDone and then
 * reads the state. The requests the fake has recorded show what was asked, and also that nothing
 * was.
 */
#include "app/rooms/settings/ServicesState.hpp"
#include "app/rooms/settings/SpendMeter.hpp"
#include "core/KorvessanError.hpp"
#include "core/made/FakeOpenRouter.hpp"
#include "core/made/MadeCatalog.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/made/Overrides.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace korvessan {
namespace {

namespace OR = OpenRouter;
using Kind = ServicesState::KeyState::Kind;

// The lead-in goes, and so does a status in brackets, but only one of three digits at the very
// end: "(401)" is cut, while "(4290)", "(50)" and "(500) today" stay. The status is cut even where
// there is no lead-in, as in the "Couldn’t reach it" case.
TEST(ServicesStateWords, OnlyTheServicesOwnWordsAreShown) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"OpenRouter said: Invalid API key (401)", "Invalid API key"},
      {"OpenRouter said: Out of credits (402)", "Out of credits"},
      {"OpenRouter said: Slow down (4290)", "Slow down (4290)"},
      {"OpenRouter said: Busy (50)", "Busy (50)"},
      {"OpenRouter said: Busy (500) today", "Busy (500) today"},
      {"Couldn’t reach it (500)", "Couldn’t reach it"},
      {"Paste your OpenRouter key.", "Paste your OpenRouter key."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ServicesState::words(KorvessanError("openrouter_error", c.message)), c.shown);
  }
  // Not the program's own error: its description as it is.
  EXPECT_EQ(ServicesState::words(std::runtime_error("Connection refused")), "Connection refused");
}

TEST(ServicesStatePreview, SampleValuesAndNothingRead) {
  ServicesState state;
  EXPECT_EQ(state.key().kind, Kind::checking);
  // The sample is in place when load(true) returns, so the key is read with no waitForDone in
  // between.
  state.load(true);
  EXPECT_EQ(state.key(), ServicesState::KeyState::ready(37.2));
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The three sample amounts must add up to the total: 0.36 + 12.40 + 0.04 = 12.80. The 50.0
  // passed here is the limit spoken after "of".
  const auto meter = SpendMeter::measure(state.entries(), 50.0, 300, now);
  EXPECT_EQ(meter.spoken, "$12.80 of $50.00, Music $0.36, New shots $12.40, Looking at footage $0.04");
}

// The fake service on loopback; the key comes from the scope's own override
// or, for saving, goes to a keyring name no Secret Service answers.
class ServicesStateService : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so the requests one test counts don't
  // include another's.
  testing::FakeOpenRouter fake;
  void SetUp() override { OR::setServiceRoot(fake.root()); }
  // The root is set through a free function, not on an object, so it would outlast the test if it
  // weren't put back.
  void TearDown() override { OR::setServiceRoot("https://openrouter.ai/"); }
  void answer(int status, std::string body) {
    // Status and body are captured by value because the handler runs when a request comes in,
    // after answer() has returned and its parameters are gone.
    fake.answer([status, body](const httplib::Request&, httplib::Response& r) {
      r.status = status;
      r.set_content(body, "application/json");
    });
  }
};

TEST_F(ServicesStateService, ACheckShowsTheCreditLeftOrTheServicesWords) {
  const struct {
    const char* why;
    int status;
    std::string body;
    ServicesState::KeyState expected;
  } cases[] = {
      {"credit left", 200, R"({"data":{"label":"sk-or-…","limit_remaining":12.5,"usage":1}})",
       ServicesState::KeyState::ready(12.5)},
      {"no limit", 200, R"({"data":{"usage":1}})", ServicesState::KeyState::ready(std::nullopt)},
      {"refused", 401, R"({"error":{"message":"No auth credentials found"}})",
       ServicesState::KeyState::failing("No auth credentials found")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    answer(c.status, c.body);
    OR::OverridesScope scope({.key = "sk-or-test"});
    ServicesState state;
    state.check();
    // The check finishes in the background; read before this, the key could still be in its
    // checking state.
    state.waitForDone();
    EXPECT_EQ(state.key(), c.expected);
  }
  const auto& seen = fake.seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().method, "GET");
  EXPECT_NE(seen.back().path.find("/key"), std::string::npos);
}

// A load with a key brings the model listings the making tools price from up
// to date: fetched once the key is checked, and kept in their cache; without
// a key nothing is asked of the service.
TEST_F(ServicesStateService, ALoadWithAKeyBringsTheModelListingsUpToDate) {
  // Holds the ledger and the listings cache for both halves of the test, so nothing is read from
  // or written to the user's own files.
  testing::TestFolder folder;
  const std::filesystem::path cache = folder / "openrouter-models.json";
  // Tells the requests apart by path. The video listing alone has a model and the others are
  // empty, which is why exactly one version is expected in the cache below.
  fake.answer([](const httplib::Request& request, httplib::Response& r) {
    r.status = 200;
    if (request.path.find("/key") != std::string::npos)
      r.set_content(R"({"data":{"limit_remaining":12.5}})", "application/json");
    else if (request.path.find("videos/models") != std::string::npos)
      r.set_content(R"({"data":[{"id":"google/veo-3.1","name":"Google: Veo 3.1"}]})", "application/json");
    else
      r.set_content(R"({"data":[]})", "application/json");
  });
  // Counts over the whole record at each call, so the figure is a running total: 0 without a key,
  // 4 after the first load, and still 4 after the second. The key check isn't counted.
  const auto listingsAsked = [&] {
    size_t n = 0;
    for (const auto& seen : fake.seen())
      if (seen.path.find("models") != std::string::npos) ++n;
    return n;
  };

  {
    // Closes both other ways to a key, the keyring over the session bus and the environment
    // variable, so the outcome doesn't depend on the machine running the test.
    testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvessan-test-bus");
    testing::ScopedEnv key("KORVESSAN_OPENROUTER_KEY", std::nullopt);
    OR::OverridesScope scope({.service = "korvessan.test.none", .ledger = folder / "spend.json", .catalog = cache});
    ServicesState state;
    state.load(false);
    state.waitForDone();
    EXPECT_EQ(state.key().kind, Kind::notSet);
    EXPECT_EQ(listingsAsked(), 0u) << "no key: nothing asked of the service";
    EXPECT_FALSE(std::filesystem::exists(cache));
  }

  OR::OverridesScope scope({.key = "sk-or-test", .ledger = folder / "spend.json", .catalog = cache});
  ServicesState state;
  state.load(false);
  state.waitForDone();
  EXPECT_EQ(state.key(), ServicesState::KeyState::ready(12.5));
  EXPECT_EQ(listingsAsked(), 4u) << "the four listings";
  const auto cached = MadeVersions::cached();
  ASSERT_TRUE(cached) << "the listings were not cached";
  EXPECT_GT(cached->fetchedAt, 0);
  ASSERT_EQ(cached->versions.size(), 1u);
  EXPECT_EQ(cached->versions[0].id, "google/veo-3.1");

  // Shown again within the day: the cache serves, nothing is fetched.
  ServicesState again;
  // A second object with the same cache path. The total staying at 4 means no listing was asked
  // for again.
  again.load(false);
  again.waitForDone();
  EXPECT_EQ(listingsAsked(), 4u);
}

TEST_F(ServicesStateService, SavingTriesTheKeyFirstAndKeepsTheEditorOnAFailure) {
  // No session bus, so no Secret Service: a key the service takes still
  // can't be kept, whatever keyring the machine runs.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvessan-test-bus", 1);
  OR::OverridesScope scope({.service = "korvessan.test.none"});
  ServicesState state;
  const size_t before = fake.seen().size();
  // Empty, spaces alone, and a mix with newline and tab: a draft that trims to nothing must not
  // start a save.
  for (const char* blank : {"", "   ", " \n\t "}) {
    state.setDraft(blank);
    state.save();
    EXPECT_FALSE(state.saving());
  }
  // Waits before counting, so that a request started by mistake would have reached the record.
  state.waitForDone();
  EXPECT_EQ(fake.seen().size(), before);  // nothing was asked

  const struct {
    const char* why;
    int status;
    std::string body;
    // Compared as a prefix, since the keyring's own reason after the colon is left open.
    std::string error_prefix;
  } cases[] = {
      {"the service refuses it", 401, R"({"error":{"message":"Invalid API key"}})",
       "That key didn’t work: Invalid API key"},
      {"the keyring can't keep it", 200, R"({"data":{"limit_remaining":3}})", "That key didn’t work: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    answer(c.status, c.body);
    state.setEditing(true);
    state.setDraft("  sk-or-new\n");
    state.save();
    // The flag is set before save() returns. The second save() below relies on that to see that
    // one is already running.
    EXPECT_TRUE(state.saving());
    state.save();  // a second save while one runs does nothing
    state.waitForDone();
    EXPECT_FALSE(state.saving());
    ASSERT_TRUE(state.error());
    EXPECT_EQ(state.error()->rfind(c.error_prefix, 0), 0u) << *state.error();
    // This state never loaded or checked a key, so it is still in the starting state; a failed
    // save must not replace it with failing.
    EXPECT_EQ(state.key().kind, Kind::checking);  // the key shown stays as it was
    EXPECT_TRUE(state.editing());
    // Trimming applies to the key that is sent, not to the draft, which keeps its spaces and
    // newline for the editor.
    EXPECT_EQ(state.draft(), "  sk-or-new\n");
  }
  // The trimmed key was the one tried, and only once a save.
  const auto seen = fake.seen();
  // Two cases with two save() calls each make four calls but two requests.
  ASSERT_EQ(seen.size(), before + 2);
  for (size_t i = before; i < seen.size(); ++i) {
    auto auth = seen[i].headers.find("Authorization");
    ASSERT_NE(auth, seen[i].headers.end());
    EXPECT_EQ(auth->second, "Bearer sk-or-new");
  }

  // The key reads as not set and the editor is closed as soon as remove() returns; the wait at the
  // end lets the background work finish before the state and the scope go.
  state.remove();
  EXPECT_EQ(state.key().kind, Kind::notSet);
  EXPECT_FALSE(state.editing());
  state.waitForDone();
}

}  // namespace
}  // namespace korvessan
