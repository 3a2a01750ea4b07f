/*
 * Checks the text sent to a vision model about one shot, the reading of its reply, and the two
 * attempts built on both. run sends text to an ask callback, parses the answer and, if it doesn't
 * fit, asks once more with a reminder; the tests script those answers, so no model is called. Only
 * a reply of the wrong shape earns a second try, and an error thrown by ask ends the run. The last
 * test covers ShotDescriber's default batch, which calls describe one request at a time and treats
 * an invalid reply differently from other errors.
 */
#include "core/KorvessanError.hpp"
#include "core/text/Unicode.hpp"
#include "media/index/DescribePrompt.hpp"
#include "media/index/ShotDescriber.hpp"

#include <gtest/gtest.h>

namespace korvessan::DescribePrompt {
namespace {

// Keeps empty lines, and a text ending in a line break gives an empty last one. There's always at
// least one line, so lines[0] can be read without a check.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

TEST(DescribePromptText, TheLinesWordForWord) {
  // The spoken words are trimmed before they're quoted: the spaces and line break round them are
  // gone below.
  const std::string first = text("  Where were you?\n", false, 3);
  EXPECT_EQ(first,
            "You log footage for a film editor. The images are three moments of one continuous shot, at 10%, 50% and "
            "90% of it.\n"
            "Words spoken during the shot: \u201CWhere were you?\u201D\n"
            "Reply with only this JSON object, nothing else:\n"
            "{\"description\": \"\", \"size\": \"\", \"movement\": \"\", \"people\": [], \"setting\": \"\", "
            "\"flags\": []}\n"
            "- description: what you see, logged the way an assistant editor would: 18 words at most, present tense, "
            "starting with the shot size and what it's on (\u201CWide on\u2026\u201D, \u201CClose on\u2026\u201D), "
            "then what happens or changes. Describe only these images. Don't mention frames, images or video. Never "
            "guess anyone's name.\n"
            "- size: one of wide, medium, close, insert.\n"
            "- movement: one of static, pan, tilt, push, pull, handheld.\n"
            "- people: what is visible of each person, like \"woman, dark hair\". Empty if nobody.\n"
            "- setting: where and when in a few words, like \"kitchen, dusk\".\n"
            "- flags: any of soft, shaky, overexposed, underexposed. Empty if the picture is fine.");
  // A retry is the same prompt with one line added at the end.
  EXPECT_EQ(text("Where were you?", true, 3),
            first + "\nYour last reply wasn't that JSON. Reply with the JSON object only.");

  // Nine lines are always there; spoken words add one and a retry adds one, so "Hello there" on a
  // retry has 11. Words of white space alone count as none. Only a count of exactly one frame says
  // the picture doesn't move; 0 and 2 don't.
  struct Case {
    std::string words;
    bool retry;
    int64_t frames;
    size_t lines;
    bool still;
  } cases[] = {
      {"", false, 3, 10 - 1, false},  {" \n\t ", true, 3, 10, false}, {"Hello there", true, 1, 11, true},
      {"Hello", false, 2, 10, false}, {"", false, 0, 9, false},       {"", false, 1, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words + "/" + std::to_string(c.frames));
    const std::vector<std::string> lines = linesOf(text(c.words, c.retry, c.frames));
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines[0].find("doesn\u2019t move") != std::string::npos, c.still);
  }
}

TEST(DescribePromptText, LongWordsAreCutToSixHundredCharactersAsSeen) {
  // Each "é" is e and a combining accent, each flag emoji two code points: one character each.
  std::string words;
  // 300 accented letters, the 4 characters of "a  b" and 296 flags make exactly 600, so the cut
  // falls just before "xyz".
  for (int i = 0; i < 300; ++i) words += "e\u0301";
  words += "a  b";
  for (int i = 0; i < 296; ++i) words += "\U0001F1EB\U0001F1F7";
  words += "xyz";  // characters 601 to 603
  // Before :: the compiler looks for a namespace or type, so this is korvessan::text, while
  // text(...) below is the prompt function of this namespace.
  ASSERT_EQ(text::graphemeCount(words), 603u);
  const std::vector<std::string> lines = linesOf(text(words, false, 3));
  const std::string open = "Words spoken during the shot: \u201C", close = "\u201D";
  ASSERT_EQ(lines[1].rfind(open, 0), 0u);
  // The sizes here are bytes, and a curly quote is three of them in UTF-8, so the quotes' own
  // sizes are taken off.
  const std::string inside = lines[1].substr(open.size(), lines[1].size() - open.size() - close.size());
  EXPECT_EQ(text::graphemeCount(inside), 600u);
  EXPECT_EQ(inside, text::graphemePrefix(words, 600));
  // The double space is still there, so white space inside the words isn't collapsed.
  EXPECT_NE(inside.find("a  b"), std::string::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - close.size()), close);
}

