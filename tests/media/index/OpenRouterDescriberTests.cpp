/*
 * Checks how a describer turns frames and spoken words into a chat request, and the reply into a
 * look with its cost. A scripted transport, installed through an overrides scope, stands between
 * the describer and the network: it keeps each request and hands back prepared replies in order.
 * The tests call describe first and then compare the kept requests, the parsed result and the
 * spend ledger. A scope has to be alive while describe runs, as it supplies the transport and,
 * where the test wants one, the key.
 */
#include "core/KorvessanError.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/json/Json.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/made/Overrides.hpp"
#include "core/made/SpendLedger.hpp"
#include "core/text/Base64.hpp"
#include "media/index/DescribePrompt.hpp"
#include "media/index/OpenRouterDescriber.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

namespace korvessan {
namespace {

namespace fs = std::filesystem;

// A transport that records each request body and answers from a list.
struct Service {
  std::mutex lock;
  // Replies are matched to requests by position, so a case lists as many as it expects attempts.
  std::vector<std::string> replies;
  std::vector<OpenRouter::HTTPRequest> seen;
  OpenRouter::Transport transport() {
    return [this](const OpenRouter::HTTPRequest& request, std::stop_token) {
      // The describer reports a concurrency of 4, so the transport guards its list against
      // requests from several threads; body() takes no lock and is for use once describe has
      // returned.
      std::lock_guard<std::mutex> held(lock);
      seen.push_back(request);
      // The request was pushed just before, so the first one reads index 0. A request beyond the
      // list makes at() throw std::out_of_range instead of getting an invented answer.
      return OpenRouter::HTTPResponse{replies.at(seen.size() - 1), 200, {}};
    };
  }
  JSONValue body(size_t i) { return json::parse(*seen.at(i).body); }
};

// Content is a JSON value and not a string because a message may hold plain text or an array of
// parts. With no cost the usage object is left out altogether, which differs from a cost of 0.
std::string reply(const JSONValue& content, std::optional<double> cost) {
  JSONValue out = {{"choices", JSONValue::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}};
  if (cost) out["usage"] = {{"cost", *cost}};
  return json::dump(out);
}

fs::path writeBytes(const fs::path& file, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the path is handed to a reader. Binary mode keeps the bytes as given.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

TEST(OpenRouterDescriber, TheBodyCarriesThePromptTheFramesAndTheSchema) {
  korvessan::testing::TestFolder folder;
  // A hex escape runs on for as long as hex digits follow; the "j" and the "s" aren't hex digits,
  // so they end theirs. Another letter there, such as "e", would be drawn into the byte.
  const std::string one("\xFF\xD8\x01\x02jpeg", 8), two("\xFF\xD8second", 8);
  const DescribeRequest request{{writeBytes(folder / "1-1.jpg", one), writeBytes(folder / "1-3.jpg", two)},
                                "Hello there"};
  Service service;
  service.replies = {reply(R"({"description": "Wide on a pier at dusk.", "size": "long"})", 0.0015)};
  // The ledger lies in the test's own folder, so the single entry expected below can't be mixed
  // with spending from elsewhere.
  OpenRouter::OverridesScope scope(
      {.transport = service.transport(), .key = "sk-test", .ledger = folder / "spend.json"});
  OpenRouterDescriber describer("google/gemini-3.1-flash-lite");
  EXPECT_EQ(describer.engine(), "OpenRouter \u00B7 google/gemini-3.1-flash-lite");
  EXPECT_EQ(describer.concurrency(), 4);
  EXPECT_EQ(describer.batchSize(), 1);
  const DescribeResult result = describer.describe(request);
  // The reply says "long" and the look holds "wide", so the size isn't copied through as the
  // service wrote it. Fields the reply doesn't mention stay empty.
  EXPECT_EQ(result.look, (ShotLook{"Wide on a pier at dusk.", "wide", std::nullopt, {}, std::nullopt, {}}));
  EXPECT_EQ(result.spend, 0.0015);

  ASSERT_EQ(service.seen.size(), 1u);
  // "chat/completions" is 16 characters long, so this compares only the end of the address and
  // leaves the host free.
  EXPECT_EQ(service.seen[0].url.substr(service.seen[0].url.size() - 16), "chat/completions");
  JSONValue expected = {
      {"model", "google/gemini-3.1-flash-lite"},
      {"messages",
       JSONValue::array(
           {{{"role", "user"},
             {"content",
              JSONValue::array({
                  {{"type", "text"}, {"text", DescribePrompt::text("Hello there", false, 2)}},
                  {{"type", "image_url"},
                   {"image_url", {{"url", "data:image/jpeg;base64," + text::base64Encoded({one.begin(), one.end()})}}}},
                  {{"type", "image_url"},
                   {"image_url", {{"url", "data:image/jpeg;base64," + text::base64Encoded({two.begin(), two.end()})}}}},
              })}}})},
      {"temperature", 0},
      {"max_tokens", 160},
      {"response_format",
       {{"type", "json_schema"},
        {"json_schema", {{"name", "shot"}, {"strict", true}, {"schema", ShotLook::jsonSchema()}}}}},
      {"usage", {{"include", true}}}};
  // The whole body is compared, so an added, missing or renamed field fails here, and so do frames
  // sent in another order than the request's.
  EXPECT_EQ(service.body(0), expected);
  // A literal beside the computed value: the body above is built with the same encoder family as
  // the code under test, so a fault in it could cancel out there. The eight bytes give 12
  // characters, the last one padding.
  EXPECT_EQ(service.body(0)["messages"][0]["content"][1]["image_url"]["url"], "data:image/jpeg;base64,/9gBAmpwZWc=");

  // The client spent the reported cost as looking, under the model's name.
  const std::vector<SpendEntry> spent = SpendLedger::entries();
  ASSERT_EQ(spent.size(), 1u);
  EXPECT_EQ(spent[0].kind, SpendKind::looking);
  EXPECT_EQ(spent[0].version, "google/gemini-3.1-flash-lite");
  EXPECT_DOUBLE_EQ(spent[0].spend.value_or(0), 0.0015);
}

TEST(OpenRouterDescriber, RepliesArrayTextsEmptyChoicesAndCosts) {
  korvessan::testing::TestFolder folder;
  // The frame is the single byte "x", no real JPEG; these cases turn on the replies alone.
  const DescribeRequest still{{writeBytes(folder / "1-2.jpg", "x")}, ""};
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    // An empty description means that describe has to throw; the spend is then not looked at.
    std::optional<std::string> description;
    std::optional<double> spend;
  } cases[] = {
      {"array parts joined, another type skipped",
       {reply(JSONValue::array({{{"type", "text"}, {"text", "{\"description\": \"Close on"}},
                                {{"type", "image"}},
                                {{"type", "text"}, {"text", " a cup.\"}"}}}),
              std::nullopt)},
       "Close on a cup.",
       std::nullopt},
      {"empty choices, then the retry",
       {json::dump(JSONValue{{"choices", JSONValue::array()}, {"usage", {{"cost", 0.002}}}}),
        reply(R"({"description": "Wide on a field."})", 0.003)},
       "Wide on a field.",
       0.005},
      {"a cost of 0 is a spend of 0", {reply(R"({"description": "Wide on a road."})", 0.0)}, "Wide on a road.", 0.0},
      {"twice not a description",
       {reply("I can't see anything.", 0.002), json::dump(JSONValue{{"choices", nullptr}})},
       std::nullopt,
       std::nullopt},
  };
  // Costs of both attempts add up: the empty choices cost 0.002 and the retry 0.003, so the
  // result's spend is 0.005. A case with no cost in its reply expects no spend at all, not 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service service;
    service.replies = c.replies;
    OpenRouter::OverridesScope scope(
        {.transport = service.transport(), .key = "sk-test", .ledger = folder / "spend.json"});
    OpenRouterDescriber describer("m/v");
    try {
      const DescribeResult result = describer.describe(still);
      // Reached only when describe returned, so a case that should have thrown fails here; the
      // catch below holds the opposite check.
      ASSERT_TRUE(c.description);
      EXPECT_EQ(result.look.description, *c.description);
      ASSERT_EQ(result.spend.has_value(), c.spend.has_value());
      if (c.spend) {
        EXPECT_DOUBLE_EQ(*result.spend, *c.spend);
      }
    } catch (const KorvessanError& e) {
      EXPECT_FALSE(c.description);
      EXPECT_EQ(e.code(), "description_invalid");
    }
    // Equality rules out both a missing retry and a third attempt. It also has to hold before the
    // loop reads the bodies by index.
    ASSERT_EQ(service.seen.size(), c.replies.size());
    // The prompt's second argument is true for index 1 only: the retry is sent with a different
    // text from the first attempt.
    for (size_t i = 0; i < c.replies.size(); ++i)
      EXPECT_EQ(service.body(i)["messages"][0]["content"][0]["text"], DescribePrompt::text("", i == 1, 1));
  }
}

TEST(OpenRouterDescriber, NoKeyAnUnreadableFrameAndAServiceErrorSendNoSecondAttempt) {
  korvessan::testing::TestFolder folder;
  Service service;
  // One reply is on hand so that a request sent by mistake would be answered and show up in the
  // list of seen requests.
  service.replies = {reply("{}", std::nullopt)};
  {
    OpenRouter::OverridesScope scope({.transport = service.transport(), .service = "korvessan.test.none"});
    try {
      OpenRouterDescriber("m/v").describe({{}, "words"});
      // Without this a describe that simply returned would pass the test, since the checks sit in
      // the catch.
      FAIL();
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "no_openrouter_key");
      EXPECT_EQ(e.message(), "Add an OpenRouter key in Settings › Engines.");
    }
  }
  OpenRouter::OverridesScope scope({.transport = service.transport(), .key = "sk-test"});
  try {
    OpenRouterDescriber("m/v").describe({{folder / "missing.jpg"}, ""});
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "frame_unreadable");
  }
  // Covers both failures above: the lack of a key and the missing file each ended the call before
  // anything was sent.
  EXPECT_TRUE(service.seen.empty());

  // Without images only the prompt goes; a refusal of the service passes through at once.
  OpenRouter::OverridesScope refusing(
      {.transport =
           [&](const OpenRouter::HTTPRequest& request, std::stop_token) {
             // This transport bypasses the reply list but records into the same one, so body(0)
             // below is the refused request.
             service.seen.push_back(request);
             return OpenRouter::HTTPResponse{R"({"error": {"message": "No credits"}})", 402, {}};
           },
       .key = "sk-test"});
  try {
    OpenRouterDescriber("m/v").describe({{}, ""});
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "openrouter_credits");
    EXPECT_EQ(e.message(), "OpenRouter said: No credits (402)");
  }
  // Nothing had been sent before, so a count of 1 means the 402 was not followed by the retry that
  // an unusable description gets.
  ASSERT_EQ(service.seen.size(), 1u);
  EXPECT_EQ(service.body(0)["messages"][0]["content"].size(), 1u);
}

}  // namespace
}  // namespace korvessan
