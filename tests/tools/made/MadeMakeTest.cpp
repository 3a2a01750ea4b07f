// Pricing and the spend gate on a real film, with no network: a catalogue
// cache holding Lyria 3 Clip alone, the ledger a file in the test's folder.

#include "MadeFilm.hpp"

#include "core/Ids.hpp"
#include "core/store/JobStore.hpp"

namespace korvessan::testing {
namespace {

// Prices and gates makes against a catalogue cut down to one version, so the sums in the tests
// follow from one price: 60 seconds of music is 3 requests and $0.12. `spent` puts earlier
// spending in the ledger, `spendQuestion` asks the director, and `make` and `estimate` call the
// tools.
class MadeMakeTest : public MadeFilm {
protected:
  void SetUp() override {
    MadeFilm::SetUp();
    MadeCatalog lyria = MadeCatalog::builtIn();
    std::erase_if(lyria.versions, [](const MadeVersion& v) { return v.id != "google/lyria-3-clip-preview"; });
    useCatalog(lyria);
  }

  void spent(double dollars, std::optional<std::string> filmID, std::optional<std::string> turnoverID,
             double at = store::now()) {
    SpendEntry e;
    e.id = newID("spend");
    e.at = at;
    e.service = "openrouter";
    e.version = "google/lyria-3-clip-preview";
    e.estimate = dollars;
    e.spend = dollars;
    e.filmID = std::move(filmID);
    e.turnoverID = std::move(turnoverID);
    // These overrides hold for the length of this write; when a test has a scope of its own open,
    // its limits are back in force once this one ends.
    OR::OverridesScope scope(overrides());
    SpendLedger::record(e);
  }

  JSONValue music(double seconds) {
    return ask({{"kind", "music"}, {"ask", "Strings under the end."}, {"seconds", seconds}});
  }

  JSONValue make(const JSONValue& arguments) { return MadeTools(*runtime).make(arguments); }
  JSONValue estimate(const JSONValue& arguments) { return MadeTools(*runtime).estimatePlan(arguments); }

