/*
 * Pins the small rules of the directing model: which lifecycle state a note shows, who can see it,
 * which option counts as in the cut, and when a question counts as agreed spending. The tests
 * build values directly through two small builders, then either call a derived method or send the
 * value through JSON text and back. Where a decode must fail, a known good JSON value is damaged
 * in one place at a time, so the KorvessanError can have just one cause. Several tests mutate one
 * object step by step, so the order of their lines matters.
 */
#include "core/directing/AnswerInput.hpp"
#include "core/directing/EditorQuestion.hpp"
#include "core/directing/Latitude.hpp"
#include "core/directing/NoteFields.hpp"
#include "core/directing/Turnover.hpp"
#include "core/model/ReviewComment.hpp"

#include <gtest/gtest.h>

namespace korvessan::notemodeltest {

namespace {

MediaTime sec(double s) {
  return MediaTime::fromSeconds(s);
}

// With answerCount 0 the answers member stays absent instead of becoming an empty list. The two
// are different inputs to lifecycle(), and the case that needs an empty list sets it by hand.
ReviewComment note(std::optional<NoteState> state, const std::string& status, size_t answerCount = 0) {
  ReviewComment c;
  c.noteState = state;
  c.status = status;
  if (answerCount) c.answers = std::vector<NoteAnswer>(answerCount);
  return c;
}

// The revision is what the option tests vary: an option without one is a look, and an option with
// one is a version placed at that revision.
NoteOption option(const std::string& label, std::optional<int64_t> revision) {
  return NoteOption{label, "v", revision, std::nullopt, std::nullopt};
}

}  // namespace

TEST(NoteVocabulary, LabelsPrioritiesAndInitials) {
  std::vector<std::string> labels;
  for (NoteKind k : allNoteKinds) labels.push_back(label(k));
  // The list order has to agree with priority(): Feeling comes first and has 0, Sound comes fifth
  // and has 4.
  EXPECT_EQ(labels, (std::vector<std::string>{"Feeling", "Story", "Pace", "Picture", "Sound"}));
  EXPECT_EQ(priority(NoteKind::feeling), 0);
  EXPECT_EQ(priority(NoteKind::sound), 4);
  EXPECT_EQ(label(Latitude::free), "Take a pass");
  EXPECT_EQ(detail(Latitude::free), "Also suggest changes you didn't ask for, marked Unasked.");
  EXPECT_EQ(detail(Latitude::exact), "Change only what each note names. No options.");

  struct Case {
    const char* name;
    const char* initials;
  } cases[] = {{"  ana   maría  lópez ", "AM"}, {"Ana", "A"}, {"", ""}, {"   ", ""}, {"éva ßoma", "ÉSS"}};
  // Initials come from the first two words, with runs of spaces skipped, so three names still give
  // "AM". Letters are upper-cased as Unicode, not as bytes. One letter can grow: "éva ßoma" gives
  // É plus SS, three letters from two words. Blank names give an empty string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((Person{c.name, std::nullopt}).initials(), c.initials);
  }
  // A default NoteFields asks for a number and leaves the other checked fields unset, so an absent
  // field can be told apart from a chosen value.
  NoteFields fields;
  EXPECT_TRUE(fields.assignNumber);
  EXPECT_FALSE(fields.kind || fields.noteState || fields.authorRole || fields.outsideState || fields.sceneID);
}

TEST(NoteVocabulary, LifecycleAndVisibility) {
  struct Case {
    ReviewComment note;
    NoteState lifecycle;
  } cases[] = {
      {note(NoteState::dropped, "accepted"), NoteState::dropped},
      {note(NoteState::reopened, "accepted"), NoteState::accepted},
      {note(NoteState::reopened, "addressed"), NoteState::reopened},
      {note(NoteState::turnedOver, "addressed"), NoteState::answered},
      {note(std::nullopt, "open"), NoteState::written},
      {[] {
         auto n = note(std::nullopt, "open");
         n.answers = std::vector<NoteAnswer>{};
         return n;
       }(),
       NoteState::written},
      {note(std::nullopt, "open", 1), NoteState::answered},
      {note(NoteState::turnedOver, "open"), NoteState::turnedOver},
  };
  // The cases fix the precedence between noteState, status and answers. Dropped beats an accepted
  // status, accepted beats reopened, and reopened beats addressed. A turned-over note becomes
  // answered once its status is addressed, but stays turned over while open with no answers.
  // Without a noteState, one answer makes an open note answered, while an absent or empty answer
  // list leaves it written.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].note.lifecycle(), cases[i].lifecycle);
  }

  // An outside note passes through a gate. With no outsideState it waits in the inbox, hidden from
  // the editor; declining takes it out of both places; accepting moves it from the inbox to the
  // editor.
  ReviewComment outside = note(NoteState::written, "open");
  outside.authorRole = "outside";
  EXPECT_TRUE(outside.isOutside() && outside.inInbox() && !outside.visibleToEditor());
  outside.outsideState = "declined";
  EXPECT_FALSE(outside.inInbox() || outside.visibleToEditor());
  outside.outsideState = "accepted";
  EXPECT_TRUE(!outside.inInbox() && outside.visibleToEditor());
  // A note with no noteState is visible to the editor, so a missing state must not be treated as a
  // draft.
  EXPECT_TRUE(note(std::nullopt, "open").visibleToEditor());
  EXPECT_FALSE(note(NoteState::draft, "open").visibleToEditor());
  EXPECT_FALSE(note(NoteState::dropped, "open").visibleToEditor());
  // Authorship by "editor" is what turns this into an unasked note. Two answers are needed here to
  // show that latestAnswer() takes the back of the list and not the front.
  ReviewComment unasked = note(NoteState::answered, "open", 2);
  unasked.authorRole = "editor";
  unasked.answers->back().summary = "last";
  EXPECT_TRUE(unasked.isUnasked());
  EXPECT_EQ(unasked.latestAnswer()->summary, "last");
  EXPECT_FALSE(note(std::nullopt, "open").latestAnswer());
}

