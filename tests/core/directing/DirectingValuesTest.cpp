/*
 * Checks the JSON coding, equality and hashing of the small values around a note: its kind, state,
 * options, rules, people, script actions and the answer itself. The usual pattern is to encode a
 * value, compare the exact text and decode it back to an equal value. Other inputs drop a required
 * key or give a wrong type and must raise KorvessanError.
 */
#include "core/directing/NoteAnswer.hpp"
#include "core/directing/NoteKind.hpp"
#include "core/directing/NoteOption.hpp"
#include "core/directing/Person.hpp"
#include "core/directing/ScriptAction.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(DirectingValues, EnumerationsCodeAsCaseNamesOnly) {
  EXPECT_EQ(encodeText(NoteState::turnedOver), R"("turnedOver")");
  EXPECT_EQ(decodeText<NoteKind>(R"("pace")"), NoteKind::pace);
  EXPECT_EQ(decodeText<ScriptGesture>(R"("reading")"), ScriptGesture::reading);
  // Names match by exact case and spelling. A number is refused too, so an enumerator's position
  // cannot stand in for its name.
  for (const char* bad : {R"("Pace")", R"("turned_over")", R"(3)", R"("")"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(decodeText<NoteKind>(bad), KorvessanError);
    EXPECT_THROW(decodeText<NoteState>(bad), KorvessanError);
  }
}

TEST(DirectingValues, OptionalMembersAreLeftOutAndRequiredOnesChecked) {
  EXPECT_EQ(encodeText(Person{"Ana", std::nullopt}), R"({"name":"Ana"})");
  // A null role and an unknown key both disappear, leaving the same value as text without them.
  EXPECT_EQ(decodeText<Person>(R"({"name":"Ana","role":null,"x":1})"), (Person{"Ana", std::nullopt}));
  // Keys come out in alphabetical order whatever the member order, and the empty optional members
  // leave no key behind.
  ScriptAction a{ScriptGesture::move, "We go.", std::nullopt, std::string("Later."), std::nullopt};
  EXPECT_EQ(encodeText(a), R"({"afterText":"Later.","gesture":"move","lineText":"We go."})");
  EXPECT_EQ(decodeText<ScriptAction>(encodeText(a)), a);
  EXPECT_THROW(decodeText<ScriptAction>(R"({"gesture":"move"})"), KorvessanError);

  NoteOption o{"B", "Tighter", 14, std::nullopt, std::nullopt};
  EXPECT_EQ(encodeText(o), R"({"label":"B","revision":14,"summary":"Tighter"})");
  EXPECT_EQ(decodeText<NoteOption>(encodeText(o)), o);
  // revision may be absent, but when it is present it has to be a whole number.
  EXPECT_THROW(decodeText<NoteOption>(R"({"label":"B","summary":"s","revision":1.5})"), KorvessanError);
  RuleSuggestion r{"Hold wides longer.", std::nullopt, std::string("style"), std::vector<std::string>{"rule-1"}};
  EXPECT_EQ(encodeText(r), R"({"replaces":["rule-1"],"scope":"style","text":"Hold wides longer."})");
  EXPECT_EQ(decodeText<RuleSuggestion>(encodeText(r)), r);
  EXPECT_THROW(decodeText<KeptRule>(R"({"id":"r","styleID":"s"})"), KorvessanError);
  KeptRule k{"rule-2", "style-1", "House"};
  EXPECT_EQ(decodeText<KeptRule>(encodeText(k)), k);
  EXPECT_EQ(hashValue(k), hashValue(decodeText<KeptRule>(encodeText(k))));
  // The two options differ only in revision, 14 against none, so an optional member contributes to
  // the hash.
  EXPECT_NE(hashValue(o), hashValue(NoteOption{"B", "Tighter", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(DirectingValues, NoteAnswerNeedsStateAndCreatedAt) {
  // state is not assigned here; the encoded text below shows that it starts as unreviewed.
  NoteAnswer a;
  a.cutID = "cut-1";
  a.revision = 7;
  a.summary = "Trimmed the pause.";
  // Value comes first and timescale second. The start is one second written as 600000/600000, and
  // the encoding keeps it that way instead of reducing it to 1/1.
  a.range = MediaRange(MediaTime(600000, 600000), MediaTime(1, 2));
  a.options = std::vector<NoteOption>{{"A", "Short", std::nullopt, std::nullopt, std::nullopt}};
  a.createdAt = 1700000000;
  EXPECT_EQ(encodeText(a),
            R"({"createdAt":1700000000,"cutID":"cut-1","options":[{"label":"A","summary":"Short"}],)"
            R"("range":{"duration":{"timescale":2,"value":1},"start":{"timescale":600000,"value":600000}},)"
            R"("revision":7,"state":"unreviewed","summary":"Trimmed the pause."})");
  NoteAnswer back = decodeText<NoteAnswer>(encodeText(a));
  EXPECT_EQ(back, a);
  EXPECT_EQ(hashValue(back), hashValue(a));
  EXPECT_FALSE(back.pick || back.inCut || back.rule || back.keptRule);
  JSONValue v = encode(a);
  v.erase("state");
  // Catches the exception by hand because the message matters: it has to name the missing key.
  // ADD_FAILURE covers the case where nothing is thrown.
  try {
    decode<NoteAnswer>(v);
    ADD_FAILURE() << "decoded without state";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "state is required.");
  }
  // Encodes afresh because state was erased above; otherwise that missing key could cause the
  // throw instead of the option's missing summary.
  v = encode(a);
  v["options"][0].erase("summary");
  EXPECT_THROW(decode<NoteAnswer>(v), KorvessanError);
}
