/*
 * Puts questions to Decisions::ask through a fake transport and checks both directions: the
 * request body that goes out, and the answers, version and cost, or the error, that come back.
 * Answering supplies the reply and keeps the requests, and an OverridesScope installs its
 * transport for as long as the scope lives. The second test also sends the spend ledger to a
 * temporary file. Its cases share that file, so their order matters.
 */
#include "core/made/Decisions.hpp"
#include "core/made/OpenRouter.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using testing::TestFolder;

// Both tests ask from this map. The criteria keys (clean, minor, broken) are also the only names
// under which a probability in the reply is kept.
const std::map<std::string, Decisions::Question> looks = {
    {"look1", Decisions::Question("Is it broken?", {{"clean", "fine"}, {"minor", "a bit"}, {"broken", "very"}})}};

// One answer for every ask, and what was sent.
struct Answering {
  // Read when a request arrives, not when transport() is called, so a test can change it between
  // asks. The lambda holds a pointer to this object, which must therefore outlive the scope using
  // it.
  std::string body;
  std::vector<OpenRouter::HTTPRequest> asked;
  OpenRouter::Transport transport() {
    return [this](const OpenRouter::HTTPRequest& request, std::stop_token) {
      asked.push_back(request);
      return OpenRouter::HTTPResponse{body, 200, {}};
    };
  }
};

TEST(Decisions, TheRequestCarriesTheStateAndTheQuestions) {
  Answering service{
      R"({"answers":{"look1":{"choice":"minor","probabilities":{"clean":0.2,"minor":0.7,"broken":"x","other":0.1}}}})"};
  OpenRouter::OverridesScope scope({.transport = service.transport()});
  auto reply =
      Decisions::ask(looks, {Decisions::Part::text("A still made for a film:"), Decisions::Part::image("JPEG")},
                     std::string(Decisions::luna), std::nullopt, std::nullopt, std::nullopt, "sk");
  ASSERT_EQ(service.asked.size(), 1u);
  const auto& request = service.asked[0];
  EXPECT_EQ(request.url, OpenRouter::decisionsBase() + "/decisions");
  EXPECT_EQ(request.timeout, 30);
  // Compared as parsed JSON, so spacing doesn't matter. A text part goes out as a bare string, an
  // image part as an object whose data URL holds the bytes "JPEG" in base64.
  EXPECT_EQ(JSONValue::parse(*request.body),
            (JSONValue{{"model", "openai/gpt-6-luna-decisions"},
                       {"state",
                        {"A still made for a film:",
                         {{"type", "image_url"}, {"image_url", {{"url", "data:image/jpeg;base64,SlBFRw=="}}}}}},
                       {"questions",
                        {{"look1",
                          {{"type", "choice"},
                           {"instructions", "Is it broken?"},
                           {"criteria", {{"clean", "fine"}, {"minor", "a bit"}, {"broken", "very"}}}}}}}}));
  ASSERT_EQ(reply.answers.size(), 1u);
  const auto& answer = reply.answers.at("look1");
  EXPECT_EQ(answer.choice, "minor");
  // "broken" is dropped because its value is text, "other" because the question has no such
  // criterion. The rest stay as sent, not scaled up to a sum of 1.
  EXPECT_EQ(answer.probabilities, (std::map<std::string, double>{{"clean", 0.2}, {"minor", 0.7}}));
  EXPECT_EQ(answer.confidence, std::nullopt);
  // The reply names no model, so the version falls back to the one asked.
  EXPECT_EQ(reply.version, "openai/gpt-6-luna-decisions");
  EXPECT_EQ(reply.cost, std::nullopt);
  // An answer stored with a check reads back the same.
  EXPECT_EQ(decode<Decisions::Answer>(encode(answer)), answer);
}

TEST(Decisions, RepliesWithoutUsableAnswersAndTheirCosts) {
  TestFolder folder;
  struct Case {
    const char* name;
    std::string body;
    // What the ask is booked as. With none, a cost still comes back in the reply but no ledger
    // entry is made.
    std::optional<SpendKind> spend;
    bool answered;
    std::optional<double> cost;
    // A running total over the cases, not a count for one: it goes 0, then 1, then 2 in the last
    // two rows.
    size_t recorded;  // ledger entries after the ask
    std::string version = "openai/gpt-6-luna-decisions";
  };
  // An entry needs a usable answer, a kind and a cost above 0: the cost of 0.5 beside an unusable
  // choice isn't booked, nor is the cost of 0. A model of 7 isn't text, so the version stays the
  // one asked.
  const Case cases[] = {
      {"answers to other ids", R"({"answers":{"look9":{"choice":"clean"}}})", std::nullopt, false, {}, 0},
      {"a choice that isn't text",
       R"({"answers":{"look1":{"choice":3}},"usage":{"cost":0.5}})",
       SpendKind::checking,
       false,
       {},
       0},
      {"not JSON", "<html>", std::nullopt, false, {}, 0},
      {"a cost of 0", R"({"answers":{"look1":{"choice":"clean"}},"usage":{"cost":0}})", SpendKind::checking, true, 0.0,
       0},
      {"a cost without a kind", R"({"answers":{"look1":{"choice":"clean"}},"usage":{"cost":0.004}})", std::nullopt,
       true, 0.004, 0},
      {"a cost of checking",
       R"({"answers":{"look1":{"choice":"clean","confidence":0.9}},"usage":{"cost":0.004},"model":7})",
       SpendKind::checking, true, 0.004, 1},
      {"another model answers",
       R"({"answers":{"look1":{"choice":"clean"}},"usage":{"cost":0.004},"model":"openai/gpt-6-luna-2"})",
       SpendKind::checking, true, 0.004, 2, "openai/gpt-6-luna-2"},
  };
  Answering service;
  OpenRouter::OverridesScope scope({.transport = service.transport(), .ledger = folder / "spend.json"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.body = c.body;
    if (!c.answered) {
      try {
        Decisions::ask(looks, {}, std::string(Decisions::luna), c.spend, "film-1", "turnover-1", "sk");
        ADD_FAILURE() << "answered";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), "no_answers");
        EXPECT_EQ(e.message(), "OpenRouter sent no answers.");
      }
    } else {
      auto reply = Decisions::ask(looks, {}, std::string(Decisions::luna), c.spend, "film-1", "turnover-1", "sk");
      EXPECT_EQ(reply.cost, c.cost);
      EXPECT_EQ(reply.version, c.version);
    }
    EXPECT_EQ(SpendLedger::entries().size(), c.recorded);
  }
  auto entries = SpendLedger::entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].version, "openai/gpt-6-luna-decisions");  // the model asked, not the one that answered
  // The cost in the reply, 0.004, fills both the estimate and the spend.
  EXPECT_EQ(entries[1].estimate, 0.004);
  EXPECT_EQ(entries[1].spend, 0.004);
  EXPECT_EQ(entries[1].kind, SpendKind::checking);
  EXPECT_EQ(entries[1].filmID, "film-1");
  EXPECT_EQ(entries[1].turnoverID, "turnover-1");
  // An empty question map is still sent, and answers nothing.
  size_t sent = service.asked.size();
  // The service still sends the last case's answer to look1, an id that the empty map doesn't
  // hold, so nothing usable is left and the ask throws.
  EXPECT_THROW(Decisions::ask({}, {}, "typesafe/jev-1.14", std::nullopt, std::nullopt, std::nullopt, "sk"),
               KorvessanError);
  // The throw alone could also come from a refusal before sending; the count shows that the
  // request went out.
  EXPECT_EQ(service.asked.size(), sent + 1);
}

}  // namespace
}  // namespace korvessan