TEST(NoteVocabulary, TranscriptExcerptCentresOnTheMoment) {
  // Word k+1 covers the second from k to k+1, so w1 is 0–1 and w10 is 9–10. The expected excerpts
  // below can be read off from those times.
  ReviewComment c;
  for (int k = 0; k < 10; ++k)
    c.transcriptContext.push_back(
        TimelineWord{"", "", "", "", "w" + std::to_string(k + 1), MediaRange(sec(k), sec(1))});
  EXPECT_EQ(c.transcriptExcerpt(40), "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10");
  c.time = sec(4.5);  // inside word 5
  // The moment falls in w5. A limit of 4 puts two words before it and one after, giving w3 to w6.
  // An ellipsis marks each side where words were left out.
  EXPECT_EQ(c.transcriptExcerpt(4), "\u2026w3 w4 w5 w6\u2026");
  c.time = sec(4);  // word 4 ends exactly here and is passed over
  EXPECT_EQ(c.transcriptExcerpt(4), "\u2026w3 w4 w5 w6\u2026");
  c.time = sec(20);
  // Past the last word the window rests against the end of the list, so it still holds four words
  // and has no closing ellipsis.
  EXPECT_EQ(c.transcriptExcerpt(4), "\u2026w7 w8 w9 w10");
  // With no time set, the range decides the position. The window would begin before w1, so it is
  // held at the start and still gives three words.
  c.time.reset();
  c.range = MediaRange(sec(0.5), sec(1));
  EXPECT_EQ(c.transcriptExcerpt(3), "w1 w2 w3\u2026");
  // A zero or negative limit gives an empty string, not a lone ellipsis.
  EXPECT_EQ(c.transcriptExcerpt(0), "");
  EXPECT_EQ(c.transcriptExcerpt(-5), "");
  EXPECT_EQ(c.transcriptExcerpt(INT64_MAX), "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10");
  // The limit is now combined with a position near the end of the list. Adding INT64_MAX to such
  // an index would overflow, so the limit has to be brought down to the word count first.
  c.time = sec(9.5);
  EXPECT_EQ(c.transcriptExcerpt(INT64_MAX), "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10");
  EXPECT_EQ(ReviewComment().transcriptExcerpt(4), "");
}

TEST(Answers, OptionInCut) {
  struct Case {
    const char* name;
    std::optional<std::vector<NoteOption>> options;
    std::optional<std::string> pick, preferred, inCut, expected;
  } cases[] = {
      {"no options", std::nullopt, "A", std::nullopt, "A", std::nullopt},
      {"empty options", std::vector<NoteOption>{}, "A", std::nullopt, "A", std::nullopt},
      {"one look", std::vector{option("A", std::nullopt), option("B", 12)}, std::nullopt, std::nullopt, std::nullopt,
       "A"},
      {"newest version", std::vector{option("A", 12), option("B", 14)}, std::nullopt, std::nullopt, std::nullopt, "B"},
      {"equal versions", std::vector{option("A", 12), option("B", 12)}, std::nullopt, std::nullopt, std::nullopt, "A"},
      {"pick among looks", std::vector{option("A", std::nullopt), option("B", std::nullopt)}, "B", "A", std::nullopt,
       "B"},
      {"preferred among looks", std::vector{option("A", std::nullopt), option("B", std::nullopt)}, std::nullopt, "B",
       std::nullopt, "B"},
      {"first look", std::vector{option("A", std::nullopt), option("B", std::nullopt)}, std::nullopt, std::nullopt,
       std::nullopt, "A"},
      {"inCut wins", std::vector{option("A", 12)}, std::nullopt, std::nullopt, "C", "C"},
  };
  // The cases form a ladder. Without options there is no result, even when pick and inCut are set.
  // After that inCut wins, though "C" isn't among the options. Among several looks, pick beats
  // preferred, and preferred beats the first look. A single look beside a version is chosen over
  // it. With versions alone the highest revision wins, 14 over 12, and a tie goes to the earlier
  // one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoteAnswer a("cut-1", 3, "s", std::nullopt, std::nullopt, c.options, c.preferred, 1);
    a.pick = c.pick;
    a.inCut = c.inCut;
    EXPECT_EQ(a.optionInCut(), c.expected);
  }
  // A new answer starts as unreviewed without being told so, and its absent optionals leave no
  // keys behind in the JSON.
  NoteAnswer fresh("cut-1", 3, "s", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5);
  EXPECT_EQ(fresh.state, "unreviewed");
  EXPECT_EQ(encodeText(fresh), R"({"createdAt":5,"cutID":"cut-1","revision":3,"state":"unreviewed","summary":"s"})");
}