// Only the description is required, as a string that isn't empty. Text or brackets round a single
// object are ignored, but two objects give nothing. Known variants are mapped: "still" to static,
// "dark" to underexposed, "blurry" to soft. A lone string counts as a list of one and an empty
// string as an empty list. Other fields of the wrong type are dropped without losing the look; a
// list with one wrong item, like ["a", 2], is dropped whole.
TEST(DescribePromptParse, TheReplyCases) {
  struct Case {
    std::string reply;
    std::optional<ShotLook> look;
  } cases[] = {
      {"Sure! Here it is:\n```json\n{\"description\": \"Wide on a kitchen.\", \"size\": \"Wide\", \"movement\": "
       "\"still\", \"people\": [\"woman\"], \"setting\": \"kitchen\", \"flags\": [\"dark\"]}\n```",
       ShotLook{"Wide on a kitchen.", "wide", "static", {"woman"}, "kitchen", {"underexposed"}}},
      {R"({"description": "Close on a cup."} {"description": "Wide."})", std::nullopt},
      {R"({"description": "Close on a cup.", "people": "man, beard", "flags": ""})",
       ShotLook{"Close on a cup.", std::nullopt, std::nullopt, {"man, beard"}, std::nullopt, {}}},
      {R"({"description": "Close on a cup.", "people": "", "flags": "blurry"})",
       ShotLook{"Close on a cup.", std::nullopt, std::nullopt, {}, std::nullopt, {"soft"}}},
      {R"({"description": "Close on a cup.", "people": 3, "size": 4, "setting": null, "extra": 1})",
       ShotLook{"Close on a cup.", std::nullopt, std::nullopt, {}, std::nullopt, {}}},
      {R"({"description": "Close on a cup.", "people": ["a", 2]})",
       ShotLook{"Close on a cup.", std::nullopt, std::nullopt, {}, std::nullopt, {}}},
      {R"({"description": 42})", std::nullopt},
      {R"({"description": null})", std::nullopt},
      {R"({"description": ""})", std::nullopt},
      {R"({"size": "wide"})", std::nullopt},
      {"no object here", std::nullopt},
      {"} backwards {", std::nullopt},
      {R"({"description": "Wide on a field.")", std::nullopt},
      {R"([{"description": "Wide on a field."}])", ShotLook{"Wide on a field.", {}, {}, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(parse(c.reply), c.look);
  }
}

TEST(DescribePromptRun, TwoAttemptsTheirCostsAndTheErrorsThatPassThrough) {
  const std::string good = R"({"description": "Wide on a beach."})";
  // The spend adds up the costs that are known: 0.002 and 0.003 make 0.005, 0.002 and an unknown
  // cost stay 0.002, and two unknown costs leave it empty. A good first reply ends the run, so the
  // 0.5 waiting behind it is never added.
  struct Case {
    std::vector<Answer> answers;
    std::optional<double> spend;
    size_t asked;
    bool invalid;
  } cases[] = {
      {{{"not json", 0.002}, {good, 0.003}}, 0.005, 2, false},
      {{{"not json", 0.002}, {good, std::nullopt}}, 0.002, 2, false},
      {{{"not json", std::nullopt}, {good, std::nullopt}}, std::nullopt, 2, false},
      {{{good, 0.004}, {good, 0.5}}, 0.004, 1, false},
      {{{"{}", 0.002}, {"nope", 0.003}}, std::nullopt, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0].reply);
    std::vector<std::string> prompts;
    auto ask = [&](const std::string& prompt) {
      prompts.push_back(prompt);
      // The prompt is stored first, so its count less one picks the answer: the first call gets
      // answer 0. Each case has two answers, so run must not ask a third time.
      return c.answers[prompts.size() - 1];
    };
    try {
      const DescribeResult result = run("hi", 1, ask);
      // Reaching this line means run returned, so a case that should have failed is caught here.
      // The handler below checks the opposite.
      EXPECT_FALSE(c.invalid);
      EXPECT_EQ(result.look.description, "Wide on a beach.");
      ASSERT_EQ(result.spend.has_value(), c.spend.has_value());
      if (c.spend) {
        EXPECT_DOUBLE_EQ(*result.spend, *c.spend);
      }
    } catch (const KorvessanError& e) {
      EXPECT_TRUE(c.invalid);
      EXPECT_EQ(e.code(), "description_invalid");
      EXPECT_EQ(e.message(), "The reply didn't fit the description's shape twice.");
    }
    ASSERT_EQ(prompts.size(), c.asked);
    EXPECT_EQ(prompts[0], text("hi", false, 1));
    // The second prompt has to be the retry form of the same words and frames, with the reminder
    // at its end.
    if (c.asked == 2) {
      EXPECT_EQ(prompts[1], text("hi", true, 1));
    }
  }

  int asked = 0;
  try {
    // The callback throws instead of answering. The error has to come out with its own code, and a
    // count of 1 shows it wasn't taken for a bad reply and tried again.
    run("", 3, [&](const std::string&) -> Answer {
      ++asked;
      throw KorvessanError("openrouter_error", "OpenRouter said: busy (503)");
    });
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "openrouter_error");
  }
  EXPECT_EQ(asked, 1);
}

