#include "tools/prep/PrepTools.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(PrepToolArguments, RepliesAndQuestionsAsTheHandlerReadsThem) {
  struct Case {
    const char* name;
    JSONValue arguments;
    std::string message;  // empty: read
  };
  const std::string replyMessage = "Each reply is {noteID, reply}.";
  const std::string questionMessage = "Each question is {shotID, text, choices: 1–4 of {label, detail?}}.";
  JSONValue five = JSONValue::array();
  for (int i = 0; i < 5; ++i) five.push_back({{"label", "x"}});
  for (const Case& c : {
           Case{"number id", {{"replies", {{{"noteID", 3.9}, {"reply", "ok"}}}}}, ""},
           Case{"id past 64 bits", {{"replies", {{{"noteID", 1e30}, {"reply", "ok"}}}}}, replyMessage},
           Case{"unsigned past 64 bits",
                {{"replies", {{{"noteID", 18446744073709551615ULL}, {"reply", "ok"}}}}},
                replyMessage},
           Case{"reply not text", {{"replies", {{{"noteID", "a"}, {"reply", 4}}}}}, replyMessage},
           Case{"bad reply and bad question",
                {{"replies", {{{"noteID", "a"}}}}, {"questions", {{{"shotID", "s"}, {"text", "?"}}}}},
                replyMessage},
           Case{
               "five choices", {{"questions", {{{"shotID", "s"}, {"text", "?"}, {"choices", five}}}}}, questionMessage},
           Case{"no choices",
                {{"questions", {{{"shotID", "s"}, {"text", "?"}, {"choices", JSONValue::array()}}}}},
                questionMessage},
           Case{"replies not a list", {{"replies", "x"}}, ""},
       }) {
    SCOPED_TRACE(c.name);
    try {
      auto [replies, questions] = PrepTools::repliesAndQuestions(c.arguments, "shotID");
      EXPECT_EQ(c.message, "");
      if (std::string(c.name) == "number id") {
        EXPECT_EQ(replies.at("3"), "ok");
      }
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_arguments");
      EXPECT_EQ(e.message(), c.message);
    }
  }
  JSONValue two = {{"questions",
                    {{{"shotID", "s"}, {"text", "First"}, {"choices", {{{"label", "a"}}}}},
                     {{"shotID", "s"}, {"text", "Second"}, {"choices", {{{"detail", "d"}, {"recommended", "yes"}}}}}}}};
  auto [replies, questions] = PrepTools::repliesAndQuestions(two, "shotID");
  ASSERT_EQ(questions.size(), 1u);
  const PrepQuestion& q = questions.at("s");
  EXPECT_EQ(q.text, "Second");
  EXPECT_EQ(q.choices[0].label, "Choice 1");
  EXPECT_EQ(q.choices[0].detail, "d");
  EXPECT_FALSE(q.choices[0].recommended);
  EXPECT_FALSE(q.answeredAt);
}