TEST(TurnoverModel, JsonFormAndRequiredKeys) {
  Turnover t("turnover-1", 1, "notes", {"n1", "n2"}, 9, std::nullopt, "seq-1", Latitude::free, true,
             TurnoverState::waiting, {}, false, {{"n1", NoteProgress::queued}, {"n2", NoteProgress::queued}},
             std::nullopt, 100, 100);
  // Empty lists and maps are written out while absent optionals are not. The decoder relies on
  // that difference, since it refuses a turnover that lacks flipped, adjustments or readBack.
  EXPECT_EQ(encodeText(t),
            R"({"adjustments":{},"baseRevision":9,"createdAt":100,"flipped":[],"id":"turnover-1","kind":"notes",)"
            R"("latitude":"free","noteIDs":["n1","n2"],"number":1,"progress":{"n1":"queued","n2":"queued"},)"
            R"("readBack":[],"readBackApproved":false,"sequenceID":"seq-1","state":"waiting","updatedAt":100,)"
            R"("waitForOK":true})");
  // Fills in a nested conflict and the optional fields, so the round trip and the hash cover more
  // than the sparse value above.
  t.readBack = {ReadBackLine{"n1", "Trim", std::nullopt, true, Conflict{"n2", "n1", std::nullopt, "x"}, std::nullopt}};
  t.percent = 0.5;
  t.phase = "Cutting";
  Turnover back = decodeText<Turnover>(encodeText(t));
  EXPECT_EQ(back, t);
  EXPECT_EQ(hashValue(back), hashValue(t));

  JSONValue full = encode(t);
  for (const char* key : {"flipped", "adjustments", "progress", "readBack", "readBackApproved", "waitForOK", "number",
                          "createdAt", "updatedAt", "latitude"}) {
    SCOPED_TRACE(key);
    // Starts from a new copy each time. Erasing from one shared value would let the first missing
    // key cause every later throw.
    JSONValue v = full;
    v.erase(key);
    EXPECT_THROW(decode<Turnover>(v), KorvessanError);
  }
  // These three keys may be missing. The value stays in use below, and each later step changes it
  // again.
  JSONValue v = full;
  for (const char* key : {"phase", "percent", "sequenceID"}) v.erase(key);
  EXPECT_NO_THROW(decode<Turnover>(v));
  v["state"] = "done";
  EXPECT_THROW(decode<Turnover>(v), KorvessanError);
  // Puts a valid state back before the next damage. Otherwise the unknown "done" would still cause
  // the throw expected for the missing twoWays.
  v["state"] = "readBack";
  EXPECT_EQ(decode<Turnover>(v).state, TurnoverState::readBack);
  v["readBack"][0].erase("twoWays");
  EXPECT_THROW(decode<Turnover>(v), KorvessanError);
  EXPECT_THROW(decodeText<ReadBackLine>(R"({"noteID":"n","plan":"p"})"), KorvessanError);
  // With twoWays given, the same line decodes, and a missing conflict reads as none.
  EXPECT_FALSE(decodeText<ReadBackLine>(R"({"noteID":"n","plan":"p","twoWays":false})").conflict);

  for (TurnoverState s : {TurnoverState::waiting, TurnoverState::readBack, TurnoverState::cutting,
                          TurnoverState::blocked, TurnoverState::failed})
    EXPECT_TRUE(isOpen(s));
  // Delivered and cancelled are the closed states; failed and blocked still count as open.
  EXPECT_FALSE(isOpen(TurnoverState::delivered) || isOpen(TurnoverState::cancelled));
  EXPECT_EQ(enumFromName<NoteProgress>("cant"), NoteProgress::cant);
  // Looking up an unknown name gives an empty result, whereas decoding the same name inside a
  // turnover throws.
  EXPECT_FALSE(enumFromName<TurnoverState>("done"));
}