// Answers from a script: "invalid" and "fail" throw, anything else is a description.
class Scripted : public ShotDescriber {
public:
  std::vector<std::string> script;
  // Counts the calls and is also the place in the script. It moves on before a throw, so a failed
  // call is counted too.
  size_t asked = 0;
  std::string engine() const override { return "Scripted"; }
  int64_t concurrency() const override { return 1; }
  DescribeResult describe(const DescribeRequest&) override {
    // at throws std::out_of_range past the end of the script, so one call too many fails the test
    // instead of reading beyond it.
    const std::string next = script.at(asked++);
    if (next == "invalid")
      throw KorvessanError("description_invalid", "The reply didn't fit the description's shape twice.");
    if (next == "fail") throw KorvessanError("vision_helper_failed", "The vision helper stopped.");
    // The script's line becomes the description, with no cost.
    return DescribeResult{ShotLook{next, {}, {}, {}, {}, {}}, std::nullopt};
  }
};

TEST(DescribePromptRun, TheDefaultBatchLeavesAnInvalidReplyEmptyAndStopsAtAnyOtherError) {
  Scripted describer;
  describer.script = {"One.", "invalid", "Three."};
  // The requests stay empty because Scripted ignores them; only their number matters.
  const std::vector<DescribeRequest> three(3);
  const std::vector<std::optional<DescribeResult>> answers = describer.describeBatch(three);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0]->look.description, "One.");
  // The invalid reply leaves an empty place instead of being left out, so the third answer still
  // lines up with the third request.
  EXPECT_FALSE(answers[1]);
  EXPECT_EQ(answers[2]->look.description, "Three.");

  Scripted failing;
  failing.script = {"One.", "fail", "Three."};
  EXPECT_THROW(failing.describeBatch(three), KorvessanError);
  // Two calls: the batch stopped at the error and never asked for "Three.".
  EXPECT_EQ(failing.asked, 2u);
  EXPECT_TRUE(failing.describeBatch({}).empty());
  // Scripted doesn't override the batch size, so this is the base class's default.
  EXPECT_EQ(failing.batchSize(), 1);
}

}  // namespace
}  // namespace korvessan::DescribePrompt
