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
  for (const char* bad : {R"("Pace")", R"("turned_over")", R"(3)", R"("")"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(decodeText<NoteKind>(bad), KorvessanError);
    EXPECT_THROW(decodeText<NoteState>(bad), KorvessanError);
  }
}

TEST(DirectingValues, OptionalMembersAreLeftOutAndRequiredOnesChecked) {
  EXPECT_EQ(encodeText(Person{"Ana", std::nullopt}), R"({"name":"Ana"})");
  EXPECT_EQ(decodeText<Person>(R"({"name":"Ana","role":null,"x":1})"), (Person{"Ana", std::nullopt}));
  ScriptAction a{ScriptGesture::move, "We go.", std::nullopt, std::string("Later."), std::nullopt};
  EXPECT_EQ(encodeText(a), R"({"afterText":"Later.","gesture":"move","lineText":"We go."})");
  EXPECT_EQ(decodeText<ScriptAction>(encodeText(a)), a);
  EXPECT_THROW(decodeText<ScriptAction>(R"({"gesture":"move"})"), KorvessanError);

  NoteOption o{"B", "Tighter", 14, std::nullopt, std::nullopt};
  EXPECT_EQ(encodeText(o), R"({"label":"B","revision":14,"summary":"Tighter"})");
  EXPECT_EQ(decodeText<NoteOption>(encodeText(o)), o);
  EXPECT_THROW(decodeText<NoteOption>(R"({"label":"B","summary":"s","revision":1.5})"), KorvessanError);
  RuleSuggestion r{"Hold wides longer.", std::nullopt, std::string("style"), std::vector<std::string>{"rule-1"}};
  EXPECT_EQ(encodeText(r), R"({"replaces":["rule-1"],"scope":"style","text":"Hold wides longer."})");
  EXPECT_EQ(decodeText<RuleSuggestion>(encodeText(r)), r);
  EXPECT_THROW(decodeText<KeptRule>(R"({"id":"r","styleID":"s"})"), KorvessanError);
  KeptRule k{"rule-2", "style-1", "House"};
  EXPECT_EQ(decodeText<KeptRule>(encodeText(k)), k);
  EXPECT_EQ(hashValue(k), hashValue(decodeText<KeptRule>(encodeText(k))));
  EXPECT_NE(hashValue(o), hashValue(NoteOption{"B", "Tighter", std::nullopt, std::nullopt, std::nullopt}));
}