TEST(EditorQuestions, JsonFormAndSpend) {
  EditorQuestion q("question-1", std::nullopt, "cant", {}, "Can't reach the wide.", std::nullopt, {}, true,
                   std::nullopt, 7);
  // The empty choices and noteIDs are written, but the absent answer and spend are not.
  EXPECT_EQ(encodeText(q),
            R"({"allowsText":true,"choices":[],"createdAt":7,"id":"question-1","kind":"cant","noteIDs":[],)"
            R"("text":"Can't reach the wide."})");
  EXPECT_EQ(decodeText<EditorQuestion>(encodeText(q)), q);
  JSONValue v = encode(q);
  v.erase("allowsText");
  EXPECT_THROW(decode<EditorQuestion>(v), KorvessanError);
  // Encodes again because the previous step removed allowsText, which would by itself make the
  // next decode throw.
  v = encode(q);
  v["choices"] = JSONValue::parse(R"([{"id":"c1","label":"A"}])");
  EXPECT_THROW(decode<EditorQuestion>(v), KorvessanError);
  // Adding the missing flag repairs the choice in place, so the decode two lines down can succeed.
  v["choices"][0]["recommended"] = false;
  // An answer needs neither a choice nor text: the time alone is enough, and both others read as
  // absent.
  v["answer"] = JSONValue::parse(R"({"at":3})");
  EditorQuestion read = decode<EditorQuestion>(v);
  EXPECT_TRUE(read.answer && !read.answer->choiceID && !read.answer->text);
  v["spend"] = JSONValue::parse(R"({"estimate":1,"turnoverSpent":0,"limit":5,"choiceID":"c1","kind":"video"})");
  EXPECT_THROW(decode<EditorQuestion>(v), KorvessanError);
  // Only the kind changes between the throw and the success, so "video" was the reason for the
  // refusal.
  v["spend"]["kind"] = "slowMotion";
  EXPECT_EQ(decode<EditorQuestion>(v).spend->kind, MadeKind::slowMotion);

  // The total is the estimate plus what the turnover already spent, 3.5 + 4.25 = 7.75. The limit
  // of 10 takes no part in it.
  EXPECT_DOUBLE_EQ((SpendAsk{3.5, 4.25, 10, "yes", std::nullopt, std::nullopt}).total(), 7.75);
  EditorQuestion spend("question-2", std::nullopt, "spend", {}, "Spend?", std::nullopt,
                       {QuestionChoice("yes", "Yes", std::nullopt, std::nullopt, true),
                        QuestionChoice("no", "No", std::nullopt, std::nullopt, false)},
                       true, QuestionAnswer{std::string("yes"), std::nullopt, 1}, 1);
  // Agreement needs three things together: the kind "spend", a spend part, and an answer whose
  // choice matches the choiceID named in that part. The steps below break one at a time.
  EXPECT_FALSE(spend.agreedToSpend());  // no spend part
  spend.spend = SpendAsk{3.5, 0, 10, "yes", std::nullopt, std::nullopt};
  EXPECT_TRUE(spend.agreedToSpend());
  spend.answer->choiceID = "no";
  EXPECT_FALSE(spend.agreedToSpend());
  // Restores the agreeing choice, so that the changed kind is the sole reason for the last
  // refusal.
  spend.answer->choiceID = "yes";
  spend.kind = "question";
  EXPECT_FALSE(spend.agreedToSpend());
}

TEST(AnswerInputs, DecodeAndEncode) {
  // An unknown key such as "note" is skipped and doesn't come back on encoding.
  AnswerInput only = decodeText<AnswerInput>(R"({"summary":"Cut the pause.","note":"x"})");
  EXPECT_EQ(only, AnswerInput(std::nullopt, "Cut the pause."));
  EXPECT_EQ(encodeText(only), R"({"summary":"Cut the pause."})");
  // A missing summary, an unknown kind name and a number sent as text each refuse the whole input;
  // none of them is dropped quietly.
  EXPECT_THROW(decodeText<AnswerInput>(R"({"noteID":"n"})"), KorvessanError);
  EXPECT_THROW(decodeText<AnswerInput>(R"({"summary":"s","kind":"tone"})"), KorvessanError);
  EXPECT_THROW(decodeText<AnswerInput>(R"({"summary":"s","start":"1"})"), KorvessanError);
  // A start without an end is accepted at this level and stays half open through the round trip.
  AnswerInput half = decodeText<AnswerInput>(R"({"summary":"s","start":1.5,"unasked":true,"kind":"pace"})");
  EXPECT_EQ(half.start, 1.5);
  EXPECT_FALSE(half.end);
  EXPECT_EQ(half.kind, NoteKind::pace);
  EXPECT_EQ(decodeText<AnswerInput>(encodeText(half)), half);
}

}  // namespace korvessan::notemodeltest