  // Asks a spend question and gives its id. The choice that agrees is named by its label and is
  // the first, so a test agrees with choice-1 and declines with choice-2. Without a turnover the
  // argument is left out altogether, not sent as null.
  std::string spendQuestion(std::optional<std::string> turnoverID, double dollars) {
    JSONValue arguments{{"kind", "spend"},
                        {"noteIDs", {notes.front()}},
                        {"text", "Spend on the music?"},
                        {"choices", {{{"label", "Yes, make it"}}, {{"label", "No"}}}},
                        {"spend", {{"estimate", dollars}, {"choiceID", "Yes, make it"}}}};
    if (turnoverID) arguments["turnoverID"] = *turnoverID;
    return runtime->invoke("korvessan_ask", arguments).value["id"].get<std::string>();
  }
};

TEST_F(MadeMakeTest, ThePriceAloneNeedsNoKeyAndTouchesNothing) {
  OR::OverridesScope scope(overrides());
  // estimateOnly gives the price without asking for a key: with these same overrides, a plain make
  // is refused as no_openrouter_key.
  const JSONValue answer = make([&] {
    JSONValue a = music(60);
    a["estimateOnly"] = true;
    return a;
  }());
  EXPECT_EQ(answer, JSONValue({{"spend", 0.12},
                               {"seconds", 60},
                               {"version", "google/lyria-3-clip-preview"},
                               {"versionName", "Lyria 3 Clip"},
                               {"requests", 3},
                               {"priced", true}}));
  EXPECT_EQ(ledgerText(), "");
  EXPECT_TRUE(store->jobs().jobs().empty());
}

TEST_F(MadeMakeTest, APlanIsPricedStepByStep) {
  OR::OverridesScope scope(overrides());
  const JSONValue plan = estimate({{"steps", {music(60), music(60)}}, {"turnover", turnover}});
  EXPECT_DOUBLE_EQ(plan["total"].get<double>(), 0.24);
  EXPECT_EQ(plan["message"],
            "About $0.24, within the director’s $5.00 limit for this turnover. Make it; say it in the read-back.");
  EXPECT_EQ(plan["needsQuestion"], false);
  EXPECT_EQ(plan["monthLeft"], nullptr);
  EXPECT_EQ(plan["overMonthlyCap"], false);
  EXPECT_EQ(plan["unpricedSteps"], 0);
  EXPECT_EQ(plan["steps"][1], JSONValue({{"kind", "music"},
                                         {"version", "google/lyria-3-clip-preview"},
                                         {"versionName", "Lyria 3 Clip"},
                                         {"spend", 0.12},
                                         {"requests", 3},
                                         {"seconds", 60}}));

  // Twenty-four steps are priced; twenty-five are refused before any is.
  JSONValue many = JSONValue::array();
  for (int i = 0; i < 24; ++i) many.push_back(music(10));
  EXPECT_EQ(estimate({{"steps", many}})["steps"].size(), 24u);
  many.push_back(music(10));
  struct Case {
    JSONValue arguments;
    std::string code;
    std::string message;
  };
  // `many` holds 25 steps by now and is copied into the first case. Steps are counted from 1 in
  // the messages, so the string in third place is Step 3. An error inside a step keeps its own
  // code, as turnover_not_found does, and gets the step's number in front.
  const std::vector<Case> cases = {
      {{{"steps", many}}, "invalid_arguments", "Price up to 24 steps at a time."},
      {{{"steps", JSONValue::array()}},
       "invalid_arguments",
       "steps lists what you plan to make, each as korvessan_make arguments."},
      {{{"steps", {music(10), music(10), "music"}}},
       "invalid_arguments",
       "Step 3 isn’t a set of korvessan_make arguments."},
      {{{"steps", {music(10), ask({{"kind", "opera"}})}}},
       "invalid_arguments",
       "Step 2: kind is one of music, soundEffect, voice, still, shot, extension, bridge, changedShot, slowMotion, "
       "upscale."},
      {{{"steps", {{{"kind", "music"}, {"ask", "x"}, {"seconds", 10}}}}, {"turnover", "turnover-x"}},
       "turnover_not_found",
       "Step 1: Turnover turnover-x not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string message;
    EXPECT_EQ(failureOf([&] { estimate(c.arguments); }, &message), c.code);
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(ledgerText(), "");
}

TEST_F(MadeMakeTest, HalfACentDecidesWhetherToAsk) {
  OR::OverridesScope scope(overrides("sk-or-test", {5, 10}));
  const std::string filmID = store->read().id;
  // 4.884 + 0.12 is 5.004, less than half a cent over the $5 limit, so no question is needed.
  spent(4.884, filmID, turnover);
  JSONValue within = estimate({{"steps", {music(60)}}, {"turnover", turnover}});
  EXPECT_EQ(within["needsQuestion"], false) << within;
  // What is left of the month is counted before this plan: 10 − 4.884 is 5.116, with the 0.12 not
  // yet taken off.
  EXPECT_NEAR(within["monthLeft"].get<double>(), 10 - 4.884, 1e-9);
  // Another 0.002 brings the sum to 5.006, past the half cent, and the message rounds it to $5.01.
  spent(0.002, filmID, turnover);
  JSONValue over = estimate({{"steps", {music(60)}}, {"turnover", turnover}});
  EXPECT_EQ(over["needsQuestion"], true);
  EXPECT_EQ(over["message"],
            "About $0.12 would take this turnover to $5.01 of the director’s $5.00 limit. Ask one spend question for "
            "the plan (spend: {estimate: 0.12, choiceID}) and pass its id as spendQuestionID on every step.");
}

TEST_F(MadeMakeTest, TheSpendGateStopsBeforeAnythingStarts) {
  const std::string filmID = store->read().id;
  {
    OR::OverridesScope scope(overrides());
    std::string message;
    // A missing key is thrown as a failure, while the limits further down come back as ordinary
    // answers with a status; a caller has to handle both.
    EXPECT_EQ(failureOf([&] { make(music(60)); }, &message), "no_openrouter_key");
    EXPECT_EQ(message, "OpenRouter isn’t set up. Ask the director to add a key in Settings › Engines.");
  }
  // Of the $5.00 limit, 0.10 is left after this, and 0.12 more would make 5.02.
  spent(4.90, filmID, turnover);
  const std::string before = ledgerText();
  {
    OR::OverridesScope scope(overrides("sk-or-test", {5, std::nullopt}));
    const JSONValue stop = make(music(60));
    EXPECT_EQ(stop["status"], "spend_over_limit");
    EXPECT_NEAR(stop["left"].get<double>(), 0.1, 1e-9);
    EXPECT_EQ(stop["seconds"], 60);
    EXPECT_EQ(stop["version"], "google/lyria-3-clip-preview");
    EXPECT_FALSE(stop.contains("priced"));
    EXPECT_EQ(stop["message"],
              "About $0.12 would take this turnover to $5.02 of the director’s $5.00 limit. Price the whole plan with "
              "korvessan_estimate, ask one spend question for it (korvessan_ask kind spend, spend: {estimate, "
              "choiceID}) and call again with spendQuestionID once the director agrees.");
  }
  {
    // The cap counts every film's spending this month.
    spent(0.05, "project-other", "turnover-other");
    // The turnover limit of 50 is out of the way here, so the month's limit is what stops the
    // make: 4.90 + 0.05 is 4.95 spent, 0.05 is left, and 0.12 doesn't fit.
    OR::OverridesScope scope(overrides("sk-or-test", {50, 5}));
    // Read after the other film's entry went in, so the comparison below shows that the refused
    // make added nothing.
    const std::string capped = ledgerText();
    const JSONValue stop = make(music(60));
    EXPECT_EQ(stop["status"], "spend_cap");
    EXPECT_NEAR(stop["left"].get<double>(), 0.05, 1e-9);
    EXPECT_NEAR(stop["monthSpent"].get<double>(), 4.95, 1e-9);
    EXPECT_EQ(stop["message"],
              "Nothing more can be made this month: $4.95 of the director’s $5.00 is spent and this would cost about "
              "$0.12. Only the director can change the limit, in Settings › Engines.");
    EXPECT_EQ(ledgerText(), capped);
  }
  // Shows that the ledger text does reflect what was recorded; if it read as empty regardless, the
  // comparison above would prove nothing.
  EXPECT_NE(before, "");
  // None of the three refusals left a job behind.
  EXPECT_TRUE(store->jobs().jobs().empty());
}

TEST_F(MadeMakeTest, ASpendQuestionMustBeAgreedForThisTurnover) {
  // With a limit of one cent, a $0.12 make can't go ahead without an agreed question.
  OR::OverridesScope scope(overrides("sk-or-test", {0.01, std::nullopt}));
  // A question of another kind: its id exists, yet as a spend question it counts as not found.
  const std::string plain = runtime
                                ->invoke("korvessan_ask", {{"kind", "question"},
                                                           {"noteIDs", {notes.front()}},
                                                           {"text", "Which take?"},
                                                           {"choices", {{{"label", "A"}}, {{"label", "B"}}}}})
                                .value["id"];
  const std::string open = spendQuestion(turnover, 0.5);
  const std::string declined = spendQuestion(turnover, 0.5);
  // choice-2 is the No, an answer that isn't agreement. The question asked before it stays
  // unanswered, and the two get different messages.
  store->turnovers().answerQuestion(declined, "choice-2", std::nullopt);
  const std::string elsewhere = spendQuestion("turnover-other", 0.5);
  // Agreed to with choice-1, so the turnover is the one thing wrong with it.
  store->turnovers().answerQuestion(elsewhere, "choice-1", std::nullopt);
  struct Case {
    std::string question;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"question-none", "question_not_found", "Spend question question-none not found."},
      {plain, "question_not_found", "Spend question " + plain + " not found."},
      {open, "spend_not_agreed", "The director hasn’t answered that spend question yet."},
      {declined, "spend_not_agreed", "The director didn’t agree to that spend."},
      {elsewhere, "spend_not_agreed", "That spend question was for another turnover."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    JSONValue arguments = music(60);
    arguments["spendQuestionID"] = c.question;
    std::string message;
    EXPECT_EQ(failureOf([&] { make(arguments); }, &message), c.code);
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(ledgerText(), "");
}

}  // namespace
}  // namespace korvessan::testing
